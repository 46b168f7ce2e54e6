// The sparse texture on an OpenGL driver without sparse textures (Mesa's software rasteriser).
#include "Runtime/Graphics/SparseTexture.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <vector>

void RegisterClass_SparseTexture();

namespace
{
class SparseTextureGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        // The device comes first, then empty object tables. The sparse texture class has to be
        // installed and registered before the classes are initialized, or no object of it could be
        // made.
        GLDeviceTestFixture::SetUp();
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallSparseTextureClass();
        RegisterClass_SparseTexture();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // Gathers the objects in a list first, so that unloading them does not disturb the search.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        // The device goes last, because textures unloaded above still need it to give up their
        // device side.
        GLDeviceTestFixture::TearDown();
    }
};

TEST_F(SparseTextureGLTest, TheDeviceRefusesAndSoDoesInitTexture)
{
    // The refusal can only be seen on a driver that lacks the feature, so elsewhere the test is
    // skipped and does not fail.
    if (gGraphicsCaps.hasSparseTextures)
        GTEST_SKIP() << "the driver has sparse textures";
    SparseTexture* texture = ORVEX_NEW(SparseTexture, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    const RectT<int> tiles = m_Device->CreateSparseTexture(texture->GetTextureID(), 256, 256,
                                                           kTexFormatRGBA32, 1, kTexColorSpaceLinear);
    // The device answers a refused request with a tile size of 1 x 1.
    EXPECT_EQ(1, tiles.width);
    EXPECT_EQ(1, tiles.height);

    ConsoleCapture log;
    EXPECT_FALSE(texture->InitTexture(256, 256, kTexFormatRGBA32, -1, false));
    EXPECT_NE(std::string::npos, log.Text().find("Sparse textures are not supported"));
    EXPECT_FALSE(texture->IsCreated());
    // Tile uploads are quiet without device support.
    const std::string before = log.Text();
    texture->UploadTile(0, 0, 0, nullptr, 0);
    EXPECT_EQ(before, log.Text());
}
} // namespace
