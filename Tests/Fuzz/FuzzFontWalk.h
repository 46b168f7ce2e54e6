#pragma once

// Shared by the font fuzz targets: a font made from code, and what loading, layout and the glyph
// cache do with one.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/TextRendering/Font.h"

namespace FuzzFontWalk
{
using TextRenderingPrivate::Font;

// Larger sizes only make FreeType slower, not the code under test different.
const int kMaxWalkedSize = 64;

inline Font* NewFont()
{
    return static_cast<Font*>(
        Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// What loading, layout and the glyph cache do with a font.
inline void WalkFont(Font& font)
{
    font.AwakeFromLoad(kAwakeFromLoadDefault);
    const unsigned codes[] = {0, 31, 32, 'A', 'a', 0x141, 0xC1, 0x2014, 0xFFFF, 0xFFFFFFFFu};
    const int sizes[] = {0, font.GetFontSize(), 13};
    for (unsigned code : codes)
        for (int size : sizes)
        {
            Rectf vert, uv;
            bool flipped = false;
            font.GetCharacterRenderInfo(code, size, 1, vert, uv, flipped);
            font.GetCharacterWidth(code, size, 0);
            font.HasCharacter(code, size, 0);
            font.GetGlyphNo(code);
        }
    font.GetTabWidth();
    if (!font.IsDynamic() || font.GetFontSize() > kMaxWalkedSize || font.GetFontSize() < -kMaxWalkedSize)
        return;
    for (unsigned code : codes)
    {
        unsigned width = 0, height = 0, pitch = 0;
        Rectf rect;
        float advance = 0;
        if (const UInt8* pixels = font.GetCharacterBitmap(width, height, pitch, rect, advance, code, 0, 3))
        {
            volatile UInt8 sum = 0;
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x)
                    sum = sum + pixels[(size_t)y * pitch + x];
        }
        if (!font.HasCharacterInTexture(code, 0, 0))
            font.AddCharacterToTexture(code, 0, 0);
    }
    font.GrowTexture(font.GetFontSize());
    font.ResetCachedTexture();
}
} // namespace FuzzFontWalk
