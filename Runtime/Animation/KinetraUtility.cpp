#include "Runtime/Animation/KinetraUtility.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <algorithm>
#include <cstring>

UInt32 ProccessString(TOSVector& table, const std::string& text)
{
    const UInt32 hash = kinetra::crc32(text.c_str(), std::strlen(text.c_str()));
    table.emplace(hash, text); // keeps an existing entry untouched
    return hash;
}

std::string FindString(const TOSVector& table, UInt32 hash)
{
    TOSVector::const_iterator it = table.find(hash);
    return it != table.end() ? it->second : std::string();
}

std::string BuildTransitionName(std::string source, std::string destination)
{
    if (source.empty())
        source = "Entry";
    if (destination.empty())
        destination = "Exit";
    return source + " -> " + destination;
}

std::string FileName(const std::string& path)
{
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return GetLastPathNameComponent(StandardizePathName(slashed));
}

std::string FileNameNoExt(const std::string& path)
{
    return DeletePathNameExtension(FileName(path));
}
