#include "Runtime/Animation/ManagedFieldLayout.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

bool ManagedFieldsMatch(MonoClass* klass, const ManagedFieldOffset* fields, size_t count)
{
    if (klass == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        MonoClassField* managed = mono_class_get_field_from_name(klass, fields[i].name);
        if (managed == nullptr ||
            (size_t)mono_field_get_offset(managed) != sizeof(MonoObject) + fields[i].offset)
            return false;
    }
    return true;
}
