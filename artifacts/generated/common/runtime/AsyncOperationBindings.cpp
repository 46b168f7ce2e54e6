// The background operation's handle: the managed object holds one reference on the engine's
// operation, given back by its finalizer.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

// Wraps an engine operation in a new managed object and passes the caller's reference to it: the
// pointer goes into the wrapper's native slot, where the property calls below find it through
// their self argument and InternalDestroy later releases it. After this call the caller must not
// release the operation, whether a wrapper or null comes back. A null operation gives null.
MonoObject* ScriptingAsyncOperationFor(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoObject* wrapper =
        manager != nullptr ? scripting_object_new(manager->GetCommonClasses().asyncOperation) : nullptr;
    // Without a scripting manager the wrapper is still null here, so the one slot check below
    // covers that case together with an object that could not be made.
    void** slot = NativeWrapperPointerSlot(wrapper);
    if (slot == nullptr)
    {
        // No wrapper took the reference, so no finalizer will give it back; it has to be released
        // here or the operation would leak.
        operation->Release();
        return nullptr;
    }
    *slot = operation;
    return wrapper;
}

namespace
{
typedef ScriptingObjectWithIntPtrField<AsyncOperation> AsyncOperationArgument;

// Cleared as it is released, so a second call (or a finalizer after a failed construction) does
// nothing.
void AsyncOperation_CUSTOM_InternalDestroy(AsyncOperationArgument self)
{
    void** slot = NativeWrapperPointerSlot(self.GetScriptingObject());
    if (slot == nullptr || *slot == nullptr)
        return;
    // The pointer is copied out and the slot emptied before Release, so the managed object no
    // longer points at an operation that Release may destroy.
    AsyncOperation* operation = static_cast<AsyncOperation*>(*slot);
    *slot = nullptr;
    operation->Release();
}

bool AsyncOperation_Get_Custom_PropIsDone(AsyncOperationArgument self)
{
    return self->IsDone();
}

float AsyncOperation_Get_Custom_PropProgress(AsyncOperationArgument self)
{
    return self->GetProgress();
}

int AsyncOperation_Get_Custom_PropPriority(AsyncOperationArgument self)
{
    return self->GetPriority();
}

void AsyncOperation_Set_Custom_PropPriority(AsyncOperationArgument self, int priority)
{
    // Self is resolved before the value is looked at. A negative priority is then reported and
    // clamped, not rejected: -5 logs the error and stores 0, while 0 itself is stored silently.
    AsyncOperation& operation = self.GetReference();
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}

bool AsyncOperation_Get_Custom_PropAllowSceneActivation(AsyncOperationArgument self)
{
    return self->GetAllowSceneActivation();
}

void AsyncOperation_Set_Custom_PropAllowSceneActivation(AsyncOperationArgument self, bool allow)
{
    self->SetAllowSceneActivation(allow);
}
} // namespace

void ExportOrvexEngineAsyncOperation()
{
    RegisterInternalCall("OrvexEngine.AsyncOperation::InternalDestroy",
                         (const void*)&AsyncOperation_CUSTOM_InternalDestroy);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_isDone",
                         (const void*)&AsyncOperation_Get_Custom_PropIsDone);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_progress",
                         (const void*)&AsyncOperation_Get_Custom_PropProgress);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_priority",
                         (const void*)&AsyncOperation_Get_Custom_PropPriority);
    RegisterInternalCall("OrvexEngine.AsyncOperation::set_priority",
                         (const void*)&AsyncOperation_Set_Custom_PropPriority);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_allowSceneActivation",
                         (const void*)&AsyncOperation_Get_Custom_PropAllowSceneActivation);
    RegisterInternalCall("OrvexEngine.AsyncOperation::set_allowSceneActivation",
                         (const void*)&AsyncOperation_Set_Custom_PropAllowSceneActivation);
}
