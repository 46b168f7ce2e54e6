#pragma once

// Interned shader property names and shader tag words. Both registries are process-wide and are
// written from the main thread and the loading thread, so every registration (and every read of
// the name list) holds the registry mutex below.

#include "Runtime/Utilities/Types.h"

#include <string>

class Mutex;

namespace Glintwork
{
// A shader property name as its interned index; -1 until Init. Ordinary names count up from 0 in
// order of first interning; built-in parameter names carry their kind in the two top bits (01
// vector, 10 matrix, 11 texture) and their table number below. Ordered as signed integers.
struct FastPropertyName
{
    int index = -1;

    // Interns name and keeps its index.
    void Init(const char* name);
    // The interned text; "<noninit>" for -1 and for indices the registry never handed out.
    const char* GetName() const;
    // The interned name whose 28-bit hash is hash (the last in byte order when several are),
    // else -1.
    void InitBy28BitHash(UInt32 hash);

    bool IsValid() const { return index != -1; }
    // Tagged built-in parameter (a vector, matrix or texture of the device's tables).
    bool IsBuiltin() const { return (UInt32)index >= 0x40000000u && index != -1; }
    // The table number of a built-in.
    int BuiltinIndex() const { return index & 0x3FFFFFFF; }

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }
};

// The low 28 bits of the name's CRC-32: what animation bindings store instead of the text.
UInt32 GenerateFastPropertyName28BitHash(const char* name);
// Frees the name registry; nothing may be interned afterwards.
void CleanupFastPropertyNames();

// The dense identifier of a tag word, letter case ignored; new words get the next one.
int GetShaderTagID(const std::string& text);
// The first spelling registered for id, or "<unknown tag>".
const char* GetShaderTagName(int id);
// Forgets every tag word (shader-runtime shutdown).
void CleanupShaderTags();

// Serialises registrations of property names, tags and keywords (main and loading threads).
Mutex& GetShaderNameRegistryMutex();
} // namespace Glintwork
