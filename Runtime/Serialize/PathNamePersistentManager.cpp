/*
 * Gives each distinct path a file index, in the order the paths are first inserted. Lookups go
 * through a key with A-Z folded, while the list keeps the first spelling. A new path also grows
 * the base class's per-file arrays, so one index serves both.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Only A-Z: other bytes, non-ASCII letters among them, compare exactly.
std::string FoldASCIICase(const std::string& path)
{
    std::string folded = path;
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return folded;
}
} // namespace

PathNamePersistentManager::PathNamePersistentManager(int options, int cacheCount)
    : PersistentManager(options, cacheCount)
{
}

PathNamePersistentManager::~PathNamePersistentManager() {}

int PathNamePersistentManager::InsertPathNameInternal(const std::string& path, bool create)
{
    const std::string key = FoldASCIICase(path);
    std::map<std::string, int>::const_iterator found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The list's size before the push is the new index, and AddStream must run once per push to
    // keep the base arrays level. After "Data/A" takes 0, "data/a" finds 0 again and adds nothing.
    const int index = (int)m_Paths.size();
    m_PathToIndex.insert(std::make_pair(key, index));
    m_Paths.push_back(path);
    AddStream();
    return index;
}

int PathNamePersistentManager::InsertFileIdentifierInternal(FileIdentifier file, bool create)
{
    return InsertPathNameInternal(file.pathName, create);
}

std::string PathNamePersistentManager::PathIDToPathNameInternal(int index)
{
    return index >= 0 && index < (int)m_Paths.size() ? m_Paths[(size_t)index] : std::string();
}

FileIdentifier PathNamePersistentManager::PathIDToFileIdentifierInternal(int index)
{
    return FileIdentifier(PathIDToPathNameInternal(index));
}

void InitPathNamePersistentManager()
{
    ORVEX_NEW(PathNamePersistentManager, kMemManager)(0, 2);
}
