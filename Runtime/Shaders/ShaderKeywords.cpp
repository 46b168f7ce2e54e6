/*
 * Maps keyword names to small indices and converts between keyword strings and bit sets. Parsing a
 * string sends its names through Create, which registers unknown ones, so reading text can grow
 * the registry; turning a set back into text looks names up by index and sorts them. Functions
 * ending in Locked expect the registry mutex to be held, while the public functions that touch the
 * map take it themselves. The map is built on first use, built-ins first.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace Glintwork
{
ShaderPassContext* g_SharedPassContext = nullptr;
}

namespace keywords
{
namespace
{
// Compares the characters, not the pointers, so a name in a caller's buffer finds the registry's
// own copy.
struct smaller_cstring
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
typedef std::map<const char*, int, smaller_cstring> KeywordMap;

// Guarded by the shader name registry's mutex; the map owns its name copies (kMemShader).
KeywordMap* s_KeywordMap = nullptr;

// Position is the index: InitializeLocked registers the names in this order into an empty map, so
// the order must match BuiltinKeyword. "POINT" is fourth and gets 3, which is kPoint.
const char* const kBuiltinKeywords[kBuiltinKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_OFF",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "ORVEX_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
};

int WordCountFor(int index)
{
    return index / 32 + 1;
}

// The caller holds the lock.
int CreateLocked(const char* name);

void InitializeLocked()
{
    // The map must be assigned before the loop, because CreateLocked calls back here while the
    // pointer is null.
    s_KeywordMap = new KeywordMap();
    for (const char* builtin : kBuiltinKeywords)
        CreateLocked(builtin);
}

int CreateLocked(const char* name)
{
    if (s_KeywordMap == nullptr)
        InitializeLocked();
    KeywordMap::const_iterator found = s_KeywordMap->find(name);
    if (found != s_KeywordMap->end())
        return found->second;
    // Tested after the lookup, so names registered earlier keep resolving when the registry is
    // full.
    if (s_KeywordMap->size() >= (size_t)ShaderKeywordSet::kMaxKeywords)
    {
        std::string message =
            Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                   "You will have to delete some shaders or make them use less keywords.\n"
                   "Keywords used in project now:",
                   (int)ShaderKeywordSet::kMaxKeywords, name);
        for (KeywordMap::const_iterator it = s_KeywordMap->begin(); it != s_KeywordMap->end(); ++it)
        {
            message += ' ';
            message += it->first;
        }
        LogRepeatingStringWithFlags(message, kLogModeError);
        return ShaderKeywordSet::kMaxKeywords - 1;
    }
    // Names are not removed one by one, so the size before the insert is the next free index.
    const int index = (int)s_KeywordMap->size();
    const size_t length = strlen(name) + 1;
    // The key must outlive the call, and StringToKeywordSet overwrites its buffer with the next
    // token.
    char* copy = static_cast<char*>(ORVEX_MALLOC_ALIGNED(kMemShader, length, 16));
    memcpy(copy, name, length);
    s_KeywordMap->insert(KeywordMap::value_type(copy, index));
    // A context made later takes the registry's count when it is created.
    if (Glintwork::g_SharedPassContext != nullptr)
        Glintwork::g_SharedPassContext->m_KeywordWordCount = WordCountFor(index);
    return index;
}

const char* GetKeywordNameLocked(int index)
{
    if (s_KeywordMap == nullptr)
        InitializeLocked();
    for (KeywordMap::const_iterator it = s_KeywordMap->begin(); it != s_KeywordMap->end(); ++it)
        if (it->second == index)
            return it->first;
    return "";
}

void JoinNames(const std::vector<std::string>& names, std::string& text)
{
    text.clear();
    for (const std::string& name : names)
    {
        if (!text.empty())
            text += ' ';
        text += name;
    }
}
} // namespace

void Initialize()
{
    AutoLock lock(Glintwork::GetShaderNameRegistryMutex());
    if (s_KeywordMap == nullptr)
        InitializeLocked();
}

int Create(const char* name)
{
    AutoLock lock(Glintwork::GetShaderNameRegistryMutex());
    return CreateLocked(name);
}

void Cleanup()
{
    AutoLock lock(Glintwork::GetShaderNameRegistryMutex());
    if (s_KeywordMap == nullptr)
        return;
    // The keys are plain pointers that the map does not free, so they go before it; pointers
    // handed out by GetKeywordName end here as well.
    for (KeywordMap::iterator it = s_KeywordMap->begin(); it != s_KeywordMap->end(); ++it)
        ORVEX_FREE(kMemShader, const_cast<char*>(it->first));
    delete s_KeywordMap;
    s_KeywordMap = nullptr;
}

const char* GetKeywordName(int index)
{
    AutoLock lock(Glintwork::GetShaderNameRegistryMutex());
    return GetKeywordNameLocked(index);
}

int GetKeywordWordCount()
{
    AutoLock lock(Glintwork::GetShaderNameRegistryMutex());
    if (s_KeywordMap == nullptr)
        InitializeLocked();
    // With the 28 built-ins alone the highest index is 27, which needs 1 word; a 33rd keyword has
    // index 32 and raises this to 2.
    return WordCountFor((int)s_KeywordMap->size() - 1);
}

void StringToKeywordSet(const std::string& text, ShaderKeywordSet& set)
{
    set.Reset();
    const size_t length = text.size();
    // One scratch buffer for every token: the stack for short strings.
    char stackBuffer[2000];
    char* buffer = stackBuffer;
    // The longest token is the whole text plus its terminator: up to 1983 characters use the stack
    // buffer, from 1984 on the heap.
    if (length >= 1984)
        buffer = static_cast<char*>(ORVEX_MALLOC(kMemTempAlloc, length + 16));
    size_t start = 0;
    while (start < length)
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = length;
        // Leading, trailing and doubled blanks give empty tokens, which must not be registered as
        // keywords. "SPOT  POINT" sets just bits 0 and 3.
        if (end > start)
        {
            memcpy(buffer, text.data() + start, end - start);
            buffer[end - start] = '\0';
            set.Enable(Create(buffer));
        }
        start = end + 1;
    }
    if (buffer != stackBuffer)
        ORVEX_FREE(kMemTempAlloc, buffer);
}

void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& names)
{
    names.clear();
    // Read before the lock below is taken, since GetKeywordWordCount takes the same mutex.
    int wordCount = Glintwork::g_SharedPassContext != nullptr
                        ? Glintwork::g_SharedPassContext->m_KeywordWordCount
                        : GetKeywordWordCount();
    wordCount = std::min(std::max(wordCount, 0), (int)ShaderKeywordSet::kWordCount);
    // Serves the reserve alone; the collecting loop tests all 128 bits, so a low count costs a
    // reallocation but loses no name.
    size_t count = 0;
    for (int w = 0; w < wordCount; ++w)
        count += (size_t)__builtin_popcount(set.bits[w]);
    names.reserve(count);
    AutoLock lock(Glintwork::GetShaderNameRegistryMutex());
    for (int i = 0; i < ShaderKeywordSet::kMaxKeywords; ++i)
        if (set.IsEnabled(i))
            names.push_back(GetKeywordNameLocked(i));
    // Makes the result independent of registration order: bits 0 and 3 come out as POINT, SPOT.
    std::sort(names.begin(), names.end());
}

void KeywordSetToString(const ShaderKeywordSet& set, std::string& text)
{
    std::vector<std::string> names;
    KeywordSetToKeywordNames(set, names);
    JoinNames(names, text);
}

void KeywordNamesToString(const std::vector<std::string>& names, std::string& text)
{
    // Sorts a copy, so the caller's order stays as it was; repeated names are kept.
    std::vector<std::string> sorted(names);
    std::sort(sorted.begin(), sorted.end());
    JoinNames(sorted, text);
}
} // namespace keywords
