#pragma once

#include <string>

// Stands for the platform's search-path folders of the user domain. They keep their names under
// the user's home folder; nothing here creates them.

// HOME joined with folder; empty when HOME is unset or empty (a relative base would put the
// user's data wherever the process happens to run).
std::string PathUnderHomeFolder(const char* folder);
namespace systeminfo
{
// "$HOME/Library/Application Support"; empty when HOME is unset or empty (a relative base would
// put the user's data wherever the process happens to run).
std::string GetPersistentDataPath();
// "$HOME/Library/Caches"; empty when HOME is unset or empty.
std::string GetUserCachesPath();
// The value of TMPDIR; empty when it is not set.
std::string GetTemporaryCachePath();
} // namespace systeminfo
