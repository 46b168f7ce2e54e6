// The dynamic glyph atlas: a dynamic font's glyphs packed into square blocks of its texture.
#include "Runtime/TextRendering/Font.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace TextRenderingPrivate
{
namespace
{
// Caps each side of the atlas beneath the device's own limit, and also each side of a single glyph
// bitmap.
const unsigned kMaxFontTextureSize = 4096;

TextureColorSpace AtlasUploadColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : kTexColorSpaceLinear;
}

// Writes a tight w x h alpha image at (x, y) of the texture: to the device, or into its pixels
// where the device cannot take a part of a texture.
void WriteAtlasPixels(Texture2D& texture, const UInt8* pixels, int x, int y, int w, int h)
{
    if (!gGraphicsCaps.disableSubTextureUpload)
    {
        if (IsGfxDevice())
            GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), pixels, w * h, 0, x, y, w, h,
                                                  kTexFormatAlpha8, AtlasUploadColorSpace(texture));
        return;
    }
    // Both sides are "Alpha 8": the clipped rows are copied as they are.
    ImageReference image;
    // The format check protects the byte-wise row copy below. This path changes only pixels in
    // memory and uploads nothing itself.
    if (!texture.GetWriteImageReference(&image, 0, 0) || image.GetFormat() != kTexFormatAlpha8)
        return;
    const ImageReference target = image.ClipImage(x, y, w, h);
    for (int row = 0; row < target.GetHeight(); ++row)
        memcpy(target.GetImageData() + (size_t)row * target.GetRowBytes(), pixels + (size_t)row * w,
               (size_t)target.GetWidth());
}
} // namespace

// Empties the atlas at its current m_TexWidth and m_TexHeight, so a size change such as
// GrowTexture takes effect here. A static font succeeds untouched. On failure the glyph table is
// already cleared, but the packing state is left as it was.
bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    CacheRects();
    const unsigned deviceMax = gGraphicsCaps.maxTextureSize > 0 ? (unsigned)gGraphicsCaps.maxTextureSize : 0u;
    const unsigned maxSize = std::min(deviceMax, kMaxFontTextureSize);
    // Reached when growing passes the cap: with a limit of 4096, a 4096 x 4096 atlas grows to 4096
    // x 8192 and fails here. Both sides drop back to the limit so that the next reset passes this
    // check.
    if (m_TexWidth > maxSize || m_TexHeight > maxSize)
    {
        DebugStringToFile(
            "Failed to generate dynamic font texture, because all the needed characters do not fit "
            "onto a single texture. Try using less text or a smaller font size.",
            0, "", 0, kLogModeError);
        m_TexWidth = m_TexHeight = maxSize;
        return false;
    }
    Texture2D* texture = ResolveFontObject<Texture2D>(m_Texture.GetInstanceID());
    if (texture == nullptr)
        return false;
    // In this mode glyphs are written through GetWriteImageReference, so the pixels must stay
    // readable. Otherwise glyphs go straight to the device and the texture's own image data never
    // receives them.
    const bool inMemory = gGraphicsCaps.disableSubTextureUpload;
    if (inMemory)
        texture->SetIsReadable(true);
    else
        texture->SetIsUnreloadable(true);
    if (texture->GetDataWidth() != (int)m_TexWidth || texture->GetDataHeight() != (int)m_TexHeight ||
        !texture->IsTextureUploaded())
    {
        if (!texture->InitTexture((int)m_TexWidth, (int)m_TexHeight, kTexFormatAlpha8, 0, 1, 0))
            return false;
        texture->UpdateImageData();
    }
    if (!inMemory)
    {
        // A reused texture still holds the old glyphs, so zeros are uploaded over all of it. At
        // 4096 x 4096 the temporary buffer takes 16 MiB.
        const size_t bytes = (size_t)m_TexWidth * m_TexHeight;
        UInt8* zeros = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, bytes));
        if (zeros != nullptr && IsGfxDevice())
        {
            memset(zeros, 0, bytes);
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, (int)bytes, 0, 0, 0,
                                                  (int)m_TexWidth, (int)m_TexHeight, kTexFormatAlpha8,
                                                  AtlasUploadColorSpace(*texture));
        }
        ORVEX_FREE(kMemTempAlloc, zeros);
    }
    else
    {
        // The image is the texture's size in "Alpha 8": cleared in place.
        ImageReference image;
        if (texture->GetWriteImageReference(&image, 0, 0))
            for (int row = 0; row < image.GetHeight(); ++row)
                memset(image.GetImageData() + (size_t)row * image.GetRowBytes(), 0, (size_t)image.GetWidth());
        texture->UpdateImageData();
    }
    ResetPackingData();
    m_PackingBlockIndex = 0;
    // Blocks never shrink here unless the texture width forces it. Font size 20 asks for 160,
    // rounded up to 256, so a 512 x 512 texture then has four blocks, provided the earlier block
    // size was no larger.
    m_PackingBlockSize =
        std::min(m_TexWidth, std::max(m_PackingBlockSize, NextPow2(8u * (unsigned)m_FontSize)));
    return true;
}

// Starts an empty block whose only candidate corner is its origin. Positions and used cells are
// relative to the block, so earlier blocks are forgotten and get no more glyphs. The iterator is
// set last because clearing the set invalidates it.
void Font::ResetPackingData()
{
    m_TexturePositions.clear();
    m_TexturePositions.insert(TexturePosition{0, 0});
    m_UsedRects.clear();
    m_UsedX0.clear();
    m_UsedY0.clear();
    m_UsedX1.clear();
    m_UsedY1.clear();
    m_CurrentPosition = m_TexturePositions.begin();
}

// Keeps the four edge arrays in step with m_UsedRects; the overlap scans index them together, so
// cells must be added only through here. The far edges are exclusive.
void Font::AddUsedRect(const IntRect& cell)
{
    m_UsedRects.push_back(cell);
    m_UsedX0.push_back(cell.x);
    m_UsedY0.push_back(cell.y);
    m_UsedX1.push_back(cell.x + cell.width);
    m_UsedY1.push_back(cell.y + cell.height);
}

bool Font::IsRectFree(const IntRect& r) const
{
    // Widened so that the sums in the bounds test cannot overflow int; the plain int sums further
    // down are then known to fit in the block.
    const long long block = m_PackingBlockSize;
    if (r.x < 0 || r.y < 0 || (long long)r.x + r.width > block || (long long)r.y + r.height > block)
        return false;
    // Without early exit, so that the scan runs four cells at a time.
    const int x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const int* ux0 = m_UsedX0.data();
    const int* uy0 = m_UsedY0.data();
    const int* ux1 = m_UsedX1.data();
    const int* uy1 = m_UsedY1.data();
    const size_t count = m_UsedX0.size();
    int overlaps = 0;
    // Edges are half-open, so touching cells do not overlap: a cell spanning x 0 to 10 leaves x 10
    // free.
    for (size_t i = 0; i < count; ++i)
        overlaps |= (x0 < ux1[i]) & (ux0[i] < x1) & (y0 < uy1[i]) & (uy0[i] < y1);
    return overlaps == 0;
}

namespace
{
// How far a free cell at position p along one axis slides towards 0: to the far edge of the
// nearest cell before it among those sharing its span [s0, s1) on the other axis, or 1.
int SlideStop(int p, int s0, int s1, const std::vector<int>& start, const std::vector<int>& end,
              const std::vector<int>& spanStart, const std::vector<int>& spanEnd)
{
    int stop = 1;
    for (size_t i = 0; i < start.size(); ++i)
    {
        // Cells ending beyond p cannot stop the slide and count as 1. With p 30 and cells in the
        // span ending at 12, 20 and 35, the result is 20.
        const int edge = (spanStart[i] < s1) & (s0 < spanEnd[i]) & (end[i] <= p) ? end[i] : 1;
        stop = std::max(stop, edge);
    }
    return std::min(p, stop);
}
} // namespace

void Font::SlideCell(IntRect& cell) const
{
    // Pixel by pixel, a cell slides until the next step would overlap a cell or reach 0: left
    // first, then up.
    if (cell.x > 0)
        cell.x = SlideStop(cell.x, cell.y, cell.y + cell.height, m_UsedX0, m_UsedX1, m_UsedY0, m_UsedY1);
    // Uses the x just changed, since the cells lying above depend on where the left slide ended.
    if (cell.y > 0)
        cell.y = SlideStop(cell.y, cell.x, cell.x + cell.width, m_UsedY0, m_UsedY1, m_UsedX0, m_UsedX1);
}

// Returns false only when no block has room left, which tells the caller the texture is full. A
// glyph without pixels still gets a cell and an entry, so its metrics can be looked up.
bool Font::AddCharacterToTexture(unsigned code, int size, unsigned style)
{
    unsigned w = 0, h = 0, pitch = 0;
    Rectf vert;
    float advance = 0.0f;
    const UInt8* pixels = GetCharacterBitmap(w, h, pitch, vert, advance, code, size, style | m_DefaultStyle);
    // No pixels with a non-zero size means the bitmap could not be had, so the advance is dropped
    // too. An empty glyph has zero area and keeps its advance.
    if (pixels == nullptr && (size_t)w * h != 0)
        w = h = 0, advance = 0.0f;
    // Glyphs larger than any texture are not placed; their pixels are left out.
    if (w > kMaxFontTextureSize || h > kMaxFontTextureSize)
        pixels = nullptr, w = h = 0;

    bool flipped = false;
    UInt8* stored = nullptr;
    if (pixels != nullptr && w > h)
    {
        stored = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, (size_t)w * h));
        // Transposes with both axes reversed, so wide glyphs are stored upright. For a 3 x 2
        // glyph, the first pixel lands at index 5 and the last at 0. The quad in vert keeps its
        // unturned shape; the flipped flag records the difference.
        for (unsigned j = 0; j < h; ++j)
            for (unsigned i = 0; i < w; ++i)
                stored[(size_t)(w - 1 - i) * h + (h - 1 - j)] = pixels[(size_t)j * pitch + i];
        std::swap(w, h);
        flipped = true;
        pixels = stored;
    }
    else if (pixels != nullptr && pitch > w)
    {
        // WriteAtlasPixels expects rows exactly w bytes apart, so the bitmap's row padding is
        // removed.
        stored = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, (size_t)w * h));
        for (unsigned j = 0; j < h; ++j)
            memcpy(stored + (size_t)j * w, pixels + (size_t)j * pitch, w);
        pixels = stored;
    }

    const int s = m_CharacterSpacing, p = m_CharacterPadding;
    // Grows the quad by p on every side; the height is negative, so it is reduced. With p 1, y 10
    // and height -8 become y 11 and height -10.
    vert.x -= p;
    vert.y += p;
    vert.width += 2 * p;
    vert.height -= 2 * p;
    // Spacing is added once per axis as a gap after the glyph, while padding counts on both sides:
    // a 10 x 12 glyph with spacing 1 and padding 1 takes 13 x 15.
    const int cw = (int)w + s + 2 * p, ch = (int)h + s + 2 * p;

    std::set<TexturePosition>::iterator chosen = m_TexturePositions.end();
    for (;;)
    {
        // The search resumes at the last position, wraps to the first once, and only then moves to
        // the next block. Without this flag the wrap would repeat forever.
        const bool fromFirst = m_CurrentPosition == m_TexturePositions.begin();
        for (std::set<TexturePosition>::iterator it = m_CurrentPosition; it != m_TexturePositions.end(); ++it)
            if (IsRectFree(IntRect{it->x, it->y, cw, ch}))
            {
                chosen = it;
                break;
            }
        if (chosen == m_TexturePositions.end() && !fromFirst)
        {
            m_CurrentPosition = m_TexturePositions.begin();
            continue;
        }
        if (chosen != m_TexturePositions.end())
            break;
        const unsigned block = std::max(m_PackingBlockSize, 1u);
        const unsigned blocks = (m_TexWidth / block) * (m_TexHeight / block);
        // A cell larger than a block fits nowhere, so it uses up all remaining blocks before
        // ending here.
        if (m_PackingBlockIndex + 1 >= blocks)
        {
            ORVEX_FREE(kMemTempAlloc, stored);
            return false;
        }
        ++m_PackingBlockIndex;
        ResetPackingData();
    }

    IntRect cell = {chosen->x, chosen->y, cw, ch};
    SlideCell(cell);
    AddUsedRect(cell);
    // Erasing yields the following corner, which replaces an iterator that may have pointed at the
    // erased one. The two new corners may sort before it; the wrap finds them later.
    m_CurrentPosition = m_TexturePositions.erase(chosen);
    m_TexturePositions.insert(TexturePosition{cell.x + cw, cell.y});
    m_TexturePositions.insert(TexturePosition{cell.x, cell.y + ch});
    if (m_CurrentPosition == m_TexturePositions.end())
        m_CurrentPosition = m_TexturePositions.begin();

    const unsigned block = std::max(m_PackingBlockSize, 1u);
    // Blocks run row by row: index 3 with block 256 and width 512 gives x 256, y 256.
    const int x0 = (int)((m_PackingBlockIndex * block) % m_TexWidth);
    const int y0 = (int)(block * ((m_PackingBlockIndex * block) / m_TexWidth));
    const int X = x0 + cell.x, Y = y0 + cell.y;
    if (pixels != nullptr)
    {
        if (Texture2D* texture = ResolveFontObject<Texture2D>(m_Texture.GetInstanceID()))
            WriteAtlasPixels(*texture, pixels, X + p, Y + p, (int)w, (int)h);
    }
    const float W = (float)m_TexWidth, H = (float)m_TexHeight;
    // Covers the padding but not the spacing. It starts at the far row with a negative height,
    // matching vert's direction.
    const Rectf uv((float)X / W, (float)(Y + (int)h + 2 * p) / H, (float)((int)w + 2 * p) / W,
                   -(float)((int)h + 2 * p) / H);
    // Stores the requested style, without the m_DefaultStyle bits used for rendering, so that
    // lookups by the same style find the glyph.
    AddCharacterInfoEntry(uv, vert, advance, (int)code, flipped, size, style);
    ORVEX_FREE(kMemTempAlloc, stored);
    return true;
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, int code, bool flipped,
                                 int size, unsigned style)
{
    CharacterInfo info;
    info.index = (unsigned)code - (unsigned)m_AsciiStartOffset;
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // Must match NormalizeKey, which looks up the font's own size as 0.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedInFrame = GetGameTime().renderFrameCount;
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    AddRectToCache(info);
}

// Doubles the smaller side, or the height when equal: 256 x 256, 256 x 512, 512 x 512. Only the
// numbers change; ResetCachedTexture must follow before packing continues.
void Font::GrowTexture(int size)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Lets blocks hold larger glyphs: size 100 asks for 400, rounded up to 512, but never beyond
    // the texture width.
    m_PackingBlockSize = std::min(m_TexWidth, std::max(m_PackingBlockSize, NextPow2(4u * (unsigned)size)));
}
} // namespace TextRenderingPrivate
