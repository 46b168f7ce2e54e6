// Glyphs of a dynamic font beside FreeType and libstb's packer:
// GlyphRender: GetCharacterBitmap of printable ASCII at 12, 16 and 32 pixels on DejaVuSans.ttf
// (its face found per glyph, size and transform set per glyph) beside FT_Load_Char with
// FT_LOAD_RENDER | FT_LOAD_NO_HINTING, the size set once per size.
// GlyphAtlasFill: printable ASCII at 8 sizes rendered and packed by AddCharacterToTexture into a
// cleared 1024 x 1024 texture (glyphs written into its pixels) beside the same FreeType renders
// packed by stbrp_pack_rects and copied into a cleared buffer of that size.
// TextLayout10k: Setup and ProcessString of a 10,000-character paragraph of words in DejaVuSans.ttf
// at 16 with wrap width 400, its glyphs cached beforehand, beside a greedy word-wrap loop over a
// 256-entry advance table from stbtt_GetCodepointHMetrics of the same bytes that writes the same
// four 60-byte vertices and six indices a character (plus cursors, advances and line heights).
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
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "Runtime/TextRendering/TextGenerator.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Compares the engine's font code with FreeType and stb in three pairs of benchmarks: rendering
// glyphs, filling an atlas and laying out text. All of them draw on one fixture, built on first
// use, which holds the engine's font, a FreeType face of the same file and the file's bytes for
// stb. The font's atlas and the face's size are shared and changeable, so a benchmark that depends
// on either sets it before use. The layout pair also shares one generated paragraph, so both sides
// wrap the same characters.
void RegisterClass_Font();
void RegisterClass_Texture2D();

namespace
{
using TextRenderingPrivate::Font;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Three sizes; the item counts of both glyph benchmarks repeat that 3 as a literal and must change
// with this list.
const int kRenderSizes[] = {12, 16, 32};
// Eight sizes of 95 characters make 760 glyphs a fill.
const int kAtlasSizes[] = {8, 10, 12, 14, 16, 20, 24, 32};
const int kAtlasSide = 1024;
// Both ends are included, hence the loops with <= and the + 1 in the counts: 126 - 32 + 1 = 95.
const unsigned kFirstPrintable = 32, kLastPrintable = 126;

// Drops texture uploads and leaves every other call to the recording device, so no time goes into
// handling pixel data on the device's side.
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
    // Must live as long as any stbtt_fontinfo made from it, because stb_truetype keeps a pointer
    // into the data instead of copying it.
    std::vector<UInt8> bytes;

    // The classes are registered and initialised first, then the device and its capabilities are
    // set, and the font is made last, since it needs all of them.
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
        // Leaves ample room for the atlas, whose side is 1024.
        gGraphicsCaps.maxTextureSize = 4096;
        gGraphicsCaps.npot = 2;
        // Glyphs go into the texture's pixels, as the peer's copies do.
        gGraphicsCaps.disableSubTextureUpload = true;

        std::ifstream in(kDejaVuSans, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font = static_cast<Font*>(
            Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        font->Reset();
        // A dynamic font makes its glyphs on demand from the font data, which the benchmarks rely
        // on.
        font->SetConvertCase(Font::kConvertCaseDynamic);
        font->SetFontSize(16);
        // Data, names, texture and size are all in place before SetupDynamicFont and the first
        // reset of the atlas.
        font->GetFontData() = bytes;
        font->GetFontNames() = {"DejaVu Sans"};
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        font->SetTexture(PPtr<Texture>(texture));
        font->SetTexSize(kAtlasSide, kAtlasSide);
        font->SetupDynamicFont();
        if (!font->ResetCachedTexture())
            abort();

        // The face is opened only if the library started. A missing font file ends here too, as
        // FT_New_Face then fails.
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kDejaVuSans, 0, &face) != 0)
            abort();
    }
};

TextBenchFixture& GetTextBenchFixture()
{
    // Held by a pointer that is never deleted, so no destructor runs at exit, when the engine's
    // own statics may already be gone.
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
                // Fresh outputs for each glyph, so nothing carries over from the one before.
                unsigned width = 0, height = 0, pitch = 0;
                Rectf rect;
                float advance = 0;
                benchmark::DoNotOptimize(
                    font.GetCharacterBitmap(width, height, pitch, rect, advance, c, size, 0));
            }
    }
    // 3 sizes of 95 characters, 285 glyphs an iteration.
    state.SetItemsProcessed(state.iterations() * 3 * (kLastPrintable - kFirstPrintable + 1));
}

void BM_GlyphRenderFreeType(benchmark::State& state)
{
    FT_Face face = GetTextBenchFixture().face;
    for (auto _ : state)
    {
        for (int size : kRenderSizes)
        {
            // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 16 * 64 = 1024
            // asks for 16 pixels. A width of 0 means the same as the height.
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
        // Restores the size and empties the atlas, so each iteration renders and packs all 760
        // glyphs again instead of finding them cached. The reset is timed, as the peer's memset
        // is.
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
    // The buffers are allocated outside the loop and reused, so the timing covers little of their
    // allocation.
    std::vector<UInt8> atlas((size_t)kAtlasSide * kAtlasSide);
    std::vector<std::vector<UInt8>> bitmaps((size_t)glyphs);
    std::vector<int> pitches((size_t)glyphs);
    std::vector<stbrp_rect> rects((size_t)glyphs);
    // One node for each pixel of width; with at least that many, stb_rect_pack can work at full
    // precision without rounding widths up.
    std::vector<stbrp_node> nodes(kAtlasSide);
    for (auto _ : state)
    {
        memset(atlas.data(), 0, atlas.size());
        // Runs on across the sizes, so it numbers all the glyphs from 0 to 759.
        int n = 0;
        for (int size : kAtlasSizes)
        {
            FT_Set_Char_Size(face, 0, size * 64, 72, 72);
            for (unsigned c = kFirstPrintable; c <= kLastPrintable; ++c, ++n)
            {
                FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                // The face has a single glyph slot, overwritten by the next load, so the bitmap is
                // copied until its place is known. A space has no rows and leaves an empty vector.
                bitmaps[n].assign(bitmap.buffer, bitmap.buffer + (size_t)bitmap.rows * bitmap.pitch);
                // The distance between rows in bytes may differ from the width, so it is kept for
                // the copy below.
                pitches[n] = bitmap.pitch;
                // Each cell with one pixel of spacing, as the font's.
                rects[n].id = n;
                // A 10 x 12 glyph takes an 11 x 13 cell; an empty one still takes 1 x 1.
                rects[n].w = (int)bitmap.width + 1;
                rects[n].h = (int)bitmap.rows + 1;
            }
        }
        stbrp_context context;
        // Starts from an empty target each time; the context points into nodes, which must outlive
        // the packing.
        stbrp_init_target(&context, kAtlasSide, kAtlasSide, nodes.data(), (int)nodes.size());
        // Returns 0 if any rectangle found no room, and a partly filled atlas would not be a fair
        // comparison.
        if (!stbrp_pack_rects(&context, rects.data(), (int)rects.size()))
            abort();
        // The id leads from a rectangle back to its bitmap. Subtracting 1 removes the spacing, so
        // an empty glyph, with r.h = 1, copies no row and its empty vector is never indexed.
        for (const stbrp_rect& r : rects)
            for (int y = 0; y < r.h - 1; ++y)
                memcpy(&atlas[(size_t)(r.y + y) * kAtlasSide + r.x],
                       &bitmaps[r.id][(size_t)y * pitches[r.id]], (size_t)(r.w - 1));
        benchmark::DoNotOptimize(atlas.data());
    }
}
const int kParagraphLength = 10000;
const float kWrapWidth = 400.0f;

// Words of 2 to 9 lower-case letters, one space apart, from a fixed generator.
const std::string& Paragraph()
{
    // Generated once, on the first call; later calls return the same string.
    static const std::string text = []()
    {
        std::string out;
        // A fixed seed gives the same paragraph in every run.
        unsigned seed = 12345;
        while ((int)out.size() < kParagraphLength)
        {
            seed = seed * 1103515245u + 12345u;
            // The shift uses the generator's upper bits, as the low bits of such a generator
            // repeat after short periods. The remainder 0 to 7 gives lengths of 2 to 9.
            const int length = 2 + (int)((seed >> 16) % 8);
            for (int i = 0; i < length && (int)out.size() < kParagraphLength; ++i)
            {
                seed = seed * 1103515245u + 12345u;
                out.push_back((char)('a' + (seed >> 16) % 26));
            }
            // Together with the check in the letter loop this stops at exactly 10,000 characters,
            // so the last word may be cut short.
            if ((int)out.size() < kParagraphLength)
                out.push_back(' ');
        }
        return out;
    }();
    return text;
}

void BM_TextLayoutOrvex(benchmark::State& state)
{
    Font& font = *GetTextBenchFixture().font;
    // Other benchmarks may have left the atlas full of other sizes, so it is emptied first; the
    // glyphs cached after that stay in place for the timed loop.
    font.SetTexSize(kAtlasSide, kAtlasSide);
    if (!font.ResetCachedTexture())
        abort();
    UTF16String text(Paragraph().c_str());
    if (!font.CacheFontForText(text.text, text.length, 16, 0, {}))
        abort();
    // Outlives the loop, as the peer's vertex vector does, so its storage can serve again.
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    for (auto _ : state)
    {
        // A new generator for each iteration, so its construction is timed. The width of 400 is
        // the limit that makes lines wrap; FLT_MAX leaves the height open.
        TextRenderingPrivate::NativeTextGenerator generator(text, &font, ColorRGBA32(255, 255, 255, 255), 16,
                                                            Vector2f(kWrapWidth, FLT_MAX), false, 0, 1.0f, 0,
                                                            4, false, 1.0f, true, false, &vertices);
        generator.Setup();
        generator.ProcessString();
        benchmark::DoNotOptimize(generator.GetBounds());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kParagraphLength);
}

// 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes. The layout loop writes position, uv0 and color; the other
// fields keep the zeros they were created with.
struct StbVertex
{
    float position[3], normal[3];
    UInt8 color[4];
    float uv0[2], uv1[2], tangent[4];
};
static_assert(sizeof(StbVertex) == 60, "the peer writes the same vertices");

void BM_TextLayoutStbTruetype(benchmark::State& state)
{
    const std::vector<UInt8>& bytes = GetTextBenchFixture().bytes;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)))
        abort();
    // Scales so that the em, not the span from ascent to descent, measures 16 pixels.
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, 16.0f);
    float advances[256];
    for (int c = 0; c < 256; ++c)
    {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        // Rounds to whole pixels: in a font of 2048 units to the em, an advance of 1303 gives
        // 10.18 and so 10.
        advances[c] = std::floor(advance * scale + 0.5f);
    }
    const std::string& text = Paragraph();
    const int count = (int)text.size();
    const float lineHeight = 19.0f;
    std::vector<StbVertex> vertices((size_t)(count + 1) * 4);
    for (auto _ : state)
    {
        // Starts empty in each iteration, so its growth is part of the measured time, as are the
        // arrays below.
        std::vector<UInt16> indices;
        std::vector<float> cursorX((size_t)count + 1), cursorY((size_t)count + 1), advance((size_t)count + 1);
        std::vector<float> lineHeights((size_t)count + 1, lineHeight);
        std::vector<int> lineStarts;
        // The first line starts at character 0, which also makes lineStarts.back() valid from the
        // first step.
        lineStarts.push_back(0);
        float x = 0.0f, y = 0.0f, wordX = 0.0f;
        int wordStart = 0;
        for (int i = 0; i < count; ++i)
        {
            const unsigned char c = (unsigned char)text[i];
            const float a = advances[c];
            cursorX[i] = x;
            cursorY[i] = y;
            advance[i] = a;
            StbVertex* v = &vertices[(size_t)i * 4];
            // A space collapses its four vertices onto the cursor and adds no indices. It never
            // wraps, even beyond the limit; it marks the next character as the start of a word.
            if (c == ' ')
            {
                for (int k = 0; k < 4; ++k)
                    v[k].position[0] = x, v[k].position[1] = y, v[k].position[2] = 0.0f;
                x += a;
                wordStart = i + 1;
                wordX = x;
                continue;
            }
            // Wraps when the glyph would pass the right edge, unless its word already starts the
            // line. Such a word is too long for any line and would gain nothing by moving, so it
            // runs on past the edge.
            if (x + a > kWrapWidth && wordStart != lineStarts.back())
            {
                // The word moves down whole.
                for (int j = wordStart; j < i; ++j)
                {
                    for (int k = 0; k < 4; ++k)
                        vertices[(size_t)j * 4 + k].position[0] -= wordX,
                            vertices[(size_t)j * 4 + k].position[1] += lineHeight;
                    cursorX[j] -= wordX;
                    cursorY[j] += lineHeight;
                }
                // With advances of 10 and a word starting at 380, the third letter would end at
                // 410: the first two move from 380 and 390 to 0 and 10, and x goes from 400 to 20.
                // wordX must be subtracted before it is cleared.
                x -= wordX;
                y += lineHeight;
                wordX = 0.0f;
                // Records the word as the new line's start, which keeps its remaining letters from
                // wrapping it again.
                lineStarts.push_back(wordStart);
            }
            const float x0 = x, x1 = x + a, y0 = y, y1 = y + 16.0f;
            const float quad[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k = 0; k < 4; ++k)
            {
                v[k].position[0] = quad[k][0];
                v[k].position[1] = quad[k][1];
                v[k].position[2] = 0.0f;
                v[k].uv0[0] = uvs[k][0];
                v[k].uv0[1] = uvs[k][1];
                memset(v[k].color, 255, 4);
            }
            // The first of the character's four vertices. The last character, 9999, uses vertices
            // 39996 to 39999, which still fit in 16 bits; from 16,384 characters on the values
            // would wrap round.
            const UInt16 p4 = (UInt16)(4 * i);
            // Two triangles that share the diagonal: character 1 gives 5, 6, 4 and 6, 7, 4.
            const UInt16 six[6] = {(UInt16)(p4 + 1), (UInt16)(p4 + 2), p4,
                                   (UInt16)(p4 + 2), (UInt16)(p4 + 3), p4};
            indices.insert(indices.end(), six, six + 6);
            x += a;
        }
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(lineHeights.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
} // namespace

BENCHMARK(BM_TextLayoutOrvex)->Name("TextLayout10k/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLayoutStbTruetype)->Name("TextLayout10k/StbTruetype")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphRenderOrvex)->Name("GlyphRender/Orvex")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphRenderFreeType)->Name("GlyphRender/FreeType")->Unit(benchmark::kMicrosecond);
// The atlas pair reports no item count, so its figure is the time of one complete fill, in
// milliseconds.
BENCHMARK(BM_GlyphAtlasFillOrvex)->Name("GlyphAtlasFill/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphAtlasFillStbRectPack)->Name("GlyphAtlasFill/StbRectPack")->Unit(benchmark::kMillisecond);

// Supplies the program's main. The fixture is built when a benchmark first asks for it, so listing
// the benchmarks needs no font file.
BENCHMARK_MAIN();
