/*
 * Draws with parsed shaders on a real GL device and reads back pixels to check the whole path from
 * shader text to target. A test adds shader text to the asset world, SetPass applies a pass and
 * returns its channel assignments, a quad is drawn in immediate mode, and the centre pixel of the
 * 64 by 64 target is compared. Other tests cover the fallback to the error shader, clearing by
 * quad, warm-up, grab passes and render textures. Device hooks, the shared pass context, default
 * shaders and keywords are global, so the fixture sets them up in a fixed order, and tests that
 * install more hooks remove them at their end.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"

#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// A GLSL pass whose colour is _Color, or a constant when FOO is enabled.
const char* const kPassGLTint = "!!GLSL#version 120\n"
                                "#ifdef VERTEX\n"
                                "void main() { gl_Position = gl_Vertex; }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "uniform vec4 _Color;\n"
                                "void main() { gl_FragColor = _Color; }\n"
                                "#endif\n";
// Has no uniform, so the value of _Color in the property sheet cannot affect it and the result
// shows clearly which variant ran.
const char* const kPassGLGreen = "!!GLSL#version 120\n"
                                 "#ifdef VERTEX\n"
                                 "void main() { gl_Position = gl_Vertex; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                 "#endif\n";

// Both GLSL variants are rejected by Mesa; the keyword variant only when it is drawn.
const char* const kPassGLRejected = "!!GLSL#version 120\n"
                                    "#ifdef VERTEX\n"
                                    "void main() { gl_Position = undeclared * gl_Vertex; }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "void main() { gl_FragColor = vec4(1.0) }\n"
                                    "#endif\n";

// The built-in shaders the tests stand in for the built-in resources.
Shader* s_PassGLErrorShader = nullptr;
// File-wide because the built-in source is a plain function and can carry no state of its own.
Shader* s_PassGLClearShader = nullptr;
// Answers lookups by exact file name and gives null for anything but the two shaders below, so
// other built-in shaders are absent in these tests.
Shader* PassGLBuiltinShader(const char* fileName)
{
    if (std::string(fileName) == "Internal-ErrorShader.shader")
        return s_PassGLErrorShader;
    if (std::string(fileName) == "Internal-Clear.shader")
        return s_PassGLClearShader;
    return nullptr;
}

// Adds the shader hooks, an empty keyword registry, the shared pass context and an asset world to
// the GL device fixture. Tests draw with DrawAllPasses and check Centre; those that need the error
// or clear shader must call LoadBuiltinShaders first.
class ShaderPassGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        InstallShaderDeviceHooks();
        keywords::Cleanup();
        ShaderPassContextStaticInitialize();
        // One word covers indices 0 to 31: the 28 built-in keywords and the first four user names,
        // enough for FOO or BAR.
        g_SharedPassContext->m_KeywordWordCount = 1;
        m_World.Create();
    }
    void TearDown() override
    {
        // The source and the two pointers outlive the test, so they are reset before the world is
        // taken down. The GL device fixture, set up first, goes last.
        Shader::SetBuiltinShaderSource(nullptr);
        s_PassGLErrorShader = s_PassGLClearShader = nullptr;
        m_World.Destroy();
        ShaderPassContextStaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
    // Clears colour, depth and stencil, then applies every pass of the active subshader in turn,
    // each with a full-screen quad.
    void DrawAllPasses(Shader& shader, const PropertySheet* sheet)
    {
        m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        for (int p = 0; p < shader.GetActiveSubShaderPassCount(); ++p)
        {
            // SetPass must come before ImmediateBegin: it binds the pass state and returns the
            // channel assignments that the vertices are sent with.
            const ChannelAssigns* channels =
                shader.SetPass(shader.GetActiveSubShaderIndex(), p, 0, sheet, *g_SharedPassContext);
            m_Device->ImmediateBegin(kPrimitiveQuads, channels);
            // White vertex colour, so a pass that multiplies by it keeps its own colour.
            m_Device->ImmediateColor(1, 1, 1, 1);
            // Clockwise, the engine's front faces.
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const auto& c : corners)
                m_Device->ImmediateVertex(c[0], c[1], 0.0f);
            m_Device->ImmediateEnd();
        }
    }
    // The four RGBA bytes of pixel (32, 32), at offset (32 * 64 + 32) * 4 = 8320. The middle of
    // the target lies well inside the quad, away from its edges.
    static std::vector<unsigned char> Centre()
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        const size_t at = (32 * 64 + 32) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }
    // The error and clear shaders parsed from their built-in texts and loaded as the defaults.
    void LoadBuiltinShaders()
    {
        // Both shaders must exist and the source must be installed before LoadDefaultShaders,
        // which asks the source for them by file name.
        s_PassGLErrorShader = ShaderAssetWorld::NewObject<Shader>();
        s_PassGLErrorShader->SetScript(kBuiltinErrorShaderText);
        s_PassGLClearShader = ShaderAssetWorld::NewObject<Shader>();
        s_PassGLClearShader->SetScript(kBuiltinClearShaderText);
        Shader::SetBuiltinShaderSource(PassGLBuiltinShader);
        Shader::LoadDefaultShaders();
    }
    // Puts a program text between quotes, as SubProgram expects. The text may span lines but must
    // contain no double quote, which would end the string early.
    static std::string Program(const char* text) { return std::string("\"") + text + "\""; }

    ShaderAssetWorld m_World;
};

TEST_F(ShaderPassGLTest, FixedFunctionPassesColourAndBlend)
{
    Shader* red = m_World.AddShader("Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }");
    ASSERT_TRUE(red->IsSupported());
    DrawAllPasses(*red, nullptr);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), Centre());

    // The second pass adds to the first: (1,0,0) + (0,1,0) gives yellow, and alpha 1 + 1 is
    // clamped to 255. Without blending, or with a clear between the passes, the pixel would be
    // green.
    Shader* both = m_World.AddShader("Shader \"RedGreen\" { SubShader { Pass { Color (1,0,0,1) }"
                                     " Pass { Blend One One Color (0,1,0,1) } } }");
    DrawAllPasses(*both, nullptr);
    EXPECT_EQ((std::vector<unsigned char>{255, 255, 0, 255}), Centre());
}

TEST_F(ShaderPassGLTest, GlslPassReadsItsValuesAndPicksTheKeywordVariant)
{
    const std::string text = "Shader \"Tint\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) }"
                             " SubShader { Pass { Program \"vp\" { SubProgram { " +
                             Program(kPassGLTint) + " } SubProgram { Keywords { \"FOO\" } " +
                             Program(kPassGLGreen) + " } } } } }";
    Shader* tint = m_World.AddShader(text);
    ASSERT_TRUE(tint->IsSupported());
    // The sheet belongs to the test, which gives it back with Release after the last draw that
    // uses it.
    PropertySheet* sheet = tint->MakeProperties();
    FastPropertyName color;
    color.Init("_Color");
    // Replaces the white default. In bytes the channels become 0.25 * 255 = 63.75, so 64; 127.5,
    // so 128; and 191.25, so 191.
    sheet->SetVector(color, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    DrawAllPasses(*tint, sheet);
    EXPECT_EQ((std::vector<unsigned char>{64, 128, 191, 255}), Centre());

    // Selection looks at the keywords enabled in the context, so the same shader and sheet now
    // draw with the FOO variant.
    g_SharedPassContext->m_Keywords.Enable(keywords::Create("FOO"));
    DrawAllPasses(*tint, sheet);
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0, 255}), Centre());
    // With no keyword enabled the first variant is chosen again, and it must get its _Color value
    // back after the other program was in use.
    g_SharedPassContext->m_Keywords = ShaderKeywordSet();
    DrawAllPasses(*tint, sheet);
    EXPECT_EQ((std::vector<unsigned char>{64, 128, 191, 255}), Centre());
    sheet->Release();
}
TEST_F(ShaderPassGLTest, FailingProgramsDrawMagentaAndEndOnTheErrorForm)
{
    LoadBuiltinShaders();
    ASSERT_NE(nullptr, Shader::GetDefaultGlintworkShader());
    // The default shader draws the error colour but still reports itself as unsupported.
    EXPECT_FALSE(Shader::GetDefault()->IsSupported());
    const std::string text = "Shader \"Rejected\" { SubShader { Pass { Program \"vp\" { SubProgram { " +
                             Program(kPassGLRejected) + " } SubProgram { Keywords { \"BAR\" } " +
                             Program(kPassGLRejected) + " } } } } }";
    Shader* rejected = m_World.AddShader(text);
    // The text parses, so the shader has a form of its own. Its program fails only in GL, and this
    // draw must already come out magenta, before any fallback has been made.
    DrawAllPasses(*rejected, nullptr);
    const std::vector<unsigned char> magenta = {255, 0, 255, 255};
    EXPECT_EQ(magenta, Centre());
    // This step moves a shader whose programs failed onto the shared error form. From then on both
    // hold the same pointer, as the comparison below checks.
    Shader::HandleShadersWithErrors();
    EXPECT_FALSE(rejected->IsSupported());
    EXPECT_EQ(Shader::GetDefaultGlintworkShader(), rejected->GetGlintworkShader());
    DrawAllPasses(*rejected, nullptr);
    EXPECT_EQ(magenta, Centre());

    // A device reset's shader steps: every shader parsed again on a new shared error form.
    std::vector<int> shaders;
    Shader::DeleteAllShaders(shaders);
    // The order matters: the parsed forms go before the error form they may share, and the new
    // error form must exist before shaders that can fall back to it are recreated.
    Shader::UnloadDefaultGlintworkShader();
    Shader::LoadDefaultGlintworkShader();
    ASSERT_NE(nullptr, Shader::GetDefaultGlintworkShader());
    Object::FindAllDerivedObjects(Shader::GetClassIDStatic(), &shaders);
    Shader::RecreateAllShaders(shaders);
    DrawAllPasses(*rejected, nullptr);
    EXPECT_EQ(magenta, Centre());
    // Recreating parsed the text afresh, so the failure had to show up in a draw again before this
    // call could send the shader back to the error form, now the new one.
    Shader::HandleShadersWithErrors();
    EXPECT_EQ(Shader::GetDefaultGlintworkShader(), rejected->GetGlintworkShader());
}

TEST_F(ShaderPassGLTest, UnparsableTextsPrintOneLineAndUseTheErrorForm)
{
    LoadBuiltinShaders();
    // Starts after the built-in shaders are loaded, so the exact comparison below covers only what
    // SetScript prints.
    ConsoleCapture console;
    Shader* broken = ShaderAssetWorld::NewObject<Shader>();
    // Nowhere is no comparison function, so parsing fails and SetScript returns false. Unlike a
    // program rejected by GL, this puts the shader on the error form at once, without
    // HandleShadersWithErrors. The warning can still give the name Broken.
    EXPECT_FALSE(broken->SetScript("Shader \"Broken\" { SubShader { Pass { ZTest Nowhere } } }"));
    EXPECT_EQ("WARNING: Shader Unsupported: 'Broken' - Setting to default shader.\n", console.Text());
    EXPECT_EQ(Shader::GetDefaultGlintworkShader(), broken->GetGlintworkShader());
    DrawAllPasses(*broken, nullptr);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 255, 255}), Centre());
}

TEST_F(ShaderPassGLTest, ClearingByQuadWritesThroughTheClearShadersPass)
{
    LoadBuiltinShaders();
    // Three clear bits for colour, depth and stencil make eight combinations, and the clear mask
    // picks the pass: mask 1 writes colour, mask 2 depth.
    ASSERT_EQ(8, Shader::GetScreenClearShader()->GetActiveSubShaderPassCount());
    m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    GraphicsHelper::ClearByDrawingQuad(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0, *g_SharedPassContext);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}), Centre());
    // Pass 2 writes depth only: the colour stays.
    GraphicsHelper::ClearByDrawingQuad(2, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, *g_SharedPassContext);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}), Centre());
}
TEST_F(ShaderPassGLTest, WarmupDrawsEachPassOnceAndCollectionsOnce)
{
    Shader* twoPasses =
        m_World.AddShader("Shader \"Two\" { SubShader { Pass { Color (1,0,0,1) }"
                          " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Color (0,1,0,1) } } }");
    {
        ConsoleCapture console;
        WarmupAllShaders();
        // One shader with two passes and no keyword variants makes two combinations. Only the
        // start of the line is compared; the text after it is left open.
        EXPECT_EQ(0u, console.Text().find("Shader warmup: 1 shaders 2 combinations ")) << console.Text();
    }
    // The warm-up triangle is invisible: nothing reaches the target.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 255}), Centre());

    ShaderVariantCollection* collection = ShaderAssetWorld::NewObject<ShaderVariantCollection>();
    // Pass type 8 is the light mode of the ShadowCaster pass, as the callback checks, so the
    // collection holds the second pass only.
    EXPECT_TRUE(collection->AddVariant(twoPasses, 8, ShaderKeywordSet()));
    int drawn = 0;
    struct Counter
    {
        // A static function, because the warm-up takes a plain callback. The counter therefore
        // travels through the user pointer.
        static void Count(Shader&, int, Pass& pass, const ShaderKeywordSet&, DynamicVBO&, void* user)
        {
            EXPECT_EQ(8, pass.m_State.m_LightMode);
            ++*static_cast<int*>(user);
        }
    };
    // The shader has two passes but just one matches the variant, so the callback runs once.
    collection->WarmupShadersImpl(Counter::Count, m_Device->GetDynamicVBO(), &drawn);
    EXPECT_EQ(1, drawn);
    // Enables a keyword that is not in the collection's variant. With an empty set, a warm-up that
    // merely cleared the keywords would pass the comparison too.
    g_SharedPassContext->m_Keywords.Enable(3);
    const ShaderKeywordSet before = g_SharedPassContext->m_Keywords;
    collection->WarmupShaders();
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_TRUE(before == g_SharedPassContext->m_Keywords); // restored
}
} // namespace

namespace
{
// Stands in for the current camera: it covers the full 64 by 64 target and does not use HDR.
bool PassGLGrabCamera(Rectf& cameraRect, Rectf& renderRect, bool& hdr)
{
    cameraRect = renderRect = Rectf(0, 0, 64, 64);
    hdr = false;
    return true;
}
} // namespace

TEST_F(ShaderPassGLTest, GrabPassSamplesWhatWasDrawnBeforeIt)
{
    gGraphicsCaps.npotRT = 2;
    // The manager must exist before the grab pass runs, and the camera hook must be in place to
    // tell it which area to take.
    RenderBufferManager::InitRenderBufferManager();
    InstallGrabPasses();
    GetRenderTextureCameraHooks().getGrabCamera = PassGLGrabCamera;
    Shader* red = m_World.AddShader("Shader \"GrabRed\" { SubShader { Pass { Color (1,0,0,1) } } }");
    Shader* grab = m_World.AddShader("Shader \"Grab\" { SubShader { GrabPass { } } }");
    Shader* green = m_World.AddShader("Shader \"GrabGreen\" { SubShader { Pass { Color (0,1,0,1) } } }");
    Shader* sample = m_World.AddShader("Shader \"GrabSample\" { SubShader { Pass {"
                                       " SetTexture [_GrabTexture] { combine texture } } } }");
    ASSERT_TRUE(grab->IsSupported());
    // A full-view quad with texture coordinates over 0..1.
    auto drawQuad = [this](Shader& shader)
    {
        // Unlike DrawAllPasses this does not clear, so the earlier picture stays until it is drawn
        // over. Texture coordinates come from the corners: (-1 + 1) * 0.5 = 0 and (1 + 1) * 0.5 =
        // 1.
        const ChannelAssigns* channels =
            shader.SetPass(shader.GetActiveSubShaderIndex(), 0, 0, nullptr, *g_SharedPassContext);
        m_Device->ImmediateBegin(kPrimitiveQuads, channels);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
        {
            m_Device->ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0.0f);
            m_Device->ImmediateVertex(c[0], c[1], 0.0f);
        }
        m_Device->ImmediateEnd();
    };
    DrawAllPasses(*red, nullptr);
    // Applying the pass is what takes the picture; no geometry follows. It must happen after red
    // is drawn and before green covers it.
    grab->SetPass(grab->GetActiveSubShaderIndex(), 0, 0, nullptr, *g_SharedPassContext);
    drawQuad(*green); // only the grab texture still holds red
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0, 255}), Centre());
    drawQuad(*sample);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), Centre());

    // The hooks and the manager are global, so later tests would otherwise run with them. What the
    // grab passes keep for the frame is dropped while the manager still exists, then its buffers,
    // then the manager itself.
    ClearGrabPassFrameState();
    GetRenderBufferManager().Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
    GetRenderTextureCameraHooks() = RenderTextureCameraHooks();
    Pass::s_ApplyGrabPass = nullptr;
}

TEST_F(ShaderPassGLTest, RenderTexturesTakeDrawingAndAreSampledAsGlobalTextures)
{
    RenderTexture* rt = ShaderAssetWorld::NewObject<RenderTexture>();
    rt->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    rt->SetWidth(16);
    rt->SetHeight(16);
    // Nothing created the texture explicitly; making it the active target does that, at the 16 by
    // 16 size set before.
    RenderTexture::SetActive(rt);
    ASSERT_TRUE(rt->IsCreated());
    EXPECT_EQ(rt, RenderTexture::GetActive());
    EXPECT_TRUE(rt->IsSecondaryTextureIDUsed()); // Mesa renders depth into a texture of its own
    m_Device->Clear(7, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // Reads from the active target, which is the texture here, so its blue is confirmed before
    // anything samples it.
    const std::vector<unsigned char> inside = gltest::ReadPixels(16, 16);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}),
              std::vector<unsigned char>(inside.begin(), inside.begin() + 4));
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    // The texture was 16 by 16, so the viewport is set back to the full 64 by 64 target.
    m_Device->SetViewport(RectT<int>(0, 0, 64, 64));
    // Wipes the screen to black, so blue at the centre can later come only from sampling the
    // texture.
    m_Device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    FastPropertyName name;
    name.Init("_Target");
    // The draw below passes no property sheet and the shader declares no properties, so _Target
    // can be found only among the global ones.
    rt->SetGlobalProperty(name);
    Shader* sample = m_World.AddShader(
        "Shader \"RTSample\" { SubShader { Pass { SetTexture [_Target] { combine texture } } } }");
    const ChannelAssigns* channels =
        sample->SetPass(sample->GetActiveSubShaderIndex(), 0, 0, nullptr, *g_SharedPassContext);
    m_Device->ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
    {
        m_Device->ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0.0f);
        m_Device->ImmediateVertex(c[0], c[1], 0.0f);
    }
    m_Device->ImmediateEnd();
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}), Centre());
    // Destroyed only after the last draw that samples it. The device's count must return to 0,
    // which covers the separate depth texture as well as the colour one.
    DestroySingleObject(rt);
    EXPECT_EQ(0, m_Device->GetRenderTextureMemory());
}
