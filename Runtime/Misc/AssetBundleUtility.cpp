#include "Runtime/Misc/AssetBundleUtility.h"

#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
} // namespace

std::string GetAssetBundlePrefix(const std::string& name)
{
    if (BeginsWith(name, "CustomAssetBundle") || BeginsWith(name, "CAB"))
        return name + "/";
    if (BeginsWith(name, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(name)) + "/";
    return std::string();
}

std::string GetAbsoluteAssetBundlePrefix(const std::string& name)
{
    return "archive:/" + GetAssetBundlePrefix(name);
}

bool IsBinaryBlobResourceFilePath(const std::string& path)
{
    return GetPathNameExtension(path) == "resource";
}
