/*
 * Draws a full-screen quad through a Material on an OpenGL device and reads the centre pixel back,
 * to check colour-space conversion, keyword variants and the reuse of recorded display lists. A
 * test calls Start, which creates the device, then the shared pass context, then the shader world;
 * after that it uses NewMaterial, MaterialGLDraw and MaterialGLPixel. The pass context, the fog
 * mode and the colour space query are process-wide, so TearDown resets or destroys them before the
 * device goes.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"

#include <string>
#include <vector>

using Glintwork::FastPropertyName;
using Orvex::Material;

namespace
{
// _Color, or green with FOO; a shadow caster in white.
const char* const kMaterialGLTint = "!!GLSL#version 120\n"
                                    "#ifdef VERTEX\n"
                                    "void main() { gl_Position = gl_Vertex; }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "uniform vec4 _Color;\n"
                                    "void main() { gl_FragColor = _Color; }\n"
                                    "#endif\n";
// Ignores _Color, so a green pixel shows which program ran whatever colour the material holds.
const char* const kMaterialGLGreen = "!!GLSL#version 120\n"
                                     "#ifdef VERTEX\n"
                                     "void main() { gl_Position = gl_Vertex; }\n"
                                     "#endif\n"
                                     "#ifdef FRAGMENT\n"
                                     "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                     "#endif\n";

// Pass 0 holds two programs, the tint one without keywords and the green one under FOO. Pass 1 is
// the shadow caster and uses the green program with no keyword condition.
std::string MaterialGLShaderText()
{
    // The program goes into the shader text as a quoted string, so its source must not contain a
    // double quote.
    const std::string tint = std::string("\"") + kMaterialGLTint + "\"";
    const std::string green = std::string("\"") + kMaterialGLGreen + "\"";
    return "Shader \"MaterialGL\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) }"
           " SubShader { Pass { ZWrite Off Cull Off Program \"vp\" { SubProgram { " +
           tint + " } SubProgram { Keywords { \"FOO\" } " + green +
           " } } }"
           " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } ZWrite Off Cull Off Program \"vp\" {"
           " SubProgram { " +
           green + " } } } } }";
}

// Callback for SetActiveColorSpaceQuery; passing nullptr there takes it away again.
ColorSpace MaterialGLLinear()
{
    return kLinearColorSpace;
}

// Applies the pass through the material, then a full-screen quad.
void MaterialGLDraw(GfxDevice& device, Material& material, int pass, bool allowRecording)
{
    // Starts from zero, so a quad that fails to draw reads back black and not in the previous
    // draw's colour.
    device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // Must come before ImmediateBegin, which takes the channels SetPass returns. With
    // allowRecording the pass may be kept as a display list and replayed by a later draw.
    const ChannelAssigns* channels = material.SetPass(pass, *Glintwork::g_SharedPassContext, 0, allowRecording);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1, 1, 1, 1);
    // The vertex programs pass gl_Vertex straight through, so these are clip-space corners and
    // cover the whole viewport whatever the matrices are.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
        device.ImmediateVertex(c[0], c[1], 0.0f);
    device.ImmediateEnd();
}

// The centre's red, green and blue (the back buffer keeps no alpha).
std::vector<unsigned char> MaterialGLPixel(GfxDevice& device)
{
    std::vector<unsigned char> pixels(16 * 16 * 4);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 16, 16, pixels.data()));
    // Row 8, column 8: (8 * 16 + 8) * 4 = 544, so bytes 544 to 546 are returned. The quad has one
    // flat colour, so the row order of the capture does not matter.
    const size_t at = (8 * 16 + 8) * 4;
    return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 3);
}

// Leaves device creation to Start, since a test chooses between direct and threaded; TearDown
// cleans up after either.
class MaterialGLTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
    }
    // The direct OpenGL device, or the threaded client over it.
    GfxDevice& Start(bool threaded)
    {
        GfxDevice* device =
            CreateClientGfxDevice(kGfxRendererOpenGL, threaded ? kGfxCreateThreaded : kGfxCreateDirect);
        EXPECT_NE(nullptr, device);
        // Made the global device before the hooks, pass context and world are set up; TearDown
        // also finds it that way.
        SetGfxDevice(device);
        const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        device->SetViewport(RectT<int>(0, 0, 16, 16));
        Glintwork::InstallShaderDeviceHooks();
        // Runs before the shader text or a test names a keyword, so FOO and SPOT are registered
        // after it.
        keywords::Cleanup();
        Glintwork::ShaderPassContextStaticInitialize();
        Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
        m_World.Create();
        Glintwork::g_GlobalFogMode = 0;
        return *device;
    }
    void TearDown() override
    {
        // Repeated here because a test that stops early would leave its callback in place for the
        // next one.
        SetActiveColorSpaceQuery(nullptr);
        Glintwork::g_GlobalFogMode = 0;
        // The worker may still be replaying: stop it before anything it reads goes.
        if (IsGfxDevice())
            GetGfxDevice().FinishRendering();
        m_World.Destroy();
        Glintwork::ShaderPassContextStaticDestroy();
        // Goes after the world and the pass context, in the reverse of the order Start built them.
        if (IsGfxDevice())
            DestroyGfxDevice();
        GLTestFixture::TearDown();
        // The threading mode outlives the device, so a threaded run must not hand it on to the
        // next fixture.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // Adds the shader text to the world, then makes a material from it. Until SetColor is called,
    // _Color has the shader's default, white.
    Material* NewMaterial()
    {
        Shader* shader = m_World.AddShader(MaterialGLShaderText());
        EXPECT_TRUE(shader->IsSupported());
        return Material::CreateMaterial(*shader, 0);
    }
    static FastPropertyName Color()
    {
        FastPropertyName name;
        name.Init("_Color");
        return name;
    }

    ShaderAssetWorld m_World;
};

TEST_F(MaterialGLTest, LinearSpaceColoursDrawConvertedAndGammaSpaceAsGiven)
{
    GfxDevice& device = Start(false);
    SetActiveColorSpaceQuery(MaterialGLLinear);
    Material* material = NewMaterial();
    material->SetColor(Color(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    MaterialGLDraw(device, *material, 0, true);
    // 0.5 in sRGB is about 0.214 linear, and 0.214 * 255 = 54.6, stored as 55. sRGB writing is not
    // on yet, so the linear value shows as it is.
    EXPECT_EQ((std::vector<unsigned char>{55, 55, 55}), MaterialGLPixel(device));

    // An sRGB target encodes the linear value back.
    RenderSurfaceHandle color =
        device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 4);
    RenderSurfaceHandle depth =
        device.CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormat24, 0);
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    device.SetRenderTargets(setup);
    device.SetSRGBWrite(true);
    device.SetViewport(RectT<int>(0, 0, 16, 16));
    MaterialGLDraw(device, *material, 0, true);
    // 0.21404 encodes to 127.49: Mesa rounds it down.
    const std::vector<unsigned char> encoded = MaterialGLPixel(device);
    EXPECT_NEAR(128, encoded[0], 1);
    // Encoding goes off and the back buffer is bound again before the two surfaces are destroyed,
    // so no bound target is deleted and the gamma draw below is written unencoded.
    device.SetSRGBWrite(false);
    GfxRenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(back);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);

    SetActiveColorSpaceQuery(nullptr);
    Material* gamma = NewMaterial();
    gamma->SetColor(Color(), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    device.SetViewport(RectT<int>(0, 0, 16, 16));
    MaterialGLDraw(device, *gamma, 0, true);
    // With no query installed the colour is not converted: 0.5 * 255 = 127.5, stored as 128.
    EXPECT_EQ((std::vector<unsigned char>{128, 128, 128}), MaterialGLPixel(device));
}

TEST_F(MaterialGLTest, AMaterialKeywordPicksTheVariant)
{
    GfxDevice& device = Start(false);
    Material* material = NewMaterial();
    material->SetColor(Color(), ColorRGBAf(1, 0, 0, 1));
    MaterialGLDraw(device, *material, 0, true);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0}), MaterialGLPixel(device));
    material->EnableKeyword("FOO");
    MaterialGLDraw(device, *material, 0, true);
    // The material's _Color is still red, so green can come only from the FOO program.
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0}), MaterialGLPixel(device));
    // A material's keyword counts for its own draw. If it stayed in the shared set, later
    // materials would pick their FOO variant too.
    EXPECT_FALSE(Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keywords::Create("FOO")));
    material->DisableKeyword("FOO");
    MaterialGLDraw(device, *material, 0, true);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0}), MaterialGLPixel(device));
}

TEST_F(MaterialGLTest, TheThreadedClientRecordsOnceAndReplays)
{
    GfxDevice& device = Start(true);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device);
    ASSERT_NE(nullptr, client);
    // Without a real worker the checks below would say nothing about recording on the client and
    // replaying on the other thread.
    ASSERT_TRUE(client->IsThreaded());
    Material* material = NewMaterial();
    Material* other = NewMaterial();
    material->SetColor(Color(), ColorRGBAf(1, 0, 0, 1));
    // These read the cached list pointers. The same pointer before and after a draw is taken as a
    // replay. The shadow caster has its own slot, apart from the passes array.
    const auto passList = [](Material& m) { return m.GetCachedSubShaders()[0].passes[0].displayList; };
    const auto casterList = [](Material& m) { return m.GetCachedSubShaders()[0].shadowCasterPass.displayList; };
    Glintwork::g_SharedPassContext->m_Keywords = ShaderKeywordSet();
    // Gives the shared set something to lose: a draw that cleared or changed it would no longer
    // match the copy in before.
    Glintwork::g_SharedPassContext->m_Keywords.Enable(keywords::Create("SPOT"));
    const ShaderKeywordSet before = Glintwork::g_SharedPassContext->m_Keywords;

    // The worker drives the real device, so wait for it before reading that device's counters from
    // this thread.
    device.FinishRendering();
    const UInt32 counted = client->GetRealDevice()->GetFrameStats().GetDrawStats().setPassCalls;
    MaterialGLDraw(device, *material, 0, true);
    const GfxDisplayList* recorded = passList(*material);
    ASSERT_NE(nullptr, recorded);
    EXPECT_TRUE(material->IsInAllCachedMaterials());
    MaterialGLDraw(device, *material, 0, true);
    EXPECT_EQ(recorded, passList(*material));
    EXPECT_TRUE(before == Glintwork::g_SharedPassContext->m_Keywords);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0}), MaterialGLPixel(device));
    device.FinishRendering();
    // One pass call from the draw that recorded and one from the replay, so a replay still counts
    // on the real device. The wait above lets both arrive.
    EXPECT_EQ(counted + 2, client->GetRealDevice()->GetFrameStats().GetDrawStats().setPassCalls);

    // A colour change re-records that material only; the replay draws the new value.
    MaterialGLDraw(device, *other, 0, true);
    MaterialGLDraw(device, *other, 1, true);
    // By now pass 0, pass 1 and the shadow caster of the second material have been set, so its
    // lists exist before the first material changes and can be compared afterwards.
    other->SetShadowCasterPass(0, *Glintwork::g_SharedPassContext);
    const GfxDisplayList* otherList = passList(*other);
    const GfxDisplayList* otherCaster = casterList(*other);
    ASSERT_NE(nullptr, otherCaster);
    material->SetColor(Color(), ColorRGBAf(0, 0, 1, 1));
    // SetColor alone records nothing; it marks the material, and the next draw brings the list up
    // to date and clears the mark.
    EXPECT_TRUE(material->GetPropertiesDirty());
    MaterialGLDraw(device, *material, 0, true);
    EXPECT_FALSE(material->GetPropertiesDirty());
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255}), MaterialGLPixel(device));
    MaterialGLDraw(device, *other, 0, true);
    EXPECT_EQ(otherList, passList(*other));

    // Fog: the pass records again, the shadow caster replays.
    Glintwork::g_GlobalFogMode = 1;
    MaterialGLDraw(device, *other, 0, true);
    // The pass remembers the fog mode it was recorded under. Start set the global mode to 0, so 1
    // here shows that the old list was not reused.
    EXPECT_EQ(1, other->GetCachedSubShaders()[0].passes[0].fogMode);
    other->SetShadowCasterPass(0, *Glintwork::g_SharedPassContext);
    EXPECT_EQ(otherCaster, casterList(*other));
    EXPECT_TRUE(before == Glintwork::g_SharedPassContext->m_Keywords);
    // Takes SPOT out of the shared set again.
    Glintwork::g_SharedPassContext->m_Keywords = ShaderKeywordSet();
}
} // namespace
