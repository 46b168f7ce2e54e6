/*
 * Converts animation events between the native record and the managed object, and calls the script
 * methods a fired event names. FireEvent walks the scripts of a game object, and AddEventArgument
 * picks the single argument from the type of the method's parameter. A method that takes the whole
 * event gets a managed object built by NewManagedAnimationEvent and filled by
 * AnimationEventToMono. Conversions in both directions read or write the object's memory directly,
 * so each one first asks ManagedLayoutMatches and gives up when the layouts differ.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/Animation/ManagedFieldLayout.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <cstddef>
#include <cstring>

namespace
{
// The managed field names and where MonoAnimationEvent keeps them.
const ManagedFieldOffset kFields[] = {
    {"m_Time", offsetof(MonoAnimationEvent, time)},
    {"m_FunctionName", offsetof(MonoAnimationEvent, functionName)},
    {"m_StringParameter", offsetof(MonoAnimationEvent, data)},
    {"m_ObjectReferenceParameter", offsetof(MonoAnimationEvent, objectReferenceParameter)},
    {"m_FloatParameter", offsetof(MonoAnimationEvent, floatParameter)},
    {"m_IntParameter", offsetof(MonoAnimationEvent, intParameter)},
    {"m_MessageOptions", offsetof(MonoAnimationEvent, messageOptions)},
    {"m_Source", offsetof(MonoAnimationEvent, source)},
    {"m_StateSender", offsetof(MonoAnimationEvent, stateSender)},
    {"m_AnimatorStateInfo", offsetof(MonoAnimationEvent, animatorStateInfo)},
    {"m_AnimatorClipInfo", offsetof(MonoAnimationEvent, animatorClipInstanceID)},
};

MonoClass* ManagedEventClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().animationEvent : nullptr;
}

// Whether the managed class lays its fields out as MonoAnimationEvent does; asked once per class.
bool ManagedLayoutMatches(MonoClass* klass)
{
    // Only the last class asked about is remembered; a different class runs the comparison again
    // and replaces it. A null class on the first call equals the initial s_Checked, so it returns
    // false without a comparison or a message.
    static MonoClass* s_Checked = nullptr;
    static bool s_Matches = false;
    if (klass == s_Checked)
        return s_Matches;
    s_Checked = klass;
    s_Matches = ManagedFieldsMatch(klass, kFields);
    if (klass != nullptr && !s_Matches)
        ErrorString("The managed AnimationEvent does not have the engine's layout; events cannot reach scripts.");
    return s_Matches;
}

// Skips the object header to reach the field data. The cast is meaningful only after
// ManagedLayoutMatches has accepted the object's class.
MonoAnimationEvent& Fields(MonoObject* managed)
{
    return *reinterpret_cast<MonoAnimationEvent*>(reinterpret_cast<char*>(managed) + sizeof(MonoObject));
}

// References inside a managed object are written through the barrier so the collector learns of
// them; a plain assignment would bypass it. The field must lie inside owner.
void StoreReference(MonoObject* owner, void* field, void* value)
{
    mono_gc_wbarrier_set_field(owner, field, static_cast<MonoObject*>(value));
}

const char kBadSignature[] = "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                             "parameters and the parameter can only be: string, float, int, enum, Object and "
                             "AnimationEvent.";

// The argument the method's parameter asks for; false for a signature events cannot call.
bool AddEventArgument(ScriptingMethodMono method, const AnimationEvent& event, ScriptingArguments& arguments)
{
    const int count = scripting_method_get_argument_count(method);
    // A method without parameters is callable as it stands: the argument list stays empty and the
    // result is still true.
    if (count == 0)
        return true;
    if (count != 1)
        return false;
    MonoClass* klass = scripting_class_from_type(scripting_method_get_nth_argumenttype(method, 0));
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    if (klass == nullptr)
        return false;
    // The basic types are compared by exact class, while object parameters also match by
    // inheritance. An enum has a class of its own, so it misses the int32 test and is caught
    // further down, taking the same intParameter.
    if (klass == common.floatSingle)
        arguments.AddFloat(event.floatParameter);
    else if (klass == common.int32)
        arguments.AddInt(event.intParameter);
    else if (klass == common.string)
        arguments.AddString(event.data);
    else if (klass == common.animationEvent)
        arguments.AddObject(NewManagedAnimationEvent(event));
    else if (klass == common.orvexEngineObject || scripting_class_is_subclass_of(klass, common.orvexEngineObject))
    {
        // Instance ID 0 means no object is referenced; the method is still called, with a null
        // argument.
        const int id = event.objectReferenceParameter.GetInstanceID();
        arguments.AddObject(id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr);
    }
    else if (scripting_class_is_enum(klass))
        arguments.AddEnum(event.intParameter);
    else
        return false;
    return true;
}
} // namespace

bool AnimationEventToMono(const AnimationEvent& event, MonoObject* managed)
{
    // Nothing has been written to the object when this returns false.
    if (managed == nullptr || !ManagedLayoutMatches(mono_object_get_class(managed)))
        return false;
    MonoAnimationEvent& fields = Fields(managed);
    fields.time = event.time;
    StoreReference(managed, &fields.functionName,
                   scripting_string_new(event.functionName.data(), (int)event.functionName.size()));
    StoreReference(managed, &fields.data, scripting_string_new(event.data.data(), (int)event.data.size()));
    const int id = event.objectReferenceParameter.GetInstanceID();
    StoreReference(managed, &fields.objectReferenceParameter,
                   id != 0 ? Scripting::GetScriptingWrapperForInstanceID(id) : nullptr);
    fields.floatParameter = event.floatParameter;
    fields.intParameter = event.intParameter;
    fields.messageOptions = event.messageOptions;
    // A legacy state takes precedence: with both pointers set the source is 1, with only the clip
    // info it is 2, with neither it is 0.
    fields.source = event.stateSender != nullptr ? 1 : event.animatorClipInfo != nullptr ? 2 : 0;
    // While no proxy function is registered the sender is stored as null, though source still says
    // 1.
    StoreReference(managed, &fields.stateSender,
                   event.stateSender != nullptr && g_AnimationStateToScriptingObject != nullptr
                       ? g_AnimationStateToScriptingObject(event.stateSender)
                       : nullptr);
    // The size comes from the destination, 7 values of 4 bytes, so 28 bytes are copied. Without
    // state info the field keeps what it held, which is why a new object has to start zeroed.
    if (event.animatorStateInfo != nullptr)
        memcpy(fields.animatorStateInfo, event.animatorStateInfo, sizeof(fields.animatorStateInfo));
    // The 8 bytes fill two neighbouring fields, animatorClipInstanceID and the animatorClipWeight
    // right after it, 4 bytes each.
    if (event.animatorClipInfo != nullptr)
        memcpy(&fields.animatorClipInstanceID, event.animatorClipInfo, 8);
    return true;
}

void AnimationEventFromMono(MonoObject* managed, AnimationEvent& event)
{
    if (managed == nullptr || !ManagedLayoutMatches(mono_object_get_class(managed)))
        return;
    const MonoAnimationEvent& fields = Fields(managed);
    event.time = fields.time;
    event.functionName = scripting_cpp_string_for(fields.functionName);
    event.data = scripting_cpp_string_for(fields.data);
    // The native object is reached through its managed wrapper; a null reference, or a wrapper
    // with no native object behind it, ends up as instance ID 0.
    Object* object = fields.objectReferenceParameter != nullptr
                         ? static_cast<Object*>(ScriptingWrapperCachedPtr(fields.objectReferenceParameter))
                         : nullptr;
    event.objectReferenceParameter = PPtr<Object>(object != nullptr ? object->GetInstanceID() : 0);
    event.floatParameter = fields.floatParameter;
    event.intParameter = fields.intParameter;
    event.messageOptions = fields.messageOptions;
}

MonoObject* NewManagedAnimationEvent(const AnimationEvent& event)
{
    MonoClass* klass = ManagedEventClass();
    if (klass == nullptr || !ManagedLayoutMatches(klass))
        return nullptr;
    // mono_object_new returns zeroed memory and runs no constructor, so fields that
    // AnimationEventToMono skips read as zero.
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    if (managed == nullptr || !AnimationEventToMono(event, managed))
        return nullptr;
    return managed;
}

// True means only that the game object was active: it is also returned when no script has the
// method or when its signature was refused.
bool FireEvent(const AnimationEvent& source, Orvex::Component& component, AnimationState* state,
               AnimatorStateInfo* stateInfo, AnimatorClipInfo* clipInfo)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    AnimationEvent event = source;
    // The count is read again on each pass, since a called method may change the component list.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != VudiDoverezor::GetClassIDStatic())
            continue;
        VudiDoverezor* behaviour = static_cast<VudiDoverezor*>(gameObject->GetComponentPtrAtIndex(i));
        MonoObject* instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        // Each script is searched by name separately, and one without the method is passed over
        // silently.
        const ScriptingMethodMono method = behaviour->FindMethod(event.functionName.c_str());
        if (method.method == nullptr)
            continue;
        // Set before the argument is built, because a managed event made there copies its sender,
        // state and clip data from these pointers.
        event.stateSender = state;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        ScriptingInvocation invocation(method);
        invocation.target = instance;
        invocation.logContextInstanceID = behaviour->GetInstanceID();
        // A refused signature is logged against this script only; the loop goes on to the next
        // one.
        if (!AddEventArgument(method, event, invocation.argumentList))
        {
            ErrorStringObject(Format(kBadSignature, event.functionName.c_str(), behaviour->GetScriptClassName().c_str()),
                              behaviour);
        }
        else
        {
            // The earlier setting is restored rather than simply cleared, so firing can nest. If a
            // called method fires another event, the inner call finds true and puts true back, and
            // only the outermost call returns to the initial value.
            const bool previous = GetDisableImmediateDestruction();
            SetDisableImmediateDestruction(true);
            MonoObject* returned = invocation.Invoke();
            SetDisableImmediateDestruction(previous);
            if (returned != nullptr)
                behaviour->HandleCoroutineReturnValue(method, returned);
        }
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
    return true;
}
