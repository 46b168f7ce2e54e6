// The placeholder of a procedural texture on the OpenGL device: drawn on a quad, it shows blue.
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <vector>

// Declared by hand so that SetUp can register this one class directly.
void RegisterClass_ProceduralTexture();

namespace
{
class ProceduralTextureGLTests : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        // The object manager is restarted so that the test begins with no objects. The classes
        // must be registered before InitializeAllClasses, which sets up those it knows by then.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallProceduralMaterialClasses();
        RegisterClass_ProceduralTexture();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // The objects are gathered in a separate list first, because unloading removes them from
        // the table being searched. They go before the classes are cleaned up and while the device
        // that holds their textures still exists.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
};

TEST_F(ProceduralTextureGLTests, ThePlaceholderDrawsOpaqueBlueOnATexturedQuad)
{
    ProceduralTexture* texture =
        ORVEX_NEW(ProceduralTexture, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    // Waking uploads the placeholder, so the native texture can be asked for only after this.
    texture->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(ProceduralTexture::kUploadPlaceholder, texture->GetUploadState());
    void* native = m_Device->GetNativeTexturePointer(texture->GetTextureID());
    ASSERT_NE(nullptr, native);

    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)(uintptr_t)native);
    // Replace mode takes the texture's colour unchanged, so the current vertex colour cannot tint
    // the result.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
    {
        // Maps the corners from -1..1 to texture coordinates 0..1, so the quad fills the view with
        // the whole texture.
        glTexCoord2f((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    // The pixel at column 32 of row 32, four bytes each: (2048 + 32) * 4 = 8320, well away from
    // the quad's edges.
    const size_t at = (32 * 64 + 32) * 4;
    EXPECT_EQ(0, pixels[at]);
    EXPECT_EQ(0, pixels[at + 1]);
    EXPECT_EQ(255, pixels[at + 2]);
}
} // namespace
