// The light's calls: its stored settings, the setters that re-derive its cached values, the quality
// level's pixel-light count and the query of enabled lights by type and layer.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <vector>

namespace
{
// Stands for the managed light in the calls below; the native Light is reached through its arrow
// operator. A setter that checks its value first, such as the one for renderMode, can therefore
// refuse it before self is used.
typedef ReadOnlyScriptingObjectOfType<Light> LightArgument;

int Light_Get_Custom_PropType(LightArgument self)
{
    return self->GetType();
}
// The type crosses as a plain int and is not range-checked here, unlike renderMode; SetType
// receives whatever the script sent.
void Light_Set_Custom_PropType(LightArgument self, int value)
{
    self->SetType(value);
}
// Colours cross by address: the getter writes into the caller's variable and the setter reads
// through a reference. That is why these two carry the INTERNAL_ prefix in the name table while
// the scalar properties do not.
void Light_CUSTOM_INTERNAL_get_color(LightArgument self, ColorRGBAf* value)
{
    *value = self->GetColor();
}
void Light_CUSTOM_INTERNAL_set_color(LightArgument self, const ColorRGBAf& value)
{
    self->SetColor(value);
}
float Light_Get_Custom_PropIntensity(LightArgument self)
{
    return self->GetIntensity();
}
// Goes through the light's setter and not into a field, so that the light can update what it
// derives from the intensity. No limit is applied here, so a negative value is passed on.
void Light_Set_Custom_PropIntensity(LightArgument self, float value)
{
    self->SetIntensity(value);
}
float Light_Get_Custom_PropBounceIntensity(LightArgument self)
{
    return self->GetBounceIntensity();
}
void Light_Set_Custom_PropBounceIntensity(LightArgument self, float value)
{
    self->SetBounceIntensity(value);
}
int Light_Get_Custom_PropShadows(LightArgument self)
{
    return self->GetShadows();
}
// An int without a range check, like the type.
void Light_Set_Custom_PropShadows(LightArgument self, int value)
{
    self->SetShadows(value);
}

// The shadow record's plain fields, read and written in place.
#define ORVEX_LIGHT_SHADOW_FIELD(Name, field)                                                                \
    float Light_Get_Custom_Prop##Name(LightArgument self) { return self->GetShadowSettings().field; }       \
    void Light_Set_Custom_Prop##Name(LightArgument self, float value)                                       \
    {                                                                                                        \
        self->GetShadowSettingsForEditing().field = value;                                                   \
    }
// Each line expands to a getter and a setter: ShadowStrength gives
// Light_Get_Custom_PropShadowStrength and Light_Set_Custom_PropShadowStrength. The setter writes
// the float unclamped into the record from GetShadowSettingsForEditing and calls nothing
// afterwards. A further field needs a line here, two entries at the same place in both tables, and
// the count of 39 raised by two.
ORVEX_LIGHT_SHADOW_FIELD(ShadowStrength, m_Strength)
ORVEX_LIGHT_SHADOW_FIELD(ShadowBias, m_Bias)
ORVEX_LIGHT_SHADOW_FIELD(ShadowNormalBias, m_NormalBias)
ORVEX_LIGHT_SHADOW_FIELD(ShadowSoftness, m_Softness)
ORVEX_LIGHT_SHADOW_FIELD(ShadowSoftnessFade, m_SoftnessFade)
#undef ORVEX_LIGHT_SHADOW_FIELD

float Light_Get_Custom_PropRange(LightArgument self)
{
    return self->GetRange();
}
// Not above 0, NaN included, is 0.
void Light_Set_Custom_PropRange(LightArgument self, float value)
{
    // The form of the test matters: any comparison with NaN is false, so NaN takes the 0 branch,
    // as -2 does, while 7.5 is kept. Turning it round to value <= 0 ? 0 : value would let NaN
    // through to the light.
    self->SetRange(value > 0.0f ? value : 0.0f);
}
float Light_Get_Custom_PropSpotAngle(LightArgument self)
{
    return self->GetSpotAngle();
}
// No limit is applied in this call, in contrast to the range; the angle goes to the light's setter
// as given.
void Light_Set_Custom_PropSpotAngle(LightArgument self, float value)
{
    self->SetSpotAngle(value);
}
float Light_Get_Custom_PropCookieSize(LightArgument self)
{
    return self->GetCookieSize();
}
void Light_Set_Custom_PropCookieSize(LightArgument self, float value)
{
    self->SetCookieSize(value);
}
MonoObject* Light_Get_Custom_PropCookie(LightArgument self)
{
    // The light is asked for an instance ID and not for a pointer. An ID of 0 means that no cookie
    // is set and gives the script null, without a wrapper lookup.
    const int id = self->GetCookieInstanceID();
    return id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr;
}
void Light_Set_Custom_PropCookie(LightArgument self, ReadOnlyScriptingObjectOfType<Texture> value)
{
    // GetPtr is used so that a missing texture arrives as a null pointer and is handed on;
    // assigning null is thus not refused here.
    self->SetCookie(value.GetPtr());
}
MonoObject* Light_Get_Custom_PropFlare(LightArgument self)
{
    // Same scheme as the cookie: ID 0 is "none" and becomes null.
    const int id = self->GetFlareInstanceID();
    return id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr;
}
// The argument is typed as the general Object, so this call does not itself narrow the value to a
// flare.
void Light_Set_Custom_PropFlare(LightArgument self, ReadOnlyScriptingObjectOfType<Object> value)
{
    self->SetFlare(value.GetPtr());
}
int Light_Get_Custom_PropRenderMode(LightArgument self)
{
    return self->GetRenderMode();
}
// The value is refused before the light is looked at.
void Light_Set_Custom_PropRenderMode(LightArgument self, int value)
{
    // Both ends are allowed, and the test relies on the modes being consecutive numbers from
    // kLightAuto to kLightNotImportant. A mode added outside that span would be refused until the
    // bounds are changed.
    if (value < kLightAuto || value > kLightNotImportant)
        Scripting::RaiseArgumentException("Invalid value for renderMode");
    self->SetRenderMode(value);
}
// The script's alreadyLightmapped is the light's ActuallyLightmapped; the two names mean the same
// value on either side of the call.
bool Light_Get_Custom_PropAlreadyLightmapped(LightArgument self)
{
    return self->GetActuallyLightmapped();
}
void Light_Set_Custom_PropAlreadyLightmapped(LightArgument self, bool value)
{
    self->SetActuallyLightmapped(value);
}
int Light_Get_Custom_PropCullingMask(LightArgument self)
{
    // The mask is unsigned in the light and signed in scripts, and the casts keep the bits. With
    // all 32 layers set, 0xFFFFFFFF reads as -1.
    return (int)self->GetCullingMask();
}
void Light_Set_Custom_PropCullingMask(LightArgument self, int value)
{
    // The inverse of the getter's cast: -1 from a script becomes 0xFFFFFFFF, so a mask survives
    // being read and written back, the top layer's bit included.
    self->SetCullingMask((UInt32)value);
}
// Takes no light: the value belongs to the current quality level and is shared by all lights.
int Light_Get_Custom_PropPixelLightCount()
{
    return GetCurrentQualitySetting().pixelLightCount;
}
void Light_Set_Custom_PropPixelLightCount(int value)
{
    // Without a quality settings object the value is dropped and nothing is raised.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetPixelLightCount(value);
}
MonoArray* Light_CUSTOM_GetLights(int type, int layer)
{
    // The manager may be absent; the query then counts as finding no lights.
    const LightManager* manager = GetLightManagerPtr();
    // A vector of its own, so the loop below does not depend on the manager's lists staying
    // unchanged while wrappers are made.
    const std::vector<Light*> lights = manager != nullptr ? manager->GetLights(type, layer) : std::vector<Light*>();
    // The element type comes from the native class ID, so that the script receives an array of its
    // own light class and not of plain objects.
    MonoClass* klass = Scripting::ClassIDToScriptingType(Light::GetClassIDStatic());
    // No match gives an array of length 0, so a script can loop over the result without a null
    // test.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), lights.size());
    // Order and length follow the native list: lights[i] lands in element i. The elements are
    // managed references, so they go in through the scripting helper and not by writing to the
    // array's memory.
    for (size_t i = 0; i < lights.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(lights[i]));
    return array;
}

// Entry i names the function at entry i of the table below; getters and setters alternate, so an
// insertion in one table only would bind a getter's name to a setter. The last entry is null and
// has no function.
const char* const s_Light_IcallNames[] = {
    "OrvexEngine.Light::get_type",
    "OrvexEngine.Light::set_type",
    "OrvexEngine.Light::INTERNAL_get_color",
    "OrvexEngine.Light::INTERNAL_set_color",
    "OrvexEngine.Light::get_intensity",
    "OrvexEngine.Light::set_intensity",
    "OrvexEngine.Light::get_bounceIntensity",
    "OrvexEngine.Light::set_bounceIntensity",
    "OrvexEngine.Light::get_shadows",
    "OrvexEngine.Light::set_shadows",
    "OrvexEngine.Light::get_shadowStrength",
    "OrvexEngine.Light::set_shadowStrength",
    "OrvexEngine.Light::get_shadowBias",
    "OrvexEngine.Light::set_shadowBias",
    "OrvexEngine.Light::get_shadowNormalBias",
    "OrvexEngine.Light::set_shadowNormalBias",
    "OrvexEngine.Light::get_shadowSoftness",
    "OrvexEngine.Light::set_shadowSoftness",
    "OrvexEngine.Light::get_shadowSoftnessFade",
    "OrvexEngine.Light::set_shadowSoftnessFade",
    "OrvexEngine.Light::get_range",
    "OrvexEngine.Light::set_range",
    "OrvexEngine.Light::get_spotAngle",
    "OrvexEngine.Light::set_spotAngle",
    "OrvexEngine.Light::get_cookieSize",
    "OrvexEngine.Light::set_cookieSize",
    "OrvexEngine.Light::get_cookie",
    "OrvexEngine.Light::set_cookie",
    "OrvexEngine.Light::get_flare",
    "OrvexEngine.Light::set_flare",
    "OrvexEngine.Light::get_renderMode",
    "OrvexEngine.Light::set_renderMode",
    "OrvexEngine.Light::get_alreadyLightmapped",
    "OrvexEngine.Light::set_alreadyLightmapped",
    "OrvexEngine.Light::get_cullingMask",
    "OrvexEngine.Light::set_cullingMask",
    "OrvexEngine.Light::get_pixelLightCount",
    "OrvexEngine.Light::set_pixelLightCount",
    "OrvexEngine.Light::GetLights",
    nullptr,
};
// The ten shadow functions from ShadowStrength to ShadowSoftnessFade come from the macro above, so
// a text search for their full names finds only this table. The casts drop the signatures: a
// changed parameter list still compiles here and must be matched by hand in the managed
// declaration.
const void* const s_Light_IcallFuncs[] = {
    (const void*)&Light_Get_Custom_PropType,
    (const void*)&Light_Set_Custom_PropType,
    (const void*)&Light_CUSTOM_INTERNAL_get_color,
    (const void*)&Light_CUSTOM_INTERNAL_set_color,
    (const void*)&Light_Get_Custom_PropIntensity,
    (const void*)&Light_Set_Custom_PropIntensity,
    (const void*)&Light_Get_Custom_PropBounceIntensity,
    (const void*)&Light_Set_Custom_PropBounceIntensity,
    (const void*)&Light_Get_Custom_PropShadows,
    (const void*)&Light_Set_Custom_PropShadows,
    (const void*)&Light_Get_Custom_PropShadowStrength,
    (const void*)&Light_Set_Custom_PropShadowStrength,
    (const void*)&Light_Get_Custom_PropShadowBias,
    (const void*)&Light_Set_Custom_PropShadowBias,
    (const void*)&Light_Get_Custom_PropShadowNormalBias,
    (const void*)&Light_Set_Custom_PropShadowNormalBias,
    (const void*)&Light_Get_Custom_PropShadowSoftness,
    (const void*)&Light_Set_Custom_PropShadowSoftness,
    (const void*)&Light_Get_Custom_PropShadowSoftnessFade,
    (const void*)&Light_Set_Custom_PropShadowSoftnessFade,
    (const void*)&Light_Get_Custom_PropRange,
    (const void*)&Light_Set_Custom_PropRange,
    (const void*)&Light_Get_Custom_PropSpotAngle,
    (const void*)&Light_Set_Custom_PropSpotAngle,
    (const void*)&Light_Get_Custom_PropCookieSize,
    (const void*)&Light_Set_Custom_PropCookieSize,
    (const void*)&Light_Get_Custom_PropCookie,
    (const void*)&Light_Set_Custom_PropCookie,
    (const void*)&Light_Get_Custom_PropFlare,
    (const void*)&Light_Set_Custom_PropFlare,
    (const void*)&Light_Get_Custom_PropRenderMode,
    (const void*)&Light_Set_Custom_PropRenderMode,
    (const void*)&Light_Get_Custom_PropAlreadyLightmapped,
    (const void*)&Light_Set_Custom_PropAlreadyLightmapped,
    (const void*)&Light_Get_Custom_PropCullingMask,
    (const void*)&Light_Set_Custom_PropCullingMask,
    (const void*)&Light_Get_Custom_PropPixelLightCount,
    (const void*)&Light_Set_Custom_PropPixelLightCount,
    (const void*)&Light_CUSTOM_GetLights,
};
// Raise this when a call is added; it also catches a pair removed from both tables.
static_assert(sizeof(s_Light_IcallFuncs) / sizeof(s_Light_IcallFuncs[0]) == 39, "39 light calls");
// Forty names against 39 functions. A swap of two entries keeps the counts and is not caught.
static_assert(sizeof(s_Light_IcallNames) / sizeof(s_Light_IcallNames[0]) ==
                  sizeof(s_Light_IcallFuncs) / sizeof(s_Light_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// Binds the light calls; a script's use of them has to come after it.
void ExportOrvexEngineLight()
{
    // The count is taken from the functions, so the closing null name is not registered.
    RegisterInternalCalls(s_Light_IcallNames, s_Light_IcallFuncs,
                          sizeof(s_Light_IcallFuncs) / sizeof(s_Light_IcallFuncs[0]));
}
