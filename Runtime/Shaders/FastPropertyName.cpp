/*
 * Turns shader property names and tag words into integers that compare faster than text, and turns
 * the integers back into text. Init looks a name up in a sorted map and, on a miss, stores a
 * private copy under a tagged built-in number or the next ordinary index; GetName goes back
 * through the built-in tables or the index array. Tag words have their own map and numbering. One
 * mutex guards both registries, and the numbers hold only within the running process, until the
 * matching cleanup.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <map>

namespace Glintwork
{
namespace
{
// Compares the text, letter case included; the default order for these keys would compare
// addresses, and equal names in two buffers would get two indices.
struct CStringCompare
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
// Makes "Opaque" and "opaque" one key, so both share an identifier.
struct compare_string_insensitive
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return StrICmp(a.c_str(), b.c_str()) < 0;
    }
};

typedef std::map<const char*, int, CStringCompare> FastPropertyMap;

// All three guarded by GetShaderNameRegistryMutex(). The map owns its key copies; the index array
// points at the same copies for ordinary names.
FastPropertyMap* gFastPropertyMap = nullptr;
dynamic_array<const char*>* gFastPropertyIndexArray = nullptr;
// Init raises this together with one push onto the index array, so an ordinary index is also the
// position of its text there.
int gFastPropertyFreeIndex = 0;

typedef std::map<std::string, int, compare_string_insensitive> ShaderTagMap;
ShaderTagMap& GetShaderTagMap()
{
    static ShaderTagMap* s_ShaderTagIDs = new ShaderTagMap();
    return *s_ShaderTagIDs;
}

const char* const kNonInit = "<noninit>";

char* CopyName(const char* name)
{
    const size_t length = strlen(name) + 1;
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemShader, length));
    memcpy(copy, name, length);
    return copy;
}
} // namespace

Mutex& GetShaderNameRegistryMutex()
{
    // Created on first use and never deleted, so static initialisers and late shutdown code find a
    // live mutex.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

void FastPropertyName::Init(const char* name)
{
    AutoLock lock(GetShaderNameRegistryMutex());
    if (gFastPropertyMap == nullptr)
    {
        InitializeBuiltinShaderParamNames();
        gFastPropertyMap = new FastPropertyMap();
        gFastPropertyIndexArray = new dynamic_array<const char*>(kMemDynamicArray);
    }
    FastPropertyMap::const_iterator found = gFastPropertyMap->find(name);
    if (found != gFastPropertyMap->end())
    {
        index = found->second;
        return;
    }
    char* copy = CopyName(name);
    int builtin = -1;
    // A built-in gets its kind bits plus its table number and takes no ordinary index: vector 69
    // becomes 0x40000045.
    if (IsVectorBuiltinParam(copy, &builtin))
        index = (int)(kBuiltinPropertyNameVector | (UInt32)builtin);
    else if (IsMatrixBuiltinParam(copy, &builtin))
        index = (int)(kBuiltinPropertyNameMatrix | (UInt32)builtin);
    else if (IsTexEnvBuiltinParam(copy, &builtin))
        index = (int)(kBuiltinPropertyNameTexEnv | (UInt32)builtin);
    else
    {
        index = gFastPropertyFreeIndex++;
        gFastPropertyIndexArray->push_back(copy);
    }
    // Built-ins go in as well, so a repeated Init ends at the lookup and the cleanup finds their
    // copies too.
    gFastPropertyMap->insert(FastPropertyMap::value_type(copy, index));
}

const char* FastPropertyName::GetName() const
{
    // -1 has both top bits set, like a texture built-in, so it is answered before the kind is
    // examined.
    if (index == -1)
        return kNonInit;
    // A tagged number past its table was never handed out.
    const int number = BuiltinIndex();
    switch ((UInt32)index & kBuiltinPropertyNameMask)
    {
    case kBuiltinPropertyNameVector:
        return number < kShaderVecNameCount ? GetBuiltinVectorParamName(number) : kNonInit;
    case kBuiltinPropertyNameMatrix:
        return number < kShaderMatNameCount ? GetBuiltinMatrixParamName(number) : kNonInit;
    case kBuiltinPropertyNameTexEnv:
        return number < kShaderTexEnvNameCount ? GetBuiltinTexEnvParamName(number) : kNonInit;
    default:
        break;
    }
    // Needed for ordinary names because an Init on another thread may be growing the array.
    AutoLock lock(GetShaderNameRegistryMutex());
    if (gFastPropertyIndexArray == nullptr || (size_t)index >= gFastPropertyIndexArray->size())
        return kNonInit;
    // The copy lives until the registry is cleaned up.
    return (*gFastPropertyIndexArray)[(size_t)index];
}

UInt32 GenerateFastPropertyName28BitHash(const char* name)
{
    const UInt32 crc = CRCDone(CRCFeed(CRCBegin(), reinterpret_cast<const UInt8*>(name), strlen(name)));
    // Drops the top four bits: a CRC of 0xCBF43926 becomes 0x0BF43926.
    return crc & 0x0FFFFFFFu;
}

// Searches only names already interned and adds none. It hashes the whole registry under the lock,
// so the cost grows with the number of names.
void FastPropertyName::InitBy28BitHash(UInt32 hash)
{
    index = -1;
    AutoLock lock(GetShaderNameRegistryMutex());
    if (gFastPropertyMap == nullptr)
        return;
    // No early exit: of names sharing a hash, the last in text order wins.
    for (FastPropertyMap::const_iterator it = gFastPropertyMap->begin(); it != gFastPropertyMap->end(); ++it)
        if (GenerateFastPropertyName28BitHash(it->first) == hash)
            index = it->second;
}

void CleanupFastPropertyNames()
{
    {
        AutoLock lock(GetShaderNameRegistryMutex());
        if (gFastPropertyMap == nullptr)
            return;
        // The index array holds the same pointers, so freeing through it as well would free
        // ordinary names twice. Deleting the map afterwards is fine, since its destruction
        // compares no keys.
        for (FastPropertyMap::iterator it = gFastPropertyMap->begin(); it != gFastPropertyMap->end(); ++it)
            ORVEX_FREE(kMemShader, const_cast<char*>(it->first));
        delete gFastPropertyMap;
        gFastPropertyMap = nullptr;
        delete gFastPropertyIndexArray;
        gFastPropertyIndexArray = nullptr;
    }
    CleanupBuiltinShaderParamNames();
}

int GetShaderTagID(const std::string& text)
{
    AutoLock lock(GetShaderNameRegistryMutex());
    ShaderTagMap& tags = GetShaderTagMap();
    ShaderTagMap::const_iterator found = tags.find(text);
    if (found != tags.end())
        return found->second;
    // Words are never removed singly, so the size is the next unused number: with three words
    // registered, a new one gets 3.
    const int id = (int)tags.size();
    tags.insert(ShaderTagMap::value_type(text, id));
    return id;
}

const char* GetShaderTagName(int id)
{
    AutoLock lock(GetShaderNameRegistryMutex());
    const ShaderTagMap& tags = GetShaderTagMap();
    // The map is sorted by text, so finding an identifier takes a full walk. The returned pointer
    // lasts until CleanupShaderTags, as map nodes do not move.
    for (ShaderTagMap::const_iterator it = tags.begin(); it != tags.end(); ++it)
        if (it->second == id)
            return it->first.c_str();
    return "<unknown tag>";
}

void CleanupShaderTags()
{
    AutoLock lock(GetShaderNameRegistryMutex());
    GetShaderTagMap().clear();
}
} // namespace Glintwork
