// The volume texture on the OpenGL device: what it uploads is read back level by level.
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

void RegisterClass_Texture3D();

namespace
{
// Runs the volume class against the GL device of the base fixture, with a newly initialized object
// manager and class set for each test.
class Texture3DGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        // The GL fixture is set up first and torn down last, so volumes are created and unloaded
        // between its two calls.
        GLDeviceTestFixture::SetUp();
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallTexture3DClass();
        RegisterClass_Texture3D();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // The list is complete before the loop starts, so unloading an object does not disturb the
        // iteration. Objects go before the classes and the object manager they belong to.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        g_RegisterClassTexture3D = nullptr;
        GLDeviceTestFixture::TearDown();
    }
    static Texture3D* NewVolume()
    {
        Texture3D* volume = ORVEX_NEW(Texture3D, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(volume);
        volume->Reset();
        return volume;
    }
    // The level as RGBA bytes; empty when the device holds no texture.
    std::vector<UInt8> ReadLevel(const Texture3D& volume, int level, int pixels)
    {
        void* native = m_Device->GetNativeTexturePointer(volume.GetTextureID());
        if (native == nullptr)
            return std::vector<UInt8>();
        // glGetTexImage writes the whole level whatever the pixel count says, so the caller must
        // pass the level's full width x height x depth. A smaller count would let GL write past
        // this buffer.
        std::vector<UInt8> out((size_t)pixels * 4, 0);
        glBindTexture(GL_TEXTURE_3D, (GLuint)(uintptr_t)native);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_3D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
};

TEST_F(Texture3DGLTest, LevelsWrittenByPixelsReadBackFromTheDevice)
{
    Texture3D* volume = NewVolume();
    // Levels 8x4x2 (64 pixels), 4x2x1, 2x1x1, 1x1x1.
    ASSERT_TRUE(volume->InitTexture(8, 4, 2, kTexFormatRGBA32, true));
    std::vector<ColorRGBAf> level0, level2;
    std::vector<UInt8> expected0, expected2;
    for (int i = 0; i < 64; ++i)
    {
        // Each channel is n / 255 with n at most 255 (3 * 63 = 189), so the conversion to bytes
        // gives n back and the comparison needs no tolerance.
        level0.push_back(ColorRGBAf(i / 255.0f, (255 - i) / 255.0f, (3 * i) / 255.0f, 1.0f));
        expected0.insert(expected0.end(), {(UInt8)i, (UInt8)(255 - i), (UInt8)(3 * i), 255});
    }
    for (int i = 0; i < 2; ++i)
    {
        level2.push_back(ColorRGBAf(0.0f, 1.0f, i, 0.0f));
        expected2.insert(expected2.end(), {0, 255, (UInt8)(255 * i), 0});
    }
    volume->SetPixels(64, level0.data(), 0);
    volume->SetPixels(2, level2.data(), 2);
    volume->UpdateImageData(false);
    EXPECT_EQ(expected0, ReadLevel(*volume, 0, 64));
    EXPECT_EQ(expected2, ReadLevel(*volume, 2, 2));
    // Level 1 was not set: its 4 x 2 x 1 pixels are 32 bytes that still hold InitTexture's 0xCD
    // fill. UpdateImageData(false) must not rebuild them from level 0.
    EXPECT_EQ(std::vector<UInt8>(32, 0xCD), ReadLevel(*volume, 1, 8));

    // A refreshed upload replaces the pixels.
    level2[0] = ColorRGBAf(1, 1, 1, 1);
    volume->SetPixels(2, level2.data(), 2);
    volume->UpdateImageData(false);
    // This red byte was 0 in the first upload, so 0xFF can only come from the second one.
    EXPECT_EQ(0xFF, ReadLevel(*volume, 2, 2)[0]);
}

TEST_F(Texture3DGLTest, AStoredRecordOneByteShortUploadsNothing)
{
    Texture3D* source = NewVolume();
    ASSERT_TRUE(source->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    // The typeless count sits right before the 256 bytes of pixels.
    const size_t at = bytes.size() - 256 - 4;
    SInt32 count = 0;
    memcpy(&count, &bytes[at], 4);
    ASSERT_EQ(256, count);
    // The size and format fields still call for 4 * 4 * 4 * 4 = 256 bytes while the count now says
    // 255, so the read has to drop the data.
    count -= 1;
    memcpy(&bytes[at], &count, 4);

    Texture3D* read = NewVolume();
    ConsoleCapture log;
    ReadStreamed<false>(*read, bytes);
    read->AwakeFromLoad((AwakeFromLoadMode)1);
    EXPECT_NE(std::string::npos, log.Text().find("Texture3D data does not match its size and format"));
    EXPECT_EQ(nullptr, read->GetImageDataPointer());
    EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(read->GetTextureID()));
}
} // namespace
