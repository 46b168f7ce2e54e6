// The behaviour's and the script component's internal calls: enabling, delayed and repeated calls
// by name (Invoke) and coroutines.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DelayedInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>

namespace
{
// Short name for the script component argument that nearly every call below takes as its self.
typedef ReadOnlyScriptingObjectOfType<VudiDoverezor> VudiDoverezorArgument;

bool Behaviour_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Behaviour> self)
{
    return self->GetEnabled();
}

void Behaviour_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Behaviour> self, bool value)
{
    self->SetEnabled(value);
}

// A live script component, else the argument exception with the message.
VudiDoverezor& LiveVudiDoverezor(VudiDoverezorArgument self, const char* message)
{
    Object* object = static_cast<Object*>(ScriptingWrapperCachedPtr(self.GetScriptingObject()));
    // The order matters: null is ruled out before the object is read, and the class is tested
    // last. The cached pointer carries no type, so only the class ID test justifies the downcast
    // in the return. That return also relies on the raise not coming back.
    if (object == nullptr || object->GetInstanceID() == 0 ||
        !Object::IsDerivedFromClassID(object->GetClassID(), VudiDoverezor::GetClassIDStatic()))
        Scripting::RaiseArgumentException("%s", message);
    return *static_cast<VudiDoverezor*>(object);
}

// Used for both ways of starting, by enumerator and by method name, so a script sees the same text
// for either.
const char* const kStartOnlyFromVudiDoverezor = "Coroutines can only be started from a VudiDoverezor";
const char* const kStopOnlyOnVudiDoverezor = "Coroutines can only be stopped on a VudiDoverezor";

// The managed constructor is bound as an internal call and so needs an entry, but there is no
// native work to do. The argument is a bare MonoObject, so nothing is resolved while the object is
// still being constructed.
void VudiDoverezor_CUSTOM_VudiDoverezor(MonoObject* self) {}

void VudiDoverezor_CUSTOM_Internal_CancelInvokeAll(VudiDoverezorArgument self)
{
    // The overload without a method name, which covers all pending calls of this component; the
    // named one is used by CancelInvoke below.
    CancelInvoke(self.GetReference());
}

bool VudiDoverezor_CUSTOM_Internal_IsInvokingAll(VudiDoverezorArgument self)
{
    return IsInvoking(self.GetReference());
}

void VudiDoverezor_CUSTOM_Invoke(VudiDoverezorArgument self, ICallString methodName, float time)
{
    // The final 0.0f is the repeat rate and is all that separates this from InvokeRepeating. With
    // a time of 2 the arguments are 2 and 0, and InvokeRepeating given a rate of 0 makes exactly
    // the same native call.
    InvokeDelayed(self.GetReference(), methodName, time, 0.0f);
}

void VudiDoverezor_CUSTOM_InvokeRepeating(VudiDoverezorArgument self, ICallString methodName, float time,
                                          float repeatRate)
{
    InvokeDelayed(self.GetReference(), methodName, time, repeatRate);
}

void VudiDoverezor_CUSTOM_CancelInvoke(VudiDoverezorArgument self, ICallString methodName)
{
    // The name limits the cancelling to one method. It is passed as the ICallString itself, with
    // no conversion here.
    CancelInvoke(self.GetReference(), methodName);
}

bool VudiDoverezor_CUSTOM_IsInvoking(VudiDoverezorArgument self, ICallString methodName)
{
    return IsInvoking(self.GetReference(), methodName);
}

MonoObject* VudiDoverezor_CUSTOM_StartCoroutine_Auto(VudiDoverezorArgument self, MonoObject* routine)
{
    // The routine is checked before the component. When both are bad, the script gets the null
    // exception and not the message about where coroutines can start.
    Scripting::RaiseIfNull(routine);
    return LiveVudiDoverezor(self, kStartOnlyFromVudiDoverezor).StartCoroutineManaged2(routine);
}

MonoObject* VudiDoverezor_CUSTOM_StartCoroutine(VudiDoverezorArgument self, ICallString methodName,
                                                MonoObject* value)
{
    // Tests the managed string itself, before it is converted to UTF-8 on the way to the native
    // call. The value argument is left unchecked, since a coroutine method may be started without
    // one.
    Scripting::RaiseIfNull(methodName.GetScriptingString());
    VudiDoverezor& behaviour = LiveVudiDoverezor(self, kStartOnlyFromVudiDoverezor);
    // The converted name is a temporary that lasts until StartCoroutineManaged returns, so the
    // pointer must not be stored beyond the call.
    return behaviour.StartCoroutineManaged(methodName.AsUTF8().c_str(), value);
}

void VudiDoverezor_CUSTOM_StopCoroutine(VudiDoverezorArgument self, ICallString methodName)
{
    // Stopping by name resolves the component through GetReference and not through
    // LiveVudiDoverezor, so kStopOnlyOnVudiDoverezor is not the message for this path.
    VudiDoverezor& behaviour = self.GetReference();
    behaviour.StopCoroutine(methodName.AsUTF8().c_str());
}

void VudiDoverezor_CUSTOM_StopCoroutineViaEnumerator_Auto(VudiDoverezorArgument self, MonoObject* routine)
{
    // Takes the enumerator that was started, not the object StartCoroutine returned; the next
    // function handles that object. Null is refused before the component is examined.
    Scripting::RaiseIfNull(routine);
    LiveVudiDoverezor(self, kStopOnlyOnVudiDoverezor).StopCoroutineFromEnumeratorManaged(routine);
}

void VudiDoverezor_CUSTOM_StopCoroutine_Auto(VudiDoverezorArgument self, MonoObject* routine)
{
    // The null test falls on the native coroutine taken from the managed object, not on the
    // managed object itself. A wrapper that holds no native coroutine is therefore refused in the
    // same way.
    Coroutine* coroutine = GetNativeCoroutine(routine);
    Scripting::RaiseIfNull(coroutine);
    LiveVudiDoverezor(self, kStopOnlyOnVudiDoverezor).StopCoroutineManaged(coroutine);
}

void VudiDoverezor_CUSTOM_StopAllCoroutines(VudiDoverezorArgument self)
{
    // Needs no routine or name, so the component is the only thing resolved.
    self->StopAllCoroutines();
}

bool VudiDoverezor_Get_Custom_PropUseGUILayout(VudiDoverezorArgument self)
{
    return self->GetUseGUILayout();
}

void VudiDoverezor_Set_Custom_PropUseGUILayout(VudiDoverezorArgument self, bool value)
{
    self->SetUseGUILayout(value);
}

// Pairs by position with the function table below. The first entry is the constructor, spelled
// .ctor as the runtime names instance constructors.
const char* const s_OrvexEngineVudiDoverezor_IcallNames[] = {
    "OrvexEngine.VudiDoverezor::.ctor",
    "OrvexEngine.VudiDoverezor::Internal_CancelInvokeAll",
    "OrvexEngine.VudiDoverezor::Internal_IsInvokingAll",
    "OrvexEngine.VudiDoverezor::Invoke",
    "OrvexEngine.VudiDoverezor::InvokeRepeating",
    "OrvexEngine.VudiDoverezor::CancelInvoke",
    "OrvexEngine.VudiDoverezor::IsInvoking",
    "OrvexEngine.VudiDoverezor::StartCoroutine_Auto",
    "OrvexEngine.VudiDoverezor::StartCoroutine",
    "OrvexEngine.VudiDoverezor::StopCoroutine",
    "OrvexEngine.VudiDoverezor::StopCoroutineViaEnumerator_Auto",
    "OrvexEngine.VudiDoverezor::StopCoroutine_Auto",
    "OrvexEngine.VudiDoverezor::StopAllCoroutines",
    "OrvexEngine.VudiDoverezor::get_useGUILayout",
    "OrvexEngine.VudiDoverezor::set_useGUILayout",
    nullptr,
};

// Row order must follow the names exactly. Invoke and InvokeRepeating, or the Stop variants, would
// still compile if swapped, because the casts erase their types.
const void* const s_OrvexEngineVudiDoverezor_IcallFuncs[] = {
    (const void*)&VudiDoverezor_CUSTOM_VudiDoverezor,
    (const void*)&VudiDoverezor_CUSTOM_Internal_CancelInvokeAll,
    (const void*)&VudiDoverezor_CUSTOM_Internal_IsInvokingAll,
    (const void*)&VudiDoverezor_CUSTOM_Invoke,
    (const void*)&VudiDoverezor_CUSTOM_InvokeRepeating,
    (const void*)&VudiDoverezor_CUSTOM_CancelInvoke,
    (const void*)&VudiDoverezor_CUSTOM_IsInvoking,
    (const void*)&VudiDoverezor_CUSTOM_StartCoroutine_Auto,
    (const void*)&VudiDoverezor_CUSTOM_StartCoroutine,
    (const void*)&VudiDoverezor_CUSTOM_StopCoroutine,
    (const void*)&VudiDoverezor_CUSTOM_StopCoroutineViaEnumerator_Auto,
    (const void*)&VudiDoverezor_CUSTOM_StopCoroutine_Auto,
    (const void*)&VudiDoverezor_CUSTOM_StopAllCoroutines,
    (const void*)&VudiDoverezor_Get_Custom_PropUseGUILayout,
    (const void*)&VudiDoverezor_Set_Custom_PropUseGUILayout,
};
// Fifteen functions need sixteen names, counting the null. A row added to one table alone stops
// the build here.
static_assert(sizeof(s_OrvexEngineVudiDoverezor_IcallNames) / sizeof(s_OrvexEngineVudiDoverezor_IcallNames[0]) ==
                  sizeof(s_OrvexEngineVudiDoverezor_IcallFuncs) / sizeof(s_OrvexEngineVudiDoverezor_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
} // namespace

// Only two calls belong to Behaviour, so each is registered directly with its name beside its
// function and no parallel tables have to be kept in step.
void ExportOrvexEngineBehaviour()
{
    RegisterInternalCall("OrvexEngine.Behaviour::get_enabled",
                         (const void*)&Behaviour_Get_Custom_PropEnabled);
    RegisterInternalCall("OrvexEngine.Behaviour::set_enabled",
                         (const void*)&Behaviour_Set_Custom_PropEnabled);
}

void ExportOrvexEngineVudiDoverezor()
{
    // Hands over both tables with the function count, which leaves out the terminating null.
    RegisterInternalCalls(s_OrvexEngineVudiDoverezor_IcallNames, s_OrvexEngineVudiDoverezor_IcallFuncs,
                          sizeof(s_OrvexEngineVudiDoverezor_IcallFuncs) /
                              sizeof(s_OrvexEngineVudiDoverezor_IcallFuncs[0]));
}
