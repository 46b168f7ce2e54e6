/*
 * Queues, cancels and looks up by-name method calls of a script component as entries of the
 * delayed-call manager. Each entry carries the same callback, ForwardInvokeDelayed, by which the
 * cancel and query functions pick these entries out of the manager, and a heap copy of the method
 * name as its user data. ShouldCancelInvoke compares that copy with the requested name.
 */
#include "Runtime/Mono/DelayedInvocation.h"

#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/ICallString.h"

#include <cstring>

namespace
{
const int kInvokeMode = DelayedCallManager::kDelayedCallFixedPass | DelayedCallManager::kDelayedCallFramePass;

void ForwardInvokeDelayed(Object* object, void* name)
{
    static_cast<VudiDoverezor*>(object)->CallMethodInactive(static_cast<const char*>(name));
}

// The name was allocated by mono_string_to_utf8, so it has to go back through mono_free and not
// free or delete.
void ForwardInvokeDelayedCleanup(void* name)
{
    mono_free(name);
}

bool ShouldCancelInvoke(void* callUserData, void* cancelUserData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(cancelUserData)) == 0;
}
} // namespace

// The rate test is written as a negation so that NaN, which fails both comparisons, raises as
// well. 0 and 0.5 pass; -1 and 0.00001f itself raise.
void InvokeDelayed(VudiDoverezor& behaviour, ICallString& methodName, float delay, float repeatRate)
{
    // Checked before the name is copied: the raise does not return, the copy would be lost.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        Scripting::RaiseMonoException("Invoke repeat rate has to be larger than 0.00001F)");
    // A null name names no method; an entry without a name could not be matched by name either.
    if (methodName.IsNull())
        return;
    char* name = mono_string_to_utf8(methodName.str);
    CallDelayed(ForwardInvokeDelayed, PPtr<Object>(&behaviour), delay, name, repeatRate,
                ForwardInvokeDelayedCleanup, kInvokeMode);
}

void CancelInvoke(VudiDoverezor& behaviour, ICallString& methodName)
{
    const std::string name = methodName.AsUTF8();
    // The cast only drops const: ShouldCancelInvoke reads the name and keeps no pointer to the
    // local string.
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(&behaviour), ForwardInvokeDelayed, ShouldCancelInvoke,
                                              (void*)name.c_str());
}

void CancelInvoke(VudiDoverezor& behaviour)
{
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(&behaviour), ForwardInvokeDelayed, nullptr, nullptr);
}

bool IsInvoking(VudiDoverezor& behaviour, ICallString& methodName)
{
    const std::string name = methodName.AsUTF8();
    return GetDelayedCallManager().HasDelayedCall(PPtr<Object>(&behaviour), ForwardInvokeDelayed,
                                                  ShouldCancelInvoke, (void*)name.c_str());
}

bool IsInvoking(VudiDoverezor& behaviour)
{
    return GetDelayedCallManager().HasDelayedCall(PPtr<Object>(&behaviour), ForwardInvokeDelayed, nullptr,
                                                  nullptr);
}
