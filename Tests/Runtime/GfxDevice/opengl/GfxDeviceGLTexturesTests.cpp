/*
 * Uploads small textures through the OpenGL device and asks OpenGL itself what arrived: level
 * sizes, internal formats, sampler state, texel bytes or drawn pixels. The fixture swaps the two
 * compressed-upload entry points for counting wrappers, so a test can tell a block upload from one
 * decoded on the CPU. The read-back helpers take a target and not a texture, so they report on
 * whatever is bound to the active unit. A query therefore has to follow directly after the device
 * call that bound the texture in question. Several tests also change gGraphicsCaps first to send
 * the device down another path.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Calls made through the wrappers since the last reset: full level specifications and updates in
// place. They are file-level because an OpenGL entry point is a plain function with no room for a
// context argument.
int s_CompressedFull = 0, s_CompressedUpdate = 0;
// The driver's own functions, valid once SetUp has saved them. The wrappers call through them, so
// they must be filled in before the wrappers are installed.
PFNGLCOMPRESSEDTEXIMAGE2DARBPROC s_RealCompressedTexImage2D = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC s_RealCompressedTexSubImage2D = nullptr;
// Signature and calling convention must match the GLEW pointer type exactly, because the device
// calls this in place of the driver's function. All arguments go on unchanged, so the texture is
// still created and can be read back.
void GLAPIENTRY CountCompressedTexImage2D(GLenum a, GLint b, GLenum c, GLsizei d, GLsizei e, GLint f,
                                          GLsizei g, const void* h)
{
    ++s_CompressedFull;
    s_RealCompressedTexImage2D(a, b, c, d, e, f, g, h);
}
void GLAPIENTRY CountCompressedTexSubImage2D(GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f,
                                             GLenum g, GLsizei h, const void* i)
{
    ++s_CompressedUpdate;
    s_RealCompressedTexSubImage2D(a, b, c, d, e, f, g, h, i);
}

// DXT1, c0 > c1: c0 red, c1 blue; row y uses index y for all its pixels.
const UInt8 kDXT1Block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
// The block's four colours by its rule: c0, c1, (2 c0 + c1) / 3, (c0 + 2 c1) / 3.
const UInt8 kDXT1Colors[4][3] = {{255, 0, 0}, {0, 0, 255}, {170, 0, 85}, {85, 0, 170}};

// Gives each test a fresh device, zeroed counters and a flat view in which clip-space positions
// can be drawn directly. The static helpers ask OpenGL and not the device, so they also catch a
// device whose own state cache disagrees with the driver.
class GfxDeviceGLTexturesTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
        // The counters are statics and outlive a test, so counts from the test before would
        // otherwise carry over.
        s_CompressedFull = s_CompressedUpdate = 0;
        // Saving has to come before the assignments below. If a wrapper were saved as the real
        // function, it would call itself without end.
        s_RealCompressedTexImage2D = glCompressedTexImage2DARB;
        s_RealCompressedTexSubImage2D = glCompressedTexSubImage2DARB;
        // GLEW exposes these entry points as writable global function pointers, so replacing them
        // here redirects the device's calls too, without the device knowing about the tests.
        glCompressedTexImage2DARB = CountCompressedTexImage2D;
        glCompressedTexSubImage2DARB = CountCompressedTexSubImage2D;
        SetUpFlatView();
    }
    void TearDown() override
    {
        // Put back before the base class tears down, so that the next SetUp saves the driver's
        // functions again and not the wrappers.
        glCompressedTexImage2DARB = s_RealCompressedTexImage2D;
        glCompressedTexSubImage2DARB = s_RealCompressedTexSubImage2D;
        GLTestFixture::TearDown();
    }

    // A quad over the viewport with texture coordinates 0 to 1, white.
    void DrawTexturedQuad()
    {
        // Each row is x, y, z, u, v. The v coordinate grows with y, so the first row of texels
        // lands at the bottom of the view, which is also the first row that OpenGL reads back.
        // That is why the tests can index texels and pixels the same way round.
        const float quad[4][5] = {{-1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
                                  {1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
                                  {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
                                  {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f}};
        VertexBuffer* buffer = m_Device->CreateVertexBuffer();
        m_Device->UpdateVertexBuffer(buffer, kGfxBufferModeSystemMemory, kGfxBufferLabelDefault, sizeof(quad),
                                     quad, 0);
        VertexChannelsInfo info;
        // Zeroed first, so that the channels not filled in below describe no data instead of
        // holding stack garbage.
        memset(&info, 0, sizeof(info));
        // Both channels lie in stream 0. The position takes three floats, so the two texture
        // coordinates begin at byte 3 * 4 = 12.
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        info.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        // Colour is bound although the buffer carries none. The exact texel comparisons depend on
        // the device then supplying white, which leaves the sampled colour unchanged.
        channels.Bind(kShaderChannelColor, 1);
        channels.Bind(kShaderChannelTexCoord0, 4);
        // The stride is five floats of four bytes, 20 in all; it has to change together with the
        // rows of the quad.
        VertexStreamSource stream{buffer, 20};
        DrawBuffersRange range{kPrimitiveQuads, 0, 4, 0, 0, 4};
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(info), channels);
        m_Device->DeleteVertexBuffer(buffer);
    }
    // Reads level 0 of the texture bound to the active unit. The value starts at -1 because a
    // failed OpenGL query leaves it alone, and -1 matches none of the expected values.
    static GLint TexLevelParameter(GLenum target, GLenum name)
    {
        GLint value = -1;
        glGetTexLevelParameteriv(target, 0, name, &value);
        return value;
    }
    static GLint TexParameter(GLenum target, GLenum name)
    {
        GLint value = -1;
        glGetTexParameteriv(target, name, &value);
        return value;
    }
    // The pixels argument must be the full texel count of the level, depth included, because
    // glGetTexImage writes the whole level without knowing the size of the buffer. The driver
    // converts to RGBA bytes, decoding compressed levels on the way. A pack alignment of 1 keeps
    // rows tightly packed whatever alignment was set before.
    static std::vector<UInt8> TexImage(GLenum target, int level, int pixels)
    {
        std::vector<UInt8> out((size_t)pixels * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
};

// Stretches a 2x2 texture over the 64x64 view, so each texel covers 32x32 pixels. Point filtering
// must give the texel bytes exactly; bilinear filtering is compared with the blend worked out on
// the CPU.
TEST_F(GfxDeviceGLTexturesTest, RGBA32SamplesExactlyWithPointFilteringAndWithinOneBilinear)
{
    const UInt8 texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureID id = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(id, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0,
                              kTexUsageNone, kTexColorSpaceLinear);
    // Besides setting the filter this leaves the texture bound, which the query below relies on.
    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);
    EXPECT_EQ(GL_NEAREST, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER));
    m_Device->SetTexture(kShaderFragment, 0, 0, id, kTexDim2D, kInfinity);
    DrawTexturedQuad();
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // Pixel (40, 10) lies in column 40 / 32 = 1 and row 10 / 32 = 0, so it is compared
            // with the texel at byte (0 * 2 + 1) * 4 = 4, the green one.
            const UInt8* texel = texels + ((y / 32) * 2 + x / 32) * 4;
            const unsigned char* pixel = &pixels[(y * 64 + x) * 4];
            // Three bytes only: alpha is left out of the comparison because the surface need not
            // store any.
            ASSERT_EQ(0, memcmp(pixel, texel, 3)) << x << "," << y;
        }

    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);
    m_Device->SetTexture(kShaderFragment, 0, 0, id, kTexDim2D, kInfinity);
    DrawTexturedQuad();
    const std::vector<unsigned char> filtered = gltest::ReadPixels(64, 64);
    // Texel centres at 1/4 and 3/4; clamped outside them.
    auto weight = [](int p) { return std::min(1.0, std::max(0.0, ((p + 0.5) / 64.0) * 2.0 - 0.5)); };
    // Steps of 7 visit 0 to 63, so both clamped borders are covered as well as the blend between
    // them. At x = 28 the weight is 28.5 / 64 * 2 - 0.5 = 0.39, at x = 0 it is clamped to 0 and at
    // x = 63 to 1.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 7)
            for (int c = 0; c < 3; ++c)
            {
                const double wx = weight(x), wy = weight(y);
                // Blends along x within each texel row first, then along y. On the bottom row at x
                // = 28, green comes to 255 * 0.39, about 99.6.
                const double bottom = texels[c] * (1 - wx) + texels[4 + c] * wx;
                const double top = texels[8 + c] * (1 - wx) + texels[12 + c] * wx;
                const double expected = bottom * (1 - wy) + top * wy;
                // One step of tolerance covers the limited precision of hardware filter weights
                // and the rounding to eight bits.
                EXPECT_LE(std::fabs(filtered[(y * 64 + x) * 4 + c] - expected), 1.0)
                    << x << "," << y << " " << c;
            }
    m_Device->DeleteTexture(id);
}

TEST_F(GfxDeviceGLTexturesTest, MasterLimitSkipsTopLevelsAndTooLargeTexturesBecomeTheDummyPixel)
{
    struct Case
    {
        // Side of the top level handed in, and the length of its full chain down to 1x1.
        int size, levels;
        // Expected side of level 0 in OpenGL, and how many levels remain from there. A side of 8
        // leaves 8, 4, 2 and 1, hence 4.
        int width, levelsLeft;
    };
    const Case cases[] = {{32, 6, 8, 4}, {16, 5, 8, 4}, {8, 4, 8, 4}};
    for (const Case& c : cases)
    {
        // Bytes for the whole chain: for a side of 32 that is (1024 + 256 + 64 + 16 + 4 + 1) * 4 =
        // 5460. The fill value does not matter, because only level sizes are checked.
        std::vector<UInt8> chain(CalculateImageMipMapSize(c.size, c.size, kTexFormatRGBA32), 0x40);
        const TextureID id = m_Device->CreateTextureID();
        UploadTexture2DData(id, chain.data(), chain.size(), c.size, c.size, c.levels, kTexFormatRGBA32, 3,
                            kTexUsageNone, kTexColorSpaceLinear, 2);
        m_Device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, true,
                                   kTexColorSpaceLinear);
        for (int level = 0; level < c.levelsLeft; ++level)
        {
            GLint width = -1;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            EXPECT_EQ(std::max(c.width >> level, 1), width) << c.size << " level " << level;
        }
        // Asking for a level that was never specified gives a width of 0 and no error. Starting
        // from -1 therefore shows both that the query ran and that the chain ends where it should.
        GLint beyond = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, c.levelsLeft, GL_TEXTURE_WIDTH, &beyond);
        EXPECT_EQ(0, beyond) << c.size;
        m_Device->DeleteTexture(id);
    }

    // One level above the maximum size.
    const int side = gGraphicsCaps.maxTextureSize * 2;
    // The limit is 0 here and there is a single level, so no smaller level exists to fall back on.
    // Only four bytes stand behind the declared width, so the test relies on the replacement being
    // chosen before the data is read as a full row.
    const TextureID id = m_Device->CreateTextureID();
    const UInt8 pixel[4] = {1, 2, 3, 4};
    UploadTexture2DData(id, pixel, sizeof(pixel), side, 1, 1, kTexFormatAlpha8, 3, kTexUsageNone,
                        kTexColorSpaceLinear, 0);
    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);
    EXPECT_EQ(1, TexLevelParameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH));
    const std::vector<UInt8> dummy = TexImage(GL_TEXTURE_2D, 0, 1);
    // ARGB FF 80 80 FF is RGBA 80 80 FF FF.
    EXPECT_EQ((std::vector<UInt8>{0x80, 0x80, 0xFF, 0xFF}), dummy);
    m_Device->DeleteTexture(id);
}

// Sends the same DXT1 block through both paths. The linear texture must stay compressed in OpenGL,
// while the sRGB Xenon one must be decoded on the CPU into an sRGB RGBA texture. The small and the
// 6x6 textures then check decoding for sides that are not a multiple of the block size.
TEST_F(GfxDeviceGLTexturesTest, DXTDecompressesForColorSpaceTwoAndUploadsCompressedOtherwise)
{
    // Without the capability even the linear texture would be decoded and the counts below would
    // mean nothing, so the test stops here.
    ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression);
    const TextureID linear = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(linear, kTexDim2D, kDXT1Block, 8, 4, 4, kTexFormatDXT1, 1, 0, kTexUsageNone,
                              kTexColorSpaceLinear);
    EXPECT_EQ(1, TexLevelParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED));
    EXPECT_EQ(1, s_CompressedFull);

    const TextureID srgb = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(srgb, kTexDim2D, kDXT1Block, 8, 4, 4, kTexFormatDXT1, 1, 0, kTexUsageNone,
                              kTexColorSpaceSRGBXenon);
    EXPECT_EQ(0, TexLevelParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED));
    EXPECT_EQ(GL_SRGB8_ALPHA8, TexLevelParameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT));
    // Still 1 from the linear texture: the counter was not reset, so an unchanged value proves
    // that the second upload did not go out as blocks.
    EXPECT_EQ(1, s_CompressedFull);
    // glGetTexImage returns the stored sRGB bytes without converting them to linear, so they can
    // be compared with the block's colours as they are.
    const std::vector<UInt8> image = TexImage(GL_TEXTURE_2D, 0, 16);
    const int rowIndex[4] = {0, 1, 2, 3};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(image[(y * 4 + x) * 4 + c] - kDXT1Colors[rowIndex[y]][c]), 1)
                    << x << "," << y;

    // A 2x2 level is the top-left of its decoded block.
    const TextureID small = m_Device->CreateTextureID();
    // A 2x2 level still occupies one whole block, so its data size is 8 bytes, the same as for
    // 4x4.
    m_Device->UploadTexture2D(small, kTexDim2D, kDXT1Block, 8, 2, 2, kTexFormatDXT1, 1, 0, kTexUsageNone,
                              kTexColorSpaceSRGBXenon);
    // Blue alone tells the two rows apart: 0 in the first and 255 in the second.
    const std::vector<UInt8> smallImage = TexImage(GL_TEXTURE_2D, 0, 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_LE(std::abs(smallImage[(y * 2 + x) * 4 + 2] - kDXT1Colors[y][2]), 1) << x << "," << y;
    // A 6x6 level spans two blocks each way, decoded whole into a buffer padded to 8x8 and
    // unpacked with that row length.
    std::vector<UInt8> sixBlocks;
    // Six texels round up to two blocks each way, which makes four blocks and 32 bytes.
    for (int i = 0; i < 4; ++i)
        sixBlocks.insert(sixBlocks.end(), kDXT1Block, kDXT1Block + 8);
    const TextureID six = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(six, kTexDim2D, sixBlocks.data(), (int)sixBlocks.size(), 6, 6, kTexFormatDXT1,
                              1, 0, kTexUsageNone, kTexColorSpaceSRGBXenon);
    // Rows 4 and 5 come from the second row of blocks and repeat colours 0 and 1, hence y % 4. If
    // the decoded buffer were unpacked with a row length of 6 instead of 8, row 1 would start at
    // decoded texel 6, still inside the first row, and show red where blue is expected.
    const std::vector<UInt8> sixImage = TexImage(GL_TEXTURE_2D, 0, 36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(sixImage[(y * 6 + x) * 4 + c] - kDXT1Colors[y % 4][c]), 1)
                    << x << "," << y;
    for (TextureID id : {linear, srgb, small, six})
        m_Device->DeleteTexture(id);
}

// Uploads the same chain twice into one texture. The first upload has to specify all the levels;
// the second may update the 8x8 and 4x4 levels in place, but levels smaller than a block are
// expected to be specified again in full.
TEST_F(GfxDeviceGLTexturesTest, CompressedLevelsBelowFourPixelsAreRespecified)
{
    ASSERT_TRUE(gGraphicsCaps.hasS3TCCompression);
    // 8x8, 4x4, 2x2 and 1x1 DXT1 levels.
    std::vector<UInt8> levels;
    // Four blocks for 8x8 and one for each smaller level: seven blocks, 56 bytes.
    for (int i = 0; i < 4 + 1 + 1 + 1; ++i)
        levels.insert(levels.end(), kDXT1Block, kDXT1Block + 8);
    const TextureID id = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(id, kTexDim2D, levels.data(), (int)levels.size(), 8, 8, kTexFormatDXT1, 4, 0,
                              kTexUsageNone, kTexColorSpaceLinear);
    EXPECT_EQ(4, s_CompressedFull);
    EXPECT_EQ(0, s_CompressedUpdate);
    m_Device->UploadTexture2D(id, kTexDim2D, levels.data(), (int)levels.size(), 8, 8, kTexFormatDXT1, 4, 0,
                              kTexUsageNone, kTexColorSpaceLinear);
    // The counters run on from the first upload: four full calls before, two more for 2x2 and 1x1,
    // and two updates for 8x8 and 4x4.
    EXPECT_EQ(4 + 2, s_CompressedFull);
    EXPECT_EQ(2, s_CompressedUpdate);
    m_Device->DeleteTexture(id);
}

// Each refused upload must leave its ID without an OpenGL texture, which shows as a null native
// pointer. The table also fixes part of the logged text, including the byte counts and format
// numbers in it.
TEST_F(GfxDeviceGLTexturesTest, RefusedUploadsLogAndCreateNothing)
{
    // Sixteen bytes are exactly one 2x2 RGBA32 level, so the cases fail for the reason they name
    // and not for lack of data.
    const UInt8 texels[16] = {};
    struct Case
    {
        TextureDimension dimension;
        int dataSize, width, height;
        TextureFormat format;
        int mipCount;
        // A part of the expected log text, searched for and not compared whole.
        const char* message;
    };
    // A 2x2 RGBA32 level needs 2 * 2 * 4 = 16 bytes and its 1x1 level 4 more, which gives the 16
    // and 20 in the messages. The 4x4 ETC2 and EAC cases have at least one whole block of data, so
    // only their format can be the reason for refusal.
    const Case cases[] = {
        {kTexDim3D, 16, 2, 2, kTexFormatRGBA32, 1, "Incorrect texture dimension!"},
        {kTexDim2D, 15, 2, 2, kTexFormatRGBA32, 1, "need 16 bytes but only 15"},
        {kTexDim2D, 16, 2, 2, kTexFormatRGBA32, 2,
         "need 20 bytes but only 16"}, // the second level is missing
        {kTexDim2D, 16, 2, 2, (TextureFormat)25, 1, "Texture format 25 is not supported"},
        {kTexDim2D, 16, 4, 4, kTexFormatEAC_R, 1, "Texture format 41 is not supported"},
        {kTexDim2D, 16, 4, 4, kTexFormatETC2_RGB, 1, "Texture format 45 is not supported"},
        {kTexDim2D, 16, 2, 2, kTexFormatRGBA32, 0, "Texture upload refused"},
        {kTexDim2D, 16, -2, 2, kTexFormatRGBA32, 1, "Texture upload refused"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that a message logged by an earlier case cannot satisfy
        // a later one.
        ConsoleCapture console;
        const TextureID id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, c.dimension, texels, c.dataSize, c.width, c.height, c.format,
                                  c.mipCount, 0, kTexUsageNone, kTexColorSpaceLinear);
        EXPECT_NE(std::string::npos, console.Text().find(c.message)) << c.message << ": " << console.Text();
        EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(id)) << c.message;
    }
    // A cube face of too few bytes, and a last face past the data.
    const TextureID cube = m_Device->CreateTextureID();
    ConsoleCapture console;
    // A 1x1 RGBA32 face needs 4 bytes and the first call offers 2 per face. The second offers 4,
    // but six faces then need 24 bytes and the last would start at byte 20 of 16.
    m_Device->UploadTextureCube(cube, texels, 16, 2, 1, kTexFormatRGBA32, 1, 0, kTexColorSpaceLinear);
    m_Device->UploadTextureCube(cube, texels, 16, 4, 1, kTexFormatRGBA32, 1, 0, kTexColorSpaceLinear);
    EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(cube));
}

// Follows the device's cached state per texture unit alongside the real OpenGL state. Binding, the
// two special bias values, an ID with no texture and deletion each have to leave both in
// agreement. Filter and wrap settings of a cube map are checked at the end.
TEST_F(GfxDeviceGLTexturesTest, UnitCachesBiasSentinelsAndDeletion)
{
    const UInt8 texel[4] = {1, 2, 3, 4};
    const TextureID a = m_Device->CreateTextureID(), b = m_Device->CreateTextureID();
    for (TextureID id : {a, b})
        m_Device->UploadTexture2D(id, kTexDim2D, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, kTexUsageNone,
                                  kTexColorSpaceLinear);
    // The native pointer is the OpenGL texture name itself, stored as an integer and not as an
    // address.
    const int nameA = (int)(intptr_t)m_Device->GetNativeTexturePointer(a);
    const int nameB = (int)(intptr_t)m_Device->GetNativeTexturePointer(b);
    m_Device->SetTexture(kShaderFragment, 0, 0, a, kTexDim2D, 0.0f);
    m_Device->SetTexture(kShaderFragment, 1, 1, b, kTexDim2D, 0.0f);
    // The texture goes on a second unit with a bias that also switches depth comparison on; its
    // negative counterpart below switches it off. Unit 3 stays active afterwards, so the queries
    // that follow look at this texture.
    m_Device->SetTexture(kShaderFragment, 3, 3, a, kTexDim2D, 1337.0f);
    EXPECT_EQ(GL_COMPARE_R_TO_TEXTURE, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE));
    // The special value is cached as given, so a later call with a different bias is seen as a
    // change.
    EXPECT_EQ(1337.0f, m_Device->GetState().textures[3].bias);
    m_Device->SetTexture(kShaderFragment, 3, 3, a, kTexDim2D, -1337.0f);
    EXPECT_EQ(GL_NONE, TexParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // An ID without a texture binds nothing.
    m_Device->SetTexture(kShaderFragment, 1, 1, m_Device->CreateTextureID(), kTexDim2D, 0.0f);
    EXPECT_EQ(nameB, m_Device->GetState().textures[1].texID);

    // Deletion must reset the units that held the texture, here 0 and 3, and leave unit 1 alone.
    // OpenGL may hand a freed name out again, and a stale entry would then make the new texture
    // look already bound.
    m_Device->DeleteTexture(a);
    EXPECT_EQ(-1, m_Device->GetState().textures[0].texID);
    EXPECT_EQ(-1, m_Device->GetState().textures[3].texID);
    EXPECT_EQ(nameB, m_Device->GetState().textures[1].texID);
    EXPECT_FALSE(glIsTexture(nameA));
    EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(a));
    m_Device->DeleteTexture(b);

    // Trilinear without mipmaps is bilinear; cube maps also wrap in r.
    const TextureID cube = m_Device->CreateTextureID();
    m_Device->SetTextureParams(cube, kTexDimCUBE, kTexFilterTrilinear, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);
    EXPECT_EQ(GL_LINEAR, TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_LINEAR, TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R));
    // With mipmaps allowed, the same trilinear request now keeps its mipmap filter.
    m_Device->SetTextureParams(cube, kTexDimCUBE, kTexFilterTrilinear, kTexWrapRepeat, 1, true,
                               kTexColorSpaceLinear);
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_REPEAT, TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S));
    // Setting parameters goes through unit 0, so that unit's cached dimension must have followed
    // the cube map.
    EXPECT_EQ(4, m_Device->GetState().textures[0].texDim);
    m_Device->DeleteTexture(cube);
}

// Covers the upload paths beside plain 2D: cube faces, volumes, updates of part of a level and
// RGBM lightmaps. The source bytes differ from texel to texel, so a wrong offset shows up as a
// mismatch.
TEST_F(GfxDeviceGLTexturesTest, CubeVolumeSubImageAndRGBMUploads)
{
    UInt8 faces[6 * 4];
    for (int i = 0; i < 24; ++i)
        faces[i] = (UInt8)(i * 10);
    const TextureID cube = m_Device->CreateTextureID();
    // Each face is one RGBA texel, so 4 bytes per face and a side of 1. Face 2 starts at byte 8
    // and holds 80, 90, 100, 110.
    m_Device->UploadTextureCube(cube, faces, sizeof(faces), 4, 1, kTexFormatRGBA32, 1, 0,
                                kTexColorSpaceLinear);
    // The six face targets are consecutive OpenGL constants, in the order in which the faces lie
    // in the data.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(0,
                  memcmp(faces + face * 4, TexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 1).data(), 4))
            << face;

    UInt8 volume[2 * 2 * 2 * 4];
    for (int i = 0; i < 32; ++i)
        volume[i] = (UInt8)(i * 7);
    const TextureID volumeID = m_Device->CreateTextureID();
    m_Device->UploadTexture3D(volumeID, volume, sizeof(volume), 2, 2, 2, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(0, memcmp(volume, TexImage(GL_TEXTURE_3D, 0, 8).data(), 32));
    // With the capability switched off, the same volume upload must create nothing at all.
    gGraphicsCaps.has3DTexture = false;
    const TextureID none = m_Device->CreateTextureID();
    m_Device->UploadTexture3D(none, volume, sizeof(volume), 2, 2, 2, kTexFormatRGBA32, 1, 0);
    EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(none));

    // An update of one texel in place, in BGRA order.
    const UInt8 texels[16] = {};
    const TextureID flat = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(flat, kTexDim2D, texels, 16, 2, 2, kTexFormatRGBA32, 1, 0, kTexUsageNone,
                              kTexColorSpaceLinear);
    const UInt8 bgra[4] = {30, 20, 10, 40};
    // Level 0, position (1, 1), one texel in size. In the 2x2 image that texel begins at byte (1 *
    // 2 + 1) * 4 = 12, which is where the check below looks.
    m_Device->UploadTextureSubData2D(flat, bgra, 4, 0, 1, 1, 1, 1, kTexFormatBGRA32, kTexColorSpaceLinear);
    const std::vector<UInt8> image = TexImage(GL_TEXTURE_2D, 0, 4);
    const UInt8 rgba[4] = {10, 20, 30, 40};
    EXPECT_EQ(0, memcmp(image.data() + 12, rgba, 4));
    // The first texel lies outside the updated area and must still be zero.
    EXPECT_EQ(0, image[0]);

    // RGBM lightmaps decode on the CPU unless the forward loop can decode them with enough units.
    const UInt8 rgbm[4] = {100, 10, 255, 128};
    const TextureID kept = m_Device->CreateTextureID();
    // With this flag and four texture units the encoded bytes must reach OpenGL unchanged;
    // clearing the flag below is enough to make the CPU decode them.
    gGraphicsCaps.forwardLoopFlag = true;
    gGraphicsCaps.maxTexUnits = 4;
    m_Device->UploadTexture2D(kept, kTexDim2D, rgbm, 4, 1, 1, kTexFormatRGBA32, 1, 0, kTexUsageLightmapRGBM,
                              kTexColorSpaceLinear);
    EXPECT_EQ(0, memcmp(rgbm, TexImage(GL_TEXTURE_2D, 0, 1).data(), 4));
    gGraphicsCaps.forwardLoopFlag = false;
    const TextureID lightmap = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(lightmap, kTexDim2D, rgbm, 4, 1, 1, kTexFormatRGBA32, 1, 0,
                              kTexUsageLightmapRGBM, kTexColorSpaceLinear);
    // At an alpha of 128 the colours double: 100 becomes 200, 10 becomes 20, and 255 is held at
    // 255. The decoded alpha is 255.
    const UInt8 decoded[4] = {200, 20, 255, 255};
    EXPECT_EQ(0, memcmp(decoded, TexImage(GL_TEXTURE_2D, 0, 1).data(), 4));
    for (TextureID id : {cube, volumeID, flat, lightmap, kept})
        m_Device->DeleteTexture(id);
}
// Compressed cube faces go up compressed where the driver takes them, else decoded on the CPU;
// a level below four pixels takes the top-left of its decoded block. RGBM lightmaps decode level
// by level.
TEST_F(GfxDeviceGLTexturesTest, CompressedCubeLevelsAndRGBMMipmapsDecodeWhereTheDeviceCannot)
{
    // Each face has a 4x4 and a 2x2 level of one 8-byte block each, so 16 bytes per face.
    UInt8 faces[6 * 16];
    for (int i = 0; i < 12; ++i)
        memcpy(faces + i * 8, kDXT1Block, 8); // two levels per face, both one block
    struct Case
    {
        bool s3tc; // hasS3TCCompression
        TextureColorSpace colorSpace;
        int compressedCalls; // glCompressedTexImage2D calls for the six faces' two levels
    };
    // Six faces with two levels give 12 compressed calls. Either a driver without S3TC or the sRGB
    // Xenon colour space brings that to 0, and the texels must come out the same.
    const Case cases[] = {{true, kTexColorSpaceLinear, 12},
                          {false, kTexColorSpaceLinear, 0},
                          {true, kTexColorSpaceSRGBXenon, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "s3tc " << c.s3tc << " colour space " << c.colorSpace);
        gGraphicsCaps.hasS3TCCompression = c.s3tc;
        // Reset inside the loop, because the expected counts are per case.
        s_CompressedFull = 0;
        const TextureID cube = m_Device->CreateTextureID();
        m_Device->UploadTextureCube(cube, faces, sizeof(faces), 16, 4, kTexFormatDXT1, 2, 0, c.colorSpace);
        EXPECT_EQ(c.compressedCalls, s_CompressedFull);
        for (int face = 0; face < 6; ++face)
        {
            const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            // The tolerance of 8 is wider than elsewhere in these tests, since the blocks are
            // decoded by the driver in one case and by the CPU in the others.
            const std::vector<UInt8> top = TexImage(target, 0, 16);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_LE(std::abs(top[(y * 4 + x) * 4 + ch] - kDXT1Colors[y][ch]), 8)
                            << "face " << face << " texel " << x << "," << y;
            // Looks at the right-hand column of the 2x2 level only; the rows are what tell the
            // block's colours apart.
            const std::vector<UInt8> small = TexImage(target, 1, 4);
            for (int y = 0; y < 2; ++y)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_LE(std::abs(small[(y * 2 + 1) * 4 + ch] - kDXT1Colors[y][ch]), 8)
                        << "face " << face;
        }
        m_Device->DeleteTexture(cube);
    }

    const UInt8 rgbm[5 * 4] = {100, 10,  255, 128, 100, 10,  255, 128, 100, 10,
                               255, 128, 100, 10,  255, 128, 50,  20,  10,  128}; // 2x2, then 1x1
    const TextureID lightmap = m_Device->CreateTextureID();
    gGraphicsCaps.forwardLoopFlag = false;
    m_Device->UploadTexture2D(lightmap, kTexDim2D, rgbm, sizeof(rgbm), 2, 2, kTexFormatRGBA32, 2, 0,
                              kTexUsageLightmapRGBM, kTexColorSpaceLinear);
    const UInt8 decodedTop[4] = {200, 20, 255, 255};
    const UInt8 decodedSmall[4] = {100, 40, 20, 255};
    // Byte 12 is the last texel of the 2x2 level, so the whole level must have been decoded, not
    // just its start.
    EXPECT_EQ(0, memcmp(decodedTop, TexImage(GL_TEXTURE_2D, 0, 4).data() + 12, 4));
    // The 1x1 level has a colour of its own, 50, 20, 10, so doubling it to 100, 40, 20 proves that
    // decoding moved on to byte 16 for the second level.
    EXPECT_EQ(0, memcmp(decodedSmall, TexImage(GL_TEXTURE_2D, 1, 1).data(), 4));
    m_Device->DeleteTexture(lightmap);
}
} // namespace

namespace
{
// The software ETC2 decoder against Mesa's, on the same random blocks read back as RGBA bytes.
TEST_F(GfxDeviceGLTexturesTest, SoftwareETC2DecodingMatchesTheDriver)
{
    struct Case
    {
        TextureFormat format;
        GLenum internalFormat;
    };
    const Case cases[] = {{kTexFormatETC2_RGB, 0x9274},    // GL_COMPRESSED_RGB8_ETC2
                          {kTexFormatETC2_RGBA1, 0x9276},  // GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2
                          {kTexFormatETC2_RGBA8, 0x9278}}; // GL_COMPRESSED_RGBA8_ETC2_EAC
    const int size = 256;                                  // 4096 blocks per format
    // A fixed seed gives the same blocks on each run, so a reported mismatch can be reproduced.
    std::mt19937 random(2024);
    for (const Case& c : cases)
    {
        std::vector<UInt8> blocks(CalculateImageSize(size, size, c.format));
        for (UInt8& b : blocks)
            b = (UInt8)random();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Goes straight to the driver without the device, so that its decoder is the reference.
        // The format constants are passed as they stand in the table.
        s_RealCompressedTexImage2D(GL_TEXTURE_2D, 0, c.internalFormat, size, size, 0, (GLsizei)blocks.size(),
                                   blocks.data());
        // A driver that does not know the format stops the test here, before any texels are
        // compared.
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError()) << c.format;
        const std::vector<UInt8> theirs = TexImage(GL_TEXTURE_2D, 0, size * size);
        glDeleteTextures(1, &texture);

        std::vector<UInt32> ours(size * size);
        // The side is a multiple of 4, so the padded size passed after the data equals the image
        // size.
        ASSERT_TRUE(
            DecompressNativeTextureFormat(c.format, size, size, blocks.data(), size, size, ours.data()));
        const UInt8* bytes = reinterpret_cast<const UInt8*>(ours.data());
        // The two must agree byte for byte, with no tolerance, because ETC2 decoding is defined
        // exactly.
        for (int i = 0; i < size * size * 4; ++i)
            ASSERT_EQ(theirs[i], bytes[i])
                << "format " << c.format << " pixel " << i / 4 << " channel " << i % 4;
    }
}

TEST_F(GfxDeviceGLTexturesTest, SixteenBitRGBReadsBackWithAllSixBitsOfGreen)
{
    // Every green value, odd ones included; the sRGB (Xenon) colour space makes the device convert
    // the texels through RGBA 32 bit first.
    UInt16 texels[64];
    // Green runs through 0 to 63 while red and blue vary along with it. For i = 3 red is 15, green
    // 3 and blue 28, which packs to 0x787C.
    for (int i = 0; i < 64; ++i)
        texels[i] = (UInt16)(((i * 5 & 31) << 11) | (i << 5) | (31 - (i & 31)));
    UInt8 rgba[64 * 4];
    UInt16 expected[64];
    // The strides are bytes per row of eight texels: 16 for RGB565 and 32 for RGBA32.
    ASSERT_TRUE(BlitImage(reinterpret_cast<const UInt8*>(texels), 16, kTexFormatRGB565, rgba, 32,
                          kTexFormatRGBA32, 8, 8));
    ASSERT_TRUE(BlitImage(rgba, 32, kTexFormatRGBA32, reinterpret_cast<UInt8*>(expected), 16,
                          kTexFormatRGB565, 8, 8));
    // The blitter keeps the top bits both ways: 565 survives the trip.
    ASSERT_EQ(0, memcmp(texels, expected, sizeof(texels)));
    // Both the direct upload and the one converted through RGBA32 must return the same 16-bit
    // values. A texture stored with five bits of green would make values such as 0 and 1
    // indistinguishable and fail here.
    for (TextureColorSpace space : {kTexColorSpaceLinear, kTexColorSpaceSRGBXenon})
    {
        const TextureID id = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const UInt8*>(texels), sizeof(texels), 8, 8,
                                  kTexFormatRGB565, 1, 0, kTexUsageNone, space);
        UInt16 readBack[64] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, readBack);
        EXPECT_EQ(0, memcmp(texels, readBack, sizeof(texels))) << "colour space " << space;
        m_Device->DeleteTexture(id);
    }
}
} // namespace
