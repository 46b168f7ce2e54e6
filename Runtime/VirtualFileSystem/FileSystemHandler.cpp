#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

#include "Runtime/Utilities/OrvexGUID.h"

OrvexGUID FileSystemHandler::GetAssetGUID(const FileEntryData&)
{
    return OrvexGUID();
}

bool FileEntryExcludedByFlags(const char* name, bool isDirectory, bool isHidden, UInt32 flags)
{
    if (flags == 0)
        return false;
    if ((flags & kSkipDotNames) && name[0] == '.')
        return true;
    if (isDirectory)
        return (flags & (isHidden ? kSkipHiddenDirectories : kSkipVisibleDirectories)) != 0;
    return (flags & (isHidden ? kSkipHiddenFiles : kSkipVisibleFiles)) != 0;
}
