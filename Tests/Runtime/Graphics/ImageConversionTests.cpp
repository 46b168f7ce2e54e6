/*
 * Tests encoding images to PNG and JPEG and loading such files into textures. Results are checked
 * against independent readers and writers, namely libpng, libjpeg and the pngcheck tool, so an
 * error shared by the engine's encoder and decoder cannot hide. Engine pixels are stored bottom
 * row first while files run from the top, hence the many row flips. The loading tests share a
 * fixture with an upload-recording device and DXT support switched on, and they expect undecodable
 * input to yield a fixed fallback picture. Noise is seeded, so the inputs repeat from run to run.
 */
#include "Runtime/Graphics/ImageConversion.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
// After stdio: the JPEG library's header needs FILE and size_t declared.
#include <jpeglib.h>

namespace
{
typedef std::vector<UInt8> Bytes;

Bytes ToBytes(const dynamic_array<UInt8>& array)
{
    return Bytes(array.begin(), array.end());
}

// libpng calls this for each piece of output. The I/O pointer is the Bytes object that WritePNG
// registered.
void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    Bytes* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// A PNG of any layout, written by libpng: rows top first in the file's own sample format.
struct PNGLayout
{
    int width, height, bitDepth, colorType;
    bool interlaced;
    Bytes rows;                     // packed samples, top row first
    std::vector<png_color> palette; // for palette images
    Bytes paletteAlpha;             // tRNS of palette images
    // -1 means no transparent grey, since 0 is itself a valid grey level.
    int transparentGrey = -1;       // tRNS of grey images
    double gamma = 0;               // gAMA when positive
};

// The rows must fill the whole picture, because the row size is found by dividing them by the
// height. Sixteen-bit samples are given high byte first, as PNG stores them.
Bytes WritePNG(const PNGLayout& layout)
{
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. The writer
    // is freed and the test fails with an empty result.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return Bytes();
    }
    png_set_write_fn(png, &bytes, AppendToVector, nullptr);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), (int)layout.palette.size());
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), (int)layout.paletteAlpha.size(), nullptr);
    if (layout.transparentGrey >= 0)
    {
        png_color_16 grey = {};
        grey.gray = (png_uint_16)layout.transparentGrey;
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    if (layout.gamma > 0)
        png_set_gAMA(png, info, layout.gamma);
    // Writes the chunks before the pixels, so palette, transparency and gamma must all have been
    // set by now.
    png_write_info(png, info);
    // The 16-bit RGB case has 12 bytes in 2 rows, so 6 a row; the 1-bit case packs 8 pixels into a
    // single byte.
    const size_t rowBytes = layout.rows.size() / layout.height;
    std::vector<png_bytep> rows;
    // libpng wants non-const row pointers but only reads through them when writing.
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(&layout.rows[y * rowBytes]));
    // Runs all the passes of an interlaced picture itself, so the rows are supplied the same way
    // in both cases.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// libpng's own reading of a PNG: RGBA pixels, top row first, and the header's colour type.
struct DecodedPNG
{
    int width = 0, height = 0, colorType = -1;
    Bytes rgba;
};
// Uses libpng's simplified reader. On failure the colour type stays -1 and the size 0, which no
// expected picture matches.
DecodedPNG ReadPNG(const Bytes& bytes)
{
    DecodedPNG decoded;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return decoded;
    // Asking for RGBA makes libpng fill in alpha 255 for files without any, which is why the RGB
    // cases expect that value.
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        return decoded;
    decoded.width = (int)image.width;
    decoded.height = (int)image.height;
    // Signature 8, chunk length 4 and chunk type 4 put the width at byte 16. Height follows at 20,
    // the bit depth at 24 and the colour type at 25.
    decoded.colorType = bytes[25]; // the header chunk's colour type byte
    return decoded;
}

// pngcheck -v's report of a PNG, written to a temporary file; empty when it finds a fault.
std::string PngCheck(const Bytes& bytes)
{
    std::string path = testing::TempDir() + "orvex-pngcheck-XXXXXX";
    // mkstemp replaces the six X characters in place, so it needs the string's writable storage.
    const int fd = mkstemp(&path[0]);
    EXPECT_GE(fd, 0);
    EXPECT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    close(fd);
    std::string report;
    // Standard error is merged into the pipe, so a complaint shows up in the report too.
    FILE* pipe = popen(("pngcheck -v " + path + " 2>&1").c_str(), "r");
    char line[512];
    while (pipe != nullptr && fgets(line, sizeof(line), pipe) != nullptr)
        report += line;
    // pclose waits for the tool to end and gives its exit status, so the file can be removed right
    // after. A pipe that never opened counts as a failure.
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    unlink(path.c_str());
    EXPECT_EQ(0, status) << report;
    return status == 0 ? report : std::string();
}

struct DecodedJPEG
{
    int width = 0, height = 0;
    Bytes rgb; // top row first
};
// Suits well-formed files only: libjpeg's standard error handler ends the process on a fatal
// error.
DecodedJPEG ReadJPEG(const Bytes& bytes)
{
    DecodedJPEG decoded;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be set before the decompressor is created, since creation may
    // already report through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default output format, so the override goes after it and before
    // decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    decoded.width = (int)info.output_width;
    decoded.height = (int)info.output_height;
    decoded.rgb.resize((size_t)decoded.width * decoded.height * 3);
    while (info.output_scanline < info.output_height)
    {
        // jpeg_read_scanlines advances output_scanline, so the row address is worked out afresh
        // each time round.
        JSAMPROW row = &decoded.rgb[(size_t)info.output_scanline * decoded.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform.
Bytes NoiseBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (UInt8& b : bytes)
        b = (UInt8)random();
    return bytes;
}

// The fallback question mark, stored bottom row first, as RGB24.
Bytes FallbackPixels()
{
    const char* rows[8] = {"WWRRRRWW", "WRRWWRRW", "WRRWWRRW", "WWWWRRWW",
                           "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWRRWWW"};
    Bytes pixels;
    // The strings are drawn top row first; walking y from 7 down to 0 gives the stored order. Red
    // is 255 for both letters, and R clears green and blue.
    for (int y = 7; y >= 0; --y)
        for (int x = 0; x < 8; ++x)
        {
            pixels.push_back(255);
            pixels.push_back(rows[y][x] == 'R' ? 0 : 255);
            pixels.push_back(rows[y][x] == 'R' ? 0 : 255);
        }
    return pixels;
}

// Records the format and mip count of each upload, so the length of either list is the number of
// uploads.
class UploadCountingDevice : public RecordingGfxDevice
{
  public:
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char*, int, int width, int height,
                         TextureFormat format, int mipCount, unsigned, TextureUsageMode,
                         TextureColorSpace) override
    {
        formats.push_back(format);
        mipCounts.push_back(mipCount);
    }
    std::vector<int> formats, mipCounts;
};

class ImageConversionTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // The class is installed before the base fixture sets up, and its registration is cleared
        // after the base has torn down.
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        // Saved so that TearDown can undo the overrides below and those a test makes itself.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.hasS3TCCompression = true;
        gGraphicsCaps.maxTextureSize = 4096;
        m_Device = ORVEX_NEW(UploadCountingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gGraphicsCaps = m_SavedCaps;
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    static Texture2D* NewTexture(int width, int height, TextureFormat format, int flags = 0)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, 0));
        return texture;
    }
    // Covers the first mip level only: row bytes times data height.
    static Bytes Pixels(Texture2D* texture)
    {
        const UInt8* data = texture->GetRawImageData();
        return Bytes(data, data + (size_t)texture->GetRowBytes() * texture->GetDataHeight());
    }

    GraphicsCaps m_SavedCaps;
    UploadCountingDevice* m_Device = nullptr;
};

TEST(ImageConversion, PNGsHoldTheImageTopRowFirstInRGBOrRGBA)
{
    struct Case
    {
        TextureFormat format;
        int colorType;                   // the PNG's, 2 RGB or 6 RGBA
        const char* check;               // in pngcheck's report
        std::vector<UInt8> storedPixels; // 3 x 2, bottom row first
        std::vector<UInt8> expectedRGBA; // libpng's reading, top row first
    };
    // In the ARGB32 case the first stored pixel, 255 1 2 3, is alpha then colour. It reads back as
    // 1 2 3 255 at the start of the second row, because storage begins at the bottom. Alpha8 gives
    // black with the stored values as alpha.
    const Case cases[] = {
        {kTexFormatARGB32,
         6,
         "32-bit RGB+alpha",
         {255, 1, 2, 3, 128, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33},
         {11, 12, 13, 10, 21, 22, 23, 20, 31, 32, 33, 30, 1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0}},
        {kTexFormatAlpha8, 6, "32-bit RGB+alpha", {1, 2, 3, 4, 5, 6}, {0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6,
                                                                       0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {kTexFormatRGB24,
         2,
         "24-bit RGB",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // The image reference needs writable memory, and the cases are const.
        Bytes stored = c.storedPixels;
        ImageReference image(3, 2, GetRowBytesFromWidthAndFormat(3, c.format), c.format, stored.data());
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, bytes));
        EXPECT_EQ(4096u, bytes.capacity()) << "a small PNG fits the first reservation";
        const Bytes png = ToBytes(bytes);
        const std::string report = PngCheck(png);
        EXPECT_NE(report.find(c.check), std::string::npos) << report;
        EXPECT_NE(report.find("3 x 2 image"), std::string::npos) << report;
        const DecodedPNG decoded = ReadPNG(png);
        EXPECT_EQ(c.colorType, decoded.colorType);
        EXPECT_EQ(c.expectedRGBA, decoded.rgba);

        // Appending keeps what the array held.
        dynamic_array<UInt8> more(kMemTempAlloc);
        more.push_back(0x42);
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, more));
        EXPECT_EQ(0x42, more[0]);
        // The same PNG must begin at index 1, so the encoder writes behind existing content and
        // does not depend on starting at 0.
        EXPECT_EQ(png, Bytes(more.begin() + 1, more.end()));
    }

    Bytes rgb = cases[2].storedPixels;
    dynamic_array<UInt8> empty(kMemTempAlloc);
    // A zero width is refused before anything is appended.
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageReference(0, 2, 0, kTexFormatRGB24, rgb.data()), empty));
    EXPECT_TRUE(empty.empty());
}

class ImageConversionFileTest : public FileSystemTest
{
};

TEST_F(ImageConversionFileTest, PNGFilesHoldTheBufferEncodersBytes)
{
    const std::string path = Path("picture.png");
    // 18 bytes are 3 x 2 pixels of 3 bytes, so a row takes the 9 passed below.
    Bytes rgb = NoiseBytes(18, 2);
    ImageReference image(3, 2, 9, kTexFormatRGB24, rgb.data());
    ASSERT_TRUE(ConvertImageToPNGFile(image, path));
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToPNGBuffer(image, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadText(path));
    // An image without pixels writes nothing.
    const std::string none = Path("none.png");
    // The pointer is null although the size is valid. The file must not even be created, which
    // ReadText shows as "<missing>".
    EXPECT_FALSE(ConvertImageToPNGFile(ImageReference(3, 2, 9, kTexFormatRGB24, nullptr), none));
    EXPECT_EQ("<missing>", ReadText(none));
}

TEST(ImageConversion, LargePNGsGrowTheArrayAndStayExact)
{
    const int size = 300;
    // 360,000 bytes of noise hardly compress, so the result outgrows the first 4096-byte
    // reservation many times over.
    Bytes pixels = NoiseBytes((size_t)size * size * 4, 5);
    ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToPNGBuffer(image, bytes));
    EXPECT_GT(bytes.size(), 4096u * 3);
    const DecodedPNG decoded = ReadPNG(ToBytes(bytes));
    ASSERT_EQ(size, decoded.height);
    // Row y of the file is stored row size - 1 - y. PNG is lossless, so the bytes must be
    // identical.
    for (int y = 0; y < size; ++y)
        ASSERT_EQ(0, memcmp(&decoded.rgba[(size_t)y * size * 4], &pixels[(size_t)(size - 1 - y) * size * 4],
                            size * 4))
            << "row " << y;
}

TEST(ImageConversion, JPEGsDropAlphaKeepColoursAndReportLibraryErrors)
{
    // 16 x 8 ARGB32: the left half red, the right half blue; alpha varies. The bottom stored row
    // is white: it must come out as the JPEG's last row.
    const int width = 16, height = 8;
    Bytes argb((size_t)width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            UInt8* p = &argb[((size_t)y * width + x) * 4];
            const bool white = y == 0;
            // Alpha climbs from 0 to 240 across each row; if it leaked into the colours, the left
            // and right samples would miss their values.
            p[0] = (UInt8)(x * 16);
            p[1] = white ? 255 : x < 8 ? 220 : 10;
            p[2] = white ? 255 : 20;
            p[3] = white ? 255 : x < 8 ? 30 : 230;
        }
    ImageReference image(width, height, width * 4, kTexFormatARGB32, argb.data());
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToJPGBuffer(image, bytes, 95));
    const DecodedJPEG decoded = ReadJPEG(ToBytes(bytes));
    ASSERT_EQ(width, decoded.width);
    ASSERT_EQ(height, decoded.height);
    // Columns 2 and 13 lie well inside their halves, away from the colour edge at 8. The tolerance
    // of 16 is needed because JPEG is lossy and the white row shares the same 8 x 8 blocks.
    const UInt8* topLeft = &decoded.rgb[((size_t)3 * width + 2) * 3];
    const UInt8* topRight = &decoded.rgb[((size_t)3 * width + 13) * 3];
    EXPECT_NEAR(topLeft[0], 220, 16);
    EXPECT_NEAR(topRight[2], 230, 16);
    const UInt8* last = &decoded.rgb[((size_t)(height - 1) * width + 4) * 3];
    const UInt8* first = &decoded.rgb[4 * 3];
    // White sums to 765, above the limit of 600, while the red half sums to about 220 + 20 + 30 =
    // 270, below 450. A picture written upside down fails both checks.
    EXPECT_GT(last[0] + last[1] + last[2], 3 * 200);
    EXPECT_LT(first[0] + first[1] + first[2], 3 * 150);

    // Noise past the 65535-byte staging buffer flushes it whole and keeps the stream intact; a
    // lower quality is smaller.
    const int side = 320;
    Bytes noise = NoiseBytes((size_t)side * side * 3, 9);
    for (size_t i = 0; i < noise.size(); i += 3) // grey: chroma subsampling leaves it alone
        noise[i + 1] = noise[i + 2] = noise[i];
    ImageReference noisy(side, side, side * 3, kTexFormatRGB24, noise.data());
    dynamic_array<UInt8> high(kMemTempAlloc), low(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToJPGBuffer(noisy, high, 100));
    ASSERT_TRUE(ConvertImageToJPGBuffer(noisy, low, 10));
    // More than 131,070 bytes, so the staging buffer must have been filled and emptied more than
    // once.
    EXPECT_GT(high.size(), 65535u * 2);
    EXPECT_LT(low.size(), high.size());
    const DecodedJPEG decodedNoise = ReadJPEG(ToBytes(high));
    ASSERT_EQ(side, decodedNoise.height);
    // Sums the first decoded row's distance to the last and to the first stored row. The right row
    // must be ten times closer, a margin that leaves room for compression loss.
    int toLast = 0, toFirst = 0;
    for (int x = 0; x < side * 3; ++x)
    {
        toLast += std::abs(decodedNoise.rgb[x] - noise[(size_t)(side - 1) * side * 3 + x]);
        toFirst += std::abs(decodedNoise.rgb[x] - noise[x]);
    }
    EXPECT_LT(toLast * 10, toFirst) << "the first JPEG row is the last stored row";

    // Wider than the library takes: its error comes back as false instead of ending the process.
    Bytes wide((size_t)70000 * 3, 7);
    dynamic_array<UInt8> refused(kMemTempAlloc);
    EXPECT_FALSE(ConvertImageToJPGBuffer(ImageReference(70000, 1, 70000 * 3, kTexFormatRGB24, wide.data()),
                                         refused, 75));
}

TEST_F(ImageConversionTest, PNGLayoutsDecodeToARGB32BottomRowFirst)
{
    struct Case
    {
        const char* what;
        PNGLayout layout;
        Bytes expectedARGB; // bottom row first
    };
    std::vector<Case> cases;
    // Grey 200 is declared transparent and gets alpha 0; grey 10 stays opaque.
    cases.push_back({"grey with a transparent grey",
                     {2, 1, 8, PNG_COLOR_TYPE_GRAY, false, {10, 200}, {}, {}, 200},
                     {255, 10, 10, 10, 0, 200, 200, 200}});
    // The transparency list has one entry, so palette index 0 gets alpha 128 and index 1, having
    // none, is opaque.
    cases.push_back({"palette with alpha",
                     {2, 1, 8, PNG_COLOR_TYPE_PALETTE, false, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {128}},
                     {128, 1, 2, 3, 255, 4, 5, 6}});
    // 0xA0 is binary 10100000, so the first and third pixels are white and the rest black; a set
    // bit has to widen to 255, not stay 1.
    cases.push_back({"1-bit grey",
                     {8, 1, 1, PNG_COLOR_TYPE_GRAY, false, {0xA0}},
                     {255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0,
                      255, 0,   0,   0,   255, 0, 0, 0, 255, 0,   0,   0,   255, 0, 0, 0}});
    // Each sample keeps its high byte, so 0x1234 becomes 0x12. The second row, FFFF 0000 8000,
    // comes first in the expected pixels.
    cases.push_back({"16-bit RGB",
                     {1,
                      2,
                      16,
                      PNG_COLOR_TYPE_RGB,
                      false,
                      {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0}},
                     {255, 0xFF, 0x00, 0x80, 255, 0x12, 0x56, 0x9A}});
    cases.push_back(
        {"grey and alpha", {1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, {77, 99}}, {99, 77, 77, 77}});
    // Interlaced RGBA: seven passes over a 5 x 5 picture.
    PNGLayout interlaced = {5, 5, 8, PNG_COLOR_TYPE_RGBA, true, NoiseBytes(100, 11)};
    Bytes interlacedARGB;
    for (int y = 4; y >= 0; --y)
        for (int x = 0; x < 5; ++x)
        {
            // Moves alpha to the front of each pixel and, with y counting down, puts the bottom
            // row first.
            const UInt8* p = &interlaced.rows[(y * 5 + x) * 4];
            interlacedARGB.insert(interlacedARGB.end(), {p[3], p[0], p[1], p[2]});
        }
    cases.push_back({"interlaced RGBA", interlaced, interlacedARGB});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts with a different size and format, so the load has to replace both.
        Texture2D* texture = NewTexture(4, 4, kTexFormatRGB24);
        const Bytes png = WritePNG(c.layout);
        ASSERT_TRUE(
            LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageUncompressed, false));
        EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
        EXPECT_EQ(c.layout.width, texture->GetDataWidth());
        EXPECT_EQ(c.layout.height, texture->GetDataHeight());
        EXPECT_EQ(c.expectedARGB, Pixels(texture));
    }
    EXPECT_LE(cases.size(), m_Device->formats.size()) << "each load uploads";

    // A gamma chunk is corrected for a screen gamma of 2.0: v' = v ^ (1 / (gamma * 2.0)).
    PNGLayout withGamma = {3, 1, 8, PNG_COLOR_TYPE_GRAY, false, {0, 128, 255}};
    withGamma.gamma = 1 / 2.2;
    const Bytes png = WritePNG(withGamma);
    Texture2D* texture = NewTexture(3, 1, kTexFormatARGB32);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageUncompressed, false));
    const Bytes pixels = Pixels(texture);
    EXPECT_EQ(0, pixels[1]);
    // The exponent is 2.2 / 2.0 = 1.1, so 128 comes out near 119.5. The ends, 0 and 255, stay put.
    // Indices 1, 5 and 9 are the red bytes of the ARGB pixels.
    EXPECT_NEAR(pixels[5], 255 * std::pow(128 / 255.0, 2.2 / 2.0), 1.0);
    EXPECT_EQ(255, pixels[9]);
}

TEST_F(ImageConversionTest, JPEGsDecodeToRGB24AndTexturesOfTheSameShapeKeepTheirStorage)
{
    // Red falls row by row; 40 rows are two and a half of the decoder's row batches. Both the
    // writer and the reader take the bottom row first, so the rows come back where they were.
    const int kWidth = 16, kHeight = 40;
    Bytes rgb((size_t)kWidth * kHeight * 3);
    // i / 3 / kWidth is the row, so red runs from 200 down to 200 - 39 * 4 = 44 and never wraps
    // below zero.
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = (UInt8)(200 - i / 3 / kWidth * 4), rgb[i + 1] = 100, rgb[i + 2] = 50;
    dynamic_array<UInt8> jpeg(kMemTempAlloc);
    ASSERT_TRUE(ConvertImageToJPGBuffer(
        ImageReference(kWidth, kHeight, kWidth * 3, kTexFormatRGB24, rgb.data()), jpeg, 90));

    // Begins as a compressed texture, which an uncompressed load has to turn into RGB24.
    Texture2D* texture = NewTexture(2, 2, kTexFormatDXT5);
    ASSERT_TRUE(
        LoadMemoryBufferIntoTexture(*texture, jpeg.data(), jpeg.size(), kLoadImageUncompressed, false));
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    ASSERT_EQ(kWidth, texture->GetDataWidth());
    ASSERT_EQ(kHeight, texture->GetDataHeight());
    const Bytes pixels = Pixels(texture);
    for (size_t i = 0; i < pixels.size(); i += 3)
    {
        const int row = (int)(i / 3 / kWidth);
        // One batch of 16 rows out of place would shift red by 64, far beyond the tolerance of 4
        // for compression loss.
        ASSERT_NEAR(pixels[i], 200 - row * 4, 4) << "row " << row;
        ASSERT_NEAR(pixels[i + 1], 100, 4);
        ASSERT_NEAR(pixels[i + 2], 50, 4);
    }

    // A texture without pixels yet takes the picture's.
    Texture2D* fresh = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*fresh, jpeg.data(), jpeg.size(), kLoadImageUncompressed, false));
    EXPECT_EQ(kWidth, fresh->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, fresh->GetTextureFormat());

    // Same size and format again: the pixels change in place.
    const SharedTextureData* storage = texture->GetSharedTextureData();
    ASSERT_TRUE(
        LoadMemoryBufferIntoTexture(*texture, jpeg.data(), jpeg.size(), kLoadImageUncompressed, false));
    // An equal pointer shows that the storage was reused, not replaced by an equal one.
    EXPECT_EQ(storage, texture->GetSharedTextureData());
}

TEST_F(ImageConversionTest, AnythingThatDoesNotDecodeGivesTheQuestionMark)
{
    const PNGLayout layout = {4, 4, 8, PNG_COLOR_TYPE_RGBA, false, NoiseBytes(64, 3)};
    const Bytes png = WritePNG(layout);
    Bytes scrambled = png;
    // The signature takes 8 bytes, the header chunk 25, and the next chunk's length and type 8, so
    // the data starts at 41. Stopping 12 bytes early spares the end chunk.
    for (size_t i = 41; i + 12 < scrambled.size(); ++i) // the compressed pixels, not the header
        scrambled[i] ^= 0x5A;
    Bytes huge = png;
    huge[16] = 0, huge[17] = 1, huge[18] = 0, huge[19] = 0; // width 65536, header checksum now wrong
    dynamic_array<UInt8> jpeg(kMemTempAlloc);
    Bytes grey(64 * 3, 100);
    ConvertImageToJPGBuffer(ImageReference(8, 8, 24, kTexFormatRGB24, grey.data()), jpeg, 75);
    Bytes jpegTooLarge = ToBytes(jpeg);
    // FF C0 opens the baseline frame header. Two length bytes and one precision byte follow, so
    // the height is at offset 5 and the width at 7.
    for (size_t i = 2; i + 9 < jpegTooLarge.size(); ++i)
        if (jpegTooLarge[i] == 0xFF && jpegTooLarge[i + 1] == 0xC0)
        {
            // 0xFDE8 is 65000, a size libjpeg itself accepts, so the refusal has to come from the
            // loader. The RGB pixels would need about 12.7 billion bytes, more than 32 bits can
            // count.
            jpegTooLarge[i + 5] = 0xFD, jpegTooLarge[i + 6] = 0xE8; // height 65000
            jpegTooLarge[i + 7] = 0xFD, jpegTooLarge[i + 8] = 0xE8; // width 65000
            break;
        }
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Covers input that is cut before, at and after the point where the file type can be told, and
    // data that is recognised but fails later.
    const Case cases[] = {
        {"empty", Bytes()},
        {"0xFF junk", Bytes{0xFF, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"7 bytes of PNG", Bytes(png.begin(), png.begin() + 7)},
        {"neither kind", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"scrambled PNG pixels", scrambled},
        {"PNG with a damaged header", huge},
        {"JPEG claiming 65000 x 65000", jpegTooLarge},
        {"JPEG start marker only", Bytes{0xFF, 0xD8}},
    };
    const Bytes fallback = FallbackPixels();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The texture has mipmaps and the load asks for DXT, yet the fallback must come out as
        // plain 8 x 8 RGB24 without mipmaps.
        Texture2D* texture = NewTexture(16, 16, kTexFormatARGB32, 1);
        // The load reports true for the fallback as well, so the return value does not tell
        // whether the file decoded.
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, c.bytes.empty() ? nullptr : c.bytes.data(),
                                                c.bytes.size(), kLoadImageDXTCompress, false));
        EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(8, texture->GetDataHeight());
        EXPECT_FALSE(texture->HasMipMap());
        EXPECT_EQ(fallback, Pixels(texture));
    }
}

TEST_F(ImageConversionTest, CutOrCorruptFilesNeverReachBeyondTheirBytes)
{
    // Every cut and a flipped byte at every offset: each load ends in a picture or the fallback
    // (the sanitizer build checks that nothing reads outside the bytes or uninitialised memory).
    const PNGLayout layout = {6, 5, 8, PNG_COLOR_TYPE_RGB, true, NoiseBytes(90, 4)};
    const Bytes png = WritePNG(layout);
    dynamic_array<UInt8> jpegArray(kMemTempAlloc);
    Bytes noise = NoiseBytes(24 * 16 * 3, 8);
    ASSERT_TRUE(
        ConvertImageToJPGBuffer(ImageReference(24, 16, 72, kTexFormatRGB24, noise.data()), jpegArray, 80));
    const Bytes jpeg = ToBytes(jpegArray);
    // One texture serves all loads, so each starts from the size and format that the previous one
    // left.
    Texture2D* texture = NewTexture(4, 4, kTexFormatARGB32);
    for (const Bytes* file : {&png, &jpeg})
        for (size_t i = 1; i < file->size(); ++i)
        {
            // A separate copy of just i bytes, so a read past the cut leaves the allocation
            // instead of landing in the rest of the file.
            Bytes cut(file->begin(), file->begin() + i);
            // i % 3 takes the cuts through the compression modes in turn.
            ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, cut.data(), cut.size(),
                                                    (LoadImageCompression)(i % 3), false));
            Bytes flipped = *file;
            // Xor with a non-zero value is certain to change the byte.
            flipped[i] ^= 0xA5;
            ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, flipped.data(), flipped.size(),
                                                    kLoadImageUncompressed, false));
            ASSERT_NE(nullptr, texture->GetRawImageData()) << "flipped at " << i;
        }
}

TEST_F(ImageConversionTest, CompressionMakesPNGsDXT5AndJPEGsDXT1WithTheirMipChains)
{
    const int size = 16;
    PNGLayout layout = {size, size, 8, PNG_COLOR_TYPE_RGBA, false, NoiseBytes(size * size * 4, 21)};
    const Bytes png = WritePNG(layout);
    dynamic_array<UInt8> jpeg(kMemTempAlloc);
    // Built from the same noise; the alpha is dropped, which is why the JPEG can use DXT1 while
    // the PNG needs DXT5.
    ASSERT_TRUE(ConvertImageToJPGBuffer(
        ImageReference(size, size, size * 4, kTexFormatRGBA32, layout.rows.data()), jpeg, 90));
    struct Case
    {
        const char* what;
        const UInt8* data;
        size_t size;
        LoadImageCompression compression;
        TextureFormat expected;
    };
    const Case cases[] = {
        {"PNG fast", png.data(), png.size(), kLoadImageDXTCompress, kTexFormatDXT5},
        {"PNG dithered", png.data(), png.size(), kLoadImageDXTCompressDithered, kTexFormatDXT5},
        {"JPEG fast", jpeg.data(), jpeg.size(), kLoadImageDXTCompress, kTexFormatDXT1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* texture = NewTexture(4, 4, kTexFormatRGB24, 1);
        // Cleared after the texture is created, so the single entry expected below is the load's
        // one upload, already in the compressed format.
        m_Device->formats.clear();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, c.data, c.size, c.compression, false));
        ASSERT_EQ(c.expected, texture->GetTextureFormat());
        ASSERT_TRUE(texture->HasMipMap());
        EXPECT_EQ(std::vector<int>{c.expected}, m_Device->formats);

        // Each level is the compression of the same load uncompressed, mip-mapped as RGBA32.
        Texture2D* plain = NewTexture(4, 4, kTexFormatRGB24, 1);
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*plain, c.data, c.size, kLoadImageUncompressed, false));
        // The mip chain is built here from uncompressed pixels, because the loader must shrink
        // first and compress each level afterwards; shrinking compressed data would give other
        // blocks.
        Image rgba(size, size, kTexFormatRGBA32);
        ASSERT_TRUE(plain->ExtractImage(&rgba, 0));
        Bytes chain(CalculateImageMipMapSize(size, size, kTexFormatRGBA32));
        memcpy(chain.data(), rgba.GetImageData(), (size_t)size * size * 4);
        CreateMipMap(chain.data(), size, size, 1, kTexFormatRGBA32);
        const bool dxt5 = c.expected == kTexFormatDXT5;
        const UInt8* blocks = texture->GetRawImageData();
        for (int level = 0; level < texture->CountDataMipmaps(); ++level)
        {
            // The side halves from 16 to 8, 4, 2 and 1, and is held at 1 at least.
            const int side = std::max(size >> level, 1);
            // DXT stores 4 x 4 blocks, so the 2 x 2 and 1 x 1 levels still fill a whole one: 16
            // bytes in DXT5, 8 in DXT1.
            Bytes expected(CalculateImageSize(side, side, c.expected));
            FastCompressImage(
                side, side, chain.data() + CalculateMipMapOffset(size, size, kTexFormatRGBA32, level),
                expected.data(), expected.size(), dxt5, c.compression == kLoadImageDXTCompressDithered);
            EXPECT_EQ(0,
                      memcmp(expected.data(), blocks + CalculateMipMapOffset(size, size, c.expected, level),
                             expected.size()))
                << "level " << level;
        }
    }

    // Without DXT on the device the loads stay uncompressed.
    gGraphicsCaps.hasS3TCCompression = false;
    Texture2D* texture = NewTexture(4, 4, kTexFormatRGB24);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageDXTCompress, false));
    // Each kind of file falls back to its own uncompressed format, ARGB32 for PNG and RGB24 for
    // JPEG, even though compression was requested.
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, jpeg.data(), jpeg.size(), kLoadImageDXTCompressDithered,
                                            false));
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
}

TEST_F(ImageConversionTest, MakingNoLongerReadableDropsTheCPUCopyForGood)
{
    const PNGLayout layout = {2, 2, 8, PNG_COLOR_TYPE_RGB, false, NoiseBytes(12, 1)};
    const Bytes png = WritePNG(layout);
    Texture2D* texture = NewTexture(2, 2, kTexFormatARGB32);
    // Set explicitly, so that the false below can only be the work of the load's last argument.
    texture->SetIsReadable(true);
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageUncompressed, true));
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    // The pixels still reach the device, and in a single upload, although the CPU copy is gone.
    EXPECT_EQ(1u, m_Device->formats.size());
}
} // namespace
