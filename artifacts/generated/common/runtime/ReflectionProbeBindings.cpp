// The reflection probe's calls (its stored fields, mode, textures and renders) and the light probe
// group's, whose positions the player does not keep.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/CubemapGPUUtility.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODUtility.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// These wrappers give typed access to the native object behind a managed reference; the functions
// below take them by value, in the place of the managed argument.
typedef ReadOnlyScriptingObjectOfType<ReflectionProbe> ProbeArgument;
typedef ReadOnlyScriptingObjectOfType<Texture> TextureArgument;
typedef ReadOnlyScriptingObjectOfType<RenderTexture> RenderTextureArgument;

// Loaded on demand; null when nothing can be produced.
MonoObject* TextureWrapper(int instanceID)
{
    // An ID of 0 means no object and skips the lookup. Any other ID is resolved through PPtr,
    // which may load the object.
    Object* object = instanceID != 0 ? static_cast<Object*>(PPtr<Object>(instanceID)) : nullptr;
    // The dynamic_cast yields null both for a null object and for an ID that belongs to something
    // other than a texture, so both cases take the same path.
    return Scripting::ScriptingWrapperFor(dynamic_cast<Texture*>(object));
}

// The setters store as given: no clamp, no re-render.
int ReflectionProbe_Get_Custom_PropType(ProbeArgument self) { return self->m_Type; }
// Any integer is stored, including one that matches no known probe type; code that reads the field
// has to cope with that.
void ReflectionProbe_Set_Custom_PropType(ProbeArgument self, int value) { self->m_Type = value; }
bool ReflectionProbe_Get_Custom_PropHdr(ProbeArgument self) { return self->m_HDR; }
void ReflectionProbe_Set_Custom_PropHdr(ProbeArgument self, bool value) { self->m_HDR = value; }
void ReflectionProbe_CUSTOM_INTERNAL_get_size(ProbeArgument self, Vector3f* value) { *value = self->m_BoxSize; }
// The struct arrives by address and is copied into the probe, so the caller's vector need not
// outlive the call. The pointer is not tested for null.
void ReflectionProbe_CUSTOM_INTERNAL_set_size(ProbeArgument self, const Vector3f* value) { self->m_BoxSize = *value; }
// What scripts call the center is the native box offset.
void ReflectionProbe_CUSTOM_INTERNAL_get_center(ProbeArgument self, Vector3f* value) { *value = self->m_BoxOffset; }
void ReflectionProbe_CUSTOM_INTERNAL_set_center(ProbeArgument self, const Vector3f* value)
{
    self->m_BoxOffset = *value;
}
float ReflectionProbe_Get_Custom_PropNearClipPlane(ProbeArgument self) { return self->m_NearClip; }
void ReflectionProbe_Set_Custom_PropNearClipPlane(ProbeArgument self, float value) { self->m_NearClip = value; }
float ReflectionProbe_Get_Custom_PropFarClipPlane(ProbeArgument self) { return self->m_FarClip; }
void ReflectionProbe_Set_Custom_PropFarClipPlane(ProbeArgument self, float value) { self->m_FarClip = value; }
float ReflectionProbe_Get_Custom_PropShadowDistance(ProbeArgument self) { return self->m_ShadowDistance; }
void ReflectionProbe_Set_Custom_PropShadowDistance(ProbeArgument self, float value)
{
    self->m_ShadowDistance = value;
}
int ReflectionProbe_Get_Custom_PropResolution(ProbeArgument self) { return self->m_Resolution; }
void ReflectionProbe_Set_Custom_PropResolution(ProbeArgument self, int value) { self->m_Resolution = value; }
int ReflectionProbe_Get_Custom_PropCullingMask(ProbeArgument self) { return (int)self->m_CullingMask; }
// The mask keeps its bits across the sign change: a script value of -1 is stored as 0xFFFFFFFF,
// all 32 bits set, and the getter's cast turns it back into -1.
void ReflectionProbe_Set_Custom_PropCullingMask(ProbeArgument self, int value) { self->m_CullingMask = (UInt32)value; }
int ReflectionProbe_Get_Custom_PropClearFlags(ProbeArgument self) { return (int)self->m_ClearFlags; }
// Clear flags cross with the same sign change as the culling mask and are not checked against a
// list of known values.
void ReflectionProbe_Set_Custom_PropClearFlags(ProbeArgument self, int value) { self->m_ClearFlags = (UInt32)value; }
void ReflectionProbe_CUSTOM_INTERNAL_get_backgroundColor(ProbeArgument self, ColorRGBAf* value)
{
    *value = self->m_BackGroundColor;
}
void ReflectionProbe_CUSTOM_INTERNAL_set_backgroundColor(ProbeArgument self, const ColorRGBAf* value)
{
    self->m_BackGroundColor = *value;
}
float ReflectionProbe_Get_Custom_PropIntensity(ProbeArgument self) { return self->m_IntensityMultiplier; }
void ReflectionProbe_Set_Custom_PropIntensity(ProbeArgument self, float value)
{
    self->m_IntensityMultiplier = value;
}
bool ReflectionProbe_Get_Custom_PropBoxProjection(ProbeArgument self) { return self->m_BoxProjection; }
void ReflectionProbe_Set_Custom_PropBoxProjection(ProbeArgument self, bool value) { self->m_BoxProjection = value; }
// The bounds are asked of the probe on each call rather than read from a field here, and scripts
// get no setter for them.
void ReflectionProbe_CUSTOM_INTERNAL_get_bounds(ProbeArgument self, AABB* value) { *value = self->GetGlobalAABB(); }
int ReflectionProbe_Get_Custom_PropMode(ProbeArgument self) { return self->GetMode(); }
// Unlike the plain fields above, the mode goes through the probe's own accessors. Assigning a
// field here instead would skip whatever SetMode does besides storing.
void ReflectionProbe_Set_Custom_PropMode(ProbeArgument self, int value) { self->SetMode(value); }
MonoObject* ReflectionProbe_Get_Custom_PropBakedTexture(ProbeArgument self)
{
    // The field goes in as an instance ID, so reading this property can load the texture.
    return TextureWrapper(self->m_BakedTexture);
}
void ReflectionProbe_Set_Custom_PropBakedTexture(ProbeArgument self, TextureArgument texture)
{
    // Only the texture's ID is passed on, wrapped in a PPtr, so the texture itself is not resolved
    // by this function.
    self->SetBakedTexture(PPtr<Texture>(texture.GetInstanceID()));
}
MonoObject* ReflectionProbe_Get_Custom_PropCustomBakedTexture(ProbeArgument self)
{
    return TextureWrapper(self->m_CustomBakedTexture);
}
void ReflectionProbe_Set_Custom_PropCustomBakedTexture(ProbeArgument self, TextureArgument texture)
{
    self->SetCustomBakedTexture(PPtr<Texture>(texture.GetInstanceID()));
}
MonoObject* ReflectionProbe_Get_Custom_PropTexture(ProbeArgument self)
{
    // GetTexture picks which texture applies; its ID then takes the same path as the baked and
    // custom ones, so all three getters treat a missing texture alike.
    return TextureWrapper(self->GetTexture().GetInstanceID());
}
int ReflectionProbe_CUSTOM_RenderProbe(ProbeArgument self, bool timeSlicing, RenderTextureArgument target)
{
    // The target travels as an instance ID, not as a pointer. The integer returned is the render
    // ID that a script later hands to IsFinishedRendering.
    return self->Render(timeSlicing, target.GetInstanceID());
}
bool ReflectionProbe_CUSTOM_IsFinishedRendering(ProbeArgument self, int renderId)
{
    return self->IsFinishedRendering(renderId);
}
// A null wrapper passes as no texture, without an exception.
template <class T> T* NativeOrNull(const ReadOnlyScriptingObjectOfType<T>& argument)
{
    // The managed reference is tested first, so GetInstanceID is not called for a null wrapper;
    // that case becomes ID 0.
    const int id = argument.GetScriptingObject() != nullptr ? argument.GetInstanceID() : 0;
    // ID 0 skips the lookup. An ID that no longer resolves, or that resolves to an object of
    // another type, also comes out as null through the dynamic_cast.
    return id != 0 ? dynamic_cast<T*>(static_cast<Object*>(PPtr<Object>(id))) : nullptr;
}
bool ReflectionProbe_CUSTOM_BlendCubemap(TextureArgument src, TextureArgument dst, float blend,
                                        RenderTextureArgument target)
{
    // Any of the three textures may arrive in CubemapGPUBlend as null, so that function has to
    // handle it. The blend factor is passed unclamped, and the boolean result goes back to the
    // script unchanged.
    return CubemapGPUBlend(NativeOrNull(src), NativeOrNull(dst), blend, NativeOrNull(target));
}

// The player keeps no probe positions: a new empty array, whatever the group.
MonoArray* LightProbeGroup_Get_Custom_PropProbePositions(MonoObject*)
{
    // The element class and the element size must describe the same type, here the managed vector
    // and Vector3f. A length of 0 gives scripts an array they can loop over without a null test.
    return scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f), 0);
}
// The array is ignored, so a script that assigns positions and reads them back gets an empty
// array. The function exists so that the managed setter has something to call.
void LightProbeGroup_Set_Custom_PropProbePositions(MonoObject*, MonoArray*) {}

typedef ReadOnlyScriptingObjectOfType<LODGroup> LODGroupArgument;

void LODGroup_CUSTOM_INTERNAL_get_localReferencePoint(LODGroupArgument self, Vector3f* value)
{
    *value = self->GetLocalReferencePoint();
}
void LODGroup_CUSTOM_INTERNAL_set_localReferencePoint(LODGroupArgument self, const Vector3f* value)
{
    // The point goes through the group's setter, as size and enabled do below; no field of the
    // group is written directly here.
    self->SetLocalReferencePoint(*value);
}
float LODGroup_Get_Custom_PropSize(LODGroupArgument self) { return self->GetSize(); }
void LODGroup_Set_Custom_PropSize(LODGroupArgument self, float value) { self->SetSize(value); }
int LODGroup_Get_Custom_PropLodCount(LODGroupArgument self) { return self->GetLODCount(); }
bool LODGroup_Get_Custom_PropEnabled(LODGroupArgument self) { return self->GetEnabled(); }
void LODGroup_Set_Custom_PropEnabled(LODGroupArgument self, bool value) { self->SetEnabled(value); }
// This runs the same bounding box calculation that SetLODS finishes with, for scripts that need it
// again without replacing the levels.
void LODGroup_CUSTOM_RecalculateBounds(LODGroupArgument self) { CalculateLODGroupBoundingBox(self.GetReference()); }
// The index is passed on as given, negative or beyond the last level included; its meaning is
// decided in ForceLODLevel.
void LODGroup_CUSTOM_ForceLOD(LODGroupArgument self, int index) { ForceLODLevel(self.GetReference(), index); }

// The managed LOD value as the 64-bit runtime lays it out: the height, then the array reference.
struct ManagedLOD
{
    // The float takes 4 bytes and 4 bytes of padding follow, so on a 64-bit target the reference
    // sits at offset 8 and the struct is 16 bytes. That size is also the stride used to walk the
    // managed array, so a changed field here must be matched by the managed struct.
    float screenRelativeHeight;
    MonoArray* renderers;
};

void LogLODMessage(const char* message, int mode)
{
    // Only the text and the mode vary between messages; the mode is what separates the warning
    // about too many levels from the error about their order.
    DebugStringToFile(message, 0, "", 0, mode);
}

// The levels are read and checked before the group is looked at: a rejected list changes nothing.
void LODGroup_CUSTOM_SetLODS(LODGroupArgument self, MonoArray* lods)
{
    size_t count = scripting_array_length_safe(lods);
    // Too long a list is shortened with a warning, not refused. If the limit were 8, a list of 10
    // would keep elements 0 to 7 and go on.
    if (count > LODGroup::kMaxLODLevels)
    {
        char message[128];
        // The limit is cast to int to match the %i in the format, and snprintf cuts the text to
        // the buffer if it does not fit.
        snprintf(message, sizeof(message),
                 "SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                 (int)LODGroup::kMaxLODLevels);
        LogLODMessage(message, kLogModeWarning);
        // The count is lowered before the levels are sized and read, so the elements past the
        // limit are neither checked nor able to cause the ordering error.
        count = LODGroup::kMaxLODLevels;
    }
    // The new levels are built in this local array, which is what lets the function give up
    // halfway without leaving the group partly changed.
    LODGroup::LODArray levels(count);
    for (size_t i = 0; i < count; ++i)
    {
        ManagedLOD element;
        // The managed array holds its elements by value, so the whole struct is copied out at a
        // stride of sizeof(ManagedLOD).
        memcpy(&element, scripting_array_element_ptr(lods, (int)i, sizeof(ManagedLOD)), sizeof(element));
        // Heights are forced into 0 to 1 without a message: -0.5 becomes 0 and 1.7 becomes 1.
        const float height = std::min(std::max(element.screenRelativeHeight, 0.0f), 1.0f);
        levels[i].screenRelativeHeight = height;
        // Heights must fall strictly from one level to the next, and the clamped values are
        // compared. 0.6, 0.3, 0.1 passes; 0.6, 0.6 fails; 1.5, 1.2 fails too, since both became 1.
        if (i > 0 && height >= levels[i - 1].screenRelativeHeight)
        {
            LogLODMessage("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to "
                          "a higher detail LOD level.",
                          kLogModeError);
            // The script gets no exception, only the logged error, and the group keeps the levels
            // it had.
            return;
        }
        const size_t rendererCount = scripting_array_length_safe(element.renderers);
        // The list gets its full size first, so each renderer below is written to the slot with
        // its own index.
        levels[i].renderers.resize(rendererCount);
        for (size_t r = 0; r < rendererCount; ++r)
        {
            MonoObject* wrapper = nullptr;
            // This array holds references, not structs, so the stride is the size of one pointer
            // and the copy yields the wrapper itself.
            memcpy(&wrapper, scripting_array_element_ptr(element.renderers, (int)r, sizeof(MonoObject*)),
                   sizeof(wrapper));
            // A null element and a wrapper with no native object behind it both end up as a null
            // renderer.
            Renderer* renderer = wrapper != nullptr ? static_cast<Renderer*>(ScriptingWrapperCachedPtr(wrapper)) : nullptr;
            // An empty entry is kept as ID 0 rather than dropped, so the positions still match the
            // script's array: A, null, B gives three entries with 0 in the middle. The level
            // stores an ID and not a pointer to the renderer.
            levels[i].renderers[r].renderer = PPtr<Renderer>(renderer != nullptr ? renderer->GetInstanceID() : 0);
        }
    }
    LODGroup& group = self.GetReference();
    group.SetLODArray(levels);
    // This has to follow SetLODArray: the calculation is given only the group, so run earlier it
    // could not see the new levels.
    CalculateLODGroupBoundingBox(group);
}

// Entry i here is registered with entry i of the function table below, so a call is added, moved
// or removed at the same position in both.
const char* const s_ReflectionProbeBindings_IcallNames[] = {
    "OrvexEngine.ReflectionProbe::get_type",
    "OrvexEngine.ReflectionProbe::set_type",
    "OrvexEngine.ReflectionProbe::get_hdr",
    "OrvexEngine.ReflectionProbe::set_hdr",
    "OrvexEngine.ReflectionProbe::INTERNAL_get_size",
    "OrvexEngine.ReflectionProbe::INTERNAL_set_size",
    "OrvexEngine.ReflectionProbe::INTERNAL_get_center",
    "OrvexEngine.ReflectionProbe::INTERNAL_set_center",
    "OrvexEngine.ReflectionProbe::get_nearClipPlane",
    "OrvexEngine.ReflectionProbe::set_nearClipPlane",
    "OrvexEngine.ReflectionProbe::get_farClipPlane",
    "OrvexEngine.ReflectionProbe::set_farClipPlane",
    "OrvexEngine.ReflectionProbe::get_shadowDistance",
    "OrvexEngine.ReflectionProbe::set_shadowDistance",
    "OrvexEngine.ReflectionProbe::get_resolution",
    "OrvexEngine.ReflectionProbe::set_resolution",
    "OrvexEngine.ReflectionProbe::get_cullingMask",
    "OrvexEngine.ReflectionProbe::set_cullingMask",
    "OrvexEngine.ReflectionProbe::get_clearFlags",
    "OrvexEngine.ReflectionProbe::set_clearFlags",
    "OrvexEngine.ReflectionProbe::INTERNAL_get_backgroundColor",
    "OrvexEngine.ReflectionProbe::INTERNAL_set_backgroundColor",
    "OrvexEngine.ReflectionProbe::get_intensity",
    "OrvexEngine.ReflectionProbe::set_intensity",
    "OrvexEngine.ReflectionProbe::get_boxProjection",
    "OrvexEngine.ReflectionProbe::set_boxProjection",
    "OrvexEngine.ReflectionProbe::INTERNAL_get_bounds",
    "OrvexEngine.ReflectionProbe::get_mode",
    "OrvexEngine.ReflectionProbe::set_mode",
    "OrvexEngine.ReflectionProbe::get_bakedTexture",
    "OrvexEngine.ReflectionProbe::set_bakedTexture",
    "OrvexEngine.ReflectionProbe::get_customBakedTexture",
    "OrvexEngine.ReflectionProbe::set_customBakedTexture",
    "OrvexEngine.ReflectionProbe::get_texture",
    "OrvexEngine.ReflectionProbe::RenderProbe",
    "OrvexEngine.ReflectionProbe::IsFinishedRendering",
    "OrvexEngine.ReflectionProbe::BlendCubemap",
};

// The casts erase the signatures, so two swapped entries still compile and would send a script
// call to the wrong function.
const void* const s_ReflectionProbeBindings_IcallFuncs[] = {
    (const void*)&ReflectionProbe_Get_Custom_PropType,
    (const void*)&ReflectionProbe_Set_Custom_PropType,
    (const void*)&ReflectionProbe_Get_Custom_PropHdr,
    (const void*)&ReflectionProbe_Set_Custom_PropHdr,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_size,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_set_size,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_center,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_set_center,
    (const void*)&ReflectionProbe_Get_Custom_PropNearClipPlane,
    (const void*)&ReflectionProbe_Set_Custom_PropNearClipPlane,
    (const void*)&ReflectionProbe_Get_Custom_PropFarClipPlane,
    (const void*)&ReflectionProbe_Set_Custom_PropFarClipPlane,
    (const void*)&ReflectionProbe_Get_Custom_PropShadowDistance,
    (const void*)&ReflectionProbe_Set_Custom_PropShadowDistance,
    (const void*)&ReflectionProbe_Get_Custom_PropResolution,
    (const void*)&ReflectionProbe_Set_Custom_PropResolution,
    (const void*)&ReflectionProbe_Get_Custom_PropCullingMask,
    (const void*)&ReflectionProbe_Set_Custom_PropCullingMask,
    (const void*)&ReflectionProbe_Get_Custom_PropClearFlags,
    (const void*)&ReflectionProbe_Set_Custom_PropClearFlags,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_backgroundColor,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_set_backgroundColor,
    (const void*)&ReflectionProbe_Get_Custom_PropIntensity,
    (const void*)&ReflectionProbe_Set_Custom_PropIntensity,
    (const void*)&ReflectionProbe_Get_Custom_PropBoxProjection,
    (const void*)&ReflectionProbe_Set_Custom_PropBoxProjection,
    (const void*)&ReflectionProbe_CUSTOM_INTERNAL_get_bounds,
    (const void*)&ReflectionProbe_Get_Custom_PropMode,
    (const void*)&ReflectionProbe_Set_Custom_PropMode,
    (const void*)&ReflectionProbe_Get_Custom_PropBakedTexture,
    (const void*)&ReflectionProbe_Set_Custom_PropBakedTexture,
    (const void*)&ReflectionProbe_Get_Custom_PropCustomBakedTexture,
    (const void*)&ReflectionProbe_Set_Custom_PropCustomBakedTexture,
    (const void*)&ReflectionProbe_Get_Custom_PropTexture,
    (const void*)&ReflectionProbe_CUSTOM_RenderProbe,
    (const void*)&ReflectionProbe_CUSTOM_IsFinishedRendering,
    (const void*)&ReflectionProbe_CUSTOM_BlendCubemap,
};

// This compares lengths only; it catches an entry missing from one table, not two entries in a
// different order.
static_assert(sizeof(s_ReflectionProbeBindings_IcallNames) / sizeof(s_ReflectionProbeBindings_IcallNames[0]) ==
                  sizeof(s_ReflectionProbeBindings_IcallFuncs) / sizeof(s_ReflectionProbeBindings_IcallFuncs[0]),
              "every name has its function");
// The fixed count catches a call added to or dropped from both tables at once, which the check
// above lets through. A deliberate change has to update this number too.
static_assert(sizeof(s_ReflectionProbeBindings_IcallNames) / sizeof(s_ReflectionProbeBindings_IcallNames[0]) == 37,
              "the probe has 37 calls");
} // namespace

void ExportReflectionProbeBindings()
{
    // The count comes from the name table, and the equal-length check makes it a valid bound for
    // the function table as well.
    const size_t count =
        sizeof(s_ReflectionProbeBindings_IcallNames) / sizeof(s_ReflectionProbeBindings_IcallNames[0]);
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCall(s_ReflectionProbeBindings_IcallNames[i], s_ReflectionProbeBindings_IcallFuncs[i]);
}

void ExportLODBindings()
{
    // These calls are paired in place instead of through tables, so no check counts them; a
    // forgotten line here goes unnoticed by the compiler.
    RegisterInternalCall("OrvexEngine.LODGroup::INTERNAL_get_localReferencePoint",
                         (const void*)&LODGroup_CUSTOM_INTERNAL_get_localReferencePoint);
    RegisterInternalCall("OrvexEngine.LODGroup::INTERNAL_set_localReferencePoint",
                         (const void*)&LODGroup_CUSTOM_INTERNAL_set_localReferencePoint);
    RegisterInternalCall("OrvexEngine.LODGroup::get_size", (const void*)&LODGroup_Get_Custom_PropSize);
    RegisterInternalCall("OrvexEngine.LODGroup::set_size", (const void*)&LODGroup_Set_Custom_PropSize);
    // The level count has a getter only; scripts change it by passing a new list to SetLODS.
    RegisterInternalCall("OrvexEngine.LODGroup::get_lodCount", (const void*)&LODGroup_Get_Custom_PropLodCount);
    RegisterInternalCall("OrvexEngine.LODGroup::get_enabled", (const void*)&LODGroup_Get_Custom_PropEnabled);
    RegisterInternalCall("OrvexEngine.LODGroup::set_enabled", (const void*)&LODGroup_Set_Custom_PropEnabled);
    RegisterInternalCall("OrvexEngine.LODGroup::RecalculateBounds", (const void*)&LODGroup_CUSTOM_RecalculateBounds);
    RegisterInternalCall("OrvexEngine.LODGroup::SetLODS", (const void*)&LODGroup_CUSTOM_SetLODS);
    RegisterInternalCall("OrvexEngine.LODGroup::ForceLOD", (const void*)&LODGroup_CUSTOM_ForceLOD);
}

void ExportLightProbeBindings()
{
    RegisterInternalCall("OrvexEngine.LightProbeGroup::get_probePositions",
                         (const void*)&LightProbeGroup_Get_Custom_PropProbePositions);
    // The setter is registered although its body is empty, so that an assignment from a script
    // finds a function and does nothing.
    RegisterInternalCall("OrvexEngine.LightProbeGroup::set_probePositions",
                         (const void*)&LightProbeGroup_Set_Custom_PropProbePositions);
}
