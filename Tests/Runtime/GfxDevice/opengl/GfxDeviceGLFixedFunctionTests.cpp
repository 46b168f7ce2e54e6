/*
 * Drives the fixed-function side of the OpenGL device and checks the result in two ways: by asking
 * OpenGL for the state it now holds, and by reading pixels back and comparing them with
 * hand-computed colours. Combiner tests pack their words with Word and Binding, create a handle,
 * apply it and draw a quad. Tests of values looked up by property install service hooks that
 * answer from the statics below, and remove them at the end. Textures from MakeTexture are
 * collected in the fixture and deleted before the device goes.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// What the texture-environment look-ups of the main-thread combiner test answer.
TextureID s_FixedFunctionTexture;
// Only the address matters: the getTexEnv hook returns it as a TexEnv pointer, and the other hooks
// ignore the reference they are handed.
UInt8 s_FixedFunctionTexEnvTag;
// Lies between the alphas 0.25 and 0.75 of the two alpha-tested quads, so exactly one of them
// passes a greater test.
float s_FixedFunctionAlphaRef = 0.5f;
// Blue, so that fog looked up through the hook differs from the black literal colour passed beside
// it.
Vector4f s_FixedFunctionFogColor(0.0f, 0.0f, 1.0f, 1.0f);

// Combiner words: operation m, A and B sources (0 previous, 1 texture, 2 constant, 3 primary),
// scale 1.
unsigned Word(unsigned op, unsigned sourceA, unsigned sourceB = 0)
{
    // One byte per field: scale, A, operation, B from the top. Word(1, 1, 2), texture modulated by
    // constant, packs to 0x01010102.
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

// Reads the texture unit that is active at the moment of the call. A failed query leaves the
// initial -1 in place, which equals none of the enums the tests compare with.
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
        // Deletion goes through the device, so it has to come before the base TearDown destroys
        // it.
        for (TextureID id : m_Textures)
            m_Device->DeleteTexture(id);
        GLTestFixture::TearDown();
    }
    TextureID MakeTexture(const UInt8 rgba[4])
    {
        // All four texels are equal, so neither the texture coordinates nor the filter can change
        // the sampled colour.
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
        // The arrays hold four stages, so at most four textures may be passed; a caller giving its
        // own matrices must supply one for each stage of the combiners.
        TexEnvData data[4] = {};
        Vector4f identity[4];
        ColorRGBAf colors[4];
        for (size_t i = 0; i < textures.size(); ++i)
        {
            data[i].textureID = textures[i];
            data[i].dimension = kTexDim2D;
            data[i].mipBias = kInfinity;
            // x and y scale the texture coordinates, z and w offset them.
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
            // Corner -1 becomes coordinate 0 and corner 1 becomes 1, so the texture spans the quad
            // once. Attributes must be set before ImmediateVertex, which emits the vertex with the
            // values current at that time.
            m_Device->ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0);
            m_Device->ImmediateVertex(c[0], c[1], z);
        }
        m_Device->ImmediateEnd();
    }
    std::vector<unsigned char> CentrePixel()
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        // Row 32, column 32 of a 64-pixel-wide image at four bytes each: byte 8320.
        const size_t at = (32 * 64 + 32) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }

    // A full-screen triangle with positions only: its colour is the current OpenGL colour.
    void DrawPositionsOnly()
    {
        // The long edge from (3, -1) to (-1, 3) passes through (1, 1), so the one triangle covers
        // the whole -1..1 square.
        static const float triangle[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
        VertexBuffer* vertices = m_Device->CreateVertexBuffer();
        m_Device->UpdateVertexBuffer(vertices, kGfxBufferModeStatic, kGfxBufferLabelDefault, sizeof(triangle),
                                     triangle, 0);
        VertexChannelsInfo info;
        // Zeroing first leaves the other channels undescribed, so no colour can come from the
        // buffer.
        memset(&info, 0, sizeof(info));
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        // The stride of 12 bytes is three floats, one position.
        const VertexStreamSource stream{vertices, 12};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3};
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(info), channels);
        m_Device->DeleteVertexBuffer(vertices);
    }
    // The image read is square: width serves as its height too, and as the row length in the
    // index.
    std::vector<unsigned char> PixelAt(int x, int y, int width = 64)
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(width, width);
        const size_t at = ((size_t)y * width + x) * 4;
        return std::vector<unsigned char>(pixels.begin() + at, pixels.begin() + at + 4);
    }
    static void ExpectNear(const std::vector<unsigned char>& pixel, const std::vector<int>& expected)
    {
        // Only as many channels as expected lists are compared, so three values leave alpha
        // unchecked and a single one tests red alone. The tolerance of 1 absorbs rounding to
        // bytes.
        for (size_t c = 0; c < expected.size(); ++c)
            EXPECT_LE(std::abs((int)pixel[c] - expected[c]), 1) << "channel " << c;
    }

    std::vector<TextureID> m_Textures;
};

TEST_F(GfxDeviceGLFixedFunctionTest, TextureReplaceDrawsTheTexelExactly)
{
    const UInt8 texel[4] = {10, 200, 30, 255};
    const TextureID id = MakeTexture(texel);
    // Replace with the texture as source A for both colour and alpha, so nothing of the quad's red
    // may survive.
    const Glintwork::TextureBinding bindings[1] = {Binding(Word(0, 1), Word(0, 1))};
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    Apply(combiners, {id});
    DrawQuad(); // red vertices: replaced
    EXPECT_EQ((std::vector<unsigned char>{10, 200, 30, 255}), CentrePixel());
    // Deleting also resets the caller's handle, which the next check relies on.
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
    // The queries that follow read the active unit, so they depend on Apply leaving unit 0 active
    // after its single stage.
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
    // The capability flags are written directly, so support is decided by them and not by the
    // driver: with both off the word is refused and no handle is made, and turning on the NV flag
    // alone is enough to accept it.
    gGraphicsCaps.hasTextureEnvCombine3ATI = false;
    gGraphicsCaps.hasTextureEnvCombine4NV = false;
    EXPECT_EQ(0, m_Device->IsCombineModeSupported(multiplyAdd));
    EXPECT_FALSE(m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false).IsValid());
    EXPECT_EQ(1, m_Device->IsCombineModeSupported(Word(5, 1))); // two-argument forms always are
    gGraphicsCaps.hasTextureEnvCombine4NV = true;
    EXPECT_EQ(1, m_Device->IsCombineModeSupported(multiplyAdd));
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    // The flag was forced on above, so the OpenGL state is examined only where the driver really
    // has the extension.
    if (nvAvailable)
    {
        const UInt8 texel[4] = {255, 255, 255, 255};
        Apply(combiners, {MakeTexture(texel)});
        EXPECT_EQ(GL_COMBINE4_NV, TexEnv(GL_TEXTURE_ENV_MODE));
        // In the NV combine4 mode GL_ADD computes Arg0 x Arg1 + Arg2 x Arg3. A x C + B therefore
        // needs C in slot 1 and B in slot 2, unlike the A, B, C order of the word.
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
    // The limit is tested on both sides: five stages against four units are refused, while the
    // first four of the same array are accepted.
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
    // Four stages first, so that unit 3 is known to be enabled and finding it disabled later
    // proves that the shorter set cleared it.
    Apply(four, {id, id, id, id});
    glActiveTexture(GL_TEXTURE3);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Stage 1's texture has no OpenGL name: its matrix and combiner still go to unit 1.
    TextureCombinersHandle two = m_Device->CreateTextureCombiners(2, bindings, nullptr, false, false);
    // Stage 1 gets a scale and offset unlike the identity, so its matrix can be told from the one
    // on unit 0.
    const Vector4f matrices[2] = {Vector4f(1, 1, 0, 0), Vector4f(3, 4, 0.5f, 0.25f)};
    Apply(two, {id, TextureID(9999)}, matrices);
    for (int unit : {2, 3})
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
    }
    float matrix[16];
    glActiveTexture(GL_TEXTURE1);
    // OpenGL returns the matrix column by column: element 0 is the x scale, and 12 and 13 are the
    // x and y offsets.
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(3.0f, matrix[0]);
    EXPECT_EQ(0.25f, matrix[13]);
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(1.0f, matrix[0]);
    // Stage 0 replaces and stage 1 modulates, so GL_REPLACE here shows that stage 1's combiner did
    // not land on unit 0.
    EXPECT_EQ(GL_REPLACE, TexEnv(GL_COMBINE_RGB));
    m_Device->DeleteTextureCombiners(four);
    m_Device->DeleteTextureCombiners(two);
}

TEST_F(GfxDeviceGLFixedFunctionTest, LightsSpotsAndMaterialReachOpenGL)
{
    GfxVertexLight spot;
    memset(&spot, 0, sizeof(spot));
    // w = 1 makes this a positional light; the directional copy below sets w to 0.
    spot.position[3] = 1.0f;
    spot.spotDirection[2] = -1.0f;
    spot.color[0] = spot.color[3] = 1.0f;
    spot.quadAtten = 0.5f;
    spot.spotAngle = 60.0f;
    m_Device->SetLight(0, spot);
    float value = 0.0f;
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &value);
    // spotAngle is the full cone, while OpenGL's cutoff is measured from the axis: 60 becomes 30.
    EXPECT_EQ(30.0f, value);
    glGetLightfv(GL_LIGHT0, GL_SPOT_EXPONENT, &value);
    EXPECT_EQ(12.0f, value);
    glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &value);
    EXPECT_EQ(0.5f, value);

    GfxVertexLight directional = spot;
    directional.position[0] = 1.0f;
    directional.position[3] = 0.0f;
    // A negative angle means no cone, which OpenGL expresses as the special cutoff 180.
    directional.spotAngle = -1.0f;
    m_Device->SetLight(1, directional);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &value);
    EXPECT_EQ(180.0f, value);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));

    GfxMaterialParams material = {};
    // OpenGL accepts exponents from 0 to 128 only. The two inputs, 2 and -1, lie outside the
    // material's range on either side and must land on those ends.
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
    // While colour tracking is on, vertex colours overwrite the ambient and diffuse material
    // inside OpenGL, so the cached copy no longer describes it. The cache holds -1, which cannot
    // equal a real colour; specular is not tracked and keeps the 0 just sent.
    m_Device->SetFFMaterial(material);
    EXPECT_EQ(-1.0f, m_Device->GetState().matDiffuse[0]); // tracked colours are sent again
    EXPECT_EQ(0.0f, m_Device->GetState().matSpecular[0]);

    // Lights 2-7 that were on go off and their built-in colours become zero.
    for (int i = 2; i < 8; ++i)
        m_Device->SetLight(i, spot);
    // The argument is the first light to switch off and so also the number that stay: 0 and 1
    // remain, and vertexLightCount becomes 2.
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
    // With no ambient light and lights 1 and up disabled, the diffuse term is all that can reach
    // the pixel.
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
    // The light meets the quad head on, so the cosine is 1 and each channel is light times 0.5:
    // 0.8 gives 0.4, or 102. Green comes to 76.5, which no byte can hold, hence the tolerance.
    const float expected[3] = {0.4f * 255, 0.3f * 255, 0.2f * 255};
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::fabs(pixel[c] - expected[c]), 1.0f) << c;
    // Lighting goes off so that the fogged quad shows its own vertex colour.
    m_Device->SetFFLighting(false, false, (ColorMaterialMode)0);

    // Linear fog from 0 to 10 at eye distance 5: half the white colour, half the black fog.
    Matrix4x4f ortho;
    // The flat view's projection is replaced because the quad at z = -5 has to lie between the
    // near and far planes.
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
    m_Device->SetProjectionMatrix(ortho);
    GfxFogParams fog = {1, {0, 0, 0, 1}, 0.0f, 10.0f, 1.0f};
    m_Device->EnableFFFog(fog);
    // Clearing the log first and logging only around the repeated call keeps the first EnableFFFog
    // out of the count.
    gltest::ClearCalls();
    gltest::SetLogging(true);
    m_Device->EnableFFFog(fog); // nothing changed: no OpenGL call
    gltest::SetLogging(false);
    EXPECT_EQ(0, gltest::CountCalls("glEnable"));
    // The fog factor is (10 - 5) / (10 - 0) = 0.5, so white over black fog gives 127.5.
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
    // A clear ignores the viewport but obeys the scissor, so the second clear turns only columns 0
    // to 199 red.
    m_Device->SetScissorRect(RectT<int>(0, 0, 200, 300));
    m_Device->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The scissor must be off before the blit, or it would clip the larger surface as well.
    m_Device->DisableScissor();

    setup.color[0] = window;
    // The frame stops being the target before it is bound as a texture; sampling a surface while
    // drawing into it is undefined in OpenGL.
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
    // The steps of 13 and 7 sample 47 rows and 115 columns instead of all 480000 pixels.
    for (int y = 0; y < 600; y += 13)
        for (int x = 0; x < 800; x += 7)
        {
            // At twice the size, bilinear filtering mixes red and blue next to x = 400. Of the
            // sampled columns only 399 falls in the skipped range.
            if (x > 396 && x < 404)
                continue; // the seam
            const unsigned char* p = &pixels[((size_t)y * 800 + x) * 4];
            const bool left = x < 400;
            ASSERT_EQ(left ? 255 : 0, p[0]) << x << "," << y;
            ASSERT_EQ(0, p[1]) << x << "," << y;
            ASSERT_EQ(left ? 0 : 255, p[2]) << x << "," << y;
        }
    // An empty setup takes the window surface off the device before it is destroyed, and each
    // surface goes before the texture it was made on.
    m_Device->SetRenderTargets(GfxRenderTargetSetup());
    m_Device->DestroyRenderSurface(window);
    m_Device->DestroyRenderSurface(frame);
    m_Device->DeleteTexture(windowTexture);
    m_Device->DeleteTexture(frameTexture);
}
// Resolved on the calling thread: the stage's texture and matrix come from its texture
// environment (the scale multiplied by the texel scale), its constant colour from the binding.
TEST_F(GfxDeviceGLFixedFunctionTest, MainThreadCombinersResolveTheirStagesAndTheFFColourIsThePrimaryColour)
{
    const UInt8 texel[4] = {200, 100, 50, 255};
    s_FixedFunctionTexture = MakeTexture(texel);
    GfxDeviceServiceHooks hooks = {};
    // The hooks are lambdas without captures, so what they answer has to sit in statics or in
    // constants.
    hooks.getTexEnv = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         TextureDimension, Glintwork::PropertyLocation& location)
    {
        location = Glintwork::kLocalProperty;
        return reinterpret_cast<Glintwork::TexEnv*>(&s_FixedFunctionTexEnvTag);
    };
    hooks.prepareTexEnvData = [](const Glintwork::TexEnv&, TexEnvData* out)
    {
        out->textureID = s_FixedFunctionTexture;
        out->mipBias = kInfinity;
        out->dimension = kTexDim2D;
    };
    hooks.getTexEnvScaleOffset = [](const Glintwork::TexEnv&, Vector4f& scaleOffset, float& x, float& y)
    {
        // Scale 2 times texel scale 0.5 gives the 1 expected in matrix element 0; the offset 0.5
        // is not multiplied and arrives unchanged in element 12.
        scaleOffset = Vector4f(2.0f, 1.0f, 0.5f, 0.0f);
        x = 0.5f;
        y = 1.0f;
    };
    SetGfxDeviceServiceHooks(&hooks);

    // The texture modulated by the stage's constant colour, half grey.
    Glintwork::TextureBinding modulate = Binding(Word(1, 1, 2), Word(0, 1));
    // Any index other than -1 names a property, so the stage's texture is resolved through the
    // hooks.
    modulate.texName.index = 3;
    for (int c = 0; c < 3; ++c)
        modulate.constantColor.val[c].val = 0.5f;
    TextureCombinersHandle combiners = m_Device->CreateTextureCombiners(1, &modulate, nullptr, false, false);
    ASSERT_TRUE(combiners.IsValid());
    const Glintwork::ShaderPassContext& context = *reinterpret_cast<Glintwork::ShaderPassContext*>(&hooks);
    m_Device->SetTextureCombiners(combiners, nullptr, context);
    float matrix[16];
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(1.0f, matrix[0]);
    EXPECT_EQ(0.5f, matrix[12]);
    DrawQuad();
    // Each colour channel is halved, 200 to 100. Alpha replaces with the texture's 255, untouched
    // by the constant.
    ExpectNear(CentrePixel(), {100, 50, 25, 255});

    // A stage that passes the primary colour on: a draw without colours takes the FF colour.
    Glintwork::TextureBinding primary = Binding(Word(0, 3), Word(0, 3));
    primary.texName.index = 3;
    TextureCombinersHandle passOn = m_Device->CreateTextureCombiners(1, &primary, nullptr, false, false);
    m_Device->SetTextureCombiners(passOn, nullptr, context);
    m_Device->SetFFColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // DrawQuad would set a colour of its own; this draw has none, so 0.25, 0.5 and 0.75 come
    // through as about 64, 128 and 191.
    DrawPositionsOnly();
    ExpectNear(CentrePixel(), {64, 128, 191, 255});
    m_Device->DeleteTextureCombiners(combiners);
    m_Device->DeleteTextureCombiners(passOn);
    // The hooks are a local of this test, so they are withdrawn before it returns.
    SetGfxDeviceServiceHooks(nullptr);
}

// A stage flagged for the lightmap gets the lightmap scale and offset as its texture matrix when
// the draw is made, whatever the combiners set.
TEST_F(GfxDeviceGLFixedFunctionTest, LightmapStagesTakeTheLightmapTransformAtTheDraw)
{
    const UInt8 texels[8] = {255, 0, 0, 255, 0, 0, 255, 255}; // red | blue
    const TextureID id = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(id, kTexDim2D, texels, sizeof(texels), 2, 1, kTexFormatRGBA32, 1, 0,
                              kTexUsageNone, kTexColorSpaceLinear);
    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);
    m_Textures.push_back(id);
    // u' = 0.5 u + 0.5: only the blue half is seen.
    m_Device->GetBuiltinParamValues().SetVectorParam(kShaderVecLightmapST, Vector4f(0.5f, 1.0f, 0.5f, 0.0f));
    for (bool lightmap : {false, true})
    {
        SCOPED_TRACE(lightmap ? "lightmap stage" : "plain stage");
        const Glintwork::TextureBinding bindings[1] = {Binding(Word(0, 1), Word(0, 1), lightmap)};
        TextureCombinersHandle combiners =
            m_Device->CreateTextureCombiners(1, bindings, nullptr, false, false);
        // Identity matrices are passed in both rounds, so any shift of the picture must come from
        // the lightmap transform.
        Apply(combiners, {id});
        EXPECT_EQ(lightmap ? 1u : 0u, m_Device->GetLightmapTexMatrixUnits());
        DrawQuad();
        // Column 16 has u of about 0.26, the red texel; the lightmap transform moves it to about
        // 0.63, the blue one. Column 48 is blue in both rounds and only confirms that the quad was
        // drawn.
        EXPECT_EQ(lightmap ? 0 : 255, PixelAt(16, 32)[0]);
        EXPECT_EQ(255, PixelAt(48, 32)[2]);
        m_Device->DeleteTextureCombiners(combiners);
    }
}

TEST_F(GfxDeviceGLFixedFunctionTest, WireframeDrawsOnlyTheEdges)
{
    m_Device->SetWireframe(true);
    EXPECT_TRUE(m_Device->GetWireframe());
    m_Device->ImmediateBegin(kPrimitiveQuads, nullptr);
    m_Device->ImmediateColor(1, 0, 0, 1);
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : corners)
        m_Device->ImmediateVertex(c[0], c[1], 0);
    m_Device->ImmediateEnd();
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    auto red = [&](int x, int y) { return pixels[((size_t)y * 64 + x) * 4] == 255; };
    // The quad spans pixels 16 to 48. A diagonal from lower left to upper right crosses column 40
    // at row 40, well away from row 24.
    EXPECT_FALSE(red(40, 24)); // inside, off the diagonal
    bool edge = false;         // the lower edge, within a pixel of y = 16
    // The edge lies exactly on the boundary between rows 15 and 16, so which row gets the line is
    // left to the rasteriser.
    for (int y = 15; y <= 17; ++y)
        edge = edge || red(40, y);
    EXPECT_TRUE(edge);
    m_Device->SetWireframe(false);
    EXPECT_FALSE(m_Device->GetWireframe());
    DrawQuad();
    // The same pixel that was empty in wireframe is now filled.
    EXPECT_EQ(255, PixelAt(40, 24)[0]);
}

// With sRGB writes on, a linear 0.5 is stored encoded in an sRGB render texture.
TEST_F(GfxDeviceGLFixedFunctionTest, SRGBWritesEncodeIntoAnSRGBTarget)
{
    ASSERT_TRUE(gGraphicsCaps.hasSRGBReadWrite);
    const TextureID texture = m_Device->CreateTextureID();
    RenderSurfaceHandle target =
        m_Device->CreateRenderColorSurface(texture, 64, 64, 1, 1, kTexDim2D, kRTFormatARGB32, 4);
    ASSERT_TRUE(target.IsValid());
    GfxRenderTargetSetup setup;
    setup.color[0] = target;
    m_Device->SetRenderTargets(setup);
    for (bool encode : {true, false})
    {
        m_Device->SetSRGBWrite(encode);
        EXPECT_EQ(encode, m_Device->GetSRGBWrite());
        DrawQuad(0.0f, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        // The sRGB curve takes 0.5 to about 0.735, stored as 188; unencoded it is stored as 128.
        // One expected value means only red is compared.
        ExpectNear(CentrePixel(), {encode ? 188 : 128});
    }
    m_Device->SetRenderTargets(GfxRenderTargetSetup());
    m_Device->DestroyRenderSurface(target);
}

// The helpers resolve their values from the property look-ups and reach the pixels.
TEST_F(GfxDeviceGLFixedFunctionTest, GraphicsHelperBlendFogAndClearReachThePixels)
{
    GfxDeviceServiceHooks hooks = {};
    hooks.getFloat = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                        Glintwork::PropertyLocation& location) -> const float*
    {
        location = Glintwork::kLocalProperty;
        return &s_FixedFunctionAlphaRef;
    };
    hooks.getVector = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         Glintwork::PropertyLocation& location) -> const Vector4f*
    {
        location = Glintwork::kLocalProperty;
        return &s_FixedFunctionFogColor;
    };
    SetGfxDeviceServiceHooks(&hooks);
    const Glintwork::ShaderPassContext& context = *reinterpret_cast<Glintwork::ShaderPassContext*>(&hooks);

    GraphicsHelper::Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0, context);
    ExpectNear(CentrePixel(), {0, 255, 0});

    // Alpha test against the reference read from a property: only the opaque quad passes.
    GfxBlendState blend = {};
    // Four bits, one per colour channel: all are written.
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;  // one
    blend.dstBlend = 0;  // zero
    blend.alphaTest = 5; // greater
    Glintwork::FloatVal alphaRef;
    // The literal 0 would let the quad of alpha 0.25 through. That quad leaving the green clear
    // untouched shows that the reference 0.5 came from the property instead.
    alphaRef.val = 0.0f;
    alphaRef.name.index = 7;
    GraphicsHelper::SetBlendState(m_Device->CreateBlendState(blend), alphaRef, nullptr, context);
    DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 0.25f));
    ExpectNear(CentrePixel(), {0, 255, 0});
    DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 0.75f));
    ExpectNear(CentrePixel(), {255, 0, 0});
    // The alpha test goes off again so that it has no part in the fog step.
    blend.alphaTest = 0;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.0f);

    // Linear fog from 0 to 10 at eye distance 5 with the fog colour from a property: half of each.
    Matrix4x4f ortho;
    ortho.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
    m_Device->SetProjectionMatrix(ortho);
    Glintwork::FloatVal start, end, density;
    start.val = 0.0f;
    end.val = 10.0f;
    density.val = 1.0f;
    // Start, end and density are literals, index -1; only the colour below has a property index
    // and goes through the getVector hook.
    start.name.index = end.name.index = density.name.index = -1;
    Glintwork::VectorVal color = {};
    color.name.index = 8;
    GraphicsHelper::EnableFFFog((FogMode)1, start, end, density, color, nullptr, context);
    EXPECT_EQ(1, m_Device->GetFogParams().mode);
    // The literal colour is all zero, so a blue of 1 can only have come from the hook.
    EXPECT_EQ(1.0f, m_Device->GetFogParams().color[2]);
    DrawQuad(-5.0f, ColorRGBAf(1, 0, 0, 1));
    // Factor 0.5 leaves half of the quad's red and adds half of the fog's blue, 127.5 each.
    ExpectNear(CentrePixel(), {128, 0, 128});
    m_Device->DisableFFFog();
    SetGfxDeviceServiceHooks(nullptr);
}
} // namespace
