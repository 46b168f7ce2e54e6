// The settings that steer rendering, as scripts reach them: the scene's render settings, the
// quality levels, the scene's light-probe asset and lightmaps, two frustum tests and the screen.
// The render and lightmap settings are the scene's managers; a script running without a scene gets
// the null-reference exception of a missing object instead of a crash.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/GraphicsBindingTables.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstring>
#include <string>
#include <vector>

// The managed records these calls copy whole.
static_assert(sizeof(SphericalHarmonicsL2) == 108, "a managed probe is 27 floats");
// A normal of three floats and a distance make four floats, 16 bytes. The two frustum calls below
// let native code use a managed Plane array in place, so a change in size would put each plane
// after the first at the wrong address.
static_assert(sizeof(Plane) == 16, "a managed plane is a normal and a distance");

namespace
{
// The managed Resolution: width, height and refresh rate.
struct MonoResolution
{
    // The order and the width of these three fields are the contract with the managed struct. They
    // are written straight into managed array elements and returned by value, so a reordered field
    // would still compile and swap values in scripts.
    int width;
    int height;
    int refreshRate;
};
// Three fields of 4 bytes give 12, which is also the stride used when the resolutions array is
// created and filled.
static_assert(sizeof(MonoResolution) == 12, "a managed resolution is three int32");

// Each render settings call below, apart from GetRenderSettings, reaches the manager through here,
// so the missing-scene case is handled once. Nothing is cached: the pointer is fetched anew each
// time, and a call made after the manager has been replaced sees the new one.
RenderSettings& SceneRenderSettings()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    // The raise has to leave this function for good, because the line after it dereferences the
    // pointer without another test. The same shape is used in the two helpers below.
    if (settings == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    return *settings;
}
// The lightmap counterpart of SceneRenderSettings. Callers that also hold C++ containers should
// note that this call can raise.
LightmapSettings& SceneLightmapSettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    return *settings;
}
// Every screen call goes through this lookup, plain reads such as width and height included, so a
// program without a screen manager raises on a read as well as on a write.
ScreenManager& ScriptScreenManager()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    return *screen;
}

// Turns a stored instance ID into a typed object. The cast is a checked one: an ID that resolves
// to an object of another type gives null rather than a wrongly typed pointer, and so does an ID
// that resolves to nothing.
template <class T> T* ResolveSettingsObject(int instanceID)
{
    // ID 0 stands for no object and is answered with null before any PPtr is made, so an empty
    // reference costs no lookup.
    return instanceID != 0 ? dynamic_cast<T*>(static_cast<Object*>(PPtr<Object>(instanceID))) : nullptr;
}

// --- Render settings -----------------------------------------------------------------------------

bool RenderSettings_Get_Custom_PropFog() { return SceneRenderSettings().GetUseFog(); }
// The simple setters in this block hand the script's value on unchanged. Any limit on it has to be
// kept by RenderSettings itself.
void RenderSettings_Set_Custom_PropFog(bool value) { SceneRenderSettings().SetUseFog(value); }
// Enumerations cross the script boundary as plain int, in both directions, and no range check is
// made here.
int RenderSettings_Get_Custom_PropFogMode() { return SceneRenderSettings().GetFogMode(); }
void RenderSettings_Set_Custom_PropFogMode(int value) { SceneRenderSettings().SetFogMode(value); }
// Structures such as colours leave through a pointer the caller supplies instead of a return
// value, and come in by reference. If the settings are missing, the raise happens before the
// assignment, so the caller's colour is not touched.
void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf* value) { *value = SceneRenderSettings().GetFogColor(); }
void RenderSettings_CUSTOM_INTERNAL_set_fogColor(const ColorRGBAf& value) { SceneRenderSettings().SetFogColor(value); }
float RenderSettings_Get_Custom_PropFogDensity() { return SceneRenderSettings().GetFogDensity(); }
void RenderSettings_Set_Custom_PropFogDensity(float value) { SceneRenderSettings().SetFogDensity(value); }
// The script's start and end distances are the linear fog's start and end in the manager. The pair
// is not compared, so a start beyond the end is passed on as given.
float RenderSettings_Get_Custom_PropFogStartDistance() { return SceneRenderSettings().GetLinearFogStart(); }
void RenderSettings_Set_Custom_PropFogStartDistance(float value) { SceneRenderSettings().SetLinearFogStart(value); }
float RenderSettings_Get_Custom_PropFogEndDistance() { return SceneRenderSettings().GetLinearFogEnd(); }
void RenderSettings_Set_Custom_PropFogEndDistance(float value) { SceneRenderSettings().SetLinearFogEnd(value); }
int RenderSettings_Get_Custom_PropAmbientMode() { return SceneRenderSettings().GetAmbientMode(); }
void RenderSettings_Set_Custom_PropAmbientMode(int value) { SceneRenderSettings().SetAmbientMode(value); }
void RenderSettings_CUSTOM_INTERNAL_get_ambientSkyColor(ColorRGBAf* value)
{
    *value = SceneRenderSettings().GetAmbientSkyColor();
}
// Sky, equator and ground colours are set by separate calls, each passing on one colour. A script
// that changes all three makes three calls.
void RenderSettings_CUSTOM_INTERNAL_set_ambientSkyColor(const ColorRGBAf& value)
{
    SceneRenderSettings().SetAmbientSkyColor(value);
}
void RenderSettings_CUSTOM_INTERNAL_get_ambientEquatorColor(ColorRGBAf* value)
{
    *value = SceneRenderSettings().GetAmbientEquatorColor();
}
// This writes the same value as set_ambientLight below, so whichever of the two a script calls
// last decides the colour.
void RenderSettings_CUSTOM_INTERNAL_set_ambientEquatorColor(const ColorRGBAf& value)
{
    SceneRenderSettings().SetAmbientEquatorColor(value);
}
void RenderSettings_CUSTOM_INTERNAL_get_ambientGroundColor(ColorRGBAf* value)
{
    *value = SceneRenderSettings().GetAmbientGroundColor();
}
void RenderSettings_CUSTOM_INTERNAL_set_ambientGroundColor(const ColorRGBAf& value)
{
    SceneRenderSettings().SetAmbientGroundColor(value);
}
// The single ambient colour of old scripts is the equator colour.
void RenderSettings_CUSTOM_INTERNAL_get_ambientLight(ColorRGBAf* value)
{
    *value = SceneRenderSettings().GetAmbientEquatorColor();
}
// Because this goes to the equator colour, a script that sets ambientLight and then reads
// ambientEquatorColor gets the same colour back. The sky and ground setters are not called.
void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(const ColorRGBAf& value)
{
    SceneRenderSettings().SetAmbientEquatorColor(value);
}
float RenderSettings_Get_Custom_PropAmbientSkyboxAmount() { return SceneRenderSettings().GetAmbientSkyboxAmount(); }
void RenderSettings_Set_Custom_PropAmbientSkyboxAmount(float value) { SceneRenderSettings().SetAmbientSkyboxAmount(value); }
int RenderSettings_Get_Custom_PropReflectionBounces() { return SceneRenderSettings().GetReflectionBounces(); }
void RenderSettings_Set_Custom_PropReflectionBounces(int value) { SceneRenderSettings().SetReflectionBounces(value); }
// Only one probe is read back, although the setter below supplies two. The record is copied as 108
// raw bytes, which relies on the size check at the top of the file.
void RenderSettings_CUSTOM_INTERNAL_get_ambientProbe(SphericalHarmonicsL2* value)
{
    memcpy(value, &SceneRenderSettings().GetAmbientProbe(), sizeof(SphericalHarmonicsL2));
}
// A script's probe stands for both the linear and the gamma probe.
void RenderSettings_CUSTOM_INTERNAL_set_ambientProbe(const SphericalHarmonicsL2& value)
{
    // The script's record is copied into a local first, and that one local is then passed for both
    // parameters, so the two probes start out identical.
    SphericalHarmonicsL2 probe;
    memcpy(&probe, &value, sizeof(SphericalHarmonicsL2));
    SceneRenderSettings().SetAmbientProbe(probe, probe);
}
float RenderSettings_Get_Custom_PropHaloStrength() { return SceneRenderSettings().GetHaloStrength(); }
void RenderSettings_Set_Custom_PropHaloStrength(float value) { SceneRenderSettings().SetHaloStrength(value); }
float RenderSettings_Get_Custom_PropFlareStrength() { return SceneRenderSettings().GetFlareStrength(); }
void RenderSettings_Set_Custom_PropFlareStrength(float value) { SceneRenderSettings().SetFlareStrength(value); }
float RenderSettings_Get_Custom_PropFlareFadeSpeed() { return SceneRenderSettings().GetFlareFadeSpeed(); }
void RenderSettings_Set_Custom_PropFlareFadeSpeed(float value) { SceneRenderSettings().SetFlareFadeSpeed(value); }
// The manager holds a native material while scripts hold managed wrappers. The getter converts
// outwards with ScriptingWrapperFor and the setter converts inwards with GetPtr, so neither side
// sees the other's representation.
MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    return Scripting::ScriptingWrapperFor(SceneRenderSettings().GetSkyboxMaterial());
}
void RenderSettings_Set_Custom_PropSkybox(ReadOnlyScriptingObjectOfType<Orvex::Material> material)
{
    SceneRenderSettings().SetSkyboxMaterial(material.GetPtr());
}
int RenderSettings_Get_Custom_PropDefaultReflectionMode() { return SceneRenderSettings().GetDefaultReflectionMode(); }
void RenderSettings_Set_Custom_PropDefaultReflectionMode(int value) { SceneRenderSettings().SetDefaultReflectionMode(value); }
int RenderSettings_Get_Custom_PropDefaultReflectionResolution()
{
    return SceneRenderSettings().GetDefaultReflectionResolution();
}
// The resolution is handed on as it comes: it is not rounded or limited at this level.
void RenderSettings_Set_Custom_PropDefaultReflectionResolution(int value)
{
    SceneRenderSettings().SetDefaultReflectionResolution(value);
}
MonoObject* RenderSettings_Get_Custom_PropCustomReflection()
{
    return Scripting::ScriptingWrapperFor(SceneRenderSettings().GetCustomReflection());
}
// The typed argument limits this to a Cubemap. As with the skybox, the manager receives the native
// object and not the wrapper.
void RenderSettings_Set_Custom_PropCustomReflection(ReadOnlyScriptingObjectOfType<Cubemap> cubemap)
{
    SceneRenderSettings().SetCustomReflection(cubemap.GetPtr());
}
void RenderSettings_CUSTOM_Reset()
{
    // The reference is fetched once, so that both steps below act on the same object and the null
    // check is made before either of them.
    RenderSettings& settings = SceneRenderSettings();
    settings.Reset();
    // Runs the step an object goes through after loading, this time on the values Reset has just
    // put in place. It has to come second: called first, it would work from the old values.
    settings.AwakeFromLoad(kAwakeFromLoadDefault);
}
// The exception to the rule of this section: the pointer is taken directly and not through
// SceneRenderSettings, so a missing manager does not raise here. The null is passed on to
// ScriptingWrapperFor instead.
MonoObject* RenderSettings_CUSTOM_GetRenderSettings()
{
    return Scripting::ScriptingWrapperFor(GetRenderSettingsPtr());
}

// --- Quality settings ----------------------------------------------------------------------------
// Getters read the level in force; setters go through the manager, which validates and applies
// (without one there is nothing to set).

const QualitySetting& CurrentQualityLevel()
{
    // The getters made by the macro below, and the four-cascade split, read from this one
    // reference. It is asked for on each call, so a change of level shows in the next read.
    return GetCurrentQualitySetting();
}

// Builds a new managed string array on each call, so a script may change the result without
// affecting the settings.
MonoArray* QualitySettings_Get_Custom_PropNames()
{
    // The result is declared outside the inner block and the name list inside it, so the C++
    // strings are released before the managed array is returned.
    MonoArray* array = nullptr;
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        // Without a manager the list is empty, and the script then gets an array of length 0, not
        // null.
        const std::vector<std::string> names =
            quality != nullptr ? quality->GetQualitySettingsNames() : std::vector<std::string>();
        // The array holds references, so its element size is that of a pointer and not of a
        // string's contents. The loop fills exactly as many slots as were allocated.
        array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            Scripting::SetScriptingArrayStringElementImpl(array, (int)i, MonoStringNew(names[i]));
    }
    return array;
}
// Answers 0 when there is no manager, which a script cannot tell apart from the level with index 0
// being in force.
int QualitySettings_CUSTOM_GetQualityLevel()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrentIndex() : 0;
}
// The index is not checked here. The flag is handed on, so the caller decides whether the costly
// part of the change is made now.
void QualitySettings_CUSTOM_SetQualityLevel(int index, bool applyExpensiveChanges)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(index, applyExpensiveChanges);
}
int QualitySettings_Get_Custom_PropCurrentLevel()
{
    return QualitySettings_CUSTOM_GetQualityLevel();
}
// A property has no room for a second argument, so assigning currentLevel always asks for the
// expensive changes too. A script that wants to avoid them has to call SetQualityLevel with false.
void QualitySettings_Set_Custom_PropCurrentLevel(int index)
{
    QualitySettings_CUSTOM_SetQualityLevel(index, true);
}
// SetCurrentIndex keeps the index in range.
void QualitySettings_CUSTOM_IncreaseLevel(bool applyExpensiveChanges)
{
    // Steps relative to the index in force: at level 2 this asks for 3. The pointer is tested once
    // and used for both the read and the write.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(quality->GetCurrentIndex() + 1, applyExpensiveChanges);
}
void QualitySettings_CUSTOM_DecreaseLevel(bool applyExpensiveChanges)
{
    // The mirror of the step above: at level 0 this asks for -1 and leaves it to SetCurrentIndex
    // to bring that back into range.
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetCurrentIndex(quality->GetCurrentIndex() - 1, applyExpensiveChanges);
}

// Each use produces one getter and one setter, named as the function table further down expects
// them. The getter reads a field of the current level and casts it to the script's type; the
// setter calls a method of the manager and quietly does nothing when there is none. So getters and
// setters do not take the same route, and a value that the manager adjusts reads back as adjusted.
#define ORVEX_QUALITY_PROPERTY(Name, Type, field, setter)                                                    \
    Type QualitySettings_Get_Custom_Prop##Name() { return (Type)CurrentQualityLevel().field; }                             \
    void QualitySettings_Set_Custom_Prop##Name(Type value)                                                   \
    {                                                                                                        \
        if (QualitySettings* quality = GetQualitySettingsPtr())                                              \
            quality->setter(value);                                                                          \
    }
// The first argument becomes part of the function names and must match the table; the third and
// fourth name the native field and method. These need not agree: MasterTextureLimit reads
// textureQuality, and AnisotropicFiltering reads anisotropicTextures. Each of these lines accounts
// for two entries in the tables.
ORVEX_QUALITY_PROPERTY(PixelLightCount, int, pixelLightCount, SetPixelLightCount)
ORVEX_QUALITY_PROPERTY(ShadowProjection, int, shadowProjection, SetShadowProjection)
ORVEX_QUALITY_PROPERTY(ShadowCascades, int, shadowCascades, SetShadowCascades)
ORVEX_QUALITY_PROPERTY(ShadowmapFiltering, int, shadowmapFiltering, SetShadowmapFiltering)
ORVEX_QUALITY_PROPERTY(ShadowDistance, float, shadowDistance, SetShadowDistance)
ORVEX_QUALITY_PROPERTY(ShadowCascade2Split, float, shadowCascade2Split, SetShadowCascade2Split)
ORVEX_QUALITY_PROPERTY(MasterTextureLimit, int, textureQuality, SetMasterTextureLimit)
ORVEX_QUALITY_PROPERTY(AnisotropicFiltering, int, anisotropicTextures, SetAnisotropicTextures)
ORVEX_QUALITY_PROPERTY(LodBias, float, lodBias, SetLODBias)
ORVEX_QUALITY_PROPERTY(MaximumLODLevel, int, maximumLODLevel, SetMaximumLODLevel)
ORVEX_QUALITY_PROPERTY(ParticleRaycastBudget, int, particleRaycastBudget, SetParticleRaycastBudget)
ORVEX_QUALITY_PROPERTY(SoftVegetation, bool, softVegetation, SetSoftVegetation)
ORVEX_QUALITY_PROPERTY(BillboardsFaceCameraPosition, bool, billboardsFaceCameraPosition,
                       SetBillboardsFaceCameraPosition)
ORVEX_QUALITY_PROPERTY(VSyncCount, int, vSyncCount, SetVSyncCount)
ORVEX_QUALITY_PROPERTY(AntiAliasing, int, antiAliasing, SetAntiAliasing)
ORVEX_QUALITY_PROPERTY(BlendWeights, int, blendWeights, SetBlendWeights)
ORVEX_QUALITY_PROPERTY(MaxRealtimeReflectionBounces, int, maxRealtimeReflectionBounces,
                       SetMaxRealtimeReflectionBounces)
#undef ORVEX_QUALITY_PROPERTY

void QualitySettings_CUSTOM_INTERNAL_get_shadowCascade4Split(Vector3f* value)
{
    *value = CurrentQualityLevel().shadowCascade4Split;
}
// Written by hand because the vector crosses by reference under an INTERNAL_ name, while the macro
// above takes its values by copy. The rule for a missing manager is the same.
void QualitySettings_CUSTOM_INTERNAL_set_shadowCascade4Split(const Vector3f& value)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetShadowCascade4Split(value);
}
// The device's own, not a level's: without a device, the device default.
int QualitySettings_Get_Custom_PropMaxQueuedFrames()
{
    // The device is tested for before it is fetched. The -1 given without one is also the lowest
    // value the setter below lets through.
    return IsGfxDevice() ? GetGfxDevice().GetMaxBufferedFrames() : -1;
}
void QualitySettings_Set_Custom_PropMaxQueuedFrames(int value)
{
    // Limits the request to the range from -1 to 10: 25 becomes 10, -7 becomes -1, and 0 or 3 stay
    // as they are. The limit is applied before the device test, and without a device the value is
    // dropped, not remembered.
    const int frames = value < -1 ? -1 : (value > 10 ? 10 : value);
    if (IsGfxDevice())
        GetGfxDevice().SetMaxBufferedFrames(frames);
}
// Reports the colour space stored in the player settings as it stands. The active colour space
// below goes through a validation step, so the two can differ. Both fall back to gamma when there
// are no player settings.
int QualitySettings_Get_Custom_PropDesiredColorSpace()
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    return player != nullptr ? (int)player->m_ActiveColorSpace : (int)kGammaColorSpace;
}
int QualitySettings_Get_Custom_PropActiveColorSpace()
{
    const PlayerSettings* player = GetPlayerSettingsPtr();
    // The validated value is what this property adds over the stored one. A script that needs to
    // know what is in use should read this and not the desired colour space.
    return player != nullptr ? (int)player->GetValidatedColorSpace() : (int)kGammaColorSpace;
}

// --- Light probes --------------------------------------------------------------------------------

typedef ReadOnlyScriptingObjectOfType<LightProbes> LightProbesArgument;

// Without a probe asset the output stays as the caller left it.
void LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedProbe(const Vector3f& position,
                                                           ReadOnlyScriptingObjectOfType<Renderer> renderer,
                                                           SphericalHarmonicsL2* probe)
{
    // The probes come from the global lookup and not from an object the script passes in, so this
    // call has no self argument, unlike the LightProbes properties below.
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    // The sample is computed into a local and copied out whole at the end, so the script's record
    // changes in one step and only after the interpolation has returned.
    SphericalHarmonicsL2 result;
    Renderer* sampled = renderer.GetPtr();
    probes->GetInterpolatedLightProbe(position, sampled, result);
    memcpy(probe, &result, sizeof(SphericalHarmonicsL2));
}
// Copies the positions into a new managed array in one block. This needs the managed and native
// vectors to have the same layout, and the positions list to hold at least as many entries as
// GetNumProbes reports.
MonoArray* LightProbes_Get_Custom_PropPositions(LightProbesArgument self)
{
    const LightProbes& probes = self.GetReference();
    const UInt32 count = probes.GetNumProbes();
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f), count);
    // With no probes the array is still made, with length 0, but it has no first element to take
    // an address of, so the copy is skipped.
    if (count > 0)
        memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector3f)), probes.GetData().m_Positions.data(),
               count * sizeof(Vector3f));
    return array;
}
// The script receives a copy: editing an element changes nothing in the asset until the array is
// assigned back through the setter below. For 4 probes the copy is 4 times 108, or 432 bytes.
MonoArray* LightProbes_Get_Custom_PropBakedProbes(LightProbesArgument self)
{
    const dynamic_array<SphericalHarmonicsL2>& baked = self->GetBakedCoefficients();
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().sphericalHarmonicsL2,
                                           sizeof(SphericalHarmonicsL2), baked.size());
    // The same guard as for the positions: an empty list has no element 0 to copy to.
    if (!baked.empty())
        memcpy(scripting_array_element_ptr(array, 0, sizeof(SphericalHarmonicsL2)), baked.data(),
               baked.size() * sizeof(SphericalHarmonicsL2));
    return array;
}
void LightProbes_Set_Custom_PropBakedProbes(LightProbesArgument self, MonoArray* value)
{
    LightProbes& probes = self.GetReference();
    const size_t length = ScriptingArrayLength(value);
    // The counts have to match exactly, so this call can replace coefficients but cannot add or
    // remove probes. With 8 probes in the asset, an array of 7 or of 9 raises, and the check comes
    // before anything is changed.
    if (length != probes.GetNumProbes())
        Scripting::RaiseArgumentException("Coefficients array must have the same amount of elements as the probe count.");
    // Native code is given a pointer to the managed elements themselves, which works because a
    // managed probe and a native one are both 108 bytes. The length passed is the one just
    // checked.
    probes.SetBakedCoefficients(ScriptingArrayElements<SphericalHarmonicsL2>(value), (int)length);
}
int LightProbes_Get_Custom_PropCount(LightProbesArgument self)
{
    return (int)self->GetNumProbes();
}
int LightProbes_Get_Custom_PropCellCount(LightProbesArgument self)
{
    // What scripts call cells are the tetrahedra of the probe asset, so this number is separate
    // from the probe count.
    return self->GetNumTetrahedra();
}

// --- Lightmap settings ---------------------------------------------------------------------------

// The managed LightmapData: its class and the offsets of its two texture fields.
struct LightmapDataClass
{
    // The three values are only meaningful together: the offsets belong to this class and are used
    // on objects of it alone. A value-initialised record has a null class and zero offsets, and
    // stands for "not looked up".
    MonoClass* klass;
    int lightmapOffset;
    int directionalOffset;
};
// Looks the managed class and its fields up by name on each call, so the names here have to match
// the managed source. Renaming one there is noticed when the call runs, not when this is compiled.
// Whatever is returned is complete, since a missing class or field raises first, and callers use
// it without checks.
LightmapDataClass FindLightmapDataClass()
{
    LightmapDataClass found = {};
    found.klass = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "LightmapData");
    if (found.klass == nullptr)
        Scripting::RaiseNullException("LightmapData");
    MonoClassField* lightmap = mono_class_get_field_from_name(found.klass, "m_Lightmap");
    MonoClassField* directional = mono_class_get_field_from_name(found.klass, "m_DirectionalLightmap");
    // Both fields are checked before either offset is read, so one missing field is enough to
    // refuse the class.
    if (lightmap == nullptr || directional == nullptr)
        Scripting::RaiseNullException("LightmapData");
    // Mono counts a field's offset from the start of the object, header included. That is why the
    // offset can be added directly to the object pointer below.
    found.lightmapOffset = (int)mono_field_get_offset(lightmap);
    found.directionalOffset = (int)mono_field_get_offset(directional);
    return found;
}
// Reads a reference field by address. The object must not be null and the offset must come from
// FindLightmapDataClass; neither is checked here, so the caller tests each element first.
MonoObject* LightmapDataField(MonoObject* object, int offset)
{
    return *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(object) + offset);
}
// The wrapped texture's instance ID; 0 for null or a destroyed texture.
int LightmapTextureReference(MonoObject* wrapper)
{
    // The cached native pointer is tested first, so the ID is only asked for when the wrapper
    // still stands for a live object.
    return ScriptingWrapperCachedPtr(wrapper) != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(wrapper) : 0;
}

// Builds new LightmapData objects on each call. Changing a field of a returned entry therefore
// does not reach the scene; the script has to assign the array back.
MonoArray* LightmapSettings_Get_Custom_PropLightmaps()
{
    const dynamic_array<LightmapData>& lightmaps = SceneLightmapSettings().GetLightmaps();
    const LightmapDataClass data = FindLightmapDataClass();
    MonoArray* array = scripting_array_new(data.klass, sizeof(MonoObject*), lightmaps.size());
    for (size_t i = 0; i < lightmaps.size(); ++i)
    {
        MonoObject* entry = scripting_object_new(data.klass);
        // The scene stores texture references, so each is resolved to an object before it is
        // wrapped. An unset reference has ID 0 and resolves to null, and the entry is still
        // created, which keeps entry i of the result in line with lightmap i of the scene.
        MonoObject* lightmap = Scripting::ScriptingWrapperFor(ResolveSettingsObject<Texture2D>(lightmaps[i].m_Lightmap.GetInstanceID()));
        MonoObject* directional =
            Scripting::ScriptingWrapperFor(ResolveSettingsObject<Texture2D>(lightmaps[i].m_IndirectLightmap.GetInstanceID()));
        // References are stored in a managed object through the write barrier. A plain pointer
        // store could go unseen by a generational collector, which might then free or move the
        // wrapper while the entry still refers to it.
        mono_gc_wbarrier_set_field(entry, reinterpret_cast<char*>(entry) + data.lightmapOffset, lightmap);
        mono_gc_wbarrier_set_field(entry, reinterpret_cast<char*>(entry) + data.directionalOffset, directional);
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, entry);
    }
    return array;
}
// A null array clears the list; a null element raises and keeps the list as it was.
void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* value)
{
    // A null element is noted in this record and raised at the very end, after the inner block has
    // closed. Mono's raise does not run C++ destructors on its way out, so raising inside the loop
    // would leave the temporary array unreleased.
    ScriptingExceptionRecord failure;
    {
        const size_t length = ScriptingArrayLength(value);
        // The class is looked up only when there is an element to read, so clearing the list does
        // not depend on finding LightmapData. The zero offsets of the other case are not used,
        // because the loop then has no rounds.
        const LightmapDataClass data = length > 0 ? FindLightmapDataClass() : LightmapDataClass();
        // The new list is built completely on the side and handed over in a single call, which is
        // what keeps the scene's list whole if an element turns out to be bad.
        dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
        lightmaps.resize_initialized(length);
        for (size_t i = 0; i < length; ++i)
        {
            MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(value, (int)i);
            // Only the element itself has to be present. An element whose texture fields are null
            // is accepted and gives empty references.
            if (element == nullptr)
            {
                // The entries converted so far are dropped and the loop ends at the first null.
                // For an array of three with a null in the middle, the message is "Element 1 is
                // null" and the third element is not looked at.
                lightmaps.clear();
                failure.Set(ScriptingExceptionRecord::kNullReference, "Element %d is null", (int)i);
                break;
            }
            // What is stored is the texture's instance ID and not the managed wrapper, so the
            // scene's list does not keep script objects alive.
            lightmaps[i].m_Lightmap = PPtr<Texture2D>(LightmapTextureReference(LightmapDataField(element, data.lightmapOffset)));
            lightmaps[i].m_IndirectLightmap =
                PPtr<Texture2D>(LightmapTextureReference(LightmapDataField(element, data.directionalOffset)));
        }
        // The record's kind decides whether the new list is used at all. An empty array passes
        // this test and sets an empty list, while a failed loop, which also leaves the list empty,
        // does not.
        if (failure.kind == ScriptingExceptionRecord::kNone)
            SceneLightmapSettings().SetLightmaps(lightmaps);
    }
    // Does nothing when no failure was recorded. It stands outside the block so that the temporary
    // array is already gone when the exception leaves.
    failure.RaiseIfSet();
}
int LightmapSettings_Get_Custom_PropLightmapsModeLegacy()
{
    return SceneLightmapSettings().GetLightmapsModeLegacy();
}
void LightmapSettings_Set_Custom_PropLightmapsModeLegacy(int value)
{
    // The cast folds two tests into one: a negative value turns into a very large unsigned one, so
    // -1 is refused just like 4, and 0 to 3 are accepted. The test comes before the manager
    // lookup, so a bad value gets the argument exception even when there is no scene.
    if ((unsigned)value > 3u)
        Scripting::RaiseArgumentException("Invalid value for lightmaps mode");
    // The field is written directly, so nothing else is told of the change, while the getter above
    // reads through a method.
    SceneLightmapSettings().m_LightmapsModeLegacy = value;
}
int LightmapSettings_Get_Custom_PropLightmapsMode()
{
    return SceneLightmapSettings().m_LightmapsMode;
}
void LightmapSettings_Set_Custom_PropLightmapsMode(int value)
{
    // The same test as for the legacy mode but with a smaller range: 0 to 2 are accepted and 3 is
    // refused, although the legacy property takes it.
    if ((unsigned)value > 2u)
        Scripting::RaiseArgumentException("Invalid value for lightmaps mode");
    SceneLightmapSettings().m_LightmapsMode = value;
}
// This is the probe asset held by the scene's lightmap settings, given to the script as a wrapper.
// The setter below stores the native object behind such a wrapper.
MonoObject* LightmapSettings_Get_Custom_PropLightProbes()
{
    return Scripting::ScriptingWrapperFor(SceneLightmapSettings().GetLightProbes());
}
void LightmapSettings_Set_Custom_PropLightProbes(LightProbesArgument probes)
{
    SceneLightmapSettings().SetLightProbes(probes.GetPtr());
}
void LightmapSettings_CUSTOM_Reset()
{
    // The same two steps in the same order as the reset of the render settings: defaults first,
    // then the after-load step that works from them.
    LightmapSettings& settings = SceneLightmapSettings();
    settings.Reset();
    settings.AwakeFromLoad(kAwakeFromLoadDefault);
}

// --- Geometry ------------------------------------------------------------------------------------

// Six planes are written: left, right, bottom, top, near, far. A shorter array is refused whole,
// since writing six into it would run past its end.
void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f& matrix)
{
    if (ScriptingArrayLength(planes) < 6)
        Scripting::RaiseArgumentException("The planes array must hold six planes");
    // The planes are written directly into the script's own array, so nothing is allocated and
    // nothing is returned. In an array of eight, the first six are replaced and the last two keep
    // their values.
    ExtractProjectionPlanes(matrix, ScriptingArrayElements<Plane>(planes));
}
// Unlike the extraction above, this asks for no particular number of planes. The array's own
// length goes along with its elements, so a script may test against fewer or more than six.
bool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB& bounds)
{
    return TestPlanesAABB(ScriptingArrayElements<Plane>(planes), (int)ScriptingArrayLength(planes), bounds);
}

// --- Screen --------------------------------------------------------------------------------------

MonoArray* Screen_Get_Custom_PropResolutions()
{
    MonoArray* array = nullptr;
    {
        // The list is kept by value for the length of the block. The manager lookup, which may
        // raise, comes before the list exists, so nothing is left behind if it does.
        const ScreenManager::Resolutions modes = ScriptScreenManager().GetResolutions(0, false);
        // These are structures held inside the array and not references, so the element size is
        // the full 12 bytes of MonoResolution.
        array = scripting_array_new(GetScriptingManager().GetCommonClasses().resolution, sizeof(MonoResolution),
                                    modes.size());
        for (size_t i = 0; i < modes.size(); ++i)
        {
            // Each address is worked out from the element size: element 2 lies 24 bytes after
            // element 0. The loop allocates nothing managed, so it writes the fields through a
            // plain pointer, and as they are numbers no write barrier is needed.
            MonoResolution* element =
                static_cast<MonoResolution*>(scripting_array_element_ptr(array, (int)i, sizeof(MonoResolution)));
            // Copied field by field, so the native mode record may have another layout or further
            // members without disturbing scripts.
            element->width = modes[i].width;
            element->height = modes[i].height;
            element->refreshRate = modes[i].refreshRate;
        }
    }
    return array;
}
MonoResolution Screen_Get_Custom_PropCurrentResolution()
{
    // A copy is taken first, so that the three values returned belong to the same mode.
    const ScreenManager::Resolution current = ScriptScreenManager().GetCurrentResolution();
    return MonoResolution{current.width, current.height, current.refreshRate};
}
// The switch happens at the next frame.
void Screen_CUSTOM_SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    // Only a request is passed on, so reading width or height straight after this call can still
    // give the old size. The numbers are not checked here.
    ScriptScreenManager().RequestResolution(width, height, fullscreen, preferredRefreshRate);
}
int Screen_Get_Custom_PropWidth() { return ScriptScreenManager().GetWidth(); }
int Screen_Get_Custom_PropHeight() { return ScriptScreenManager().GetHeight(); }
float Screen_Get_Custom_PropDpi() { return ScriptScreenManager().GetDPI(); }
bool Screen_Get_Custom_PropFullScreen() { return ScriptScreenManager().IsFullScreen(); }
// Only a change is requested.
void Screen_Set_Custom_PropFullScreen(bool value)
{
    // One reference serves both the comparison and the request, so they concern the same manager.
    // Setting the value that is already in force makes no request.
    ScreenManager& screen = ScriptScreenManager();
    if (value != screen.IsFullScreen())
        screen.RequestSetFullscreen(value);
}
bool Screen_Get_Custom_PropAutorotateToPortrait()
{
    // The enabled orientations form a bit mask with one flag for each direction. The comparison
    // with 0 turns the masked bit into a proper bool, whichever bit it is.
    return (ScriptScreenManager().GetEnabledOrientations() & kAutorotateToPortrait) != 0;
}
void Screen_Set_Custom_PropAutorotateToPortrait(bool value)
{
    // The flag and the wanted state are passed separately, so this property does not have to read
    // the mask, change it and write it back. The three pairs that follow differ only in their
    // flag.
    ScriptScreenManager().SetIsOrientationEnabled(kAutorotateToPortrait, value);
}
bool Screen_Get_Custom_PropAutorotateToPortraitUpsideDown()
{
    return (ScriptScreenManager().GetEnabledOrientations() & kAutorotateToPortraitUpsideDown) != 0;
}
void Screen_Set_Custom_PropAutorotateToPortraitUpsideDown(bool value)
{
    ScriptScreenManager().SetIsOrientationEnabled(kAutorotateToPortraitUpsideDown, value);
}
bool Screen_Get_Custom_PropAutorotateToLandscapeLeft()
{
    return (ScriptScreenManager().GetEnabledOrientations() & kAutorotateToLandscapeLeft) != 0;
}
void Screen_Set_Custom_PropAutorotateToLandscapeLeft(bool value)
{
    ScriptScreenManager().SetIsOrientationEnabled(kAutorotateToLandscapeLeft, value);
}
bool Screen_Get_Custom_PropAutorotateToLandscapeRight()
{
    return (ScriptScreenManager().GetEnabledOrientations() & kAutorotateToLandscapeRight) != 0;
}
void Screen_Set_Custom_PropAutorotateToLandscapeRight(bool value)
{
    ScriptScreenManager().SetIsOrientationEnabled(kAutorotateToLandscapeRight, value);
}
int Screen_Get_Custom_PropOrientation() { return ScriptScreenManager().GetScreenOrientation(); }
// The script's int is cast to the enumeration without a range check. Like a resolution change this
// is a request, so the getter may not show the new value at once.
void Screen_Set_Custom_PropOrientation(int value) { ScriptScreenManager().RequestOrientation((ScreenOrientation)value); }
int Screen_Get_Custom_PropSleepTimeout() { return ScriptScreenManager().GetScreenTimeout(); }
// The number is passed on unchanged, so any special meaning of particular values is up to the
// screen manager.
void Screen_Set_Custom_PropSleepTimeout(int value) { ScriptScreenManager().SetScreenTimeout(value); }

// Entry i here is served by entry i of the function table below, and the position is the only link
// between them. A new call has to be added at the same place in both lists. The text has to match
// the managed class and member exactly, with the INTERNAL_ prefix where the managed side uses it.
// The list ends with a null, which the function table does not have.
const char* const s_Settings_IcallNames[] = {
    "OrvexEngine.RenderSettings::get_fog",
    "OrvexEngine.RenderSettings::set_fog",
    "OrvexEngine.RenderSettings::get_fogMode",
    "OrvexEngine.RenderSettings::set_fogMode",
    "OrvexEngine.RenderSettings::INTERNAL_get_fogColor",
    "OrvexEngine.RenderSettings::INTERNAL_set_fogColor",
    "OrvexEngine.RenderSettings::get_fogDensity",
    "OrvexEngine.RenderSettings::set_fogDensity",
    "OrvexEngine.RenderSettings::get_fogStartDistance",
    "OrvexEngine.RenderSettings::set_fogStartDistance",
    "OrvexEngine.RenderSettings::get_fogEndDistance",
    "OrvexEngine.RenderSettings::set_fogEndDistance",
    "OrvexEngine.RenderSettings::get_ambientMode",
    "OrvexEngine.RenderSettings::set_ambientMode",
    "OrvexEngine.RenderSettings::INTERNAL_get_ambientSkyColor",
    "OrvexEngine.RenderSettings::INTERNAL_set_ambientSkyColor",
    "OrvexEngine.RenderSettings::INTERNAL_get_ambientEquatorColor",
    "OrvexEngine.RenderSettings::INTERNAL_set_ambientEquatorColor",
    "OrvexEngine.RenderSettings::INTERNAL_get_ambientGroundColor",
    "OrvexEngine.RenderSettings::INTERNAL_set_ambientGroundColor",
    "OrvexEngine.RenderSettings::INTERNAL_get_ambientLight",
    "OrvexEngine.RenderSettings::INTERNAL_set_ambientLight",
    "OrvexEngine.RenderSettings::get_ambientSkyboxAmount",
    "OrvexEngine.RenderSettings::set_ambientSkyboxAmount",
    "OrvexEngine.RenderSettings::get_reflectionBounces",
    "OrvexEngine.RenderSettings::set_reflectionBounces",
    "OrvexEngine.RenderSettings::INTERNAL_get_ambientProbe",
    "OrvexEngine.RenderSettings::INTERNAL_set_ambientProbe",
    "OrvexEngine.RenderSettings::get_haloStrength",
    "OrvexEngine.RenderSettings::set_haloStrength",
    "OrvexEngine.RenderSettings::get_flareStrength",
    "OrvexEngine.RenderSettings::set_flareStrength",
    "OrvexEngine.RenderSettings::get_flareFadeSpeed",
    "OrvexEngine.RenderSettings::set_flareFadeSpeed",
    "OrvexEngine.RenderSettings::get_skybox",
    "OrvexEngine.RenderSettings::set_skybox",
    "OrvexEngine.RenderSettings::get_defaultReflectionMode",
    "OrvexEngine.RenderSettings::set_defaultReflectionMode",
    "OrvexEngine.RenderSettings::get_defaultReflectionResolution",
    "OrvexEngine.RenderSettings::set_defaultReflectionResolution",
    "OrvexEngine.RenderSettings::get_customReflection",
    "OrvexEngine.RenderSettings::set_customReflection",
    "OrvexEngine.RenderSettings::Reset",
    "OrvexEngine.RenderSettings::GetRenderSettings",
    "OrvexEngine.QualitySettings::get_names",
    "OrvexEngine.QualitySettings::GetQualityLevel",
    "OrvexEngine.QualitySettings::SetQualityLevel",
    "OrvexEngine.QualitySettings::get_currentLevel",
    "OrvexEngine.QualitySettings::set_currentLevel",
    "OrvexEngine.QualitySettings::IncreaseLevel",
    "OrvexEngine.QualitySettings::DecreaseLevel",
    "OrvexEngine.QualitySettings::get_pixelLightCount",
    "OrvexEngine.QualitySettings::set_pixelLightCount",
    "OrvexEngine.QualitySettings::get_shadowProjection",
    "OrvexEngine.QualitySettings::set_shadowProjection",
    "OrvexEngine.QualitySettings::get_shadowCascades",
    "OrvexEngine.QualitySettings::set_shadowCascades",
    "OrvexEngine.QualitySettings::get_shadowmapFiltering",
    "OrvexEngine.QualitySettings::set_shadowmapFiltering",
    "OrvexEngine.QualitySettings::get_shadowDistance",
    "OrvexEngine.QualitySettings::set_shadowDistance",
    "OrvexEngine.QualitySettings::get_shadowCascade2Split",
    "OrvexEngine.QualitySettings::set_shadowCascade2Split",
    "OrvexEngine.QualitySettings::INTERNAL_get_shadowCascade4Split",
    "OrvexEngine.QualitySettings::INTERNAL_set_shadowCascade4Split",
    "OrvexEngine.QualitySettings::get_masterTextureLimit",
    "OrvexEngine.QualitySettings::set_masterTextureLimit",
    "OrvexEngine.QualitySettings::get_anisotropicFiltering",
    "OrvexEngine.QualitySettings::set_anisotropicFiltering",
    "OrvexEngine.QualitySettings::get_lodBias",
    "OrvexEngine.QualitySettings::set_lodBias",
    "OrvexEngine.QualitySettings::get_maximumLODLevel",
    "OrvexEngine.QualitySettings::set_maximumLODLevel",
    "OrvexEngine.QualitySettings::get_particleRaycastBudget",
    "OrvexEngine.QualitySettings::set_particleRaycastBudget",
    "OrvexEngine.QualitySettings::get_softVegetation",
    "OrvexEngine.QualitySettings::set_softVegetation",
    "OrvexEngine.QualitySettings::get_billboardsFaceCameraPosition",
    "OrvexEngine.QualitySettings::set_billboardsFaceCameraPosition",
    "OrvexEngine.QualitySettings::get_maxQueuedFrames",
    "OrvexEngine.QualitySettings::set_maxQueuedFrames",
    "OrvexEngine.QualitySettings::get_vSyncCount",
    "OrvexEngine.QualitySettings::set_vSyncCount",
    "OrvexEngine.QualitySettings::get_antiAliasing",
    "OrvexEngine.QualitySettings::set_antiAliasing",
    "OrvexEngine.QualitySettings::get_desiredColorSpace",
    "OrvexEngine.QualitySettings::get_activeColorSpace",
    "OrvexEngine.QualitySettings::get_blendWeights",
    "OrvexEngine.QualitySettings::set_blendWeights",
    "OrvexEngine.QualitySettings::get_maxRealtimeReflectionBounces",
    "OrvexEngine.QualitySettings::set_maxRealtimeReflectionBounces",
    "OrvexEngine.LightProbes::INTERNAL_CALL_GetInterpolatedProbe",
    "OrvexEngine.LightProbes::get_positions",
    "OrvexEngine.LightProbes::get_bakedProbes",
    "OrvexEngine.LightProbes::set_bakedProbes",
    "OrvexEngine.LightProbes::get_count",
    "OrvexEngine.LightProbes::get_cellCount",
    "OrvexEngine.LightmapSettings::get_lightmaps",
    "OrvexEngine.LightmapSettings::set_lightmaps",
    "OrvexEngine.LightmapSettings::get_lightmapsModeLegacy",
    "OrvexEngine.LightmapSettings::set_lightmapsModeLegacy",
    "OrvexEngine.LightmapSettings::get_lightmapsMode",
    "OrvexEngine.LightmapSettings::set_lightmapsMode",
    "OrvexEngine.LightmapSettings::get_lightProbes",
    "OrvexEngine.LightmapSettings::set_lightProbes",
    "OrvexEngine.LightmapSettings::Reset",
    "OrvexEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
    "OrvexEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
    "OrvexEngine.Screen::get_resolutions",
    "OrvexEngine.Screen::get_currentResolution",
    "OrvexEngine.Screen::SetResolution",
    "OrvexEngine.Screen::get_width",
    "OrvexEngine.Screen::get_height",
    "OrvexEngine.Screen::get_dpi",
    "OrvexEngine.Screen::get_fullScreen",
    "OrvexEngine.Screen::set_fullScreen",
    "OrvexEngine.Screen::get_autorotateToPortrait",
    "OrvexEngine.Screen::set_autorotateToPortrait",
    "OrvexEngine.Screen::get_autorotateToPortraitUpsideDown",
    "OrvexEngine.Screen::set_autorotateToPortraitUpsideDown",
    "OrvexEngine.Screen::get_autorotateToLandscapeLeft",
    "OrvexEngine.Screen::set_autorotateToLandscapeLeft",
    "OrvexEngine.Screen::get_autorotateToLandscapeRight",
    "OrvexEngine.Screen::set_autorotateToLandscapeRight",
    "OrvexEngine.Screen::get_orientation",
    "OrvexEngine.Screen::set_orientation",
    "OrvexEngine.Screen::get_sleepTimeout",
    "OrvexEngine.Screen::set_sleepTimeout",
    nullptr,
};
// The cast to const void* drops each function's type, so the compiler cannot notice a signature
// that differs from the managed declaration, nor two entries that have changed places. Both have
// to be checked by hand when a row is added or moved.
const void* const s_Settings_IcallFuncs[] = {
    (const void*)&RenderSettings_Get_Custom_PropFog,
    (const void*)&RenderSettings_Set_Custom_PropFog,
    (const void*)&RenderSettings_Get_Custom_PropFogMode,
    (const void*)&RenderSettings_Set_Custom_PropFogMode,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_fogColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_fogColor,
    (const void*)&RenderSettings_Get_Custom_PropFogDensity,
    (const void*)&RenderSettings_Set_Custom_PropFogDensity,
    (const void*)&RenderSettings_Get_Custom_PropFogStartDistance,
    (const void*)&RenderSettings_Set_Custom_PropFogStartDistance,
    (const void*)&RenderSettings_Get_Custom_PropFogEndDistance,
    (const void*)&RenderSettings_Set_Custom_PropFogEndDistance,
    (const void*)&RenderSettings_Get_Custom_PropAmbientMode,
    (const void*)&RenderSettings_Set_Custom_PropAmbientMode,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientSkyColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientSkyColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientEquatorColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientEquatorColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientGroundColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientGroundColor,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientLight,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientLight,
    (const void*)&RenderSettings_Get_Custom_PropAmbientSkyboxAmount,
    (const void*)&RenderSettings_Set_Custom_PropAmbientSkyboxAmount,
    (const void*)&RenderSettings_Get_Custom_PropReflectionBounces,
    (const void*)&RenderSettings_Set_Custom_PropReflectionBounces,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_get_ambientProbe,
    (const void*)&RenderSettings_CUSTOM_INTERNAL_set_ambientProbe,
    (const void*)&RenderSettings_Get_Custom_PropHaloStrength,
    (const void*)&RenderSettings_Set_Custom_PropHaloStrength,
    (const void*)&RenderSettings_Get_Custom_PropFlareStrength,
    (const void*)&RenderSettings_Set_Custom_PropFlareStrength,
    (const void*)&RenderSettings_Get_Custom_PropFlareFadeSpeed,
    (const void*)&RenderSettings_Set_Custom_PropFlareFadeSpeed,
    (const void*)&RenderSettings_Get_Custom_PropSkybox,
    (const void*)&RenderSettings_Set_Custom_PropSkybox,
    (const void*)&RenderSettings_Get_Custom_PropDefaultReflectionMode,
    (const void*)&RenderSettings_Set_Custom_PropDefaultReflectionMode,
    (const void*)&RenderSettings_Get_Custom_PropDefaultReflectionResolution,
    (const void*)&RenderSettings_Set_Custom_PropDefaultReflectionResolution,
    (const void*)&RenderSettings_Get_Custom_PropCustomReflection,
    (const void*)&RenderSettings_Set_Custom_PropCustomReflection,
    (const void*)&RenderSettings_CUSTOM_Reset,
    (const void*)&RenderSettings_CUSTOM_GetRenderSettings,
    (const void*)&QualitySettings_Get_Custom_PropNames,
    (const void*)&QualitySettings_CUSTOM_GetQualityLevel,
    (const void*)&QualitySettings_CUSTOM_SetQualityLevel,
    (const void*)&QualitySettings_Get_Custom_PropCurrentLevel,
    (const void*)&QualitySettings_Set_Custom_PropCurrentLevel,
    (const void*)&QualitySettings_CUSTOM_IncreaseLevel,
    (const void*)&QualitySettings_CUSTOM_DecreaseLevel,
    (const void*)&QualitySettings_Get_Custom_PropPixelLightCount,
    (const void*)&QualitySettings_Set_Custom_PropPixelLightCount,
    (const void*)&QualitySettings_Get_Custom_PropShadowProjection,
    (const void*)&QualitySettings_Set_Custom_PropShadowProjection,
    (const void*)&QualitySettings_Get_Custom_PropShadowCascades,
    (const void*)&QualitySettings_Set_Custom_PropShadowCascades,
    (const void*)&QualitySettings_Get_Custom_PropShadowmapFiltering,
    (const void*)&QualitySettings_Set_Custom_PropShadowmapFiltering,
    (const void*)&QualitySettings_Get_Custom_PropShadowDistance,
    (const void*)&QualitySettings_Set_Custom_PropShadowDistance,
    (const void*)&QualitySettings_Get_Custom_PropShadowCascade2Split,
    (const void*)&QualitySettings_Set_Custom_PropShadowCascade2Split,
    (const void*)&QualitySettings_CUSTOM_INTERNAL_get_shadowCascade4Split,
    (const void*)&QualitySettings_CUSTOM_INTERNAL_set_shadowCascade4Split,
    (const void*)&QualitySettings_Get_Custom_PropMasterTextureLimit,
    (const void*)&QualitySettings_Set_Custom_PropMasterTextureLimit,
    (const void*)&QualitySettings_Get_Custom_PropAnisotropicFiltering,
    (const void*)&QualitySettings_Set_Custom_PropAnisotropicFiltering,
    (const void*)&QualitySettings_Get_Custom_PropLodBias,
    (const void*)&QualitySettings_Set_Custom_PropLodBias,
    (const void*)&QualitySettings_Get_Custom_PropMaximumLODLevel,
    (const void*)&QualitySettings_Set_Custom_PropMaximumLODLevel,
    (const void*)&QualitySettings_Get_Custom_PropParticleRaycastBudget,
    (const void*)&QualitySettings_Set_Custom_PropParticleRaycastBudget,
    (const void*)&QualitySettings_Get_Custom_PropSoftVegetation,
    (const void*)&QualitySettings_Set_Custom_PropSoftVegetation,
    (const void*)&QualitySettings_Get_Custom_PropBillboardsFaceCameraPosition,
    (const void*)&QualitySettings_Set_Custom_PropBillboardsFaceCameraPosition,
    (const void*)&QualitySettings_Get_Custom_PropMaxQueuedFrames,
    (const void*)&QualitySettings_Set_Custom_PropMaxQueuedFrames,
    (const void*)&QualitySettings_Get_Custom_PropVSyncCount,
    (const void*)&QualitySettings_Set_Custom_PropVSyncCount,
    (const void*)&QualitySettings_Get_Custom_PropAntiAliasing,
    (const void*)&QualitySettings_Set_Custom_PropAntiAliasing,
    (const void*)&QualitySettings_Get_Custom_PropDesiredColorSpace,
    (const void*)&QualitySettings_Get_Custom_PropActiveColorSpace,
    (const void*)&QualitySettings_Get_Custom_PropBlendWeights,
    (const void*)&QualitySettings_Set_Custom_PropBlendWeights,
    (const void*)&QualitySettings_Get_Custom_PropMaxRealtimeReflectionBounces,
    (const void*)&QualitySettings_Set_Custom_PropMaxRealtimeReflectionBounces,
    (const void*)&LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedProbe,
    (const void*)&LightProbes_Get_Custom_PropPositions,
    (const void*)&LightProbes_Get_Custom_PropBakedProbes,
    (const void*)&LightProbes_Set_Custom_PropBakedProbes,
    (const void*)&LightProbes_Get_Custom_PropCount,
    (const void*)&LightProbes_Get_Custom_PropCellCount,
    (const void*)&LightmapSettings_Get_Custom_PropLightmaps,
    (const void*)&LightmapSettings_Set_Custom_PropLightmaps,
    (const void*)&LightmapSettings_Get_Custom_PropLightmapsModeLegacy,
    (const void*)&LightmapSettings_Set_Custom_PropLightmapsModeLegacy,
    (const void*)&LightmapSettings_Get_Custom_PropLightmapsMode,
    (const void*)&LightmapSettings_Set_Custom_PropLightmapsMode,
    (const void*)&LightmapSettings_Get_Custom_PropLightProbes,
    (const void*)&LightmapSettings_Set_Custom_PropLightProbes,
    (const void*)&LightmapSettings_CUSTOM_Reset,
    (const void*)&GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes,
    (const void*)&GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB,
    (const void*)&Screen_Get_Custom_PropResolutions,
    (const void*)&Screen_Get_Custom_PropCurrentResolution,
    (const void*)&Screen_CUSTOM_SetResolution,
    (const void*)&Screen_Get_Custom_PropWidth,
    (const void*)&Screen_Get_Custom_PropHeight,
    (const void*)&Screen_Get_Custom_PropDpi,
    (const void*)&Screen_Get_Custom_PropFullScreen,
    (const void*)&Screen_Set_Custom_PropFullScreen,
    (const void*)&Screen_Get_Custom_PropAutorotateToPortrait,
    (const void*)&Screen_Set_Custom_PropAutorotateToPortrait,
    (const void*)&Screen_Get_Custom_PropAutorotateToPortraitUpsideDown,
    (const void*)&Screen_Set_Custom_PropAutorotateToPortraitUpsideDown,
    (const void*)&Screen_Get_Custom_PropAutorotateToLandscapeLeft,
    (const void*)&Screen_Set_Custom_PropAutorotateToLandscapeLeft,
    (const void*)&Screen_Get_Custom_PropAutorotateToLandscapeRight,
    (const void*)&Screen_Set_Custom_PropAutorotateToLandscapeRight,
    (const void*)&Screen_Get_Custom_PropOrientation,
    (const void*)&Screen_Set_Custom_PropOrientation,
    (const void*)&Screen_Get_Custom_PropSleepTimeout,
    (const void*)&Screen_Set_Custom_PropSleepTimeout,
};
// The fixed number makes a row that was added or lost show up at compile time. It has to be raised
// together with the tables.
static_assert(sizeof(s_Settings_IcallFuncs) / sizeof(s_Settings_IcallFuncs[0]) == 128, "128 settings calls");
// Compares lengths only: 129 names, the null included, against 128 functions. Two rows in a
// different order in the two tables would still pass.
static_assert(sizeof(s_Settings_IcallNames) / sizeof(s_Settings_IcallNames[0]) ==
                  sizeof(s_Settings_IcallFuncs) / sizeof(s_Settings_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// The only function here that is visible outside, since all the others sit in the unnamed
// namespace and are reached through the tables. It has to run before a script makes any of these
// calls, because until then the names are not tied to functions.
void RegisterSettingsCalls()
{
    // The count is taken from the function table, which has no closing null, so it is the number
    // of real calls. Taken from the name table it would be one too high and lead to a read past
    // the last function.
    RegisterInternalCalls(s_Settings_IcallNames, s_Settings_IcallFuncs,
                          sizeof(s_Settings_IcallFuncs) / sizeof(s_Settings_IcallFuncs[0]));
}
