#pragma once

// A static font built in memory with fixed metrics: every printable ASCII glyph advances 10 and
// covers 10 x 16 below the pen, the space advances 8, lines are 20 apart at size 16, and the pair
// "A" "V" kerns by -1.

#include "Runtime/TextRendering/TextGenerator.h"
#include "Tests/Runtime/TextRendering/FontTestFixture.h"

#include <memory>

class FixedFontTest : public FontTest
{
  protected:
    static Font* NewFixedFont()
    {
        Font* font = NewFont();
        font->SetFontSize(16);
        font->SetLineSpacing(20.0f);
        for (unsigned code = 32; code < 127; ++code)
        {
            CharacterInfo info;
            info.index = code;
            info.vert = Rectf(0.0f, 0.0f, 10.0f, -16.0f);
            info.uv = Rectf((float)(code - 32) / 95.0f, 0.0f, 1.0f / 95.0f, 1.0f);
            info.width = code == 32 ? 8.0f : 10.0f;
            font->GetCharacterRects().push_back(info);
        }
        font->GetKerningValues().push_unsorted(std::pair<UInt16, UInt16>('A', 'V'), -1.0f);
        font->CacheRects();
        return font;
    }

    struct Layout
    {
        Layout(Font* font, const char* text, float wrap = 0.0f, int alignment = 0, int tabSize = 4,
               int fontSize = 0, bool richText = true)
            : string(text)
            , generator(string, font, ColorRGBA32(255, 255, 255, 255), fontSize, Vector2f(wrap, 1.0e30f),
                        richText, 0, 1.0f, alignment, tabSize, false, 1.0f, false, false, &vertices)
        {
            generator.Setup();
            fits = generator.ProcessString();
        }
        Vector2f Cursor(int position) const { return generator.GetCursorPositions()[position]; }
        const UI::UIVertex& Vertex(int index) const { return vertices[index]; }

        UTF16String string;
        dynamic_array<UI::UIVertex> vertices;
        TextRenderingPrivate::NativeTextGenerator generator;
        bool fits = false;
    };
};
