/*
 * Runs the texture, material, shader and drawing calls of scripts on a real OpenGL device, and
 * checks the text returned by the managed class GraphicsSamples, the logged messages, the live
 * object counts and the pixels drawn. The base fixture brings up the context, the device, the
 * shader library and the managed side, in that order, and takes them down again even after a setup
 * that stopped halfway. It also owns the console recording behind WasLogged and CountLogged, so
 * those two can be used only between its SetUp and TearDown. The derived drawing fixture adds an
 * off-screen framebuffer, which lets a test read back what a script drew. The last test checks
 * where the calls stand in the registration table.
 */
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Messages the bindings and the engine logged, while the fixture lives.
ConsoleRecording* s_GraphicsConsole = nullptr;
// Finds text anywhere inside a message, so a test can give just the part it cares about. The
// recording must exist, as the pointer is not checked.
bool WasLogged(const std::string& text)
{
    const std::vector<std::string> logged = s_GraphicsConsole->Texts();
    return std::any_of(logged.begin(), logged.end(),
                       [&](const std::string& message) { return message.find(text) != std::string::npos; });
}
// Counts messages equal to the whole text, unlike WasLogged, so a message with anything added
// before or after it is not counted.
int CountLogged(const std::string& text)
{
    const std::vector<std::string> logged = s_GraphicsConsole->Texts();
    return (int)std::count(logged.begin(), logged.end(), text);
}

// Counts the live objects of one class. Tests compare a count taken before the sample with one
// taken after it, so objects that already existed do not matter.
int LiveCount(int classID)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(classID, &objects);
    return (int)objects.size();
}

// The texture and shader calls on the real texture and shader libraries over the OpenGL device.
class GraphicsBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        // The last argument 0 keeps a value that is already in the environment. Both variables
        // must be set before the context is made, because Mesa reads them while it starts.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        // The capabilities are global, so they start from defaults here and are reset again in
        // TearDown, and nothing found for one device carries over to the next.
        gGraphicsCaps = GraphicsCaps();
        // The context comes before the device, since a GL device can be created only while a
        // context is current.
        MakeMasterGLContext();
        ASSERT_TRUE(IsMasterGraphicsContextValid());
        GfxDeviceGL* device = CreateGLGfxDevice();
        ASSERT_NE(nullptr, device);
        SetGfxDevice(device);
        Glintwork::InstallShaderDeviceHooks();
        Glintwork::InitGlintwork();
        // The keyword registry is process-wide, and the keyword limit test below depends on how
        // many names it already holds.
        keywords::Cleanup();
        Glintwork::ShaderPassContextStaticInitialize();
        RenderBufferManager::InitRenderBufferManager();
        // Recording starts after the device and the shader library are up, so their startup
        // messages are not among those that the tests search.
        s_GraphicsConsole = new ConsoleRecording();
        LoadedMonoManager();
    }
    // GoogleTest runs this even when an ASSERT ended SetUp early, so the pool and the device may
    // not exist and are tested for first. Deleting a null recording does nothing.
    void TearDown() override
    {
        delete s_GraphicsConsole;
        s_GraphicsConsole = nullptr;
        // The pooled render buffers are released while the device that made them is still there.
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        ScriptingRuntimeTest::TearDown();
        Glintwork::ShaderPassContextStaticDestroy();
        if (IsGfxDevice())
            DestroyGfxDevice();
        // The context goes after the device, whose own teardown still needs it for GL calls.
        DestroyMainContextGL();
        CleanupMasterContext();
        SetMainGraphicsContext(GraphicsContextHandle());
        gGraphicsCaps = GraphicsCaps();
    }
    static std::string Table(const char* method) { return CallStaticForString("GraphicsSamples", method); }
};

// The text starts with the exception's type, because the samples print the type and the message
// together.
const char* const kNotReadable = "OrvexException Texture 'Locked' is not readable, the texture memory can not be "
                                 "accessed from scripts. You can make the texture readable in the Texture Import "
                                 "Settings.";

TEST_F(GraphicsBindingsTest, TexturePixelsAreReachableOnlyWhileReadableAndMipLevelsAreChecked)
{
    // Taken before the sample runs, so that the check at the end counts only what the table itself
    // made.
    const int before = LiveCount(Texture2D::GetClassIDStatic());
    const std::string expected =
        std::string() + "mipmapCount: 7\n" + "format: ARGB32\n" + "GetPixels32(-1): null\n" + "GetPixels32(7): null\n" +
        // max(32 >> 2, 1) x max(64 >> 2, 1)
        "GetPixels32(2): 128\n" + "GetPixels(0, 0, 3, 2, 0): 6\n" +
        // 2^32 elements, counted in 64 bits, are refused before any array is made.
        "GetPixels(0, 0, 65536, 65536, 0): null\n" +
        "create 0: OrvexException Failed to create texture because of invalid parameters.\n" +
        "locked.GetPixel: " + kNotReadable + "\n" + "locked.LoadRawTextureData: " + kNotReadable + "\n" +
        // Loading replaces the texture and needs no readable flag.
        "locked.LoadImage: True 2\n" +
        "LoadRawTextureData(15 bytes): OrvexException LoadRawTextureData: not enough data provided (will result "
        "in overread).\n" +
        "LoadRawTextureData(16 bytes): 1,2,3,255\n" + "SetPixel/GetPixel: 0.5019608\n" +
        "EncodeToJPG 150 = 100: True\n" + "EncodeToJPG -5 = 0: True\n" + "EncodeToJPG 100 != 0: True\n" +
        // A compressed texture loads compressed; an uncompressed one stays so.
        "LoadImage into DXT5: DXT5\n" + "LoadImage into ARGB32: ARGB32\n" +
        "PackTextures(one locked): 3\n" + "Resize: True 8x4\n" + "texelSize: 0.125\n" + "filterMode: Point\n";
    // A 32 x 64 texture has levels with a longer side of 64, 32, 16, 8, 4, 2 and 1, so seven in
    // all, numbered 0 to 6; the refused -1 and 7 lie just outside. Level 2 is 8 x 16 = 128 pixels.
    // In 32 bits, 65536 x 65536 would wrap to 0 and look harmless. The colour 0.5019608 is 128 /
    // 255, the nearest step a byte can hold.
    EXPECT_EQ(expected, Table("TextureTable"));
    EXPECT_TRUE(WasLogged("GetPixels32 failed: invalid miplevel, must be between 0 and 7"));
    EXPECT_TRUE(WasLogged("GetPixels: 4294967296 elements are more than an array holds"));
    // Only one of the packed textures is locked, so the message must come exactly once.
    EXPECT_EQ(1, CountLogged("Texture atlas needs textures to have Readable flag set!"));
    // The refused create left no texture behind; the table's own ones are live until collected.
    EXPECT_EQ(before + 8, LiveCount(Texture2D::GetClassIDStatic()));
}

TEST_F(GraphicsBindingsTest, CubeMapsShareTheReadableTestAndRefusedCreatesLeaveNothing)
{
    // The counts are taken first, because each kind is created both with good and with refused
    // parameters in one table.
    const int cubes = LiveCount(89), volumes = LiveCount(117), sparse = LiveCount(171);
    const std::string expected =
        std::string() + "cube.GetPixels(face, 10): 1\n" + "cube.GetPixels(face, 1): 1024\n" + "cube.GetPixel: 1\n" +
        "cube unreadable: OrvexException Texture '' is not readable, the texture memory can not be accessed from "
        "scripts. You can make the texture readable in the Texture Import Settings.\n" +
        "cube 0: OrvexException Failed to create texture because of invalid parameters.\n" +
        // max(4 >> 1, 1) x max(2 >> 1, 1) x max(8 >> 1, 1); a shift past 31 is side 1
        "volume.GetPixels(1): 8\n" + "volume.GetPixels(40): 1\n" +
        "volume 0: OrvexException Failed to create texture because of invalid parameters.\n" +
        // Mesa's device has no sparse textures.
        "sparse: OrvexException Failed to create sparse texture because of invalid parameters.\n";
    // A face of side 64 has 32 x 32 = 1024 pixels at level 1. At level 10 the shift gives 0, which
    // is raised to 1. The 4 x 2 x 8 volume has 2 x 1 x 4 = 8 at level 1. Level 40 needs its own
    // case, since C++ does not define shifting a 32-bit value by 32 or more.
    EXPECT_EQ(expected, Table("CubeVolumeSparseTable"));
    // The accepted cube map and volume are still live, hence one more of each, while the refused
    // ones must add nothing. The sparse count does not move at all.
    EXPECT_EQ(cubes + 1, LiveCount(89));
    EXPECT_EQ(volumes + 1, LiveCount(117));
    EXPECT_EQ(sparse, LiveCount(171));
}

TEST_F(GraphicsBindingsTest, RenderTexturesMapDepthBitsMakeTheirSurfacesAndBecomeTheActiveTarget)
{
    const std::string expected = std::string() + "depth 0: 0\n" + "depth 8: 16\n" + "depth 32: 24\n" +
                                 // 256 x 100; its setter does nothing
                                 "isPowerOfTwo: False\n" + "isCubemap: True False\n" + "IsCreated: False\n" +
                                 "colorBuffer: taken\n" + "IsCreated after: True\n" + "texel offset: 0 0\n" +
                                 "null texel offset: 0 0\n" + "SupportsStencil: True\n" +
                                 "GetTemporary depth 1: 16 32x16\n" + "active: True True\n" + "width: 16x8\n";
    // Depth requests of 1 and 8 both become 16 bits, 32 becomes 24 and 0 stays 0. The texture
    // reports that it is not created until its colour buffer is taken, so reading that property is
    // what makes the surface.
    EXPECT_EQ(expected, Table("RenderTextureTable"));
}

TEST_F(GraphicsBindingsTest, MaterialsBlendTagPassAndKeepTheirKeywords)
{
    const std::string expected =
        std::string() + "shader: Tests/Fill True\n" + "passCount: 1\n" + "SetPass(-1): False\n" +
        "SetPass(1): False\n" + "PropertyToID(null): -1\n" + "PropertyToID same: True\n" + "GetTag: Opaque none\n" +
        "GetFloat: 3\n" +
        // t clamped to [0, 1]
        "Lerp 0.25: 12.5\n" + "Lerp 2: 20\n" + "Lerp null: NullReferenceException \n" +
        "CopyPropertiesFromMaterial(null): none\n" + "shaderKeywords: KEY_A,KEY_B True\n" +
        "shaderKeywords = null: 0\n" + "renderQueue: 2450\n" + "GetTextureOffset: 0.25\n" +
        "HasProperty: True False\n" + "create with null shader: NullReferenceException \n" +
        "variants: True 1 1 False\n";
    // The interpolated property runs from 10 to 20: a t of 0.25 gives 10 + 0.25 x 10 = 12.5, and a
    // t of 2 is cut to 1 and gives 20. With a single pass only index 0 is valid, so -1 and 1 test
    // both sides of the range.
    EXPECT_EQ(expected, Table("ShaderTable"));
    EXPECT_TRUE(WasLogged("Trying to access pass -1, but material 'Tests/Fill' subshader (0) has only 1 valid passes."));
    EXPECT_TRUE(WasLogged("Trying to access pass 1, but material 'Tests/Fill' subshader (0) has only 1 valid passes."));
    EXPECT_TRUE(WasLogged("Trying to copy properties from null material."));
    // The global colour as given, in either colour space; the global keyword cleared again.
    Glintwork::FastPropertyName tint;
    tint.Init("_GlobalTint");
    const Glintwork::PropertySheet::Vectors& vectors = Glintwork::g_SharedPassContext->m_Properties.GetVectorMap();
    // Presence is asserted first, so a missing property fails here and not inside at().
    ASSERT_EQ(1u, vectors.count(tint));
    EXPECT_EQ(0.5f, vectors.at(tint).x);
    EXPECT_EQ(1.0f, vectors.at(tint).w);
    EXPECT_FALSE(Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keywords::Create("GLOBAL_KEY")));
}

TEST_F(GraphicsBindingsTest, TheKeywordPastTheRegistrysLimitTakesItsLastBit)
{
    // The 28 built-in names and the first 100 of these fill bits 0 to 127. The 101st is name
    // number 129 and has no bit of its own left.
    int count = 101; // past the 28 built-in names
    CallStatic("GraphicsSamples", "EnableKeywords", {&count});
    EXPECT_TRUE(Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(127));
}

// A refused pass keeps the pass a script made current before.
TEST_F(GraphicsBindingsTest, ARefusedPassKeepsTheCurrentScriptingShader)
{
    Orvex::Material* material =
        Orvex::Material::CreateMaterial("Shader \"Tests/Plain\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(nullptr, material);
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(material);
    // The samples take the address of pass, so the same variable can be changed and handed over
    // again for the refused call.
    int pass = 0;
    EXPECT_EQ("True", CallStaticForString("GraphicsSamples", "SetPassOf", {wrapper, &pass}));
    // The channels of the accepted pass are remembered by address. The refused call must leave
    // exactly this pointer in place, neither null nor another pass.
    const ChannelAssigns* current = Shader::GetScriptingCurrentChannels();
    EXPECT_NE(nullptr, current);
    pass = -1;
    EXPECT_EQ("False", CallStaticForString("GraphicsSamples", "SetPassOf", {wrapper, &pass}));
    EXPECT_EQ(current, Shader::GetScriptingCurrentChannels());
}

// A 64 x 64 colour target cleared to black, which the device takes for the screen.
class ScriptDrawingGLTest : public GraphicsBindingsTest
{
  protected:
    void SetUp() override
    {
        // The GL objects below need the context and the loaded GL functions that the base SetUp
        // provides.
        GraphicsBindingsTest::SetUp();
        glGenRenderbuffersEXT(1, &m_Colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_Colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 64, 64);
        glGenFramebuffersEXT(1, &m_Framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_Framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     m_Colour);
        ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_EXT, glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        // Going back from a render texture to the screen binds this framebuffer and not 0, which
        // the mixed target test relies on when it reads the screen again.
        gDefaultFBOGL = m_Framebuffer;
        GetGfxDevice().SetViewport(RectT<int>(0, 0, 64, 64));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        // The GL objects are deleted before the base teardown destroys their context. The default
        // framebuffer is a global that outlives the test, so it must not keep the deleted name.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &m_Framebuffer);
        glDeleteRenderbuffersEXT(1, &m_Colour);
        gDefaultFBOGL = 0;
        GraphicsBindingsTest::TearDown();
    }
    // Reads one pixel from whichever framebuffer is bound, with y counted from the bottom, and
    // drops alpha. Callers finish rendering first, so the pixel shows the completed draws.
    static std::vector<int> Pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    GLuint m_Framebuffer = 0, m_Colour = 0;
};

TEST_F(ScriptDrawingGLTest, AScriptQuadTakesThePassColourAndAMeshWithoutAPassDrawsNothing)
{
    // ZTest Always and Cull Off keep depth and winding from hiding the quad, so a black pixel can
    // only mean that nothing was drawn there.
    Orvex::Material* red = Orvex::Material::CreateMaterial(
        "Shader \"Tests/Red\" { SubShader { Pass { Color (1,0,0,1) ZTest Always ZWrite Off Cull Off } } }",
        0);
    ASSERT_NE(nullptr, red);
    MonoObject* quad = CallStatic("GraphicsSamples", "Quad");
    ASSERT_NE(nullptr, quad);
    // Without a pass the mesh is logged and left undrawn, the null one first.
    Shader::SetScriptingCurrentPass(0, nullptr);
    // No material is passed, so the pass cleared just above stays unset and both meshes are
    // refused.
    EXPECT_EQ("drawn", CallStaticForString("GraphicsSamples", "OrthoQuad", {nullptr, quad}));
    EXPECT_EQ(2, CountLogged("DrawMesh requires material.SetPass before!"));
    GetGfxDevice().FinishRendering();
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(16, 16));

    EXPECT_EQ("drawn", CallStaticForString("GraphicsSamples", "OrthoQuad",
                                           {Scripting::ScriptingWrapperFor(red), quad}));
    GetGfxDevice().FinishRendering();
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(16, 16));
    // The quad covers (16, 16) but not (48, 48). The second point shows that the transform was
    // applied and that the draw did not simply fill the target.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(48, 48));
}

TEST_F(ScriptDrawingGLTest, ARenderTextureColourWithTheScreensDepthKeepsTheTarget)
{
    Orvex::Material* red = Orvex::Material::CreateMaterial(
        "Shader \"Tests/Red\" { SubShader { Pass { Color (1,0,0,1) ZTest Always ZWrite Off Cull Off } } }", 0);
    ASSERT_NE(nullptr, red);
    // The sample mixes a colour buffer of a render texture with the depth buffer of the screen.
    // The request is refused with a message and the earlier target stays.
    EXPECT_EQ("kept True", CallStaticForString("GraphicsSamples", "MixedTargets", {Scripting::ScriptingWrapperFor(red)}));
    EXPECT_TRUE(WasLogged("You're trying to set depth buffer from the screen."));
    GetGfxDevice().FinishRendering();
    // The quad went into the render texture, still bound; the screen stays black.
    EXPECT_EQ((std::vector<int>{255, 0, 0}), Pixel(16, 16));
    // The same point is read twice: before this line from the render texture and after it from the
    // screen, so the two results together show where the quad went.
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(16, 16));
}

TEST_F(GraphicsBindingsTest, GLModesMapToTheDevicesPrimitivesAndOthersRaise)
{
    // In OpenGL's own numbering these are lines, triangles, triangle strips and quads. The modes
    // refused below are points, line loops and line strips.
    for (int mode : {1, 4, 5, 7})
        EXPECT_EQ("drawn", CallStaticForString("GraphicsSamples", "Begin", {&mode})) << mode;
    for (int mode : {0, 2, 3})
        EXPECT_EQ("Invalid mode for GL.Begin", CallStaticForString("GraphicsSamples", "Begin", {&mode})) << mode;
}
} // namespace

namespace
{
// The first registration of first, and the names registered from there on.
std::vector<std::string> RegisteredFrom(const std::string& first, size_t count)
{
    std::vector<std::string> names;
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
    {
        // Skips ahead to the first match and then takes calls in table order. If first is never
        // found the result is empty, so the size assertions of the caller catch a renamed call as
        // well.
        if (names.empty() && call.name != first)
            continue;
        names.push_back(call.name);
        if (names.size() == count)
            break;
    }
    return names;
}

TEST_F(GraphicsBindingsTest, TheTextureAndShaderModulesRegisterTheirTablesInOrder)
{
    const std::vector<std::string> textures = RegisteredFrom("OrvexEngine.Texture::get_masterTextureLimit", 106);
    // Index 105 is read below, so the full length has to be certain first.
    ASSERT_EQ(106u, textures.size());
    EXPECT_EQ("OrvexEngine.Texture2D::get_mipmapCount", textures[18]);
    EXPECT_EQ("OrvexEngine.Texture2D::EncodeToJPG", textures[40]);
    EXPECT_EQ("OrvexEngine.Cubemap::INTERNAL_CALL_SetPixel", textures[41]);
    EXPECT_EQ("OrvexEngine.RenderTexture::Internal_CreateRenderTexture", textures[62]);
    EXPECT_EQ("OrvexEngine.RenderTexture::SupportsStencil", textures[105]);
    // The shader list starts from its own first name, so a call added to the texture module does
    // not move the shader indices.
    const std::vector<std::string> shaders = RegisteredFrom("OrvexEngine.Shader::Find", 61);
    ASSERT_EQ(61u, shaders.size());
    EXPECT_EQ("OrvexEngine.Material::get_shader", shaders[20]);
    EXPECT_EQ("OrvexEngine.ShaderVariantCollection/ShaderVariant::Internal_CheckVariant", shaders[51]);
    EXPECT_EQ("OrvexEngine.ShaderVariantCollection::WarmUp", shaders[60]);
}
} // namespace
