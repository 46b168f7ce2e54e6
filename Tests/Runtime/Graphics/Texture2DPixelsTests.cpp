/*
 * Drives Texture2D's pixel methods against a recording device: single pixels, blocks, whole
 * levels, screen read-back, resizing, upload, PNG and JPEG encoding and DXT compression. The
 * device writes each pixel's source position into the texture, so a test can tell from a colour
 * where it was read, and it counts uploads. The fixture swaps in this device and changed
 * capabilities before a test and puts the globals back afterwards. Refusals are checked through
 * the log: TakeError hands over the one pending error and empties the list, so an error that is
 * not taken spoils the next check. A second record pairs messages with the instance ID of the
 * object they name.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
// After stdio: the JPEG library's header needs FILE and size_t declared.
#include <jpeglib.h>

namespace
{
// Fills a read-back rectangle with its source position: red the source x, green the source y
// (each modulo 256), blue 7, alpha 255; remembers each call's arguments.
class ReadbackDevice : public RecordingGfxDevice
{
  public:
    // The rectangle must arrive already clipped to the image, because the rows and columns are
    // addressed without a check here. The arguments are recorded before any pixel is written.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        calls.push_back({left, bottom, width, height, destX, destY});
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                UInt8* p = image.GetRowPtr(destY + row) +
                           (size_t)(destX + column) * GetBytesFromTextureFormat(image.GetFormat());
                const UInt8 rgb[3] = {(UInt8)(left + column), (UInt8)(bottom + row), 7};
                // ARGB32 keeps alpha in the first byte, so the colour starts one byte later. The
                // other branch writes three bytes, which fits RGB24, the other format that
                // ReadPixels accepts.
                if (image.GetFormat() == kTexFormatARGB32)
                {
                    p[0] = 255;
                    memcpy(p + 1, rgb, 3);
                }
                else
                    memcpy(p, rgb, 3);
            }
        return true;
    }
    // Counts the call and ignores the pixels; the tests need to know when a texture is sent to the
    // device, not what is sent.
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char*, int, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
        ++uploads;
    }
    // One entry for each read-back, in the order left, bottom, width, height, destX, destY. The
    // expected rectangles in the tests use the same order.
    std::vector<std::vector<int>> calls;
    int uploads = 0;
};

// Each logged message with the instance ID it names.
std::vector<std::pair<std::string, int>>& NamedMessages()
{
    // The list outlives a single test, so SetUp has to clear it.
    static std::vector<std::pair<std::string, int>> s_Messages;
    return s_Messages;
}
// Runs as the log preprocessor. A free function has no fixture to write to, hence the static list
// behind NamedMessages.
void RecordNamedMessage(const std::string& message, std::string&, std::string&, int, std::string&, int*, int,
                        int instanceID)
{
    NamedMessages().push_back(std::make_pair(message, instanceID));
}

class Texture2DPixelsTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // As in the OpenGL fixture, the class hook is installed first, ahead of the base SetUp.
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        // Tests change the global capabilities, as the compression test does with
        // hasS3TCCompression. TearDown restores this copy.
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.maxTextureSize = 4096;
        // SetGfxDevice makes this the current device and DestroyGfxDevice ends it in TearDown. The
        // fixture keeps the pointer just to read the records and must not delete it.
        m_Device = ORVEX_NEW(ReadbackDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->SetInsideFrame(true);
        NamedMessages().clear();
        RegisterLogPreprocessor(RecordNamedMessage);
    }
    void TearDown() override
    {
        // The preprocessor is removed first, so messages logged while the rest is taken down are
        // no longer recorded.
        RegisterLogPreprocessor(nullptr);
        DestroyGfxDevice();
        gGraphicsCaps = m_Caps;
        // The window hook is global too. Clearing it here also covers a test that an ASSERT ends
        // early.
        GetRenderTextureCameraHooks().getWindowRect = nullptr;
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    // Makes a texture with one image. The value 1 in flags asks for a mip chain, 0 for level 0
    // alone.
    static Texture2D* NewTexture(int width, int height, TextureFormat format, int flags = 0)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, 0));
        return texture;
    }
    // The one error logged since the last call, or "" when there is not exactly one.
    static std::string TakeError()
    {
        // No error and several errors both give "", so a comparison with an expected text fails in
        // either case.
        const std::string error = s_Errors.size() == 1 ? s_Errors[0] : std::string();
        s_Errors.clear();
        return error;
    }
    // The first record with this text decides and later ones are not looked at. A test must
    // therefore pass the texture that logged the text first.
    static bool NamesTexture(const std::string& message, const Texture2D* texture)
    {
        for (const auto& entry : NamedMessages())
            if (entry.first == message)
                return entry.second == texture->GetInstanceID();
        return false;
    }

    GraphicsCaps m_Caps;
    ReadbackDevice* m_Device = nullptr;
};

// Reads through a 1 x 1 block of level 0 in image 0. Unlike GetPixel, a block does not follow the
// wrap mode: a rectangle outside the level is refused.
ColorRGBA32 PixelAt(Texture2D* texture, int x, int y)
{
    ColorRGBA32 c;
    EXPECT_TRUE(texture->GetPixels(x, y, 1, 1, 0, &c, 0));
    return c;
}

TEST_F(Texture2DPixelsTest, SinglePixelsFollowTheWrapMode)
{
    struct Case
    {
        int wrap;   // repeat or clamp
        int x, y;   // written coordinate
        int column; // the column that changes
        int row;    // the row that changes
    };
    // On 8 x 4 pixels, repeat turns x -1 into 7, x 9 into 1 and y -2 into 2. Clamp turns x -1 into
    // 0 and (100, 100) into the last pixel, (7, 3).
    const Case cases[] = {
        {kTexWrapRepeat, -1, 0, 7, 0},
        {kTexWrapClamp, -1, 0, 0, 0},
        {kTexWrapRepeat, 9, -2, 1, 2},
        {kTexWrapClamp, 100, 100, 7, 3},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture(8, 4, kTexFormatRGBA32);
        // A black start makes the one written pixel stand out. The count must be exactly 8 x 4 =
        // 32, as SetPixels32 ignores any other.
        const std::vector<ColorRGBA32> black(32, ColorRGBA32(0, 0, 0, 0));
        texture->SetPixels32(0, black.data(), 32);
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->SetPixel(0, c.x, c.y, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        std::vector<ColorRGBA32> pixels(32);
        ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 32));
        // Pixels lie row after row: the third case changes row 2, column 1, which is index 2 * 8 +
        // 1 = 17.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(i == c.row * 8 + c.column ? 255 : 0, pixels[(size_t)i].r)
                << "pixel " << i << " x " << c.x;
        // The same outside coordinate wraps the same way for reading, so it finds the pixel just
        // written.
        const ColorRGBAf read = texture->GetPixel(0, c.x, c.y);
        EXPECT_EQ(1.0f, read.r);
        EXPECT_EQ(1.0f, read.a);
    }
    // Bilinear samples between pixels; a coordinate that is not a number samples at 0.
    Texture2D* texture = NewTexture(2, 1, kTexFormatRGBA32);
    const std::vector<ColorRGBA32> ends = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(200, 0, 0, 255)};
    texture->SetPixels32(0, ends.data(), 2);
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    // With no half pixel offset, 0.25 of a width of 2 is position 0.5, midway between red 0 and
    // red 200, so the sample is 100.
    EXPECT_NEAR(100.0f / 255.0f, texture->GetPixelBilinear(0, 0.25f, 0.0f).r, 1e-5f);
    EXPECT_EQ(0.0f, texture->GetPixelBilinear(0, NAN, NAN).r);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DPixelsTest, RefusalsSayWhyAndGiveWhiteOrFalse)
{
    // The flag value 1 gives this texture the mip chain that the level checks below need. It has
    // one image, so image 0 is the sole valid index.
    Texture2D* texture = NewTexture(4, 4, kTexFormatRGBA32, 1);
    ColorRGBAf block[4];
    ColorRGBA32 block32[4];

    texture->SetPixel(1, 0, 0, ColorRGBAf());
    EXPECT_EQ("SetPixel called on an undefined image (valid values are 0 - 0", TakeError());
    EXPECT_TRUE(NamesTexture("SetPixel called on an undefined image (valid values are 0 - 0", texture));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixel(-1, 0, 0));
    EXPECT_EQ("GetPixel called on an undefined image (valid values are 0 - 0", TakeError());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixelBilinear(2, 0.5f, 0.5f));
    EXPECT_EQ("GetPixelBilinear called on an undefined image (valid values are 0 - 0", TakeError());
    // The last argument is the image and the one before the buffer is the level. A refused block
    // read gives false, where a refused single pixel gives white.
    EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, block, 1));
    EXPECT_EQ("GetPixels called on an undefined image (valid values are 0 - 0", TakeError());
    texture->SetPixels(0, 0, 2, 2, 4, block, 0, 1);
    EXPECT_EQ("SetPixels called on an undefined image (valid values are 0 - 0", TakeError());

    // A 4 x 4 chain has three levels.
    EXPECT_TRUE(texture->GetPixels(0, 0, 1, 1, 2, block, 0));
    // The levels 0, 1 and 2 measure 4, 2 and 1 pixels, so 3 is the first level that does not
    // exist.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, block, 0));
    EXPECT_EQ("Invalid mip level", TakeError());
    // SetPixels takes the colour count, the colours, the level and then the image, so -1 is the
    // level here.
    texture->SetPixels(0, 0, 1, 1, 1, block, -1, 0);
    EXPECT_EQ("Invalid mip level", TakeError());
    EXPECT_FALSE(texture->GetPixels(3, 3, 2, 2, 0, block32, 0));
    // The rectangle runs over on both axes, yet one error is logged, the one for x.
    EXPECT_EQ("Texture rectangle is out of bounds (3 + 2 > 4)", TakeError());

    // DXT1 stores 4 x 4 blocks, so there is no single pixel to write.
    Texture2D* dxt = NewTexture(8, 8, kTexFormatDXT1);
    dxt->SetPixel(0, 0, 0, ColorRGBAf());
    EXPECT_EQ("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", TakeError());

    // Without pixels: the zero-sized block asks nothing, the rest say why by readability.
    Texture2D* empty = CreateTexture2DFromCode(kMemBaseObject);
    empty->SetName("Empty");
    // A width of 0 succeeds before the missing pixels are noticed, and nothing is logged.
    EXPECT_TRUE(empty->GetPixels(0, 0, 0, 5, 0, block, 0));
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), empty->GetPixel(0, 0, 0));
    EXPECT_EQ("Texture 'Empty' has no data", TakeError());
    // The same missing pixels now give a different message, since readability decides which of the
    // two texts is logged.
    empty->SetIsReadable(false);
    EXPECT_FALSE(empty->GetPixels(0, 0, 1, 1, 0, block, 0));
    EXPECT_EQ(
        "Texture 'Empty' is not readable, the texture memory can not be accessed from scripts. You can make "
        "the texture readable in the Texture Import Settings.",
        TakeError());
    ColorRGBA32 one;
    // GetPixels32 answers a texture without pixels with false alone, while GetPixels also logs a
    // reason.
    EXPECT_FALSE(empty->GetPixels32(0, &one, 1));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DPixelsTest, ReadsRefuseWhileReadingIsNotAllowed)
{
    Texture2D* texture = NewTexture(4, 4, kTexFormatRGBA32);
    texture->SetName("Remote");
    texture->SetReadAllowed(false);
    // The same text is expected from each reading method. TakeError clears it after each call, so
    // one that logged nothing or logged twice would fail its own check.
    const std::string refusal =
        "Texture 'Remote' may not be read: its source does not allow reading its pixels";
    ColorRGBAf block[16];
    ColorRGBA32 block32[16];
    dynamic_array<UInt8> bytes(kMemTempAlloc);

    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixel(0, 1, 1));
    EXPECT_EQ(refusal, TakeError());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixelBilinear(0, 0.5f, 0.5f));
    EXPECT_EQ(refusal, TakeError());
    EXPECT_FALSE(texture->GetPixels(0, 0, 4, 4, 0, block, 0));
    EXPECT_EQ(refusal, TakeError());
    EXPECT_FALSE(texture->GetPixels(0, 0, 4, 4, 0, block32, 0));
    EXPECT_EQ(refusal, TakeError());
    EXPECT_FALSE(texture->GetPixels32(0, block32, 16));
    EXPECT_EQ(refusal, TakeError());
    EXPECT_FALSE(texture->EncodeToPNG(bytes));
    EXPECT_EQ(refusal, TakeError());
    EXPECT_FALSE(texture->EncodeToJPG(bytes, 75));
    EXPECT_EQ(refusal, TakeError());
    // A refused encode leaves the caller's array untouched.
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(NamesTexture(refusal, texture));

    // Writing stays allowed, and reading comes back with the permission.
    texture->SetPixel(0, 1, 1, ColorRGBAf(0, 1, 0, 1));
    texture->SetReadAllowed(true);
    EXPECT_EQ(ColorRGBAf(0, 1, 0, 1), texture->GetPixel(0, 1, 1));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DPixelsTest, GetPixels32ChecksTheRoomForTheLevelAndDecodesBlocks)
{
    Texture2D* texture = NewTexture(64, 64, kTexFormatRGBA32);
    std::vector<ColorRGBA32> out(64 * 64);
    // 64 x 64 needs room for 4096 pixels, so 4095 is the largest count that must fail.
    EXPECT_FALSE(texture->GetPixels32(0, out.data(), 4095));
    EXPECT_EQ("GetPixels32 failed: insufficent pixel buffer size (4095), must be at least 64 x 64",
              TakeError());
    EXPECT_TRUE(texture->GetPixels32(0, out.data(), 4096));

    // Level 3 of a 16 x 16 DXT1 chain is 2 x 2 but decodes as one whole 4 x 4 block.
    Texture2D* dxt = NewTexture(16, 16, kTexFormatDXT1, 1);
    UInt8* data = dxt->GetRawImageData();
    // A DXT1 block has 8 bytes. The levels before this one take 16, 4 and 1 blocks, so level 3
    // starts at byte 168.
    const size_t level3 = CalculateMipMapOffset(16, 16, kTexFormatDXT1, 3);
    // Colour 0 pure red (RGB565 0xF800) above colour 1, all indices 0.
    const UInt8 red[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    memcpy(data + level3, red, 8);
    EXPECT_FALSE(dxt->GetPixels32(3, out.data(), 15));
    EXPECT_EQ("GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4", TakeError());
    // The 17th entry is a guard: the decoder may fill 16 pixels and must leave this one as it was.
    std::vector<ColorRGBA32> block(17, ColorRGBA32(1, 2, 3, 4));
    EXPECT_TRUE(dxt->GetPixels32(3, block.data(), 16));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), block[(size_t)i]) << i;
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), block[16]);
    // The chain runs 16, 8, 4, 2, 1, which are levels 0 to 4.
    EXPECT_FALSE(dxt->GetPixels32(5, block.data(), 16));
    EXPECT_EQ("Invalid mip level", TakeError());

    // A 6 x 6 level needs room for its 8 x 8 blocks and gets exactly its own 36 pixels.
    Texture2D* odd = NewTexture(6, 6, kTexFormatDXT5);
    // Rounded up to whole blocks, 6 x 6 takes 2 x 2 DXT5 blocks of 16 bytes. Zero bytes decode to
    // black with alpha 0.
    memset(odd->GetRawImageData(), 0, 4 * 16);
    std::vector<ColorRGBA32> six(64, ColorRGBA32(9, 9, 9, 9));
    EXPECT_FALSE(odd->GetPixels32(0, six.data(), 63));
    EXPECT_EQ("GetPixels32 failed: insufficent pixel buffer size (63), must be at least 8 x 8", TakeError());
    EXPECT_TRUE(odd->GetPixels32(0, six.data(), 64));
    // The 36 pixels are packed at the front with rows 6 long, not 8. The remaining 28 entries keep
    // their old value although the room for them was demanded.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(i < 36 ? ColorRGBA32(0, 0, 0, 0) : ColorRGBA32(9, 9, 9, 9), six[(size_t)i]) << i;
}

TEST_F(Texture2DPixelsTest, SetPixels32TakesOnlyTheExactCount)
{
    Texture2D* texture = NewTexture(4, 2, kTexFormatARGB32);
    std::vector<ColorRGBA32> colors(8);
    for (int i = 0; i < 8; ++i)
        colors[(size_t)i] = ColorRGBA32((UInt8)i, (UInt8)(i * 2), (UInt8)(i * 3), 200);
    // One colour too few: nothing is written and nothing is logged, so the first byte keeps the
    // fill value of a new texture.
    texture->SetPixels32(0, colors.data(), 7);
    EXPECT_EQ(0xCD, texture->GetRawImageData()[0]);
    texture->SetPixels32(0, colors.data(), 8);
    // ARGB32 bytes: alpha first.
    const UInt8* p = texture->GetRawImageData() + 4 * 5;
    // Pixel 5 was given red 5, green 10, blue 15 and alpha 200, and starts at byte 20.
    EXPECT_EQ((std::vector<UInt8>{200, 5, 10, 15}), std::vector<UInt8>(p, p + 4));
    std::vector<ColorRGBA32> back(8);
    ASSERT_TRUE(texture->GetPixels32(0, back.data(), 8));
    EXPECT_EQ(colors[7], back[7]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DPixelsTest, ReadPixelsClipsToTheTextureAndTheScreenOrigin)
{
    struct Case
    {
        int x, y, width, height, destX, destY; // the request
        std::vector<int> call;                 // the device's rectangle: left, bottom, w, h, destX, destY
    };
    // In the second case the 3 rows below the screen are cut first, leaving 197, and then the
    // texture allows 64 - 2 = 62 rows and 128 - 10 = 118 columns. In the third, x + width would
    // pass INT_MAX, so the width shrinks to INT_MAX - x = 2.
    const Case cases[] = {
        {-10, 0, 100, 4, 0, 0, {0, 0, 90, 4, 0, 0}},      // starts left of the screen: 90 columns from 0
        {5, -3, 200, 200, 10, 2, {5, 0, 118, 62, 10, 2}}, // cut by the texture's far edges
        {INT_MAX - 2, 0, 50, 1, 0, 0, {INT_MAX - 2, 0, 2, 1, 0, 0}}, // the position plus size stays an int
        {-200, 0, 100, 4, 0, 0, {}},                                 // nothing left
    };
    for (const Case& c : cases)
    {
        m_Device->calls.clear();
        Texture2D* texture = NewTexture(128, 64, kTexFormatRGB24);
        texture->ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        // When clipping leaves nothing, the device must not be called at all, not even with an
        // empty rectangle.
        EXPECT_EQ(c.call.empty() ? 0u : 1u, m_Device->calls.size()) << c.x;
        if (!c.call.empty() && !m_Device->calls.empty())
        {
            EXPECT_EQ(c.call, m_Device->calls[0]);
        }
    }
    Texture2D* texture = NewTexture(128, 64, kTexFormatRGB24);
    texture->ReadPixels(0, -10, 0, 100, 4, 0, 0, false, false);
    // Red 89 at column 89 shows that the picture starts at texture column 0: the 10 columns left
    // of the screen are dropped and leave no gap. Column 90 is past the clipped width and stays
    // unwritten.
    EXPECT_EQ(ColorRGBA32(89, 3, 7, 255), PixelAt(texture, 89, 3));
    EXPECT_EQ(0xCD, PixelAt(texture, 90, 0).r);
    EXPECT_TRUE(s_Errors.empty());

    // The screen is read from the window's origin; a render texture is read from its own.
    GetRenderTextureCameraHooks().getWindowRect = [](Rectf& rect)
    {
        rect = Rectf(20.0f, 30.0f, 640.0f, 480.0f);
        return true;
    };
    m_Device->calls.clear();
    texture->ReadPixels(0, 1, 2, 3, 4, 5, 6, false, false);
    ASSERT_EQ(1u, m_Device->calls.size());
    // The window origin shifts the source alone: 20 + 1 = 21 and 30 + 2 = 32. The place in the
    // texture stays 5, 6.
    EXPECT_EQ((std::vector<int>{21, 32, 3, 4, 5, 6}), m_Device->calls[0]);
}

TEST_F(Texture2DPixelsTest, ReadPixelsRefusalsAndFlip)
{
    Texture2D* texture = NewTexture(8, 8, kTexFormatARGB32, 1);
    texture->SetName("Target");
    // The numbers are x, y, width, height, destX, destY. A destX of 8 is the first column outside
    // a texture 8 wide.
    const std::pair<std::vector<int>, std::string> refusals[] = {
        {{0, 0, 4, 4, 8, 0}, "Trying to read pixels out of bounds"},
        {{0, 0, 4, 4, 0, -1}, "Trying to read pixels out of bounds"},
        {{0, 0, -1, 4, 0, 0}, "Negative read pixels rectangle width|height"},
    };
    for (const auto& refusal : refusals)
    {
        const std::vector<int>& r = refusal.first;
        texture->ReadPixels(0, r[0], r[1], r[2], r[3], r[4], r[5], false, false);
        EXPECT_EQ(refusal.second, TakeError());
        EXPECT_TRUE(NamesTexture(refusal.second, texture));
    }
    texture->ReadPixels(1, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ("ReadPixels called on undefined image 1 (valid values are 0 - 0", TakeError());
    // RGBA32 takes part in the single pixel and block calls but is no target for a screen read.
    Texture2D* rgba = NewTexture(8, 8, kTexFormatRGBA32);
    rgba->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ("Unsupported image format - the texture needs to be ARGB32 or RGB24", TakeError());
    // Each refusal above came before the device was asked to read.
    EXPECT_TRUE(m_Device->calls.empty());

    // Outside a frame the screen read is said to be unsafe and still done.
    m_Device->SetInsideFrame(false);
    texture->ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_EQ(
        "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
        TakeError());
    EXPECT_EQ(1u, m_Device->calls.size());
    m_Device->SetInsideFrame(true);

    // Flip turns the written rectangle over in place; the rebuilt chain follows level 0.
    texture->ReadPixels(0, 0, 0, 4, 3, 2, 1, true, true);
    EXPECT_EQ(ColorRGBA32(1, 2, 7, 255), PixelAt(texture, 3, 1));
    EXPECT_EQ(ColorRGBA32(1, 0, 7, 255), PixelAt(texture, 3, 3));
    ColorRGBA32 last;
    // Level 3 of the 8 x 8 chain is the single last pixel. It moves away from the fill value
    // because the rebuild averages the new pixels into it.
    ASSERT_TRUE(texture->GetPixels(0, 0, 1, 1, 3, &last, 0));
    EXPECT_NE(0xCD, last.r);
    EXPECT_EQ(0, m_Device->uploads) << "ReadPixels leaves the upload to Apply";
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DPixelsTest, ResizeApplyAndReadability)
{
    Texture2D* texture = NewTexture(4, 4, kTexFormatRGBA32);
    texture->SetName("Canvas");
    // The last argument says whether the resized texture gets a mip chain.
    EXPECT_FALSE(texture->ResizeWithFormat(8, 8, kTexFormatDXT5, 0));
    EXPECT_EQ("Can't resize to a compressed texture format", TakeError());
    EXPECT_TRUE(texture->ResizeWithFormat(16, 2, kTexFormatRGB24, 1));
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    EXPECT_TRUE(texture->HasMipMap());
    // A resize does not carry the old picture over: the new bytes hold the fill value, and RGB24,
    // having no alpha, reads as 255.
    EXPECT_EQ(ColorRGBA32(0xCD, 0xCD, 0xCD, 255), PixelAt(texture, 15, 1));
    // A zero width is refused without a message. One logged here would still be pending below,
    // where TakeError expects a single error.
    EXPECT_FALSE(texture->ResizeWithFormat(0, 2, kTexFormatRGB24, 0));

    // Applying without mip maps leaves the chain; dropping readability drops the CPU copy.
    texture->SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 1));
    // The first argument rebuilds the mip chain, the second gives up the CPU copy after the
    // upload.
    texture->Apply(false, false);
    EXPECT_EQ(1, m_Device->uploads);
    ColorRGBA32 level1;
    ASSERT_TRUE(texture->GetPixels(0, 0, 1, 1, 1, &level1, 0));
    EXPECT_EQ(0xCD, level1.r);
    texture->Apply(true, false);
    ASSERT_TRUE(texture->GetPixels(0, 0, 1, 1, 1, &level1, 0));
    // Pixel 0 of level 1 averages four pixels, one now 0 and three still 205, which gives about
    // 154. That lies between 0x80 = 128 and 0xCD = 205.
    EXPECT_LT(level1.r, 0xCD);
    EXPECT_GT(level1.r, 0x80);
    // The upload has to come before the CPU copy is dropped, hence a third upload and no pixel
    // data afterwards.
    texture->Apply(false, true);
    EXPECT_EQ(3, m_Device->uploads);
    EXPECT_EQ(nullptr, texture->GetSharedTextureData());
    EXPECT_TRUE(texture->IsUnreloadable());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), texture->GetPixel(0, 0, 0));
    EXPECT_EQ(
        "Texture 'Canvas' is not readable, the texture memory can not be accessed from scripts. You can make "
        "the texture readable in the Texture Import Settings.",
        TakeError());
    EXPECT_FALSE(texture->ResizeWithFormat(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ("Texture is not readable.", TakeError());
}
// The PNG decoded by libpng as RGBA, top row first; its IHDR colour type.
std::vector<UInt8> DecodePNG(const dynamic_array<UInt8>& bytes, int& width, int& height, int& colorType)
{
    // The colour type follows the 8 byte signature, the chunk's length and type (8), width and
    // height (8) and the bit depth (1), so it is byte 25. Shorter input gives -1.
    colorType = bytes.size() > 25 ? bytes[25] : -1;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // Input that libpng rejects gives an empty result and leaves width and height as the caller
    // set them.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<UInt8> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = (int)image.width;
    height = (int)image.height;
    return pixels;
}

// pngcheck's verbose report of the bytes.
std::string CheckPNG(const dynamic_array<UInt8>& bytes)
{
    // mkstemp writes the chosen name over the six X, so the path must be a writable array, not a
    // literal.
    char path[] = "/tmp/orvex-pngcheck-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    // A short write counts as a failure, so a cut file is not reported on.
    const bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    close(fd);
    std::string report;
    // If the write or popen fails, the report stays empty and the caller's search for its text
    // fails. The shell's own complaint about an absent pngcheck lands in the report through 2>&1.
    if (written)
        if (FILE* pipe = popen((std::string("pngcheck -v ") + path + " 2>&1").c_str(), "r"))
        {
            char line[512];
            while (fgets(line, sizeof(line), pipe) != nullptr)
                report += line;
            pclose(pipe);
        }
    // Reached whether or not the check ran, so the temporary file does not stay behind.
    unlink(path);
    return report;
}

TEST_F(Texture2DPixelsTest, EncodeToPNGWritesTheTopRowFirstWithTheFormatsChannels)
{
    Texture2D* texture = NewTexture(3, 2, kTexFormatARGB32);
    std::vector<ColorRGBA32> colors(6);
    // The four channels differ within a pixel, so swapped channels or rows would show: pixel 4 is
    // 40, 104, 196, 160.
    for (int i = 0; i < 6; ++i)
        colors[(size_t)i] = ColorRGBA32((UInt8)(10 * i), (UInt8)(100 + i), (UInt8)(200 - i), (UInt8)(40 * i));
    texture->SetPixels32(0, colors.data(), 6);
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(texture->EncodeToPNG(png));
    const std::string report = CheckPNG(png);
    EXPECT_NE(std::string::npos, report.find("3 x 2 image, 32-bit RGB+alpha")) << report;
    EXPECT_NE(std::string::npos, report.find("No errors")) << report;
    int width = 0, height = 0, colorType = 0;
    const std::vector<UInt8> decoded = DecodePNG(png, width, height, colorType);
    // PNG's colour type 6 is RGB with alpha, and 2 is plain RGB.
    EXPECT_EQ(6, colorType);
    ASSERT_EQ(24u, decoded.size());
    // The file's first row is the texture's top one (stored last).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // File row 0 is stored row 1, so the first decoded pixel is compared with colors[3].
            const ColorRGBA32& c = colors[(size_t)((1 - y) * 3 + x)];
            const UInt8* p = &decoded[(size_t)(y * 3 + x) * 4];
            EXPECT_EQ((std::vector<UInt8>{c.r, c.g, c.b, c.a}), std::vector<UInt8>(p, p + 4))
                << x << "," << y;
        }

    // Alpha8 has alpha and gives RGBA; RGB24 gives RGB. Appended to what the array holds.
    struct Case
    {
        TextureFormat format;
        int colorType;
    };
    for (const Case& c : {Case{kTexFormatAlpha8, 6}, Case{kTexFormatRGB24, 2}})
    {
        Texture2D* other = NewTexture(5, 3, c.format);
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        // A marker byte in front shows that the encoder appends and does not clear the array.
        bytes.push_back(0xAB);
        ASSERT_TRUE(other->EncodeToPNG(bytes));
        EXPECT_EQ(0xAB, bytes[0]);
        dynamic_array<UInt8> file(kMemTempAlloc);
        // libpng expects the signature at the start, so the marker is cut off first.
        file.assign(bytes.begin() + 1, bytes.end());
        // DecodePNG asks for RGBA whatever the file holds, so 5 x 3 pixels give 60 bytes. The
        // stored channels show in the colour type alone.
        EXPECT_EQ(15u * 4, DecodePNG(file, width, height, colorType).size());
        EXPECT_EQ(c.colorType, colorType);
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(Texture2DPixelsTest, EncodeToJPGAndTheEncodersRefusals)
{
    Texture2D* texture = NewTexture(16, 8, kTexFormatRGB24);
    std::vector<ColorRGBA32> grey(128, ColorRGBA32(90, 90, 90, 255));
    texture->SetPixels32(0, grey.data(), 128);
    dynamic_array<UInt8> jpg(kMemTempAlloc);
    // JPEG quality ends at 100; a larger value must still give a proper picture.
    ASSERT_TRUE(texture->EncodeToJPG(jpg, 300));
    ASSERT_GT(jpg.size(), 4u);
    // 0xFF 0xD8 is the marker that starts a JPEG stream.
    EXPECT_EQ(0xFF, jpg[0]);
    EXPECT_EQ(0xD8, jpg[1]);
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_decompress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpg.data(), (unsigned long)jpg.size());
    ASSERT_EQ(JPEG_HEADER_OK, jpeg_read_header(&info, TRUE));
    EXPECT_EQ(16u, info.image_width);
    EXPECT_EQ(8u, info.image_height);
    jpeg_start_decompress(&info);
    std::vector<UInt8> row(16 * 3);
    JSAMPROW pointer = row.data();
    jpeg_read_scanlines(&info, &pointer, 1);
    EXPECT_NEAR(90, row[0], 2);
    // One of the 8 rows was read. jpeg_finish_decompress treats unread rows as an error, so the
    // decoder is aborted.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);

    Texture2D* dxt = NewTexture(8, 8, kTexFormatDXT5);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    EXPECT_FALSE(dxt->EncodeToJPG(bytes, 75));
    EXPECT_EQ("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", TakeError());
    EXPECT_TRUE(
        NamesTexture("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", dxt));
    Texture2D* empty = CreateTexture2DFromCode(kMemBaseObject);
    EXPECT_FALSE(empty->EncodeToPNG(bytes));
    EXPECT_EQ("Unable to retrieve image reference", TakeError());
    // Neither refused encoder added a byte.
    EXPECT_TRUE(bytes.empty());
}
TEST_F(Texture2DPixelsTest, CompressTurnsImageZerosChainIntoDXT)
{
    gGraphicsCaps.hasS3TCCompression = true;
    struct Case
    {
        TextureFormat source;   // uncompressed format
        TextureFormat expected; // DXT5 with alpha, else DXT1
    };
    for (const Case& c : {Case{kTexFormatRGB24, kTexFormatDXT1}, Case{kTexFormatARGB32, kTexFormatDXT5},
                          Case{kTexFormatAlpha8, kTexFormatDXT5}})
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        // Two images: only the first survives.
        ASSERT_TRUE(texture->InitTexture(8, 8, c.source, 1, 2, 0));
        std::vector<ColorRGBA32> colors(64);
        for (int i = 0; i < 64; ++i)
            colors[(size_t)i] = ColorRGBA32((UInt8)(i * 4), 128, (UInt8)(255 - i * 4), 255);
        texture->SetPixels32(0, colors.data(), 64);
        texture->RebuildMipMap();
        // The count is taken just before Compress, which must upload the result itself, once,
        // without a call to Apply.
        const int uploads = m_Device->uploads;
        texture->Compress(false);
        EXPECT_EQ(c.expected, texture->GetTextureFormat());
        EXPECT_EQ(1, texture->GetImageCount());
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_EQ(uploads + 1, m_Device->uploads);
        std::vector<ColorRGBA32> decoded(64);
        ASSERT_TRUE(texture->GetPixels32(0, decoded.data(), 64));
        if (c.source == kTexFormatRGB24)
        {
            // A block's red values run from i to i + 108. Four colours 36 apart, such as 0, 36, 72
            // and 108, leave a pixel of 12 or 96 at most 12 away from the nearest one.
            for (int i = 0; i < 64; ++i)
                EXPECT_NEAR(colors[(size_t)i].r, decoded[(size_t)i].r, 12) << i;
        }
        // Level 3 (1 x 1) is compressed too: one whole block.
        std::vector<ColorRGBA32> last(16);
        ASSERT_TRUE(texture->GetPixels32(3, last.data(), 16));
        if (c.source != kTexFormatAlpha8)
        {
            // Green is 128 in each source pixel, so averaging keeps it at 128 down to the last
            // level. Alpha8 stores no green to compare.
            EXPECT_NEAR(128, last[0].g, 8);
        }
    }
    EXPECT_TRUE(s_Errors.empty());

    // Already compressed, or a device without DXT: left as it is. Not readable: said.
    Texture2D* dxt = NewTexture(8, 8, kTexFormatDXT1);
    dxt->Compress(true);
    EXPECT_EQ(kTexFormatDXT1, dxt->GetTextureFormat());
    gGraphicsCaps.hasS3TCCompression = false;
    Texture2D* plain = NewTexture(8, 8, kTexFormatRGB24);
    plain->Compress(true);
    EXPECT_EQ(kTexFormatRGB24, plain->GetTextureFormat());
    EXPECT_TRUE(s_Errors.empty());
    plain->SetName("Locked");
    plain->SetIsReadable(false);
    // DXT support is still off here, yet the message appears: readability is looked at before the
    // device's abilities.
    plain->Compress(false);
    EXPECT_EQ(
        "Texture 'Locked' is not readable, Compress will not work. You can make the texture readable in the "
        "Texture Import Settings.",
        TakeError());
    EXPECT_EQ(kTexFormatRGB24, plain->GetTextureFormat());
}
} // namespace
