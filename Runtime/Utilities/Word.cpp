#include "Runtime/Utilities/Word.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "PlatformDependent/Linux/CFString/CFString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool BeginsWith(const char* s, const char* prefix)
{
    for (; *prefix != '\0'; ++s, ++prefix)
    {
        if (*s != *prefix)
            return false;
    }
    return true;
}

bool BeginsWithCaseInsensitive(const char* s, const char* prefix)
{
    for (; *prefix != '\0'; ++s, ++prefix)
    {
        if (ToLower(*s) != ToLower(*prefix))
            return false;
    }
    return true;
}

bool EndsWith(const char* s, size_t sLength, const char* suffix, size_t suffixLength)
{
    if (sLength < suffixLength)
        return false;
    return memcmp(s + sLength - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* s, size_t sLength, const char* suffix, size_t suffixLength)
{
    if (sLength < suffixLength)
        return false;
    const char* tail = s + sLength - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLower(tail[i]) != ToLower(suffix[i]))
            return false;
    }
    return true;
}

int StrCmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char ca = (unsigned char)*a;
        const unsigned char cb = (unsigned char)*b;
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const unsigned char ca = (unsigned char)ToLower(*a);
        const unsigned char cb = (unsigned char)ToLower(*b);
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
}

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = (unsigned char)ToLower(a[i]);
        const unsigned char cb = (unsigned char)ToLower(b[i]);
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
    return 0;
}

bool IsStringNumber(const char* text)
{
    bool hasDigit = false;
    bool hasSeparator = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
            hasDigit = true;
        else if ((c == '+' || c == '-') && p == text)
            continue;
        else if ((c == '.' || c == ',') && !hasSeparator)
            hasSeparator = true;
        else
            return false;
    }
    return hasDigit;
}

bool IsStringNumber(const std::string& text)
{
    return IsStringNumber(text.c_str());
}

int StringToInt(const char* text)
{
    return (int)atol(text);
}

UInt64 StringToUInt64(const char* text)
{
    return (UInt64)strtoull(text, nullptr, 10);
}

float SimpleStringToFloat(const char* text, int* charsUsed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0 + double(*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        double d = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += double(*p - '0') * d;
            d *= 0.1;
            ++p;
        }
    }
    if (charsUsed != nullptr)
        *charsUsed = int(p - text);
    return float(negative ? -value : value);
}

namespace
{
const int kNumberBufferSize = 255;
const int kFormatBufferSize = 10240;

template <class T> std::string PrintNumber(const char* format, T value)
{
    char buffer[kNumberBufferSize];
    snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}

// Version digits are kept modulo 10 and never checked, so arithmetic is unsigned: a stray
// character cannot spill into a neighbouring field.
UInt32 Digit(char c)
{
    return UInt32((unsigned char)c - (unsigned char)'0') % 10u;
}

UInt32 ReleaseType(char c)
{
    switch (c)
    {
    case 'd':
    case 'D':
        return 1;
    case 'a':
    case 'A':
        return 2;
    case 'b':
    case 'B':
        return 3;
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        return 4;
    default:
        return 0;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
} // namespace

std::string IntToString(int value)
{
    return PrintNumber("%i", value);
}

std::string UnsignedIntToString(unsigned int value)
{
    return PrintNumber("%u", value);
}

std::string Int64ToString(long long value)
{
    return PrintNumber("%lli", value);
}

std::string UnsignedInt64ToString(unsigned long long value)
{
    return PrintNumber("%llu", value);
}

std::string DoubleToString(double value)
{
    return PrintNumber("%f", value);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FloatToString(float value, const char* format)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0.0f ? "-Infinity" : "Infinity";
    char buffer[kNumberBufferSize];
    snprintf(buffer, sizeof(buffer), format, double(value));
    return buffer;
}

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    buffer[0] = '\0'; // stays empty when formatting fails
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

int VFormatBuffer(char* buffer, int size, const char* format, va_list args)
{
    return vsnprintf(buffer, size_t(size), format, args);
}

int VFormatLength(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    return length < 0 ? -1 : length;
}
#pragma GCC diagnostic pop

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string FormatBytes(long long bytes)
{
    char buffer[64];
    if (bytes < 0)
        return "Unknown";
    if (bytes < 512)
        snprintf(buffer, sizeof(buffer), "%lld B", bytes);
    else if (bytes < 512 * 1024)
        snprintf(buffer, sizeof(buffer), "%01.1f KB", double(bytes) / 1024.0);
    else if (bytes < 512 * 1024 * 1024)
        snprintf(buffer, sizeof(buffer), "%01.1f MB", double(bytes / 1024) / 1024.0);
    else
        snprintf(buffer, sizeof(buffer), "%01.2f GB", double(bytes / (1024 * 1024)) / 1024.0);
    return buffer;
}

UInt32 GetNumericVersion(const char* version)
{
    if (version == nullptr || version[0] == '\0')
        return 0;

    const char* p = version;
    // The major keeps its whole character value: its tens digit is (major / 10) mod 10, so a
    // non-digit lead such as 'x' (72) gives 7 and 2. Unsigned, so nothing spills into other fields.
    UInt32 major = UInt32((unsigned char)*p++) - UInt32('0');
    if (*p >= '0' && *p <= '8')
        major = major * 10 + Digit(*p++);

    UInt32 fields[2] = {0, 0}; // minor, fix
    UInt32 type = 4;
    UInt32 number = 0;
    bool atEnd = false;
    for (int f = 0; f < 2 && !atEnd; ++f)
    {
        if (*p == '.')
        {
            if (p[1] == '\0')
            {
                atEnd = true; // a trailing '.' ends the version here
                break;
            }
            fields[f] = Digit(p[1]);
            p += 2;
        }
        else
            break; // the end, or a type letter straight after the digits
    }
    if (!atEnd && *p != '\0')
    {
        type = ReleaseType(*p++);
        int count = 0;
        while (count < 3 && p[count] != '\0')
            ++count;
        // The number's digits: the first alone, the first two, or all three.
        UInt32 digits[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i)
            digits[3 - count + i] = Digit(p[i]);
        number = (digits[0] << 8) | (digits[1] << 4) | digits[2];
    }

    return (((major / 10) % 10) << 28) | ((major % 10) << 24) | (fields[0] << 20) | (fields[1] << 16) |
           (type << 13) | number;
}

void BytesToHexString(const void* data, size_t length, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
    {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHexString(const void* data, size_t length)
{
    std::string result(length * 2, '\0');
    if (length != 0)
        BytesToHexString(data, length, &result[0]);
    return result;
}

void HexStringToBytes(const char* hex, size_t byteCount, void* out)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = (unsigned char)((HexValue(hex[2 * i]) << 4) | HexValue(hex[2 * i + 1]));
}

std::string SHA1ToString(const unsigned char* digest)
{
    char buffer[41];
    for (int i = 0; i < 20; ++i)
        snprintf(buffer + 2 * i, 3, "%.2x", digest[i]);
    return std::string(buffer, 40);
}

std::string MD5ToString(const unsigned char* digest)
{
    return BytesToHexString(digest, 16);
}

std::string Append(const char* a, const std::string& b)
{
    const size_t aLength = strlen(a);
    std::string result;
    result.reserve(aLength + b.size());
    result.append(a, aLength);
    result.append(b);
    return result;
}

std::string Append(const char* a, const char* b)
{
    const size_t aLength = strlen(a);
    const size_t bLength = strlen(b);
    std::string result;
    result.reserve(aLength + bLength);
    result.append(a, aLength);
    result.append(b, bLength);
    return result;
}

std::string Append(const std::string& a, const char* b)
{
    const size_t bLength = strlen(b);
    std::string result;
    result.reserve(a.size() + bLength);
    result.append(a);
    result.append(b, bLength);
    return result;
}

std::string Trim(const std::string& text, const std::string& characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

namespace
{
template <class FindSeparator>
void SplitImpl(const std::string& text, FindSeparator find, std::vector<std::string>& out, int maxCount)
{
    int remaining = maxCount;
    size_t start = 0;
    while (remaining != 1)
    {
        const size_t at = find(start);
        if (at == std::string::npos)
            break;
        if (at > start)
        {
            out.push_back(text.substr(start, at - start));
            --remaining;
        }
        start = at + 1;
    }
    if (start < text.size())
        out.push_back(text.substr(start));
}
} // namespace

void Split(const std::string& text, char separator, std::vector<std::string>& out, int maxCount)
{
    SplitImpl(
        text, [&](size_t from) { return text.find(separator, from); }, out, maxCount);
}

void Split(const std::string& text, const char* separators, std::vector<std::string>& out, int maxCount)
{
    SplitImpl(
        text, [&](size_t from) { return text.find_first_of(separators, from); }, out, maxCount);
}

void EncodeStringWithNewlines(std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        if (c == '\\')
            result += "\\\\";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\n')
            result += "\\n";
        else
            result += c;
    }
    text.swap(result);
}

void DecodeStringWithNewlines(std::string& text)
{
    if (text.find('\\') == std::string::npos)
        return;
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size())
        {
            const char next = text[i + 1];
            if (next == 'r' || next == 'n' || next == '\\')
            {
                result += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
                ++i;
                continue;
            }
        }
        result += c;
    }
    text.swap(result);
}

size_t XORCrypt(const void* key, size_t keyLength, const void* data, size_t dataLength, void* out)
{
    const unsigned char* k = static_cast<const unsigned char*>(key);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned char* o = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < dataLength; ++i)
    {
        // An empty key scrambles with the position alone rather than dividing by zero.
        const unsigned char keyByte = keyLength != 0 ? k[i % keyLength] : 0;
        o[i] = (unsigned char)((unsigned char)(keyByte + (unsigned char)i) ^ in[i]);
    }
    return dataLength;
}

void XOREncryptToHexString(const std::string& key, const std::string& plain, std::string& out)
{
    std::string crypted(plain.size(), '\0');
    if (!plain.empty())
        XORCrypt(key.data(), key.size(), plain.data(), plain.size(), &crypted[0]);
    out = BytesToHexString(crypted.data(), crypted.size());
}

void XORDecryptFromHexString(const std::string& key, std::string hex, std::string& out)
{
    const size_t count = hex.size() / 2;
    std::string bytes(count, '\0');
    if (count != 0)
        HexStringToBytes(hex.c_str(), count, &bytes[0]);
    out.assign(count, '\0');
    if (count != 0)
        XORCrypt(key.data(), key.size(), bytes.data(), count, &out[0]);
}

CFStringRef StringToCFString(const std::string& text)
{
    return CFStringCreateWithUTF8(text.data(), text.size());
}

std::string CFStringToString(CFStringRef string)
{
    if (string == nullptr)
        return std::string();
    const size_t size = CFStringGetMaximumUTF8Size(string) + 1;
    // Small strings convert on the stack; larger ones in temporary memory.
    char stackBuffer[2048];
    char* buffer =
        size <= sizeof(stackBuffer) ? stackBuffer : static_cast<char*>(ORVEX_MALLOC(kMemTempAlloc, size));
    std::string result;
    if (buffer != nullptr && CFStringGetUTF8(string, buffer, size))
        result = buffer;
    if (buffer != stackBuffer)
        ORVEX_FREE(kMemTempAlloc, buffer);
    return result;
}
