#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"

namespace
{
void Gradient_CUSTOM_Init(MonoObject* self)
{
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = ORVEX_NEW(GradientNEW, kMemDefault)();
}

void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    GradientNEW* gradient = static_cast<GradientNEW*>(*slot);
    ORVEX_DELETE(gradient, kMemDefault);
    *slot = nullptr;
}
} // namespace

void ExportGradientBindings()
{
    RunStandInBindingRegistrar("ExportGradientBindings");
    RegisterInternalCall("OrvexEngine.Gradient::Init", (const void*)&Gradient_CUSTOM_Init);
    RegisterInternalCall("OrvexEngine.Gradient::Cleanup", (const void*)&Gradient_CUSTOM_Cleanup);
}
