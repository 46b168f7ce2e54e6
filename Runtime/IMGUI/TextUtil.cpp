/*
 * Measures GUI text and keeps the current text font and material. Both settings are kept as
 * instance IDs and turned back into objects on each request. The three measuring functions share
 * one path: fetch the text module, have it lay out the text in the font from GetTextFont, then
 * read a size or a cursor position from the resulting generator. With no module or no generator
 * they answer zero.
 */
#include "Runtime/IMGUI/TextUtil.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const int kFontClassID = 128;
int s_TextFont = 0;         // main thread
int s_DrawTextMaterial = 0; // main thread
int s_DefaultFont = 0;      // the built-in font once found

// Looks among the loaded objects first and asks the persistent manager only when the ID is not
// found there. Holding IDs means an object that has gone resolves to null here instead of leaving
// a dangling pointer.
Object* Resolve(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// The measuring layout: alignment derived from the anchor, tabs of 16, single line spacing, no
// rich text, pixel-correct, opaque white, the font's own size and style.
TextRendering::TextMeshGenerator* MeasuringGenerator(TextRendering::ITextRendering& module, const UTF16String& text,
                                                     int anchor, float wrapWidth)
{
    // The font is looked up for each measurement, so a SetTextFont call affects the next one. The
    // two trailing zeros below leave size and style to the font.
    TextRendering::Font* font = reinterpret_cast<TextRendering::Font*>(GetTextFont());
    return module.TMGenGet(text, font, (TextAnchor)anchor, (TextAlignment)3, wrapWidth, 16.0f, 1.0f, false, true,
                           ColorRGBA32(255, 255, 255, 255), 0, 0);
}
const int kNoAnchor = 9;
} // namespace

void SetTextFont(Object* font)
{
    // Null stores 0, which Resolve turns into null, so GetTextFont then falls through to the
    // default font.
    s_TextFont = font != nullptr ? font->GetInstanceID() : 0;
}

Object* GetTextFont()
{
    if (Object* font = Resolve(s_TextFont))
        return font;
    // Before the first successful lookup this ID is 0, so the call goes on to the built-in
    // resource. A cached font that no longer resolves is looked up again in the same way.
    if (Object* font = Resolve(s_DefaultFont))
        return font;
    Object* font = GetBuiltinResourceManager().GetResource(kFontClassID, "Arial.ttf");
    if (font == nullptr)
    {
        LogString("Couldn't load default font!");
        return nullptr;
    }
    s_DefaultFont = font->GetInstanceID();
    return font;
}

void SetDrawTextMaterial(Object* material)
{
    s_DrawTextMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

Object* GetDrawTextMaterial()
{
    return Resolve(s_DrawTextMaterial);
}

Vector2f CalcTextSize(const UTF16String& text)
{
    TextRendering::ITextRendering* module = TextRendering::GetITextRendering();
    TextRendering::TextMeshGenerator* generator =
        module != nullptr ? MeasuringGenerator(*module, text, kNoAnchor, 0.0f) : nullptr;
    // A generator exists only if the module does, so this one test also covers the module pointer
    // used below.
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const RectT<float> extent = module->TMGenGetRect(generator);
    return Vector2f(extent.width, extent.height);
}

float CalcTextHeight(const UTF16String& text, float width)
{
    TextRendering::ITextRendering* module = TextRendering::GetITextRendering();
    TextRendering::TextMeshGenerator* generator =
        module != nullptr ? MeasuringGenerator(*module, text, kNoAnchor, width) : nullptr;
    return generator != nullptr ? module->TMGenGetRect(generator).height : 0.0f;
}

Vector2f GetCursorPosition(const RectT<float>& rect, const UTF16String& text, int anchor, bool wordWrap, int index)
{
    TextRendering::ITextRendering* module = TextRendering::GetITextRendering();
    // A wrap width of 0 means no wrapping, so rect.width is passed only with wordWrap. Unlike the
    // size functions, this one passes the caller's anchor, because the position depends on where
    // the text sits in rect.
    TextRendering::TextMeshGenerator* generator =
        module != nullptr ? MeasuringGenerator(*module, text, anchor, wordWrap ? rect.width : 0.0f) : nullptr;
    return generator != nullptr ? module->TMGenGetCursorPosition(generator, rect, index) : Vector2f(0.0f, 0.0f);
}
