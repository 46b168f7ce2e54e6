/*
 * Converts between UTF-8 engine strings and platform string objects, giving an empty result for
 * null or failed input in both directions.
 */
#include "PlatformDependent/Common/NSStringConvert.h"

#include <cstring>
#include <vector>

std::string MakeString(CFStringRef string)
{
    if (string == nullptr)
        return std::string();
    std::vector<char> buffer(CFStringGetMaximumUTF8Size(string) + 1);
    if (!CFStringGetUTF8(string, buffer.data(), buffer.size()))
        return std::string();
    return std::string(buffer.data(), buffer.size() - 1);
}

namespace
{
CFStringRef MakeNSStringFromBytes(const char* text, size_t length)
{
    CFStringRef string = text != nullptr ? CFStringCreateWithUTF8(text, length) : nullptr;
    return string != nullptr ? string : CFStringCreateWithUTF8("", 0);
}
} // namespace

CFStringRef MakeNSString(const std::string& text)
{
    // Passes the size, so a zero byte inside the text does not end it here as it would in the
    // overload below.
    return MakeNSStringFromBytes(text.data(), text.size());
}

CFStringRef MakeNSString(const char* text)
{
    return MakeNSStringFromBytes(text, text != nullptr ? strlen(text) : 0);
}
