#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"

#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"
#include "PlatformDependent/Linux/Executable/Executable.h"
#include "PlatformDependent/Linux/SystemFolders/SystemFolders.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PreferencesFile.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

typedef std::map<std::string, UserDefaultsValue> UserDefaultsMap;

struct UserDefaults::Data
{
    Mutex mutex;
    bool loaded = false;
    bool readFailed = false; // the store exists but could not be read: never overwrite it
    bool dirty = false;
    std::string path;
    UserDefaultsMap values;     // the application domain, as stored
    UserDefaultsMap registered; // registered defaults, memory only
};

namespace
{
bool IsUsableStoreName(const std::string& name)
{
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

bool ParseValue(char type, const std::string& text, UserDefaultsValue& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (type == 'i')
    {
        const long number = strtol(begin, &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
            return false;
        value = UserDefaultsValue::Int((SInt32)number);
        return true;
    }
    if (type == 'f')
    {
        const float number = strtof(begin, &end);
        if (text.empty() || *end != '\0')
            return false;
        value = UserDefaultsValue::Float(number);
        return true;
    }
    if (type == 's')
    {
        value = UserDefaultsValue::String(text);
        return true;
    }
    return false;
}

std::string FormatValue(const UserDefaultsValue& value)
{
    if (value.type == 'i')
        return Format("%d", (int)value.intValue);
    if (value.type == 'f')
        return Format("%.9g", (double)value.floatValue); // enough digits to read back the same float
    return value.stringValue;
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}
} // namespace

UserDefaultsValue UserDefaultsValue::Int(SInt32 value)
{
    UserDefaultsValue result = {'i', value, 0.0f, std::string()};
    return result;
}

UserDefaultsValue UserDefaultsValue::Float(float value)
{
    UserDefaultsValue result = {'f', 0, value, std::string()};
    return result;
}

UserDefaultsValue UserDefaultsValue::String(const std::string& value)
{
    UserDefaultsValue result = {'s', 0, 0.0f, value};
    return result;
}

const char* UserDefaultsValue::ObjCType() const
{
    return type == 'i' ? "i" : (type == 'f' ? "f" : nullptr);
}

UserDefaults::UserDefaults()
    : m_Data(new Data())
{
}

UserDefaults& UserDefaults::Standard()
{
    // Never destroyed: other objects' destructors may still read preferences at exit.
    static UserDefaults* s_Standard = new UserDefaults();
    return *s_Standard;
}

std::string UserDefaults::StorePath()
{
    return StorePathForIdentifier(GetMainBundleIdentifier());
}

std::string UserDefaults::StorePathForIdentifier(const std::string& bundleIdentifier)
{
    const std::string folder = PathUnderHomeFolder("Library/Preferences");
    if (folder.empty())
        return std::string();
    std::string name = bundleIdentifier;
    if (!IsUsableStoreName(name))
        name = GetLastPathNameComponent(GetApplicationExecutablePath());
    if (!IsUsableStoreName(name))
        return std::string();
    return AppendPathName(folder, name + ".prefs");
}

namespace
{
// The store's lines into values; returns how many were malformed.
int ParseStore(const std::string& contents, UserDefaultsMap& values)
{
    size_t position = 0;
    int skipped = 0;
    std::string line, key, text;
    while (NextPreferenceLine(contents, position, line))
    {
        if (line.empty())
            continue;
        UserDefaultsValue value;
        if (line.size() < 2 || line[1] != ' ' || !ParsePreferenceLine(line.substr(2), key, text) ||
            !ParseValue(line[0], text, value))
        {
            ++skipped;
            continue;
        }
        values[key] = value;
    }
    return skipped;
}

void Load(UserDefaults::Data& data)
{
    if (data.loaded)
        return;
    data.loaded = true;
    data.path = UserDefaults::StorePath();
    if (data.path.empty())
        return;
    std::string contents;
    if (!ReadPreferencesFile(data.path, contents))
    {
        data.readFailed = true;
        WarningString(Format("Player preferences could not be read from %s", data.path.c_str()));
        return;
    }
    const int skipped = ParseStore(contents, data.values);
    if (skipped > 0)
        WarningString(Format("Skipped %d malformed line(s) of the player preferences in %s", skipped,
                             data.path.c_str()));
}
} // namespace

bool UserDefaults::ObjectForKey(const std::string& key, UserDefaultsValue& value)
{
    AutoLock lock(m_Data->mutex);
    Load(*m_Data);
    UserDefaultsMap::const_iterator found = m_Data->values.find(key);
    if (found == m_Data->values.end())
    {
        found = m_Data->registered.find(key);
        if (found == m_Data->registered.end())
            return false;
    }
    value = found->second;
    return true;
}

void UserDefaults::SetObject(const std::string& key, const UserDefaultsValue& value)
{
    AutoLock lock(m_Data->mutex);
    Load(*m_Data);
    m_Data->values[key] = value;
    m_Data->dirty = true;
}

void UserDefaults::RemoveObjectForKey(const std::string& key)
{
    AutoLock lock(m_Data->mutex);
    Load(*m_Data);
    if (m_Data->values.erase(key) != 0)
        m_Data->dirty = true;
}

void UserDefaults::RegisterDefault(const std::string& key, const UserDefaultsValue& value)
{
    AutoLock lock(m_Data->mutex);
    m_Data->registered[key] = value;
}

std::vector<std::string> UserDefaults::DictionaryRepresentationKeys()
{
    AutoLock lock(m_Data->mutex);
    Load(*m_Data);
    UserDefaultsMap merged = m_Data->registered;
    for (UserDefaultsMap::const_iterator i = m_Data->values.begin(); i != m_Data->values.end(); ++i)
        merged[i->first] = i->second;
    std::vector<std::string> keys;
    keys.reserve(merged.size());
    for (UserDefaultsMap::const_iterator i = merged.begin(); i != merged.end(); ++i)
        keys.push_back(i->first);
    return keys;
}

bool UserDefaults::Synchronize()
{
    AutoLock lock(m_Data->mutex);
    Load(*m_Data);
    if (!m_Data->dirty)
        return true;
    if (m_Data->path.empty() || m_Data->readFailed)
        return false;
    const std::string folder = DeleteLastPathNameComponent(m_Data->path);
    if (!MakeFolder(DeleteLastPathNameComponent(folder)) || !MakeFolder(folder))
        return false;
    std::string contents;
    for (UserDefaultsMap::const_iterator i = m_Data->values.begin(); i != m_Data->values.end(); ++i)
        contents += Format("%c ", i->second.type) + EscapePreferenceText(i->first, true) + "=" +
                    EscapePreferenceText(FormatValue(i->second), false) + "\n";
    PreferencesFileLock storeLock(m_Data->path);
    if (!WritePreferencesFile(m_Data->path, contents))
        return false;
    m_Data->dirty = false;
    return true;
}

void UserDefaults::Reset()
{
    AutoLock lock(m_Data->mutex);
    m_Data->loaded = false;
    m_Data->readFailed = false;
    m_Data->dirty = false;
    m_Data->path.clear();
    m_Data->values.clear();
    m_Data->registered.clear();
}

std::vector<std::string> CopyGlobalPreferredLanguages()
{
    std::vector<std::string> languages;
    const char* list = getenv("LANGUAGE");
    if (list != nullptr)
    {
        const std::string text(list);
        size_t start = 0;
        while (start <= text.size())
        {
            size_t end = text.find(':', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                languages.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    if (languages.empty())
    {
        const char* lang = getenv("LANG");
        if (lang != nullptr && lang[0] != '\0')
            languages.push_back(lang);
    }
    return languages;
}

std::string GlobalDomainStorePath()
{
    const std::string folder = PathUnderHomeFolder("Library/Preferences");
    return folder.empty() ? std::string() : AppendPathName(folder, "GlobalPreferences.prefs");
}

bool CopyGlobalDomainValue(const std::string& key, UserDefaultsValue& value)
{
    const std::string path = GlobalDomainStorePath();
    std::string contents;
    if (path.empty() || !ReadPreferencesFile(path, contents))
        return false;
    UserDefaultsMap values;
    ParseStore(contents, values);
    const UserDefaultsMap::const_iterator found = values.find(key);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}
