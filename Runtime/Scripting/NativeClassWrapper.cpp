#include "Runtime/Scripting/NativeClassWrapper.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

void** NativeWrapperPointerSlot(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(wrapper);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & 0x10) != 0) // static
            continue;
        return reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + mono_field_get_offset(field));
    }
    return nullptr;
}

namespace
{
// A curve without keys; the keys argument of the managed constructor is not used by it.
void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoObject* /*keys*/)
{
    if (void** slot = NativeWrapperPointerSlot(self))
        *slot = ORVEX_NEW(AnimationCurveTpl<float>, kMemAnimation)(kMemAnimation);
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    AnimationCurveTpl<float>* curve = static_cast<AnimationCurveTpl<float>*>(*slot);
    ORVEX_DELETE(curve, kMemAnimation);
    *slot = nullptr;
}
} // namespace

void ExportAnimationCurveBindings()
{
    RegisterInternalCall("OrvexEngine.AnimationCurve::Init", (const void*)&AnimationCurve_CUSTOM_Init);
    RegisterInternalCall("OrvexEngine.AnimationCurve::Cleanup", (const void*)&AnimationCurve_CUSTOM_Cleanup);
}
