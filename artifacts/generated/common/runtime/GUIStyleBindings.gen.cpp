#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/NativeClassWrapper.h"

namespace
{
template <class T> void InitNative(MonoObject* self)
{
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = ORVEX_NEW(T, kMemDefault)();
}

template <class T> void CleanupNative(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    T* native = static_cast<T*>(*slot);
    ORVEX_DELETE(native, kMemDefault);
    *slot = nullptr;
}

void GUIStyle_CUSTOM_Init(MonoObject* self)
{
    InitNative<GUIStyle>(self);
}
void GUIStyle_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<GUIStyle>(self);
}
void RectOffset_CUSTOM_Init(MonoObject* self)
{
    InitNative<RectOffset>(self);
}
void RectOffset_CUSTOM_Cleanup(MonoObject* self)
{
    CleanupNative<RectOffset>(self);
}
} // namespace

void ExportGUIStyleBindings()
{
    RunStandInBindingRegistrar("ExportGUIStyleBindings");
    RegisterInternalCall("OrvexEngine.GUIStyle::Init", (const void*)&GUIStyle_CUSTOM_Init);
    RegisterInternalCall("OrvexEngine.GUIStyle::Cleanup", (const void*)&GUIStyle_CUSTOM_Cleanup);
    RegisterInternalCall("OrvexEngine.RectOffset::Init", (const void*)&RectOffset_CUSTOM_Init);
    RegisterInternalCall("OrvexEngine.RectOffset::Cleanup", (const void*)&RectOffset_CUSTOM_Cleanup);
}
