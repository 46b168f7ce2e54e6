#pragma once

// Managed classes that wrap a native value (styles, offsets, gradients, curves) keep the native
// instance's address in their first instance field. Its offset comes from the runtime, so the
// layout holds for 64-bit objects as well.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

// The slot of the native pointer in wrapper; null for null and for a class without instance fields.
void** NativeWrapperPointerSlot(MonoObject* wrapper);

template <class T> T* GetNativeWrapperPointer(MonoObject* wrapper)
{
    void** slot = NativeWrapperPointerSlot(wrapper);
    return slot != nullptr ? static_cast<T*>(*slot) : nullptr;
}

// The AnimationCurve calls. The animation module's own registrar cannot reach the runtime from the
// object-model library, so the host registers them after the modules' registrars.
void ExportAnimationCurveBindings();
