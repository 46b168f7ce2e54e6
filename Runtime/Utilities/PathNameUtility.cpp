/*
 * Splits, joins, compares and encodes paths purely as text. The splitting functions search for a
 * '/' or '.' and cut there, so a path without one takes a separate early return or fallback.
 * Except for ConvertSeparatorsToOrvex, which rewrites its buffer in place, inputs are left
 * untouched. EncodePath and DecodePath are linked by their '_' escapes, but a round trip does not
 * restore the original text.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string AppendPathName(const std::string& base, const std::string& part)
{
    if (base.empty())
        return part;
    if (part.empty())
        return base;

    // "a/" with "/b" drops the part's slash, "a" with "b" gains one, and "a" with "/b" is joined
    // as it stands; all three give "a/b". Indexing the first and last characters relies on the
    // empty checks above.
    const bool baseHasSlash = base[base.size() - 1] == '/';
    const bool partHasSlash = part[0] == '/';
    std::string result;
    result.reserve(base.size() + part.size() + 1);
    result += base;
    if (baseHasSlash && partHasSlash)
        result.append(part, 1, std::string::npos);
    else
    {
        if (!baseHasSlash && !partHasSlash)
            result += '/';
        result += part;
    }
    return result;
}

std::string PlatformAppendPathName(const std::string& base, const std::string& part)
{
    return AppendPathName(base, part);
}

std::string AppendPathNameExtension(const std::string& path, const std::string& ext)
{
    if (ext.empty())
        return path;
    std::string result;
    result.reserve(path.size() + 1 + ext.size());
    result += path;
    result += '.';
    result += ext;
    return result;
}

// The result points into path, or at a static empty string when there is no extension. No length
// is passed back, so path[length] must be zero if the caller reads the result as a C string.
const char* GetPathNameExtension(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '.')
            return path + i;
        // A dot in a folder name must not count: for "v1.2/readme" the scan stops at the slash and
        // the result is empty.
        if (c == '/')
            break;
    }
    return "";
}

std::string GetPathNameExtension(const std::string& path)
{
    return GetPathNameExtension(path.c_str(), path.size());
}

std::string DeletePathNameExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    // The same rule as in GetPathNameExtension: "a.b/c" stays whole because its last slash follows
    // the dot. A leading dot does count, so "a/.b" becomes "a/".
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

std::vector<std::string> FindSeparatedPathComponents(const char* path, size_t length, char separator)
{
    std::vector<std::string> components;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The position one past the end acts as a final separator and flushes the last piece;
        // testing i == length first keeps path[length] from being read. "a//b" gives "a" and "b",
        // the empty piece being dropped by i > start.
        if (i == length || path[i] == separator)
        {
            if (i > start)
                components.push_back(std::string(path + start, i - start));
            start = i + 1;
        }
    }
    return components;
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    // A trailing slash is itself the cut: "a/b/" gives "a/b", and "/a" gives an empty string.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string PlatformDeleteLastPathNameComponent(const std::string& path)
{
    return DeleteLastPathNameComponent(path);
}

const char* GetLastPathNameComponent(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        if (path[i - 1] == '/')
            return path + i;
    }
    return path;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

std::string PlatformGetLastPathNameComponent(const std::string& path)
{
    return GetLastPathNameComponent(path);
}

std::string DeleteFirstPathNameComponent(const std::string& path)
{
    const size_t slash = path.find('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(slash + 1);
}

std::string StandardizePathName(const std::string& path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

bool IsPathNameVisible(const std::string& path)
{
    if (path.empty())
        return false;
    if (path[0] == '.')
        return false;
    // Components "." and ".." count as hidden too, so "a/../b" is not visible.
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        if (path[i] == '/' && path[i + 1] == '.')
            return false;
    }
    return true;
}

void ConvertSeparatorsToOrvex(char* path)
{
    for (; *path != '\0'; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

void ConvertSeparatorsToPlatform(char*) {}

void ConvertSeparatorsToPlatform(std::string&) {}

bool StartsWithPath(const std::string& path, const std::string& prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLower(path[i]) != ToLower(prefix[i]))
            return false;
    }
    if (path.size() == prefix.size() || prefix.empty())
        return true;
    // The match must end at a component boundary: "assets/ab" begins with "assets/a" but does not
    // lie below it. A prefix ending in '/' already contains the boundary.
    return path[prefix.size()] == '/' || prefix[prefix.size() - 1] == '/';
}

namespace
{
bool IsTokenCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

void AppendByteEscape(std::string& out, unsigned char byte)
{
    // Holds exactly '_', two digits and the terminating zero; a byte never needs more than two
    // hexadecimal digits.
    char escape[4];
    snprintf(escape, sizeof(escape), "_%02x", byte);
    out += escape;
}
} // namespace

std::string EncodePath(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const size_t length = text.size();
    size_t i = 0;
    while (i < length)
    {
        const unsigned char c = (unsigned char)text[i];
        if (IsTokenCharacter(c))
        {
            out += ToLower(char(c));
            ++i;
        }
        else if (c == '?')
            break;
        else if (c == '/')
        {
            out += '-';
            while (i < length && text[i] == '/')
                ++i;
        }
        else if (c == '%' && i + 2 < length)
        {
            unsigned char decoded;
            // The branch condition ensures that two characters follow the '%'; a shorter tail such
            // as "%2" has its '%' escaped like other bytes. A decoded '?' becomes "_3f" and does
            // not end the token.
            HexStringToBytes(text.c_str() + i + 1, 1, &decoded);
            if (IsTokenCharacter(decoded))
                out += ToLower(char(decoded));
            else if (decoded == '/')
                out += '-';
            else
                AppendByteEscape(out, decoded);
            i += 3;
        }
        else
        {
            AppendByteEscape(out, c);
            ++i;
        }
    }
    return out;
}

// Only escapes are undone: "_2f" gives '/', while a '-' written for a slash stays '-' and lowered
// letters stay lower-case.
std::string DecodePath(const std::string& token)
{
    std::string out;
    out.reserve(token.size());
    const size_t length = token.size();
    size_t i = 0;
    while (i < length)
    {
        const size_t underscore = token.find('_', i);
        if (underscore == std::string::npos)
        {
            out.append(token, i, std::string::npos);
            break;
        }
        out.append(token, i, underscore - i);

        // The escape is the '_' and at most two more characters, read as "_%x".
        char escape[4] = {0, 0, 0, 0};
        // The minimum keeps the copy inside a token that ends early: "a_4" copies two characters
        // and yields the byte 4, while a lone '_' fails to parse and yields a space.
        const size_t escapeLength = std::min<size_t>(3, length - underscore);
        memcpy(escape, token.data() + underscore, escapeLength);
        unsigned int value = 0;
        if (sscanf(escape, "_%x", &value) == 1)
            out += char((unsigned char)value);
        else
            out += ' ';
        // This may step past the end after a short escape; the loop condition then finishes the
        // decoding.
        i = underscore + 3;
    }
    return out;
}
