// The Gradient calls, over the native gradient the managed object owns, and the spherical-harmonics
// calls, which work on the script's own value in place. Key arrays are converted before the
// gradient is looked at, so a refused array changes nothing and raises nothing.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>

namespace
{
// The managed key records, as array elements.
struct MonoGradientColorKey
{
    // The field order and sizes are the managed struct's: four floats of colour, then the time at
    // byte 16. Records are copied as raw bytes, so reordering the fields would swap values without
    // any error.
    ColorRGBAf color;
    float time;
};
struct MonoGradientAlphaKey
{
    // Alpha comes first and time at byte 4, the order that the brace initialiser in the alpha
    // getter relies on.
    float alpha;
    float time;
};
// 4 colour floats and 1 time float make 5 × 4 = 20 bytes. sizeof is also the element stride given
// to the array calls, so padding would shift each element after the first.
static_assert(sizeof(MonoGradientColorKey) == 20, "GradientColorKey is 20 bytes");
static_assert(sizeof(MonoGradientAlphaKey) == 8, "GradientAlphaKey is 8 bytes");
// Three colour channels of nine coefficients make 27 floats, 27 × 4 = 108 bytes. The calls below
// work directly on the script's memory, so the native type must not grow past it.
static_assert(sizeof(SphericalHarmonicsL2) == 108, "SphericalHarmonicsL2 is 27 floats");

// Wraps the managed Gradient, which keeps its native pointer in an IntPtr field; Init fills that
// field and Cleanup empties it.
typedef ScriptingObjectWithIntPtrField<GradientNEW> ScriptingGradient;

// Logs an error and returns normally, so the script's call carries on with no exception; callers
// have to stop by themselves.
void LogKeyError(const char* message)
{
    DebugStringToFile(message, 0, "", 0, kLogModeError);
}

// The element count (0 to 8) of a valid array; -1, logged, for null or too many. kind names the
// keys in the messages ("color" or "alpha").
template <class ManagedKey, class NativeKey>
int ConvertKeys(MonoArray* keys, NativeKey (&out)[GradientNEW::kMaxNumKeys], const char* nullMessage,
                const char* kind, NativeKey (*convert)(const ManagedKey&))
{
    // Null is refused but an empty array is not: a length of 0 skips the loop and returns 0, which
    // callers treat as valid.
    if (keys == nullptr)
    {
        LogKeyError(nullMessage);
        return -1;
    }
    const uintptr_t count = scripting_array_length(keys);
    // The check comes before any copy because out has room for kMaxNumKeys entries only. Nine
    // colour keys log "Max number of color keys is 8 (given 9)" and leave out untouched.
    if (count > GradientNEW::kMaxNumKeys)
    {
        char message[96];
        snprintf(message, sizeof(message), "Max number of %s keys is %d (given %d)", kind,
                 (int)GradientNEW::kMaxNumKeys, (int)count);
        LogKeyError(message);
        return -1;
    }
    for (uintptr_t i = 0; i < count; ++i)
    {
        ManagedKey key;
        // The bytes are copied into a local record, so convert gets a properly typed key and keeps
        // no reference into the managed array.
        memcpy(&key, scripting_array_element_ptr(keys, (int)i, sizeof(key)), sizeof(key));
        out[i] = convert(key);
    }
    // Entries of out from count onwards are not written here, so callers must pass the count along
    // with the array.
    return (int)count;
}

GradientNEW::ColorKey ToColorKey(const MonoGradientColorKey& key)
{
    return GradientNEW::ColorKey(key.color, key.time);
}

GradientNEW::AlphaKey ToAlphaKey(const MonoGradientAlphaKey& key)
{
    return GradientNEW::AlphaKey(key.alpha, key.time);
}

// Fixes the messages and the converter for colour keys; the template takes both key types from the
// arguments. The property setter and SetKeys share it, so both log the same text.
int ConvertColorKeys(MonoArray* keys, GradientNEW::ColorKey (&out)[GradientNEW::kMaxNumKeys])
{
    return ConvertKeys(keys, out, "SetKeys: Invalid input ColorKey array", "color", &ToColorKey);
}

int ConvertAlphaKeys(MonoArray* keys, GradientNEW::AlphaKey (&out)[GradientNEW::kMaxNumKeys])
{
    return ConvertKeys(keys, out, "SetKeys: Invalid input AlphaKey array", "alpha", &ToAlphaKey);
}

// Expects an empty slot, since the new pointer simply replaces what the slot held. Without a slot
// nothing is allocated, so no gradient is left without an owner.
void Gradient_CUSTOM_Init(MonoObject* self)
{
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = ORVEX_NEW(GradientNEW, kMemDefault)();
}

// The field is cleared as well: a finalizer that runs after an explicit clean-up frees nothing twice.
void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    // Two cases end here: an object with no pointer slot, and a gradient that was never created or
    // is already freed.
    if (slot == nullptr || *slot == nullptr)
        return;
    GradientNEW* gradient = static_cast<GradientNEW*>(*slot);
    *slot = nullptr;
    // The memory label has to match the one given to ORVEX_NEW in Init.
    ORVEX_DELETE(gradient, kMemDefault);
}

ColorRGBAf Gradient_CUSTOM_Evaluate(ScriptingGradient self, float time)
{
    GradientNEW& gradient = self.GetReference();
    // Times outside the range take the end values: -0.2 becomes 0 and 1.5 becomes 1.
    const float clamped = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    const ColorRGBA32 color = gradient.Evaluate(clamped);
    // The native gradient answers in 8-bit channels, so results come in steps of 1/255: a stored
    // 51 reads as 0.2.
    return ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

MonoArray* Gradient_Get_Custom_PropColorKeys(ScriptingGradient self)
{
    GradientNEW& gradient = self.GetReference();
    MonoClass* klass = GetBuiltinScriptingClass("GradientColorKey", false);
    const int count = gradient.GetNumColorKeys();
    MonoArray* array = scripting_array_new(klass, sizeof(MonoGradientColorKey), (uintptr_t)count);
    // The null test sits in the loop condition, so a failed allocation skips the copying and the
    // function returns null.
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        const ColorRGBA32& stored = gradient.GetKey(i);
        // The alpha reads 255, not 1: scripts have always seen that value here.
        MonoGradientColorKey key = {ColorRGBAf(stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, 255.0f),
                                    gradient.GetColorTime(i) / 65535.0f};
        // Times are stored as 16-bit fractions, 65535 standing for 1.0. A time of 0.5 therefore
        // may come back slightly off, as 32768 / 65535 is about 0.500008.
        memcpy(scripting_array_element_ptr(array, i, sizeof(key)), &key, sizeof(key));
    }
    return array;
}

MonoArray* Gradient_Get_Custom_PropAlphaKeys(ScriptingGradient self)
{
    GradientNEW& gradient = self.GetReference();
    MonoClass* klass = GetBuiltinScriptingClass("GradientAlphaKey", false);
    const int count = gradient.GetNumAlphaKeys();
    MonoArray* array = scripting_array_new(klass, sizeof(MonoGradientAlphaKey), (uintptr_t)count);
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        // Colour and alpha keys share the same key slots: GetKey(i).a is the alpha of alpha key i,
        // while its time comes from a separate list. The alpha count can thus differ from the
        // colour count.
        MonoGradientAlphaKey key = {gradient.GetKey(i).a / 255.0f, gradient.GetAlphaTime(i) / 65535.0f};
        memcpy(scripting_array_element_ptr(array, i, sizeof(key)), &key, sizeof(key));
    }
    return array;
}

void Gradient_Set_Custom_PropColorKeys(ScriptingGradient self, MonoArray* keys)
{
    GradientNEW::ColorKey converted[GradientNEW::kMaxNumKeys];
    const int count = ConvertColorKeys(keys, converted);
    // Only -1 stops here; a count of 0 goes on to SetColorKeys.
    if (count < 0)
        return;
    self.GetReference().SetColorKeys(converted, (unsigned)count);
}

void Gradient_Set_Custom_PropAlphaKeys(ScriptingGradient self, MonoArray* keys)
{
    GradientNEW::AlphaKey converted[GradientNEW::kMaxNumKeys];
    const int count = ConvertAlphaKeys(keys, converted);
    if (count < 0)
        return;
    self.GetReference().SetAlphaKeys(converted, (unsigned)count);
}

// Both arrays are converted before the single SetKeys call, so good colours with nine alpha keys
// change neither set. Colours are checked first: if both arrays are null, only the colour message
// is logged.
void Gradient_CUSTOM_SetKeys(ScriptingGradient self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    GradientNEW::ColorKey colors[GradientNEW::kMaxNumKeys];
    const int colorCount = ConvertColorKeys(colorKeys, colors);
    if (colorCount < 0)
        return;
    GradientNEW::AlphaKey alphas[GradientNEW::kMaxNumKeys];
    const int alphaCount = ConvertAlphaKeys(alphaKeys, alphas);
    if (alphaCount < 0)
        return;
    self.GetReference().SetKeys(colors, (unsigned)colorCount, alphas, (unsigned)alphaCount);
}

void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2* sh)
{
    sh->SetZero();
}

void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal(const ColorRGBAf* color,
                                                                       SphericalHarmonicsL2* sh)
{
    sh->AddAmbientLight(*color);
}

// Direction and colour are only read; the sum is written back through sh, and nothing is returned.
void SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal(const Vector3f* direction,
                                                                           const ColorRGBAf* color,
                                                                           SphericalHarmonicsL2* sh)
{
    sh->AddDirectionalLight(*direction, *color);
}
} // namespace

// The names have to match the managed class and method exactly, property accessors with their get_
// and set_ prefixes. The casts hide the signatures from the compiler, so a wrong pairing still
// compiles.
void ExportGradientBindings()
{
    RegisterInternalCall("OrvexEngine.Gradient::Init", (const void*)&Gradient_CUSTOM_Init);
    RegisterInternalCall("OrvexEngine.Gradient::Cleanup", (const void*)&Gradient_CUSTOM_Cleanup);
    RegisterInternalCall("OrvexEngine.Gradient::Evaluate", (const void*)&Gradient_CUSTOM_Evaluate);
    RegisterInternalCall("OrvexEngine.Gradient::get_colorKeys", (const void*)&Gradient_Get_Custom_PropColorKeys);
    RegisterInternalCall("OrvexEngine.Gradient::set_colorKeys", (const void*)&Gradient_Set_Custom_PropColorKeys);
    RegisterInternalCall("OrvexEngine.Gradient::get_alphaKeys", (const void*)&Gradient_Get_Custom_PropAlphaKeys);
    RegisterInternalCall("OrvexEngine.Gradient::set_alphaKeys", (const void*)&Gradient_Set_Custom_PropAlphaKeys);
    RegisterInternalCall("OrvexEngine.Gradient::SetKeys", (const void*)&Gradient_CUSTOM_SetKeys);
}

void ExportSphericalHarmonicsL2Bindings()
{
    RegisterInternalCall("OrvexEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal",
                         (const void*)&SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_ClearInternal);
    RegisterInternalCall("OrvexEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal",
                         (const void*)&SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddAmbientLightInternal);
    RegisterInternalCall("OrvexEngine.Rendering.SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal",
                         (const void*)&SphericalHarmonicsL2_CUSTOM_INTERNAL_CALL_AddDirectionalLightInternal);
}
