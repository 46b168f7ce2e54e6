// The animation clip's script calls: creating a clip, its range, length, frame rate, wrap mode,
// local bounds, legacy and human flags, its events, and clearing its curves. Registered by the animation module's internal-call
// registration through its slot, which InstallAnimationClipClasses fills.
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <vector>

namespace
{
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipSelf;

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
void AnimationClip_Set_Custom_PropLegacy(ClipSelf self, bool legacy)
{
    self->SetLegacy(legacy);
}
void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(ClipSelf self)
{
    self->ClearCurves();
}
float AnimationClip_Get_Custom_PropLength(ClipSelf self)
{
    return self->GetLength();
}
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
    events.resize((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        MonoObject* element = *static_cast<MonoObject**>(scripting_array_element_ptr(managed, i, sizeof(MonoObject*)));
        if (element == nullptr)
            Scripting::RaiseNullException("Element %d is null", i);
        AnimationEventFromMono(element, events[(size_t)i]);
    }
    self->SetRuntimeEvents(events);
}
MonoArray* AnimationClip_CUSTOM_GetEventsInternal(ClipSelf self)
{
    const AnimationClip::Events& events = self->GetEvents();
    std::vector<MonoObject*> managed(events.size());
    for (size_t i = 0; i < events.size(); ++i)
        managed[i] = NewManagedAnimationEvent(events[i]);
    return Scripting::CreateScriptingArrayFromScriptingObjects(managed.data(), (int)managed.size(),
                                                               GetScriptingManager().GetCommonClasses().animationEvent);
}

void ExportAnimationClipBindings()
{
    RegisterInternalCall("OrvexEngine.AnimationClip::Internal_CreateAnimationClip",
                         (const void*)&AnimationClip_CUSTOM_Internal_CreateAnimationClip);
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

void RegisterClass_AnimationClipReal()
{
    RegisterInitializeClassCallback(AnimationClip::GetClassIDStatic(), AnimationClip::RegisterClass,
                                    AnimationClip::InitializeClass, nullptr, AnimationClip::CleanupClass);
}
} // namespace

void InstallAnimationClipClasses()
{
    g_RegisterClassMotion = RegisterClass_MotionReal;
    g_RegisterClassAnimationClip = RegisterClass_AnimationClipReal;
    g_ExportAnimationClipBindings = ExportAnimationClipBindings;
}
