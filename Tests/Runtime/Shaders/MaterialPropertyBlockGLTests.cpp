/*
 * Draws one quad whose place, colour, scale and texture come from a MaterialPropertyBlock, once on
 * the direct OpenGL device and once through the threaded client, and compares the pixels.
 * DrawWithBlock builds the device, pass context and shader world, draws, captures and tears them
 * down again, so the two runs share no device. The direct result is first checked against computed
 * values, which makes it a sound reference for the threaded one.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWorld.h"

#include <string>
#include <vector>

namespace
{
// Every kind of block value reaches this pass: a matrix moves the quad, a colour and a float
// tint the texel of a texture.
const char* const kBlockGLShader =
    "Shader \"BlockTint\" { Properties { _Color (\"Color\", Color) = (1,1,1,1) _Scale (\"Scale\", Float) = 1 "
    "}"
    " SubShader { Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _BlockPlace;\n"
    "void main() { gl_Position = _BlockPlace * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "uniform float _Scale;\n"
    "uniform sampler2D _BlockTex;\n"
    "void main() { gl_FragColor = texture2D(_BlockTex, vec2(0.5)) * _Color * _Scale; }\n"
    "#endif\n"
    "\" } } } } }";

// Side of the viewport and of the captured area; the test works out its pixel offsets from it.
const int kBlockGLSize = 16;

class MaterialPropertyBlockGLTest : public GLTestFixture
{
  protected:
    void TearDown() override
    {
        // DrawWithBlock destroys the device it made, so one is found here only if a run was cut
        // short.
        if (IsGfxDevice())
            DestroyGfxDevice();
        GLTestFixture::TearDown();
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }

    // Draws the pass with the block over it on a new device; returns the target's pixels.
    std::vector<unsigned char> DrawWithBlock(bool threaded)
    {
        GfxDevice* made =
            CreateClientGfxDevice(kGfxRendererOpenGL, threaded ? kGfxCreateThreaded : kGfxCreateDirect);
        EXPECT_NE(nullptr, made);
        // An empty result fails the test's size check, 16 * 16 * 4 = 1024 bytes, before a pixel is
        // indexed.
        if (made == nullptr)
            return {};
        SetGfxDevice(made);
        GfxDevice& device = *made;
        if (threaded)
        {
            // If the client ran direct, the test would compare two direct draws and pass without
            // touching the command stream.
            GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(made);
            EXPECT_TRUE(client != nullptr && client->IsThreaded());
        }
        Glintwork::InstallShaderDeviceHooks();
        keywords::Cleanup();
        Glintwork::ShaderPassContextStaticInitialize();
        Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
        ShaderAssetWorld world;
        world.Create();
        Shader* shader = world.AddShader(kBlockGLShader);
        EXPECT_TRUE(shader->IsSupported());

        // Four equal texels, so the sample at the texture's centre, where they meet, is the same
        // whichever one the filter picks.
        const UInt8 texels[16] = {200, 100, 255, 255, 200, 100, 255, 255,
                                  200, 100, 255, 255, 200, 100, 255, 255};
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0,
                               kTexUsageNone, kTexColorSpaceLinear);
        device.SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false,
                                kTexColorSpaceLinear);

        // The left half of the target.
        Matrix4x4f place = Matrix4x4f::CreateIdentity();
        // Column-major: element 0 scales x and element 12 moves it, so x becomes 0.5 * x - 0.5.
        // The corner at -1 stays at -1 and the one at 1 lands on 0.
        place.m_Data[0] = 0.5f;
        place.m_Data[12] = -0.5f;
        MaterialPropertyBlock block;
        // _BlockPlace and _BlockTex are not among the shader's Properties, so the block supplies
        // them; _Color and _Scale replace defaults of 1.
        block.AddPropertyMatrix(Name("_BlockPlace"), place);
        block.AddPropertyColor(Name("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        block.AddPropertyFloat(Name("_Scale"), 0.5f);
        block.AddPropertyTexture(Name("_BlockTex"), kTexDim2D, texture);

        const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
        device.BeginFrame();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        device.SetViewport(RectT<int>(0, 0, kBlockGLSize, kBlockGLSize));
        device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        const ChannelAssigns* channels = shader->SetPass(shader->GetActiveSubShaderIndex(), 0, 0, nullptr,
                                                         *Glintwork::g_SharedPassContext);
        // Has to follow SetPass, so that the block's values go over those of the pass, and precede
        // the quad that uses them.
        device.SetMaterialProperties(block);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
            device.ImmediateVertex(c[0], c[1], 0.0f);
        device.ImmediateEnd();
        std::vector<unsigned char> pixels(kBlockGLSize * kBlockGLSize * 4, 0);
        // Read before PresentFrame, since the back buffer's contents are not guaranteed after a
        // swap.
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kBlockGLSize, kBlockGLSize, pixels.data()));
        device.EndFrame();
        device.PresentFrame();

        // The texture, the world and the pass context go while the device still exists; the device
        // is last.
        device.DeleteTexture(texture);
        world.Destroy();
        Glintwork::ShaderPassContextStaticDestroy();
        DestroyGfxDevice();
        return pixels;
    }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
};

TEST_F(MaterialPropertyBlockGLTest, ABlockSentThroughTheThreadedStreamDrawsWhatTheDeviceDrawsDirectly)
{
    const std::vector<unsigned char> direct = DrawWithBlock(false);
    ASSERT_EQ((size_t)kBlockGLSize * kBlockGLSize * 4, direct.size());
    // Texel (200, 100, 255, 255) times (1, 0.5, 0.25, 1) times 0.5 on the left, the clear on the right.
    const size_t left = (8 * kBlockGLSize + 2) * 4;
    const size_t right = (8 * kBlockGLSize + 13) * 4;
    // Red 200 * 1 * 0.5 = 100, green 100 * 0.5 * 0.5 = 25, blue 255 * 0.25 * 0.5 = 31.9, stored as
    // 32. The tolerance of 1 below allows for rounding.
    const int expected[3] = {100, 25, 32}; // the surface may have no alpha
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(expected[i], direct[left + i], 1) << i;
        EXPECT_EQ(0, direct[right + i]) << i;
    }

    const std::vector<unsigned char> threaded = DrawWithBlock(true);
    // Compares the full 1024 bytes with no tolerance: both runs issue the same draw, so a lost or
    // altered block value shows up as a difference.
    EXPECT_EQ(direct, threaded);
}
} // namespace
