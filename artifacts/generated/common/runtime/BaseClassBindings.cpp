// The base-class module's internal calls: so far the release of a coroutine's managed handle; its
// layer, system, scriptable-object, resource and profiler calls come with the utility bindings.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// The coroutine's handle, released by its finalizer.
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::CleanupCoroutineGC(GetNativeCoroutine(self));
}
} // namespace

void ExportBaseClass()
{
    RegisterInternalCall("OrvexEngine.Coroutine::ReleaseCoroutine",
                         (const void*)&Coroutine_CUSTOM_ReleaseCoroutine);
}
