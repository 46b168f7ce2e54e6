// The animation clip's script calls: creating a clip, its range, length, frame rate, wrap mode,
// local bounds, legacy and human flags, its events, its curves; and the free-standing animation
// curve's calls. Registered by the animation module's internal-call registration through its slot,
// which InstallAnimationClipClasses fills.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Scripting/MonoScriptManager.h"
#include "Runtime/Scripting/NativeClassWrapper.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// The wrapper scripts pass as the clip. Despite its name it gives access that can change the clip:
// the setters below write through it.
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipSelf;

// Makes the native half of a clip that a script is constructing. The instance ID and the reset
// state come first, then the managed object is tied to the clip, and the awake call runs last, on
// a clip that already has its ID, defaults and wrapper.
void AnimationClip_CUSTOM_Internal_CreateAnimationClip(ScriptingObjectOfType<AnimationClip> self)
{
    AnimationClip* clip = ORVEX_NEW(AnimationClip, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(clip);
    clip->Reset();
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), clip);
    clip->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
float AnimationClip_Get_Custom_PropFrameRate(ClipSelf self)
{
    return self->GetSampleRate();
}
// Stores the rate and nothing more: key times are not rescaled, the cached range stays as it is
// and the clip's users are not told. The wrap mode, bounds and legacy setters below behave the
// same way.
void AnimationClip_Set_Custom_PropFrameRate(ClipSelf self, float rate)
{
    self->SetSampleRate(rate);
}
int AnimationClip_Get_Custom_PropWrapMode(ClipSelf self)
{
    return self->GetWrapMode();
}
void AnimationClip_Set_Custom_PropWrapMode(ClipSelf self, int mode)
{
    self->SetWrapMode(mode);
}
void AnimationClip_CUSTOM_INTERNAL_get_localBounds(ClipSelf self, AABB* value)
{
    *value = self->GetBounds();
}
void AnimationClip_CUSTOM_INTERNAL_set_localBounds(ClipSelf self, const AABB* value)
{
    self->SetBounds(*value);
}
bool AnimationClip_Get_Custom_PropLegacy(ClipSelf self)
{
    return self->IsLegacy();
}
// Changes which source the length comes from. A clip with a muscle clip reports that clip's stop
// minus start while not legacy, and the stop of its key range once legacy. The muscle clip itself
// is kept.
void AnimationClip_Set_Custom_PropLegacy(ClipSelf self, bool legacy)
{
    self->SetLegacy(legacy);
}
void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(ClipSelf self)
{
    self->ClearCurves();
}
// Not the same as stop time minus start time. A legacy clip with keys from 1 to 3 seconds has
// start 1, stop 3 and length 3.
float AnimationClip_Get_Custom_PropLength(ClipSelf self)
{
    return self->GetLength();
}
// Start and stop come from the range of keys and events even when the length comes from the muscle
// clip. A clip with neither keys nor events answers 0 here and 1 for the stop.
float AnimationClip_Get_Custom_PropStartTime(ClipSelf self)
{
    return self->GetRange().first;
}
float AnimationClip_Get_Custom_PropStopTime(ClipSelf self)
{
    return self->GetRange().second;
}
bool AnimationClip_Get_Custom_PropHumanMotion(ClipSelf self)
{
    return self->IsHumanMotion();
}
// Converts the managed event into a local native one, and the clip then inserts it in time order.
// Adding one at time 1 to events at 0.5, 1 and 2 puts it at index 1, ahead of the old event at 1.
void AnimationClip_CUSTOM_AddEventInternal(ClipSelf self, MonoObject* managed)
{
    AnimationEvent event;
    AnimationEventFromMono(managed, event);
    self->AddRuntimeEvent(event);
}
// Every element is converted before the clip is looked at: a null one raises with its index.
void AnimationClip_CUSTOM_SetEventsInternal(ClipSelf self, MonoArray* managed)
{
    AnimationClip::Events events;
    const int count = (int)mono_array_length_safe(managed);
    // Sized up front so each managed event is converted straight into its own element, with no
    // growth during the loop.
    events.resize((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        // The array holds references, so the stride is the size of a pointer and the slot has to
        // be read once more to reach the event object.
        MonoObject* element = *static_cast<MonoObject**>(scripting_array_element_ptr(managed, i, sizeof(MonoObject*)));
        if (element == nullptr)
            Scripting::RaiseNullException("Element %d is null", i);
        AnimationEventFromMono(element, events[(size_t)i]);
    }
    // Replaces the whole list. The script's order need not be sorted, and events that share a time
    // may come out in either order.
    self->SetRuntimeEvents(events);
}
MonoArray* AnimationClip_CUSTOM_GetEventsInternal(ClipSelf self)
{
    // The array first, then each event straight into it: an event held only in native memory is not
    // seen by the collector.
    const AnimationClip::Events& events = self->GetEvents();
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().animationEvent,
                                           sizeof(MonoObject*), events.size());
    for (size_t i = 0; i < events.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, NewManagedAnimationEvent(events[i]));
    return array;
}

// The clip's own refusals are logged by SetCurve; a script type without a runtime script is logged
// here; neither raises.
void AnimationClip_CUSTOM_SetCurve(ClipSelf self, MonoString* path, MonoObject* type, MonoString* property,
                                   MonoObject* curve)
{
    // Checked before the class lookup, which needs a real type object to work from.
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    const int classID = Scripting::GetClassIDFromScriptingClass(klass);
    PPtr<MonoScript> script;
    // Class ID 114 alone does not say which script type is meant, so the curve also needs the
    // script found for the managed class. Every other class ID goes on with an empty script
    // reference.
    if (classID == 114)
    {
        MonoScript* found = GetScriptingManager().GetScriptManager().FindRuntimeScript(klass);
        if (found == nullptr)
        {
            ErrorString("The script class couldn't be found");
            // Leaves before the clip is touched, so its curves stay as they were.
            return;
        }
        script = found;
    }
    AnimationClip& clip = *self;
    // A null managed curve is handed on as a null pointer, which asks the clip to remove the curve
    // rather than to set an empty one.
    clip.SetCurve(MonoStringToCpp(path), classID, script, MonoStringToCpp(property),
                  curve != nullptr ? GetNativeWrapperPointer<AnimationCurveTpl<float>>(curve) : nullptr);
}
void AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity(ClipSelf self)
{
    self->EnsureQuaternionContinuity();
}

// The free-standing curve: the native curve's address lives in the managed object's first field.
typedef AnimationCurveTpl<float> Curve;
// Keys cross between managed and native arrays as raw bytes, so the managed keyframe struct must
// keep the same size and field order as this type. A field added on one side alone would shift
// every key after the first.
typedef KeyframeTpl<float> Key;

// The way from a managed curve to its native one for the calls below that read or edit an existing
// curve. An empty field, as Cleanup leaves it, raises a null exception instead of being
// dereferenced.
Curve& CurveOf(MonoObject* self)
{
    Curve* curve = GetNativeWrapperPointer<Curve>(self);
    if (curve == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *curve;
}

// Replaces all keys with a copy of the managed array, then puts them in time order. Shared by Init
// and SetKeys, so a script may hand over keys in any order: times 2, 0, 1 end up as 0, 1, 2. Keys
// with equal times have no guaranteed order, as the sort is not stable.
void SetCurveKeys(Curve& curve, MonoArray* keys)
{
    const int count = (int)mono_array_length_safe(keys);
    // The new elements hold no meaningful values until the copy below fills every one of them, so
    // nothing may read the curve in between.
    curve.ResizeUninitialized(count);
    // An empty array has no element 0 to take the address of, so the copy is skipped and the curve
    // simply ends up without keys.
    if (count > 0)
        std::memcpy(curve.begin(), scripting_array_element_ptr(keys, 0, sizeof(Key)), sizeof(Key) * (size_t)count);
    // The copy writes behind the curve's back, so whatever was cached from the old keys has to be
    // dropped by hand. The sort then moves keys again, which is why the same call follows it.
    curve.InvalidateCache();
    std::sort(curve.begin(), curve.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    curve.InvalidateCache();
}

// Creates the native curve and stores its address in the managed object, which owns it from then
// on and gives it up through Cleanup. Both ends get mode 8 before any key is set.
void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr)
        Scripting::RaiseNullException("GetRef");
    Curve* curve = new Curve(kMemDynamicArray);
    curve->SetPreInfinity(8);
    curve->SetPostInfinity(8);
    *slot = curve;
    // The address is already stored at this point, so Cleanup can still find the curve if the
    // copying raises. A null array gives a curve without keys, the same result as an empty one.
    if (keys != nullptr)
        SetCurveKeys(*curve, keys);
}
// Frees the curve once: the field is cleared, so a finalizer after an explicit dispose frees nothing.
void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    // A missing slot or an already cleared field returns quietly here, whereas the other curve
    // calls raise for it.
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    delete static_cast<Curve*>(*slot);
    *slot = nullptr;
}
float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    return CurveOf(self).Evaluate(time);
}
// Takes a bare time and value and leaves the slopes to the smoothing helper. The next call instead
// takes a complete key and adds it with the slopes the script gave.
int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    return AddKeySmoothTangents(CurveOf(self), time, value);
}
int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Key* key)
{
    return CurveOf(self).AddKey(*key);
}
int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Key* key)
{
    // A negative index is refused before the curve is looked up, so on a curve already cleaned up
    // it raises out of range, while any other index raises null. The calls below that take an
    // index check in the same order.
    if (index < 0)
        Scripting::RaiseOutOfRangeException("MoveKey");
    Curve& curve = CurveOf(self);
    // The upper bound needs the live key count: with 3 keys, indices 0 to 2 pass and 3 raises.
    if (index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("MoveKey");
    return MoveCurveKey(curve, index, *key);
}
void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    if (index < 0)
        Scripting::RaiseOutOfRangeException("RemoveKey");
    Curve& curve = CurveOf(self);
    if (index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("RemoveKey");
    // The range is half open, so exactly one key goes. Removing index 1 of 3 leaves the old key 2
    // at index 1, and indices a script kept for later keys are then one too high.
    curve.RemoveKeys(curve.begin() + index, curve.begin() + index + 1);
}
int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    return CurveOf(self).GetKeyCount();
}
void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    // Existing keys are all replaced, not merged; the modes at both ends keep their values.
    SetCurveKeys(CurveOf(self), keys);
}
Key AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    if (index < 0)
        Scripting::RaiseOutOfRangeException("GetKey");
    Curve& curve = CurveOf(self);
    if (index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("GetKey");
    // Returned by value: a script that edits the result changes its own copy and has to pass it
    // back through MoveKey.
    return curve.GetKey(index);
}
// Copies the keys into a fresh managed array. Edits to that array do not reach the curve until the
// script sends it back through SetKeys.
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    Curve& curve = CurveOf(self);
    const int count = curve.GetKeyCount();
    MonoArray* keys = scripting_array_new(GetScriptingManager().GetCommonClasses().keyframe, sizeof(Key), (uintptr_t)count);
    if (count > 0)
        std::memcpy(scripting_array_element_ptr(keys, 0, sizeof(Key)), curve.begin(), sizeof(Key) * (size_t)count);
    return keys;
}
void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    if (index < 0)
        Scripting::RaiseOutOfRangeException("SmoothTangents");
    Curve& curve = CurveOf(self);
    if (index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("SmoothTangents");
    // The weight goes on exactly as the script gave it; no range check is made here.
    RecalculateSplineSlope(curve, index, weight);
}
// The wrap mode calls for both ends pass the number through without translating it, so scripts see
// the curve's own values, and a curve fresh from Init was given 8 for each end.
int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPreInfinity();
}
void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int mode)
{
    CurveOf(self).SetPreInfinity(mode);
}
int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPostInfinity();
}
void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int mode)
{
    CurveOf(self).SetPostInfinity(mode);
}

// Ties each managed method name to its native function. The name must match the script declaration
// exactly, and the cast to a plain pointer drops the signature, so the compiler cannot notice when
// a function's parameters stop agreeing with the managed side. Change both together.
void ExportAnimationClipBindings()
{
    RegisterInternalCall("OrvexEngine.AnimationClip::SetCurve", (const void*)&AnimationClip_CUSTOM_SetCurve);
    RegisterInternalCall("OrvexEngine.AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity",
                         (const void*)&AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity);
    RegisterInternalCall("OrvexEngine.AnimationCurve::Cleanup", (const void*)&AnimationCurve_CUSTOM_Cleanup);
    RegisterInternalCall("OrvexEngine.AnimationCurve::Evaluate", (const void*)&AnimationCurve_CUSTOM_Evaluate);
    RegisterInternalCall("OrvexEngine.AnimationCurve::AddKey", (const void*)&AnimationCurve_CUSTOM_AddKey);
    RegisterInternalCall("OrvexEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal",
                         (const void*)&AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal);
    RegisterInternalCall("OrvexEngine.AnimationCurve::INTERNAL_CALL_MoveKey",
                         (const void*)&AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey);
    RegisterInternalCall("OrvexEngine.AnimationCurve::RemoveKey", (const void*)&AnimationCurve_CUSTOM_RemoveKey);
    RegisterInternalCall("OrvexEngine.AnimationCurve::get_length", (const void*)&AnimationCurve_Get_Custom_PropLength);
    RegisterInternalCall("OrvexEngine.AnimationCurve::SetKeys", (const void*)&AnimationCurve_CUSTOM_SetKeys);
    RegisterInternalCall("OrvexEngine.AnimationCurve::GetKey_Internal", (const void*)&AnimationCurve_CUSTOM_GetKey_Internal);
    RegisterInternalCall("OrvexEngine.AnimationCurve::GetKeys", (const void*)&AnimationCurve_CUSTOM_GetKeys);
    RegisterInternalCall("OrvexEngine.AnimationCurve::SmoothTangents", (const void*)&AnimationCurve_CUSTOM_SmoothTangents);
    RegisterInternalCall("OrvexEngine.AnimationCurve::get_preWrapMode", (const void*)&AnimationCurve_Get_Custom_PropPreWrapMode);
    RegisterInternalCall("OrvexEngine.AnimationCurve::set_preWrapMode", (const void*)&AnimationCurve_Set_Custom_PropPreWrapMode);
    RegisterInternalCall("OrvexEngine.AnimationCurve::get_postWrapMode",
                         (const void*)&AnimationCurve_Get_Custom_PropPostWrapMode);
    RegisterInternalCall("OrvexEngine.AnimationCurve::set_postWrapMode",
                         (const void*)&AnimationCurve_Set_Custom_PropPostWrapMode);
    RegisterInternalCall("OrvexEngine.AnimationCurve::Init", (const void*)&AnimationCurve_CUSTOM_Init);
    RegisterInternalCall("OrvexEngine.AnimationClip::Internal_CreateAnimationClip",
                         (const void*)&AnimationClip_CUSTOM_Internal_CreateAnimationClip);
    // Length, start time and stop time are registered without setters because they are derived
    // from the clip's contents. The same holds for the human motion flag below.
    RegisterInternalCall("OrvexEngine.AnimationClip::get_length", (const void*)&AnimationClip_Get_Custom_PropLength);
    RegisterInternalCall("OrvexEngine.AnimationClip::get_startTime", (const void*)&AnimationClip_Get_Custom_PropStartTime);
    RegisterInternalCall("OrvexEngine.AnimationClip::get_stopTime", (const void*)&AnimationClip_Get_Custom_PropStopTime);
    RegisterInternalCall("OrvexEngine.AnimationClip::get_frameRate", (const void*)&AnimationClip_Get_Custom_PropFrameRate);
    RegisterInternalCall("OrvexEngine.AnimationClip::set_frameRate", (const void*)&AnimationClip_Set_Custom_PropFrameRate);
    RegisterInternalCall("OrvexEngine.AnimationClip::INTERNAL_CALL_ClearCurves",
                         (const void*)&AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves);
    RegisterInternalCall("OrvexEngine.AnimationClip::get_wrapMode", (const void*)&AnimationClip_Get_Custom_PropWrapMode);
    RegisterInternalCall("OrvexEngine.AnimationClip::set_wrapMode", (const void*)&AnimationClip_Set_Custom_PropWrapMode);
    RegisterInternalCall("OrvexEngine.AnimationClip::INTERNAL_get_localBounds",
                         (const void*)&AnimationClip_CUSTOM_INTERNAL_get_localBounds);
    RegisterInternalCall("OrvexEngine.AnimationClip::INTERNAL_set_localBounds",
                         (const void*)&AnimationClip_CUSTOM_INTERNAL_set_localBounds);
    RegisterInternalCall("OrvexEngine.AnimationClip::get_legacy", (const void*)&AnimationClip_Get_Custom_PropLegacy);
    RegisterInternalCall("OrvexEngine.AnimationClip::set_legacy", (const void*)&AnimationClip_Set_Custom_PropLegacy);
    RegisterInternalCall("OrvexEngine.AnimationClip::get_humanMotion", (const void*)&AnimationClip_Get_Custom_PropHumanMotion);
    RegisterInternalCall("OrvexEngine.AnimationClip::AddEventInternal", (const void*)&AnimationClip_CUSTOM_AddEventInternal);
    RegisterInternalCall("OrvexEngine.AnimationClip::SetEventsInternal", (const void*)&AnimationClip_CUSTOM_SetEventsInternal);
    RegisterInternalCall("OrvexEngine.AnimationClip::GetEventsInternal", (const void*)&AnimationClip_CUSTOM_GetEventsInternal);
}

void RegisterClass_MotionReal()
{
    RegisterInitializeClassCallback(Motion::GetClassIDStatic(), Motion::RegisterClass, nullptr, nullptr, nullptr);
}

// Unlike Motion, the clip also passes a class initializer, so its static set-up runs as part of
// the class registration.
void RegisterClass_AnimationClipReal()
{
    RegisterInitializeClassCallback(AnimationClip::GetClassIDStatic(), AnimationClip::RegisterClass,
                                    AnimationClip::InitializeClass, nullptr, nullptr);
}
} // namespace

// Nothing is registered here: the function pointers are only stored, and whoever owns the slots
// calls them later. It therefore has to run before class and internal-call registration. The
// avatar classes are installed along with the clip's.
void InstallAnimationClipClasses()
{
    g_RegisterClassMotion = RegisterClass_MotionReal;
    g_RegisterClassAnimationClip = RegisterClass_AnimationClipReal;
    g_ExportAnimationClipBindings = ExportAnimationClipBindings;
    InstallAvatarClasses();
}
