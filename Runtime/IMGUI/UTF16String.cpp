/*
 * Manages the buffer behind a counted UTF-16 text, which is either owned or borrowed from a
 * managed string. The owns flag decides whether Release frees the buffer, so each path that sets
 * text must set the flag to match. Owned buffers come from AllocateUTF16Memory and are freed under
 * the same memory label. Conversions from UTF-8 go through one helper, and the way back to a
 * managed string uses a temporary terminated copy.
 */
#include "Runtime/IMGUI/UTF16String.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/UTF8.h"

#include <climits>
#include <cstring>

namespace
{
// Units for the UTF-8 text, or null for none; a UTF-8 text never needs more units than bytes.
UInt16* ConvertToNewBuffer(const char* utf8, int& units)
{
    units = 0;
    const size_t bytes = utf8 != nullptr ? strlen(utf8) : 0;
    // The limit keeps bytes * 2 within int for the allocation below.
    if (bytes == 0 || bytes > (size_t)INT_MAX / 2)
        return nullptr;
    // Two bytes are reserved for each UTF-8 byte. A three-byte character gets 6 bytes and uses 2,
    // and a four-byte one gets 8 and uses 4 as a surrogate pair.
    UInt16* buffer = AllocateUTF16Memory((int)(bytes * 2));
    // A failed conversion may have counted some units already, so the count goes back to 0. The
    // buffer is still returned and the caller has to own it.
    if (buffer != nullptr && !ConvertUTF8toUTF16(utf8, (int)bytes, buffer, units))
        units = 0;
    return buffer;
}
} // namespace

UInt16* AllocateUTF16Memory(int bytes)
{
    return static_cast<UInt16*>(ORVEX_MALLOC_ALIGNED(kMemUTF16String, (size_t)bytes, 16));
}

void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, UInt16* buffer, int units)
{
    string->TakeOverPreAllocatedUTF16Bytes(buffer, units);
}

void UTF8ToUTF16String(const char* utf8, UTF16String& out)
{
    int units = 0;
    UInt16* buffer = ConvertToNewBuffer(utf8, units);
    // Only an owned buffer is freed. A borrowed one belongs to the managed string and is simply
    // dropped.
    if (out.owns)
        ORVEX_FREE(kMemUTF16String, out.text);
    out.text = buffer;
    out.length = units;
    out.owns = true;
}

UTF16String::UTF16String(MonoString* managed)
    : text(nullptr)
    , length(0)
    , owns(false)
{
    BorrowString(managed);
}

UTF16String::UTF16String(const char* utf8)
    : text(nullptr)
    , length(0)
    , owns(false)
{
    InitFromCharPointer(utf8);
}

UTF16String::UTF16String(const UTF16String& other)
    : text(nullptr)
    , length(0)
    , owns(false)
{
    CopyString(other);
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::Release()
{
    if (owns)
        ORVEX_FREE(kMemUTF16String, text);
    text = nullptr;
    length = 0;
    owns = false;
}

int UTF16String::InitFromCharPointer(const char* utf8)
{
    if (utf8 == nullptr || utf8[0] == '\0')
        return 0;
    int units = 0;
    text = ConvertToNewBuffer(utf8, units);
    length = units;
    // Ownership follows the buffer, not the result: illegal UTF-8 returns 0 but still leaves a
    // buffer for Release to free.
    owns = text != nullptr;
    return units > 0 ? 1 : 0;
}

void UTF16String::CopyString(const UTF16String& source)
{
    // Without this test Release would empty the source before it is copied.
    if (&source == this)
        return;
    Release();
    if (source.length <= 0 || source.text == nullptr)
        return;
    UInt16* buffer = AllocateUTF16Memory(source.length * 2);
    if (buffer == nullptr)
        return;
    // The copy is always owned, even when the source only borrows, so it can outlive the managed
    // string.
    memcpy(buffer, source.text, (size_t)source.length * 2);
    text = buffer;
    length = source.length;
    owns = true;
}

void UTF16String::BorrowString(MonoString* managed)
{
    Release();
    // Through the runtime's accessors: the 32-bit layout's byte offsets do not hold here.
    const int units = managed != nullptr ? mono_string_length(managed) : 0;
    if (units <= 0)
        return;
    // The text points into the managed string itself. Release has left owns false, so this pointer
    // is never freed here, and it must not be used once that string is gone.
    text = reinterpret_cast<UInt16*>(mono_string_chars(managed));
    length = units;
}

void UTF16String::TakeOverPreAllocatedUTF16Bytes(UInt16* buffer, int units)
{
    // The old buffer is released first, so the buffer passed in must not be the one this string
    // already owns.
    Release();
    text = buffer;
    length = units;
    owns = true;
}

MonoString* UTF16String::GetScriptingString() const
{
    if (length <= 0 || text == nullptr)
        return nullptr;
    // The creating call gets no length and needs a terminator, which the text lacks. Three units,
    // for example, take a temporary buffer of 8 bytes.
    UInt16* terminated = AllocateUTF16Memory((length + 1) * 2);
    if (terminated == nullptr)
        return nullptr;
    memcpy(terminated, text, (size_t)length * 2);
    terminated[length] = 0;
    MonoString* result = MonoStringNewUTF16(terminated);
    ORVEX_FREE(kMemUTF16String, terminated);
    return result;
}
