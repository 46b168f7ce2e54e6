#pragma once

#include <string>

// The on-disk form shared by the player's preference stores: one "key=value" line per entry with
// backslash escapes, written whole and atomically (temporary file, fsync, rename) with mode 0600,
// so another process reads either the old or the new store.

// Escapes backslashes and line breaks, and in a key also '=', so the first bare '=' separates.
std::string EscapePreferenceText(const std::string& text, bool isKey);
// Splits one line at its first bare '=' and unescapes both halves; false when there is no
// separator or the key is empty.
bool ParsePreferenceLine(const std::string& line, std::string& key, std::string& value);

// Steps through contents line by line from position; false at the end.
bool NextPreferenceLine(const std::string& contents, size_t& position, std::string& line);

// The whole file; true also when it does not exist (contents empty), false when it exists but
// cannot be read.
bool ReadPreferencesFile(const std::string& path, std::string& contents);
// Replaces the file with contents; the old file stays when anything fails.
bool WritePreferencesFile(const std::string& path, const std::string& contents);

// Serialises writers of all processes around their read-modify-write ("<path>.lock", fcntl).
class PreferencesFileLock
{
  public:
    explicit PreferencesFileLock(const std::string& path);
    ~PreferencesFileLock();

  private:
    PreferencesFileLock(const PreferencesFileLock&) = delete;
    PreferencesFileLock& operator=(const PreferencesFileLock&) = delete;
    int m_Fd;
};
