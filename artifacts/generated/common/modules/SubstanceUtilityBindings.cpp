// The procedural material's and procedural texture's internal calls: inputs by name, cache and
// rebuild controls, presets, the generated textures, and a texture's output type, owner, format
// and pixels. The classes live in the procedural materials' library, above the core bindings, so
// the core registrar ExportSubstanceUtility reaches these through its slot.
#include "artifacts/generated/common/modules/ProceduralMaterialBindings.h"

#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>
#include <vector>

namespace
{
// Exposes procedural materials and their textures to scripts as thin calls: the managed wrapper is
// unwrapped, the native object does the work, and the result is returned as a value, string,
// wrapper or new array. Most inputs are addressed by name, and the name goes to the material as
// given. The helpers at the top build managed strings, arrays and description objects.
// InstallProceduralMaterialBindings only fills a slot; the binding of names to functions happens
// later, when RegisterSubstanceUtilityBindings is run through that slot and walks the two parallel
// tables.
typedef ReadOnlyScriptingObjectOfType<ProceduralMaterial> MaterialArgument;
typedef ReadOnlyScriptingObjectOfType<ProceduralTexture> TextureArgument;

MonoString* NewString(const std::string& text)
{
    // The length passed is the size of the text in bytes, not in characters, so text outside ASCII
    // counts more than one per character.
    return scripting_string_new(text.c_str(), (int)text.size());
}

MonoArray* NewStringArray(const std::vector<std::string>& texts)
{
    // The array holds references, so the element size is that of a pointer. An empty vector gives
    // an array of length zero, not null.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, (MonoObject*)NewString(texts[i]));
    return array;
}

// The field offsets of the managed description, found by name once per call.
void SetField(MonoObject* object, MonoClass* klass, const char* name, const void* value, size_t size)
{
    // The lookup goes by the field's name in the managed class, so renaming a field there breaks
    // the link without a compile error: the field isn't found, nothing is written, and it keeps
    // its default value.
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    if (field != nullptr)
        memcpy(reinterpret_cast<char*>(object) + mono_field_get_offset(field), value, size);
}
// The counterpart of SetField for fields that hold a managed reference, such as strings and
// arrays. Use SetField only for plain values, since it copies raw bytes the garbage collector is
// not told about.
void SetObjectField(MonoObject* object, MonoClass* klass, const char* name, MonoObject* value)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    // The write barrier records the new reference for the collector. With a plain copy, a
    // generational collection could overlook a young string or array held only by an older
    // description object.
    if (field != nullptr)
        mono_gc_wbarrier_set_field(object, reinterpret_cast<char*>(object) + mono_field_get_offset(field), value);
}

MonoArray* ProceduralMaterial_CUSTOM_GetProceduralPropertyDescriptions(MaterialArgument self)
{
    // Held by reference, so the descriptions are built straight from the material's own list, one
    // per input and in the same order.
    const std::vector<SubstanceInput>& inputs = self->GetSubstanceInputs();
    MonoClass* klass = GetScriptingManager().GetCommonClasses().proceduralPropertyDescription;
    // The slots start as null and are filled one by one in the loop below.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const SubstanceInput& input = inputs[i];
        MonoObject* description = scripting_object_new(klass);
        // Each string is a new managed copy, so the description stays valid after the material's
        // inputs change.
        SetObjectField(description, klass, "name", (MonoObject*)NewString(input.name));
        SetObjectField(description, klass, "label", (MonoObject*)NewString(input.label));
        SetObjectField(description, klass, "group", (MonoObject*)NewString(input.group));
        // SetField copies exactly the number of bytes given, so each size here must equal the
        // width of the managed field; a larger one would overwrite the field that follows.
        SetField(description, klass, "type", &input.type, sizeof(int));
        // The clamp flag is reduced to a single byte of 0 or 1 because a managed bool field is one
        // byte wide. Storing the masked flag itself could put another value there.
        const unsigned char hasRange = (input.flags & kInputFlagClamp) != 0 ? 1 : 0;
        SetField(description, klass, "hasRange", &hasRange, 1);
        // Minimum, maximum and step are filled in even when hasRange is 0, so a script has to look
        // at hasRange before relying on the limits.
        SetField(description, klass, "minimum", &input.minimum, sizeof(float));
        SetField(description, klass, "maximum", &input.maximum, sizeof(float));
        SetField(description, klass, "step", &input.step, sizeof(float));
        // Rebuilt for every input, so options never carry over from the previous one. An input
        // without enum values gets an empty enumOptions array rather than null.
        std::vector<std::string> options;
        // Only the display text of each item is passed on, in list order.
        for (const SubstanceEnumItem& item : input.enumValues)
            options.push_back(item.text);
        SetObjectField(description, klass, "enumOptions", (MonoObject*)NewStringArray(options));
        SetObjectField(description, klass, "componentLabels", (MonoObject*)NewStringArray(input.componentLabels));
        // Stored once all fields are set; element i describes input i.
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, description);
    }
    return array;
}

bool ProceduralMaterial_CUSTOM_HasProceduralProperty(MaterialArgument self, ICallString name)
{
    // Lets a script find out whether an input exists before it uses the typed getters and setters
    // below, which take the same kind of name.
    return self->HasSubstanceProperty(name);
}
bool ProceduralMaterial_CUSTOM_GetProceduralBoolean(MaterialArgument self, ICallString name)
{
    return self->GetSubstanceBoolean(name);
}
void ProceduralMaterial_CUSTOM_SetProceduralBoolean(MaterialArgument self, ICallString name, unsigned char value)
{
    // A managed bool arrives as a byte. Comparing with 0 makes any nonzero byte true, so the
    // native side sees a proper bool.
    self.GetReference().SetSubstanceBoolean(name, value != 0);
}
float ProceduralMaterial_CUSTOM_GetProceduralFloat(MaterialArgument self, ICallString name)
{
    return self->GetSubstanceFloat(name);
}
void ProceduralMaterial_CUSTOM_SetProceduralFloat(MaterialArgument self, ICallString name, float value)
{
    // The setters reach the material through GetReference() because they change it, while the
    // matching getters read through the arrow operator.
    self.GetReference().SetSubstanceFloat(name, value);
}
Vector4f ProceduralMaterial_CUSTOM_GetProceduralVector(MaterialArgument self, ICallString name)
{
    return self->GetSubstanceVector(name);
}
void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralVector(MaterialArgument self, ICallString name,
                                                                 const Vector4f& value)
{
    // The vector comes in by reference, which is why the managed name carries the INTERNAL_CALL_
    // prefix; the getter returns its vector by value and has none.
    self.GetReference().SetSubstanceVector(name, value);
}
ColorRGBAf ProceduralMaterial_CUSTOM_GetProceduralColor(MaterialArgument self, ICallString name)
{
    return self->GetSubstanceColor(name);
}
void ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralColor(MaterialArgument self, ICallString name,
                                                                const ColorRGBAf& value)
{
    // Passed by reference in the same way as the vector setter above.
    self.GetReference().SetSubstanceColor(name, value);
}
int ProceduralMaterial_CUSTOM_GetProceduralEnum(MaterialArgument self, ICallString name)
{
    return self->GetSubstanceEnum(name);
}
void ProceduralMaterial_CUSTOM_SetProceduralEnum(MaterialArgument self, ICallString name, int value)
{
    self.GetReference().SetSubstanceEnum(name, value);
}
MonoObject* ProceduralMaterial_CUSTOM_GetProceduralTexture(MaterialArgument self, ICallString name)
{
    // The material returns a native texture, and the script receives the managed object that
    // stands for it.
    return Scripting::ScriptingWrapperFor(self->GetSubstanceTexture(name));
}
void ProceduralMaterial_CUSTOM_SetProceduralTexture(MaterialArgument self, ICallString name,
                                                    ReadOnlyScriptingObjectOfType<Texture2D> texture)
{
    // The wrapper is reduced to a native pointer here, so a null texture argument arrives at the
    // material as a null pointer.
    self.GetReference().SetSubstanceTexture(name, texture.GetPtr());
}
bool ProceduralMaterial_CUSTOM_IsProceduralPropertyCached(MaterialArgument self, ICallString name)
{
    return self->IsSubstancePropertyCached(name);
}
void ProceduralMaterial_CUSTOM_CacheProceduralProperty(MaterialArgument self, ICallString name, unsigned char value)
{
    // Turns caching of one named input on or off; IsProceduralPropertyCached reads the state back,
    // and ClearCache acts on the material as a whole.
    self.GetReference().CacheSubstanceProperty(name, value != 0);
}
void ProceduralMaterial_CUSTOM_ClearCache(MaterialArgument self)
{
    self.GetReference().ClearCache();
}
int ProceduralMaterial_Get_Custom_PropCacheSize(MaterialArgument self)
{
    // The budget is an enum value on the native side and crosses to scripts as a plain integer.
    // The setter casts it back, so the managed and native enums must use the same numbers.
    return (int)self->GetProceduralMemoryBudget();
}
void ProceduralMaterial_Set_Custom_PropCacheSize(MaterialArgument self, int value)
{
    self.GetReference().SetProceduralMemoryBudget((ProceduralCacheSize)value);
}
int ProceduralMaterial_Get_Custom_PropAnimationUpdateRate(MaterialArgument self)
{
    return self->GetAnimationUpdateRate();
}
void ProceduralMaterial_Set_Custom_PropAnimationUpdateRate(MaterialArgument self, int value)
{
    self.GetReference().SetAnimationUpdateRate(value);
}
void ProceduralMaterial_CUSTOM_RebuildTextures(MaterialArgument self)
{
    // The two rebuild calls differ only in the native method they choose, and neither returns a
    // result; a script can poll isProcessing to see whether work is still going on.
    self.GetReference().RebuildTextures();
}
void ProceduralMaterial_CUSTOM_RebuildTexturesImmediately(MaterialArgument self)
{
    self.GetReference().RebuildTexturesImmediately();
}
bool ProceduralMaterial_Get_Custom_PropIsProcessing(MaterialArgument self)
{
    return self->IsProcessing();
}
void ProceduralMaterial_CUSTOM_StopRebuilds()
{
    // A static call: no material is passed in, so it can't be limited to one of them.
    ProceduralMaterial::StopProcessing(false);
}
bool ProceduralMaterial_Get_Custom_PropIsCachedDataAvailable(MaterialArgument self)
{
    return self->IsCachedDataAvailable();
}
bool ProceduralMaterial_Get_Custom_PropIsLoadTimeGenerated(MaterialArgument self)
{
    // Read once so that both comparisons below judge the same value.
    const int behavior = self->GetLoadingBehavior();
    // An animated material counts as generated at load whatever its loading behavior is. Otherwise
    // every behavior except the two do-nothing ones counts, so kProceduralGenerate gives true and
    // kProceduralDoNothingAndCache gives false.
    return self->IsFlagSet(kProcFlagAnimated) ||
           (behavior != kProceduralDoNothing && behavior != kProceduralDoNothingAndCache);
}
void ProceduralMaterial_Set_Custom_PropIsLoadTimeGenerated(MaterialArgument self, unsigned char value)
{
    // Writes only the loading behavior and can store just two values. Setting true on a material
    // with kProceduralGenerateAndCache replaces that with kProceduralGenerate, and setting false
    // on an animated material still reads back as true, because the getter tests the animated flag
    // first.
    self.GetReference().SetLoadingBehavior(value != 0 ? kProceduralGenerate : kProceduralDoNothing);
}
int ProceduralMaterial_Get_Custom_PropLoadingBehavior(MaterialArgument self)
{
    // Gives the exact behavior, where isLoadTimeGenerated folds several of them into one bool. The
    // table has no setter for it.
    return self->GetLoadingBehavior();
}
bool ProceduralMaterial_Get_Custom_PropIsSupported()
{
    // Static like the processor usage pair below, so scripts can ask before they have any
    // material.
    return ProceduralMaterial::IsSubstanceSupported();
}
int ProceduralMaterial_Get_Custom_PropSubstanceProcessorUsage()
{
    return ProceduralMaterial::GetProceduralProcessorUsage();
}
void ProceduralMaterial_Set_Custom_PropSubstanceProcessorUsage(int value)
{
    // Applies to the class and not to one material, so a change made through this call is shared
    // by all of them.
    ProceduralMaterial::SetProceduralProcessorUsage(value);
}
MonoString* ProceduralMaterial_Get_Custom_PropPreset(MaterialArgument self)
{
    // The preset is copied into a new managed string, and set_preset takes text back the same way.
    return NewString(self->GetPreset());
}
void ProceduralMaterial_Set_Custom_PropPreset(MaterialArgument self, ICallString value)
{
    self.GetReference().SetPreset(value);
}
MonoArray* ProceduralMaterial_CUSTOM_GetGeneratedTextures(MaterialArgument self)
{
    // Taken by reference, so no copy of the list is made; the array below is sized from it and
    // filled in the same order.
    std::vector<ProceduralTexture*>& textures = self.GetReference().GetTexturePointers();
    // The element class is the base Texture although the entries are ProceduralTexture objects, so
    // scripts receive the result as an array of Texture.
    MonoArray* array =
        scripting_array_new(Scripting::ClassIDToScriptingType(Texture::GetClassIDStatic()), sizeof(MonoObject*),
                            textures.size());
    for (size_t i = 0; i < textures.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(textures[i]));
    return array;
}
MonoObject* ProceduralMaterial_CUSTOM_GetGeneratedTexture(MaterialArgument self, ICallString name)
{
    // Looks up a generated output by name, whereas GetProceduralTexture above returns the texture
    // assigned to a named input.
    return Scripting::ScriptingWrapperFor(self.GetReference().GetGeneratedTexture(name));
}
bool ProceduralMaterial_Get_Custom_PropIsReadable(MaterialArgument self)
{
    return self->IsFlagSet(kProcFlagReadable);
}
void ProceduralMaterial_Set_Custom_PropIsReadable(MaterialArgument self, unsigned char value)
{
    // Sets or clears just the readable flag, the same one the getter tests; the animated flag used
    // by isLoadTimeGenerated is not touched.
    self.GetReference().EnableFlag(kProcFlagReadable, value != 0);
}

int ProceduralTexture_CUSTOM_GetProceduralOutputType(TextureArgument self)
{
    return self->GetType();
}
MonoObject* ProceduralTexture_CUSTOM_GetProceduralMaterial(TextureArgument self)
{
    // Leads from a texture back to the material that owns it, the reverse of GetGeneratedTextures.
    return Scripting::ScriptingWrapperFor(self->GetOwner());
}
bool ProceduralTexture_Get_Custom_PropHasAlpha(TextureArgument self)
{
    // Formats 0 and 1 are the ones reported as having alpha. The cast to unsigned lets one
    // comparison do the whole range check: a value of -1 becomes a very large number and gives
    // false, as does 2.
    return (unsigned int)self->GetSubstanceFormat() < 2u;
}
bool ProceduralTexture_CUSTOM_HasBeenGenerated(TextureArgument self)
{
    // True in exactly one upload state; any other state reads as not generated.
    return self->GetUploadState() == ProceduralTexture::kUploadGenerated;
}
int ProceduralTexture_Get_Custom_PropFormat(TextureArgument self)
{
    // The owner may be null, so it is tested before its loading behavior is read. A texture
    // without an owner falls through to the texture format.
    const ProceduralMaterial* owner = self->GetOwner();
    // For materials that cache or keep their baked result, the format reported is that of the
    // stored data; for all others it is the format of the texture itself.
    if (owner != nullptr &&
        (owner->GetLoadingBehavior() == kProceduralGenerateAndCache || owner->GetLoadingBehavior() == kProceduralBakeAndKeep))
        return self->GetDataFormat();
    return (int)self->GetTextureFormat();
}
// The block is always the whole texture; the four integers are not used.
MonoArray* ProceduralTexture_CUSTOM_GetPixels32(TextureArgument self, int, int, int, int)
{
    const ProceduralTexture& texture = self.GetReference();
    // Each side is raised to at least 1, so a texture with no data yet (0 by 0) still gives an
    // array of one element. Widening to size_t before the multiplication keeps the product from
    // overflowing an int.
    const size_t width = (size_t)std::max(texture.GetDataWidth(), 1);
    const size_t height = (size_t)std::max(texture.GetDataHeight(), 1);
    // One element per pixel: a 256 by 128 texture gives 32768 entries.
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().color32, sizeof(ColorRGBA32),
                                           width * height);
    // Receives the same raised width and height that sized the array. The two must agree, because
    // the pixels are written straight into the array's memory.
    texture.GetPixels32(0, 0, (int)width, (int)height,
                        ScriptingArrayElements<ColorRGBA32>(array));
    return array;
}

// Position is what links a name to its function in s_SubstanceUtility_IcallFuncs, so edit both
// tables together. The text has to match the managed class and method exactly, including the get_
// and set_ prefixes of properties.
const char* const s_SubstanceUtility_IcallNames[] = {
    "OrvexEngine.ProceduralMaterial::GetProceduralPropertyDescriptions",
    "OrvexEngine.ProceduralMaterial::HasProceduralProperty",
    "OrvexEngine.ProceduralMaterial::GetProceduralBoolean",
    "OrvexEngine.ProceduralMaterial::SetProceduralBoolean",
    "OrvexEngine.ProceduralMaterial::GetProceduralFloat",
    "OrvexEngine.ProceduralMaterial::SetProceduralFloat",
    "OrvexEngine.ProceduralMaterial::GetProceduralVector",
    "OrvexEngine.ProceduralMaterial::INTERNAL_CALL_SetProceduralVector",
    "OrvexEngine.ProceduralMaterial::GetProceduralColor",
    "OrvexEngine.ProceduralMaterial::INTERNAL_CALL_SetProceduralColor",
    "OrvexEngine.ProceduralMaterial::GetProceduralEnum",
    "OrvexEngine.ProceduralMaterial::SetProceduralEnum",
    "OrvexEngine.ProceduralMaterial::GetProceduralTexture",
    "OrvexEngine.ProceduralMaterial::SetProceduralTexture",
    "OrvexEngine.ProceduralMaterial::IsProceduralPropertyCached",
    "OrvexEngine.ProceduralMaterial::CacheProceduralProperty",
    "OrvexEngine.ProceduralMaterial::ClearCache",
    "OrvexEngine.ProceduralMaterial::get_cacheSize",
    "OrvexEngine.ProceduralMaterial::set_cacheSize",
    "OrvexEngine.ProceduralMaterial::get_animationUpdateRate",
    "OrvexEngine.ProceduralMaterial::set_animationUpdateRate",
    "OrvexEngine.ProceduralMaterial::RebuildTextures",
    "OrvexEngine.ProceduralMaterial::RebuildTexturesImmediately",
    "OrvexEngine.ProceduralMaterial::get_isProcessing",
    "OrvexEngine.ProceduralMaterial::StopRebuilds",
    "OrvexEngine.ProceduralMaterial::get_isCachedDataAvailable",
    "OrvexEngine.ProceduralMaterial::get_isLoadTimeGenerated",
    "OrvexEngine.ProceduralMaterial::set_isLoadTimeGenerated",
    "OrvexEngine.ProceduralMaterial::get_loadingBehavior",
    "OrvexEngine.ProceduralMaterial::get_isSupported",
    "OrvexEngine.ProceduralMaterial::get_substanceProcessorUsage",
    "OrvexEngine.ProceduralMaterial::set_substanceProcessorUsage",
    "OrvexEngine.ProceduralMaterial::get_preset",
    "OrvexEngine.ProceduralMaterial::set_preset",
    "OrvexEngine.ProceduralMaterial::GetGeneratedTextures",
    "OrvexEngine.ProceduralMaterial::GetGeneratedTexture",
    "OrvexEngine.ProceduralMaterial::get_isReadable",
    "OrvexEngine.ProceduralMaterial::set_isReadable",
    "OrvexEngine.ProceduralTexture::GetProceduralOutputType",
    "OrvexEngine.ProceduralTexture::GetProceduralMaterial",
    "OrvexEngine.ProceduralTexture::get_hasAlpha",
    "OrvexEngine.ProceduralTexture::HasBeenGenerated",
    "OrvexEngine.ProceduralTexture::get_format",
    "OrvexEngine.ProceduralTexture::GetPixels32",
    nullptr,
};

// Casting to const void* removes the signatures, so nothing here checks a function against its
// managed declaration. The closing nullptr keeps this table as long as the name table.
const void* const s_SubstanceUtility_IcallFuncs[] = {
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralPropertyDescriptions,
    (const void*)&ProceduralMaterial_CUSTOM_HasProceduralProperty,
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralBoolean,
    (const void*)&ProceduralMaterial_CUSTOM_SetProceduralBoolean,
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralFloat,
    (const void*)&ProceduralMaterial_CUSTOM_SetProceduralFloat,
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralVector,
    (const void*)&ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralVector,
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralColor,
    (const void*)&ProceduralMaterial_CUSTOM_INTERNAL_CALL_SetProceduralColor,
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralEnum,
    (const void*)&ProceduralMaterial_CUSTOM_SetProceduralEnum,
    (const void*)&ProceduralMaterial_CUSTOM_GetProceduralTexture,
    (const void*)&ProceduralMaterial_CUSTOM_SetProceduralTexture,
    (const void*)&ProceduralMaterial_CUSTOM_IsProceduralPropertyCached,
    (const void*)&ProceduralMaterial_CUSTOM_CacheProceduralProperty,
    (const void*)&ProceduralMaterial_CUSTOM_ClearCache,
    (const void*)&ProceduralMaterial_Get_Custom_PropCacheSize,
    (const void*)&ProceduralMaterial_Set_Custom_PropCacheSize,
    (const void*)&ProceduralMaterial_Get_Custom_PropAnimationUpdateRate,
    (const void*)&ProceduralMaterial_Set_Custom_PropAnimationUpdateRate,
    (const void*)&ProceduralMaterial_CUSTOM_RebuildTextures,
    (const void*)&ProceduralMaterial_CUSTOM_RebuildTexturesImmediately,
    (const void*)&ProceduralMaterial_Get_Custom_PropIsProcessing,
    (const void*)&ProceduralMaterial_CUSTOM_StopRebuilds,
    (const void*)&ProceduralMaterial_Get_Custom_PropIsCachedDataAvailable,
    (const void*)&ProceduralMaterial_Get_Custom_PropIsLoadTimeGenerated,
    (const void*)&ProceduralMaterial_Set_Custom_PropIsLoadTimeGenerated,
    (const void*)&ProceduralMaterial_Get_Custom_PropLoadingBehavior,
    (const void*)&ProceduralMaterial_Get_Custom_PropIsSupported,
    (const void*)&ProceduralMaterial_Get_Custom_PropSubstanceProcessorUsage,
    (const void*)&ProceduralMaterial_Set_Custom_PropSubstanceProcessorUsage,
    (const void*)&ProceduralMaterial_Get_Custom_PropPreset,
    (const void*)&ProceduralMaterial_Set_Custom_PropPreset,
    (const void*)&ProceduralMaterial_CUSTOM_GetGeneratedTextures,
    (const void*)&ProceduralMaterial_CUSTOM_GetGeneratedTexture,
    (const void*)&ProceduralMaterial_Get_Custom_PropIsReadable,
    (const void*)&ProceduralMaterial_Set_Custom_PropIsReadable,
    (const void*)&ProceduralTexture_CUSTOM_GetProceduralOutputType,
    (const void*)&ProceduralTexture_CUSTOM_GetProceduralMaterial,
    (const void*)&ProceduralTexture_Get_Custom_PropHasAlpha,
    (const void*)&ProceduralTexture_CUSTOM_HasBeenGenerated,
    (const void*)&ProceduralTexture_Get_Custom_PropFormat,
    (const void*)&ProceduralTexture_CUSTOM_GetPixels32,
    nullptr,
};
// Catches an entry added to only one table, but not two entries in a different order.
static_assert(sizeof(s_SubstanceUtility_IcallNames) / sizeof(s_SubstanceUtility_IcallNames[0]) ==
                  sizeof(s_SubstanceUtility_IcallFuncs) / sizeof(s_SubstanceUtility_IcallFuncs[0]),
              "one function per name");
} // namespace

void RegisterSubstanceUtilityBindings()
{
    // Stops at the nullptr in the name table; the function table is indexed alongside and is never
    // tested itself.
    for (int i = 0; s_SubstanceUtility_IcallNames[i] != nullptr; ++i)
        RegisterInternalCall(s_SubstanceUtility_IcallNames[i], s_SubstanceUtility_IcallFuncs[i]);
}

void InstallProceduralMaterialBindings()
{
    // Only stores the function pointer and binds nothing yet. It must be set before the core
    // registrar runs, since that is when the slot is used.
    g_RegisterSubstanceUtilityBindings = RegisterSubstanceUtilityBindings;
}
