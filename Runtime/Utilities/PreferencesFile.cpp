/*
 * Turns preference entries into lines of text and back, and reads and replaces the file that holds
 * them. A reader passes the text from ReadPreferencesFile to NextPreferenceLine, and each line to
 * ParsePreferenceLine. A writer joins strings from EscapePreferenceText with '=' and line breaks
 * and hands WritePreferencesFile the whole text. PreferencesFileLock has to be held from the read
 * to the write, or a change made by another process in between is lost.
 */
#include "Runtime/Utilities/PreferencesFile.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        // write may accept only part of the data, so each turn continues behind the bytes already
        // taken. A count of zero is treated as failure, which keeps the loop from spinning.
        const ssize_t count = write(fd, data.data() + done, data.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += (size_t)count;
    }
    return true;
}
} // namespace

std::string EscapePreferenceText(const std::string& text, bool isKey)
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

bool ParsePreferenceLine(const std::string& line, std::string& key, std::string& value)
{
    key.clear();
    value.clear();
    std::string* current = &key;
    bool separated = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size())
        {
            // Any escaped character other than n or r stands for itself: `a\=b=c=d` gives key
            // "a=b" and value "c=d". A lone backslash at the end of the line is kept.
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
    return separated && !key.empty();
}

bool NextPreferenceLine(const std::string& contents, size_t& position, std::string& line)
{
    if (position >= contents.size())
        return false;
    size_t end = contents.find('\n', position);
    if (end == std::string::npos)
        end = contents.size();
    line.assign(contents, position, end - position);
    // This may land one past the size. For "a=1\nb=2" position goes 0, 4, 8, and the third call
    // returns false.
    position = end + 1;
    return true;
}

bool ReadPreferencesFile(const std::string& path, std::string& contents)
{
    contents.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    char buffer[4096];
    bool complete = true;
    for (;;)
    {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            complete = false; // a half-read store must never be written back
        if (count <= 0)
            break;
        contents.append(buffer, (size_t)count);
    }
    close(fd);
    return complete;
}

// Temporary file in the same folder, flushed to disk, then renamed over the store.
bool WritePreferencesFile(const std::string& path, const std::string& contents)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // an incomplete file.
    const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. Failure here is ignored because the new
    // store is already in place.
    const int folder = open(DeleteLastPathNameComponent(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        fsync(folder);
        close(folder);
    }
    return true;
}

// The lock sits on its own file because each rename gives the store a new inode, and a lock on the
// old one would exclude nobody.
PreferencesFileLock::PreferencesFileLock(const std::string& path)
    : m_Fd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (m_Fd < 0)
        return;
    struct flock lock;
    // Zero start and length make the lock cover the whole file.
    memset(&lock, 0, sizeof(lock));
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (fcntl(m_Fd, F_SETLKW, &lock) != 0 && errno == EINTR)
    {
    }
}

PreferencesFileLock::~PreferencesFileLock()
{
    if (m_Fd >= 0)
        close(m_Fd); // releases the lock
}
