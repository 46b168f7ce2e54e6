#include "Runtime/Utilities/Hash128.h"

#include <cstring>

namespace
{
const char kHexDigits[] = "0123456789abcdef";

UInt8 DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return UInt8(c - '0');
    if (c >= 'a' && c <= 'f')
        return UInt8(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return UInt8(c - 'A' + 10);
    return 0;
}
} // namespace

Hash128::Hash128(const char* data, size_t length)
{
    Reset();
    Set(reinterpret_cast<const UInt8*>(data), length);
}

void Hash128::Set(const UInt8* data, size_t length)
{
    if (data != nullptr)
        memcpy(hashData.bytes, data, length < sizeof(hashData.bytes) ? length : sizeof(hashData.bytes));
}

void Hash128::Reset()
{
    memset(hashData.bytes, 0, sizeof(hashData.bytes));
}

std::string Hash128ToString(const Hash128& hash)
{
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = kHexDigits[hash.hashData.bytes[i] >> 4];
        text[2 * i + 1] = kHexDigits[hash.hashData.bytes[i] & 0xF];
    }
    return text;
}

Hash128 StringToHash128(const char* text, size_t length)
{
    Hash128 hash;
    if (text == nullptr)
        return hash;
    const size_t count = length / 2 < 16 ? length / 2 : 16;
    for (size_t i = 0; i < count; ++i)
        hash.hashData.bytes[i] = UInt8(DigitValue(text[2 * i]) << 4 | DigitValue(text[2 * i + 1]));
    return hash;
}

Hash128 StringToHash128(const std::string& text)
{
    return StringToHash128(text.data(), text.size());
}
