// Glyphs of a dynamic font beside FreeType and libstb's packer:
// GlyphRender: GetCharacterBitmap of printable ASCII at 12, 16 and 32 pixels on DejaVuSans.ttf
// (its face found per glyph, size and transform set per glyph) beside FT_Load_Char with
// FT_LOAD_RENDER | FT_LOAD_NO_HINTING, the size set once per size.
// GlyphAtlasFill: printable ASCII at 8 sizes rendered and packed by AddCharacterToTexture into a
// cleared 1024 x 1024 texture (glyphs written into its pixels) beside the same FreeType renders
// packed by stbrp_pack_rects and copied into a cleared buffer of that size.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

void RegisterClass_Font();
void RegisterClass_Texture2D();

namespace
{
using TextRenderingPrivate::Font;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const int kRenderSizes[] = {12, 16, 32};
const int kAtlasSizes[] = {8, 10, 12, 14, 16, 20, 24, 32};
const int kAtlasSide = 1024;
const unsigned kFirstPrintable = 32, kLastPrintable = 126;

class QuietDevice : public RecordingGfxDevice
{
  public:
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char*, int, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
    }
};

struct TextBenchFixture
{
    Font* font = nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<UInt8> bytes;

    TextBenchFixture()
    {
        // The font's own face only: no installed fonts are read.
        setenv("ORVEX_FONT_DIRS", "/nonexistent", 1);
        BaseObjectManager::StaticInitialize();
        InstallTexture2DClass();
        InstallFontClass();
        RegisterClass_Texture2D();
        RegisterClass_Font();
        Object::InitializeAllClasses();
        Font::InitializeClass();
        // A device that takes uploads and does nothing: the texture counts as uploaded.
        SetGfxDevice(ORVEX_NEW(QuietDevice, kMemGfxDevice)());
        gGraphicsCaps.maxTextureSize = 4096;
        gGraphicsCaps.npot = 2;
        // Glyphs go into the texture's pixels, as the peer's copies do.
        gGraphicsCaps.disableSubTextureUpload = true;

        std::ifstream in(kDejaVuSans, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font = static_cast<Font*>(
            Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        font->Reset();
        font->SetConvertCase(Font::kConvertCaseDynamic);
        font->SetFontSize(16);
        font->GetFontData() = bytes;
        font->GetFontNames() = {"DejaVu Sans"};
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        font->SetTexture(PPtr<Texture>(texture));
        font->SetTexSize(kAtlasSide, kAtlasSide);
        font->SetupDynamicFont();
        if (!font->ResetCachedTexture())
            abort();

        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kDejaVuSans, 0, &face) != 0)
            abort();
    }
};

TextBenchFixture& GetTextBenchFixture()
{
    static TextBenchFixture* fixture = new TextBenchFixture();
    return *fixture;
}

void BM_GlyphRenderOrvex(benchmark::State& state)
{
    Font& font = *GetTextBenchFixture().font;
    for (auto _ : state)
    {
        for (int size : kRenderSizes)
            for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c)
            {
                unsigned width = 0, height = 0, pitch = 0;
                Rectf rect;
                float advance = 0;
                benchmark::DoNotOptimize(
                    font.GetCharacterBitmap(width, height, pitch, rect, advance, c, size, 0));
            }
    }
    state.SetItemsProcessed(state.iterations() * 3 * (kLastPrintable - kFirstPrintable + 1));
}

void BM_GlyphRenderFreeType(benchmark::State& state)
{
    FT_Face face = GetTextBenchFixture().face;
    for (auto _ : state)
    {
        for (int size : kRenderSizes)
        {
            FT_Set_Char_Size(face, 0, size * 64, 72, 72);
            for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c)
            {
                FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 3 * (kLastPrintable - kFirstPrintable + 1));
}

void BM_GlyphAtlasFillOrvex(benchmark::State& state)
{
    Font& font = *GetTextBenchFixture().font;
    for (auto _ : state)
    {
        font.SetTexSize(kAtlasSide, kAtlasSide);
        if (!font.ResetCachedTexture())
            abort();
        for (int size : kAtlasSizes)
            for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c)
                if (!font.AddCharacterToTexture(c, size, 0))
                    abort();
    }
}

void BM_GlyphAtlasFillStbRectPack(benchmark::State& state)
{
    FT_Face face = GetTextBenchFixture().face;
    const int glyphs =
        (int)(sizeof(kAtlasSizes) / sizeof(kAtlasSizes[0])) * (kLastPrintable - kFirstPrintable + 1);
    std::vector<UInt8> atlas((size_t)kAtlasSide * kAtlasSide);
    std::vector<std::vector<UInt8>> bitmaps((size_t)glyphs);
    std::vector<int> pitches((size_t)glyphs);
    std::vector<stbrp_rect> rects((size_t)glyphs);
    std::vector<stbrp_node> nodes(kAtlasSide);
    for (auto _ : state)
    {
        memset(atlas.data(), 0, atlas.size());
        int n = 0;
        for (int size : kAtlasSizes)
        {
            FT_Set_Char_Size(face, 0, size * 64, 72, 72);
            for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c, ++n)
            {
                FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                bitmaps[n].assign(bitmap.buffer, bitmap.buffer + (size_t)bitmap.rows * bitmap.pitch);
                pitches[n] = bitmap.pitch;
                // Each cell with one pixel of spacing, as the font's.
                rects[n].id = n;
                rects[n].w = (int)bitmap.width + 1;
                rects[n].h = (int)bitmap.rows + 1;
            }
        }
        stbrp_context context;
        stbrp_init_target(&context, kAtlasSide, kAtlasSide, nodes.data(), (int)nodes.size());
        if (!stbrp_pack_rects(&context, rects.data(), (int)rects.size()))
            abort();
        for (const stbrp_rect& r : rects)
            for (int y = 0; y < r.h - 1; ++y)
                memcpy(&atlas[(size_t)(r.y + y) * kAtlasSide + r.x],
                       &bitmaps[r.id][(size_t)y * pitches[r.id]], (size_t)(r.w - 1));
        benchmark::DoNotOptimize(atlas.data());
    }
}
} // namespace

BENCHMARK(BM_GlyphRenderOrvex)->Name("GlyphRender/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphRenderFreeType)->Name("GlyphRender/FreeType")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphAtlasFillOrvex)->Name("GlyphAtlasFill/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphAtlasFillStbRectPack)->Name("GlyphAtlasFill/StbRectPack")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
