#pragma once

// The layout object scripts own: a UTF-8 string laid out for a rectangle, with its character
// quads, one record per character position and per line, the block's extents and the size best
// fit chose, all placed relative to a pivot inside the rectangle with y pointing up.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/TextRendering/UIVertex.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

namespace TextRenderingPrivate
{
class Font;

// Script name "UICharInfo".
struct UICharInfo
{
    Vector2f cursorPosition;
    float advance;
};
static_assert(sizeof(UICharInfo) == 12, "the script's character record");

// Script name "UILineInfo".
struct UILineInfo
{
    int firstCharIndex;
    int height;
};
static_assert(sizeof(UILineInfo) == 8, "the script's line record");

enum VerticalWrapMode
{
    kVerticalWrapTruncate = 0,
    kVerticalWrapOverflow = 1,
};
enum HorizontalWrapMode
{
    kHorizontalWrapWrap = 0,
    kHorizontalWrapOverflow = 1,
};

struct ScriptingTextGenerator
{
    dynamic_array<UI::UIVertex> vertices;
    dynamic_array<UICharInfo> characters;
    dynamic_array<UILineInfo> lines;
    bool valid = false;
    Vector2f rectExtents = Vector2f(0.0f, 0.0f);
    int vertexCount = 0;
    int fontSizeUsedForBestFit = 0;

    // count x 4 + 4 vertices; added ones take the default vertex.
    void InitVerts(int count);
    void InitCharAndLineInfo(int lineCount, int charCount);
};

void GetStringRenderInfo(ScriptingTextGenerator& out, const std::string& text, Font* font, ColorRGBA32 color,
                         int fontSize, float lineSpacing, int fontStyle, bool richText, bool bestFit,
                         int bestFitMinSize, int bestFitMaxSize, VerticalWrapMode verticalWrapMode,
                         HorizontalWrapMode horizontalWrapMode, bool fitExtentsToText, int anchor,
                         const Vector2f& extents, const Vector2f& pivot, bool swizzleColors,
                         bool continuePastBottom);
} // namespace TextRenderingPrivate
