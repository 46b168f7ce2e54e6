/*
 * Keeps an immutable string as one heap block holding its length and its UTF-8 bytes.
 * CFStringCreateWithUTF8 checks the bytes before it allocates, so the readers copy them out
 * without checking again. The creator gives the block back once through CFStringRelease.
 */
#include "PlatformDependent/Linux/CFString/CFString.h"

#include <cstdlib>
#include <cstring>

struct PlatformCFString
{
    size_t length;
    char text[1]; // length bytes and a terminator
};

namespace
{
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsWellFormedUTF8(const unsigned char* p, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const unsigned char c = p[i];
        size_t trailing;
        unsigned int lowest;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if (c >= 0xC2 && c <= 0xDF)
            trailing = 1, lowest = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            trailing = 2, lowest = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            trailing = 3, lowest = 0x10000;
        else
            return false;
        // The lead byte and all its trailing bytes must fit in what is left.
        if (length - i <= trailing)
            return false;
        // Keeps the lead byte's payload bits. For C3 A9 the mask is 1F, leaving 3, and the loop
        // gives (3 << 6) | 29 hex = E9 hex.
        unsigned int code = c & (0x3F >> trailing);
        for (size_t k = 1; k <= trailing; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // The lowest value for the length catches overlong forms such as E0 80 80.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += trailing + 1;
    }
    return true;
}
} // namespace

CFStringRef CFStringCreateWithUTF8(const char* text, size_t length)
{
    if (text == nullptr || !IsWellFormedUTF8(reinterpret_cast<const unsigned char*>(text), length))
        return nullptr;
    // The one char inside the struct already pays for the terminator.
    PlatformCFString* string = static_cast<PlatformCFString*>(malloc(sizeof(PlatformCFString) + length));
    if (string == nullptr)
        return nullptr;
    string->length = length;
    memcpy(string->text, text, length);
    string->text[length] = '\0';
    return string;
}

void CFStringRelease(CFStringRef string)
{
    free(const_cast<PlatformCFString*>(string));
}

size_t CFStringGetMaximumUTF8Size(CFStringRef string)
{
    return string != nullptr ? string->length : 0;
}

bool CFStringGetUTF8(CFStringRef string, char* buffer, size_t size)
{
    if (string == nullptr || buffer == nullptr || size < string->length + 1)
        return false;
    // The terminator is copied along with the text.
    memcpy(buffer, string->text, string->length + 1);
    return true;
}
