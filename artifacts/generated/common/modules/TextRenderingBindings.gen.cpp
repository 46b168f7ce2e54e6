// The GUI text element's and the text mesh's script calls. GUIText fields are stored directly (its
// mesh is laid out again at the next draw); TextMesh goes through its setters, which rebuild the mesh.
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
typedef ReadOnlyScriptingObjectOfType<GUIText> GUITextArgument;
typedef ReadOnlyScriptingObjectOfType<TextMesh> TextMeshArgument;
typedef ReadOnlyScriptingObjectOfType<Font> FontArgument;

MonoObject* TextWrapperOfReference(int instanceID)
{
    return instanceID != 0 ? Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(instanceID)) : nullptr;
}

// Each channel clamped to [0, 1], scaled to a byte and rounded half up.
ColorRGBA32 TextColorBytes(const ColorRGBAf& color)
{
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
    if (material == nullptr)
        material = GetBuiltinResourceManager().GetResource<Orvex::Material>("Font.mat");
    if (material == nullptr)
        return nullptr;
    Orvex::Material* instance = Orvex::Material::GetInstantiatedMaterial(material, text, false);
    if (instance != material)
        text.SetMaterial(PPtr<Orvex::Material>(instance));
    return Scripting::ScriptingWrapperFor(instance);
}
void GUIText_Set_material(GUITextArgument self, ReadOnlyScriptingObjectOfType<Orvex::Material> value)
{
    self->SetMaterial(PPtr<Orvex::Material>(value.GetInstanceID()));
}
void GUIText_Internal_GetPixelOffset(GUITextArgument self, Vector2f* output)
{
    *output = self->GetPixelOffset();
}
void GUIText_Internal_SetPixelOffset(GUITextArgument self, const Vector2f* offset)
{
    self->SetPixelOffset(*offset);
}
MonoObject* GUIText_Get_font(GUITextArgument self)
{
    return TextWrapperOfReference(self->GetFontPPtr().GetInstanceID());
}
void GUIText_Set_font(GUITextArgument self, FontArgument value)
{
    self->SetFont(PPtr<Font>(value.GetInstanceID()));
}
#define ORVEX_GUITEXT_PROPERTY(Property, Type, Stored, Getter, Setter)                                      \
    Type GUIText_Get_##Property(GUITextArgument self)                                                       \
    {                                                                                                        \
        return (Type)self->Getter();                                                                         \
    }                                                                                                        \
    void GUIText_Set_##Property(GUITextArgument self, Type value)                                           \
    {                                                                                                        \
        self->Setter((Stored)value);                                                                         \
    }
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
void GUIText_INTERNAL_set_color(GUITextArgument self, const ColorRGBAf* value)
{
    self->SetColor(TextColorBytes(*value));
}

// TextMesh: every setter through the component.
MonoString* TextMesh_Get_text(TextMeshArgument self)
{
    return MonoStringNew(self->GetText());
}
void TextMesh_Set_text(TextMeshArgument self, MonoString* value)
{
    std::string text = MonoStringToCpp(value);
    self->SetText(text);
}
MonoObject* TextMesh_Get_font(TextMeshArgument self)
{
    return TextWrapperOfReference(self->GetFontPPtr().GetInstanceID());
}
void TextMesh_Set_font(TextMeshArgument self, FontArgument value)
{
    self->SetFont(PPtr<Font>(value.GetInstanceID()));
}
#define ORVEX_TEXTMESH_PROPERTY(Property, Type, Stored, Getter, Setter)                                     \
    Type TextMesh_Get_##Property(TextMeshArgument self)                                                     \
    {                                                                                                        \
        return (Type)self->Getter();                                                                         \
    }                                                                                                        \
    void TextMesh_Set_##Property(TextMeshArgument self, Type value)                                         \
    {                                                                                                        \
        self->Setter((Stored)value);                                                                         \
    }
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
void TextMesh_INTERNAL_set_color(TextMeshArgument self, const ColorRGBAf* value)
{
    self->SetColor(TextColorBytes(*value));
}

#define ORVEX_PROPERTY_NAMES(Class, Property)                                                                \
    "OrvexEngine." #Class "::get_" #Property, "OrvexEngine." #Class "::set_" #Property
#define ORVEX_PROPERTY_FUNCS(Class, Property) (const void*)&Class##_Get_##Property, (const void*)&Class##_Set_##Property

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
};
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
};
#undef ORVEX_PROPERTY_FUNCS
#undef ORVEX_PROPERTY_NAMES
constexpr int kTextRenderingBindingCount =
    (int)(sizeof(s_TextRenderingBindings_IcallFuncs) / sizeof(s_TextRenderingBindings_IcallFuncs[0]));
static_assert(kTextRenderingBindingCount == 48, "the GUI text and text mesh have 48 script calls");
static_assert(sizeof(s_TextRenderingBindings_IcallNames) / sizeof(s_TextRenderingBindings_IcallNames[0]) ==
                  (size_t)kTextRenderingBindingCount,
              "one function per name");
} // namespace

void ExportTextRenderingBindings()
{
    RegisterInternalCalls(s_TextRenderingBindings_IcallNames, s_TextRenderingBindings_IcallFuncs,
                          kTextRenderingBindingCount);
}

void InstallTextRenderingModuleBindings()
{
    SetTextRenderingBindingsRegistrar(ExportTextRenderingBindings);
}
