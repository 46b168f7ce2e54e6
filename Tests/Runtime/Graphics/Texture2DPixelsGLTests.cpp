// Texture2D's screen read-back and encoding on the OpenGL device: what the screen shows lands in
// the texture's rows bottom first, clipped and flipped, and comes out of the PNG top first.
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace
{
class Texture2DPixelsGLTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(nullptr, MakeDevice());
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        // The hook goes in ahead of the registration pass, and TearDown sets it back to null.
        InstallTexture2DClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        // The screen's lower half red, its upper half blue.
        SetUpFlatView();
        // The scissor box confines glClear, so two clears paint two halves. GL counts rows from
        // the bottom: 0 to 31 turn red, 32 to 63 blue.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 64, 32);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, 32, 64, 32);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        // Reading the screen outside a frame logs an error, so the device is marked as inside one.
        m_Device->SetInsideFrame(true);
    }
    void TearDown() override
    {
        // The objects are gathered first and unloaded from that list, while their classes and the
        // object manager still exist. The device goes last, in the base TearDown.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        g_RegisterClassTexture2D = nullptr;
        GLTestFixture::TearDown();
    }
    static Texture2D* NewTexture(int width, int height, TextureFormat format)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0, 1, 0));
        return texture;
    }
    static ColorRGBA32 At(const Texture2D* texture, int x, int y)
    {
        ColorRGBA32 c;
        EXPECT_TRUE(texture->GetPixels(x, y, 1, 1, 0, &c, 0));
        return c;
    }
};

const ColorRGBA32 kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255);

TEST_F(Texture2DPixelsGLTest, TheScreenLandsBottomRowFirstClippedAndFlipped)
{
    Texture2D* rgb = NewTexture(64, 64, kTexFormatRGB24);
    rgb->ReadPixels(0, 0, 0, 64, 64, 0, 0, false, false);
    EXPECT_EQ(kRed, At(rgb, 5, 0));
    EXPECT_EQ(kRed, At(rgb, 63, 31));
    EXPECT_EQ(kBlue, At(rgb, 0, 32));
    rgb->ReadPixels(0, 0, 0, 64, 64, 0, 0, true, false);
    EXPECT_EQ(kBlue, At(rgb, 5, 0));
    EXPECT_EQ(kRed, At(rgb, 5, 63));

    // From x = -8: the first 8 columns of the screen; rows 24 to 39 across the colour edge.
    Texture2D* argb = NewTexture(16, 16, kTexFormatARGB32);
    // Texture row r takes screen row 24 + r, so row 7 is screen row 31, the last red one, and row
    // 8 is the first blue one.
    argb->ReadPixels(0, -8, 24, 16, 16, 0, 0, false, false);
    EXPECT_EQ(kRed, At(argb, 7, 7));
    EXPECT_EQ(kBlue, At(argb, 0, 8));
    // Column 8 lies past the 8 clipped columns and keeps the 0xCD of a new texture's unwritten
    // bytes.
    EXPECT_EQ(0xCD, At(argb, 8, 0).r);

    // The PNG's first row is the texture's top one.
    rgb->ReadPixels(0, 0, 0, 64, 64, 0, 0, false, false);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    ASSERT_TRUE(rgb->EncodeToPNG(bytes));
    png_image image;
    // libpng's simplified reader needs a zeroed struct with its version set before the first call.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<UInt8> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // The first three bytes are the top left pixel, from the blue half; the last three are the
    // bottom right one, from the red half.
    EXPECT_EQ((std::vector<UInt8>{0, 0, 255}), std::vector<UInt8>(pixels.begin(), pixels.begin() + 3));
    EXPECT_EQ((std::vector<UInt8>{255, 0, 0}), std::vector<UInt8>(pixels.end() - 3, pixels.end()));
}
} // namespace
