// Run-time DXT compression and the PNG and JPEG coders beside reference libraries:
// FastCompressImage (DXT1 and DXT5, normal and high quality) of 1024 x 1024 photo-like and gradient
// images beside stb_dxt's stb_compress_dxt_block over the same tiles (normal and high quality), the
// same work as our high quality mode made from stb_dxt's own block steps (StbDither, below) and
// libsquish's range fit, each reporting the PSNR of its blocks as libsquish decodes them; PNG
// encoding (zlib level 1) and decoding of a 1024 x 1024 RGBA32 image beside libspng (and decoding
// beside a plain png_read_image with the same transforms); JPEG encoding and decoding at quality 75
// beside TurboJPEG; a 2048 x 2048 JPEG decoded to RGBA through the engine's memory source beside
// libjpeg's jpeg_mem_src.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/JPEGMemsrc.h"
#include "Runtime/Graphics/DXTCompression.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <png.h>
#include <spng.h>
#include <squish.h>
#include <turbojpeg.h>

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// Declared at global scope on purpose: inside the unnamed namespace below it would name a
// different function with internal linkage, and the call in CodecFixture would not link.
void RegisterClass_Texture2D();

namespace
{
// Must be a multiple of 4, since the tile loops below copy whole 4 x 4 blocks without handling a
// partial one at the edge.
const int kDXTSize = 1024;
const int kCodecSize = 1024;
const int kMemSrcSize = 2048;
const int kJPEGQuality = 75;
typedef std::vector<UInt8> Bytes;

// Smooth value noise over a few octaves with hard-edged shapes and grain: the mix of flat areas,
// gradients and edges a photograph has.
Bytes PhotoLikeImage(int size, unsigned seed)
{
    // The output of mt19937 is fixed by the standard, and the numbers are reduced with % instead
    // of a library distribution, so a seed gives the same lattice and grain with any standard
    // library.
    std::mt19937 random(seed);
    // 17 points bound 16 cells. The cell index is wrapped to 0..15, so reading its right and lower
    // neighbours at index + 1 stays inside the lattice.
    const int grid = 17;
    std::vector<float> lattice[3];
    for (std::vector<float>& channel : lattice)
    {
        channel.resize(grid * grid);
        for (float& v : channel)
            v = (float)(random() % 256);
    }
    Bytes pixels((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            UInt8* p = &pixels[((size_t)y * size + x) * 4];
            for (int ch = 0; ch < 3; ++ch)
            {
                float value = 0, weight = 0;
                for (int octave = 1; octave <= 4; octave *= 2)
                {
                    // Position in lattice cells. With size 1024 and x = 100, octave 1 gives
                    // 1.5625, which is cell 1 with a blend of 0.5625 towards cell 2; octave 4
                    // gives 6.25. At x = 1023, octave 4 gives 63.98, which wraps to cell 15.
                    const float fx = (float)x * (grid - 1) * octave / size,
                                fy = (float)y * (grid - 1) * octave / size;
                    const int ix = (int)fx % (grid - 1), iy = (int)fy % (grid - 1);
                    const float tx = fx - std::floor(fx), ty = fy - std::floor(fy);
                    // The channels share three lattices in rotated order: channel 0 reads 1, 2 and
                    // 1 over octaves 1, 2 and 4, while channel 1 reads 2, 0 and 2. This makes the
                    // channels differ yet stay related.
                    const std::vector<float>& l = lattice[(ch + octave) % 3];
                    const float top = l[iy * grid + ix] * (1 - tx) + l[iy * grid + ix + 1] * tx;
                    const float bottom =
                        l[(iy + 1) * grid + ix] * (1 - tx) + l[(iy + 1) * grid + ix + 1] * tx;
                    value += (top * (1 - ty) + bottom * ty) / octave;
                    weight += 1.0f / octave;
                }
                // The octaves weigh 1, 1/2 and 1/4, so dividing by their sum of 1.75 brings the
                // value back to the lattice's range of 0 to 255.
                value /= weight;
                // A disc and a bar with hard edges.
                const int dx = x - size / 3, dy = y - size / 2;
                // The radius is a fifth of the size, about 205 pixels at 1024. Inverting at half
                // strength maps 0..255 to 255..127.5, so the disc is bright whatever lies under
                // it.
                if (dx * dx + dy * dy < size * size / 25)
                    value = 255 - value * 0.5f;
                if (x > size * 2 / 3 && x < size * 2 / 3 + size / 20)
                    value *= 0.3f;
                // Grain of -4 to 4 can push the value past either end, so it is clamped before the
                // cast: converting an out-of-range float to UInt8 is undefined.
                value += (float)(random() % 9) - 4;
                p[ch] = (UInt8)std::min(255.0f, std::max(0.0f, value));
            }
            // The product of sine and cosine lies in -1..1, which keeps alpha within 1..255 and
            // needs no clamp.
            p[3] = (UInt8)(128 + 127 * std::sin(x * 0.01) * std::cos(y * 0.013));
        }
    return pixels;
}

// Dividing by size - 1 makes the ramps reach both ends exactly: at size 1024, x = 1023 gives 255.
// The size must be above 1, or the divisor is zero. Alpha is the mirror of red, so it falls as red
// rises.
Bytes GradientImage(int size)
{
    Bytes pixels((size_t)size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            UInt8* p = &pixels[((size_t)y * size + x) * 4];
            p[0] = (UInt8)(x * 255 / (size - 1));
            p[1] = (UInt8)(y * 255 / (size - 1));
            p[2] = (UInt8)((x + y) * 255 / (2 * size - 2));
            p[3] = (UInt8)(255 - x * 255 / (size - 1));
        }
    return pixels;
}

struct DXTFixture
{
    // The output buffer has room for 16 bytes per block, as DXT5 needs. DXT1 fills the first half,
    // 524288 of 1048576 bytes. The benchmarks share it, so its contents belong to whichever one
    // compressed last.
    Bytes photo, gradient, blocks;
    DXTFixture()
        : photo(PhotoLikeImage(kDXTSize, 1))
        , gradient(GradientImage(kDXTSize))
        , blocks((size_t)(kDXTSize / 4) * (kDXTSize / 4) * 16)
    {
        // The compressor builds its tables on first use: not part of the timing.
        UInt8 block[16];
        CompressDXTBlock(block, photo.data(), true, false);
    }
};

DXTFixture& GetDXTFixture()
{
    // Constructed on the first call, before the caller's timed loop starts, so making the images
    // is not measured.
    static DXTFixture fixture;
    return fixture;
}

// PSNR of the blocks as libsquish decodes them, over the colour channels (and alpha for DXT5).
double SquishPSNR(const Bytes& image, const Bytes& blocks, bool dxt5)
{
    Bytes decoded(image.size());
    squish::DecompressImage(decoded.data(), kDXTSize, kDXTSize, blocks.data(),
                            dxt5 ? squish::kDxt5 : squish::kDxt1);
    double error = 0;
    // DXT1 results are judged on colour alone, because the image's varying alpha is not kept in
    // that format and would swamp the error.
    const int channels = dxt5 ? 4 : 3;
    for (size_t i = 0; i < image.size(); i += 4)
        for (int ch = 0; ch < channels; ++ch)
        {
            const double d = (double)decoded[i + ch] - image[i + ch];
            error += d * d;
        }
    const double mse = error / ((double)image.size() / 4 * channels);
    // A mean squared error of 6.5 gives 10 * log10(65025 / 6.5), about 40 dB. Identical images
    // have an error of 0 and come out as infinity.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The same measure as SquishPSNR, but decoded by the engine. The two results differ through the
// decoders' rounding, not through the blocks.
double RoundingPSNR(const Bytes& image, const Bytes& blocks, bool dxt5)
{
    std::vector<UInt32> decoded(image.size() / 4);
    DecompressNativeTextureFormat(dxt5 ? kTexFormatDXT5 : kTexFormatDXT1, kDXTSize, kDXTSize, blocks.data(),
                                  kDXTSize, kDXTSize, decoded.data());
    double error = 0;
    const int channels = dxt5 ? 4 : 3;
    for (size_t i = 0; i < decoded.size(); ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            // The decoder packs a pixel into 32 bits with red in the lowest byte, so channel ch
            // sits at bit 8 * ch, matching the byte order of the source image.
            const double d = (double)((decoded[i] >> (8 * ch)) & 0xff) - image[i * 4 + ch];
            error += d * d;
        }
    const double mse = error / ((double)decoded.size() * channels);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Used as a template argument, so each benchmark is compiled for one subject and the switch in the
// timed loop tests a constant.
enum DXTSubject
{
    kOrvex,
    kOrvexHighQuality,
    kStb,
    kStbHighQuality,
    kStbDither,
    kSquish,
};

// The packaged stb_dxt has dropped its dithering mode, and its high quality mode refines twice
// instead: neither does the work our high quality mode does (a Floyd-Steinberg pass over the
// block to the 5:6:5 levels, the fit on the dithered pixels, one refinement). StbDither does that
// work with stb_dxt's own steps: the same dithering pass, then its principal-axis fit, index match
// (its projection error) and single refinement on the dithered block, and its alpha block.
struct StbDitherTables
{
    // Entry i holds the level for the value i - 8, so the tables cover -8 to 263. The eight spare
    // entries at both ends absorb the carried error without a separate clamp to 0..255.
    UInt8 quantRB[256 + 16];
    UInt8 quantG[256 + 16];
    StbDitherTables()
    {
        for (int i = 0; i < 256 + 16; ++i)
        {
            const int v = std::min(std::max(i - 8, 0), 255);
            // Rounds to the 5 or 6 bit level, then widens it back to 8 bits by repeating the top
            // bits, as a decoder does. For 100, the 5 bit level is 12 and widens to 99; the 6 bit
            // level is 25 and widens to 101.
            const int r5 = stb__Mul8Bit(v, 31), g6 = stb__Mul8Bit(v, 63);
            quantRB[i] = (UInt8)((r5 << 3) | (r5 >> 2));
            quantG[i] = (UInt8)((g6 << 2) | (g6 >> 4));
        }
    }
};

// Treats red, green and blue as three separate passes over the block. Alpha in dest is left
// untouched, so the caller must have filled it already.
void StbDitherPass(const StbDitherTables& t, UInt8* dest, const UInt8* block)
{
    for (int ch = 0; ch < 3; ++ch)
    {
        const UInt8* bp = block + ch;
        UInt8* dp = dest + ch;
        // Moving the pointer on by 8 lets the table be indexed directly by a value from -8 to 263.
        const UInt8* quant = (ch == 1 ? t.quantG : t.quantRB) + 8;
        // Starts at zero for each block and channel, so no error crosses from one block to the
        // next and blocks can be compressed in any order.
        int above[4] = {0, 0, 0, 0};
        for (int y = 0; y < 4; ++y, bp += 16, dp += 16)
        {
            int left = 0;
            for (int x = 0; x < 4; ++x)
            {
                const int a0 = x > 0 ? above[x - 1] : 0, a1 = above[x], a2 = x < 3 ? above[x + 1] : 0;
                // Floyd-Steinberg seen from the receiving pixel: 7/16 of the error on the left,
                // 3/16 from above right, 5/16 from above and 1/16 from above left. Neighbours
                // outside the block count as 0. The shift rounds down, so a left error of 4
                // carries 1 while -4 carries -2.
                const int carried = (7 * left + 3 * a2 + 5 * a1 + a0) >> 4;
                // These limits are exactly the range the tables cover; a wider one would read
                // outside them.
                const int v = std::min(std::max(bp[x * 4] + carried, -8), 255 + 8);
                dp[x * 4] = quant[v];
                // The error is the source pixel minus the output, without the part carried in.
                left = bp[x * 4] - dp[x * 4];
            }
            // This row's errors become the row above the next one.
            for (int x = 0; x < 4; ++x)
                above[x] = bp[x * 4] - dp[x * 4];
        }
    }
}

void StbDitherCompressBlock(const StbDitherTables& t, UInt8* dest, UInt8* block, bool dxt5)
{
    if (dxt5)
    {
        // DXT5 stores the 8 byte alpha block ahead of the colour block. Alpha is read from the
        // original pixels, starting at byte 3 with a step of 4, since dithering concerns colour
        // alone.
        stb__CompressAlphaBlock(dest, block + 3, 4);
        dest += 8;
    }
    UInt8 dithered[64];
    // Copying the whole block supplies the alpha bytes, which StbDitherPass does not write.
    // Without it they would reach the colour step uninitialised.
    memcpy(dithered, block, sizeof dithered);
    StbDitherPass(t, dithered, block);
    stb__CompressColorBlock(dest, dithered, 0);
}

// stb_dxt over the same tiles, row of tiles by row of tiles.
void StbCompressImage(const UInt8* source, UInt8* destination, bool dxt5, int mode)
{
    UInt8 block[64];
    const size_t rowBytes = (size_t)kDXTSize * 4;
    for (int y = 0; y < kDXTSize; y += 4)
        for (int x = 0; x < kDXTSize; x += 4)
        {
            // Gathers four runs of 16 bytes into one contiguous tile, as the block functions
            // expect. For the tile at x = 8, y = 4, row k = 1 starts at byte 5 * 4096 + 32 =
            // 20512.
            for (int k = 0; k < 4; ++k)
                memcpy(block + k * 16, source + (size_t)(y + k) * rowBytes + (size_t)x * 4, 16);
            stb_compress_dxt_block(destination, block, dxt5 ? 1 : 0, mode);
            // Blocks are packed without gaps in tile order, which is the layout both PSNR
            // functions decode.
            destination += dxt5 ? 16 : 8;
        }
}

// Walks and copies the tiles exactly as StbCompressImage does, so the two differ just in what is
// done per block.
void StbDitherCompressImage(const UInt8* source, UInt8* destination, bool dxt5)
{
    static const StbDitherTables tables;
    UInt8 block[64];
    const size_t rowBytes = (size_t)kDXTSize * 4;
    for (int y = 0; y < kDXTSize; y += 4)
        for (int x = 0; x < kDXTSize; x += 4)
        {
            for (int k = 0; k < 4; ++k)
                memcpy(block + k * 16, source + (size_t)(y + k) * rowBytes + (size_t)x * 4, 16);
            StbDitherCompressBlock(tables, destination, block, dxt5);
            destination += dxt5 ? 16 : 8;
        }
}

template <bool kDXT5, bool kGradient, DXTSubject kSubject> void BM_DXTCompress(benchmark::State& state)
{
    DXTFixture& fixture = GetDXTFixture();
    // A copy, because the squish case below overwrites alpha and the fixture's image is shared
    // with the other benchmarks.
    Bytes image = kGradient ? fixture.gradient : fixture.photo;
    if (!kDXT5 && kSubject == kSquish)
        // squish's DXT1 would make pixels of low alpha transparent; the others drop alpha.
        for (size_t i = 3; i < image.size(); i += 4)
            image[i] = 255;
    Bytes& blocks = fixture.blocks;
    for (auto _ : state)
    {
        switch (kSubject)
        {
        case kOrvex:
        case kOrvexHighQuality:
            FastCompressImage(kDXTSize, kDXTSize, image.data(), blocks.data(), blocks.size(), kDXT5,
                              kSubject == kOrvexHighQuality);
            break;
        case kStb:
        case kStbHighQuality:
            StbCompressImage(image.data(), blocks.data(), kDXT5,
                             kSubject == kStbHighQuality ? STB_DXT_HIGHQUAL : 0);
            break;
        case kStbDither:
            StbDitherCompressImage(image.data(), blocks.data(), kDXT5);
            break;
        case kSquish:
            squish::CompressImage(image.data(), kDXTSize, kDXTSize, blocks.data(),
                                  (kDXT5 ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit);
            break;
        }
        // Together these two calls force the blocks to be treated as read, so the compiler cannot
        // drop the compression as dead work.
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    // Measured against the fixture's untouched image and outside the timed loop. The blocks are
    // those of the last iteration.
    const Bytes& original = kGradient ? fixture.gradient : fixture.photo;
    state.counters["psnr_dB"] = SquishPSNR(original, blocks, kDXT5);
    // libsquish truncates interpolated DXT5 alphas; devices (and our decoder) round them.
    state.counters["psnr_rounded_dB"] = RoundingPSNR(original, blocks, kDXT5);
}

// The family must be a string literal, since the names are formed by joining adjacent literals.
// One use registers six benchmarks, one per DXTSubject value; a new subject needs a line here as
// well as a case in BM_DXTCompress.
#define ORVEX_DXT_FAMILY(dxt5, gradient, family)                                                             \
    BENCHMARK(BM_DXTCompress<dxt5, gradient, kOrvex>)->Name(family "/Orvex")->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_DXTCompress<dxt5, gradient, kOrvexHighQuality>)                                             \
        ->Name(family "/OrvexHighQuality")                                                                   \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK(BM_DXTCompress<dxt5, gradient, kStb>)->Name(family "/Stb")->Unit(benchmark::kMillisecond);     \
    BENCHMARK(BM_DXTCompress<dxt5, gradient, kStbHighQuality>)                                               \
        ->Name(family "/StbHighQuality")                                                                     \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK(BM_DXTCompress<dxt5, gradient, kStbDither>)                                                    \
        ->Name(family "/StbDither")                                                                          \
        ->Unit(benchmark::kMillisecond);                                                                     \
    BENCHMARK(BM_DXTCompress<dxt5, gradient, kSquish>)->Name(family "/Squish")->Unit(benchmark::kMillisecond);

// The flags are DXT5 first, then gradient. Nothing ties them to the name, so the two have to be
// kept in step by hand.
ORVEX_DXT_FAMILY(false, false, "DXT1CompressPhoto1024")
ORVEX_DXT_FAMILY(false, true, "DXT1CompressGradient1024")
ORVEX_DXT_FAMILY(true, false, "DXT5CompressPhoto1024")
ORVEX_DXT_FAMILY(true, true, "DXT5CompressGradient1024")

// --- PNG and JPEG ---

// A device that takes uploads and does nothing, so the loader's own work is what is timed.
class NullUploadDevice : public RecordingGfxDevice
{
  public:
    // Just the 2D upload is emptied; other device calls still go to RecordingGfxDevice.
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char*, int, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
    }
};

struct CodecFixture
{
    Bytes rgba, rgb;          // kCodecSize squared, bottom row first
    Bytes png, jpeg, bigJpeg; // the engine's encodings; bigJpeg is kMemSrcSize squared
    Texture2D* pngTarget = nullptr;
    Texture2D* jpegTarget = nullptr;
    NullUploadDevice* device = nullptr;

    CodecFixture()
        : rgba(PhotoLikeImage(kCodecSize, 2))
    {
        // The object system and the Texture2D class are set up first, because NewTexture creates
        // objects of that class at the end of this constructor.
        BaseObjectManager::StaticInitialize();
        InstallTexture2DClass();
        RegisterClass_Texture2D();
        Object::InitializeAllClasses();
        device = ORVEX_NEW(NullUploadDevice, kMemGfxDevice)();

        rgb.resize((size_t)kCodecSize * kCodecSize * 3);
        // Drops alpha by stepping 4 bytes in the source and 3 in the target: pixel 2 moves from
        // bytes 8..10 to bytes 6..8. The row order stays as it was.
        for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3)
            memcpy(&rgb[j], &rgba[i], 3);
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        if (!ConvertImageToPNGBuffer(RGBAImage(), bytes))
            abort();
        // Copied into a vector because the array is a temporary that ends with the constructor.
        // The competing decoders later read these same bytes, so they work on identical input.
        png.assign(bytes.begin(), bytes.end());
        bytes.clear();
        if (!ConvertImageToJPGBuffer(RGBImage(), bytes, kJPEGQuality))
            abort();
        jpeg.assign(bytes.begin(), bytes.end());
        const Bytes big = PhotoLikeImage(kMemSrcSize, 3);
        bytes.clear();
        // The cast is there because ImageReference takes a mutable pointer while the picture is
        // const.
        if (!ConvertImageToJPGBuffer(ImageReference(kMemSrcSize, kMemSrcSize, kMemSrcSize * 4,
                                                    kTexFormatRGBA32, const_cast<UInt8*>(big.data())),
                                     bytes, kJPEGQuality))
            abort();
        bigJpeg.assign(bytes.begin(), bytes.end());

        pngTarget = NewTexture(kTexFormatARGB32);
        jpegTarget = NewTexture(kTexFormatRGB24);
    }
    // The reference points into the fixture's own pixels and copies nothing here, so rgba must not
    // be resized while one is in use. The third argument is the row length in bytes: 4096 here,
    // 3072 in RGBImage.
    ImageReference RGBAImage()
    {
        return ImageReference(kCodecSize, kCodecSize, kCodecSize * 4, kTexFormatRGBA32, rgba.data());
    }
    ImageReference RGBImage()
    {
        return ImageReference(kCodecSize, kCodecSize, kCodecSize * 3, kTexFormatRGB24, rgb.data());
    }
    // The decode target already has the picture's size and format, so loads reuse its storage.
    static Texture2D* NewTexture(TextureFormat format)
    {
        Texture2D* texture = ORVEX_NEW(Texture2D, kMemTexture)(kMemTexture, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        if (!texture->InitTexture(kCodecSize, kCodecSize, format, 0, 1, 0))
            abort();
        // Readable: the upload keeps the pixels, as a script's texture does.
        texture->SetIsReadable(true);
        return texture;
    }
};

CodecFixture& GetCodecFixture()
{
    // Allocated and not deleted, so the textures and the device are not torn down by static
    // destruction at exit, when the systems they rely on may be gone.
    static CodecFixture* fixture = new CodecFixture();
    return *fixture;
}

// The fixture's device for the time of one benchmark.
struct DeviceScope
{
    GfxDevice* previous;
    explicit DeviceScope(GfxDevice* device)
        : previous(GetUncheckedGfxDevice())
    {
        // The previous device was read in the initialiser list, before this call replaces it. The
        // destructor puts it back when the benchmark returns, so scopes must end in reverse order
        // of creation.
        SetGfxDevice(device);
    }
    ~DeviceScope() { SetGfxDevice(previous); }
};

void BM_PngEncodeOrvex(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    size_t size = 0;
    for (auto _ : state)
    {
        // Created inside the loop so that growing the output is part of the time, as it is for the
        // libspng encoder, which also makes a new buffer per image.
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        if (!ConvertImageToPNGBuffer(fixture.RGBAImage(), bytes))
            abort();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = (double)size;
}

void BM_PngEncodeLibspng(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    // libspng writes the top row first: the same rows in the file's order.
    Bytes topDown(fixture.rgba.size());
    const size_t rowBytes = (size_t)kCodecSize * 4;
    // Done once, ahead of the timed loop: row 0 is taken from row 1023, and so on up.
    for (int y = 0; y < kCodecSize; ++y)
        memcpy(&topDown[(size_t)y * rowBytes], &fixture.rgba[(size_t)(kCodecSize - 1 - y) * rowBytes],
               rowBytes);
    size_t size = 0;
    for (auto _ : state)
    {
        // An spng context handles a single image, so its creation and release belong to the timed
        // work.
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
        spng_ihdr ihdr = {};
        ihdr.width = kCodecSize;
        ihdr.height = kCodecSize;
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        spng_set_ihdr(ctx, &ihdr);
        if (spng_encode_image(ctx, topDown.data(), topDown.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
            abort();
        int error = 0;
        void* png = spng_get_png_buffer(ctx, &size, &error);
        benchmark::DoNotOptimize(png);
        // Ownership of the encoded buffer passes to the caller with spng_get_png_buffer, so
        // freeing the context alone would leak it on each iteration.
        free(png);
        spng_ctx_free(ctx);
    }
    state.counters["bytes"] = (double)size;
}

BENCHMARK(BM_PngEncodeOrvex)->Name("PngEncode1024/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncodeLibspng)->Name("PngEncode1024/Libspng")->Unit(benchmark::kMillisecond);

void BM_PngDecodeOrvex(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    // Stays installed for the whole loop, so the uploads made by the loads end in the empty
    // override.
    DeviceScope scope(fixture.device);
    for (auto _ : state)
    {
        LoadMemoryBufferIntoTexture(*fixture.pngTarget, fixture.png.data(), fixture.png.size(),
                                    kLoadImageUncompressed, false);
        if (fixture.pngTarget->GetDataWidth() != kCodecSize)
            abort();
        benchmark::ClobberMemory();
    }
}

void BM_PngDecodeLibspng(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    Bytes pixels(fixture.rgba.size());
    for (auto _ : state)
    {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, fixture.png.data(), fixture.png.size());
        if (spng_decode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_RGBA8, 0) != 0)
            abort();
        spng_ctx_free(ctx);
        benchmark::ClobberMemory();
    }
}

// A cursor over a PNG in memory. Both fields move together in PlainRead, so next + left stays at
// the end of the data.
struct PlainReader
{
    const UInt8* next;
    size_t left;
};
void PlainRead(png_structp png, png_bytep out, png_size_t length)
{
    PlainReader* reader = static_cast<PlainReader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in the benchmark, which aborts. The copy
    // below therefore runs just when enough bytes are left.
    if (length > reader->left)
        png_error(png, "short");
    memcpy(out, reader->next, length);
    reader->next += length;
    reader->left -= length;
}

// png_read_image with the loader's transforms into bottom-up ARGB rows.
void BM_PngDecodeLibpngReadImage(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    Bytes pixels(fixture.rgba.size());
    std::vector<png_bytep> rows(kCodecSize);
    // Row pointers in reverse order: the file's first row lands in the last 4096 bytes of the
    // buffer. libpng writes through these pointers, which gives bottom-up rows without a second
    // pass.
    for (int i = 0; i < kCodecSize; ++i)
        rows[i] = &pixels[(size_t)(kCodecSize - 1 - i) * kCodecSize * 4];
    for (auto _ : state)
    {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Errors raised inside libpng return here a second time with a non-zero value. It is set
        // again on each iteration because the jump buffer belongs to the new read struct.
        if (setjmp(png_jmpbuf(png)))
            abort();
        PlainReader reader = {fixture.png.data(), fixture.png.size()};
        png_set_read_fn(png, &reader, PlainRead);
        png_read_info(png, info);
        png_set_strip_16(png);
        png_set_packing(png);
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_swap_alpha(png);
        png_set_interlace_handling(png);
        // Has to follow the transform settings and precede the image read, since it applies them
        // to the row layout libpng will produce.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PngDecodeOrvex)->Name("PngDecode1024/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeLibspng)->Name("PngDecode1024/Libspng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeLibpngReadImage)->Name("PngDecode1024/LibpngReadImage")->Unit(benchmark::kMillisecond);

// TurboJPEG with the library defaults the engine uses: the accurate integer DCT, rows bottom up.
const int kTurboFlags = TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT;

void BM_JpegEncodeOrvex(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    size_t size = 0;
    for (auto _ : state)
    {
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        if (!ConvertImageToJPGBuffer(fixture.RGBImage(), bytes, kJPEGQuality))
            abort();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = (double)size;
}

void BM_JpegEncodeTurbo(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    // The handle is made once and reused, so its setup is outside the measured time.
    tjhandle handle = tjInitCompress();
    unsigned long size = 0;
    for (auto _ : state)
    {
        // A null pointer makes TurboJPEG allocate the output itself, which is why it is released
        // with tjFree in the same iteration. The 0 passed after the width below means rows are
        // packed without padding.
        unsigned char* jpeg = nullptr;
        if (tjCompress2(handle, fixture.rgb.data(), kCodecSize, 0, kCodecSize, TJPF_RGB, &jpeg, &size,
                        TJSAMP_420, kJPEGQuality, kTurboFlags) != 0)
            abort();
        benchmark::DoNotOptimize(jpeg);
        tjFree(jpeg);
    }
    tjDestroy(handle);
    state.counters["bytes"] = (double)size;
}

BENCHMARK(BM_JpegEncodeOrvex)->Name("JpegEncode1024/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncodeTurbo)->Name("JpegEncode1024/TurboJpeg")->Unit(benchmark::kMillisecond);

void BM_JpegDecodeOrvex(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    DeviceScope scope(fixture.device);
    for (auto _ : state)
    {
        LoadMemoryBufferIntoTexture(*fixture.jpegTarget, fixture.jpeg.data(), fixture.jpeg.size(),
                                    kLoadImageUncompressed, false);
        // The target was created 1024 wide, and a load that leaves another width did not produce
        // the expected picture, so the run stops.
        if (fixture.jpegTarget->GetDataWidth() != kCodecSize)
            abort();
        benchmark::ClobberMemory();
    }
}

void BM_JpegDecodeTurbo(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    tjhandle handle = tjInitDecompress();
    Bytes pixels(fixture.rgb.size());
    for (auto _ : state)
    {
        if (tjDecompress2(handle, fixture.jpeg.data(), fixture.jpeg.size(), pixels.data(), kCodecSize, 0,
                          kCodecSize, TJPF_RGB, kTurboFlags) != 0)
            abort();
        benchmark::ClobberMemory();
    }
    tjDestroy(handle);
}

BENCHMARK(BM_JpegDecodeOrvex)->Name("JpegDecode1024/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeTurbo)->Name("JpegDecode1024/TurboJpeg")->Unit(benchmark::kMillisecond);

// The same decode to RGBA through either source manager.
template <bool kOrvexSource> void BM_JpegDecodeMemorySource(benchmark::State& state)
{
    CodecFixture& fixture = GetCodecFixture();
    Bytes pixels((size_t)kMemSrcSize * kMemSrcSize * 4);
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it. The standard one ends the process on a fatal error, so the calls
        // below have no failure path.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        if (kOrvexSource)
            jpeg_memory_src(&cinfo, fixture.bigJpeg.data(), fixture.bigJpeg.size());
        else
            jpeg_mem_src(&cinfo, fixture.bigJpeg.data(), (unsigned long)fixture.bigJpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        // Set between reading the header, which fills in a default, and starting the
        // decompression, which fixes the output format. This libjpeg-turbo colour space yields 4
        // bytes per pixel, matching the buffer.
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW row = &pixels[(size_t)cinfo.output_scanline * kMemSrcSize * 4];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        // Valid just after the last scanline has been read; stopping the loop early would make
        // this an error.
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_JpegDecodeMemorySource<true>)
    ->Name("JpegDecode2048/OrvexMemorySource")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeMemorySource<false>)
    ->Name("JpegDecode2048/LibjpegMemSrc")
    ->Unit(benchmark::kMillisecond);
} // namespace
