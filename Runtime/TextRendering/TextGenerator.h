#pragma once

// Lays out one UTF-16 string in one font: a quad of four vertices per character position (drawn
// or not) and one for the end of the text, 16-bit triangle indices per material, cursor positions,
// advances and line starts. Word wrap, alignment, tabs, kerning, rich text, inline images and the
// baseline drop of lines holding larger text. Built, set up, run once, read and thrown away.
// x grows to the right and y downward; consumers flip y.

#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/UIVertex.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <vector>

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;

// Every vertex index of the longest text must fit 16 bits.
const int kMaxTextCharacters = 16382;
const int kMaxTextMaterials = 8;

class NativeTextGenerator
{
  public:
    NativeTextGenerator(const UTF16String& text, Font* font, ColorRGBA32 color, int fontSize,
                        const Vector2f& extents, bool richText, int fontStyle, float lineSpacing,
                        int alignment, int tabSize, bool pixelCorrect, float scale, bool swizzleColors,
                        bool continuePastBottom, dynamic_array<UI::UIVertex>* vertices);
    ~NativeTextGenerator();
    NativeTextGenerator(const NativeTextGenerator&) = delete;
    NativeTextGenerator& operator=(const NativeTextGenerator&) = delete;

    // Fonts, metrics and arrays; true when one line fits the height limit.
    bool Setup();
    // All positions; true when everything fit.
    bool ProcessString();
    RectT<float> GetBounds() const;
    void SetMeshData(TextMeshGenerator& generator);

    int GetCharacterCount() const { return m_CharacterCount; }
    int GetMaterialCount() const { return m_MaterialCount; }
    int GetFontSizeUsed() const { return m_FontSizeUsed; }
    const dynamic_array<UInt16>& GetIndices(int material) const { return m_Indices[material]; }
    dynamic_array<UInt16>& GetIndicesForEdit(int material) { return m_Indices[material]; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const dynamic_array<int>& GetLineStarts() const { return m_LineStarts; }
    const dynamic_array<float>& GetLineHeights() const { return m_LineHeights; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const std::vector<TextFormatChange>& GetChanges() const { return m_Changes; }
    int GetTabWidth() const { return m_TabWidth; }
    // After layout: the widest line, the pen's y (the block's height), the current line's height
    // and the positions reached.
    float GetMaxLineWidth() const { return m_MaxLineWidth; }
    float GetPenY() const { return m_Pen.y; }
    float GetLineHeight() const { return m_LineHeight; }
    int GetPositionsReached() const { return m_Position; }

  private:
    void ProcessFormatForPosition();
    bool InsertCharacter(int ch);
    // The line break when the character at m_Position passes the wrap width: the word moves to
    // a new line (or the line ends there). False when the text stops at the bottom.
    bool WrapBeforeCharacter();
    void InsertSpace();
    bool InsertTab();
    bool InsertLineBreak();
    // Writes the line end's quad, aligns and drops the line, registers it and moves the pen down;
    // false when the next line would leave the height limit.
    bool EndLine(bool moveCursors);
    void StartNewLine();
    void RegisterNewLine(int start, float height);
    float GetFontAscentForSize(float height) const;
    void FixLineOffset(float width, UI::UIVertex* first, Vector2f* cursors, int count);
    float Roundf(float v) const;

    // A format's line height: its size in the font's line spacing, times the multiplier.
    float LineHeightForSize(int size) const;
    float PositionLineHeight(int position) const;
    float MaxPositionLineHeight(int from, int to) const; // inclusive; from > to: the entry at from
    void WritePositionQuad();
    // Moves quads (and cursors) of positions [from, to) by (dx, dy).
    void MoveQuads(int from, int to, float dx, float dy, bool cursors);
    UI::UIVertex* QuadOf(int position) { return m_FirstVertex + (size_t)position * 4; }
    void CheckWrite(int vertices) const;
    // The quad from vertex first: (first + 1, first + 2, first), (first + 2, first + 3, first). Built
    // in two words: six 16-bit stores read back as wider ones could not be forwarded.
    static void AppendQuadIndices(dynamic_array<UInt16>& list, UInt16 first)
    {
        const size_t at = list.size();
        if (at + 6 > list.capacity())
            list.reserve(at * 2 + 6);
        list.resize_uninitialized(at + 6);
        if (list.size() != at + 6)
            return;
        // first + 3 fits 16 bits (kMaxTextCharacters quads at most), so no lane carries.
        const UInt64 low = first * 0x0001000100010001ull + 0x0002000000020001ull;
        const UInt32 high = first * 0x00010001u + 3u;
        memcpy(list.data() + at, &low, sizeof(low));
        memcpy(list.data() + at + 4, &high, sizeof(high));
    }
    void UpdateFormatLineHeight();

    // Arguments.
    UTF16String m_Text;
    Font* m_Font;
    ColorRGBA32 m_Color;
    int m_FontSize;
    Vector2f m_Extents;
    bool m_RichText;
    int m_FontStyle;
    float m_LineSpacing;
    int m_Alignment;
    int m_TabSize;
    bool m_PixelCorrect;
    float m_Scale;
    bool m_SwizzleColors;
    bool m_ContinuePastBottom;
    dynamic_array<UI::UIVertex>* m_Vertices;

    // State.
    std::vector<TextFormatChange> m_Changes;
    dynamic_array<UInt16> m_Indices[kMaxTextMaterials];
    int m_FontSizeUsed;
    int m_FormatIndex = 0;
    int m_Position = 0;
    int m_LastChar = -1;
    int m_WordStart = 0;
    int m_LineStart = 0;
    int m_CharacterCount = 0;
    int m_MaterialCount = 1;
    float m_LineHeight = 0.0f;
    float m_LineWidth = 0.0f;
    float m_WordWidth = 0.0f;
    float m_WhitespaceStartX = 0.0f;
    float m_WordStartX = 0.0f;
    float m_WhitespaceWidth = 0.0f;
    int m_TrailingSpaces = 0;
    float m_MaxLineWidth = 0.0f;
    Vector3f m_Pen;
    FormatStack m_FormatStack;
    float m_BaseLineHeight = 0.0f;
    dynamic_array<float> m_PositionLineHeights;
    bool m_Fits = true;
    dynamic_array<Vector2f> m_CursorPositions;
    dynamic_array<int> m_LineStarts;
    dynamic_array<float> m_LineHeights;
    dynamic_array<float> m_Advances;
    int m_TabWidth = 0;
    float m_FormatLineHeight = 0.0f; // the top format's line height, snapped
    UI::UIVertex* m_WriteVertex = nullptr;
    UI::UIVertex* m_FirstVertex = nullptr;
};
} // namespace TextRenderingPrivate
