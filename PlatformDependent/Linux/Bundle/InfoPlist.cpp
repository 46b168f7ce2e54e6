/*
 * Looks up one string in an XML property list by text search, without building a tree.
 * ReadInfoPlistString loads the start of the file, finds the key element, steps over blanks to the
 * string element and hands its raw text to UnescapeXML, which writes the caller's value.
 */
#include "PlatformDependent/Linux/Bundle/InfoPlist.h"

#include <cstdio>
#include <cstring>

namespace
{
const size_t kMaxPlistBytes = 64 * 1024;

// The five predefined entities; any other '&' makes the value malformed.
bool UnescapeXML(const std::string& text, std::string& out)
{
    static const struct
    {
        const char* entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '&')
        {
            out += text[i];
            continue;
        }
        bool known = false;
        for (const auto& e : kEntities)
        {
            const size_t length = strlen(e.entity);
            if (text.compare(i, length, e.entity) == 0)
            {
                out += e.c;
                // The loop adds the last step itself. Decoded characters are not scanned again, so
                // "&amp;lt;" gives "&lt;".
                i += length - 1;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}
} // namespace

bool ReadInfoPlistString(const std::string& plistPath, const char* key, std::string& value)
{
    value.clear();
    FILE* file = fopen(plistPath.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string text(kMaxPlistBytes, '\0');
    // Shrinks the buffer to the bytes really read, so the searches below do not run into the
    // padding.
    text.resize(fread(&text[0], 1, kMaxPlistBytes, file));
    fclose(file);

    const std::string wanted = std::string("<key>") + key + "</key>";
    size_t found = text.find(wanted);
    if (found == std::string::npos)
        return false;
    size_t position = found + wanted.size();
    while (position < text.size() && strchr(" \t\r\n", text[position]) != nullptr)
        ++position;
    // At the end of the text this compares an empty range, which simply fails to match.
    if (text.compare(position, 8, "<string>") != 0)
        return false;
    position += 8;
    const size_t end = text.find("</string>", position);
    if (end == std::string::npos)
        return false;
    return UnescapeXML(text.substr(position, end - position), value);
}
