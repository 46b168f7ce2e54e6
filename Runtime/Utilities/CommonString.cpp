/*
 * Lays the common strings end to end in one buffer, checks their offsets at compile time and
 * builds a hash table from text to its place in that buffer. Code can then share these strings by
 * address: flagged type-tree offsets resolve into the buffer, and two common strings compare by
 * pointer. The table is created and destroyed by registered runtime callbacks, so
 * GetCommonStringTable returns null until StaticInitialize has run.
 */
#include "Runtime/Utilities/CommonString.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>

namespace Orvex
{
namespace CommonString
{
// The literal's own terminating NUL is the empty string at the end.
#define ORVEX_COMMON_STRING_TEXT(identifier, text, offset) text "\0"
const char gStringBuffer[kBufferSize] = ORVEX_COMMON_STRINGS(ORVEX_COMMON_STRING_TEXT);
#undef ORVEX_COMMON_STRING_TEXT

const char* const BufferBegin = gStringBuffer;
const char* const BufferEnd = gStringBuffer + kBufferSize;

// Points each name into the shared buffer instead of at a separate literal, so these pointers also
// work with the address comparisons.
#define ORVEX_COMMON_STRING_DEFINE(identifier, text, offset)                                                 \
    const char* const gLiteral_##identifier = gStringBuffer + offset;
ORVEX_COMMON_STRINGS(ORVEX_COMMON_STRING_DEFINE)
#undef ORVEX_COMMON_STRING_DEFINE
const char* const gLiteralEmpty = gStringBuffer + kEmptyStringOffset;

namespace
{
// Each listed offset must be where the string lands when the texts are laid end to end.
struct OffsetCheck
{
    const char* text;
    int offset;
};
#define ORVEX_COMMON_STRING_CHECK(identifier, text, offset) {text, offset},
constexpr OffsetCheck kOffsets[] = {ORVEX_COMMON_STRINGS(ORVEX_COMMON_STRING_CHECK)};
#undef ORVEX_COMMON_STRING_CHECK

constexpr int Length(const char* text)
{
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}
// The terminating NUL counts: a first text of 4 characters at offset 0 puts the second at 5. The
// final sum must land on the empty string.
constexpr bool OffsetsAreConsistent()
{
    int offset = 0;
    for (const OffsetCheck& check : kOffsets)
    {
        if (check.offset != offset)
            return false;
        offset += Length(check.text) + 1;
    }
    return offset == kEmptyStringOffset;
}
static_assert(sizeof(kOffsets) / sizeof(kOffsets[0]) == 99, "99 named common strings");
static_assert(OffsetsAreConsistent(), "common-string offsets are part of the file format");
} // namespace

const char* ResolveTypeTreeString(uint32_t offset, const char* ownBuffer, uint32_t ownBufferSize)
{
    // The flag bit picks the buffer: when set, the other bits index the common strings; when
    // clear, the offset is into the caller's own buffer.
    if (offset & kTypeTreeCommonStringBit)
    {
        const uint32_t local = offset & ~kTypeTreeCommonStringBit;
        return local < (uint32_t)kBufferSize ? BufferBegin + local : nullptr;
    }
    // This bounds test must precede the memchr, whose unsigned length would wrap for an offset
    // past the end.
    if (ownBuffer == nullptr || offset >= ownBufferSize)
        return nullptr;
    // The string must end inside the buffer.
    if (memchr(ownBuffer + offset, 0, ownBufferSize - offset) == nullptr)
        return nullptr;
    return ownBuffer + offset;
}

bool AreStringsEqual(const char* a, const char* b)
{
    // Comparing addresses relies on each text occurring once in the buffer and on both pointers
    // being at the start of a string.
    if (IsCommonString(a) && IsCommonString(b))
        return a == b;
    return strcmp(a, b) == 0;
}
} // namespace CommonString
} // namespace Orvex

namespace
{
CommonStringTable* gCommonStringTable = nullptr;

RegisterRuntimeInitializeAndCleanup s_CommonStringTableCallbacks(CommonStringTable::StaticInitialize,
                                                                 CommonStringTable::StaticCleanup, 0);
} // namespace

// Folds the top four bits back into bits 4 to 7 and clears them, so the result stays below 2^28.
// Reading signed chars gives bytes above 127 the same hash whether plain char is signed or not.
// "AB" gives 65 * 16 + 66 = 1106.
uint32_t CommonStringTable::Hash(const char* text)
{
    uint32_t h = 0;
    for (const signed char* c = (const signed char*)text; *c != 0; ++c)
    {
        h = (h << 4) + (uint32_t)(int)*c;
        const uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

CommonStringTable::CommonStringTable()
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
        bucket.set_memory_label(kMemString);

    using namespace Orvex::CommonString;
    memset(m_LengthsByFirstByte, 0, sizeof(m_LengthsByFirstByte));
    // Steps from NUL to NUL, so the empty string at the end gets an entry too. Entries point into
    // the buffer and own no text.
    for (const char* text = BufferBegin; text < BufferEnd;)
    {
        const Entry entry = {Hash(text), text};
        m_Buckets[entry.hash % kBucketCount].push_back(entry);
        const size_t length = strlen(text);
        // Notes which lengths occur for each first byte, so that FindCommonString can reject a
        // miss without hashing.
        m_LengthsByFirstByte[(unsigned char)text[0]] |= LengthBit(length);
        text += length + 1;
    }

    // Shrink each bucket to exactly its element count.
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        dynamic_array<Entry> exact(kMemString);
        exact.reserve(bucket.size());
        exact.assign(bucket.begin(), bucket.end());
        bucket.swap(exact);
    }
}

const char* CommonStringTable::FindCommonString(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    if (Orvex::CommonString::IsCommonString(text))
        return text;
    // strnlen caps the scan of long input, so LengthBit must give every length from kLongText up
    // the same bit. Passing this filter does not prove a match.
    if ((m_LengthsByFirstByte[(unsigned char)text[0]] & LengthBit(strnlen(text, kLongText))) == 0)
        return nullptr;
    const uint32_t hash = Hash(text);
    const dynamic_array<Entry>& bucket = m_Buckets[hash % kBucketCount];
    for (const Entry& entry : bucket)
    {
        // Comparing the full hash first spares a strcmp for entries that merely share the bucket.
        if (entry.hash == hash && strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

void CommonStringTable::StaticInitialize()
{
    // A repeated call keeps the existing table, so pointers to it stay valid.
    if (gCommonStringTable == nullptr)
        gCommonStringTable = ORVEX_NEW(CommonStringTable, kMemString)();
}

void CommonStringTable::StaticCleanup()
{
    ORVEX_DELETE(gCommonStringTable, kMemString);
}

CommonStringTable* GetCommonStringTable()
{
    return gCommonStringTable;
}
