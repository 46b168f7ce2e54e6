/*
 * Lays a UTF-16 string out into character quads, index lists per material, and a cursor, advance
 * and line height per position. Setup has to run first: it parses the tags, caches the glyphs and
 * sizes the arrays. ProcessString then moves a pen, whose y grows downwards, through the positions
 * and hands each to the character, space, tab or line break code; GetBounds reads the totals this
 * leaves. These steps share the pen, the line and word starts and the write pointer. Every
 * position passed takes one quad, so position p starts at vertex 4 * p.
 */
#include "Runtime/TextRendering/TextGenerator.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TextRenderingPrivate
{
namespace
{
// Quad colours go in as one word each: byte stores read back as a vector stall the pipeline. A
// swizzled colour has red and blue exchanged, done on the word rather than rebuilt byte by byte.
inline void WriteQuadColor(UI::UIVertex* v, ColorRGBA32 color, bool swizzle)
{
    UInt32 word;
    memcpy(&word, &color, sizeof(word));
    if (swizzle)
        word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
    for (int i = 0; i < 4; ++i)
        memcpy(static_cast<void*>(&v[i].color), &word, sizeof(word));
}

// Sizes come from files and scripts: out-of-range values saturate instead of overflowing.
inline int SaturatedInt(double v)
{
    return v != v ? 0 : v >= 2147483647.0 ? INT_MAX : v <= -2147483648.0 ? INT_MIN : (int)v;
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
inline int NearestInt(float v)
{
    return SaturatedInt(std::floor((double)v + 0.5));
}

// KerningCompare: the low bytes of both codes, taken as signed.
inline bool KerningLess(const std::pair<UInt16, UInt16>& a, const std::pair<UInt16, UInt16>& b)
{
    // The signed reading matters for order: 0xE9 is -23 and sorts before "A". The binary search in
    // InsertCharacter relies on the table being in this same order.
    const SInt8 a1 = (SInt8)(a.first & 0xFF), b1 = (SInt8)(b.first & 0xFF);
    if (a1 != b1)
        return a1 < b1;
    return (SInt8)(a.second & 0xFF) < (SInt8)(b.second & 0xFF);
}
} // namespace

NativeTextGenerator::NativeTextGenerator(const UTF16String& text, Font* font, ColorRGBA32 color, int fontSize,
                                         const Vector2f& extents, bool richText, int fontStyle,
                                         float lineSpacing, int alignment, int tabSize, bool pixelCorrect,
                                         float scale, bool swizzleColors, bool continuePastBottom,
                                         dynamic_array<UI::UIVertex>* vertices)
    : m_Text(text)
    , m_Font(font)
    , m_Color(color)
    , m_FontSize(fontSize)
    , m_Extents(extents)
    , m_RichText(richText)
    , m_FontStyle(fontStyle)
    , m_LineSpacing(lineSpacing)
    , m_Alignment(alignment)
    , m_TabSize(tabSize)
    , m_PixelCorrect(pixelCorrect)
    , m_Scale(scale)
    , m_SwizzleColors(swizzleColors)
    , m_ContinuePastBottom(continuePastBottom)
    , m_Vertices(vertices)
    , m_FontSizeUsed(NearestInt((float)(fontSize != 0 ? fontSize : font->GetFontSize()) * scale))
    , m_FormatStack(TextFormat())
{
    for (dynamic_array<UInt16>& list : m_Indices)
        list.set_memory_label(kMemFont);
    // The bottom stack entry is the format of untagged text. Its size is the scaled one, and tags
    // are pushed on top of it.
    TextFormat& base = m_FormatStack.back();
    base.style = fontStyle;
    base.color = color;
    base.size = m_FontSizeUsed;
    base.material = 0;
}

NativeTextGenerator::~NativeTextGenerator() {}

float NativeTextGenerator::Roundf(float v) const
{
    return m_PixelCorrect ? std::floor(v + 0.5f) : v;
}

// Scales the font's line spacing in proportion to the size: spacing 14 at font size 12 gives 28
// for size 24, before the line spacing factor. If either size is 0, the spacing is used unscaled.
float NativeTextGenerator::LineHeightForSize(int size) const
{
    const int fontSize = m_Font->GetFontSize();
    const float spacing = m_Font->GetLineSpacing();
    return (size != 0 && fontSize != 0 ? (float)size * spacing / (float)fontSize : spacing) * m_LineSpacing;
}

// Positions without a recorded height answer with the current line's height.
float NativeTextGenerator::PositionLineHeight(int position) const
{
    return position >= 0 && (size_t)position < m_PositionLineHeights.size() ? m_PositionLineHeights[position]
                                                                            : m_LineHeight;
}

// The tallest height from one position to another, both included. When to lies before from, the
// result is the height at from alone.
float NativeTextGenerator::MaxPositionLineHeight(int from, int to) const
{
    float height = PositionLineHeight(from);
    // In order, as PositionLineHeight gives them: before the first entry and past the last the
    // line height, in between the entries, read without a bounds test each.
    const int entries = (int)std::min(m_PositionLineHeights.size(), (size_t)INT_MAX);
    int p = from + 1;
    for (; p <= to && p < 0; ++p)
        height = std::max(height, m_LineHeight);
    const float* heights = m_PositionLineHeights.data();
    for (const int last = std::min(to, entries - 1); p <= last; ++p)
        height = std::max(height, heights[p]);
    for (; p <= to; ++p)
        height = std::max(height, m_LineHeight);
    return height;
}

// The write pointer is a bare pointer into the vertex array, so debug and fuzzing builds stop here
// before it runs past the end; other builds do no check.
void NativeTextGenerator::CheckWrite(int vertices) const
{
#if !defined(NDEBUG) || defined(ORVEX_FUZZING)
    const UI::UIVertex* end = m_Vertices->data() + m_Vertices->size();
    if (m_WriteVertex < m_FirstVertex || m_WriteVertex + vertices > end)
    {
        fprintf(stderr, "text layout wrote past its vertex array\n");
        abort();
    }
#else
    (void)vertices;
#endif
}

void NativeTextGenerator::UpdateFormatLineHeight()
{
    m_FormatLineHeight = Roundf(LineHeightForSize(m_FormatStack.Current().size));
}

// Gives a position without a visible glyph a quad collapsed onto the pen. No indices are added for
// it, but it must be written, or the quads of later positions would no longer start at 4 * p.
void NativeTextGenerator::WritePositionQuad()
{
    CheckWrite(4);
    for (int i = 0; i < 4; ++i)
        m_WriteVertex[i].position = m_Pen;
    m_WriteVertex += 4;
}

// Shifts the quads of positions from up to but not including to. Both ends are clamped to the
// positions that exist, the text's end being the last.
void NativeTextGenerator::MoveQuads(int from, int to, float dx, float dy, bool cursors)
{
    for (int p = std::max(from, 0); p < to && p <= m_CharacterCount; ++p)
    {
        UI::UIVertex* quad = QuadOf(p);
        for (int i = 0; i < 4; ++i)
        {
            quad[i].position.x += dx;
            quad[i].position.y += dy;
        }
        if (cursors)
        {
            m_CursorPositions[p].x += dx;
            m_CursorPositions[p].y += dy;
        }
    }
}

// Lines are laid out from x 0 and aligned once their width is known. Centred lines move left by
// half the width and right-aligned ones by all of it, so x 0 ends up as the centre or right edge;
// left-aligned lines stay put.
void NativeTextGenerator::FixLineOffset(float width, UI::UIVertex* first, Vector2f* cursors, int count)
{
    float dx;
    if (m_Alignment == 1)
        dx = Roundf(-0.5f * width);
    else if (m_Alignment == 2)
        dx = -width;
    else
        return;
    for (int i = 0; i < count * 4; ++i)
        first[i].position.x += dx;
    if (cursors != nullptr)
        for (int i = 0; i < count; ++i)
            cursors[i].x += dx;
}

// How much further down the baseline of a line of this height has to go. For a dynamic font it is
// the ascent times the size ratio less one: a line height that stands for size 24 in a size 12
// font with ascent 10 gives (2 - 1) * 10 = 10. The early return avoids dividing by zero. Other
// fonts use the height beyond the base line height.
float NativeTextGenerator::GetFontAscentForSize(float height) const
{
    if (m_Font->IsDynamic())
    {
        if (m_Font->GetFontSize() == 0 || m_LineSpacing == 0.0f || m_Font->GetLineSpacing() == 0.0f)
            return 0.0f;
        return Roundf(
            (m_Font->GetFontSizeFromSpacing(height / m_LineSpacing) / (float)m_Font->GetFontSize() - 1.0f) *
            m_Font->GetAscent());
    }
    return height - m_BaseLineHeight;
}

// The two lists run in parallel: entry n of each describes line n.
void NativeTextGenerator::RegisterNewLine(int start, float height)
{
    m_LineStarts.push_back(start);
    m_LineHeights.push_back(height);
}

// Prepares everything ProcessString works on. The result is false when the rectangle is too low
// for even one base line; the arrays are ready in that case as well.
bool NativeTextGenerator::Setup()
{
    if (m_RichText)
        GetFormatString(m_Text, m_Changes, m_Scale);

    m_MaterialCount = 1;
    int smallest = INT_MAX;
    for (TextFormatChange& change : m_Changes)
    {
        if (change.flags & kFormatSize)
        {
            const int s = change.size != 0 ? SaturatedInt((double)change.size * m_Scale) : m_FontSizeUsed;
            smallest = std::min(smallest, s);
        }
        if (change.flags & (kFormatMaterial | kFormatImage))
        {
            // A material number comes from the text and later selects an index list, so one out of
            // range is reported and replaced by 0 before it is counted.
            if (change.material < 0 || change.material >= kMaxTextMaterials)
            {
                char message[96];
                snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.",
                         kMaxTextMaterials);
                DebugStringToFile(message, 0, "", 0, kLogModeWarning);
                change.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    smallest = std::min(smallest, m_FontSizeUsed);

    // The font may rebuild its texture and regenerate text meshes meanwhile.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    const UInt16 space = ' ';
    // The space is cached on its own because tab stops are measured with it even when the text
    // contains none. Widths are read only after both calls.
    m_Font->CacheFontForText(&space, 1, m_FontSizeUsed, (unsigned)m_FontStyle,
                             std::vector<TextFormatChange>());
    m_Font->CacheFontForText(m_Text.text, m_Text.length, m_FontSizeUsed, (unsigned)m_FontStyle, m_Changes);
    SetDisableImmediateDestruction(wasDisabled);

    float spaceWidth = m_Font->GetCharacterWidth(32, m_FontSizeUsed, (unsigned)m_FontStyle);
    if (spaceWidth == 0.0f)
        spaceWidth = 4.0f;
    const float tabWidth = (float)m_TabSize * spaceWidth;
    // Tested before the conversion, since turning NaN or a value beyond the int range into an int
    // is undefined. 0 means there are no usable stops.
    m_TabWidth = std::isfinite(tabWidth) && std::fabs(tabWidth) < 1.0e9f ? (int)tabWidth : 0;

    m_BaseLineHeight = Roundf(LineHeightForSize(smallest));
    m_LineHeight = m_BaseLineHeight;
    m_PositionLineHeights.clear();
    m_Pen = Vector3f(0.0f, 0.0f, 0.0f);

    m_CharacterCount = m_Text.length;
    // Indices are 16 bits wide. 16382 characters need 65532 vertices and pass; 16383 would need
    // 65536 and are cut.
    if ((long long)m_CharacterCount * 4 + 4 >= 65536)
    {
        DebugStringToFile("String too long for TextMeshGenerator. Cutting off characters.", 0, "", 0,
                          kLogModeError);
        m_CharacterCount = kMaxTextCharacters;
    }

    // One position more than there are characters: the end of the text has its own cursor and
    // quad.
    const size_t positions = (size_t)m_CharacterCount + 1;
    m_CursorPositions.resize_initialized(positions, Vector2f(0.0f, 0.0f));
    m_Advances.resize_initialized(positions, 0.0f);
    m_PositionLineHeights.reserve(positions);
    m_Vertices->resize_uninitialized(positions * 4);
    // These pointers stay valid only while the vertex array is not resized, so its size is final
    // from here until the layout is done.
    m_FirstVertex = m_WriteVertex = m_Vertices->data();

    UpdateFormatLineHeight();
    m_Fits = m_Extents.y >= m_BaseLineHeight;
    return m_Fits;
}

// Runs one step past the last character, so that the end of the text closes the last line just as
// a line break would. Each position adds exactly one entry to m_PositionLineHeights before its
// handler runs, because wrapping looks the heights up by position.
bool NativeTextGenerator::ProcessString()
{
    // Six indices a position at most: one allocation instead of a doubling series.
    if (m_Indices[0].capacity() == 0)
        m_Indices[0].reserve((size_t)m_CharacterCount * 6);
    const size_t changeCount = m_Changes.size();
    for (m_Position = 0; m_Position <= m_CharacterCount; ++m_Position)
    {
        if ((size_t)m_FormatIndex < changeCount)
            ProcessFormatForPosition();
        else
            m_PositionLineHeights.push_back(m_FormatLineHeight);
        if (m_Position < m_CharacterCount)
        {
            m_CursorPositions[m_Position] = Vector2f(m_Pen.x, m_Pen.y);
            const UInt16 ch = m_Text.text[m_Position];
            if (ch == 9)
            {
                if (!InsertTab())
                    return false;
                continue;
            }
            if (ch == 32)
            {
                InsertSpace();
                continue;
            }
            if (ch != 10)
            {
                if (!InsertCharacter(ch))
                    return false;
                continue;
            }
        }
        else
            m_CursorPositions[m_Position] = Vector2f(m_Pen.x, m_Pen.y);
        if (!InsertLineBreak())
        {
            // InsertLineBreak reports whether one more line would fit, which does not matter at
            // the end of the text. With lines of 10 in a height of 20, the end after line two
            // reports false and the text still fits, while a line break there does not.
            m_Fits = m_Fits && m_Position == m_CharacterCount;
            if (!m_ContinuePastBottom)
                return m_Fits;
        }
    }
    return m_Fits;
}

// Applies the tags that begin at the current position and moves m_Position beyond them, so the
// caller goes on with the first character that is shown.
void NativeTextGenerator::ProcessFormatForPosition()
{
    // Tested with "<=" because a skipped tag can end where the next begins, and because a quad's
    // closing entry has the start index of the quad itself.
    while ((size_t)m_FormatIndex < m_Changes.size() && m_Changes[m_FormatIndex].startIndex <= m_Position)
    {
        const TextFormatChange& change = m_Changes[m_FormatIndex];
        // A quad cut off by the text's end reports a length one past it; clamping keeps the writes
        // within the arrays.
        const int newPosition =
            (int)std::min<long long>((long long)m_Position + std::max(change.length, 0), m_CharacterCount);
        // The characters of a tag stay in the string, so each still gets its cursor, an empty quad
        // and a line height.
        for (int p = m_Position; p < newPosition; ++p)
        {
            m_CursorPositions[p] = Vector2f(m_Pen.x, m_Pen.y);
            WritePositionQuad();
            m_PositionLineHeights.push_back(m_LineHeight);
        }
        m_Position = newPosition;
        // A tag that reaches the text's end is not applied; the end of the text comes next.
        if (newPosition >= m_CharacterCount)
        {
            m_PositionLineHeights.push_back(m_LineHeight);
            return;
        }
        m_FormatStack.PushFormat(change);
        UpdateFormatLineHeight();
        if ((change.flags & kFormatImage) && !(change.flags & kFormatPop) && m_Position > 0)
        {
            // The image takes over the quad of the tag's last character, which was just written
            // empty. That is position m_Position - 1, hence the first index 4 * m_Position - 4.
            m_WriteVertex -= 4;
            CheckWrite(4);
            const TextFormat& top = m_FormatStack.Current();
            const float A = m_Font->GetAscent();
            const int s = top.size;
            const int fontSize = m_Font->GetFontSize();
            // The image is as high as the ascent at the current size, and its width follows from
            // the proportions of the texture rectangle. Ascent 10 at double size gives H 20; a
            // rectangle 0.5 wide and 0.25 high then gives W 40. ParseImageParameters guarantees
            // that h is not 0.
            const float H = fontSize == 0 ? A : (float)(s != 0 ? s : fontSize) / (float)fontSize * A;
            const float x = change.imageRect[0], y = change.imageRect[1], w = change.imageRect[2],
                        h = change.imageRect[3];
            const float W = w / h * H;
            UI::UIVertex* v = m_WriteVertex;
            v[0].position = Vector3f(m_Pen.x, m_Pen.y + A - H, m_Pen.z);
            v[0].uv0 = Vector2f(x, y + h);
            v[1].position = Vector3f(m_Pen.x + W, m_Pen.y + A - H, m_Pen.z);
            v[1].uv0 = Vector2f(x + w, y + h);
            v[2].position = Vector3f(m_Pen.x + W, m_Pen.y + A, m_Pen.z);
            v[2].uv0 = Vector2f(x + w, y);
            v[3].position = Vector3f(m_Pen.x, m_Pen.y + A, m_Pen.z);
            v[3].uv0 = Vector2f(x, y);
            WriteQuadColor(v, top.color, gGraphicsCaps.needsToSwizzleVertexColors);
            m_WriteVertex += 4;
            dynamic_array<UInt16>& list =
                m_Indices[std::min(std::max(top.material, 0), kMaxTextMaterials - 1)];
            AppendQuadIndices(list, (UInt16)(4 * m_Position - 4));
            m_Pen.x += Roundf(W);
            m_LineWidth = m_Pen.x;
            m_LineHeight = std::max(m_LineHeight, W);
        }
        ++m_FormatIndex;
    }
    m_PositionLineHeights.push_back(m_FormatLineHeight);
}

// Rare beside the rest of InsertCharacter, so kept out of it: the common path then saves and
// restores fewer registers.
__attribute__((noinline)) bool NativeTextGenerator::WrapBeforeCharacter()
{
    // The word fills the line from its start, so there is no space to break at and the break goes
    // right before this character.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = m_Position;
        m_WordWidth = 0.0f;
        m_WordStartX = m_WhitespaceStartX = m_Pen.x;
    }
    // finished is the height of the line being closed, without the word that leaves it. The new
    // line is at least as high as the tallest character it takes along.
    float finished = MaxPositionLineHeight(m_LineStart, m_WordStart - 1);
    m_LineHeight = std::max(m_BaseLineHeight, MaxPositionLineHeight(m_WordStart, m_Position));
    bool overflow = false;
    if (m_Pen.y + finished + m_LineHeight > m_Extents.y)
    {
        m_Fits = false;
        if (!m_ContinuePastBottom)
        {
            overflow = true;
            // Nothing moves down in this case: the start of the word stays on this line, so its
            // height counts here as well.
            if (m_WordStart <= m_Position - 1)
                finished = std::max(finished, MaxPositionLineHeight(m_WordStart, m_Position - 1));
        }
    }
    const float drop = GetFontAscentForSize(finished);
    if (drop != 0.0f)
        MoveQuads(m_LineStart, overflow ? m_Position : m_WordStart, 0.0f, drop, true);
    RegisterNewLine(m_LineStart, finished);
    if (overflow)
    {
        // The character that did not fit gives its quad back, and the line is aligned without its
        // trailing spaces.
        m_WriteVertex -= 4;
        FixLineOffset(m_Pen.x - m_WhitespaceWidth, QuadOf(m_LineStart), &m_CursorPositions[m_LineStart],
                      std::max(m_Position - m_TrailingSpaces - m_LineStart, 0));
        m_MaxLineWidth = std::max(m_MaxLineWidth, m_Pen.x);
        m_Pen.y += finished;
        return false;
    }
    // Aligned by the x where the spaces before the word began, so that they do not push a centred
    // or right-aligned line aside.
    FixLineOffset(m_WhitespaceStartX, QuadOf(m_LineStart), &m_CursorPositions[m_LineStart],
                  std::max(m_WordStart - m_LineStart, 0));
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    m_Pen.y += finished;
    // With glyphs and spaces 10 wide and a limit of 45, "ab cd" breaks at "d": the word starts at
    // x 30, so "c" goes from 30 to 0, "d" from 40 to 10, and the pen from 40 to 10. The current
    // character's quad is included, hence m_Position + 1.
    MoveQuads(m_WordStart, m_Position + 1, -m_WordStartX, finished, true);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

// Once per glyph, from ProcessString alone: inlined there, it saves a call and a frame each.
__attribute__((always_inline)) inline bool NativeTextGenerator::InsertCharacter(int ch)
{
    const TextFormat& format = m_FormatStack.Current();
    Rectf r, u;
    bool flipped = false;
    const float advance = Roundf(m_Font->GetCharacterRenderInfoAndWidth(
        (unsigned)ch, format.size, (unsigned)format.style, r, u, flipped));
    m_Advances[m_Position] = advance;
    if (m_PixelCorrect)
    {
        r.x = std::floor(r.x + 0.5f);
        r.y = std::floor(r.y + 0.5f);
        r.width = std::floor(r.width + 0.5f);
        r.height = std::floor(r.height + 0.5f);
    }

    const KerningValues& kerning = m_Font->GetKerningValues();
    // -1 means that no character came before, so there is no pair to look up.
    if (!kerning.empty() && m_LastChar != -1)
    {
        const std::pair<UInt16, UInt16> pair((UInt16)m_LastChar, (UInt16)ch);
        KerningValues::const_iterator it =
            std::lower_bound(kerning.begin(), kerning.end(), pair,
                             [](const KerningValues::value_type& a, const std::pair<UInt16, UInt16>& key)
                             { return KerningLess(a.first, key); });
        // lower_bound gives the first entry not less than the pair, which may be a different pair.
        // Equality is tested on the low bytes, as in the ordering.
        if (it != kerning.end() && (it->first.first & 0xFF) == (pair.first & 0xFF) &&
            (it->first.second & 0xFF) == (pair.second & 0xFF))
        {
            float k = it->second;
            if (m_FontSizeUsed != 0 && m_Font->GetFontSize() != 0)
            {
                // Kerning is stored for the font's own size: -1 at size 12 becomes -2 at size 24.
                k = k * (float)m_FontSizeUsed / (float)m_Font->GetFontSize();
                if (m_PixelCorrect)
                    k = std::floor(k + 0.5f);
            }
            m_Pen.x += k;
        }
    }

    CheckWrite(4);
    UI::UIVertex* v = m_WriteVertex;
    const float x0 = m_Pen.x + r.x, x1 = m_Pen.x + r.x + r.width;
    // Glyph rectangles have y pointing up and the pen has it pointing down, so the rectangle's y
    // and height are subtracted.
    const float y0 = m_Pen.y - r.y, y1 = m_Pen.y - r.y - r.height;
    v[0].position = Vector3f(x0, y0, m_Pen.z);
    v[1].position = Vector3f(x1, y0, m_Pen.z);
    v[2].position = Vector3f(x1, y1, m_Pen.z);
    v[3].position = Vector3f(x0, y1, m_Pen.z);
    if (!flipped)
    {
        v[0].uv0 = Vector2f(u.x, u.y + u.height);
        v[1].uv0 = Vector2f(u.x + u.width, u.y + u.height);
        v[2].uv0 = Vector2f(u.x + u.width, u.y);
        v[3].uv0 = Vector2f(u.x, u.y);
    }
    else
    {
        // The glyph lies transposed in the texture: compared with the upright case, corners 0 and
        // 2 trade their coordinates while 1 and 3 keep theirs.
        v[0].uv0 = Vector2f(u.x + u.width, u.y);
        v[1].uv0 = Vector2f(u.x + u.width, u.y + u.height);
        v[2].uv0 = Vector2f(u.x, u.y + u.height);
        v[3].uv0 = Vector2f(u.x, u.y);
    }
    WriteQuadColor(v, format.color, m_SwizzleColors && gGraphicsCaps.needsToSwizzleVertexColors);
    m_WriteVertex += 4;

    dynamic_array<UInt16>& list = m_Indices[std::min(std::max(format.material, 0), kMaxTextMaterials - 1)];
    AppendQuadIndices(list, (UInt16)(4 * m_Position));

    m_LineHeight = std::max(m_LineHeight, PositionLineHeight(m_Position));

    // A width of 0 or less turns wrapping off. The test uses the advance, not the edge of the
    // quad, and an exact fit stays on the line.
    if (m_Extents.x > 0.0f && m_Pen.x + advance > m_Extents.x && !WrapBeforeCharacter())
        return false;

    m_WordWidth += advance;
    m_Pen.x += advance;
    // Spaces are added to the line width only when a glyph follows them, which keeps trailing
    // spaces out of the alignment.
    m_LineWidth += advance + m_WhitespaceWidth;
    m_WhitespaceWidth = 0.0f;
    m_TrailingSpaces = 0;
    m_LastChar = ch;
    return true;
}

// A space is never tested against the right edge, so it cannot cause a wrap by itself; the next
// glyph does. It marks the position after it as the start of a new word, the place where a wrap
// may break the line.
void NativeTextGenerator::InsertSpace()
{
    WritePositionQuad();
    const TextFormat& format = m_FormatStack.Current();
    const float width = m_Font->GetCharacterWidth(32, format.size, (unsigned)format.style);
    m_Advances[m_Position] = width;
    // Remembers where a run of spaces begins, for its first space only; a wrap uses this as the
    // visible width of the line.
    if (m_WhitespaceWidth == 0.0f)
        m_WhitespaceStartX = m_Pen.x;
    m_WhitespaceWidth += width;
    ++m_TrailingSpaces;
    m_WordStart = m_Position + 1;
    m_WordWidth = 0.0f;
    m_Pen.x += width;
    m_WordStartX = m_Pen.x;
}

// Moves the pen to the next tab stop, or ends the line when that stop lies beyond the rectangle.
// False means that no further line fits and layout stops.
bool NativeTextGenerator::InsertTab()
{
    if (m_WhitespaceWidth == 0.0f)
        m_WhitespaceStartX = m_Pen.x;
    m_WhitespaceWidth = 0.0f;
    m_TrailingSpaces = 0;
    // A tab width of 0 puts every stop at 0 (instead of dividing by it).
    int stop = 0;
    if (m_TabWidth != 0)
    {
        // The next stop is always beyond the pen: with a tab width of 40, x 39 goes to 40 and x 40
        // goes to 80.
        const double q = std::floor((double)m_Pen.x / (double)m_TabWidth) + 1.0;
        const double s = (double)m_TabWidth * q;
        stop = s > (double)INT_MAX ? INT_MAX : s < (double)INT_MIN ? INT_MIN : (int)s;
    }
    if (m_Extents.x <= 0.0f || (float)stop <= m_Extents.x)
    {
        m_Pen.x = (float)stop;
        // The line width includes the gap here, unlike spaces, so a tab at the end of a line
        // counts for its alignment.
        m_LineWidth = (float)stop;
        WritePositionQuad();
        m_WordStart = m_Position + 1;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        return true;
    }
    // The tab ends the line like a line break; the next line starts at x 0, not at a stop.
    if (!EndLine(true))
    {
        m_Fits = false;
        if (!m_ContinuePastBottom)
            return false;
    }
    StartNewLine();
    return true;
}

// Closes the current line at m_Position: writes the quad for the break itself, aligns the line,
// lowers it to its baseline and records it. It returns whether another line of the height at this
// position still fits; touching the bottom exactly counts as fitting.
bool NativeTextGenerator::EndLine(bool moveCursors)
{
    WritePositionQuad();
    m_Advances[m_Position] = 0.0f;
    FixLineOffset(m_LineWidth, QuadOf(m_LineStart), &m_CursorPositions[m_LineStart],
                  m_Position - m_LineStart + 1);
    const float drop = GetFontAscentForSize(m_LineHeight);
    if (drop != 0.0f)
        MoveQuads(m_LineStart, m_Position + 1, 0.0f, drop, moveCursors);
    RegisterNewLine(m_LineStart, m_LineHeight);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    m_Pen.y += m_LineHeight;
    return !(m_Pen.y + PositionLineHeight(m_Position) > m_Extents.y);
}

// Expects EndLine to have moved the pen down already. m_WordStartX can keep its old value: while
// the word start equals the line start, WrapBeforeCharacter sets it before using it.
void NativeTextGenerator::StartNewLine()
{
    m_LineHeight = m_BaseLineHeight;
    m_Pen.x = 0.0f;
    m_LineWidth = 0.0f;
    m_WhitespaceWidth = 0.0f;
    m_TrailingSpaces = 0;
    m_WordStart = m_LineStart = m_Position + 1;
}

// When layout continues past the bottom, the new line is started but false is still returned, so
// that ProcessString can record that the text does not fit.
bool NativeTextGenerator::InsertLineBreak()
{
    // A line break moves the quads of a dropped line, not its cursors.
    const bool result = EndLine(false);
    if (!result && !m_ContinuePastBottom)
        return false;
    StartNewLine();
    return result;
}

// The block's rectangle relative to the alignment edge, valid once ProcessString has run. Its
// height is the pen's y, the sum of the finished lines.
RectT<float> NativeTextGenerator::GetBounds() const
{
    const float w = m_MaxLineWidth;
    RectT<float> bounds(0.0f, 0.0f, 0.0f, m_Pen.y);
    switch (m_Alignment)
    {
    case 0:
        bounds.width = Roundf(w);
        break;
    case 1:
        if (m_PixelCorrect)
        {
            // Position and width are rounded separately: a width of 5 gives x -3 and width 5.
            bounds.x = -std::floor(0.5f * w + 0.5f);
            bounds.width = std::floor(w + 0.5f);
        }
        else
        {
            bounds.x = -0.5f * w;
            bounds.width = w;
        }
        break;
    case 2:
        // Right-aligned text ends at x 0, so the block starts at minus its width.
        bounds.x = -Roundf(w);
        bounds.width = std::fabs(bounds.x);
        break;
    default:
        break;
    }
    return bounds;
}
} // namespace TextRenderingPrivate
