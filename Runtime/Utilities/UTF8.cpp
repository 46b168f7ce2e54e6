#include "Runtime/Utilities/UTF8.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>

// Bytes that follow a lead byte; 4 and 5 (0xF8 and above) are never well-formed.
static const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

static const UInt32 kReplacementChar = 0xFFFD;
static const UInt32 kMaxUTF16 = 0x10FFFF;
static const UInt32 kSurrogateHighStart = 0xD800;
static const UInt32 kSurrogateHighEnd = 0xDBFF;
static const UInt32 kSurrogateLowStart = 0xDC00;
static const UInt32 kSurrogateLowEnd = 0xDFFF;

// The sequence at `source` of 1 + `trailing` bytes, all inside the input.
static bool IsLegalUTF8(const UInt8* source, int trailing)
{
    if (trailing > 3)
        return false;
    const UInt8 lead = source[0];
    for (int i = 1; i <= trailing; ++i)
    {
        if (source[i] < 0x80 || source[i] > 0xBF)
            return false;
    }
    if (trailing >= 1)
    {
        const UInt8 second = source[1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;
    }
    if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
        return false;
    return true;
}

ConversionResult ConvertUTF8toUTF16(const UInt8** sourceStart, const UInt8* sourceEnd, UInt16** targetStart,
                                    UInt16* targetEnd, ConversionFlags flags)
{
    static const UInt8 kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};

    ConversionResult result = conversionOK;
    const UInt8* source = *sourceStart;
    UInt16* target = *targetStart;
    while (source < sourceEnd)
    {
        const int trailing = trailingBytesForUTF8[*source];
        if (trailing >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, trailing))
        {
            result = sourceIllegal;
            break;
        }

        UInt32 ch = source[0] & kLeadMask[trailing];
        for (int i = 1; i <= trailing; ++i)
            ch = (ch << 6) | (source[i] & 0x3F);

        if (ch <= 0xFFFF || ch > kMaxUTF16)
        {
            if (ch > kMaxUTF16 || (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd))
            {
                if (flags == strictConversion)
                {
                    result = sourceIllegal;
                    break;
                }
                ch = kReplacementChar;
            }
            if (target >= targetEnd)
            {
                result = targetExhausted;
                break;
            }
            *target++ = UInt16(ch);
        }
        else
        {
            if (targetEnd - target < 2)
            {
                result = targetExhausted;
                break;
            }
            ch -= 0x10000;
            *target++ = UInt16(kSurrogateHighStart + (ch >> 10));
            *target++ = UInt16(kSurrogateLowStart + (ch & 0x3FF));
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Lenient conversion of `length` bytes into `out` (room for `length` units); the units written,
// or -1 when the input is ill-formed.
static ptrdiff_t ReadUTF8(const char* utf8, size_t length, UInt16* out)
{
    const UInt8* source = reinterpret_cast<const UInt8*>(utf8);
    UInt16* target = out;
    const ConversionResult result =
        ConvertUTF8toUTF16(&source, source + length, &target, out + length, lenientConversion);
    // A UTF-8 text never needs more units than bytes, so the target cannot run out.
    Assert(result != targetExhausted);
    if (result == sourceIllegal)
        return -1;
    return target - out;
}

bool ConvertUTF8toUTF16(const char* utf8, int length, UInt16* out, int& outLength)
{
    outLength = 0;
    if (length < 0)
        return false;
    const ptrdiff_t written = ReadUTF8(utf8, size_t(length), out);
    if (written < 0)
        return false;
    outLength = int(written);
    return true;
}

bool ConvertUTF8toUTF16(const std::string& utf8, dynamic_array<UInt16>& out)
{
    out.resize_uninitialized(utf8.size());
    if (out.size() != utf8.size())
    {
        out.resize_uninitialized(0);
        return false;
    }
    const ptrdiff_t written = ReadUTF8(utf8.data(), utf8.size(), out.data());
    out.resize_uninitialized(written < 0 ? 0 : size_t(written));
    return written >= 0;
}

// Bytes needed for a code point and the lead-byte marker for that length.
static int UTF8Length(UInt32 ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// Writes `length` units as UTF-8 into `out` (room for 4 * `length` bytes); the bytes written.
static size_t WriteUTF8(const UInt16* utf16, size_t length, char* out)
{
    static const UInt8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

    const UInt16* source = utf16;
    const UInt16* sourceEnd = utf16 + length;
    UInt8* const targetStart = reinterpret_cast<UInt8*>(out);
    UInt8* target = targetStart;
    UInt8* const targetEnd = target + length * 4;
    while (source < sourceEnd)
    {
        UInt32 ch = *source++;
        if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd && source < sourceEnd)
        {
            const UInt32 low = *source;
            if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
            {
                ch = ((ch - kSurrogateHighStart) << 10) + (low - kSurrogateLowStart) + 0x10000;
                ++source;
            }
        }
        const int bytes = UTF8Length(ch);
        if (targetEnd - target < bytes)
            break;
        target += bytes;
        UInt8* p = target;
        for (int i = bytes; i > 1; --i)
        {
            *--p = UInt8((ch & 0x3F) | 0x80);
            ch >>= 6;
        }
        *--p = UInt8(ch | kFirstByteMark[bytes]);
    }
    return size_t(target - targetStart);
}

bool ConvertUTF16toUTF8(const UInt16* utf16, int length, char* out, int& outLength)
{
    outLength = length > 0 ? int(WriteUTF8(utf16, size_t(length), out)) : 0;
    return true;
}

bool ConvertUTF16toUTF8(const dynamic_array<UInt16>& utf16, std::string& out)
{
    out.resize(utf16.size() * 4);
    out.resize(utf16.empty() ? 0 : WriteUTF8(utf16.data(), utf16.size(), &out[0]));
    return true;
}

bool ConvertUTF16toUTF8(UInt16 unit, std::string& out)
{
    char buffer[4];
    int written = 0;
    ConvertUTF16toUTF8(&unit, 1, buffer, written);
    out.assign(buffer, size_t(written));
    return true;
}
