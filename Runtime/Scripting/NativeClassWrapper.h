#pragma once

// Managed classes that wrap a native value (styles, offsets, gradients, curves) keep the native
// instance's address in their first instance field. Its offset comes from the runtime, so the
// layout holds for 64-bit objects as well.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

// Calls on one kind of wrapper come in runs (a script setting a block's values, say): the last
// class's offset saves walking its fields on every call. It is keyed by the object's first word,
// its class's table in the domain, which is read without calling into the runtime. Per thread, so
// it needs no lock; plain initial data, so reading it needs no initialisation guard.
struct NativeWrapperClassCache
{
    const void* vtable;
    int offset; // -1 for a class without instance fields
};
extern __thread NativeWrapperClassCache t_NativeWrapperClass;

// Another class than the cached one: finds its offset and caches it.
void** NativeWrapperPointerSlotSlow(MonoObject* wrapper);

// The slot of the native pointer in wrapper; null for null and for a class without instance fields.
// Inline, since handle calls are short and this is most of their own work.
inline void** NativeWrapperPointerSlot(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    const NativeWrapperClassCache& last = t_NativeWrapperClass;
    if (*reinterpret_cast<void* const*>(wrapper) != last.vtable)
        return NativeWrapperPointerSlotSlow(wrapper);
    return last.offset >= 0 ? reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + last.offset)
                            : nullptr;
}

template <class T> T* GetNativeWrapperPointer(MonoObject* wrapper)
{
    void** slot = NativeWrapperPointerSlot(wrapper);
    return slot != nullptr ? static_cast<T*>(*slot) : nullptr;
}
