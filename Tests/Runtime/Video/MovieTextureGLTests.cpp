// A movie decoded into its texture on the OpenGL device, read back from the device texture.
#include "Runtime/Video/MovieTexture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "tools/SampleGame/OggMovieWriter.h"

#include <GL/glew.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Needs a real OpenGL device and so does not build on VideoTest. It sets up the object system
// itself, with just the two video classes registered on top of what the GL fixture provides.
class MovieTextureGLTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_NE(nullptr, MakeDevice());
        SetUpFlatView();
        // The object manager is restarted first, then the classes are registered, and only then
        // initialised, so InitializeAllClasses finds both of them.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        RegisterClass_BaseVideoTexture();
        RegisterClass_MovieTexture();
        Object::InitializeAllClasses();
        // Taken once the device exists; the test then overwrites npot, and TearDown puts the whole
        // structure back.
        m_SavedCaps = gGraphicsCaps;
        m_Device->SetInsideFrame(true);
    }
    void TearDown() override
    {
        // Null if the test ended before it made a movie. The movie goes first, while its class and
        // the device are still there.
        if (m_Movie != nullptr)
        {
            m_Movie->MainThreadCleanup();
            delete_object_internal(m_Movie);
        }
        gGraphicsCaps = m_SavedCaps;
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        GLTestFixture::TearDown();
    }
    MovieTexture* m_Movie = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(MovieTextureGLTest, APaddedMovieReachesTheDeviceTexture)
{
    // Without non-power-of-two textures: 512 x 256 on the device, the picture in its lower left.
    gGraphicsCaps.npot = 0;
    OggMovieSpec spec;
    spec.width = 320;
    spec.height = 240;
    spec.frames = 3;
    const std::vector<unsigned char> file = WriteOggMovie(spec);
    // Kept in the member at once, so TearDown frees it even when an assertion leaves the test
    // early.
    m_Movie = static_cast<MovieTexture*>(
        Object::Produce(MovieTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    m_Movie->SetMovieData(file.data(), long(file.size()));
    m_Movie->Play();
    ASSERT_TRUE(m_Movie->IsLoaded());
    EXPECT_FLOAT_EQ(m_Movie->GetUVScaleX(), 0.625f);
    EXPECT_FLOAT_EQ(m_Movie->GetUVScaleY(), 0.9375f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool updated = false;
    while (!updated && std::chrono::steady_clock::now() < end)
    {
        BaseVideoTexture::UpdateVideoTextures();
        updated = m_Movie->GetDidUpdateThisFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(updated);

    glBindTexture(GL_TEXTURE_2D, GLuint(m_Movie->GetNativeTextureID()));
    GLint width = 0, height = 0;
    // The level's size is asserted before the read because glGetTexImage writes the entire level:
    // 512 x 256 x 4 = 524288 bytes. A row of 2048 bytes is a multiple of four, so the default pack
    // alignment adds no gaps.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(width, 512);
    ASSERT_EQ(height, 256);
    std::vector<unsigned char> texels(size_t(width) * height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    struct Texel
    {
        int x, y;
        int rgba[4];
    };
    // The picture and its copied edge column and row are red; past the buffer the preset black.
    const Texel expected[] = {{0, 0, {254, 0, 0, 255}},   {319, 239, {254, 0, 0, 255}}, {320, 10, {254, 0, 0, 255}},
                              {10, 240, {254, 0, 0, 255}}, {400, 100, {0, 0, 0, 255}},  {10, 250, {0, 0, 0, 255}}};
    for (const Texel& texel : expected)
    {
        // Rows are 512 texels wide here, not the buffer's 321. Texel (320, 10) starts at byte (10
        // * 512 + 320) * 4 = 21760. The read gives red, green, blue, alpha, unlike the buffer,
        // where alpha comes first.
        const unsigned char* at = &texels[(size_t(texel.y) * width + texel.x) * 4];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(at[c], texel.rgba[c], 3) << texel.x << "," << texel.y << " channel " << c;
    }
}
} // namespace
