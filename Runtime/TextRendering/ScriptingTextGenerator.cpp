/*
 * Lays out a string and stores the vertices, characters and lines in a ScriptingTextGenerator.
 * GetStringRenderInfo turns the wrap modes into limits, runs NativeTextGenerator once or, for best
 * fit, repeatedly in a search over font sizes, then moves the result to suit anchor and pivot and
 * flips y. Every layout writes into the same out.vertices, so the last one run must be the one
 * wanted. The valid flag is set at the very end.
 */
#include "Runtime/TextRendering/ScriptingTextGenerator.h"

#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace TextRenderingPrivate
{
namespace
{
UI::UIVertex DefaultVertex()
{
    UI::UIVertex v;
    v.position = Vector3f(0.0f, 0.0f, 0.0f);
    v.normal = Vector3f(0.0f, 0.0f, -1.0f);
    v.color = ColorRGBA32(255, 255, 255, 255);
    v.uv0 = Vector2f(0.0f, 0.0f);
    v.uv1 = Vector2f(0.0f, 0.0f);
    v.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
    return v;
}

// Anchors count along the rows of a 3 by 3 grid: 5 is column 2, row 1. Values outside 0 to 8 give
// -1.
int ColumnOf(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor % 3 : -1;
}
int RowOf(int anchor)
{
    return anchor >= 0 && anchor <= 8 ? anchor / 3 : -1;
}
} // namespace

void ScriptingTextGenerator::InitVerts(int count)
{
    // Four vertices per character and four more for the end of the text: a count of 3 gives 16,
    // and a negative count gives 4.
    const size_t wanted = (size_t)std::max(count, 0) * 4 + 4;
    const size_t had = vertices.size();
    vertices.resize_uninitialized(wanted);
    // The resize leaves new elements unset, so just those get defaults; vertices already there
    // keep their values.
    for (size_t i = had; i < wanted; ++i)
        vertices[i] = DefaultVertex();
}

// The entries are left unset, and the caller has to write each of them.
void ScriptingTextGenerator::InitCharAndLineInfo(int lineCount, int charCount)
{
    lines.resize_uninitialized((size_t)std::max(lineCount, 0));
    characters.resize_uninitialized((size_t)std::max(charCount, 0));
}

void GetStringRenderInfo(ScriptingTextGenerator& out, const std::string& text, Font* font, ColorRGBA32 color,
                         int fontSize, float lineSpacing, int fontStyle, bool richText, bool bestFit,
                         int bestFitMinSize, int bestFitMaxSize, VerticalWrapMode verticalWrapMode,
                         HorizontalWrapMode horizontalWrapMode, bool fitExtentsToText, int anchor,
                         const Vector2f& extents, const Vector2f& pivot, bool swizzleColors,
                         bool continuePastBottom)
{
    // A null font leaves the result marked invalid, with its other fields as they were.
    out.valid = false;
    if (font == nullptr)
        return;
    // A range ending below 1 would scale by try / 0: sizes are at least 1.
    bestFitMinSize = std::max(bestFitMinSize, 1);
    const int bestFitMax = std::max(bestFitMaxSize, bestFitMinSize);
    const int column = ColumnOf(anchor);
    const int alignment = column == 1 ? 1 : (column == 2 ? 2 : 0);
    Vector2f limits = extents;
    if (verticalWrapMode == kVerticalWrapOverflow)
        limits.y = FLT_MAX;
    if (horizontalWrapMode == kHorizontalWrapOverflow)
        limits.x = FLT_MAX;
    int size = fontSize != 0 ? fontSize : font->GetFontSize();
    // The UTF-8 byte count is never below the number of UTF-16 units, so there is room for each
    // position.
    out.InitVerts((int)text.size());
    if (bestFit)
        size = std::max(std::min(size, bestFitMax), bestFitMinSize);
    const UTF16String string(text.c_str());

    std::unique_ptr<NativeTextGenerator> generator;
    int used = size;
    bool setUp = false;
    if (!bestFit)
    {
        generator.reset(new NativeTextGenerator(string, font, color, size, limits, richText, fontStyle, lineSpacing,
                                                alignment, 4, true, 1.0f, swizzleColors, continuePastBottom,
                                                &out.vertices));
        setUp = generator->Setup();
        if (setUp)
            generator->ProcessString();
    }
    else
    {
        // Each try lays out at s0 with attempt / s0 as the scale: for s0 = 20, an attempt of 15
        // runs at 0.75.
        const int s0 = std::max(size, 1);
        // A binary search for the largest size that fits. With a range of 10 to 40, a start of 20
        // and text fitting up to 27, it tries 20, 30, 25, 27 and 28, then lays out 27 again. If
        // nothing fits, best is still s0 and the last pass uses that.
        int low = bestFitMinSize, high = bestFitMax, best = s0, attempt = s0;
        bool lastPass = false;
        // The halving never lands on the minimum itself: it is tried once before the search ends
        // there, so that text fitting only at the minimum is not laid out at a size too big.
        bool minTried = false, lowTried = false;
        for (;;)
        {
            generator.reset(new NativeTextGenerator(string, font, color, s0, limits, richText, fontStyle,
                                                    lineSpacing, alignment, 4, true, (float)attempt / (float)s0,
                                                    swizzleColors, continuePastBottom, &out.vertices));
            setUp = generator->Setup();
            const bool fits = setUp && generator->ProcessString();
            // The extra pass is needed because the try before it may have been a size that did not
            // fit, and its vertices would remain.
            if (lastPass)
                break;
            minTried = minTried || attempt == bestFitMinSize;
            if (fits)
            {
                best = attempt;
                low = attempt;
                lowTried = true;
            }
            else
                high = attempt - 1;
            // Happens when the size equal to low fails; the range then collapses to the minimum so
            // that the search can end.
            if (high < low)
            {
                low = high = bestFitMinSize;
                lowTried = minTried;
            }
            else if (low == bestFitMinSize && !lowTried)
                lowTried = minTried;
            // Rounding up puts the next attempt above low while the range is open: 27 to 28 tries
            // 28, where rounding down would repeat 27 for ever.
            const int step = (int)std::ceil((high - low) / 2.0);
            out.InitVerts((int)text.size());
            if (high == low && !lowTried)
                attempt = low;
            else if (high == low)
            {
                attempt = best;
                lastPass = true;
            }
            else
                attempt = low + step;
        }
        used = attempt;
    }
    out.fontSizeUsedForBestFit = used;

    // A line taller than the height limit moves the anchor to the upper row of its column.
    if (generator->GetLineHeight() > limits.y && RowOf(anchor) > 0)
        anchor = ColumnOf(anchor);
    const float w = std::floor(generator->GetMaxLineWidth() + 0.5f);
    const float h = generator->GetPenY();
    // The text's own size replaces the given extent just when that axis overflows and fitting is
    // asked for.
    out.rectExtents.x = horizontalWrapMode == kHorizontalWrapOverflow && fitExtentsToText ? w : extents.x;
    out.rectExtents.y = verticalWrapMode == kVerticalWrapOverflow && fitExtentsToText ? h : extents.y;
    const float W = out.rectExtents.x, H = out.rectExtents.y;
    const int col = ColumnOf(anchor), row = RowOf(anchor);
    float offsetX = 0.0f, offsetY = 0.0f;
    if (col >= 0)
    {
        // Places the block in the rectangle, then moves the pivot to the origin. For H = 100, h =
        // 40, the bottom row and pivot.y = 0, offsetY is 60 - 100 = -40, so after the flip below
        // the text runs from y = 40 down to 0. An anchor outside the grid gets neither step.
        offsetX = (col == 1 ? std::floor(0.5f * W + 0.5f) : (col == 2 ? std::floor(W + 0.5f) : 0.0f)) - W * pivot.x;
        offsetY = (row == 2 ? std::floor((H - h) + 0.5f) : (row == 1 ? std::floor(0.5f * (H - h) + 0.5f) : 0.0f)) -
                  (1.0f - pivot.y) * H;
    }
    for (UI::UIVertex& v : out.vertices)
    {
        v.position.x += offsetX;
        // The layout's y grows downwards and the result's upwards; cursor positions below need the
        // same change to stay with their glyphs.
        v.position.y = -(v.position.y + offsetY);
    }

    // These refer to arrays inside the generator, which must stay alive until they are copied.
    const dynamic_array<int>& lineStarts = generator->GetLineStarts();
    const dynamic_array<float>& lineHeights = generator->GetLineHeights();
    const dynamic_array<Vector2f>& cursors = generator->GetCursorPositions();
    const dynamic_array<float>& advances = generator->GetAdvances();
    out.InitCharAndLineInfo((int)lineStarts.size(), (int)cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
    {
        // Positions the layout did not reach keep zero advances where it recorded none.
        out.characters[i].cursorPosition = Vector2f(cursors[i].x + offsetX, -(cursors[i].y + offsetY));
        out.characters[i].advance = i < advances.size() ? advances[i] : 0.0f;
    }
    for (size_t i = 0; i < lineStarts.size(); ++i)
    {
        out.lines[i].firstCharIndex = lineStarts[i];
        out.lines[i].height = i < lineHeights.size() ? (int)lineHeights[i] : 0;
    }
    // Four per position reached, the end of the text included; none when no line fitted.
    out.vertexCount = setUp ? std::min((int)out.vertices.size(), (generator->GetPositionsReached() + 1) * 4) : 0;
    // Cuts off the vertices of positions the layout did not reach.
    out.vertices.resize_uninitialized((size_t)out.vertexCount);
    out.valid = true;
}
} // namespace TextRenderingPrivate
