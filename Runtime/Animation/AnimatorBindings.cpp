// The Animator's and the runtime controller's script calls, registered by the animation module's
// internal-call registration. Failures the engine reports (bad layers, goals, parameters) are its
// own to say; the calls raise only for missing receivers and type arguments.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cstring>
#include <vector>

namespace
{
// A call's first argument arrives as the managed object and this wrapper turns it into the native
// one. The calls below reach it through the arrow or GetReference where an object is required, and
// through GetPtr where null is an allowed value. The registered functions take the wrapper in the
// place of one object reference, so it must go on being passed as a single pointer.
typedef ReadOnlyScriptingObjectOfType<Animator> AnimatorSelf;
typedef ReadOnlyScriptingObjectOfType<Transform> TransformArgument;
// The loosest argument type: it accepts an Object of whatever class. Setters that use it do not
// check here that the object is a controller or an avatar.
typedef ReadOnlyScriptingObjectOfType<Object> ObjectArgument;

// The way out for object results: a null native pointer becomes a C# null, and ScriptingWrapperFor
// is called for real objects only. Calls that look something up can therefore pass their result
// straight in, without a test of their own.
MonoObject* WrapperOrNull(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// The CRC-32 of the name: its UTF-16 units' low bytes when all are ASCII, else its UTF-8 bytes.
int ScriptingStringToCRC32(MonoString* name)
{
    // A null name hashes to 0 without touching the string functions. The by-name parameter calls
    // then go on with 0 as the parameter's id.
    if (name == nullptr)
        return 0;
    const mono_unichar2* units = mono_string_chars(name);
    const int length = mono_string_length(name);
    // The all-ones start here and the inversion at the return are the usual conditioning around a
    // CRC-32. Update works on the bare running value, so both steps have to be done by hand in
    // this branch; leaving out either one would change the hash of each ASCII name.
    UInt32 crc = 0xFFFFFFFFu;
    bool ascii = true;
    // The scan stops at the first unit of 128 or more, and surrogate halves count as such. "Run"
    // stays ASCII and is hashed as the three bytes 52 75 6E. A name with U+00E9 in it goes to the
    // UTF-8 branch, where that letter counts as the two bytes C3 A9 and not as the single byte E9.
    for (int i = 0; i < length && ascii; ++i)
        ascii = units[i] < 128;
    if (ascii)
    {
        for (int i = 0; i < length; ++i)
        {
            // The cast loses nothing: the scan has shown that each unit is below 128, so its high
            // byte is zero.
            const UInt8 byte = (UInt8)units[i];
            crc = kinetra::crc32_table::Update(crc, &byte, 1);
        }
        // Names in ASCII are the same bytes in UTF-8, so this result has to equal what the other
        // branch would give. The short way only spares the conversion buffer; a change to the hash
        // must be made in both branches.
        return (int)~crc;
    }
    // The runtime allocates this buffer and the caller owns it. It has to go back through
    // mono_free, and only after the hash has been read from it.
    char* utf8 = mono_string_to_utf8(name);
    const int hash = (int)kinetra::crc32(utf8, std::strlen(utf8));
    mono_free(utf8);
    return hash;
}

// AnimatorClipInfo
MonoObject* AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject(int instanceID)
{
    // Instance ID 0 stands for no object and is answered without a lookup. Another ID is resolved
    // through PPtr, and if no object comes back the result is null as well.
    return instanceID != 0 ? WrapperOrNull(PPtr<Object>(instanceID)) : nullptr;
}

// Queries and flags.
bool Animator_Get_Custom_PropIsOptimizable(AnimatorSelf self)
{
    return self->IsOptimizable();
}
bool Animator_Get_Custom_PropIsHuman(AnimatorSelf self)
{
    return self->IsHuman();
}
bool Animator_Get_Custom_PropHasRootMotion(AnimatorSelf self)
{
    return self->HasRootMotion();
}
bool Animator_Get_Custom_PropIsRootPositionOrRotationControlledByCurves(AnimatorSelf self)
{
    return self->IsRootTranslationOrRotationControllerByCurves();
}
float Animator_Get_Custom_PropHumanScale(AnimatorSelf self)
{
    return self->GetHumanScale();
}
// The vector goes back to managed code by value, so the native struct and the managed one must
// agree field for field. The same holds for the other calls that return a vector, a quaternion or
// a state struct.
Vector3f Animator_Get_Custom_PropDeltaPosition(AnimatorSelf self)
{
    return self->GetDeltaPosition();
}
Quaternionf Animator_Get_Custom_PropDeltaRotation(AnimatorSelf self)
{
    return self->GetDeltaRotation();
}
Vector3f Animator_Get_Custom_PropVelocity(AnimatorSelf self)
{
    return self->GetVelocity();
}
Vector3f Animator_Get_Custom_PropAngularVelocity(AnimatorSelf self)
{
    return self->GetAngularVelocity();
}
// The INTERNAL_ accessors carry structs by address: the getter writes through the pointer and the
// setter reads through it. The pointer is used without a test, so the managed side must always
// hand over the address of a real variable.
void Animator_CUSTOM_INTERNAL_get_rootPosition(AnimatorSelf self, Vector3f* value)
{
    *value = self->GetAvatarPosition();
}
void Animator_CUSTOM_INTERNAL_set_rootPosition(AnimatorSelf self, const Vector3f* value)
{
    // The public rootPosition maps onto the Animator's avatar position, as rootRotation maps onto
    // its avatar rotation. Getter and setter must stay on the same pair, or a value written would
    // not be the one read back.
    self->SetAvatarPosition(*value);
}
void Animator_CUSTOM_INTERNAL_get_rootRotation(AnimatorSelf self, Quaternionf* value)
{
    *value = self->GetAvatarRotation();
}
void Animator_CUSTOM_INTERNAL_set_rootRotation(AnimatorSelf self, const Quaternionf* value)
{
    self->SetAvatarRotation(*value);
}
bool Animator_Get_Custom_PropApplyRootMotion(AnimatorSelf self)
{
    return self->GetApplyRootMotion();
}
void Animator_Set_Custom_PropApplyRootMotion(AnimatorSelf self, bool value)
{
    self->SetApplyRootMotion(value);
}
bool Animator_Get_Custom_PropLinearVelocityBlending(AnimatorSelf self)
{
    return self->GetLinearVelocityBlending();
}
void Animator_Set_Custom_PropLinearVelocityBlending(AnimatorSelf self, bool value)
{
    self->SetLinearVelocityBlending(value);
}
int Animator_Get_Custom_PropUpdateMode(AnimatorSelf self)
{
    // Enums cross this boundary as plain ints. The managed enum's numbers must match the engine's,
    // because nothing here translates them or checks their range; culling mode and recorder mode
    // work the same way.
    return self->GetUpdateMode();
}
void Animator_Set_Custom_PropUpdateMode(AnimatorSelf self, int mode)
{
    self->SetUpdateMode(mode);
}
bool Animator_Get_Custom_PropHasTransformHierarchy(AnimatorSelf self)
{
    return self->GetHasTransformHierarchy();
}
bool Animator_Get_Custom_PropAllowConstantClipSamplingOptimization(AnimatorSelf self)
{
    return self->GetAllowConstantClipSamplingOptimization();
}
void Animator_Set_Custom_PropAllowConstantClipSamplingOptimization(AnimatorSelf self, bool value)
{
    self->SetAllowConstantClipSamplingOptimization(value);
}
float Animator_Get_Custom_PropGravityWeight(AnimatorSelf self)
{
    return self->GetGravityWeight();
}

// Humanoid.
void Animator_CUSTOM_INTERNAL_get_bodyPosition(AnimatorSelf self, Vector3f* value)
{
    *value = self->GetBodyPosition();
}
void Animator_CUSTOM_INTERNAL_set_bodyPosition(AnimatorSelf self, const Vector3f* value)
{
    self->SetBodyPosition(*value);
}
void Animator_CUSTOM_INTERNAL_get_bodyRotation(AnimatorSelf self, Quaternionf* value)
{
    *value = self->GetBodyRotation();
}
void Animator_CUSTOM_INTERNAL_set_bodyRotation(AnimatorSelf self, const Quaternionf* value)
{
    self->SetBodyRotation(*value);
}
// The goal index is handed on as it comes. Position, rotation and the weight of each are four
// separate values per goal, so setting a position leaves its weight as it was.
Vector3f Animator_CUSTOM_GetIKPosition(AnimatorSelf self, int goal)
{
    return self->GetGoalPosition(goal);
}
// The setter takes the vector by address while the getter above returns it by value. The
// registered name carries INTERNAL_CALL for this form, and the managed declaration must use the
// same form.
void Animator_CUSTOM_INTERNAL_CALL_SetIKPosition(AnimatorSelf self, int goal, const Vector3f* position)
{
    self->SetGoalPosition(goal, *position);
}
Quaternionf Animator_CUSTOM_GetIKRotation(AnimatorSelf self, int goal)
{
    return self->GetGoalRotation(goal);
}
void Animator_CUSTOM_INTERNAL_CALL_SetIKRotation(AnimatorSelf self, int goal, const Quaternionf* rotation)
{
    self->SetGoalRotation(goal, *rotation);
}
float Animator_CUSTOM_GetIKPositionWeight(AnimatorSelf self, int goal)
{
    return self->GetGoalWeightPosition(goal);
}
void Animator_CUSTOM_SetIKPositionWeight(AnimatorSelf self, int goal, float value)
{
    self->SetGoalWeightPosition(goal, value);
}
float Animator_CUSTOM_GetIKRotationWeight(AnimatorSelf self, int goal)
{
    return self->GetGoalWeightRotation(goal);
}
void Animator_CUSTOM_SetIKRotationWeight(AnimatorSelf self, int goal, float value)
{
    self->SetGoalWeightRotation(goal, value);
}
// A hint has a position and a position weight here, with no rotation calls beside them as the
// goals have. Hint indices are a numbering of their own and go to the Hint methods, not to the
// Goal ones.
Vector3f Animator_CUSTOM_GetIKHintPosition(AnimatorSelf self, int hint)
{
    return self->GetHintPosition(hint);
}
void Animator_CUSTOM_INTERNAL_CALL_SetIKHintPosition(AnimatorSelf self, int hint, const Vector3f* position)
{
    self->SetHintPosition(hint, *position);
}
float Animator_CUSTOM_GetIKHintPositionWeight(AnimatorSelf self, int hint)
{
    return self->GetHintWeightPosition(hint);
}
void Animator_CUSTOM_SetIKHintPositionWeight(AnimatorSelf self, int hint, float value)
{
    self->SetHintWeightPosition(hint, value);
}
void Animator_CUSTOM_INTERNAL_CALL_SetLookAtPosition(AnimatorSelf self, const Vector3f* position)
{
    self->SetLookAtPosition(*position);
}
// The overall weight is not stored by itself: it is multiplied into the body, head and eyes
// weights before they reach the Animator. With weight 0.5, body 0.4, head 1 and eyes 0.6, the
// Animator receives 0.2, 0.5 and 0.3. A later change of the overall weight therefore needs all the
// parts passed again.
void Animator_CUSTOM_SetLookAtWeight(AnimatorSelf self, float weight, float body, float head, float eyes, float clamp)
{
    Animator& animator = self.GetReference();
    animator.SetLookAtBodyWeight(body * weight);
    animator.SetLookAtHeadWeight(head * weight);
    animator.SetLookAtEyesWeight(eyes * weight);
    // The clamp is passed unscaled, as it is a limit and not a share of the effect. With weight 0
    // the other three become 0 while the clamp keeps the value given.
    animator.SetLookAtClampWeight(clamp);
}

// Behaviours of the controller's states, by managed class.
MonoClass* RequiredClass(MonoObject* type)
{
    // The check has to come first and the raise must not return, since the next statement reads
    // the type object without a further test.
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    // The cast trusts the managed declaration to type this argument as System.Type; an object of
    // another class would be read as if it were a reflection type.
    return mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)));
}
MonoObject* Animator_CUSTOM_GetBehaviour(AnimatorSelf self, MonoObject* type)
{
    Animator& animator = self.GetReference();
    // The type is checked before the Animator is asked. No match is not an error: a null result
    // becomes a C# null.
    return WrapperOrNull(animator.GetBehaviour(RequiredClass(type)));
}
MonoArray* Animator_CUSTOM_GetBehaviours(AnimatorSelf self, MonoObject* type)
{
    // The receiver is resolved before the type, so when both are missing it is the receiver's
    // exception that the script sees.
    Animator& animator = self.GetReference();
    MonoClass* klass = RequiredClass(type);
    // The Animator answers with instance IDs and not with pointers, so each one still has to be
    // resolved to an object and then to its wrapper.
    const std::vector<int> found = animator.GetBehaviours(klass);
    // The array's element class is the class asked for, which lets managed code treat it as an
    // array of that type. With no behaviours found it is an empty array and not null.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), found.size());
    bool missing = false;
    // An ID without an object ends the loop at once. With IDs 12, 15 and 20 where 15 resolves to
    // nothing, slot 0 is filled, slot 1 gets null, and 20 is never looked at.
    for (size_t i = 0; i < found.size() && !missing; ++i)
    {
        MonoObject* wrapper = WrapperOrNull(PPtr<Object>(found[i]));
        missing = wrapper == nullptr;
        // Elements are stored through this helper and not by a plain write, because the array
        // holds managed references that the garbage collector has to know about.
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, wrapper);
    }
    // One unresolved behaviour fails the whole call, so a script never gets an array with a hole
    // in it. This differs from the clip arrays further down, where a missing clip is left as a
    // null element.
    if (missing)
        Scripting::RaiseNullException("(null)");
    return array;
}
bool Animator_Get_Custom_PropStabilizeFeet(AnimatorSelf self)
{
    return self->GetStabilizeFeet();
}
void Animator_Set_Custom_PropStabilizeFeet(AnimatorSelf self, bool value)
{
    self->SetStabilizeFeet(value);
}

// Layers and states.
int Animator_Get_Custom_PropLayerCount(AnimatorSelf self)
{
    return self->GetLayerCount();
}
MonoString* Animator_CUSTOM_GetLayerName(AnimatorSelf self, int layer)
{
    Animator& animator = self.GetReference();
    // The characters are copied into a new managed string within this one expression, so it does
    // not matter whether the name is a temporary that ends with the statement.
    return scripting_string_new(animator.GetLayerName(layer).c_str());
}
int Animator_CUSTOM_GetLayerIndex(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    // Layers are looked up by the text itself, converted to a native string, and not by its hash
    // as the parameters are.
    return animator.GetLayerIndex(MonoStringToCpp(name));
}
float Animator_CUSTOM_GetLayerWeight(AnimatorSelf self, int layer)
{
    return self->GetLayerWeight(layer);
}
void Animator_CUSTOM_SetLayerWeight(AnimatorSelf self, int layer, float weight)
{
    self->SetLayerWeight(layer, weight);
}
// Shared by the current and the next state calls, which differ only in the selector they pass as
// which. The result is a plain struct by value, so managed code has no null to test for and must
// recognise an all-zero answer.
AnimatorStateInfo StateInfo(AnimatorSelf self, int layer, int which)
{
    Animator& animator = self.GetReference();
    AnimatorStateInfo info;
    // The zeroes are what a script gets when the Animator has no answer. Without them the returned
    // struct would hold whatever was on the stack.
    std::memset(&info, 0, sizeof(info));
    AnimatorStateInfo filled;
    // The Animator writes into a second struct that is copied over only on success. Whatever it
    // may have written before returning false cannot leak into the zeroed answer.
    if (animator.GetAnimatorStateInfo(layer, which, filled))
        info = filled;
    return info;
}
AnimatorStateInfo Animator_CUSTOM_GetCurrentAnimatorStateInfo(AnimatorSelf self, int layer)
{
    return StateInfo(self, layer, Animator::kCurrentState);
}
AnimatorStateInfo Animator_CUSTOM_GetNextAnimatorStateInfo(AnimatorSelf self, int layer)
{
    return StateInfo(self, layer, Animator::kNextState);
}
// Works like StateInfo: a zeroed struct is returned unless the Animator reports success, so asking
// outside a transition gives no exception from here.
AnimatorTransitionInfo Animator_CUSTOM_GetAnimatorTransitionInfo(AnimatorSelf self, int layer)
{
    Animator& animator = self.GetReference();
    AnimatorTransitionInfo info;
    std::memset(&info, 0, sizeof(info));
    AnimatorTransitionInfo filled;
    if (animator.GetAnimatorTransitionInfo(layer, filled))
        info = filled;
    return info;
}
// Builds the clip list for the current state when current is true and for the next state when it
// is false. The native vector is filled first, as its size decides the length of the managed
// array.
MonoArray* ClipState(AnimatorSelf self, int layer, bool current)
{
    Animator& animator = self.GetReference();
    std::vector<AnimatorClipInfo> clips;
    animator.GetAnimationClipState(layer, current, clips);
    MonoClass* klass = GetScriptingManager().GetCommonClasses().animatorClipInfo;
    // The elements are structs stored in line, so the element size is that of the whole struct and
    // not of a pointer. It must equal the size of the managed AnimatorClipInfo, or the elements
    // after the first would be read from the wrong offset.
    MonoArray* array = scripting_array_new(klass, sizeof(AnimatorClipInfo), clips.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. The copy is raw and passes by the collector's barrier, so the struct must hold plain
    // values only; a clip in it can be an instance ID, which ClipInstanceToScriptingObject
    // resolves, but not a managed reference.
    if (!clips.empty())
        std::memcpy(ScriptingArrayElements<AnimatorClipInfo>(array), clips.data(), clips.size() * sizeof(AnimatorClipInfo));
    return array;
}
MonoArray* Animator_CUSTOM_GetCurrentAnimationClipState(AnimatorSelf self, int layer)
{
    return ClipState(self, layer, true);
}
MonoArray* Animator_CUSTOM_GetNextAnimationClipState(AnimatorSelf self, int layer)
{
    return ClipState(self, layer, false);
}
bool Animator_CUSTOM_IsInTransition(AnimatorSelf self, int layer)
{
    return self->IsInTransition(layer);
}

// One managed parameter object per controller parameter, its fields set through the runtime's
// offsets (the string through the collector's barrier).
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    // A field that is not found is skipped in silence. Renaming a field of the managed class
    // without changing the name used here gives no error; the field just keeps what the
    // constructor left in it.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}
// Makes one managed copy of a parameter's description. Changing the copy in a script does not
// reach the controller, since no link back is stored in it.
MonoObject* AnimatorControllerParameterToMono(const AnimatorControllerParameter& parameter, MonoClass* klass)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    // Failed allocation gives null, which the caller stores as that parameter's element and
    // carries on.
    if (object == nullptr)
        return nullptr;
    // mono_object_new only allocates and zeroes; this runs the default constructor. It has to come
    // before the fields are set, or the constructor's own initialisers could overwrite them.
    mono_runtime_object_init(object);
    // For a reference field the value passed is the object itself, while for the value fields
    // below it is the address of a variable. Passing the address of the string pointer here would
    // store a wrong reference.
    SetField(object, klass, "m_Name", scripting_string_new(parameter.GetName().c_str()));
    // The values are first put in locals because the runtime copies a field from memory. Each
    // local must be as wide as its managed field: four bytes for the type, which is an enum on the
    // managed side, and for the int and the float.
    int type = parameter.GetType();
    float defaultFloat = parameter.GetDefaultFloat();
    int defaultInt = parameter.GetDefaultInt();
    // MonoBoolean is the runtime's own boolean type, so the copy takes as many bytes as the
    // managed field has.
    MonoBoolean defaultBool = parameter.GetDefaultBool();
    SetField(object, klass, "m_Type", &type);
    SetField(object, klass, "m_DefaultFloat", &defaultFloat);
    SetField(object, klass, "m_DefaultInt", &defaultInt);
    SetField(object, klass, "m_DefaultBool", &defaultBool);
    return object;
}
MonoArray* Animator_Get_Custom_PropParameters(AnimatorSelf self)
{
    Animator& animator = self.GetReference();
    // The class lookup exists only on the Mono manager. The cast gives null when there is no
    // manager or it is of another kind, and that falls through to the null check on the class.
    MonoManager* manager = dynamic_cast<MonoManager*>(GetScriptingManagerPtr());
    MonoClass* klass = manager != nullptr ? manager->GetMonoClass("AnimatorControllerParameter", "OrvexEngine") : nullptr;
    // Null here means that the managed class could not be found. A controller without parameters
    // gives an empty array instead, so the two cases can be told apart.
    if (klass == nullptr)
        return nullptr;
    const std::vector<AnimatorControllerParameter> parameters = animator.GetParameters();
    // The parameters are objects of a managed class, so the slots are pointers, unlike the clip
    // infos, which lie in the array as structs. Element i describes parameter i of the Animator's
    // list.
    MonoArray* array = scripting_array_new(klass, sizeof(MonoObject*), parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, AnimatorControllerParameterToMono(parameters[i], klass));
    return array;
}
float Animator_Get_Custom_PropFeetPivotActive(AnimatorSelf self)
{
    return self->GetFeetPivotActive();
}
void Animator_Set_Custom_PropFeetPivotActive(AnimatorSelf self, float value)
{
    self->SetFeetPivotActive(value);
}
float Animator_Get_Custom_PropPivotWeight(AnimatorSelf self)
{
    return self->GetPivotWeight();
}
Vector3f Animator_Get_Custom_PropPivotPosition(AnimatorSelf self)
{
    return self->GetPivotPosition();
}

// Target matching and state control.
void Animator_CUSTOM_INTERNAL_CALL_MatchTarget(AnimatorSelf self, const Vector3f* position, const Quaternionf* rotation,
                                               int target, const Animator::MatchTargetWeightMask* mask, float start,
                                               float end)
{
    // Position, rotation and mask come by address and are read without a null test. The mask is
    // read as the native struct, so the managed one must have the same fields in the same order.
    self->MatchTarget(*position, *rotation, target, *mask, start, end);
}
void Animator_CUSTOM_InterruptMatchTarget(AnimatorSelf self, bool completeMatch)
{
    self->InterruptMatchTarget(completeMatch);
}
bool Animator_Get_Custom_PropIsMatchingTarget(AnimatorSelf self)
{
    return self->IsMatchingTarget();
}
float Animator_Get_Custom_PropSpeed(AnimatorSelf self)
{
    return self->GetSpeed();
}
void Animator_Set_Custom_PropSpeed(AnimatorSelf self, float speed)
{
    self->SetSpeed(speed);
}
// The duration stands between the hash and the layer here, while Play has the layer directly after
// the hash. Ints and floats convert into each other without an error, so a mixed-up order would
// still compile.
void Animator_CUSTOM_CrossFade(AnimatorSelf self, int stateHash, float duration, int layer, float time)
{
    self->CrossFade(stateHash, duration, layer, time);
}
void Animator_CUSTOM_Play(AnimatorSelf self, int stateHash, int layer, float time)
{
    self->Play(stateHash, layer, time);
}
void Animator_CUSTOM_SetTarget(AnimatorSelf self, int target, float time)
{
    self->SetTarget(target, time);
}
Vector3f Animator_Get_Custom_PropTargetPosition(AnimatorSelf self)
{
    return self->GetTargetPosition();
}
Quaternionf Animator_Get_Custom_PropTargetRotation(AnimatorSelf self)
{
    return self->GetTargetRotation();
}
// Answers false for each pair of arguments and looks at neither. As the receiver is a bare object
// pointer and is never resolved, a missing one does not raise here.
bool Animator_CUSTOM_IsControlled(MonoObject*, MonoObject*)
{
    return false;
}
bool Animator_CUSTOM_IsBoneTransform(AnimatorSelf self, TransformArgument transform)
{
    // GetPtr lets a null transform through, so the question of null is left to the Animator and
    // only a missing receiver raises.
    return self->IsBoneTransform(transform.GetPtr());
}
MonoObject* Animator_Get_Custom_PropAvatarRoot(AnimatorSelf self)
{
    // The Animator returns a reference, so there is always a transform to wrap and the null case
    // of WrapperOrNull does not arise.
    return WrapperOrNull(&self->GetAvatarRoot());
}
MonoObject* Animator_CUSTOM_GetBoneTransform(AnimatorSelf self, int bone)
{
    // A bone the Animator has no transform for comes back as a null pointer and reaches the script
    // as null, not as an exception.
    return WrapperOrNull(self->GetBoneTransform(bone));
}
int Animator_Get_Custom_PropCullingMode(AnimatorSelf self)
{
    return self->GetCullingMode();
}
void Animator_Set_Custom_PropCullingMode(AnimatorSelf self, int mode)
{
    self->SetCullingMode(mode);
}

// Recorder.
void Animator_CUSTOM_StartPlayback(AnimatorSelf self)
{
    self->StartPlayback();
}
void Animator_CUSTOM_StopPlayback(AnimatorSelf self)
{
    self->StopPlayback();
}
float Animator_Get_Custom_PropPlaybackTime(AnimatorSelf self)
{
    return self->GetPlaybackTime();
}
void Animator_Set_Custom_PropPlaybackTime(AnimatorSelf self, float time)
{
    self->SetPlaybackTime(time);
}
void Animator_CUSTOM_StartRecording(AnimatorSelf self, int frameCount)
{
    self->StartRecording(frameCount);
}
void Animator_CUSTOM_StopRecording(AnimatorSelf self)
{
    self->StopRecording();
}
float Animator_Get_Custom_PropRecorderStartTime(AnimatorSelf self)
{
    return self->GetRecorderStartTime();
}
// Assigning the start time is accepted and has no effect: the getter reads the value from the
// Animator and nothing here changes it. The stop time's setter behaves the same way.
void Animator_Set_Custom_PropRecorderStartTime(MonoObject*, float)
{
}
float Animator_Get_Custom_PropRecorderStopTime(AnimatorSelf self)
{
    return self->GetRecorderStopTime();
}
void Animator_Set_Custom_PropRecorderStopTime(MonoObject*, float)
{
}
int Animator_Get_Custom_PropRecorderMode(AnimatorSelf self)
{
    return self->GetRecorderMode();
}

// Assets.
MonoObject* Animator_Get_Custom_PropRuntimeAnimatorController(AnimatorSelf self)
{
    return WrapperOrNull(self->GetRuntimeAnimatorController());
}
void Animator_Set_Custom_PropRuntimeAnimatorController(AnimatorSelf self, ObjectArgument controller)
{
    // The controller is handed over as an instance ID, and null becomes 0, which takes the
    // controller away. Because the argument may be null it is read with GetPtr; the arrow would
    // treat null as a missing object.
    self->SetControllerInstanceID(controller.GetPtr() != nullptr ? controller.GetPtr()->GetInstanceID() : 0);
}
bool Animator_CUSTOM_HasState(AnimatorSelf self, int layer, int state)
{
    return self->HasState(layer, state);
}
int Animator_CUSTOM_StringToHash(MonoString* name)
{
    // Static on the managed side, hence no receiver. It shares its hash function with the by-name
    // parameter calls, so an id computed once with it reaches the same parameter as the name does.
    return ScriptingStringToCRC32(name);
}
MonoObject* Animator_Get_Custom_PropAvatar(AnimatorSelf self)
{
    return WrapperOrNull(self->GetAvatar());
}
void Animator_Set_Custom_PropAvatar(AnimatorSelf self, ObjectArgument avatar)
{
    // Follows the controller's setter: the avatar travels as its instance ID and null as 0.
    self->SetAvatarInstanceID(avatar.GetPtr() != nullptr ? avatar.GetPtr()->GetInstanceID() : 0);
}
MonoString* Animator_CUSTOM_GetStats(AnimatorSelf self)
{
    Animator& animator = self.GetReference();
    return scripting_string_new(animator.GetStats().c_str());
}

// Parameters: a failure's code goes to the Animator's warning with the name or the hash.
void Animator_CUSTOM_SetFloatString(AnimatorSelf self, MonoString* name, float value)
{
    // The receiver is resolved in a statement of its own, so it is checked before the name is
    // hashed or converted. The next line could not promise that order, since C++ does not fix the
    // order in which arguments are evaluated.
    Animator& animator = self.GetReference();
    // The name is used twice: its hash finds the parameter and its text goes into the warning.
    // Each result is passed on, success too, so it is the validating method that must decide
    // whether there is something to say.
    animator.ValidateParameterString(animator.SetFloat(ScriptingStringToCRC32(name), value), MonoStringToCpp(name));
}
void Animator_CUSTOM_SetFloatID(AnimatorSelf self, int id, float value)
{
    Animator& animator = self.GetReference();
    // The caller's id is both the key and what the warning can show, as there is no text at hand.
    // No string is hashed or converted on this path.
    animator.ValidateParameterID(animator.SetFloat(id, value), id);
}
float Animator_CUSTOM_GetFloatString(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    // The starting value is the script's answer if the lookup fails and leaves the variable alone.
    // The same goes for false in the bool getters and 0 in the integer ones.
    float value = 0.0f;
    // The lookup must finish before the return reads value, which it does, as it runs as an
    // argument of this statement. A failed lookup is reported but does not raise, so the script
    // carries on with the default.
    animator.ValidateParameterString(animator.GetFloat(ScriptingStringToCRC32(name), value), MonoStringToCpp(name));
    return value;
}
float Animator_CUSTOM_GetFloatID(AnimatorSelf self, int id)
{
    Animator& animator = self.GetReference();
    float value = 0.0f;
    animator.ValidateParameterID(animator.GetFloat(id, value), id);
    return value;
}
void Animator_CUSTOM_SetBoolString(AnimatorSelf self, MonoString* name, bool value)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterString(animator.SetBool(ScriptingStringToCRC32(name), value), MonoStringToCpp(name));
}
void Animator_CUSTOM_SetBoolID(AnimatorSelf self, int id, bool value)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterID(animator.SetBool(id, value), id);
}
bool Animator_CUSTOM_GetBoolString(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    bool value = false;
    animator.ValidateParameterString(animator.GetBool(ScriptingStringToCRC32(name), value), MonoStringToCpp(name));
    return value;
}
bool Animator_CUSTOM_GetBoolID(AnimatorSelf self, int id)
{
    Animator& animator = self.GetReference();
    bool value = false;
    animator.ValidateParameterID(animator.GetBool(id, value), id);
    return value;
}
void Animator_CUSTOM_SetIntegerString(AnimatorSelf self, MonoString* name, int value)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterString(animator.SetInteger(ScriptingStringToCRC32(name), value), MonoStringToCpp(name));
}
void Animator_CUSTOM_SetIntegerID(AnimatorSelf self, int id, int value)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterID(animator.SetInteger(id, value), id);
}
int Animator_CUSTOM_GetIntegerString(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    int value = 0;
    animator.ValidateParameterString(animator.GetInteger(ScriptingStringToCRC32(name), value), MonoStringToCpp(name));
    return value;
}
int Animator_CUSTOM_GetIntegerID(AnimatorSelf self, int id)
{
    Animator& animator = self.GetReference();
    int value = 0;
    animator.ValidateParameterID(animator.GetInteger(id, value), id);
    return value;
}
void Animator_CUSTOM_SetTriggerString(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    // A trigger has no value to pass: it is set here and cleared by ResetTrigger, and both report
    // through the same validation as the valued parameters.
    animator.ValidateParameterString(animator.SetTrigger(ScriptingStringToCRC32(name)), MonoStringToCpp(name));
}
void Animator_CUSTOM_SetTriggerID(AnimatorSelf self, int id)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterID(animator.SetTrigger(id), id);
}
void Animator_CUSTOM_ResetTriggerString(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterString(animator.ResetTrigger(ScriptingStringToCRC32(name)), MonoStringToCpp(name));
}
void Animator_CUSTOM_ResetTriggerID(AnimatorSelf self, int id)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterID(animator.ResetTrigger(id), id);
}
// Code 4 is the answer "driven by a curve"; other failures are said.
bool CurveAnswer(const Animator& animator, int result, MonoString* name, int id)
{
    // This result code is the yes of the question and not a fault, so it is taken out before
    // validation and causes no warning.
    if (result == Animator::kParamDrivenByCurve)
        return true;
    // The name decides which form the warning takes. A null name, from the by-id call or from a
    // script that passed null, goes by id, so the text conversion never sees a null here.
    if (name != nullptr)
        animator.ValidateParameterString(result, MonoStringToCpp(name));
    else
        animator.ValidateParameterID(result, id);
    return false;
}
bool Animator_CUSTOM_IsParameterControlledByCurveString(AnimatorSelf self, MonoString* name)
{
    Animator& animator = self.GetReference();
    // The hash is kept because it is needed twice: to ask the Animator, and as the id to report if
    // the name is null, when it is 0.
    const int id = ScriptingStringToCRC32(name);
    return CurveAnswer(animator, animator.ParameterControlledByCurve(id), name, id);
}
bool Animator_CUSTOM_IsParameterControlledByCurveID(AnimatorSelf self, int id)
{
    Animator& animator = self.GetReference();
    // The null name selects the by-id report in CurveAnswer.
    return CurveAnswer(animator, animator.ParameterControlledByCurve(id), nullptr, id);
}
void Animator_CUSTOM_SetFloatStringDamp(AnimatorSelf self, MonoString* name, float value, float damp, float delta)
{
    Animator& animator = self.GetReference();
    // The damped form differs only in the two extra floats, damp and delta, which are passed on in
    // the managed order. Both are floats, so swapping them would not be noticed by the compiler.
    animator.ValidateParameterString(animator.SetFloatDamp(ScriptingStringToCRC32(name), value, damp, delta),
                                     MonoStringToCpp(name));
}
void Animator_CUSTOM_SetFloatIDDamp(AnimatorSelf self, int id, float value, float damp, float delta)
{
    Animator& animator = self.GetReference();
    animator.ValidateParameterID(animator.SetFloatDamp(id, value, damp, delta), id);
}

bool Animator_Get_Custom_PropLayersAffectMassCenter(AnimatorSelf self)
{
    return self->GetLayersAffectMassCenter();
}
void Animator_Set_Custom_PropLayersAffectMassCenter(AnimatorSelf self, bool value)
{
    self->SetLayersAffectMassCenter(value);
}
float Animator_Get_Custom_PropLeftFeetBottomHeight(AnimatorSelf self)
{
    return self->GetLeftFeetBottomHeight();
}
float Animator_Get_Custom_PropRightFeetBottomHeight(AnimatorSelf self)
{
    return self->GetRightFeetBottomHeight();
}
void Animator_CUSTOM_Update(AnimatorSelf self, float deltaTime)
{
    self->Update(deltaTime);
}
void Animator_CUSTOM_Rebind(AnimatorSelf self)
{
    self->Rebind();
}
MonoString* Animator_CUSTOM_ResolveHash(AnimatorSelf self, int hash)
{
    Animator& animator = self.GetReference();
    // The reverse of StringToHash as far as the Animator can give it: the text comes from the
    // Animator, because a CRC cannot be turned back into its name.
    return scripting_string_new(animator.ResolveHash(hash).c_str());
}
bool Animator_Get_Custom_PropIsInManagerList(AnimatorSelf self)
{
    return self->IsInManagerList();
}
bool Animator_Get_Custom_PropLogWarnings(AnimatorSelf self)
{
    return self->GetLogWarnings();
}
void Animator_Set_Custom_PropLogWarnings(AnimatorSelf self, bool value)
{
    self->SetLogWarnings(value);
}
bool Animator_Get_Custom_PropFireEvents(AnimatorSelf self)
{
    return self->GetFireEvents();
}
void Animator_Set_Custom_PropFireEvents(AnimatorSelf self, bool value)
{
    self->SetFireEvents(value);
}

// A new managed array of clips: each reference's wrapper, null for a missing clip.
MonoArray* AnimationClipsToScripting(const RuntimeAnimatorController::AnimationClipVector& clips)
{
    // The length is that of the native list, missing clips included, so element i always belongs
    // to reference i. With three references of which the second is gone, the script gets a clip,
    // null, and a clip.
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(AnimationClip::GetClassIDStatic()),
                                           sizeof(MonoObject*), clips.size());
    // Each reference goes from its ID to a plain Object and then through dynamic_cast. An ID that
    // resolves to nothing, or to an object that is not a clip, ends as a null element and does not
    // stop the loop.
    for (size_t i = 0; i < clips.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(
            array, (int)i, WrapperOrNull(dynamic_cast<AnimationClip*>(static_cast<Object*>(PPtr<Object>(clips[i].GetInstanceID())))));
    return array;
}

// RuntimeAnimatorController
MonoArray* RuntimeAnimatorController_Get_Custom_PropAnimationClips(ReadOnlyScriptingObjectOfType<RuntimeAnimatorController> self)
{
    RuntimeAnimatorController& controller = self.GetReference();
    // The array is built afresh for each read of the property, so scripts that need it often do
    // better to keep it, and writing to its elements does not change the controller.
    return AnimationClipsToScripting(controller.GetAnimationClips());
}

// AnimatorOverrideController
typedef ReadOnlyScriptingObjectOfType<AnimatorOverrideController> OverrideSelf;
// Used with GetPtr throughout, so a null clip is passed on as an empty reference and does not
// raise.
typedef ReadOnlyScriptingObjectOfType<AnimationClip> ClipArgument;

// Gives a managed override controller its native half. The receiver type is not the read-only one
// used elsewhere: at this point the wrapper has no native object yet, and this call connects one
// to it.
void AnimatorOverrideController_CUSTOM_Internal_CreateAnimationSet(ScriptingObjectOfType<AnimatorOverrideController> self)
{
    // The function does not delete this object and keeps no pointer to it. Once it has an ID and a
    // wrapper it lives on after the call as an engine object.
    AnimatorOverrideController* controller =
        ORVEX_NEW(AnimatorOverrideController, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // The steps from here run in a fixed order: the ID, the default state, the wrapper, then
    // awake. The other calls find objects by ID, so the object needs one before it can be used.
    Object::AllocateAndAssignInstanceID(controller);
    controller->Reset();
    // From here on the script object and the native one belong together. Before this line the
    // calls that need the native controller would find none behind the wrapper.
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), controller);
    // Awake comes last so that it sees a finished object with its ID, defaults and wrapper in
    // place. The flag says that the object was made from code and not read from a file.
    controller->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}
MonoObject* AnimatorOverrideController_Get_Custom_PropRuntimeAnimatorController(OverrideSelf self)
{
    AnimatorOverrideController& controller = self.GetReference();
    const int id = controller.GetAnimatorController().GetInstanceID();
    // The inner cast makes PPtr yield a pointer, which dynamic_cast needs. ID 0, an object that is
    // gone and an object of another class all come out as null.
    return WrapperOrNull(id != 0 ? dynamic_cast<RuntimeAnimatorController*>(static_cast<Object*>(PPtr<Object>(id))) : nullptr);
}
void AnimatorOverrideController_Set_Custom_PropRuntimeAnimatorController(OverrideSelf self, ObjectArgument base)
{
    AnimatorOverrideController& controller = self.GetReference();
    // The typed reference is built from the ID alone, so the object's class is not tested on the
    // way in. It is the getter's dynamic_cast that answers null for an object of another class.
    controller.SetAnimatorController(PPtr<RuntimeAnimatorController>(base.GetPtr() != nullptr ? base.GetPtr()->GetInstanceID() : 0));
}
MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClipByName(OverrideSelf self, MonoString* name, bool effective)
{
    AnimatorOverrideController& controller = self.GetReference();
    // The effective flag goes through unchanged, both here and in the lookup by clip, and the
    // controller decides what it selects. A clip that is not found becomes null.
    return WrapperOrNull(controller.GetClip(MonoStringToCpp(name), effective));
}
void AnimatorOverrideController_CUSTOM_Internal_SetClipByName(OverrideSelf self, MonoString* name, ClipArgument clip)
{
    AnimatorOverrideController& controller = self.GetReference();
    // The name picks the entry and the clip is its replacement. A null clip arrives at the
    // controller as an empty reference, and what that means for the entry is the controller's
    // decision.
    controller.SetClip(MonoStringToCpp(name), PPtr<AnimationClip>(clip.GetPtr()));
}
MonoObject* AnimatorOverrideController_CUSTOM_Internal_GetClip(OverrideSelf self, ClipArgument clip, bool effective)
{
    AnimatorOverrideController& controller = self.GetReference();
    return WrapperOrNull(controller.GetClip(PPtr<AnimationClip>(clip.GetPtr()), effective));
}
void AnimatorOverrideController_CUSTOM_Internal_SetClip(OverrideSelf self, ClipArgument original, ClipArgument replacement)
{
    AnimatorOverrideController& controller = self.GetReference();
    // The first clip is the key and the second its replacement. Both have the same type, so
    // swapping them would compile and change the wrong entry.
    controller.SetClip(PPtr<AnimationClip>(original.GetPtr()), PPtr<AnimationClip>(replacement.GetPtr()));
}
MonoArray* AnimatorOverrideController_CUSTOM_GetOriginalClips(OverrideSelf self)
{
    AnimatorOverrideController& controller = self.GetReference();
    return AnimationClipsToScripting(controller.GetOriginalClips());
}
MonoArray* AnimatorOverrideController_CUSTOM_GetOverrideClips(OverrideSelf self)
{
    AnimatorOverrideController& controller = self.GetReference();
    // The list is held in a local until the managed array has been built from it. Empty references
    // in it become null elements at their own positions.
    const RuntimeAnimatorController::AnimationClipVector clips = controller.GetOverrideClips();
    return AnimationClipsToScripting(clips);
}

// The single list of the Animator's calls: each entry pairs the managed name, without its
// namespace, with the function that serves it. It is expanded twice below, once for the names and
// once for the functions, so a name and its function cannot drift apart. To add a call, add an
// entry here and raise the count in the assertion.
#define ORVEX_ANIMATOR_BINDINGS(X)                                                                           \
    X("AnimatorClipInfo::ClipInstanceToScriptingObject", AnimatorClipInfo_CUSTOM_ClipInstanceToScriptingObject) \
    X("Animator::get_isOptimizable", Animator_Get_Custom_PropIsOptimizable)                                   \
    X("Animator::get_isHuman", Animator_Get_Custom_PropIsHuman)                                               \
    X("Animator::get_hasRootMotion", Animator_Get_Custom_PropHasRootMotion)                                   \
    X("Animator::get_isRootPositionOrRotationControlledByCurves",                                             \
      Animator_Get_Custom_PropIsRootPositionOrRotationControlledByCurves)                                     \
    X("Animator::get_humanScale", Animator_Get_Custom_PropHumanScale)                                         \
    X("Animator::get_deltaPosition", Animator_Get_Custom_PropDeltaPosition)                                   \
    X("Animator::get_deltaRotation", Animator_Get_Custom_PropDeltaRotation)                                   \
    X("Animator::get_velocity", Animator_Get_Custom_PropVelocity)                                             \
    X("Animator::get_angularVelocity", Animator_Get_Custom_PropAngularVelocity)                               \
    X("Animator::INTERNAL_get_rootPosition", Animator_CUSTOM_INTERNAL_get_rootPosition)                       \
    X("Animator::INTERNAL_set_rootPosition", Animator_CUSTOM_INTERNAL_set_rootPosition)                       \
    X("Animator::INTERNAL_get_rootRotation", Animator_CUSTOM_INTERNAL_get_rootRotation)                       \
    X("Animator::INTERNAL_set_rootRotation", Animator_CUSTOM_INTERNAL_set_rootRotation)                       \
    X("Animator::get_applyRootMotion", Animator_Get_Custom_PropApplyRootMotion)                               \
    X("Animator::set_applyRootMotion", Animator_Set_Custom_PropApplyRootMotion)                               \
    X("Animator::get_linearVelocityBlending", Animator_Get_Custom_PropLinearVelocityBlending)                 \
    X("Animator::set_linearVelocityBlending", Animator_Set_Custom_PropLinearVelocityBlending)                 \
    X("Animator::get_updateMode", Animator_Get_Custom_PropUpdateMode)                                         \
    X("Animator::set_updateMode", Animator_Set_Custom_PropUpdateMode)                                         \
    X("Animator::get_hasTransformHierarchy", Animator_Get_Custom_PropHasTransformHierarchy)                   \
    X("Animator::get_allowConstantClipSamplingOptimization",                                                  \
      Animator_Get_Custom_PropAllowConstantClipSamplingOptimization)                                          \
    X("Animator::set_allowConstantClipSamplingOptimization",                                                  \
      Animator_Set_Custom_PropAllowConstantClipSamplingOptimization)                                          \
    X("Animator::get_gravityWeight", Animator_Get_Custom_PropGravityWeight)                                   \
    X("Animator::INTERNAL_get_bodyPosition", Animator_CUSTOM_INTERNAL_get_bodyPosition)                       \
    X("Animator::INTERNAL_set_bodyPosition", Animator_CUSTOM_INTERNAL_set_bodyPosition)                       \
    X("Animator::INTERNAL_get_bodyRotation", Animator_CUSTOM_INTERNAL_get_bodyRotation)                       \
    X("Animator::INTERNAL_set_bodyRotation", Animator_CUSTOM_INTERNAL_set_bodyRotation)                       \
    X("Animator::GetIKPosition", Animator_CUSTOM_GetIKPosition)                                               \
    X("Animator::INTERNAL_CALL_SetIKPosition", Animator_CUSTOM_INTERNAL_CALL_SetIKPosition)                   \
    X("Animator::GetIKRotation", Animator_CUSTOM_GetIKRotation)                                               \
    X("Animator::INTERNAL_CALL_SetIKRotation", Animator_CUSTOM_INTERNAL_CALL_SetIKRotation)                   \
    X("Animator::GetIKPositionWeight", Animator_CUSTOM_GetIKPositionWeight)                                   \
    X("Animator::SetIKPositionWeight", Animator_CUSTOM_SetIKPositionWeight)                                   \
    X("Animator::GetIKRotationWeight", Animator_CUSTOM_GetIKRotationWeight)                                   \
    X("Animator::SetIKRotationWeight", Animator_CUSTOM_SetIKRotationWeight)                                   \
    X("Animator::GetIKHintPosition", Animator_CUSTOM_GetIKHintPosition)                                       \
    X("Animator::INTERNAL_CALL_SetIKHintPosition", Animator_CUSTOM_INTERNAL_CALL_SetIKHintPosition)           \
    X("Animator::GetIKHintPositionWeight", Animator_CUSTOM_GetIKHintPositionWeight)                           \
    X("Animator::SetIKHintPositionWeight", Animator_CUSTOM_SetIKHintPositionWeight)                           \
    X("Animator::INTERNAL_CALL_SetLookAtPosition", Animator_CUSTOM_INTERNAL_CALL_SetLookAtPosition)           \
    X("Animator::SetLookAtWeight", Animator_CUSTOM_SetLookAtWeight)                                           \
    X("Animator::GetBehaviour", Animator_CUSTOM_GetBehaviour)                                                 \
    X("Animator::GetBehaviours", Animator_CUSTOM_GetBehaviours)                                               \
    X("Animator::get_stabilizeFeet", Animator_Get_Custom_PropStabilizeFeet)                                   \
    X("Animator::set_stabilizeFeet", Animator_Set_Custom_PropStabilizeFeet)                                   \
    X("Animator::get_layerCount", Animator_Get_Custom_PropLayerCount)                                         \
    X("Animator::GetLayerName", Animator_CUSTOM_GetLayerName)                                                 \
    X("Animator::GetLayerIndex", Animator_CUSTOM_GetLayerIndex)                                               \
    X("Animator::GetLayerWeight", Animator_CUSTOM_GetLayerWeight)                                             \
    X("Animator::SetLayerWeight", Animator_CUSTOM_SetLayerWeight)                                             \
    X("Animator::GetCurrentAnimatorStateInfo", Animator_CUSTOM_GetCurrentAnimatorStateInfo)                   \
    X("Animator::GetNextAnimatorStateInfo", Animator_CUSTOM_GetNextAnimatorStateInfo)                         \
    X("Animator::GetAnimatorTransitionInfo", Animator_CUSTOM_GetAnimatorTransitionInfo)                       \
    X("Animator::GetCurrentAnimationClipState", Animator_CUSTOM_GetCurrentAnimationClipState)                 \
    X("Animator::GetNextAnimationClipState", Animator_CUSTOM_GetNextAnimationClipState)                       \
    X("Animator::IsInTransition", Animator_CUSTOM_IsInTransition)                                             \
    X("Animator::get_parameters", Animator_Get_Custom_PropParameters)                                         \
    X("Animator::get_feetPivotActive", Animator_Get_Custom_PropFeetPivotActive)                               \
    X("Animator::set_feetPivotActive", Animator_Set_Custom_PropFeetPivotActive)                               \
    X("Animator::get_pivotWeight", Animator_Get_Custom_PropPivotWeight)                                       \
    X("Animator::get_pivotPosition", Animator_Get_Custom_PropPivotPosition)                                   \
    X("Animator::INTERNAL_CALL_MatchTarget", Animator_CUSTOM_INTERNAL_CALL_MatchTarget)                       \
    X("Animator::InterruptMatchTarget", Animator_CUSTOM_InterruptMatchTarget)                                 \
    X("Animator::get_isMatchingTarget", Animator_Get_Custom_PropIsMatchingTarget)                             \
    X("Animator::get_speed", Animator_Get_Custom_PropSpeed)                                                   \
    X("Animator::set_speed", Animator_Set_Custom_PropSpeed)                                                   \
    X("Animator::CrossFade", Animator_CUSTOM_CrossFade)                                                       \
    X("Animator::Play", Animator_CUSTOM_Play)                                                                 \
    X("Animator::SetTarget", Animator_CUSTOM_SetTarget)                                                       \
    X("Animator::get_targetPosition", Animator_Get_Custom_PropTargetPosition)                                 \
    X("Animator::get_targetRotation", Animator_Get_Custom_PropTargetRotation)                                 \
    X("Animator::IsControlled", Animator_CUSTOM_IsControlled)                                                 \
    X("Animator::IsBoneTransform", Animator_CUSTOM_IsBoneTransform)                                           \
    X("Animator::get_avatarRoot", Animator_Get_Custom_PropAvatarRoot)                                         \
    X("Animator::GetBoneTransform", Animator_CUSTOM_GetBoneTransform)                                         \
    X("Animator::get_cullingMode", Animator_Get_Custom_PropCullingMode)                                       \
    X("Animator::set_cullingMode", Animator_Set_Custom_PropCullingMode)                                       \
    X("Animator::StartPlayback", Animator_CUSTOM_StartPlayback)                                               \
    X("Animator::StopPlayback", Animator_CUSTOM_StopPlayback)                                                 \
    X("Animator::get_playbackTime", Animator_Get_Custom_PropPlaybackTime)                                     \
    X("Animator::set_playbackTime", Animator_Set_Custom_PropPlaybackTime)                                     \
    X("Animator::StartRecording", Animator_CUSTOM_StartRecording)                                             \
    X("Animator::StopRecording", Animator_CUSTOM_StopRecording)                                               \
    X("Animator::get_recorderStartTime", Animator_Get_Custom_PropRecorderStartTime)                           \
    X("Animator::set_recorderStartTime", Animator_Set_Custom_PropRecorderStartTime)                           \
    X("Animator::get_recorderStopTime", Animator_Get_Custom_PropRecorderStopTime)                             \
    X("Animator::set_recorderStopTime", Animator_Set_Custom_PropRecorderStopTime)                             \
    X("Animator::get_recorderMode", Animator_Get_Custom_PropRecorderMode)                                     \
    X("Animator::get_runtimeAnimatorController", Animator_Get_Custom_PropRuntimeAnimatorController)           \
    X("Animator::set_runtimeAnimatorController", Animator_Set_Custom_PropRuntimeAnimatorController)           \
    X("Animator::HasState", Animator_CUSTOM_HasState)                                                         \
    X("Animator::StringToHash", Animator_CUSTOM_StringToHash)                                                 \
    X("Animator::get_avatar", Animator_Get_Custom_PropAvatar)                                                 \
    X("Animator::set_avatar", Animator_Set_Custom_PropAvatar)                                                 \
    X("Animator::GetStats", Animator_CUSTOM_GetStats)                                                         \
    X("Animator::SetFloatString", Animator_CUSTOM_SetFloatString)                                             \
    X("Animator::SetFloatID", Animator_CUSTOM_SetFloatID)                                                     \
    X("Animator::GetFloatString", Animator_CUSTOM_GetFloatString)                                             \
    X("Animator::GetFloatID", Animator_CUSTOM_GetFloatID)                                                     \
    X("Animator::SetBoolString", Animator_CUSTOM_SetBoolString)                                               \
    X("Animator::SetBoolID", Animator_CUSTOM_SetBoolID)                                                       \
    X("Animator::GetBoolString", Animator_CUSTOM_GetBoolString)                                               \
    X("Animator::GetBoolID", Animator_CUSTOM_GetBoolID)                                                       \
    X("Animator::SetIntegerString", Animator_CUSTOM_SetIntegerString)                                         \
    X("Animator::SetIntegerID", Animator_CUSTOM_SetIntegerID)                                                 \
    X("Animator::GetIntegerString", Animator_CUSTOM_GetIntegerString)                                         \
    X("Animator::GetIntegerID", Animator_CUSTOM_GetIntegerID)                                                 \
    X("Animator::SetTriggerString", Animator_CUSTOM_SetTriggerString)                                         \
    X("Animator::SetTriggerID", Animator_CUSTOM_SetTriggerID)                                                 \
    X("Animator::ResetTriggerString", Animator_CUSTOM_ResetTriggerString)                                     \
    X("Animator::ResetTriggerID", Animator_CUSTOM_ResetTriggerID)                                             \
    X("Animator::IsParameterControlledByCurveString", Animator_CUSTOM_IsParameterControlledByCurveString)     \
    X("Animator::IsParameterControlledByCurveID", Animator_CUSTOM_IsParameterControlledByCurveID)             \
    X("Animator::SetFloatStringDamp", Animator_CUSTOM_SetFloatStringDamp)                                     \
    X("Animator::SetFloatIDDamp", Animator_CUSTOM_SetFloatIDDamp)                                             \
    X("Animator::get_layersAffectMassCenter", Animator_Get_Custom_PropLayersAffectMassCenter)                 \
    X("Animator::set_layersAffectMassCenter", Animator_Set_Custom_PropLayersAffectMassCenter)                 \
    X("Animator::get_leftFeetBottomHeight", Animator_Get_Custom_PropLeftFeetBottomHeight)                     \
    X("Animator::get_rightFeetBottomHeight", Animator_Get_Custom_PropRightFeetBottomHeight)                   \
    X("Animator::Update", Animator_CUSTOM_Update)                                                             \
    X("Animator::Rebind", Animator_CUSTOM_Rebind)                                                             \
    X("Animator::ResolveHash", Animator_CUSTOM_ResolveHash)                                                   \
    X("Animator::get_isInManagerList", Animator_Get_Custom_PropIsInManagerList)                               \
    X("Animator::get_logWarnings", Animator_Get_Custom_PropLogWarnings)                                       \
    X("Animator::set_logWarnings", Animator_Set_Custom_PropLogWarnings)                                       \
    X("Animator::get_fireEvents", Animator_Get_Custom_PropFireEvents)                                         \
    X("Animator::set_fireEvents", Animator_Set_Custom_PropFireEvents)

// Adjacent string literals join, so the first entry becomes
// "OrvexEngine.AnimatorClipInfo::ClipInstanceToScriptingObject". The part before the double colon
// is namespace and class, and the part after it the method.
#define ORVEX_ANIMATOR_NAME(name, function) "OrvexEngine." name,
// The cast drops the function's signature, so the compiler cannot compare it with the managed
// declaration. A changed parameter or return type has to be changed on both sides by hand.
#define ORVEX_ANIMATOR_FUNCTION(name, function) (const void*)&function,
// The names are literals and live as long as the program, so a pointer to one stays valid after
// registration has returned.
const char* const s_AnimatorBindings_IcallNames[] = {ORVEX_ANIMATOR_BINDINGS(ORVEX_ANIMATOR_NAME)};
// Comes from the same list in the same order, so index i here serves the name at index i above.
const void* const s_AnimatorBindings_IcallFuncs[] = {ORVEX_ANIMATOR_BINDINGS(ORVEX_ANIMATOR_FUNCTION)};
#undef ORVEX_ANIMATOR_NAME
#undef ORVEX_ANIMATOR_FUNCTION
// Only the names are counted, which is enough because both tables come from one list. An entry
// added or dropped by accident stops the build here instead of showing up later as a missing call
// in a script.
static_assert(sizeof(s_AnimatorBindings_IcallNames) / sizeof(s_AnimatorBindings_IcallNames[0]) == 128,
              "the Animator's 128 calls");
} // namespace

// Only the clip list is registered for the base controller; the override controller's own calls
// have their own function below.
void ExportRuntimeAnimatorControllerBindings()
{
    RegisterInternalCall("OrvexEngine.RuntimeAnimatorController::get_animationClips",
                         (const void*)&RuntimeAnimatorController_Get_Custom_PropAnimationClips);
}

void ExportAnimatorBindings()
{
    // The bound comes from the names table and is used for both arrays, which holds as long as
    // both are expanded from the same list.
    for (size_t i = 0; i < sizeof(s_AnimatorBindings_IcallNames) / sizeof(s_AnimatorBindings_IcallNames[0]); ++i)
        RegisterInternalCall(s_AnimatorBindings_IcallNames[i], s_AnimatorBindings_IcallFuncs[i]);
}

void ExportAnimatorOverrideControllerBindings()
{
    // Nine calls, in this order.
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::Internal_CreateAnimationSet",
                         (const void*)&AnimatorOverrideController_CUSTOM_Internal_CreateAnimationSet);
    // Property accessors are registered under the names the C# compiler gives them, get_ or set_
    // before the property's name. A renamed managed property needs the string changed here too.
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::get_runtimeAnimatorController",
                         (const void*)&AnimatorOverrideController_Get_Custom_PropRuntimeAnimatorController);
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::set_runtimeAnimatorController",
                         (const void*)&AnimatorOverrideController_Set_Custom_PropRuntimeAnimatorController);
    // The lookup by name and the lookup by clip have different method names, as the registered
    // string carries no parameter types that could tell two overloads apart.
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::Internal_GetClipByName",
                         (const void*)&AnimatorOverrideController_CUSTOM_Internal_GetClipByName);
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::Internal_SetClipByName",
                         (const void*)&AnimatorOverrideController_CUSTOM_Internal_SetClipByName);
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::Internal_GetClip",
                         (const void*)&AnimatorOverrideController_CUSTOM_Internal_GetClip);
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::Internal_SetClip",
                         (const void*)&AnimatorOverrideController_CUSTOM_Internal_SetClip);
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::GetOriginalClips",
                         (const void*)&AnimatorOverrideController_CUSTOM_GetOriginalClips);
    RegisterInternalCall("OrvexEngine.AnimatorOverrideController::GetOverrideClips",
                         (const void*)&AnimatorOverrideController_CUSTOM_GetOverrideClips);
}

// The parameters are reached through the Animator's calls: nothing of their own to register.
void ExportAnimatorControllerParameterBindings()
{
}

namespace
{
typedef ReadOnlyScriptingObjectOfType<Orvex::GameObject> UtilityGameObjectArgument;

void AnimatorUtility_CUSTOM_OptimizeTransformHierarchy(UtilityGameObjectArgument go, MonoArray* exposedTransforms)
{
    // The object is required, so it is resolved before the array of paths is touched.
    Orvex::GameObject& object = go.GetReference();
    std::vector<std::string> exposed;
    const size_t count = ScriptingArrayLength(exposedTransforms);
    // Room for the full count is taken once. Null elements are skipped, so the vector may end up
    // shorter than the managed array.
    exposed.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // A null element names nothing to keep.
        MonoString* path = *static_cast<MonoString**>(scripting_array_element_ptr(exposedTransforms, i, sizeof(MonoString*)));
        // Skipping keeps a null from being converted to text. Three elements with a null in the
        // middle give two paths, which stay in their original order.
        if (path != nullptr)
            exposed.push_back(MonoStringToCpp(path));
    }
    // The count passed is that of the collected paths and not of the managed array, since the two
    // differ when nulls were skipped. The strings belong to the local vector, so the pointer is
    // good only until this function returns.
    OptimizeTransformHierarchy(object, exposed.data(), exposed.size());
}

// Takes no list of paths: the object alone says what is to be restored.
void AnimatorUtility_CUSTOM_DeoptimizeTransformHierarchy(UtilityGameObjectArgument go)
{
    DeoptimizeTransformHierarchy(go.GetReference());
}
} // namespace

// The utility's two calls are registered one by one and are not part of the Animator's table, so
// they do not count towards its 128.
void ExportAnimatorUtilityBindings()
{
    RegisterInternalCall("OrvexEngine.AnimatorUtility::OptimizeTransformHierarchy",
                         (const void*)&AnimatorUtility_CUSTOM_OptimizeTransformHierarchy);
    RegisterInternalCall("OrvexEngine.AnimatorUtility::DeoptimizeTransformHierarchy",
                         (const void*)&AnimatorUtility_CUSTOM_DeoptimizeTransformHierarchy);
}
