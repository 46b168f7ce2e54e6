// The sample game's shared assets as the player reads them: its "Checker" texture drawn through
// its "Orvex/Sample Tint" shader on the OpenGL device.
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// The short name the tests load by; SetUp remaps it to the real file of the sample game.
const char* const kSampleTintGLSharedAssets = "sharedassets0.assets";

// Builds enough of the engine on top of the GL device to read stored assets: object model, shader
// system, file system and persistent manager. Tests then fetch objects with Load and draw with
// them.
class SampleTintGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        // Destroying first drops whatever object map an earlier test left, so initialisation
        // starts from an empty one.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        // The classes are installed before RegisterAllClasses and InitializeAllClasses run over
        // them.
        InstallTexture2DClass();
        InstallShaderClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        InstallShaderDeviceHooks();
        keywords::Cleanup();
        ShaderPassContextStaticInitialize();
        // The shared context is used right after its static initialisation, so these two lines
        // cannot change places.
        g_SharedPassContext->m_KeywordWordCount = 1;
        FileSystem::Start();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        GetPersistentManager().SetPathRemap(kSampleTintGLSharedAssets,
                                            ORVEX_SAMPLE_GAME_PATH "/Contents/Data/sharedassets0.assets");
    }
    void TearDown() override
    {
        // The live objects are gathered into a list first, because unloading changes the set being
        // searched. They go while their classes, the persistent manager and the device still
        // exist.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        CleanupPersistentManager();
        FileSystem::Shutdown();
        ShaderPassContextStaticDestroy();
        CleanupShaders();
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        // This pointer is a global and would outlast the fixture if it were not reset here.
        g_RegisterClassTexture2D = nullptr;
        // The base fixture was set up first and so is torn down last.
        GLDeviceTestFixture::TearDown();
    }
    // The stored object of the class with the name, loaded and woken; null when there is none.
    static Object* Load(int classID, const char* name)
    {
        // The two arrays run in parallel: entry i of both describes the same stored object.
        dynamic_array<SInt64> fileIDs(kMemTempAlloc);
        dynamic_array<int> classIDs(kMemTempAlloc);
        GetPersistentManager().GetAllFileIDsAndClassIDsFromPath(kSampleTintGLSharedAssets, fileIDs, classIDs);
        for (size_t i = 0; i < fileIDs.size(); ++i)
        {
            // The class is compared before reading, so objects of other classes are not loaded
            // just to look at their names.
            if (classIDs[i] != classID)
                continue;
            Object* object = ReadObjectFromPersistentManager(
                GetPersistentManager().GetInstanceIDFromPathAndFileID(kSampleTintGLSharedAssets, fileIDs[i]));
            // An object of the right class but another name stays loaded; TearDown unloads it with
            // the rest.
            if (object != nullptr && std::string(object->GetName()) == name)
                return object;
        }
        return nullptr;
    }
};

TEST_F(SampleTintGLTest, TheCheckerDrawsThroughTheSampleTintExactly)
{
    Texture2D* checker = dynamic_cast<Texture2D*>(Load(28, "Checker"));
    ASSERT_NE(nullptr, checker);
    EXPECT_EQ(8, checker->GetDataWidth());
    EXPECT_EQ(8, checker->GetDataHeight());
    EXPECT_EQ(kTexFormatRGBA32, checker->GetTextureFormat());
    EXPECT_TRUE(checker->HasMipMap());
    // A full chain for 8 x 8: 8, 4, 2 and 1.
    EXPECT_EQ(4, checker->CountMipmaps());
    EXPECT_EQ(kTexFilterNearest, checker->GetFilterMode());
    EXPECT_TRUE(checker->IsTextureUploaded());
    Shader* tint = dynamic_cast<Shader*>(Load(48, "Orvex/Sample Tint"));
    ASSERT_NE(nullptr, tint);
    ASSERT_TRUE(tint->IsSupported());

    PropertySheet* sheet = tint->MakeProperties();
    FastPropertyName mainTex, color;
    mainTex.Init("_MainTex");
    color.Init("_Color");
    sheet->SetTexture(mainTex, checker);
    // These factors become bytes further down: 0.5 * 255 = 127.5 gives 128, and 0.25 * 255 = 63.75
    // gives 64.
    sheet->SetVector(color, Vector4f(1.0f, 0.5f, 0.25f, 1.0f));
    // The GLSL subshader exactly; the fixed-function fallback's combiner within one step.
    EXPECT_EQ(0, tint->GetActiveSubShaderIndex());
    ASSERT_EQ(2, tint->GetGlintworkShader()->GetSubShaderCount());
    // The device picks subshader 0, so the index is passed to SetPass explicitly to draw the
    // fallback too.
    for (int subShader = 0; subShader < 2; ++subShader)
    {
        SCOPED_TRACE(subShader);
        // Clearing inside the loop keeps the first subshader's picture from passing for the
        // second's.
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        const ChannelAssigns* channels = tint->SetPass(subShader, 0, 0, sheet, *g_SharedPassContext);
        m_Device->ImmediateBegin(kPrimitiveQuads, channels);
        // Clockwise, the engine's front faces.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
        {
            // Maps the corner range -1 to 1 onto texture coordinates 0 to 1, so the texture covers
            // the whole target once.
            m_Device->ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0.0f);
            m_Device->ImmediateVertex(c[0], c[1], 0.0f);
        }
        m_Device->ImmediateEnd();

        // Each texel covers 8 x 8 pixels, bottom row first; red checks stay red, white ones take
        // the tint.
        const int tolerance = subShader == 0 ? 0 : 1;
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Checks are two texels wide: texel (0, 0) gives 0 + 0, even and red; texel (2, 0)
                // gives 1 + 0, odd and white.
                const bool red = ((x / 2) + (y / 2)) % 2 == 0;
                const int expected[4] = {255, red ? 0 : 128, red ? 0 : 64, 255};
                // Samples the middle of the texel's 8 x 8 block, away from its edges. For texel
                // (1, 0) that is pixel (12, 4), at byte (4 * 64 + 12) * 4 = 1072.
                const size_t at = ((size_t)(y * 8 + 4) * 64 + (size_t)(x * 8 + 4)) * 4;
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(expected[c], pixels[at + c], tolerance) << "texel " << x << ", " << y << " " << c;
            }
    }
    // The sheet came from MakeProperties, and the caller gives it back.
    sheet->Release();
}

TEST_F(SampleTintGLTest, TheSampleTintMaterialDrawsTheCheckerTiledAndTinted)
{
    // The material is the one object loaded by name here; its shader and texture are reached
    // through its stored references.
    Orvex::Material* material = dynamic_cast<Orvex::Material*>(Load(21, "Sample Tint"));
    ASSERT_NE(nullptr, material);
    Shader* shader = material->GetShader();
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ("Orvex/Sample Tint", std::string(shader->GetName()));
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    Texture* checker = material->GetTexture(mainTex);
    ASSERT_NE(nullptr, checker);
    EXPECT_EQ("Checker", std::string(checker->GetName()));
    EXPECT_EQ(Vector2f(2, 2), material->GetTextureScale(mainTex));

    // The viewport shrinks to 16 pixels so that two repeats of 8 texels land one to a pixel.
    m_Device->SetViewport(RectT<int>(0, 0, 16, 16));
    m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    const ChannelAssigns* channels = material->SetPass(0, *g_SharedPassContext, shader->GetActiveSubShaderIndex(), true);
    m_Device->ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
    {
        m_Device->ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0.0f);
        m_Device->ImmediateVertex(c[0], c[1], 0.0f);
    }
    m_Device->ImmediateEnd();

    // Scale 2 repeats the 8 x 8 checker twice across 16 pixels: one texel a pixel.
    const std::vector<unsigned char> pixels = gltest::ReadPixels(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The remainder folds the second repeat onto the first: x = 10 becomes 2, which with y
            // = 0 gives 1 + 0, odd and white.
            const bool red = (((x % 8) / 2) + ((y % 8) / 2)) % 2 == 0;
            const std::vector<unsigned char> expected =
                red ? std::vector<unsigned char>{255, 0, 0, 255} : std::vector<unsigned char>{255, 128, 64, 255};
            const size_t at = ((size_t)y * 16 + (size_t)x) * 4;
            // Four bytes are compared at once and without tolerance, since the active subshader is
            // the one drawing.
            EXPECT_EQ(expected, std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4))
                << "pixel " << x << ", " << y;
        }
}
} // namespace
