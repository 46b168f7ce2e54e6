// The glyph atlas on the OpenGL device: what a dynamic font writes into its texture is read back.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// Declared by hand so that SetUp can call the two registration functions itself, once the install
// calls are done.
void RegisterClass_Texture2D();
void RegisterClass_Font();

namespace
{
using TextRenderingPrivate::Font;

class GlyphAtlasGLTests : public GLDeviceTestFixture
{
  protected:
    // The base SetUp runs first because it supplies m_Device. Both classes are registered before
    // InitializeAllClasses runs. The font folder is set to a path that doesn't exist to keep
    // installed fonts out; the test loads its own font data.
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        setenv("ORVEX_FONT_DIRS", "/nonexistent", 1);
        // Destroying first gives an empty object manager whatever ran before in this process.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallTexture2DClass();
        InstallFontClass();
        RegisterClass_Texture2D();
        RegisterClass_Font();
        Object::InitializeAllClasses();
        Font::InitializeClass();
    }
    void TearDown() override
    {
        // The objects are gathered into a list before the first is unloaded, so the loop doesn't
        // walk a container that unloading changes. They go while their classes still exist.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        g_RegisterClassTexture2D = nullptr;
        g_RegisterClassFont = nullptr;
        unsetenv("ORVEX_FONT_DIRS");
        GLDeviceTestFixture::TearDown();
    }
    // The texture's alpha as the device holds it, rows from the texture's origin.
    std::vector<UInt8> ReadAlpha(const Texture2D& texture, int width, int height)
    {
        // Filled with a value that is not zero, so a read that writes nothing can't pass for a
        // cleared texture.
        std::vector<UInt8> out((size_t)width * height, 0xEE);
        void* native = m_Device->GetNativeTexturePointer(texture.GetTextureID());
        if (native == nullptr)
            return std::vector<UInt8>();
        glBindTexture(GL_TEXTURE_2D, (GLuint)(uintptr_t)native);
        // OpenGL pads rows to 4 bytes by default. A width of 10 would then take 12 bytes a row and
        // run past the end of out.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
};

TEST_F(GlyphAtlasGLTests, GlyphsWrittenIntoTheAtlasReadBackFromTheDevice)
{
    Font* font = static_cast<Font*>(
        Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    font->Reset();
    font->SetConvertCase(Font::kConvertCaseDynamic);
    font->SetFontSize(16);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    font->GetFontData().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    // The texture has to be set before the reset: ResetCachedTexture returns false for a dynamic
    // font without one.
    font->SetTexture(PPtr<Texture>(texture));
    font->SetupDynamicFont();
    ASSERT_TRUE(font->ResetCachedTexture());
    ASSERT_TRUE(texture->IsTextureUploaded());
    EXPECT_EQ(std::vector<UInt8>(256 * 256, 0), ReadAlpha(*texture, 256, 256));

    unsigned width = 0, height = 0, pitch = 0;
    Rectf rect;
    float advance = 0;
    const UInt8* pixels = font->GetCharacterBitmap(width, height, pitch, rect, advance, 'H', 16, 0);
    ASSERT_NE(nullptr, pixels);
    // Rows are copied without their pitch padding, and before any glyph is added, so the
    // comparison doesn't depend on how long the returned pointer stays valid.
    std::vector<UInt8> bitmap;
    for (unsigned y = 0; y < height; ++y)
        bitmap.insert(bitmap.end(), pixels + y * pitch, pixels + y * pitch + width);
    // Size 0 stands for the font's own size, 16, which is why this glyph can be compared with the
    // bitmap rendered at 16.
    ASSERT_TRUE(font->AddCharacterToTexture('H', 0, 0));
    ASSERT_TRUE(font->AddCharacterToTexture('H', 32, 0));

    const std::vector<UInt8> alpha = ReadAlpha(*texture, 256, 256);
    // Checked before the rows are sliced: ReadAlpha returns an empty vector when there is no
    // native texture.
    ASSERT_EQ(256u * 256u, alpha.size());
    std::vector<UInt8> placed;
    for (unsigned y = 0; y < height; ++y)
        placed.insert(placed.end(), alpha.begin() + y * 256, alpha.begin() + y * 256 + width);
    EXPECT_EQ(bitmap, placed);
    // The second glyph went beside the first, at x 11.
    EXPECT_EQ(11.0f / 256, font->GetCharacterRects()[1].uv.x);
    // A coarse check that the larger glyph arrived: the window is 29 columns by 32 rows, 928
    // texels, and more than 100 must be set.
    int covered = 0;
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 11; x < 40; ++x)
            covered += alpha[y * 256 + x] != 0;
    EXPECT_GT(covered, 100);
}
} // namespace
