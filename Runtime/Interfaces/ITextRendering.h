#pragma once

class UTF16String;
class Mesh;
class Texture;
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
    // The laid-out text's extent (width and height are the text's size).
    virtual RectT<float> TMGenGetRect(TextMeshGenerator* generator) const = 0;
    // Where the text block's origin goes inside rect (by the generator's anchor).
    virtual Vector2f TMGenGetTextOffset(TextMeshGenerator* generator, RectT<float> rect) const = 0;
    virtual Mesh* TMGenGetMesh(TextMeshGenerator* generator) const = 0;
    // The font's glyph texture, else its default material's _MainTex; null for none.
    virtual Texture* FontGetTexture(Font* font) const = 0;
    virtual float FontGetLineSpacing(Font* font) const = 0;
    virtual int FontGetFontSize(Font* font) const = 0;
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
