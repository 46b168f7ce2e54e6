#pragma once

class UTF16String;
struct ColorRGBA32;
struct Vector2f;
template <typename T> struct RectT;
enum TextAnchor : int;
enum TextAlignment : int;

namespace TextRendering
{
// Opaque names for the module's own font and text-mesh generator.
class Font;
class TextMeshGenerator;

// What the GUI needs of the text module, without linking against its classes. Null while the
// module is absent: the GUI then draws and measures no text.
class ITextRendering
{
  public:
    // The cached generator for this text and these settings.
    virtual TextMeshGenerator* TMGenGet(const UTF16String& text, Font* font, TextAnchor anchor,
                                        TextAlignment alignment, float wordWrapWidth, float tabSize,
                                        float lineSpacing, bool richText, bool pixelCorrect,
                                        ColorRGBA32 colour, int fontSize, int fontStyle) const = 0;
    virtual Vector2f TMGenGetCursorPosition(TextMeshGenerator* generator, RectT<float> rect,
                                            int characterIndex) const = 0;
    virtual int TMGenGetCursorIndexAtPosition(TextMeshGenerator* generator, RectT<float> rect,
                                              Vector2f position) const = 0;
    // Drops every cached text mesh.
    virtual void TMGenFlush() const = 0;
    virtual int FontGetNumCharactersThatFitWithinWidth(Font* font, const UTF16String& text, float width,
                                                       int fontSize, unsigned fontStyle) const = 0;

  protected:
    // The module frees its instance without a destructor call.
    ~ITextRendering() {}
};

ITextRendering* GetITextRendering();
void SetITextRendering(ITextRendering* textRendering);
} // namespace TextRendering
