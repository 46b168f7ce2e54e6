/*
 * Finds FreeType faces for a font's names and renders single characters from them to 8-bit
 * coverage bitmaps. A character request walks the font's names, then the fallback families, and
 * each step looks in this font's face map, the fallback fonts' maps and the installed fonts. The
 * chosen face is then transformed, sized, loaded and rendered, and converted when its format is
 * not top-down grey. The library handle and one conversion bitmap are shared by all fonts, so
 * InitializeClass has to run before faces can be opened, and CleanupClass releases the bitmap
 * ahead of the library.
 */
#include "Runtime/TextRendering/DynamicFontData.h"

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FreeTypeMemory.h"
#include "Runtime/Utilities/LogAssert.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <cmath>
#include <cstring>

FT_Library g_ftLib = nullptr;

namespace TextRenderingPrivate
{
namespace
{
bool g_ftLibInit = false;
// One conversion buffer reused from glyph to glyph; the flag below tells whether it has been
// initialised and so needs releasing.
FT_Bitmap g_bitmap8bpp;
bool g_bitmap8bppInit = false;
// The size up to which mode 3 renders monochrome: no platform preference here, so 4.
int antiAliasingTreshold = -1;
const int kDefaultAntiAliasingThreshold = 4;
// Sizes FreeType is asked to render: a larger one would allocate without bound.
const int kMaxGlyphPixelSize = 4096;

// Static because FreeType keeps using this record for as long as the library lives.
FT_MemoryRec_ s_FreeTypeMemory = {nullptr, FTAlloc, FTFree, FTRealloc};

// Sets the face to size pixels at 72 dpi unless it is already there: a size request redoes the
// face's scaled metrics, which costs as much as a small glyph. The size set last is kept in the
// face's client data, which FreeType leaves alone.
bool SetFacePixelSize(FT_Face face, int size)
{
    // Sizes start at 1, so the null data of a fresh face never matches a request.
    if (face->generic.finalizer == nullptr && (intptr_t)face->generic.data == size)
        return true;
    // FreeType takes 26.6 fixed point, hence the 64: 12 pixels become 768. At 72 dpi a point
    // equals a pixel.
    if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)size * 64, 72, 72) != 0)
    {
        // Forgets the remembered size after a failure, so the next call asks FreeType again
        // instead of trusting a half-set face.
        face->generic.data = nullptr;
        return false;
    }
    face->generic.data = (void*)(intptr_t)size;
    face->generic.finalizer = nullptr;
    return true;
}

void LogFaceError(const char* message)
{
    DebugStringToFile(message, 0, "", 0, kLogModeError);
}

// Removes the first occurrence of part; false when there is none.
bool StripFirst(std::string& name, const char* part)
{
    const size_t at = name.find(part);
    if (at == std::string::npos)
        return false;
    name.erase(at, strlen(part));
    return true;
}
} // namespace

DynamicFontData::~DynamicFontData()
{
    // Null entries stand for failed opens and have nothing to close. Faces borrowed from a
    // fallback font are not in this map, so each face is closed by its owner alone.
    for (FaceMap::value_type& entry : m_Faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

FT_Face DynamicFontData::GetFaceForFontRef(const FontRef& ref, const std::vector<PPtr<Font>>& fallbackFonts)
{
    FaceMap::iterator own = m_Faces.find(ref);
    // A recorded null is returned as well, which is what stops a broken font file from being
    // opened again for every character.
    if (own != m_Faces.end())
        return own->second;
    for (const PPtr<Font>& fallback : fallbackFonts)
    {
        Font* font = ResolveFontObject<Font>(fallback.GetInstanceID());
        // Skips this font's own data, which was searched just above and may well be listed among
        // its fallbacks.
        if (font == nullptr || font->GetDynamicData() == nullptr || font->GetDynamicData() == this)
            continue;
        const FaceMap& faces = font->GetDynamicData()->GetFaces();
        FaceMap::const_iterator found = faces.find(ref);
        if (found != faces.end())
            return found->second;
    }
    if (g_ftLib == nullptr)
        return nullptr;
    // Neither a missing library nor an unknown font is recorded in the map, so either can still
    // succeed on a later call.
    const OSFont* os = FindOSFont(ref);
    if (os == nullptr || os->path.empty())
        return nullptr;
    // The slot is made before the open, so a failure leaves a null entry behind.
    FT_Face& face = m_Faces[ref];
    face = nullptr;
    if (FT_New_Face(g_ftLib, os->path.c_str(), os->index, &face) != 0)
        face = nullptr;
    return face;
}

FT_Face DynamicFontData::GetFaceForCharacterIfAvailableInFont(const FontRef& ref,
                                                              const std::vector<PPtr<Font>>& fallbackFonts,
                                                              unsigned ch)
{
    FT_Face face = GetFaceForFontRef(ref, fallbackFonts);
    // Glyph index 0 means the face has no such character.
    if (face != nullptr && FT_Get_Char_Index(face, ch) != 0)
        return face;
    // The regular style was the one just tried, so a second search could only repeat it.
    if (ref.style == 0)
        return nullptr;
    face = GetFaceForFontRef(FontRef(ref.family, 0), fallbackFonts);
    if (face != nullptr && FT_Get_Char_Index(face, ch) != 0)
        return face;
    return nullptr;
}

FT_Face DynamicFontData::GetFaceForCharacter(const std::vector<std::string>& names,
                                             const std::vector<PPtr<Font>>& fallbackFonts, unsigned style,
                                             unsigned ch)
{
    for (const std::string& name : names)
    {
        // The full name goes first, for families whose real name contains a style word.
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(name, (int)style), fallbackFonts, ch))
            return face;
        std::string stripped = name;
        unsigned strippedStyle = style;
        // "Arial Bold Italic" with style 0 becomes family "Arial" with style 3. The bits are added
        // to the requested style, so a request for bold is kept.
        if (StripFirst(stripped, " Bold"))
            strippedStyle |= 1;
        if (StripFirst(stripped, " Italic"))
            strippedStyle |= 2;
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(stripped, (int)strippedStyle),
                                                                fallbackFonts, ch))
            return face;
    }
    for (const std::string& family : GetFallbacks())
        if (FT_Face face =
                GetFaceForCharacterIfAvailableInFont(FontRef(family, (int)style), fallbackFonts, ch))
            return face;
    return nullptr;
}

bool DynamicFontData::GetFontMetricsForFace(std::vector<std::string> names, int size,
                                            const std::vector<PPtr<Font>>& fallbackFonts, float& ascent,
                                            float& lineSpacing)
{
    if (size < 1 || size > kMaxGlyphPixelSize)
        return false;
    for (const std::string& name : names)
    {
        // Only the regular style is asked for, which is why SetupDynamicFont also files its face
        // under style 0.
        FT_Face face = GetFaceForFontRef(FontRef(name, 0), fallbackFonts);
        if (face == nullptr)
            continue;
        // Zero units per EM would divide by zero below. This ends the search without trying the
        // next name, and the outputs keep their values.
        if (!SetFacePixelSize(face, size) || face->units_per_EM == 0)
            return false;
        const float ppem = (float)face->size->metrics.y_ppem;
        // Font units to pixels: an ascender of 1500 in a 2000-unit EM at 16 pixels gives 12, and a
        // height of 2400 gives 19.2.
        ascent = (float)face->ascender * ppem / (float)face->units_per_EM;
        lineSpacing = (float)face->height * ppem / (float)face->units_per_EM;
        return true;
    }
    return false;
}

int GetLoadTarget(int size, int renderingMode)
{
    // The result carries FreeType's render target in bits 16 to 19, which GetCharacterBitmap takes
    // out again to choose the render mode.
    switch (renderingMode)
    {
    case 0:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    case 3:
        if (antiAliasingTreshold < 0)
            antiAliasingTreshold = kDefaultAntiAliasingThreshold;
        // With the threshold at 4, size 4 is rendered monochrome and size 5 is smoothed without
        // hinting.
        return size > antiAliasingTreshold ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO;
    default:
        LogFaceError("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

// The returned pixels are borrowed from the face's glyph slot or the shared conversion bitmap, so
// copy them before the next call. An early null leaves the outputs untouched, but a glyph without
// pixels, such as a space, also returns null after rect and advance have been filled in.
const UInt8* Font::GetCharacterBitmap(unsigned& width, unsigned& height, unsigned& pitch, Rectf& rect,
                                      float& advance, unsigned code, int size, unsigned style)
{
    if (size == 0)
        size = m_FontSize;
    if (size < 1 || size > kMaxGlyphPixelSize || m_DynamicData == nullptr)
        return nullptr;
    FT_Face face = m_DynamicData->GetFaceForCharacter(m_FontNames, m_FallbackFonts, style, code);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
        if (builtin != nullptr && builtin != this && builtin->m_DynamicData != nullptr)
            face = builtin->m_DynamicData->GetFaceForCharacter(builtin->m_FontNames, builtin->m_FallbackFonts,
                                                               style, code);
    }
    if (face == nullptr)
        return nullptr;

    // Imitates a style the face lacks, in 16.16 fixed point: 0x14000 widens by 1.25 for bold, and
    // 0x4000 slants by a quarter of the height for italic. The face keeps its transform between
    // glyphs, so it is set on each call, even to identity.
    FT_Matrix matrix;
    matrix.xx = ((style & 1) && !(face->style_flags & FT_STYLE_FLAG_BOLD)) ? 0x14000 : 0x10000;
    matrix.xy = ((style & 2) && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    if (!SetFacePixelSize(face, size))
        return nullptr;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        return nullptr;
    const int flags = GetLoadTarget(size, m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // A strike embedded in the font arrives as a bitmap already and is not rendered again.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, (FT_Render_Mode)((flags >> 16) & 15)) != 0)
        return nullptr;

    FT_Bitmap* bitmap = &slot->bitmap;
    // Monochrome glyphs and rows stored bottom-up go through the shared bitmap; plain grey ones
    // are returned from the slot directly.
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->pitch < 0)
    {
        if (!g_bitmap8bppInit)
        {
            FT_Bitmap_Init(&g_bitmap8bpp);
            g_bitmap8bppInit = true;
        }
        if (FT_Bitmap_Convert(g_ftLib, bitmap, &g_bitmap8bpp, 4) != 0)
            return nullptr;
        // Stretches the grey levels to 0..255. A converted monochrome glyph has 2 levels, so the
        // factor is 255 and 1 becomes 255. The test for more than one level avoids a division by
        // zero.
        if (g_bitmap8bpp.num_grays != 256 && g_bitmap8bpp.num_grays > 1)
        {
            const float factor = (1.0f / (float)(g_bitmap8bpp.num_grays - 1)) * 255.0f;
            const size_t bytes = (size_t)g_bitmap8bpp.rows * (size_t)std::abs(g_bitmap8bpp.pitch);
            for (size_t i = 0; i < bytes; ++i)
                g_bitmap8bpp.buffer[i] = (UInt8)(int)((float)g_bitmap8bpp.buffer[i] * factor);
        }
        // Rows stored bottom-up are turned top-down: callers read from the top row on.
        if (g_bitmap8bpp.pitch < 0)
        {
            const int rowBytes = -g_bitmap8bpp.pitch;
            std::vector<UInt8> row((size_t)rowBytes);
            // Here bottom is one past the row to swap. With 3 rows only 0 and 2 trade places and
            // the middle one stays.
            for (unsigned top = 0, bottom = g_bitmap8bpp.rows; top + 1 < bottom; ++top, --bottom)
            {
                UInt8* a = g_bitmap8bpp.buffer + (size_t)top * rowBytes;
                UInt8* b = g_bitmap8bpp.buffer + (size_t)(bottom - 1) * rowBytes;
                memcpy(row.data(), a, rowBytes);
                memcpy(a, b, rowBytes);
                memcpy(b, row.data(), rowBytes);
            }
            g_bitmap8bpp.pitch = rowBytes;
        }
        bitmap = &g_bitmap8bpp;
    }
    width = bitmap->width;
    height = bitmap->rows;
    pitch = (unsigned)bitmap->pitch;
    // The top is measured from the ascent and the height runs downwards: bitmap_top 12, ascent 14
    // and 10 rows give y -2 and height -10.
    rect = Rectf((float)slot->bitmap_left, (float)slot->bitmap_top - m_Ascent, (float)width, -(float)height);
    // 26.6 fixed point rounded to whole pixels: 608 / 64 = 9.5 becomes 10, and 600 / 64 = 9.375
    // becomes 9.
    advance = std::floor((float)slot->metrics.horiAdvance / 64.0f + 0.5f);
    if (width == 0 || height == 0)
        return nullptr;
    return bitmap->buffer;
}

void Font::SetupDynamicFont()
{
    if (m_DynamicData == nullptr)
        return;
    // An empty face map marks the first setup; later calls keep the faces already open. FreeType
    // reads m_FontData in place, so the bytes must not move or change while these faces exist.
    if (!m_FontData.empty() && m_DynamicData->GetFaces().empty() && g_ftLib != nullptr)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(g_ftLib, m_FontData.data(), (FT_Long)m_FontData.size(), 0, &face) != 0)
            LogFaceError("Failed to load font from memory");
        else
        {
            std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // Putting the embedded family first makes lookups find it before any installed font.
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int faceStyle = StyleFromFreeTypeFlags((unsigned)face->style_flags);
            DynamicFontData::FaceMap& faces = m_DynamicData->GetFaces();
            FT_Face& slot = faces[FontRef(family, faceStyle)];
            if (slot != nullptr)
                FT_Done_Face(slot);
            slot = face;
            if (faceStyle != 0)
            {
                // A bold or italic file is opened a second time for style 0, where the metrics and
                // the regular-style retry look. It needs a handle of its own because the
                // destructor closes every map entry.
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(g_ftLib, m_FontData.data(), (FT_Long)m_FontData.size(), 0, &regular) ==
                    0)
                {
                    FT_Face& regularSlot = faces[FontRef(family, 0)];
                    if (regularSlot != nullptr)
                        FT_Done_Face(regularSlot);
                    regularSlot = regular;
                }
            }
        }
    }
    // A non-zero ascent, such as one read from the file, is kept together with its line spacing.
    if (m_Ascent == 0.0f)
    {
        if (!m_DynamicData->GetFontMetricsForFace(m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent,
                                                  m_LineSpacing))
            m_DynamicData->GetFontMetricsForFace(GetFallbacks(), m_FontSize, m_FallbackFonts, m_Ascent,
                                                 m_LineSpacing);
    }
}

void Font::GetOSFontNames(std::vector<std::string>& names)
{
    if (gOSFontMap == nullptr)
        ReadFontFiles();
    // Appends to names without clearing it. The suffixes are those GetFaceForCharacter strips
    // again, so a listed name can serve as a font name.
    for (const OSFontMap::value_type& entry : *gOSFontMap)
    {
        std::string name = entry.first.family;
        if (entry.first.style & 1)
            name += " Bold";
        if (entry.first.style & 2)
            name += " Italic";
        names.push_back(name);
    }
}

void Font::InitializeClass()
{
    GetFontsManager::StaticInitialize();
    if (Orvex_FT_Init_FreeType(&g_ftLib, &s_FreeTypeMemory) != 0)
    {
        // A null library makes later opens give up quietly instead of calling into FreeType.
        g_ftLib = nullptr;
        LogFaceError("Could not initialize FreeType");
        return;
    }
    g_ftLibInit = true;
}

void Font::CleanupClass()
{
    if (g_bitmap8bppInit)
    {
        // The bitmap's memory came from the library's allocator, so it has to go before the
        // library does.
        FT_Bitmap_Done(g_ftLib, &g_bitmap8bpp);
        g_bitmap8bppInit = false;
    }
    if (g_ftLibInit)
    {
        Orvex_FT_Done_FreeType(g_ftLib);
        g_ftLib = nullptr;
        g_ftLibInit = false;
    }
    ORVEX_DELETE(gOSFontMap, kMemFont);
    gOSFontMap = nullptr;
    GetFontsManager::StaticDestroy();
}
} // namespace TextRenderingPrivate
