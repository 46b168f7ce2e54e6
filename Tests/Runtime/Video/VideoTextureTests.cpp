/*
 * Exercises the shared video texture code through MovieTexture objects, without a movie file.
 * InitVideoMemory picks the texture and buffer sizes and makes a first upload, YuvToRgb fills the
 * buffer, and UploadTextureData copies the edges and sends the buffer to the recording device. The
 * global npot setting decides on padding, so each test sets it before InitVideoMemory when sizes
 * matter. The last test covers the global list through which playing textures are updated.
 */
#include "Runtime/Video/BaseVideoTexture.h"

#include "Runtime/Video/MoviePlayback.h"
#include "Tests/Runtime/Video/VideoTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
class VideoTextureTests : public VideoTest
{
  protected:
    // The RGB bytes (1, 2, 3) of buffer pixel (x, y), y counted from the buffer's first row.
    static std::vector<int> Rgb(const BaseVideoTexture& texture, int x, int y)
    {
        // The buffer pointer counts 32-bit pixels, so the offset is applied before the cast to
        // bytes. Rows are GetBufferWidth() apart, which is one more than the picture's width when
        // the texture is padded. Byte 0 is alpha and is skipped.
        const UInt8* pixel =
            reinterpret_cast<const UInt8*>(texture.GetImageBuffer() + size_t(y) * texture.GetBufferWidth() + x);
        return {pixel[1], pixel[2], pixel[3]};
    }
};

TEST_F(VideoTextureTests, StudioRangeTablesConvertTheReferenceColours)
{
    struct Case
    {
        int y, u, v;
        std::vector<int> rgb;
    };
    // Luma 16 is black and 235 is nominal white. With the usual factor of 1.164, 219 steps give
    // 254.9, which is cut to 254, while luma 255 exceeds the range and is clamped. In the last row
    // red is 1.164 * 65 + 1.596 * 112, about 254.4, and green and blue come out slightly negative
    // and are clamped to 0.
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},
        {235, 128, 128, {254, 254, 254}},
        {255, 128, 128, {255, 255, 255}},
        {81, 90, 240, {254, 0, 0}},
    };
    gGraphicsCaps.npot = 1;
    MovieTexture* texture = NewMovie();
    texture->InitVideoMemory(2, 2);
    for (const Case& c : cases)
    {
        // A 2 x 2 picture has one chroma sample for its four luma samples, so all four pixels must
        // come out the same.
        const unsigned char y[4] = {UInt8(c.y), UInt8(c.y), UInt8(c.y), UInt8(c.y)};
        const unsigned char u = UInt8(c.u), v = UInt8(c.v);
        YuvFrame frame;
        frame.y = y;
        frame.u = &u;
        frame.v = &v;
        frame.width = frame.height = 2;
        frame.yStride = 2;
        frame.uvStride = 1;
        texture->YuvToRgb(frame);
        // Index 3, for example, is pixel (1, 1). All rows hold the same colour, so the vertical
        // flip does not matter here.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Rgb(*texture, i % 2, i / 2), c.rgb) << c.y << "," << c.u << "," << c.v;
            // The alpha byte stays as the buffer was preset.
            EXPECT_EQ(reinterpret_cast<const UInt8*>(texture->GetImageBuffer())[i * 4], 255);
        }
    }
}

TEST_F(VideoTextureTests, PicturesAreTurnedUpsideDownAndOddSizesStayInside)
{
    gGraphicsCaps.npot = 1;
    MovieTexture* texture = NewMovie();
    texture->InitVideoMemory(3, 3);
    // Luma 16 on the top row, 235 below; odd sizes convert the last column and row on their own.
    const unsigned char y[12] = {16, 16, 16, 0, 235, 235, 235, 0, 235, 235, 235, 0};
    // Chroma is halved and rounded up, so 3 x 3 luma needs 2 x 2 chroma samples. The value 128 is
    // neutral and leaves pure greys.
    const unsigned char u[4] = {128, 128, 128, 128}, v[4] = {128, 128, 128, 128};
    YuvFrame frame;
    frame.y = y;
    frame.u = u;
    frame.v = v;
    frame.width = frame.height = 3;
    // Rows are 4 bytes apart for a width of 3. The fourth byte is a filler of 0, which would show
    // as black in the white rows if it were read as a pixel.
    frame.yStride = 4;
    frame.uvStride = 2;
    texture->YuvToRgb(frame);
    const std::vector<int> black = {0, 0, 0}, white = {254, 254, 254};
    for (int x = 0; x < 3; ++x)
    {
        // Picture row 0 lands in buffer row 3 - 1 - 0 = 2.
        EXPECT_EQ(Rgb(*texture, x, 2), black);
        EXPECT_EQ(Rgb(*texture, x, 1), white);
        EXPECT_EQ(Rgb(*texture, x, 0), white);
    }
}

TEST_F(VideoTextureTests, PaddedTextureBufferAndUVScale)
{
    struct Case
    {
        int npot;
        int textureWidth, textureHeight, bufferWidth, bufferHeight;
        float scaleX, scaleY;
    };
    // With npot 0 the sizes go up to the next powers of two, the buffer gains an edge column and
    // row, and the scales are 320 / 512 and 240 / 256. With npot 1 texture, buffer and picture
    // agree and the scales are 1.
    const Case cases[] = {
        {0, 512, 256, 321, 241, 0.625f, 0.9375f},
        {1, 320, 240, 320, 240, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.npot = c.npot;
        // Both cases record into the same device, so the first one's calls must go before the
        // counts are checked.
        m_Device->uploads.clear();
        m_Device->samplers.clear();
        MovieTexture* texture = NewMovie();
        texture->InitVideoMemory(320, 240);
        EXPECT_EQ(texture->GetGLWidth(), c.textureWidth);
        EXPECT_EQ(texture->GetGLHeight(), c.textureHeight);
        EXPECT_EQ(texture->GetBufferWidth(), c.bufferWidth);
        EXPECT_EQ(texture->GetBufferHeight(), c.bufferHeight);
        EXPECT_FLOAT_EQ(texture->GetUVScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(texture->GetUVScaleY(), c.scaleY);
        // Counts the padded texture and not the picture: 512 * 256 * 4 = 524288 bytes in the first
        // case, 320 * 240 * 4 = 307200 in the second.
        EXPECT_EQ(texture->GetRuntimeMemorySize(), c.textureWidth * c.textureHeight * 4);
        // One whole upload of the texture size, ARGB32, flags 3, then bilinear clamp without mips.
        ASSERT_EQ(m_Device->uploads.size(), 1u);
        const VideoUploadDevice::Upload& upload = m_Device->uploads[0];
        EXPECT_TRUE(upload.whole);
        EXPECT_EQ(upload.width, c.textureWidth);
        EXPECT_EQ(upload.height, c.textureHeight);
        EXPECT_EQ(upload.dataSize, c.textureWidth * c.textureHeight * 4);
        EXPECT_EQ(upload.format, 5);
        EXPECT_EQ(upload.flags, 3u);
        ASSERT_EQ(m_Device->samplers.size(), 1u);
        EXPECT_EQ(m_Device->samplers[0].filter, 1);
        EXPECT_EQ(m_Device->samplers[0].wrap, 1);
        EXPECT_EQ(m_Device->samplers[0].aniso, 1);
        EXPECT_FALSE(m_Device->samplers[0].mipMap);
    }
}

TEST_F(VideoTextureTests, EdgeCopiesFillThePaddingBeforeEachUpload)
{
    gGraphicsCaps.npot = 0;
    MovieTexture* texture = NewMovie();
    texture->InitVideoMemory(3, 3); // 4 x 4 texture, 4 x 4 buffer
    UInt32* buffer = texture->GetImageBuffer();
    // Every pixel gets its own value, so a copy from the wrong place is noticed. Pixel (2, 2)
    // holds 11, which must reach (2, 3), (3, 2) and the corner (3, 3).
    for (int i = 0; i < 16; ++i)
        buffer[i] = UInt32(i + 1);
    // InitVideoMemory has already made an upload of its own, which must not be counted below.
    m_Device->uploads.clear();
    texture->UploadTextureData();
    // Row 3 repeats row 2; column 3 repeats column 2 in every row.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(buffer[12 + x], buffer[8 + x]);
    // This loop includes row 3, so it also checks the corner that the loop above leaves out.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(buffer[row * 4 + 3], buffer[row * 4 + 2]);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_FALSE(m_Device->uploads[0].whole);
    EXPECT_EQ(m_Device->uploads[0].dataSize, 4 * 4 * 4);
    EXPECT_TRUE(texture->GetDidUpdateThisFrame());
}

TEST_F(VideoTextureTests, OversizedBuffersAreRefusedAndReloadsReplaceTheBuffer)
{
    gGraphicsCaps.npot = 1;
    MovieTexture* texture = NewMovie();
    // 40000 * 40000 is 1.6 billion pixels, and at four bytes each the size no longer fits in 32
    // bits. The request is logged and leaves no buffer.
    texture->InitVideoMemory(40000, 40000);
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
    EXPECT_EQ(CountLogsContaining("integer overflow in multiplication"), 1);
    // A second load of another size gets its own buffer, preset to 255 (the first one is freed:
    // the leak checker of the sanitizer run sees it).
    texture->InitVideoMemory(4, 2);
    texture->InitVideoMemory(6, 4);
    ASSERT_NE(texture->GetImageBuffer(), nullptr);
    EXPECT_EQ(texture->GetBufferWidth(), 6);
    for (int i = 0; i < 6 * 4; ++i)
        EXPECT_EQ(texture->GetImageBuffer()[i], 255u);
    // An audio-only movie's 0 x 0 picture is accepted.
    texture->InitVideoMemory(0, 0);
    EXPECT_EQ(texture->GetBufferWidth(), 0);
}

TEST_F(VideoTextureTests, TheListUpdatesPlayingTexturesAndLosesCleanedOnes)
{
    MovieTexture* first = NewMovie();
    MovieTexture* second = NewMovie();
    // Textures are appended as they are created, so the two new ones are the last entries in
    // order. The check is for at least two, leaving room for entries made elsewhere.
    ASSERT_GE(gVideoList.size(), 2u);
    EXPECT_EQ(gVideoList[gVideoList.size() - 2], first);
    EXPECT_EQ(gVideoList.back(), second);
    first->InitVideoMemory(2, 2);
    // The upload inside InitVideoMemory has set the flag. The next pass clears it, and as this
    // texture is not playing, nothing sets it again.
    EXPECT_TRUE(first->GetDidUpdateThisFrame());
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(first->GetDidUpdateThisFrame());
    first->MainThreadCleanup();
    delete_object_internal(first);
    // The first movie is the front entry of the fixture's list. It is removed because it has just
    // been deleted, and TearDown would otherwise touch it again.
    m_Movies.erase(m_Movies.begin());
    // Only the pointer value is compared; the deleted object is not read.
    EXPECT_EQ(std::count(gVideoList.begin(), gVideoList.end(), first), 0);
    EXPECT_EQ(gVideoList.back(), second);
}
} // namespace
