// The text-rendering module's script calls: fonts, the GUI text element, the text mesh and the
// script-owned text generator. GUIText fields are stored directly (its mesh is laid out again at the
// next draw); TextMesh goes through its setters, which rebuild the mesh. Calls that own a string or
// a list convert before the receiver test and raise only once those are gone.
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;
using TextRenderingPrivate::ScriptingTextGenerator;
using TextRenderingPrivate::UICharInfo;
using TextRenderingPrivate::UILineInfo;

namespace
{
// Receivers and object arguments reach the calls through these wrappers. GetPtr gives the native
// pointer or null for calls that must test it themselves, while GetReference is the form the
// setters below fall back on to raise when GetPtr gave null. GetInstanceID reads just the ID,
// which is how a font or material argument is stored without touching the native object behind it.
typedef ReadOnlyScriptingObjectOfType<GUIText> GUITextArgument;
typedef ReadOnlyScriptingObjectOfType<TextMesh> TextMeshArgument;
typedef ReadOnlyScriptingObjectOfType<Font> FontArgument;

// Turns a stored reference into what a script sees. ID 0 means nothing was assigned and returns
// null at once; any other ID is resolved through PPtr to an object, whose managed wrapper is
// returned. The font getters of GUIText and TextMesh and the material getter of Font share it.
MonoObject* TextWrapperOfReference(int instanceID)
{
    return instanceID != 0 ? Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(instanceID)) : nullptr;
}

// Each channel clamped to [0, 1], scaled to a byte and rounded half up.
ColorRGBA32 TextColorBytes(const ColorRGBAf& color)
{
    // The clamp must come before the cast, since a value outside 0 to 255 would not fit the byte.
    // Adding 0.5 makes the truncating cast round: 0.5 gives 127.5 + 0.5 = 128, 1.0 gives 255.5 and
    // so 255, and 2.0 is first cut to 1.0 and also gives 255.
    const auto channel = [](float value)
    {
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return (UInt8)(int)(value * 255.0f + 0.5f);
    };
    ColorRGBA32 bytes;
    bytes.r = channel(color.r);
    bytes.g = channel(color.g);
    bytes.b = channel(color.b);
    bytes.a = channel(color.a);
    return bytes;
}

// GUIText: fields stored directly.
MonoString* GUIText_Get_text(GUITextArgument self)
{
    return MonoStringNew(self->GetText());
}
void GUIText_Set_text(GUITextArgument self, MonoString* value)
{
    std::string text = MonoStringToCpp(value);
    self->SetText(text);
}

// Own material, else the built-in "Font.mat"; then the element's own instance of it, stored once.
MonoObject* GUIText_Get_material(GUITextArgument self)
{
    GUIText& text = self.GetReference();
    Orvex::Material* material = text.GetOwnMaterialPPtr();
    // No own material: the lookup falls back to the built-in one, and null goes back to the script
    // only when that is not found either.
    if (material == nullptr)
        material = GetBuiltinResourceManager().GetResource<Orvex::Material>("Font.mat");
    if (material == nullptr)
        return nullptr;
    // Scripts get a material that belongs to this element, so changing it from a script does not
    // alter the shared source, least of all the built-in one that other elements fall back on.
    Orvex::Material* instance = Orvex::Material::GetInstantiatedMaterial(material, text, false);
    // An unchanged pointer means the element already holds its own instance, and nothing is
    // written. A new instance has to be stored, or the element would go on drawing with the old
    // material and the next read would start again from it.
    if (instance != material)
        text.SetMaterial(PPtr<Orvex::Material>(instance));
    return Scripting::ScriptingWrapperFor(instance);
}
// Stores the reference by instance ID as given. No copy is made here; that waits until a script
// reads the property through GUIText_Get_material.
void GUIText_Set_material(GUITextArgument self, ReadOnlyScriptingObjectOfType<Orvex::Material> value)
{
    self->SetMaterial(PPtr<Orvex::Material>(value.GetInstanceID()));
}
// The offset is a struct, so it travels through a pointer supplied by the caller, as the colours
// do, and not as a return value.
void GUIText_Internal_GetPixelOffset(GUITextArgument self, Vector2f* output)
{
    *output = self->GetPixelOffset();
}
void GUIText_Internal_SetPixelOffset(GUITextArgument self, const Vector2f* offset)
{
    self->SetPixelOffset(*offset);
}
// Reads the reference by its ID, so an element without a font gives the script null instead of a
// wrapper.
MonoObject* GUIText_Get_font(GUITextArgument self)
{
    return TextWrapperOfReference(self->GetFontPPtr().GetInstanceID());
}
void GUIText_Set_font(GUITextArgument self, FontArgument value)
{
    self->SetFont(PPtr<Font>(value.GetInstanceID()));
}
// Generates a getter and setter pair for one plain value. Type is what the managed signature uses
// and must match it in size, because the runtime calls the function directly; Stored is what the
// component's setter takes. The names it builds, GUIText_Get_x and GUIText_Set_x, are the ones
// ORVEX_PROPERTY_FUNCS pastes together again for the table.
#define ORVEX_GUITEXT_PROPERTY(Property, Type, Stored, Getter, Setter)                                      \
    Type GUIText_Get_##Property(GUITextArgument self)                                                       \
    {                                                                                                        \
        return (Type)self->Getter();                                                                         \
    }                                                                                                        \
    void GUIText_Set_##Property(GUITextArgument self, Type value)                                           \
    {                                                                                                        \
        self->Setter((Stored)value);                                                                         \
    }
// Alignment and anchor are int for scripts but short in the component. The cast keeps the low 16
// bits with no range test, so 70000 would reach the setter as 70000 - 65536 = 4464.
ORVEX_GUITEXT_PROPERTY(alignment, int, short, GetAlignment, SetAlignment)
ORVEX_GUITEXT_PROPERTY(anchor, int, short, GetAnchor, SetAnchor)
ORVEX_GUITEXT_PROPERTY(lineSpacing, float, float, GetLineSpacing, SetLineSpacing)
ORVEX_GUITEXT_PROPERTY(tabSize, float, float, GetTabSize, SetTabSize)
ORVEX_GUITEXT_PROPERTY(fontSize, int, int, GetFontSize, SetFontSize)
ORVEX_GUITEXT_PROPERTY(fontStyle, int, int, GetFontStyle, SetFontStyle)
ORVEX_GUITEXT_PROPERTY(richText, bool, bool, GetRichText, SetRichText)
#undef ORVEX_GUITEXT_PROPERTY
void GUIText_INTERNAL_get_color(GUITextArgument self, ColorRGBAf* value)
{
    *value = ColorRGBAf(self->GetColor());
}
// The colour drops from floats to one byte per channel here, so a script may not read back exactly
// what it wrote: 0.5 is handed on as 128, which is slightly more than half of 255.
void GUIText_INTERNAL_set_color(GUITextArgument self, const ColorRGBAf* value)
{
    self->SetColor(TextColorBytes(*value));
}

// TextMesh: every setter through the component.
MonoString* TextMesh_Get_text(TextMeshArgument self)
{
    return MonoStringNew(self->GetText());
}
// The managed string is converted to a std::string first, so the component gets text that does not
// depend on the managed heap.
void TextMesh_Set_text(TextMeshArgument self, MonoString* value)
{
    std::string text = MonoStringToCpp(value);
    self->SetText(text);
}
MonoObject* TextMesh_Get_font(TextMeshArgument self)
{
    return TextWrapperOfReference(self->GetFontPPtr().GetInstanceID());
}
// Passes the font on by instance ID, like the GUIText setter, but through the component's own
// setter, so the mesh follows the new font.
void TextMesh_Set_font(TextMeshArgument self, FontArgument value)
{
    self->SetFont(PPtr<Font>(value.GetInstanceID()));
}
// The TextMesh twin of the GUIText macro above, with the same roles for Type and Stored. Setters
// must keep going through the component and not write fields, or the mesh would keep showing the
// old value.
#define ORVEX_TEXTMESH_PROPERTY(Property, Type, Stored, Getter, Setter)                                     \
    Type TextMesh_Get_##Property(TextMeshArgument self)                                                     \
    {                                                                                                        \
        return (Type)self->Getter();                                                                         \
    }                                                                                                        \
    void TextMesh_Set_##Property(TextMeshArgument self, Type value)                                         \
    {                                                                                                        \
        self->Setter((Stored)value);                                                                         \
    }
// Nine pairs, in the order the two tables list them. Alignment and anchor are again narrowed from
// int to short.
ORVEX_TEXTMESH_PROPERTY(fontSize, int, int, GetFontSize, SetFontSize)
ORVEX_TEXTMESH_PROPERTY(fontStyle, int, int, GetFontStyle, SetFontStyle)
ORVEX_TEXTMESH_PROPERTY(offsetZ, float, float, GetOffsetZ, SetOffsetZ)
ORVEX_TEXTMESH_PROPERTY(alignment, int, short, GetAlignment, SetAlignment)
ORVEX_TEXTMESH_PROPERTY(anchor, int, short, GetAnchor, SetAnchor)
ORVEX_TEXTMESH_PROPERTY(characterSize, float, float, GetCharacterSize, SetCharacterSize)
ORVEX_TEXTMESH_PROPERTY(lineSpacing, float, float, GetLineSpacing, SetLineSpacing)
ORVEX_TEXTMESH_PROPERTY(tabSize, float, float, GetTabSize, SetTabSize)
ORVEX_TEXTMESH_PROPERTY(richText, bool, bool, GetRichText, SetRichText)
#undef ORVEX_TEXTMESH_PROPERTY
void TextMesh_INTERNAL_get_color(TextMeshArgument self, ColorRGBAf* value)
{
    *value = ColorRGBAf(self->GetColor());
}
// Uses the same byte rounding as GUIText, so one script colour gives identical bytes on both
// components.
void TextMesh_INTERNAL_set_color(TextMeshArgument self, const ColorRGBAf* value)
{
    self->SetColor(TextColorBytes(*value));
}

// The managed CharacterInfo: the native glyph's fields but the frame stamp, and the font's
// truncated ascent last.
struct ScriptingCharacterInfo
{
    // Field order and types are the contract with the managed struct: index at 0, uv at 4, vert at
    // 20, width at 36, size at 40, style at 44, flipped at 48, three bytes of padding, ascent at
    // 52. CheckTextRecordLayouts compares these offsets with the managed class at load.
    int index;
    Rectf uv;
    Rectf vert;
    float width;
    int size;
    int style;
    bool flipped;
    int ascent;
};
// Arrays of this record are read and written in place as native memory, so its size is the stride
// between elements. Four ints and a float take 20 bytes, two rectangles 32, and the bool with its
// padding 4, which makes 56.
static_assert(sizeof(ScriptingCharacterInfo) == 56, "the script's glyph record");
// TextRecordArray copies vertices as one block of this stride. A field added to the native vertex
// stops the build here instead of shifting each vertex after the first in the script's array.
static_assert(sizeof(UI::UIVertex) == 60, "the script's vertex record");

// Copies a managed string array into native strings, keeping order and duplicates. An empty array
// gives an empty list. The elements are references, hence the pointer-sized stride.
std::vector<std::string> TextStringList(MonoArray* names)
{
    std::vector<std::string> list;
    const size_t count = ScriptingArrayLength(names);
    for (size_t i = 0; i < count; ++i)
        list.push_back(MonoStringToCpp(*static_cast<MonoString**>(scripting_array_element_ptr(names, i, sizeof(MonoString*)))));
    return list;
}

// The reverse of TextStringList: a managed string array of the same length and order.
MonoArray* TextStringArray(const std::vector<std::string>& names)
{
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    // The null test sits in the loop condition, so a failed array allocation skips the fill and
    // null is returned. The length is passed explicitly, so the string is not measured again up to
    // its first zero byte.
    for (size_t i = 0; i < names.size() && array != nullptr; ++i)
        *Scripting::GetScriptingArrayStringElementImpl(array, (int)i) =
            MonoStringNewLength(names[i].c_str(), (int)names[i].size());
    return array;
}

MonoArray* Font_CUSTOM_GetOSInstalledFontNames()
{
    std::vector<std::string> names;
    Font::GetOSFontNames(names);
    return TextStringArray(names);
}

// Gives a managed Font that already exists its native half. Just the managed object is taken from
// self, as there is no native font behind it until the last line connects one.
void Font_CUSTOM_Internal_CreateFont(ScriptingObjectOfType<Font> self, MonoString* name)
{
    Font* font = ORVEX_NEW(Font, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // The order matters: the font needs its instance ID before it can be known to the object
    // system, and the reset gives its fields their defaults before the name is set. Connecting
    // comes last, so a script never gets a half-built font.
    Object::AllocateAndAssignInstanceID(font);
    SmartResetObject(*font);
    font->SetName(MonoStringToCpp(name).c_str());
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), font);
}

void Font_CUSTOM_Internal_CreateDynamicFont(ScriptingObjectOfType<Font> self, MonoArray* names, int size)
{
    // The name list is a temporary that is gone at the end of this statement, so nothing native is
    // held while the wrapper is connected. When no font could be made, the managed object simply
    // stays unconnected.
    Font* font = Font::CreateDynamicFont(TextStringList(names), size);
    if (font != nullptr)
        Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), font);
}

// Returns the font's own material reference. Unlike the GUIText getter it makes no instance, so a
// change to the material shows wherever that material is used.
MonoObject* Font_Get_material(FontArgument self)
{
    return TextWrapperOfReference(self->GetMaterial().GetInstanceID());
}
void Font_Set_material(FontArgument self, ReadOnlyScriptingObjectOfType<Orvex::Material> value)
{
    self->SetMaterial(PPtr<Orvex::Material>(value.GetInstanceID()));
}

// A script char is one UTF-16 unit, so a character outside the 16-bit range, which needs two
// units, cannot be asked about here. Size and style are passed as 0 because the script call has no
// such arguments.
bool Font_CUSTOM_HasCharacter(FontArgument self, UInt16 c)
{
    return self->HasCharacter(c, 0, 0);
}

MonoArray* Font_Get_fontNames(FontArgument self)
{
    return TextStringArray(self->GetFontNames());
}
// The inner block exists for its closing brace. Raising into the managed runtime can leave the
// function without running C++ destructors, so the name list must be gone before GetReference
// raises for a missing font. Moving that last line into the block would leak the list.
void Font_Set_fontNames(FontArgument self, MonoArray* value)
{
    {
        const std::vector<std::string> names = TextStringList(value);
        if (Font* font = self.GetPtr())
        {
            font->SetFontNames(names);
            return;
        }
    }
    self.GetReference();
}

// Builds one managed record for each glyph the font holds, in the font's order. The receiver is
// tested first, which is fine here because no native string or list is owned yet.
MonoArray* Font_Get_characterInfo(FontArgument self)
{
    Font& font = self.GetReference();
    const std::vector<TextRenderingPrivate::CharacterInfo>& rects = font.GetCharacterRects();
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().characterInfo,
                                           sizeof(ScriptingCharacterInfo), rects.size());
    // A failed allocation shows up as a null element pointer, which the loop condition tests; the
    // null array is then returned as it is.
    ScriptingCharacterInfo* out = ScriptingArrayElements<ScriptingCharacterInfo>(array);
    for (size_t i = 0; i < rects.size() && out != nullptr; ++i)
    {
        ScriptingCharacterInfo info;
        // Clears the padding after flipped as well as the fields, so no stray stack bytes sit in
        // the record before it is filled.
        std::memset(static_cast<void*>(&info), 0, sizeof(info));
        info.index = (int)rects[i].index;
        info.uv = rects[i].uv;
        info.vert = rects[i].vert;
        info.width = rects[i].width;
        info.size = rects[i].size;
        info.style = (int)rects[i].style;
        info.flipped = rects[i].flipped;
        // The ascent belongs to the font and not to the glyph, so each record carries the same
        // number. The cast cuts the fraction: 13.9 becomes 13.
        info.ascent = (int)font.GetAscent();
        out[i] = info;
    }
    return array;
}
// Replaces the font's whole glyph list; an empty array clears it. The ascent in the records is
// ignored, since it is the font's own value and is only reported on reading. The inner block frees
// the new list before the raise, as in Font_Set_fontNames.
void Font_Set_characterInfo(FontArgument self, MonoArray* value)
{
    {
        const size_t count = ScriptingArrayLength(value);
        const ScriptingCharacterInfo* in = ScriptingArrayElements<ScriptingCharacterInfo>(value);
        // The vector value-initializes its records, so the frame stamp, which the script record
        // does not carry, starts from its default and not from whatever was in memory.
        std::vector<TextRenderingPrivate::CharacterInfo> rects(count);
        for (size_t i = 0; i < count; ++i)
        {
            rects[i].index = (unsigned)in[i].index;
            rects[i].uv = in[i].uv;
            rects[i].vert = in[i].vert;
            rects[i].width = in[i].width;
            rects[i].size = in[i].size;
            rects[i].style = (unsigned)in[i].style;
            rects[i].flipped = in[i].flipped;
        }
        if (Font* font = self.GetPtr())
        {
            // Swapping avoids a copy and leaves the old glyphs in rects, to be freed at the end of
            // the block. CacheRects has to come after the swap, since it must work from the new
            // list.
            font->GetCharacterRects().swap(rects);
            font->CacheRects();
            return;
        }
    }
    self.GetReference();
}

// Asks the font to have these characters ready at one size and style. Scripts call it before
// GetCharacterInfo, which answers false for a glyph that is not in the texture.
void Font_CUSTOM_RequestCharactersInTexture(FontArgument self, MonoString* characters, int size, int style)
{
    {
        const std::string utf8 = MonoStringToCpp(characters);
        // The text goes from managed to UTF-8 and then to UTF-16, and the length passed on counts
        // UTF-16 units, not bytes. Both buffers live in this block so that they are freed before
        // the raise below it.
        UTF16String text(utf8.c_str());
        if (Font* font = self.GetPtr())
        {
            // The empty list of format changes means that one size and style apply to the whole
            // text; no markup is parsed here.
            font->CacheFontForText(text.text, text.length, size, (unsigned)style,
                                   std::vector<TextFormatChange>());
            return;
        }
    }
    self.GetReference();
}

// Looks up a single glyph without adding it to the texture. On false the function has written
// nothing to info, so the caller must test the result before using the record.
bool Font_CUSTOM_GetCharacterInfo(FontArgument self, UInt16 ch, ScriptingCharacterInfo* info, int size, int style)
{
    Font& font = self.GetReference();
    if (!font.HasCharacterInTexture(ch, size, (unsigned)style))
        return false;
    // These three repeat the request itself, so the record says which size and style it describes;
    // the remaining fields come from the font.
    info->index = ch;
    info->size = size;
    info->style = style;
    // Fills three fields of the record in one call: vert, uv and flipped are output arguments.
    font.GetCharacterRenderInfo(ch, size, (unsigned)style, info->vert, info->uv, info->flipped);
    info->width = font.GetCharacterWidth(ch, size, (unsigned)style);
    info->ascent = (int)font.GetAscent();
    return true;
}

// There is no separate flag: a font counts as dynamic exactly when its convert case holds -2, so
// code that changes the convert case also changes this answer.
bool Font_Get_dynamic(FontArgument self)
{
    return self->GetConvertCase() == -2;
}
// Scripts see whole numbers, so the fraction is cut and not rounded, in the same way as the ascent
// in the glyph records.
int Font_Get_ascent(FontArgument self)
{
    return (int)self->GetAscent();
}
// The line height is the font's line spacing, cut to an int: 18.7 is reported as 18.
int Font_Get_lineHeight(FontArgument self)
{
    return (int)self->GetLineSpacing();
}
int Font_Get_fontSize(FontArgument self)
{
    return self->GetFontSize();
}

// TextGenerator: the native generator in the managed object's first field.
typedef ScriptingObjectWithIntPtrField<ScriptingTextGenerator> GeneratorArgument;

// Creates the native generator and keeps its address in the managed object, which owns it until
// Dispose_cpp. In a new managed object the field is zero, and deleting null does nothing, so the
// first call needs no special case.
void TextGenerator_CUSTOM_Init(GeneratorArgument self)
{
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    if (slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    // A live generator is freed first, so a second Init leaks nothing.
    delete static_cast<ScriptingTextGenerator*>(*slot);
    *slot = new ScriptingTextGenerator();
}

// Must stay silent when there is nothing to free, since a finalizer can run for an object that was
// never initialized or is already disposed. That is why it reads the slot itself and does not go
// through GetReference, which raises.
void TextGenerator_CUSTOM_Dispose_cpp(GeneratorArgument self)
{
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    if (slot == nullptr || *slot == nullptr)
        return;
    delete static_cast<ScriptingTextGenerator*>(*slot);
    // Zeroed, so a second dispose (the finalizer after Dispose) frees nothing twice.
    *slot = nullptr;
}

// Lays out the text and stores the result in the generator, where the getters below find it. The
// return value is the same valid flag those getters test, so after a false their counts are 0.
bool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    GeneratorArgument self, MonoString* text, FontArgument font, const ColorRGBAf* color, int fontSize,
    float lineSpacing, int fontStyle, bool richText, bool resizeTextForBestFit, int resizeTextMinSize,
    int resizeTextMaxSize, int verticalOverFlow, int horizontalOverflow, bool updateBounds, int anchor,
    float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds)
{
    // The receiver is tested before the string is converted. A raise at this point leaves no
    // std::string behind, which is the other way to meet the rule that the Font setters meet with
    // an inner block.
    ScriptingTextGenerator* generator = self.GetPtr();
    if (generator == nullptr)
        self.GetReference();
    const std::string utf8 = MonoStringToCpp(text);
    // The font goes in as a plain pointer, so a missing font does not raise here but is left to
    // the layout, as are the two wrap modes, which are cast from int with no range test.
    TextRenderingPrivate::GetStringRenderInfo(
        *generator, utf8, font.GetPtr(), TextColorBytes(*color), fontSize, lineSpacing, fontStyle, richText,
        resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize,
        (TextRenderingPrivate::VerticalWrapMode)verticalOverFlow,
        (TextRenderingPrivate::HorizontalWrapMode)horizontalOverflow, updateBounds, anchor,
        Vector2f(extentsX, extentsY), Vector2f(pivotX, pivotY), false, generateOutOfBounds);
    return generator->valid;
}

// The generator stores just a width and height, so the rectangle starts at the origin. The valid
// flag is not consulted: the value is whatever the generator holds.
Rectf TextGenerator_Get_rectExtents(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    return Rectf(0.0f, 0.0f, generator.rectExtents.x, generator.rectExtents.y);
}
// The count is a field of its own, kept apart from the size of the vertex vector, and is reported
// as 0 while the last layout is not valid.
int TextGenerator_Get_vertexCount(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    return generator.valid ? generator.vertexCount : 0;
}
// Characters and lines have no separate count field; the size of the vector is the count.
int TextGenerator_Get_characterCount(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    return generator.valid ? (int)generator.characters.size() : 0;
}
int TextGenerator_Get_lineCount(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    return generator.valid ? (int)generator.lines.size() : 0;
}
// Returned as stored, without a test of the valid flag.
int TextGenerator_Get_fontSizeUsedForBestFit(GeneratorArgument self)
{
    return self.GetReference().fontSizeUsedForBestFit;
}

// Finds the managed record class by its plain name in the engine assembly and namespace. The
// lookup runs on each call, so no class pointer is kept here that could outlive a reload of the
// assembly.
MonoClass* TextRecordClass(const char* name)
{
    return scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, name);
}

// A new array of exactly count records (count never above the stored ones).
MonoArray* TextRecordArray(const char* className, const void* records, size_t size, int count)
{
    MonoArray* array = scripting_array_new(TextRecordClass(className), size, (size_t)count);
    // With no records the copy is skipped, because an empty array has no element 0 to take the
    // address of. A raw copy is right only for records without managed references and with
    // identical layouts on both sides, which CheckTextRecordLayouts confirms.
    if (array != nullptr && count > 0)
        std::memcpy(scripting_array_element_ptr(array, 0, size), records, size * (size_t)count);
    return array;
}

MonoArray* TextGenerator_CUSTOM_GetVerticesArray(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    const int count = generator.valid ? generator.vertexCount : 0;
    // Takes the smaller of the reported count and the vector's size, so the copy cannot read past
    // the stored vertices: a count of 8 with 4 stored copies 4.
    return TextRecordArray("UIVertex", generator.vertices.data(), sizeof(UI::UIVertex),
                           count < (int)generator.vertices.size() ? count : (int)generator.vertices.size());
}
// Needs no smaller-of-two test like the vertex version, since the count comes from the vector
// being copied. A layout that is not valid gives an empty array, not null.
MonoArray* TextGenerator_CUSTOM_GetCharactersArray(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    return TextRecordArray("UICharInfo", generator.characters.data(), sizeof(UICharInfo),
                           generator.valid ? (int)generator.characters.size() : 0);
}
MonoArray* TextGenerator_CUSTOM_GetLinesArray(GeneratorArgument self)
{
    const ScriptingTextGenerator& generator = self.GetReference();
    return TextRecordArray("UILineInfo", generator.lines.data(), sizeof(UILineInfo),
                           generator.valid ? (int)generator.lines.size() : 0);
}

// Fills a managed List<T> in place (the shared list writer: backing array replaced only when
// short, count set, version bumped).
void FillTextList(GeneratorArgument self, MonoObject* list, const char* className, size_t size,
                  const void* (*records)(const ScriptingTextGenerator&), size_t (*count)(const ScriptingTextGenerator&))
{
    // The list is tested before the generator, so with both missing the script gets the argument
    // error. Nothing native is owned at any raise in this function.
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    const ScriptingTextGenerator& generator = self.GetReference();
    // The two function pointers let one body serve three vectors. They are called only after
    // GetReference has succeeded, so the lambdas never see a missing generator. A false result
    // means the object passed was not a list the writer could fill.
    if (!WriteScriptingList(list, TextRecordClass(className), records(generator), count(generator), (int)size))
        Scripting::RaiseArgumentException("The results list is not a list");
}

// The list form lets a script reuse one list across layouts, where the array form allocates a new
// array on each call. The lambdas capture nothing, which is what allows them to convert to plain
// function pointers.
void TextGenerator_CUSTOM_GetVerticesInternal(GeneratorArgument self, MonoObject* list)
{
    FillTextList(
        self, list, "UIVertex", sizeof(UI::UIVertex), [](const ScriptingTextGenerator& g) -> const void*
        { return g.vertices.data(); }, [](const ScriptingTextGenerator& g) { return g.vertices.size(); });
}
void TextGenerator_CUSTOM_GetCharactersInternal(GeneratorArgument self, MonoObject* list)
{
    FillTextList(
        self, list, "UICharInfo", sizeof(UICharInfo), [](const ScriptingTextGenerator& g) -> const void*
        { return g.characters.data(); }, [](const ScriptingTextGenerator& g) { return g.characters.size(); });
}
void TextGenerator_CUSTOM_GetLinesInternal(GeneratorArgument self, MonoObject* list)
{
    FillTextList(
        self, list, "UILineInfo", sizeof(UILineInfo), [](const ScriptingTextGenerator& g) -> const void*
        { return g.lines.data(); }, [](const ScriptingTextGenerator& g) { return g.lines.size(); });
}

// Expands to two table entries, getter first: GUIText and text give
// "OrvexEngine.GUIText::get_text" and then "OrvexEngine.GUIText::set_text". ORVEX_PROPERTY_FUNCS
// must keep the same order.
#define ORVEX_PROPERTY_NAMES(Class, Property)                                                                \
    "OrvexEngine." #Class "::get_" #Property, "OrvexEngine." #Class "::set_" #Property
// Pastes the matching function names, GUIText_Get_text and GUIText_Set_text. A property without
// both functions fails to compile, so the read-only ones are listed by hand in both tables.
#define ORVEX_PROPERTY_FUNCS(Class, Property) (const void*)&Class##_Get_##Property, (const void*)&Class##_Set_##Property

// Entry i here belongs to entry i of the function table, and the managed side finds a call by this
// exact string. To add a call, put its name and its function at the same position in both tables
// and raise the expected count below.
const char* const s_TextRenderingBindings_IcallNames[] = {
    ORVEX_PROPERTY_NAMES(GUIText, text),
    ORVEX_PROPERTY_NAMES(GUIText, material),
    "OrvexEngine.GUIText::Internal_GetPixelOffset",
    "OrvexEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset",
    ORVEX_PROPERTY_NAMES(GUIText, font),
    ORVEX_PROPERTY_NAMES(GUIText, alignment),
    ORVEX_PROPERTY_NAMES(GUIText, anchor),
    ORVEX_PROPERTY_NAMES(GUIText, lineSpacing),
    ORVEX_PROPERTY_NAMES(GUIText, tabSize),
    ORVEX_PROPERTY_NAMES(GUIText, fontSize),
    ORVEX_PROPERTY_NAMES(GUIText, fontStyle),
    ORVEX_PROPERTY_NAMES(GUIText, richText),
    "OrvexEngine.GUIText::INTERNAL_get_color",
    "OrvexEngine.GUIText::INTERNAL_set_color",
    ORVEX_PROPERTY_NAMES(TextMesh, text),
    ORVEX_PROPERTY_NAMES(TextMesh, font),
    ORVEX_PROPERTY_NAMES(TextMesh, fontSize),
    ORVEX_PROPERTY_NAMES(TextMesh, fontStyle),
    ORVEX_PROPERTY_NAMES(TextMesh, offsetZ),
    ORVEX_PROPERTY_NAMES(TextMesh, alignment),
    ORVEX_PROPERTY_NAMES(TextMesh, anchor),
    ORVEX_PROPERTY_NAMES(TextMesh, characterSize),
    ORVEX_PROPERTY_NAMES(TextMesh, lineSpacing),
    ORVEX_PROPERTY_NAMES(TextMesh, tabSize),
    ORVEX_PROPERTY_NAMES(TextMesh, richText),
    "OrvexEngine.TextMesh::INTERNAL_get_color",
    "OrvexEngine.TextMesh::INTERNAL_set_color",
    "OrvexEngine.Font::GetOSInstalledFontNames",
    "OrvexEngine.Font::Internal_CreateFont",
    "OrvexEngine.Font::Internal_CreateDynamicFont",
    ORVEX_PROPERTY_NAMES(Font, material),
    "OrvexEngine.Font::HasCharacter",
    ORVEX_PROPERTY_NAMES(Font, fontNames),
    ORVEX_PROPERTY_NAMES(Font, characterInfo),
    "OrvexEngine.Font::RequestCharactersInTexture",
    "OrvexEngine.Font::GetCharacterInfo",
    "OrvexEngine.Font::get_dynamic",
    "OrvexEngine.Font::get_ascent",
    "OrvexEngine.Font::get_lineHeight",
    "OrvexEngine.Font::get_fontSize",
    "OrvexEngine.TextGenerator::Init",
    "OrvexEngine.TextGenerator::Dispose_cpp",
    "OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
    "OrvexEngine.TextGenerator::get_rectExtents",
    "OrvexEngine.TextGenerator::get_vertexCount",
    "OrvexEngine.TextGenerator::GetVerticesInternal",
    "OrvexEngine.TextGenerator::GetVerticesArray",
    "OrvexEngine.TextGenerator::get_characterCount",
    "OrvexEngine.TextGenerator::GetCharactersInternal",
    "OrvexEngine.TextGenerator::GetCharactersArray",
    "OrvexEngine.TextGenerator::get_lineCount",
    "OrvexEngine.TextGenerator::GetLinesInternal",
    "OrvexEngine.TextGenerator::GetLinesArray",
    "OrvexEngine.TextGenerator::get_fontSizeUsedForBestFit",
};
// The addresses are stored as untyped pointers, so the compiler cannot tell when two entries are
// swapped or a signature differs from the managed one. Such a mistake would show only when a
// script makes the call, with the wrong function or wrong arguments.
const void* const s_TextRenderingBindings_IcallFuncs[] = {
    ORVEX_PROPERTY_FUNCS(GUIText, text),
    ORVEX_PROPERTY_FUNCS(GUIText, material),
    (const void*)&GUIText_Internal_GetPixelOffset,
    (const void*)&GUIText_Internal_SetPixelOffset,
    ORVEX_PROPERTY_FUNCS(GUIText, font),
    ORVEX_PROPERTY_FUNCS(GUIText, alignment),
    ORVEX_PROPERTY_FUNCS(GUIText, anchor),
    ORVEX_PROPERTY_FUNCS(GUIText, lineSpacing),
    ORVEX_PROPERTY_FUNCS(GUIText, tabSize),
    ORVEX_PROPERTY_FUNCS(GUIText, fontSize),
    ORVEX_PROPERTY_FUNCS(GUIText, fontStyle),
    ORVEX_PROPERTY_FUNCS(GUIText, richText),
    (const void*)&GUIText_INTERNAL_get_color,
    (const void*)&GUIText_INTERNAL_set_color,
    ORVEX_PROPERTY_FUNCS(TextMesh, text),
    ORVEX_PROPERTY_FUNCS(TextMesh, font),
    ORVEX_PROPERTY_FUNCS(TextMesh, fontSize),
    ORVEX_PROPERTY_FUNCS(TextMesh, fontStyle),
    ORVEX_PROPERTY_FUNCS(TextMesh, offsetZ),
    ORVEX_PROPERTY_FUNCS(TextMesh, alignment),
    ORVEX_PROPERTY_FUNCS(TextMesh, anchor),
    ORVEX_PROPERTY_FUNCS(TextMesh, characterSize),
    ORVEX_PROPERTY_FUNCS(TextMesh, lineSpacing),
    ORVEX_PROPERTY_FUNCS(TextMesh, tabSize),
    ORVEX_PROPERTY_FUNCS(TextMesh, richText),
    (const void*)&TextMesh_INTERNAL_get_color,
    (const void*)&TextMesh_INTERNAL_set_color,
    (const void*)&Font_CUSTOM_GetOSInstalledFontNames,
    (const void*)&Font_CUSTOM_Internal_CreateFont,
    (const void*)&Font_CUSTOM_Internal_CreateDynamicFont,
    ORVEX_PROPERTY_FUNCS(Font, material),
    (const void*)&Font_CUSTOM_HasCharacter,
    ORVEX_PROPERTY_FUNCS(Font, fontNames),
    ORVEX_PROPERTY_FUNCS(Font, characterInfo),
    (const void*)&Font_CUSTOM_RequestCharactersInTexture,
    (const void*)&Font_CUSTOM_GetCharacterInfo,
    (const void*)&Font_Get_dynamic,
    (const void*)&Font_Get_ascent,
    (const void*)&Font_Get_lineHeight,
    (const void*)&Font_Get_fontSize,
    (const void*)&TextGenerator_CUSTOM_Init,
    (const void*)&TextGenerator_CUSTOM_Dispose_cpp,
    (const void*)&TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp,
    (const void*)&TextGenerator_Get_rectExtents,
    (const void*)&TextGenerator_Get_vertexCount,
    (const void*)&TextGenerator_CUSTOM_GetVerticesInternal,
    (const void*)&TextGenerator_CUSTOM_GetVerticesArray,
    (const void*)&TextGenerator_Get_characterCount,
    (const void*)&TextGenerator_CUSTOM_GetCharactersInternal,
    (const void*)&TextGenerator_CUSTOM_GetCharactersArray,
    (const void*)&TextGenerator_Get_lineCount,
    (const void*)&TextGenerator_CUSTOM_GetLinesInternal,
    (const void*)&TextGenerator_CUSTOM_GetLinesArray,
    (const void*)&TextGenerator_Get_fontSizeUsedForBestFit,
};
#undef ORVEX_PROPERTY_FUNCS
#undef ORVEX_PROPERTY_NAMES
// Taken from the table itself, so the number handed to registration cannot drift from the entries.
constexpr int kTextRenderingBindingCount =
    (int)(sizeof(s_TextRenderingBindings_IcallFuncs) / sizeof(s_TextRenderingBindings_IcallFuncs[0]));
// The total is 24 for GUIText, 24 for TextMesh, 16 for Font and 14 for TextGenerator. Together
// with the next assertion it catches an entry added to or lost from one table, but not a wrong
// order.
static_assert(kTextRenderingBindingCount == 78, "the text-rendering module has 78 script calls");
static_assert(sizeof(s_TextRenderingBindings_IcallNames) / sizeof(s_TextRenderingBindings_IcallNames[0]) ==
                  (size_t)kTextRenderingBindingCount,
              "one function per name");
} // namespace

// Compares the native records with the loaded managed classes, since the calls above exchange them
// as raw memory. The strings are the managed field names, and some differ from the native ones:
// cursorPos is cursorPosition, charWidth is advance and startCharIdx is firstCharIndex.
bool CheckTextRecordLayouts()
{
    typedef ScriptingCharacterInfo C;
    typedef UI::UIVertex V;
    bool same = CheckManagedRecordLayout(
        kEngineNameSpace, "CharacterInfo",
        {{"index", (int)offsetof(C, index)}, {"uv", (int)offsetof(C, uv)}, {"vert", (int)offsetof(C, vert)},
         {"width", (int)offsetof(C, width)}, {"size", (int)offsetof(C, size)}, {"style", (int)offsetof(C, style)},
         {"flipped", (int)offsetof(C, flipped)}, {"ascent", (int)offsetof(C, ascent)}});
    // Using &= and not && makes each check run even after an earlier one has failed, so one pass
    // covers all four records.
    same &= CheckManagedRecordLayout(kEngineNameSpace, "UIVertex",
                                     {{"position", (int)offsetof(V, position)}, {"normal", (int)offsetof(V, normal)},
                                      {"color", (int)offsetof(V, color)}, {"uv0", (int)offsetof(V, uv0)},
                                      {"uv1", (int)offsetof(V, uv1)}, {"tangent", (int)offsetof(V, tangent)}});
    same &= CheckManagedRecordLayout(kEngineNameSpace, "UICharInfo",
                                     {{"cursorPos", (int)offsetof(TextRenderingPrivate::UICharInfo, cursorPosition)},
                                      {"charWidth", (int)offsetof(TextRenderingPrivate::UICharInfo, advance)}});
    same &= CheckManagedRecordLayout(kEngineNameSpace, "UILineInfo",
                                     {{"startCharIdx", (int)offsetof(TextRenderingPrivate::UILineInfo, firstCharIndex)},
                                      {"height", (int)offsetof(TextRenderingPrivate::UILineInfo, height)}});
    // Copied as raw memory: the sizes must agree as well.
    same &= CheckManagedRecordSize(kEngineNameSpace, "CharacterInfo", (int)sizeof(C));
    // Matching offsets alone are not enough: a managed record with an extra field at its end would
    // pass them and still have a different stride, which would misplace each element after the
    // first.
    same &= CheckManagedRecordSize(kEngineNameSpace, "UIVertex", (int)sizeof(V));
    same &= CheckManagedRecordSize(kEngineNameSpace, "UICharInfo", (int)sizeof(TextRenderingPrivate::UICharInfo));
    same &= CheckManagedRecordSize(kEngineNameSpace, "UILineInfo", (int)sizeof(TextRenderingPrivate::UILineInfo));
    return same;
}

// Registers the 78 calls and leaves the layout check to be run later, because the comparison needs
// the managed classes to be loaded.
void ExportTextRenderingBindings()
{
    RegisterInternalCalls(s_TextRenderingBindings_IcallNames, s_TextRenderingBindings_IcallFuncs,
                          kTextRenderingBindingCount);
    // The lambda drops the result, so a mismatch does not stop anything from here.
    RegisterRecordLayoutCheck([] { CheckTextRecordLayouts(); });
}

// Registers no calls itself; it only hands over ExportTextRenderingBindings for the module to run.
void InstallTextRenderingModuleBindings()
{
    SetTextRenderingBindingsRegistrar(ExportTextRenderingBindings);
}
