#include "Runtime/Utilities/GlobalPreferences.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PreferencesFile.h"

#include <map>

namespace
{
typedef std::map<std::string, std::string> PreferenceMap;

// Threads of this process; other processes are kept apart by the lock file.
Mutex& PreferencesMutex()
{
    static Mutex mutex;
    return mutex;
}

void ParseStore(const std::string& contents, PreferenceMap& map)
{
    size_t position = 0;
    std::string line, key, value;
    while (NextPreferenceLine(contents, position, line))
        if (ParsePreferenceLine(line, key, value))
            map[key] = value;
}

bool ReadStore(const std::string& path, PreferenceMap& map)
{
    std::string contents;
    if (!ReadPreferencesFile(path, contents))
        return false;
    ParseStore(contents, map);
    return true;
}

bool WriteStore(const std::string& path, const PreferenceMap& map)
{
    std::string contents;
    for (PreferenceMap::const_iterator i = map.begin(); i != map.end(); ++i)
        contents +=
            EscapePreferenceText(i->first, true) + "=" + EscapePreferenceText(i->second, false) + "\n";
    return WritePreferencesFile(path, contents);
}
} // namespace

std::string GetGlobalPreferencesPath()
{
    const std::string folder = GetUserConfigFolder();
    if (folder.empty())
        return std::string();
    return AppendPathName(folder, kPrefsAppID ".prefs");
}

std::string GetGlobalPreference(const char* key)
{
    const std::string path = GetGlobalPreferencesPath();
    if (path.empty() || key == nullptr)
        return std::string();
    AutoLock lock(PreferencesMutex());
    PreferenceMap map;
    ReadStore(path, map);
    PreferenceMap::const_iterator found = map.find(key);
    return found != map.end() ? found->second : std::string();
}

bool GetGlobalBoolPreference(const char* key, bool defaultValue)
{
    const std::string value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetGlobalPreference(const char* key, const std::string& value)
{
    const std::string path = GetGlobalPreferencesPath();
    if (path.empty() || key == nullptr || key[0] == '\0')
        return;
    AutoLock lock(PreferencesMutex());
    PreferencesFileLock storeLock(path);
    PreferenceMap map;
    // An unreadable store is not replaced by one holding only this key.
    if (!ReadStore(path, map))
        return;
    map[key] = value;
    WriteStore(path, map);
}

void SetGlobalBoolPreference(const char* key, bool value)
{
    SetGlobalPreference(key, value ? "yes" : "no");
}
