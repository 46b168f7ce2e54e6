/*
 * Lays out a text once and keeps the result as a mesh, a rectangle and a list of cursor positions,
 * so that a repeated request costs only a lookup. Get settles the font and settings, searches the
 * list under the hash of text and font, and on a miss builds a generator whose Generate runs the
 * native layout and has SetMeshData copy the result across. Two static containers share the same
 * pointers: s_Generators decides lifetime, s_GeneratorsByText only speeds up the search.
 * GarbageCollect and Flush must take a generator out of both. The position queries read the stored
 * layout and never lay out again.
 */
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace TextRenderingPrivate
{
namespace
{
std::vector<TextMeshGenerator*> s_Generators; // main thread, creation order
// Kept as an instance ID, not a pointer, so a font destroyed by an unload is noticed at the next
// lookup and fetched again.
int s_DefaultFont = 0;                        // the built-in font once found
// The generators by text and font, each list in creation order: a GUI asks for hundreds of texts a
// pass, and only generators of the same text and font can match.
std::unordered_map<UInt64, std::vector<TextMeshGenerator*>> s_GeneratorsByText;

// Mixes the font ID and then each UTF-16 unit into 64 bits by xor and multiply, and the length at
// the end. The cast through UInt32 keeps a negative instance ID from spreading its sign into the
// upper half. Two texts may share a key: the key only picks a list, and Matches still compares
// everything. Get and GarbageCollect must compute it from the same text and font ID, or a dead
// generator stays listed.
UInt64 TextKey(const UTF16String& text, int font)
{
    UInt64 hash = 1469598103934665603ull ^ (UInt64)(UInt32)font;
    for (int i = 0; i < text.length; ++i)
        hash = (hash ^ text.text[i]) * 1099511628211ull;
    return hash ^ (UInt64)text.length;
}

// Searches by pointer value within the one list the key selects, keeping the order of the rest.
// The caller passes the key because it has to be computed while the generator's text still exists.
void Unindex(TextMeshGenerator* generator, UInt64 key)
{
    auto found = s_GeneratorsByText.find(key);
    if (found == s_GeneratorsByText.end())
        return;
    std::vector<TextMeshGenerator*>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), generator), list.end());
    // Without this the map would keep an empty list for every text ever shown, such as each value
    // of a running counter.
    if (list.empty())
        s_GeneratorsByText.erase(found);
}

// The alignment implied by an anchor is its column, anchor % 3: anchor 5 (row 1, column 2) gives
// alignment 2.
const int kTextAnchorToAlignment[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
const int kAnchorAny = 9;
const int kGeneratorMeshHideFlags = 61;
// The channels SetMeshData writes for each vertex; a channel added here needs its own copy there.
const UInt32 kTextMeshChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// The main index list stays on the stack up to this many bytes.
const size_t kStackIndexBytes = 2000;

// Compares lengths first, so memcmp reads the same number of units from both. Two empty texts are
// equal without touching their pointers, which may be null.
bool SameText(const UTF16String& a, const UTF16String& b)
{
    return a.length == b.length &&
           (a.length == 0 || memcmp(a.text, b.text, (size_t)a.length * sizeof(UInt16)) == 0);
}

// Gives null when the object cannot be produced; SetMeshData then leaves the generator without a
// mesh, so GetMesh can return null for a generator that exists.
Mesh* NewTextMesh()
{
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    mesh->SetHideFlags(kGeneratorMeshHideFlags);
    mesh->m_BufferLabel = 1;
    return mesh;
}
} // namespace

// A failed fetch is not remembered, so the next call tries again. The class is checked before the
// cast because the resource lookup returns a plain Object.
Font* TextMeshGenerator::GetDefaultFont()
{
    if (Font* font = ResolveFontObject<Font>(s_DefaultFont))
        return font;
    Object* font = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
    if (font == nullptr || !Object::IsDerivedFromClassID(font->GetClassID(), Font::GetClassIDStatic()))
        return nullptr;
    s_DefaultFont = font->GetInstanceID();
    return static_cast<Font*>(font);
}

TextMeshGenerator::TextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment,
                                     float wordWrapWidth, float tabSize, float lineSpacing, bool richText,
                                     bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle)
    : m_Mesh(nullptr)
    , m_Font(0)
    , m_Anchor(anchor)
    , m_PixelCorrect(pixelCorrect)
    , m_WordWrapWidth(wordWrapWidth)
    , m_Alignment(alignment)
    , m_LineSpacing(lineSpacing)
    , m_TabSize(tabSize)
    , m_RichText(richText)
    , m_FontSize(fontSize)
    , m_FontStyle(fontStyle)
    , m_Color(color)
    , m_Text(text)
    , m_CursorPositions(kMemFont)
    , m_LastUsedFrame(0)
{
    if (font == nullptr)
        font = GetDefaultFont();
    // Only the ID is kept, so the generator does not keep the font alive; Generate and the cursor
    // search resolve it anew and cope with a font that is gone.
    m_Font = font != nullptr ? font->GetInstanceID() : 0;
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The mesh may be gone already when everything was unloaded before the cache.
    if (m_Mesh != nullptr && Object::IDToPointer(m_MeshInstanceID) == m_Mesh)
        DestroySingleObject(m_Mesh);
}

// All settings must be equal, floats exactly, and the text is compared last as the costliest test.
// A request with anchor 9 skips both anchor and alignment, so it may receive a generator laid out
// with another alignment.
bool TextMeshGenerator::Matches(const UTF16String& text, int font, int anchor, int alignment,
                                float wordWrapWidth, float tabSize, float lineSpacing, bool richText,
                                bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle) const
{
    return m_Font == font && m_WordWrapWidth == wordWrapWidth && m_TabSize == tabSize &&
           m_LineSpacing == lineSpacing && m_FontSize == fontSize && m_FontStyle == fontStyle &&
           m_RichText == richText && m_PixelCorrect == pixelCorrect && m_Color.r == color.r &&
           m_Color.g == color.g && m_Color.b == color.b && m_Color.a == color.a &&
           (anchor == kAnchorAny || (m_Anchor == anchor && m_Alignment == alignment)) &&
           SameText(m_Text, text);
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          float wordWrapWidth, float tabSize, float lineSpacing,
                                          bool richText, bool pixelCorrect, ColorRGBA32 color, int fontSize,
                                          int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    bool ignoredOverride = false;
    if (!font->IsDynamic())
    {
        // Size and style are zeroed before the lookup, so requests that differ only in these share
        // one generator when the font is not dynamic.
        ignoredOverride = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    // Alignment 3 is replaced before the lookup too, so asking for anchor 4 with alignment 3 or
    // with alignment 1 finds the same generator. With anchor 9 there is no column to take it from
    // and 3 stays.
    if (alignment == 3 && anchor >= 0 && anchor <= 8)
        alignment = kTextAnchorToAlignment[anchor];
    const int fontID = font->GetInstanceID();
    const int frame = GetGameTime().frameCount;
    const UInt64 key = TextKey(text, fontID);
    // Creates an empty list on a miss, which the push_back below fills. The reference outlives a
    // rehash, as unordered_map does not move its elements.
    std::vector<TextMeshGenerator*>& sameText = s_GeneratorsByText[key];
    for (TextMeshGenerator* generator : sameText)
        if (generator->Matches(text, fontID, anchor, alignment, wordWrapWidth, tabSize, lineSpacing, richText,
                               pixelCorrect, color, fontSize, fontStyle))
        {
            generator->m_LastUsedFrame = frame;
            return generator;
        }
    // Reached only on a miss, so a text drawn every frame with an ignored size warns when it is
    // laid out and not on each draw.
    if (ignoredOverride)
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, "", 0,
                          kLogModeWarning);
    // Anchor 9 is a wildcard for searching and is never stored: the new generator gets anchor 0,
    // which GetTextOffset can place.
    TextMeshGenerator* generator = ORVEX_NEW(TextMeshGenerator, kMemFont)(
        text, font, anchor == kAnchorAny ? 0 : anchor, alignment, wordWrapWidth, tabSize, lineSpacing,
        richText, pixelCorrect, color, fontSize, fontStyle);
    generator->Generate();
    generator->m_LastUsedFrame = frame;
    s_Generators.push_back(generator);
    sameText.push_back(generator);
    return generator;
}

// Runs the layout into temporary buffers and keeps only what SetMeshData copies. When the font no
// longer resolves it returns early and the mesh stays null.
void TextMeshGenerator::Generate()
{
    Font* font = ResolveFontObject<Font>(m_Font);
    if (font == nullptr)
        return;
    // The caller's array: position-only quads leave colour and uv as they find them.
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    // Converting a NaN, an infinity or a value beyond the int range to int is undefined behaviour,
    // so such tab sizes become 0.
    const float tab = std::isfinite(m_TabSize) && std::fabs(m_TabSize) < 1.0e9f ? m_TabSize : 0.0f;
    // FLT_MAX as height leaves the block unlimited downwards; only the wrap width bounds it.
    NativeTextGenerator generator(m_Text, font, m_Color, m_FontSize, Vector2f(m_WordWrapWidth, FLT_MAX),
                                  m_RichText, m_FontStyle, m_LineSpacing, m_Alignment, (int)tab,
                                  m_PixelCorrect, 1.0f, true, false, &vertices);
    generator.Setup();
    // Has to follow Setup, since it clears as many vertices as the array holds by then. Channels
    // the layout leaves alone thus read as zero and not as old temporary memory.
    memset(static_cast<void*>(vertices.data()), 0, vertices.size() * sizeof(UI::UIVertex));

    // Six indices a position, in temporary memory the list does not own.
    const size_t capacity = (size_t)generator.GetCharacterCount() * 6;
    // Twelve bytes are six 16-bit indices. With 165 characters this is 1995 and the 990 indices
    // fit the 1000 on the stack; with 166 it is 2007 and the heap is used.
    const size_t bytes = (size_t)generator.GetCharacterCount() * 12 + 15;
    alignas(16) UInt16 stackIndices[kStackIndexBytes / sizeof(UInt16)];
    UInt16* heapIndices = nullptr;
    UInt16* indexMemory = stackIndices;
    if (bytes >= kStackIndexBytes)
    {
        heapIndices = static_cast<UInt16*>(
            ORVEX_MALLOC_ALIGNED(kMemTempAlloc, std::max<size_t>(capacity, 1) * sizeof(UInt16), 16));
        indexMemory = heapIndices;
    }
    dynamic_array<UInt16>& mainList = generator.GetIndicesForEdit(0);
    // Lends the buffer to the list, then empties it, so that indices are appended into the
    // borrowed room without an allocation.
    mainList.assign_external(indexMemory, indexMemory + capacity);
    mainList.clear();

    generator.ProcessString();
    // Must come before SetMeshData, which derives the mesh bounds from m_Rect.
    m_Rect = generator.GetBounds();
    generator.SetMeshData(*this);
    // The list may have moved to memory of its own when it outgrew the temporary one.
    mainList.clear_dealloc();
    ORVEX_FREE(kMemTempAlloc, heapIndices);
}

// Copies the finished layout into the target's mesh and cursor list, as the layout object and its
// buffers are temporary. ProcessString must have run and m_Rect must be set.
void NativeTextGenerator::SetMeshData(TextMeshGenerator& target)
{
    if (target.m_Mesh == nullptr)
    {
        target.m_Mesh = NewTextMesh();
        target.m_MeshInstanceID = target.m_Mesh != nullptr ? target.m_Mesh->GetInstanceID() : 0;
    }
    else
        target.m_Mesh->Clear(true);
    Mesh* mesh = target.m_Mesh;
    if (mesh == nullptr)
        return;
    const unsigned count = (unsigned)m_Vertices->size();
    mesh->ResizeVertices(count, kTextMeshChannels);
    mesh->SwizzleVertexColorsIfNeeded(false);
    // The channel pointers are taken only after the resize, which may move the vertex memory. Each
    // channel advances by its own stride, so the copy does not depend on how the mesh interleaves
    // them.
    VertexData& data = mesh->GetVertexDataForEdit();
    UInt8* position = data.GetChannelDataPtr(kShaderChannelVertex);
    UInt8* color = data.GetChannelDataPtr(kShaderChannelColor);
    UInt8* uv = data.GetChannelDataPtr(kShaderChannelTexCoord0);
    const size_t positionStride = (size_t)data.GetChannelStride(kShaderChannelVertex);
    const size_t colorStride = (size_t)data.GetChannelStride(kShaderChannelColor);
    const size_t uvStride = (size_t)data.GetChannelStride(kShaderChannelTexCoord0);
    if (data.GetDataPtr() != nullptr)
    {
        const UI::UIVertex* in = m_Vertices->data();
        for (unsigned i = 0; i < count; ++i)
        {
            memcpy(position + i * positionStride, &in[i].position, sizeof(Vector3f));
            memcpy(color + i * colorStride, &in[i].color, sizeof(ColorRGBA32));
            memcpy(uv + i * uvStride, &in[i].uv0, sizeof(Vector2f));
        }
    }
    // One submesh per material, even where a material has no indices, so that submesh numbers keep
    // matching material numbers.
    mesh->SetSubMeshCount((unsigned)m_MaterialCount);
    for (int m = 0; m < m_MaterialCount; ++m)
        if (!m_Indices[m].empty())
            mesh->SetIndicesComplex(m_Indices[m].data(), (unsigned)m_Indices[m].size(), (unsigned)m,
                                    kPrimitiveTriangles, kMeshIndices16);
    // A flat box at z 0 over the text, stretched to include the origin. A rectangle at (5, -30)
    // sized 100 by 20 gives x 0 to 105 and y -30 to 0.
    const RectT<float>& r = target.m_Rect;
    MinMaxAABB box(Vector3f(r.x, r.y, 0.0f), Vector3f(r.x + r.width, r.y + r.height, 0.0f));
    box.Encapsulate(Vector3f(0.0f, 0.0f, 0.0f));
    mesh->SetBounds(AABB(box));
    mesh->SetChannelsDirty(mesh->GetAvailableChannels(), false);
    target.m_CursorPositions.assign(m_CursorPositions.begin(), m_CursorPositions.end());
}

// Splits the anchor into column and row. For anchor 5, a rectangle at (10, 20) sized 100 by 50 and
// a block 20 high give x = 110 and y = 20 + (50 - 20) / 2 = 35. Only the block's height is
// subtracted, never its width. Anchors outside 0 to 8 give a zero offset, ignoring the rectangle.
Vector2f TextMeshGenerator::GetTextOffset(const RectT<float>& r) const
{
    const float th = m_Rect.height;
    if (m_Anchor < 0 || m_Anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const int column = m_Anchor % 3, row = m_Anchor / 3;
    float x = column == 0 ? r.x : column == 1 ? r.x + r.width * 0.5f : r.x + r.width;
    float y = row == 0 ? r.y : row == 1 ? r.y + (r.height - th) * 0.5f : r.y + r.height - th;
    if (m_PixelCorrect)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator::GetCursorPosition(const RectT<float>& screenRect, int cursorIndex) const
{
    const Vector2f offset = GetTextOffset(screenRect);
    if (m_CursorPositions.empty())
        return offset;
    int i = cursorIndex;
    if (i < 0)
        i = 0;
    else
    {
        i = std::min(i, m_Text.length);
        // Index 16383 gives 16383 * 4 + 4 = 65536, so 16382 is the highest index let through.
        if ((long long)i * 4 + 4 >= 65536)
            i = std::min(i, 16382);
    }
    // The layout may have stored fewer positions than the text has characters, so the list's own
    // size is the final limit.
    i = std::min(i, (int)m_CursorPositions.size() - 1);
    return Vector2f(offset.x + m_CursorPositions[i].x, offset.y + m_CursorPositions[i].y);
}

// Binary search over the cursor positions, which relies on them running line by line downwards and
// left to right within a line. The point is first moved into the block's own coordinates. Returns
// 0 when there are no positions.
int TextMeshGenerator::GetCursorIndexAtPosition(const RectT<float>& screenRect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(screenRect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    const int last = (int)m_CursorPositions.size() - 1;
    if (last < 0)
        return 0;
    const Font* font = ResolveFontObject<Font>(m_Font);
    float L = 0.0f;
    if (font != nullptr)
    {
        // Scales the font's line spacing to the requested size: spacing 16 at font size 20 becomes
        // 32 for size 40. Without a font L stays 0, no position counts as being on the point's
        // line, and the search ends at the last position not below it.
        L = m_FontSize != 0 && font->GetFontSize() != 0
                ? (float)m_FontSize * font->GetLineSpacing() / (float)font->GetFontSize()
                : font->GetLineSpacing();
        if (m_PixelCorrect)
            L = std::floor(L + 0.5f);
    }
    int low = 0, high = last;
    while (low <= high)
    {
        const int mid = (low + high) / 2;
        const Vector2f& c = m_CursorPositions[mid];
        const Vector2f& prev = m_CursorPositions[mid > 0 ? mid - 1 : 0];
        const Vector2f& next = m_CursorPositions[mid < last ? mid + 1 : last];
        // A position is on the point's line when c.y <= p.y < c.y + L. With L = 20 and p.y = 25, a
        // position at y 0 lies on an earlier line and one at y 20 on the right one.
        if (c.y <= p.y - L)
            low = mid + 1;
        else if (c.y > p.y)
            high = mid - 1;
        else
        {
            // The border between two positions is halfway: with x 10 and 20 a point at 16 moves
            // on, one at 15 stays. If the neighbour is on another line, a far value stands in, so
            // a click past the line's end stays on that line.
            const float right = next.y == c.y ? next.x : 10000.0f;
            if (p.x > (c.x + right) / 2.0f)
            {
                low = mid + 1;
                continue;
            }
            const float left = prev.y == c.y ? prev.x : -10000.0f;
            if ((c.x + left) / 2.0f > p.x)
            {
                high = mid - 1;
                continue;
            }
            return mid;
        }
    }
    // The search can end without a hit: right of the last position high is still last, and left of
    // the first it is -1, which becomes 0.
    return std::max(high, 0);
}

void TextMeshGenerator::GarbageCollect()
{
    const int frame = GetGameTime().frameCount;
    // Walks backwards so that erasing an element does not shift those still to be visited. A
    // generator last used in frame 10 survives frame 15 and is deleted in frame 16.
    for (size_t i = s_Generators.size(); i-- > 0;)
        if (frame - s_Generators[i]->m_LastUsedFrame > 5)
        {
            TextMeshGenerator* generator = s_Generators[i];
            s_Generators.erase(s_Generators.begin() + (std::ptrdiff_t)i);
            Unindex(generator, TextKey(generator->m_Text, generator->m_Font));
            ORVEX_DELETE(generator, kMemFont);
        }
}

void TextMeshGenerator::Flush()
{
    // The index goes first, since its lists would otherwise point at deleted generators. Every
    // pointer handed out by Get is invalid afterwards.
    s_GeneratorsByText.clear();
    while (!s_Generators.empty())
    {
        TextMeshGenerator* generator = s_Generators.back();
        s_Generators.pop_back();
        ORVEX_DELETE(generator, kMemFont);
    }
}

size_t TextMeshGenerator::GetGeneratorCount()
{
    return s_Generators.size();
}
} // namespace TextRenderingPrivate
