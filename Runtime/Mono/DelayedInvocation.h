#pragma once

// A script's requests to have one of its own methods called by name later, once or repeatedly:
// entries of the delayed-call manager on the script component (mode 3), the method name as their
// user data. Main thread.

class VudiDoverezor;
class ICallString;

// Raises a managed exception, queuing nothing, when the repeat rate is neither 0 nor above 0.00001.
void InvokeDelayed(VudiDoverezor& behaviour, ICallString& methodName, float delay, float repeatRate);
// Removes the component's pending invocations of exactly that name (case-sensitive).
void CancelInvoke(VudiDoverezor& behaviour, ICallString& methodName);
void CancelInvoke(VudiDoverezor& behaviour);
bool IsInvoking(VudiDoverezor& behaviour, ICallString& methodName);
bool IsInvoking(VudiDoverezor& behaviour);
