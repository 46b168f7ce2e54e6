#pragma once

// The records that scripts and the engine share in place (animation events, human descriptions)
// mirror managed classes; before the first use each class is checked for the mirror's layout.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstddef>

struct ManagedFieldOffset
{
    const char* name;
    size_t offset; // in the field data, after the object header
};

// Every named field exists at its offset; false for a null class.
bool ManagedFieldsMatch(MonoClass* klass, const ManagedFieldOffset* fields, size_t count);
template <size_t N> bool ManagedFieldsMatch(MonoClass* klass, const ManagedFieldOffset (&fields)[N])
{
    return ManagedFieldsMatch(klass, fields, N);
}
