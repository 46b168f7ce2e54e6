// The legacy Animation component's and its states' script calls, and sampling a clip onto a game
// object. The clips library's registrar runs them through the slot InstallLegacyAnimationBindings
// fills. A state is reached through its tracked proxy, whose first field holds the state's address.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

namespace
{
// These wrappers carry script arguments into native code. A binding reaches the object through ->,
// GetReference() or GetPtr(); the AnimationState calls further down take a bare MonoObject*
// instead and go through StateOf.
typedef ReadOnlyScriptingObjectOfType<Animation> AnimationSelf;
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipArgument;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArgument;
typedef ReadOnlyScriptingObjectOfType<Orvex::GameObject> GameObjectArgument;

// Turns a script-side state proxy into the native state. A null native pointer raises a script
// exception named after GetRef. The reference is meant for the current call only: no binding here
// stores it.
AnimationState& StateOf(MonoObject* self)
{
    void* native = GetNativeWrapperPointer<void>(self);
    // The return line dereferences native, so control must not come back here once the exception
    // has been raised.
    if (native == nullptr)
        Scripting::RaiseNullException("GetRef");
    // The cast goes through TrackedReferenceBase because a void* carries no type: the stored
    // address is that of the base, and only the second cast lets the compiler adjust it to the
    // derived AnimationState. Casting straight from void* would skip that adjustment.
    return *static_cast<AnimationState*>(static_cast<TrackedReferenceBase*>(native));
}

// Wraps a state for return to script. A null state becomes a null script reference, so the queue
// and lookup calls can pass their result straight in without testing it first.
MonoObject* StateProxy(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    return Scripting::TrackedReferenceBaseToScriptingObjectImpl(state,
                                                                GetScriptingManager().GetCommonClasses().animationState);
}

// The same null rule for ordinary engine objects: a component or state without a clip hands script
// a null instead of asking for a wrapper.
MonoObject* WrapperOf(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

void AnimationClip_CUSTOM_SampleAnimation(ClipArgument self, GameObjectArgument go, float time)
{
    // The clip is resolved once and used twice, as the thing to sample and as the source of the
    // wrap mode. Script supplies only the time; it cannot override the wrap mode through this
    // call.
    AnimationClip& clip = self.GetReference();
    SampleAnimation(go.GetReference(), clip, time, clip.GetWrapMode());
}

// Animation
MonoObject* Animation_Get_Custom_PropClip(AnimationSelf self)
{
    return WrapperOf(self->GetClip());
}
void Animation_Set_Custom_PropClip(AnimationSelf self, ClipArgument clip)
{
    Animation& animation = self.GetReference();
    // GetPtr hands SetClip a pointer, where AddClip and RemoveClip below take the clip by
    // reference. This binding therefore makes no demand of its own that a clip be given.
    animation.SetClip(clip.GetPtr());
}
bool Animation_Get_Custom_PropPlayAutomatically(AnimationSelf self)
{
    return self->GetPlayAutomatically();
}
void Animation_Set_Custom_PropPlayAutomatically(AnimationSelf self, bool value)
{
    self->SetPlayAutomatically(value);
}
int Animation_Get_Custom_PropWrapMode(AnimationSelf self)
{
    return self->GetWrapMode();
}
// Modes cross the boundary as plain integers. Nothing is range-checked here, so whatever number
// script sends reaches the component's setter unchanged; the same goes for the culling type, play
// mode, queue and blend mode.
void Animation_Set_Custom_PropWrapMode(AnimationSelf self, int mode)
{
    self->SetWrapMode(mode);
}
void Animation_CUSTOM_INTERNAL_CALL_Stop(AnimationSelf self)
{
    self->Stop();
}
// The script string is first copied into a std::string, and that argument is also what picks the
// overload: Stop(text) here, the argument-free Stop() in the call above. Rewind and IsPlaying are
// split in the same way.
void Animation_CUSTOM_Internal_StopByName(AnimationSelf self, MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    self->Stop(text);
}
void Animation_CUSTOM_Internal_RewindByName(AnimationSelf self, MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    self->Rewind(text);
}
void Animation_CUSTOM_INTERNAL_CALL_Rewind(AnimationSelf self)
{
    self->Rewind();
}
void Animation_CUSTOM_INTERNAL_CALL_Sample(AnimationSelf self)
{
    self->Sample();
}
bool Animation_Get_Custom_PropIsPlaying(AnimationSelf self)
{
    return self->IsPlaying();
}
bool Animation_CUSTOM_IsPlaying(AnimationSelf self, MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    return self->IsPlaying(text);
}
// Play has two native overloads, told apart by arguments: this one takes a name and a mode, while
// PlayDefaultAnimation passes the mode alone. The result is returned to script as it comes.
bool Animation_CUSTOM_Play(AnimationSelf self, MonoString* name, int mode)
{
    const std::string text = MonoStringToCpp(name);
    return self->Play(text, mode);
}
void Animation_CUSTOM_CrossFade(AnimationSelf self, MonoString* name, float fadeLength, int mode)
{
    const std::string text = MonoStringToCpp(name);
    self->CrossFade(text, fadeLength, mode);
}
void Animation_CUSTOM_Blend(AnimationSelf self, MonoString* name, float targetWeight, float fadeLength)
{
    const std::string text = MonoStringToCpp(name);
    self->Blend(text, targetWeight, fadeLength);
}
// Returns a proxy to the state that QueueCrossFade gives back, or null to script when it gives
// back none, so script code has to allow for null.
MonoObject* Animation_CUSTOM_CrossFadeQueued(AnimationSelf self, MonoString* name, float fadeLength, int queue,
                                             int mode)
{
    const std::string text = MonoStringToCpp(name);
    return StateProxy(self->QueueCrossFade(text, fadeLength, queue, mode));
}
MonoObject* Animation_CUSTOM_PlayQueued(AnimationSelf self, MonoString* name, int queue, int mode)
{
    const std::string text = MonoStringToCpp(name);
    // A queued play is a queued cross-fade with a fade length of zero. For example, a name of
    // "run", queue 0 and mode 4 become QueueCrossFade("run", 0.0f, 0, 4), so a change to that
    // method affects both script calls.
    return StateProxy(self->QueueCrossFade(text, 0.0f, queue, mode));
}
// The clip is resolved before the name is converted. The frame numbers are passed on unchecked, so
// their order and limits are a matter for Animation::AddClip.
void Animation_CUSTOM_AddClip(AnimationSelf self, ClipArgument clip, MonoString* name, int firstFrame,
                              int lastFrame, bool addLoopFrame)
{
    AnimationClip& source = clip.GetReference();
    const std::string text = MonoStringToCpp(name);
    self->AddClip(source, text, firstFrame, lastFrame, addLoopFrame);
}
void Animation_CUSTOM_RemoveClip(AnimationSelf self, ClipArgument clip)
{
    AnimationClip& source = clip.GetReference();
    self->RemoveClip(source);
}
int Animation_CUSTOM_GetClipCount(AnimationSelf self)
{
    return self->GetClipCount();
}
// Removal by name needs a registered name of its own, because the names in kRows carry no argument
// list and could not tell this call from RemoveClip with a clip.
void Animation_CUSTOM_RemoveClip2(AnimationSelf self, MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    self->RemoveClip(text);
}
bool Animation_CUSTOM_PlayDefaultAnimation(AnimationSelf self, int mode)
{
    return self->Play(mode);
}
void Animation_CUSTOM_INTERNAL_CALL_SyncLayer(AnimationSelf self, int layer)
{
    self->SyncLayer(layer);
}
MonoObject* Animation_CUSTOM_GetState(AnimationSelf self, MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    return StateProxy(self->GetState(text));
}
MonoObject* Animation_CUSTOM_GetStateAtIndex(AnimationSelf self, int index)
{
    Animation& animation = self.GetReference();
    // The states are built before the index is tested, so the test and the lookup both see the
    // same up-to-date list. Testing first would compare the index with a count that may not cover
    // the present clips.
    animation.BuildAnimationStates();
    // With three states, indices 0 to 2 pass while -1 and 3 raise. The lookup below must not be
    // reached with an index outside that range.
    if (index < 0 || index >= animation.GetStateCount())
        Scripting::RaiseMonoException("Animation State out of bounds!");
    return StateProxy(animation.GetStateAtIndex(index));
}
int Animation_CUSTOM_GetStateCount(AnimationSelf self)
{
    Animation& animation = self.GetReference();
    // Builds first for the same reason as GetStateAtIndex, so that a script loop from 0 to this
    // count minus one stays within the range accepted there.
    animation.BuildAnimationStates();
    return animation.GetStateCount();
}
bool Animation_Get_Custom_PropAnimatePhysics(AnimationSelf self)
{
    return self->GetAnimatePhysics();
}
void Animation_Set_Custom_PropAnimatePhysics(AnimationSelf self, bool value)
{
    self->SetAnimatePhysics(value);
}
bool Animation_Get_Custom_PropAnimateOnlyIfVisible(AnimationSelf self)
{
    // A yes-or-no view of the culling type: it is true for kCulling_BasedOnRenderers alone, and
    // every other type reads as false.
    return self->GetCullingType() == Animation::kCulling_BasedOnRenderers;
}
void Animation_Set_Custom_PropAnimateOnlyIfVisible(AnimationSelf self, bool value)
{
    // Writing false stores kCulling_AlwaysAnimate whatever type was set before, so reading this
    // property and writing the same value back is not neutral for a type that is neither of these
    // two.
    self->SetCullingType(value ? Animation::kCulling_BasedOnRenderers : Animation::kCulling_AlwaysAnimate);
}
int Animation_Get_Custom_PropCullingType(AnimationSelf self)
{
    return self->GetCullingType();
}
void Animation_Set_Custom_PropCullingType(AnimationSelf self, int type)
{
    self->SetCullingType(type);
}
// The legacy component keeps no bounds of its own: it reads the zero box and ignores a new one.
void Animation_CUSTOM_INTERNAL_get_localBounds(AnimationSelf self, AABB* value)
{
    self.GetReference();
    *value = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}
void Animation_CUSTOM_INTERNAL_set_localBounds(AnimationSelf self, const AABB*)
{
    self.GetReference();
}

// AnimationState
bool AnimationState_Get_Custom_PropEnabled(MonoObject* self)
{
    return StateOf(self).GetEnabled();
}
void AnimationState_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    StateOf(self).SetEnabled(value);
}
float AnimationState_Get_Custom_PropWeight(MonoObject* self)
{
    return StateOf(self).GetWeight();
}
void AnimationState_Set_Custom_PropWeight(MonoObject* self, float value)
{
    StateOf(self).SetWeight(value);
}
int AnimationState_Get_Custom_PropWrapMode(MonoObject* self)
{
    return StateOf(self).GetWrapMode();
}
void AnimationState_Set_Custom_PropWrapMode(MonoObject* self, int mode)
{
    StateOf(self).SetWrapMode(mode);
}
float AnimationState_Get_Custom_PropTime(MonoObject* self)
{
    // Script sees the time as a float, so fine steps are lost when it grows large: from 65536
    // seconds on, neighbouring float values lie 1/128 of a second apart.
    return (float)StateOf(self).GetTime();
}
void AnimationState_Set_Custom_PropTime(MonoObject* self, float time)
{
    StateOf(self).SetTime(time);
}
float AnimationState_Get_Custom_PropNormalizedTime(MonoObject* self)
{
    AnimationState& state = StateOf(self);
    // The division is done in double and narrowed only at the end. The result is not wrapped into
    // 0 to 1: a time of 3 in a state of length 2 reads as 1.5, the whole part counting the
    // finished passes.
    return (float)(state.GetTime() / (double)state.GetLength());
}
void AnimationState_Set_Custom_PropNormalizedTime(MonoObject* self, float value)
{
    AnimationState& state = StateOf(self);
    // The inverse of the getter: 1.5 with a length of 2 sets the time to 3.
    state.SetTime(value * state.GetLength());
}
float AnimationState_Get_Custom_PropSpeed(MonoObject* self)
{
    return StateOf(self).GetSpeed();
}
void AnimationState_Set_Custom_PropSpeed(MonoObject* self, float speed)
{
    StateOf(self).SetSpeed(speed);
}
float AnimationState_Get_Custom_PropNormalizedSpeed(MonoObject* self)
{
    AnimationState& state = StateOf(self);
    // Speed expressed in passes per second: a speed of 1 over a length of 2 gives 0.5.
    return state.GetSpeed() / state.GetLength();
}
void AnimationState_Set_Custom_PropNormalizedSpeed(MonoObject* self, float value)
{
    AnimationState& state = StateOf(self);
    // Multiplying by the length undoes the getter's division, so 0.5 with a length of 2 stores 1.
    // Note that this goes through SetSpeedFields while the plain speed setter calls SetSpeed;
    // compare the two before merging these paths.
    state.SetSpeedFields(value * state.GetLength());
}
// Script can only read the length: kRows registers no setter for it, nor one for the state's clip.
float AnimationState_Get_Custom_PropLength(MonoObject* self)
{
    return StateOf(self).GetLength();
}
int AnimationState_Get_Custom_PropLayer(MonoObject* self)
{
    return StateOf(self).GetLayer();
}
void AnimationState_Set_Custom_PropLayer(MonoObject* self, int layer)
{
    StateOf(self).SetLayer(layer);
}
MonoObject* AnimationState_Get_Custom_PropClip(MonoObject* self)
{
    return WrapperOf(StateOf(self).GetClip());
}
void AnimationState_CUSTOM_AddMixingTransform(MonoObject* self, TransformArgument mix, bool recursive)
{
    AnimationState& state = StateOf(self);
    state.AddMixingTransform(mix.GetReference(), recursive);
}
void AnimationState_CUSTOM_RemoveMixingTransform(MonoObject* self, TransformArgument mix)
{
    AnimationState& state = StateOf(self);
    state.RemoveMixingTransform(mix.GetReference());
}
MonoString* AnimationState_Get_Custom_PropName(MonoObject* self)
{
    // Only a char pointer is passed, so the text ends at the first zero byte.
    return scripting_string_new(StateOf(self).GetName().c_str());
}
void AnimationState_Set_Custom_PropName(MonoObject* self, MonoString* name)
{
    // The state is resolved ahead of the string, so a null proxy raises before any text is
    // converted.
    AnimationState& state = StateOf(self);
    state.SetName(MonoStringToCpp(name));
}
int AnimationState_Get_Custom_PropBlendMode(MonoObject* self)
{
    return StateOf(self).GetBlendMode();
}
void AnimationState_Set_Custom_PropBlendMode(MonoObject* self, int mode)
{
    StateOf(self).SetBlendMode(mode);
}

// Pairs a full script-side name with a native address. The const void* drops the signature, so the
// compiler cannot notice when a function's parameters or return type differ from the script
// declaration; both have to be changed together.
struct Row
{
    const char* name;
    const void* function;
};
// Adjacent string literals are joined by the compiler, so "Animation::Play" becomes
// "OrvexEngine.Animation::Play". Name must therefore be a literal, not a variable.
#define ORVEX_ROW(Name, Function) {"OrvexEngine." Name, (const void*)&Function}
// A new binding needs both a function above and a row here: the functions sit in an unnamed
// namespace, so without a row nothing outside can reach them. The order of rows carries no
// meaning.
const Row kRows[] = {
    ORVEX_ROW("AnimationClip::SampleAnimation", AnimationClip_CUSTOM_SampleAnimation),
    ORVEX_ROW("Animation::get_clip", Animation_Get_Custom_PropClip),
    ORVEX_ROW("Animation::set_clip", Animation_Set_Custom_PropClip),
    ORVEX_ROW("Animation::get_playAutomatically", Animation_Get_Custom_PropPlayAutomatically),
    ORVEX_ROW("Animation::set_playAutomatically", Animation_Set_Custom_PropPlayAutomatically),
    ORVEX_ROW("Animation::get_wrapMode", Animation_Get_Custom_PropWrapMode),
    ORVEX_ROW("Animation::set_wrapMode", Animation_Set_Custom_PropWrapMode),
    ORVEX_ROW("Animation::INTERNAL_CALL_Stop", Animation_CUSTOM_INTERNAL_CALL_Stop),
    ORVEX_ROW("Animation::Internal_StopByName", Animation_CUSTOM_Internal_StopByName),
    ORVEX_ROW("Animation::Internal_RewindByName", Animation_CUSTOM_Internal_RewindByName),
    ORVEX_ROW("Animation::INTERNAL_CALL_Rewind", Animation_CUSTOM_INTERNAL_CALL_Rewind),
    ORVEX_ROW("Animation::INTERNAL_CALL_Sample", Animation_CUSTOM_INTERNAL_CALL_Sample),
    ORVEX_ROW("Animation::get_isPlaying", Animation_Get_Custom_PropIsPlaying),
    ORVEX_ROW("Animation::IsPlaying", Animation_CUSTOM_IsPlaying),
    ORVEX_ROW("Animation::Play", Animation_CUSTOM_Play),
    ORVEX_ROW("Animation::CrossFade", Animation_CUSTOM_CrossFade),
    ORVEX_ROW("Animation::Blend", Animation_CUSTOM_Blend),
    ORVEX_ROW("Animation::CrossFadeQueued", Animation_CUSTOM_CrossFadeQueued),
    ORVEX_ROW("Animation::PlayQueued", Animation_CUSTOM_PlayQueued),
    ORVEX_ROW("Animation::AddClip", Animation_CUSTOM_AddClip),
    ORVEX_ROW("Animation::RemoveClip", Animation_CUSTOM_RemoveClip),
    ORVEX_ROW("Animation::GetClipCount", Animation_CUSTOM_GetClipCount),
    ORVEX_ROW("Animation::RemoveClip2", Animation_CUSTOM_RemoveClip2),
    ORVEX_ROW("Animation::PlayDefaultAnimation", Animation_CUSTOM_PlayDefaultAnimation),
    ORVEX_ROW("Animation::INTERNAL_CALL_SyncLayer", Animation_CUSTOM_INTERNAL_CALL_SyncLayer),
    ORVEX_ROW("Animation::GetState", Animation_CUSTOM_GetState),
    ORVEX_ROW("Animation::GetStateAtIndex", Animation_CUSTOM_GetStateAtIndex),
    ORVEX_ROW("Animation::GetStateCount", Animation_CUSTOM_GetStateCount),
    ORVEX_ROW("Animation::get_animatePhysics", Animation_Get_Custom_PropAnimatePhysics),
    ORVEX_ROW("Animation::set_animatePhysics", Animation_Set_Custom_PropAnimatePhysics),
    ORVEX_ROW("Animation::get_animateOnlyIfVisible", Animation_Get_Custom_PropAnimateOnlyIfVisible),
    ORVEX_ROW("Animation::set_animateOnlyIfVisible", Animation_Set_Custom_PropAnimateOnlyIfVisible),
    ORVEX_ROW("Animation::get_cullingType", Animation_Get_Custom_PropCullingType),
    ORVEX_ROW("Animation::set_cullingType", Animation_Set_Custom_PropCullingType),
    ORVEX_ROW("Animation::INTERNAL_get_localBounds", Animation_CUSTOM_INTERNAL_get_localBounds),
    ORVEX_ROW("Animation::INTERNAL_set_localBounds", Animation_CUSTOM_INTERNAL_set_localBounds),
    ORVEX_ROW("AnimationState::get_enabled", AnimationState_Get_Custom_PropEnabled),
    ORVEX_ROW("AnimationState::set_enabled", AnimationState_Set_Custom_PropEnabled),
    ORVEX_ROW("AnimationState::get_weight", AnimationState_Get_Custom_PropWeight),
    ORVEX_ROW("AnimationState::set_weight", AnimationState_Set_Custom_PropWeight),
    ORVEX_ROW("AnimationState::get_wrapMode", AnimationState_Get_Custom_PropWrapMode),
    ORVEX_ROW("AnimationState::set_wrapMode", AnimationState_Set_Custom_PropWrapMode),
    ORVEX_ROW("AnimationState::get_time", AnimationState_Get_Custom_PropTime),
    ORVEX_ROW("AnimationState::set_time", AnimationState_Set_Custom_PropTime),
    ORVEX_ROW("AnimationState::get_normalizedTime", AnimationState_Get_Custom_PropNormalizedTime),
    ORVEX_ROW("AnimationState::set_normalizedTime", AnimationState_Set_Custom_PropNormalizedTime),
    ORVEX_ROW("AnimationState::get_speed", AnimationState_Get_Custom_PropSpeed),
    ORVEX_ROW("AnimationState::set_speed", AnimationState_Set_Custom_PropSpeed),
    ORVEX_ROW("AnimationState::get_normalizedSpeed", AnimationState_Get_Custom_PropNormalizedSpeed),
    ORVEX_ROW("AnimationState::set_normalizedSpeed", AnimationState_Set_Custom_PropNormalizedSpeed),
    ORVEX_ROW("AnimationState::get_length", AnimationState_Get_Custom_PropLength),
    ORVEX_ROW("AnimationState::get_layer", AnimationState_Get_Custom_PropLayer),
    ORVEX_ROW("AnimationState::set_layer", AnimationState_Set_Custom_PropLayer),
    ORVEX_ROW("AnimationState::get_clip", AnimationState_Get_Custom_PropClip),
    ORVEX_ROW("AnimationState::AddMixingTransform", AnimationState_CUSTOM_AddMixingTransform),
    ORVEX_ROW("AnimationState::RemoveMixingTransform", AnimationState_CUSTOM_RemoveMixingTransform),
    ORVEX_ROW("AnimationState::get_name", AnimationState_Get_Custom_PropName),
    ORVEX_ROW("AnimationState::set_name", AnimationState_Set_Custom_PropName),
    ORVEX_ROW("AnimationState::get_blendMode", AnimationState_Get_Custom_PropBlendMode),
    ORVEX_ROW("AnimationState::set_blendMode", AnimationState_Set_Custom_PropBlendMode),
};
#undef ORVEX_ROW

void ExportLegacyAnimationBindings()
{
    // The loop takes its bounds from the array itself, so there is no count to update when rows
    // are added.
    for (const Row& row : kRows)
        RegisterInternalCall(row.name, row.function);
}
} // namespace

void InstallLegacyAnimationBindings()
{
    // Only stores the function pointer. No name is registered until someone calls through the
    // slot, so this has to run before that happens.
    g_ExportLegacyAnimationBindings = ExportLegacyAnimationBindings;
}
