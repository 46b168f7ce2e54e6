/*
 * Implements the GUID, memory, string and stream primitives the rest of the kit builds on.
 * Allocations go through one process-wide allocator pointer, which starts at the built-in one, so
 * a block must be freed while the allocator that made it is still set. The memory stream keeps one
 * position for reading and writing, and its first failure makes later reads, writes and seeks fail
 * too.
 */
#include "PlatformDependent/Linux/GIKit/GeoCore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Geo
{
namespace
{
AnsiAllocator s_Ansi;
MemoryAllocator* s_Allocator = &s_Ansi;

UInt64 ReadLittleEndian64(const UInt8* bytes)
{
    UInt64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void AppendUtf32(std::wstring& out, UInt32 codePoint)
{
    out.push_back((wchar_t)codePoint);
}
} // namespace

std::string GeoGuid::ToHexString() const
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

UInt64 GeoGuid::Low() const
{
    return ReadLittleEndian64(bytes);
}

UInt64 GeoGuid::High() const
{
    return ReadLittleEndian64(bytes + 8);
}

bool operator==(const GeoGuid& a, const GeoGuid& b)
{
    return memcmp(a.bytes, b.bytes, 16) == 0;
}

// Compares the words as numbers, so byte 7 weighs more than byte 0. This is a different order from
// memcmp over the bytes; a sort and its search must use the same one.
bool operator<(const GeoGuid& a, const GeoGuid& b)
{
    const UInt64 aLow = a.Low(), bLow = b.Low();
    return aLow != bLow ? aLow < bLow : a.High() < b.High();
}

void* AnsiAllocator::AlignedMalloc(size_t size, size_t alignment)
{
    // posix_memalign refuses alignments below a pointer's size. A size of 0 becomes 1 so that
    // success gives a real block.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* pointer = nullptr;
    if (posix_memalign(&pointer, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return pointer;
}

void AnsiAllocator::AlignedFree(void* pointer)
{
    free(pointer);
}

void SetMemoryAllocator(MemoryAllocator* allocator)
{
    s_Allocator = allocator != nullptr ? allocator : &s_Ansi;
}

void* AlignedMalloc(size_t size, size_t alignment, const char*)
{
    return s_Allocator->AlignedMalloc(size, alignment);
}

void AlignedFree(void* pointer)
{
    if (pointer != nullptr)
        s_Allocator->AlignedFree(pointer);
}

void AlignedFree(void* pointer, const char*)
{
    AlignedFree(pointer);
}

GeoString<wchar_t> GeoString<wchar_t>::FromUtf8(const char* text)
{
    GeoString result;
    const UInt8* p = reinterpret_cast<const UInt8*>(text != nullptr ? text : "");
    while (*p != 0)
    {
        const UInt8 lead = *p;
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a sequence. For C3 A9, C3 >> 5 is 6, so one byte follows: 3 << 6 | 0x29
        // gives U+00E9.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        if (extra < 0)
        {
            AppendUtf32(result.m_String, 0xFFFD);
            ++p;
            continue;
        }
        UInt32 codePoint = extra == 0 ? lead : lead & (0x3F >> extra);
        int i = 1;
        for (; i <= extra; ++i)
        {
            // The terminating zero is no continuation byte either, so a sequence cut short stops
            // here and does not read past the end.
            if ((p[i] & 0xC0) != 0x80)
                break;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        // Smallest code point that needs each length; a lower value is an overlong form and is
        // replaced.
        static const UInt32 kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (i <= extra || codePoint < kLeast[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            AppendUtf32(result.m_String, 0xFFFD);
            // Skips the lead and the continuation bytes accepted so far; the byte that broke the
            // sequence is read again as a new lead.
            p += i;
            continue;
        }
        AppendUtf32(result.m_String, codePoint);
        p += extra + 1;
    }
    return result;
}

MemoryGeoStream::MemoryGeoStream(const void* data, size_t size)
    : m_Bytes(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size)
{
}

size_t MemoryGeoStream::Read(void* destination, size_t size, size_t count)
{
    if (!m_Ok || size == 0)
        return 0;
    // Only whole items count. With 10 bytes left, a request for three 4-byte items copies two,
    // advances by 8 and marks the stream failed.
    const size_t available = (m_Bytes.size() - m_Position) / size;
    const size_t items = count < available ? count : available;
    if (items > 0)
        memcpy(destination, m_Bytes.data() + m_Position, items * size);
    m_Position += items * size;
    if (items < count)
        m_Ok = false;
    return items;
}

size_t MemoryGeoStream::Write(const void* source, size_t size, size_t count)
{
    if (!m_Ok)
        return 0;
    // Dividing keeps size * count and the new end position from wrapping.
    if (size != 0 && count > (SIZE_MAX - m_Position) / size)
    {
        m_Ok = false;
        return 0;
    }
    const size_t bytes = size * count;
    if (m_Position + bytes > m_Bytes.size())
        m_Bytes.resize(m_Position + bytes);
    if (bytes > 0)
        memcpy(m_Bytes.data() + m_Position, source, bytes);
    m_Position += bytes;
    return count;
}

bool MemoryGeoStream::SetPosition(UInt64 position)
{
    // A position equal to the size is valid: it is the end, where writes append.
    if (!m_Ok || position > m_Bytes.size())
        return m_Ok = false;
    m_Position = (size_t)position;
    return true;
}
} // namespace Geo
