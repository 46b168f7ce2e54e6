// The blitter's conversions and bilinear scaling of 1024 x 1024 images beside pixman's
// pixman_image_composite32 with PIXMAN_OP_SRC on the same pixels (pixman rounds differently:
// speed is compared here, correctness against the tests' reference). Goals: conversions at most
// 1.0, bilinear scaling at most 1.5 (two truncating passes per channel against pixman's SIMD path).
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "prcore/surface.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

namespace
{
// Both sides of a comparison build their Images from this side, so the two rows of a pair cover
// the same number of pixels. The bilinear cases set it against kSide / 2, which is 1024 against
// 512.
const int kSide = 1024;

// The masks have to name the same bits as the pixman format of the peer benchmark. Here 0xf800,
// 0x07e0 and 0x001f cover five, six and five bits, the layout of PIXMAN_r5g6b5; with other masks
// the two sides would do different work.
const prcore::PixelFormat kRgb565(0x90000010, 0xf800, 0x07e0, 0x001f, 0);
const prcore::PixelFormat kArgb4444(0x90000010, 0x0f00, 0x00f0, 0x000f, 0xf000);
const prcore::PixelFormat kArgb8888(0x90000020, 0xff0000, 0xff00, 0xff, 0xff000000);

// Owns one pixel buffer and lends it to either library. Pixman refers to this storage without
// copying it, so an Image must outlive the pixman image made from it, and its bytes per pixel must
// agree with the format passed later.
struct Image
{
    // The size_t cast comes first so that the product is not computed in int. The extra word
    // covers a remainder lost by the division by 4: 1024 x 1024 pixels of 2 bytes get 524,289
    // words.
    Image(int width, int height, int bytes)
        : width(width)
        , height(height)
        , bytes(bytes)
        , pixels((size_t)width * height * bytes / 4 + 1)
    {
        // The fixed start value makes the fill repeatable: two Images of the same dimensions hold
        // the same words, so the peers read identical source pixels. The unsigned arithmetic wraps
        // by definition.
        uint32_t seed = 0x9e3779b9u;
        for (uint32_t& p : pixels)
        {
            seed = seed * 1664525u + 1013904223u;
            p = seed;
        }
    }
    prcore::Surface Surface(const prcore::PixelFormat& format)
    {
        return prcore::Surface(width, height, (unsigned long)width * bytes, format, pixels.data());
    }
    pixman_image_t* Pixman(pixman_format_code_t format)
    {
        // Pixman takes the stride in bytes and needs a multiple of 4. A width of 1024 at 2 bytes
        // gives 2048; an odd width at 2 bytes would not qualify.
        return pixman_image_create_bits(format, width, height, pixels.data(), width * bytes);
    }
    int width, height, bytes;
    std::vector<uint32_t> pixels;
};

// Wraps both buffers before the loop, so that only BlitImage is timed. The count of items is that
// of destination pixels: scaling down to 512 x 512 reports 262,144 per iteration, not the million
// read.
void OrvexBlit(benchmark::State& state, Image& to, const prcore::PixelFormat& toFormat, Image& from,
               const prcore::PixelFormat& fromFormat, prcore::Surface::BlitMode mode)
{
    prcore::Surface dest = to.Surface(toFormat);
    const prcore::Surface source = from.Surface(fromFormat);
    for (auto _ : state)
    {
        dest.BlitImage(source, mode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * to.width * to.height);
}

void PixmanBlit(benchmark::State& state, Image& to, pixman_format_code_t toFormat, Image& from,
                pixman_format_code_t fromFormat, bool bilinear)
{
    pixman_image_t* dest = to.Pixman(toFormat);
    pixman_image_t* source = from.Pixman(fromFormat);
    if (bilinear)
    {
        pixman_transform_t scale;
        // A pixman transform maps destination coordinates to source ones, hence from over to: 1024
        // / 512 gives steps of 2.0 when scaling down, and 512 / 1024 gives 0.5 when scaling up.
        pixman_transform_init_scale(&scale, pixman_double_to_fixed((double)from.width / to.width),
                                    pixman_double_to_fixed((double)from.height / to.height));
        pixman_image_set_transform(source, &scale);
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        // Bilinear samples at the border reach past the source. Padding repeats the edge pixel
        // there, where pixman's default would blend in transparent black.
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    }
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, to.width, to.height);
        // Makes the compiler treat the written pixels as observed, so the stores of an iteration
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(dest);
    state.SetItemsProcessed(state.iterations() * to.width * to.height);
}

void BM_Orvex565To8888(benchmark::State& state)
{
    Image from(kSide, kSide, 2), to(kSide, kSide, 4);
    OrvexBlit(state, to, kArgb8888, from, kRgb565, prcore::Surface::kBlitCopy);
}
void BM_Pixman565To8888(benchmark::State& state)
{
    Image from(kSide, kSide, 2), to(kSide, kSide, 4);
    PixmanBlit(state, to, PIXMAN_a8r8g8b8, from, PIXMAN_r5g6b5, false);
}
void BM_Orvex8888To565(benchmark::State& state)
{
    Image from(kSide, kSide, 4), to(kSide, kSide, 2);
    OrvexBlit(state, to, kRgb565, from, kArgb8888, prcore::Surface::kBlitCopy);
}
void BM_Pixman8888To565(benchmark::State& state)
{
    Image from(kSide, kSide, 4), to(kSide, kSide, 2);
    PixmanBlit(state, to, PIXMAN_r5g6b5, from, PIXMAN_a8r8g8b8, false);
}
void BM_Orvex4444To8888(benchmark::State& state)
{
    Image from(kSide, kSide, 2), to(kSide, kSide, 4);
    OrvexBlit(state, to, kArgb8888, from, kArgb4444, prcore::Surface::kBlitCopy);
}
void BM_Pixman4444To8888(benchmark::State& state)
{
    Image from(kSide, kSide, 2), to(kSide, kSide, 4);
    PixmanBlit(state, to, PIXMAN_a8r8g8b8, from, PIXMAN_a4r4g4b4, false);
}
void BM_OrvexBilinearDown(benchmark::State& state)
{
    Image from(kSide, kSide, 4), to(kSide / 2, kSide / 2, 4);
    OrvexBlit(state, to, kArgb8888, from, kArgb8888, prcore::Surface::kBlitBilinear);
}
void BM_PixmanBilinearDown(benchmark::State& state)
{
    Image from(kSide, kSide, 4), to(kSide / 2, kSide / 2, 4);
    PixmanBlit(state, to, PIXMAN_a8r8g8b8, from, PIXMAN_a8r8g8b8, true);
}
void BM_OrvexBilinearUp(benchmark::State& state)
{
    Image from(kSide / 2, kSide / 2, 4), to(kSide, kSide, 4);
    OrvexBlit(state, to, kArgb8888, from, kArgb8888, prcore::Surface::kBlitBilinear);
}
void BM_PixmanBilinearUp(benchmark::State& state)
{
    Image from(kSide / 2, kSide / 2, 4), to(kSide, kSide, 4);
    PixmanBlit(state, to, PIXMAN_a8r8g8b8, from, PIXMAN_a8r8g8b8, true);
}
} // namespace

BENCHMARK(BM_Orvex565To8888)->Name("BlitConvert565To8888/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman565To8888)->Name("BlitConvert565To8888/Pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Orvex8888To565)->Name("BlitConvert8888To565/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman8888To565)->Name("BlitConvert8888To565/Pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Orvex4444To8888)->Name("BlitConvert4444To8888/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman4444To8888)->Name("BlitConvert4444To8888/Pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrvexBilinearDown)->Name("BlitBilinear8888Down/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanBilinearDown)->Name("BlitBilinear8888Down/Pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrvexBilinearUp)->Name("BlitBilinear8888Up/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanBilinearUp)->Name("BlitBilinear8888Up/Pixman")->Unit(benchmark::kMicrosecond);

// Starts the memory manager as the player does (every allocation goes through it).
int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    return benchsupport::RunBenchmarks(argc, argv);
}
