/*
 * Chooses the folders for persistent data, caches and streaming assets. The persistent and
 * temporary paths share ApplicationSpecificFolderUnder, which appends a name from
 * GetApplicationSpecificDataPathAppendix to a system base folder and has CreateDirectoryRecursive
 * make the result. The company name, product name and data folder are file-level strings without
 * locking, so their setters have to run before the paths that depend on them are requested.
 */
#include "Runtime/Utilities/PersistentDataPath.h"

#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"
#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
std::string s_CompanyName;
std::string s_ProductName;
std::string s_DataFolder;

bool IsLegalPathNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           (c >= '\t' && c <= '\r');
}

// base joined with the company/product appendix when that folder exists, else with the bundle
// identifier; created when missing.
std::string ApplicationSpecificFolderUnder(const std::string& base)
{
    std::string candidate = AppendPathName(base, GetApplicationSpecificDataPathAppendix(true));
    if (!IsDirectoryCreated(candidate))
        candidate = AppendPathName(base, GetApplicationSpecificDataPathAppendix(false));
    // CreateDirectoryRecursive returns true at once for a folder that exists, so this line serves
    // both candidates; a failed creation turns into the empty result.
    return CreateDirectoryRecursive(candidate) ? candidate : std::string();
}
} // namespace

std::string GetAppDataPath()
{
    if (!FileSystemIsMounted())
        return std::string();
    return AppendPathName(GetFileSystem().GetApplicationPath(), "Contents");
}

std::string GetStreamingAssetsPath()
{
    return AppendPathName(GetStreamingAssetsDataFolder(), "StreamingAssets");
}

std::string GetApplicationSpecificDataPathAppendix(bool withNames)
{
    if (!withNames)
        return GetMainBundleIdentifier();
    // Works on copies because the conversion is done in place and the getters must keep returning
    // the names as given. Each name is converted before joining, since '/' is not a legal byte and
    // would change the first letter of the product.
    std::string company = s_CompanyName;
    std::string product = s_ProductName;
    ConvertToLegalPathNameBroken(company);
    ConvertToLegalPathNameBroken(product);
    return AppendPathName(company, product);
}

std::string GetPersistentDataPathApplicationSpecific()
{
    const std::string base = systeminfo::GetPersistentDataPath();
    if (base.empty())
        return std::string();

    // Folders kept under the caches by earlier installations keep being used.
    const std::string caches = systeminfo::GetUserCachesPath();
    // Without this check, AppendPathName would return the appendix alone, and the search would
    // look for a relative path under the current folder.
    if (!caches.empty())
    {
        const std::string named = AppendPathName(caches, GetApplicationSpecificDataPathAppendix(true));
        if (IsDirectoryCreated(named))
            return named;
        const std::string identified = AppendPathName(caches, GetApplicationSpecificDataPathAppendix(false));
        if (IsDirectoryCreated(identified))
            return identified;
    }
    return ApplicationSpecificFolderUnder(base);
}

std::string GetTemporaryCachePathApplicationSpecific()
{
    const std::string base = systeminfo::GetTemporaryCachePath();
    if (base.empty())
        return std::string();
    return ApplicationSpecificFolderUnder(base);
}

void ConvertToLegalPathNameBroken(std::string& text)
{
    // Walking from the end, each byte looks at its left neighbour before that one is rewritten.
    for (size_t i = text.size(); i-- > 1;)
    {
        // "a.bc" becomes "a._c". Walking forwards, the new '_' would itself count as illegal and
        // overwrite the next byte, giving "a.__". An illegal last byte has no right-hand neighbour
        // and changes nothing.
        if (!IsLegalPathNameCharacter(text[i - 1]))
            text[i] = '_';
    }
}

void ConvertToLegalPathNameCorrectly(std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (!IsLegalPathNameCharacter(text[i]))
            text[i] = '_';
    }
}

void SetPlayerSettingsCompanyAndProductName(const std::string& company, const std::string& product)
{
    s_CompanyName = company;
    s_ProductName = product;
}

const std::string& GetPlayerSettingsCompanyName()
{
    return s_CompanyName;
}

const std::string& GetPlayerSettingsProductName()
{
    return s_ProductName;
}

void SetDataFolder(const std::string& folder)
{
    s_DataFolder = folder;
}

std::string GetStreamingAssetsDataFolder()
{
    if (!s_DataFolder.empty())
        return s_DataFolder;
    return File::GetCurrentDirectory();
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsDirectoryCreated(path))
        return true;
    // Tested before the parents are handled, so a file in the way stops the call before it creates
    // anything.
    if (IsFileCreated(path))
        return false;
    const std::string parent = DeleteLastPathNameComponent(path);
    // Each call works on a shorter path, which ends the recursion: "/a/b" leads to "/a", whose
    // parent is empty, so "/a" is created directly and "/a/b" after it. Parents already created
    // stay when a later step fails.
    if (!parent.empty() && parent.size() < path.size() && !CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(path);
}
