/*
 * Collects the font files installed on the machine. GetFontFolders picks the root folders from the
 * environment, and ListFilesInFontFolders walks each root with the recursive ListFontFolder,
 * appending to the caller's list. One set of visited folders is shared by all roots of a call, so
 * overlapping roots and link cycles add their files once.
 */
#include "PlatformDependent/Linux/Fonts/FontFolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace
{
const int kMaxFontFolderDepth = 8;

typedef std::set<std::pair<dev_t, ino_t>> VisitedFolders;

void ListFontFolder(const std::string& folder, int depth, VisitedFolders& visited,
                    std::vector<std::string>& files)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // stat follows links, so the device and inode pair is the same by whatever path a folder is
    // reached. Marking it before the descent stops a link that leads back to a parent.
    if (!visited.insert(std::make_pair(info.st_dev, info.st_ino)).second)
        return;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // Names are gathered and the folder closed before recursing, so one directory handle is open
    // at a time.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        const std::string path = folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
        if (stat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
        {
            // Roots start at depth 1, so a folder at depth 8 still lists its files but its
            // sub-folders are not entered.
            if (depth < kMaxFontFolderDepth)
                ListFontFolder(path, depth + 1, visited, files);
        }
        else if (S_ISREG(info.st_mode))
            files.push_back(path);
    }
}
} // namespace

std::vector<std::string> GetFontFolders()
{
    std::vector<std::string> folders;
    if (const char* named = getenv("ORVEX_FONT_DIRS"))
    {
        std::string list = named;
        size_t start = 0;
        while (start <= list.size())
        {
            // With no further ':' the end is the list's size and the next start lies past it,
            // which ends the loop. Empty parts are dropped: "a::b" gives a and b.
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return folders;
    }
    folders.push_back("/usr/share/fonts");
    folders.push_back("/usr/local/share/fonts");
    if (const char* home = getenv("HOME"))
    {
        folders.push_back(std::string(home) + "/.local/share/fonts");
        folders.push_back(std::string(home) + "/.fonts");
    }
    return folders;
}

void ListFilesInFontFolders(const std::vector<std::string>& folders, std::vector<std::string>& files)
{
    VisitedFolders visited;
    for (const std::string& folder : folders)
        ListFontFolder(folder, 1, visited, files);
}
