#pragma once

// The process-wide current text font and text material, held as instance IDs (0 none).

class Object;
class UTF16String;
struct Vector2f;
template <typename T> struct RectT;

void SetTextFont(Object* font);
// The current font when it resolves; else the cached default, the built-in "Arial.ttf" (class
// Font). Null when even that is missing ("Couldn't load default font!"); the next call tries again.
Object* GetTextFont();
void SetDrawTextMaterial(Object* material);
// Null when unset or when it resolves neither in memory nor from disk.
Object* GetDrawTextMaterial();

// Measures in the current text font through the text module, plain text from the top left (no
// anchor) with tab stops of 16; zero while the module is absent or lays out nothing.
Vector2f CalcTextSize(const UTF16String& text);
float CalcTextHeight(const UTF16String& text, float width);
// Where the cursor before the character at index goes, for text anchored in rect (wrapped at its
// width when wordWrap is set).
Vector2f GetCursorPosition(const RectT<float>& rect, const UTF16String& text, int anchor, bool wordWrap, int index);
