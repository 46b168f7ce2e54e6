/*
 * Creates random GUIDs and converts them to and from their 32-digit text. GUIDToString and
 * StringToGUID mirror each other: digit k of a word stands for bits 4k to 4k + 3, so a GUID
 * survives the round trip unchanged. The std::string overloads only wrap the character-buffer
 * forms.
 */
#include "Runtime/Utilities/OrvexGUID.h"

#include "PlatformDependent/Linux/Uuid/Uuid.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
constexpr char kHexToLiteral[] = "0123456789abcdef";

// Digit values of the characters the text form may hold, -1 for every other byte. Constant, so
// concurrent first parses need no guard.
struct LiteralToHex
{
    SInt8 value[256];
    constexpr LiteralToHex()
        : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 16; ++i)
            value[static_cast<unsigned char>(kHexToLiteral[i])] = SInt8(i);
    }
};
constexpr LiteralToHex kLiteralToHex;
} // namespace

void OrvexGUID::Init()
{
    UInt8 bytes[16];
    if (!PlatformCreateUUID(bytes))
        ErrorString("Failed to create a GUID: the system's random source could not be read");
    memcpy(data, bytes, sizeof(data));
}

void GUIDToString(const OrvexGUID& guid, char* out)
{
    for (int i = 0; i < 4; ++i)
    {
        // The lowest nibble comes first: the word 0x1234abcd is written as "dcba4321".
        for (int k = 0; k < 8; ++k)
            out[i * 8 + k] = kHexToLiteral[(guid.data[i] >> (4 * k)) & 0xF];
    }
}

std::string GUIDToString(const OrvexGUID& guid)
{
    char text[kGUIDStringLength];
    GUIDToString(guid, text);
    return std::string(text, kGUIDStringLength);
}

OrvexGUID StringToGUID(const char* text, size_t length)
{
    if (text == nullptr || length != size_t(kGUIDStringLength))
        return OrvexGUID();
    OrvexGUID guid;
    for (int i = 0; i < 4; ++i)
    {
        UInt32 word = 0;
        for (int k = 0; k < 8; ++k)
        {
            // The cast keeps bytes from 0x80 up from becoming negative indices where char is
            // signed.
            const SInt8 digit = kLiteralToHex.value[static_cast<unsigned char>(text[i * 8 + k])];
            // One bad digit rejects the whole text, words already parsed included; upper-case
            // letters count as bad.
            if (digit < 0)
                return OrvexGUID();
            word |= UInt32(digit) << (4 * k);
        }
        guid.data[i] = word;
    }
    return guid;
}

OrvexGUID StringToGUID(const std::string& text)
{
    return StringToGUID(text.data(), text.size());
}

// This order differs from operator<: the words 0x10 and 0x01 are written "01000000" and
// "10000000", so the larger word sorts first.
bool CompareGUIDStringLess(const OrvexGUID& a, const OrvexGUID& b)
{
    char textA[kGUIDStringLength];
    char textB[kGUIDStringLength];
    GUIDToString(a, textA);
    GUIDToString(b, textB);
    return memcmp(textA, textB, kGUIDStringLength) < 0;
}
