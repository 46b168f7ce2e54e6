// The built-in textures on the OpenGL device: an empty texture property that names a built-in
// texture draws it, before and after a device reset.
#include "Runtime/Graphics/GeneratedTextures.h"

#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// Samples the "bump" default of an empty _BumpMap at its centre.
const char* const kBuiltinGLBumpShader =
    "Shader \"BumpDefault\" { Properties { _BumpMap (\"Bump\", 2D) = \"bump\" {} }"
    " SubShader { Pass { Program \"vp\" { SubProgram { \""
    "!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _BumpMap;\n"
    "void main() { gl_FragColor = texture2D(_BumpMap, vec2(0.5, 0.5)); }\n"
    "#endif\n"
    "\" } } } } }";

// Runs the tests on an OpenGL device with the object system, the texture and shader classes and
// the reset hooks in place. All of these are process-wide, so TearDown has to undo what SetUp did
// or the next test starts with leftovers.
class BuiltinTexturesGLTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        static const char* kArgs[] = {"player", "-batchmode", "-force-gfx-direct"};
        // The arguments have to be set before they are parsed, and parsed before the device is
        // made, because they choose how it runs.
        SetupArgv(3, kArgs);
        ParseGfxDeviceArgs();
        ASSERT_TRUE(InitializeGfxDevice());
        // Destroying before initialising gives an empty object table even if an earlier test left
        // one behind.
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        // The Install calls come before RegisterAllClasses so that their classes are there to be
        // registered. Initialising the classes comes last.
        InstallTexture2DClass();
        InstallBuiltinTextures();
        InstallShaderClasses();
        // The render settings' class post-initialisation makes the built-in textures.
        InstallRenderSettingsClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        InstallShaderDeviceHooks();
        keywords::Cleanup();
        ShaderPassContextStaticInitialize();
        // The shared pass context exists only after the static initialisation above, so this line
        // cannot move up.
        g_SharedPassContext->m_KeywordWordCount = 1;

        // The reset's steps that concern textures and shaders, as the player installs them.
        GfxDeviceRecreationHooks hooks = {};
        hooks.shaderPassContextStaticDestroy = ShaderPassContextStaticDestroy;
        hooks.shaderPassContextStaticInitialize = ShaderPassContextStaticInitialize;
        hooks.deleteAllShaders = Shader::DeleteAllShaders;
        hooks.recreateAllShaders = Shader::RecreateAllShaders;
        hooks.reinitBuiltinTextures = builtintex::ReinitBuiltinTextures;
        SetGfxDeviceRecreationHooks(&hooks);
    }
    void TearDown() override
    {
        // The objects are gathered into a list first, because unloading changes the table that the
        // search walks. They go before the shader and class cleanup, while their classes are still
        // registered.
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        SetGfxDeviceRecreationHooks(nullptr);
        ShaderPassContextStaticDestroy();
        CleanupShaders();
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        g_RegisterClassTexture2D = nullptr;
        g_RegisterClassCubemap = nullptr;
        g_RegisterClassTexture3D = nullptr;
        GLTestFixture::TearDown();
        // Puts the arguments and the threading mode back, since both outlive the fixture.
        static const char* kNone[] = {"player"};
        SetupArgv(1, kNone);
        g_ForcedGfxThreadingMode = 3;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // The pass over a full 64 x 64 view; the centre pixel's colour.
    static std::vector<unsigned char> DrawCentre(Shader& shader)
    {
        GfxDevice& device = GetGfxDevice();
        // With identity matrices the corners from -1 to 1 cover the whole view.
        const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        device.SetViewport(RectT<int>(0, 0, 64, 64));
        // Cleared to zero, so a draw that produces nothing reads as 0, 0, 0 and not as the
        // expected colour.
        device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        // Made anew for each draw, so the draw after a reset does not reuse values from before it.
        // The sheet is released only after the quad has been drawn with it.
        PropertySheet* sheet = shader.MakeProperties();
        // SetPass has to run before ImmediateBegin, which needs the channels it returns.
        const ChannelAssigns* channels =
            shader.SetPass(shader.GetActiveSubShaderIndex(), 0, 0, sheet, *g_SharedPassContext);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
            device.ImmediateVertex(c[0], c[1], 0.0f);
        device.ImmediateEnd();
        sheet->Release();
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        // Red, green and blue: the framebuffer keeps no alpha (its 127 is checked on the pixels).
        const size_t at = (32 * 64 + 32) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 3);
    }
};

TEST_F(BuiltinTexturesGLTest, AnEmptyBumpPropertyDrawsTheFlatNormalAgainAfterAReset)
{
    // The engine makes them once the device exists, in the render settings' post-initialisation.
    Object::CallPostInitializeClass();
    // Checked before drawing, so that missing built-in textures are told apart from a wrong
    // colour.
    ASSERT_NE(nullptr, builtintex::GetBlackTexture());
    Shader* shader = ORVEX_NEW(Shader, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetScript(kBuiltinGLBumpShader);
    ASSERT_TRUE(shader->IsSupported());
    // The normal (0, 0, 1) stored as colour: each part is halved and raised by a half, so 0
    // becomes 127 of 255 and 1 becomes 255.
    const std::vector<unsigned char> flatNormal = {127, 127, 255};
    EXPECT_EQ(flatNormal, DrawCentre(*shader));

    // The script is not set again after this, so the second draw works only if the hooks restore
    // both the shader's programs and the built-in textures.
    RecreateGfxDevice();
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_TRUE(builtintex::GetBlackTexture()->IsTextureUploaded());
    EXPECT_EQ(flatNormal, DrawCentre(*shader));
}
} // namespace
