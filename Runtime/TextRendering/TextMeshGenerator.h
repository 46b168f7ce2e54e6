#pragma once

// Laid-out text held as a ready mesh, keyed by its text and settings. Text drawn every frame by
// the GUI and by text meshes is laid out once; generators not asked for during more than five
// frames are dropped by the per-frame collection. Pointers from Get are valid within the frame
// (until the next collection or flush). Main thread only.

#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;
class NativeTextGenerator;

class TextMeshGenerator
{
  public:
    // The cached or a new generator, generated; null when there is no font at all (no built-in
    // font either). Anchor 9 matches a generator of any anchor and alignment.
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                  float wordWrapWidth, float tabSize, float lineSpacing, bool richText,
                                  bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle);
    static void GarbageCollect();
    static void Flush();
    // The live generators in creation order.
    static size_t GetGeneratorCount();
    // The built-in "Arial.ttf", fetched once.
    static Font* GetDefaultFont();

    Vector2f GetCursorPosition(const RectT<float>& screenRect, int cursorIndex) const;
    int GetCursorIndexAtPosition(const RectT<float>& screenRect, const Vector2f& point) const;
    // Where the block's origin goes inside a rectangle.
    Vector2f GetTextOffset(const RectT<float>& screenRect) const;

    Mesh* GetMesh() const { return m_Mesh; }
    const RectT<float>& GetRect() const { return m_Rect; }
    int GetFontInstanceID() const { return m_Font; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }

    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

  private:
    friend class NativeTextGenerator;
    TextMeshGenerator(const UTF16String& text, Font* font, int anchor, int alignment, float wordWrapWidth,
                      float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                      int fontSize, int fontStyle);
    void Generate();
    bool Matches(const UTF16String& text, int font, int anchor, int alignment, float wordWrapWidth,
                 float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color,
                 int fontSize, int fontStyle) const;

    Mesh* m_Mesh;
    int m_MeshInstanceID = 0;
    int m_Font; // instance ID, 0 none
    RectT<float> m_Rect;
    int m_Anchor;
    bool m_PixelCorrect;
    float m_WordWrapWidth;
    int m_Alignment;
    float m_LineSpacing;
    float m_TabSize;
    bool m_RichText;
    int m_FontSize;
    int m_FontStyle;
    ColorRGBA32 m_Color;
    UTF16String m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int m_LastUsedFrame;
};
} // namespace TextRenderingPrivate
