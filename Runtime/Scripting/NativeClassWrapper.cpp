#include "Runtime/Scripting/NativeClassWrapper.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
// The offset of a class's own first instance field; -1 without one.
int OwnFirstInstanceFieldOffset(MonoClass* klass)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & 0x10) != 0) // static
            continue;
        return (int)mono_field_get_offset(field);
    }
    return -1;
}

// The first instance field of the object as laid out: the one declared by the base-most class
// that declares any, since a derived class (an asset bundle request of an asynchronous operation)
// lists only its own fields. -1 without one.
int FirstInstanceFieldOffset(MonoClass* klass)
{
    int offset = -1;
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        const int own = OwnFirstInstanceFieldOffset(c);
        if (own >= 0)
            offset = own;
    }
    return offset;
}
} // namespace

__thread NativeWrapperClassCache t_NativeWrapperClass = {nullptr, -1};

void** NativeWrapperPointerSlotSlow(MonoObject* wrapper)
{
    NativeWrapperClassCache& last = t_NativeWrapperClass;
    last.vtable = *reinterpret_cast<void* const*>(wrapper);
    last.offset = FirstInstanceFieldOffset(mono_object_get_class(wrapper));
    return last.offset >= 0 ? reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + last.offset)
                            : nullptr;
}
