#include "Runtime/Utilities/GlobalPreferences.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
typedef std::map<std::string, std::string> PreferenceMap;

// Threads of this process; other processes are kept apart by the lock file.
Mutex& PreferencesMutex()
{
    static Mutex mutex;
    return mutex;
}

// Backslash escapes keep every value on one line and the first '=' as the separator.
std::string Escape(const std::string& text, bool isKey)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '=' && isKey)
            out += "\\=";
        else
            out += c;
    }
    return out;
}

void ParseLine(const std::string& line, PreferenceMap& map)
{
    std::string key, value;
    std::string* current = &key;
    bool separated = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size())
        {
            const char next = line[++i];
            *current += next == 'n' ? '\n' : (next == 'r' ? '\r' : next);
        }
        else if (c == '=' && !separated)
        {
            separated = true;
            current = &value;
        }
        else
            *current += c;
    }
    if (separated && !key.empty())
        map[key] = value;
}

bool ReadStore(const std::string& path, PreferenceMap& map)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    std::string contents;
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        contents.append(buffer, (size_t)count);
    }
    close(fd);
    size_t start = 0;
    while (start < contents.size())
    {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        ParseLine(contents.substr(start, end - start), map);
        start = end + 1;
    }
    return true;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t count = write(fd, data.data() + done, data.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += (size_t)count;
    }
    return true;
}

// Temporary file in the same folder, flushed to disk, then renamed over the store.
bool WriteStore(const std::string& path, const PreferenceMap& map)
{
    std::string contents;
    for (PreferenceMap::const_iterator i = map.begin(); i != map.end(); ++i)
        contents += Escape(i->first, true) + "=" + Escape(i->second, false) + "\n";

    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    const int folder = open(DeleteLastPathNameComponent(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        fsync(folder);
        close(folder);
    }
    return true;
}

// Serialises writers of all processes around their read-modify-write.
class StoreLock
{
  public:
    explicit StoreLock(const std::string& path)
        : m_Fd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_Fd < 0)
            return;
        struct flock lock;
        memset(&lock, 0, sizeof(lock));
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        while (fcntl(m_Fd, F_SETLKW, &lock) != 0 && errno == EINTR)
        {
        }
    }
    ~StoreLock()
    {
        if (m_Fd >= 0)
            close(m_Fd); // releases the lock
    }

  private:
    int m_Fd;
};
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
    StoreLock storeLock(path);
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
