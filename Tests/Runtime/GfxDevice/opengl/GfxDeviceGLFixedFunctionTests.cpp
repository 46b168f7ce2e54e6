#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// Combiner words: operation m, A and B sources (0 previous, 1 texture, 2 constant, 3 primary),
// scale 1.
unsigned Word(unsigned op, unsigned sourceA, unsigned sourceB = 0)
{
    return (1u << 24) | (sourceA << 16) | (op << 8) | sourceB;
}

Glintwork::TextureBinding Binding(unsigned color, unsigned alpha, bool lightmap = false)
{
    Glintwork::TextureBinding binding = {};
    binding.texName.index = -1;
    binding.combColor = color;
    binding.combAlpha = alpha;
    for (Glintwork::FloatVal& component : binding.constantColor.val)
    {
        component.val = 1.0f;
        component.name.index = -1;
    }
    binding.constantColor.name.index = -1;
    binding.texCoordsUseLightmap = lightmap;
    return binding;
}

GLint TexEnv(GLenum name)
{
    GLint value = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

class GfxDeviceGLFixedFunctionTest : public GLDeviceTestFixture
{
  protected:
    void TearDown() override
    {
        for (TextureID id : m_Textures)
            m_Device->DeleteTexture(id);
        GLTestFixture::TearDown();
    }
    TextureID MakeTexture(const UInt8 rgba[4])
    {
        const UInt8 texels[16] = {rgba[0], rgba[1], rgba[2], rgba[3], rgba[0], rgba[1], rgba[2], rgba[3],
                                  rgba[0], rgba[1], rgba[2], rgba[3], rgba[0], rgba[1], rgba[2], rgba[3]};
        const TextureID id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0,
                                  kTexUsageNone, kTexColorSpaceLinear);
        m_Device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false,
                                   kTexColorSpaceLinear);
        m_Textures.push_back(id);
        return id;
    }
    // Applies the combiners with the textures on their stages and identity texture matrices.
    void Apply(TextureCombinersHandle combiners, const std::vector<TextureID>& textures,
               const Vector4f* matrices = nullptr)
    {
        TexEnvData data[4] = {};
        Vector4f identity[4];
        ColorRGBAf colors[4];
        for (size_t i = 0; i < textures.size(); ++i)
        {
            data[i].textureID = textures[i];
            data[i].dimension = kTexDim2D;
            data[i].mipBias = kInfinity;
            identity[i] = Vector4f(1, 1, 0, 0);
        }
        m_Device->SetTextureCombinersThreadable(combiners, data, matrices != nullptr ? matrices : identity,
                                                colors);
    }
    // A quad over the viewport at eye depth z (the projection maps -1..1 unless changed).
    void DrawQuad(float z = 0.0f, const ColorRGBAf& color = ColorRGBAf(1, 0, 0, 1))
    {
        m_Device->ImmediateBegin(kPrimitiveQuads, nullptr);
        m_Device->ImmediateColor(color.r, color.g, color.b, color.a);
        m_Device->ImmediateNormal(0, 0, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            m_Device->ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0);
            m_Device->ImmediateVertex(c[0], c[1], z);
        }
        m_Device->ImmediateEnd();
    }
    std::vector<unsigned char> CentrePixel()
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        const size_t at = (32 * 64 + 32) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }

    std::vector<TextureID> m_Textures;
};

TEST_F(GfxDeviceGLFixedFunctionTest, TextureReplaceDrawsTheTexelExactly)
{
    const UInt8 texel[4] = {10, 200, 30, 255};
    const TextureID id = MakeTexture(texel);
    const Glintwork::TextureBinding bindings[1] = {Binding(Word(0, 1), Word(0, 1))};
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    Apply(combiners, {id});
    DrawQuad(); // red vertices: replaced
    EXPECT_EQ((std::vector<unsigned char>{10, 200, 30, 255}), CentrePixel());
    m_Device->DeleteTextureCombiners(combiners);
    EXPECT_FALSE(combiners.IsValid());
}

TEST_F(GfxDeviceGLFixedFunctionTest, CombinerWordsReachTheirTextureEnvironments)
{
    const UInt8 texel[4] = {255, 255, 255, 255};
    const TextureID id = MakeTexture(texel);
    // Alpha operation 6 acts as replace; colour: modulate texture by primary, scale 2.
    const unsigned color = (2u << 24) | (1u << 16) | (1u << 8) | 3u;
    const Glintwork::TextureBinding bindings[1] = {Binding(color, Word(6, 1, 3))};
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false);
    Apply(combiners, {id});
    EXPECT_EQ(GL_COMBINE, TexEnv(GL_TEXTURE_ENV_MODE));
    EXPECT_EQ(GL_MODULATE, TexEnv(GL_COMBINE_RGB));
    EXPECT_EQ(GL_TEXTURE, TexEnv(GL_SOURCE0_RGB));
    EXPECT_EQ(GL_PRIMARY_COLOR, TexEnv(GL_SOURCE1_RGB));
    EXPECT_EQ(GL_REPLACE, TexEnv(GL_COMBINE_ALPHA));
    float scale = 0.0f;
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
    EXPECT_EQ(2.0f, scale);
    m_Device->DeleteTextureCombiners(combiners);
}

TEST_F(GfxDeviceGLFixedFunctionTest, MultiplyAddNeedsACombinerExtensionAndTakesTheNVOrder)
{
    // A = texture, B = primary, C = constant alpha, kind 1: A x C + B.
    const unsigned multiplyAdd = (1u << 24) | (1u << 16) | ((0x80u | (1u << 5) | 2u) << 8) | 3u;
    const Glintwork::TextureBinding bindings[1] = {Binding(multiplyAdd, Word(0, 1))};
    const bool nvAvailable = glewIsSupported("GL_NV_texture_env_combine4") != 0;
    EXPECT_TRUE(nvAvailable); // Mesa has it: the NV path below runs
    gGraphicsCaps.hasTextureEnvCombine3ATI = false;
    gGraphicsCaps.hasTextureEnvCombine4NV = false;
    EXPECT_EQ(0, m_Device->IsCombineModeSupported(multiplyAdd));
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false).IsValid());
    EXPECT_EQ(1, m_Device->IsCombineModeSupported(Word(5, 1))); // two-argument forms always are
    gGraphicsCaps.hasTextureEnvCombine4NV = true;
    EXPECT_EQ(1, m_Device->IsCombineModeSupported(multiplyAdd));
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    if (nvAvailable)
    {
        const UInt8 texel[4] = {255, 255, 255, 255};
        Apply(combiners, {MakeTexture(texel)});
        EXPECT_EQ(GL_COMBINE4_NV, TexEnv(GL_TEXTURE_ENV_MODE));
        EXPECT_EQ(GL_ADD, TexEnv(GL_COMBINE_RGB));
        EXPECT_EQ(GL_TEXTURE, TexEnv(GL_SOURCE0_RGB));       // A
        EXPECT_EQ(GL_CONSTANT, TexEnv(GL_SOURCE1_RGB));      // C
        EXPECT_EQ(GL_PRIMARY_COLOR, TexEnv(GL_SOURCE2_RGB)); // B
        EXPECT_EQ(GL_SRC_ALPHA, TexEnv(GL_OPERAND1_RGB));
        EXPECT_EQ(GL_ZERO, TexEnv(GL_SOURCE3_RGB_NV));
    }
    m_Device->DeleteTextureCombiners(combiners);

    // More stages than fixed-function units.
    gGraphicsCaps.maxTexUnits = 4;
    const Glintwork::TextureBinding five[5] = {Binding(0, 0), Binding(0, 0), Binding(0, 0), Binding(0, 0),
                                               Binding(0, 0)};
    EXPECT_FALSE(m_Device->CreateTextureCombiners(5, five, nullptr, false, false).IsValid());
    TextureCombinersHandle four = m_Device->CreateTextureCombiners(4, five, nullptr, false, false);
    EXPECT_TRUE(four.IsValid());
    m_Device->DeleteTextureCombiners(four);
}

TEST_F(GfxDeviceGLFixedFunctionTest, FewerStagesClearTheUnitsBeyondAndUnnamedTexturesKeepTheirUnit)
{
    const UInt8 texel[4] = {255, 255, 255, 255};
    const TextureID id = MakeTexture(texel);
    const Glintwork::TextureBinding bindings[4] = {
        Binding(Word(0, 1), Word(0, 1)), Binding(Word(1, 1), Word(1, 1)), Binding(Word(1, 1), Word(1, 1)),
        Binding(Word(1, 1), Word(1, 1))};
    TextureCombinersHandle four = m_Device->CreateTextureCombiners(4, bindings, nullptr, false, false);
    Apply(four, {id, id, id, id});
    glActiveTexture(GL_TEXTURE3);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Stage 1's texture has no OpenGL name: its matrix and combiner still go to unit 1.
    TextureCombinersHandle two = m_Device->CreateTextureCombiners(2, bindings, nullptr, false, false);
    const Vector4f matrices[2] = {Vector4f(1, 1, 0, 0), Vector4f(3, 4, 0.5f, 0.25f)};
    Apply(two, {id, TextureID(9999)}, matrices);
    for (int unit : {2, 3})
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
    }
    float matrix[16];
    glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(3.0f, matrix[0]);
    EXPECT_EQ(0.25f, matrix[13]);
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(1.0f, matrix[0]);
    EXPECT_EQ(GL_REPLACE, TexEnv(GL_COMBINE_RGB));
    m_Device->DeleteTextureCombiners(four);
    m_Device->DeleteTextureCombiners(two);
}

TEST_F(GfxDeviceGLFixedFunctionTest, LightsSpotsAndMaterialReachOpenGL)
{
    GfxVertexLight spot;
    memset(&spot, 0, sizeof(spot));
    spot.position[3] = 1.0f;
    spot.spotDirection[2] = -1.0f;
    spot.color[0] = spot.color[3] = 1.0f;
    spot.quadAtten = 0.5f;
    spot.spotAngle = 60.0f;
    m_Device->SetLight(0, spot);
    float value = 0.0f;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &value);
    EXPECT_EQ(30.0f, value);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &value);
    EXPECT_EQ(12.0f, value);
    glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &value);
    EXPECT_EQ(0.5f, value);

    GfxVertexLight directional = spot;
    directional.position[0] = 1.0f;
    directional.position[3] = 0.0f;
    directional.spotAngle = -1.0f;
    m_Device->SetLight(1, directional);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &value);
    EXPECT_EQ(180.0f, value);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));

    GfxMaterialParams material = {};
    material.shininess = 2.0f;
    m_Device->SetFFMaterial(material);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &value);
    EXPECT_EQ(128.0f, value);
    material.shininess = -1.0f;
    m_Device->SetFFMaterial(material);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &value);
    EXPECT_EQ(0.0f, value);

    m_Device->SetFFLighting(true, false, (ColorMaterialMode)2);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    GLint tracked = 0;
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &tracked);
    EXPECT_EQ(GL_AMBIENT_AND_DIFFUSE, tracked);
    m_Device->SetFFMaterial(material);
    EXPECT_EQ(-1.0f, m_Device->GetState().matDiffuse[0]); // tracked colours are sent again
    EXPECT_EQ(0.0f, m_Device->GetState().matSpecular[0]);

    // Lights 2-7 that were on go off and their built-in colours become zero.
    for (int i = 2; i < 8; ++i)
        m_Device->SetLight(i, spot);
    m_Device->DisableLights(2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
        EXPECT_EQ(0.0f, m_Device->GetBuiltinParamValues()
                            .GetVectorParam(BuiltinShaderVectorParam(kShaderVecLightColor0 + i))
                            .x);
    }
    EXPECT_EQ(2, m_Device->GetState().vertexLightCount);
}

TEST_F(GfxDeviceGLFixedFunctionTest, LitAndFoggedQuadsMatchTheirFormulas)
{
    // Directional light along -z onto a quad facing +z: diffuse = light x material.
    GfxVertexLight light;
    memset(&light, 0, sizeof(light));
    light.position[2] = -1.0f; // the light's direction; the device sends its opposite
    const float color[4] = {0.8f, 0.6f, 0.4f, 1.0f};
    memcpy(light.color, color, sizeof(color));
    light.spotAngle = -1.0f;
    m_Device->SetAmbient(ColorRGBAf(0, 0, 0, 0));
    m_Device->SetLight(0, light);
    m_Device->DisableLights(1);
    GfxMaterialParams material = {};
    for (int c = 0; c < 4; ++c)
        material.diffuse[c] = 0.5f;
    material.ambient[3] = 1.0f;
    m_Device->SetFFLighting(true, false, (ColorMaterialMode)0);
    m_Device->SetFFMaterial(material);
    DrawQuad();
    std::vector<unsigned char> pixel = CentrePixel();
    const float expected[3] = {0.4f * 255, 0.3f * 255, 0.2f * 255};
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::fabs(pixel[c] - expected[c]), 1.0f) << c;
    m_Device->SetFFLighting(false, false, (ColorMaterialMode)0);

    // Linear fog from 0 to 10 at eye distance 5: half the white colour, half the black fog.
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
    m_Device->SetProjectionMatrix(ortho);
    GfxFogParams fog = {1, {0, 0, 0, 1}, 0.0f, 10.0f, 1.0f};
    m_Device->EnableFFFog(fog);
    gltest::ClearCalls();
    gltest::SetLogging(true);
    m_Device->EnableFFFog(fog); // nothing changed: no OpenGL call
    gltest::SetLogging(false);
    EXPECT_EQ(0, gltest::CountCalls("glEnable"));
    DrawQuad(-5.0f, ColorRGBAf(1, 1, 1, 1));
    pixel = CentrePixel();
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::fabs(pixel[c] - 127.5f), 1.0f) << c;
    m_Device->DisableFFFog();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

// The present step's blit: an off-screen 400x300 frame, left half red and right half blue, drawn
// with the unit quad over an 800x600 surface through an orthographic 0..1 projection.
TEST_F(GfxDeviceGLFixedFunctionTest, UnitQuadBlitsAnOffscreenFrameOntoALargerSurface)
{
    const TextureID frameTexture = m_Device->CreateTextureID();
    RenderSurfaceHandle frame =
        m_Device->CreateRenderColorSurface(frameTexture, 400, 300, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    const TextureID windowTexture = m_Device->CreateTextureID();
    RenderSurfaceHandle window =
        m_Device->CreateRenderColorSurface(windowTexture, 800, 600, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    ASSERT_TRUE(frame.IsValid() && window.IsValid());
    GfxRenderTargetSetup setup;
    setup.color[0] = frame;
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectT<int>(0, 0, 400, 300));
    m_Device->Clear(1, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    m_Device->SetScissorRect(RectT<int>(0, 0, 200, 300));
    m_Device->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    m_Device->DisableScissor();

    setup.color[0] = window;
    m_Device->SetRenderTargets(setup);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    m_Device->SetProjectionMatrix(ortho);
    m_Device->SetViewMatrix(Matrix4x4f::CreateIdentity());
    m_Device->SetViewport(RectT<int>(0, 0, 800, 600));
    m_Device->SetTextureParams(frameTexture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);
    m_Device->SetTexture(kShaderFragment, 0, 0, frameTexture, kTexDim2D, kInfinity);
    GraphicsHelper::DrawQuad(*m_Device, nullptr, false, 1.0f, 1.0f);
    const std::vector<unsigned char> pixels = gltest::ReadPixels(800, 600);
    for (int y = 0; y < 600; y += 13)
        for (int x = 0; x < 800; x += 7)
        {
            if (x > 396 && x < 404)
                continue; // the seam
            const unsigned char* p = &pixels[((size_t)y * 800 + x) * 4];
            const bool left = x < 400;
            ASSERT_EQ(left ? 255 : 0, p[0]) << x << "," << y;
            ASSERT_EQ(0, p[1]) << x << "," << y;
            ASSERT_EQ(left ? 0 : 255, p[2]) << x << "," << y;
        }
    m_Device->SetRenderTargets(GfxRenderTargetSetup());
    m_Device->DestroyRenderSurface(window);
    m_Device->DestroyRenderSurface(frame);
    m_Device->DeleteTexture(windowTexture);
    m_Device->DeleteTexture(frameTexture);
}
} // namespace
