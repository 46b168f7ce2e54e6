#pragma once

// Folders for what tests write, so that nothing lands beside the user's files: made with mkdtemp
// under TMPDIR, which the test mains point at the process's own folder, and removed with the C
// library's walker rather than with the code under test.

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// "<TMPDIR or /tmp>/<prefix>-XXXXXX", mode 0700; "" when it could not be made.
inline std::string MakeTemporaryFolder(const char* prefix)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    return mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
}

// Removes folder and everything below it. Links are removed, never followed, so a link to a
// file outside (the built player, a system library) leaves that file alone.
inline void RemoveTemporaryFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    nftw(
        folder.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*)
        {
            remove(path);
            return 0; // on to the rest after a failure
        },
        16, FTW_DEPTH | FTW_PHYS);
}

namespace testprocessfolder
{
inline char s_Folder[4096];
inline pid_t s_Owner = 0;

inline void Remove()
{
    // Death tests fork, and a child that calls exit() runs this too: the folder is its parent's.
    if (s_Folder[0] == '\0' || getpid() != s_Owner)
        return;
    RemoveTemporaryFolder(s_Folder);
    s_Folder[0] = '\0';
}
} // namespace testprocessfolder

// Makes the process's own folder and moves the process into it: the working directory (relative
// writes), TMPDIR (the folders above and those of child processes nest inside) and HOME (the
// player's preferences, caches and logs) with the XDG folders below it, since Mesa looks its
// shader cache up in the password database, not in HOME, when XDG_CACHE_HOME is unset. The
// folder is removed at exit, after failed tests too. A test process started by a test (a death
// test's child, a second process reading what the first stored) nests its folder in its
// parent's and keeps the HOME it was given when that lies inside the parent's folder.
// False when the folder could not be made or entered.
inline bool EnterProcessTemporaryFolder()
{
    static const char kParentVariable[] = "ORVEX_TEST_PROCESS_FOLDER";
    const std::string made = MakeTemporaryFolder("orvex-tests");
    if (made.empty() || chdir(made.c_str()) != 0 ||
        getcwd(testprocessfolder::s_Folder, sizeof(testprocessfolder::s_Folder)) == nullptr)
    {
        fprintf(stderr, "Could not make the tests' temporary folder %s\n", made.c_str());
        if (!made.empty())
            rmdir(made.c_str());
        return false;
    }
    testprocessfolder::s_Owner = getpid();
    atexit(testprocessfolder::Remove);
    const std::string folder = testprocessfolder::s_Folder; // absolute even under a relative TMPDIR

    const char* parent = getenv(kParentVariable);
    const char* home = getenv("HOME");
    const std::string inside =
        parent != nullptr && parent[0] == '/' ? std::string(parent) + "/" : std::string();
    const bool keepHome =
        !inside.empty() && home != nullptr && std::string(home).compare(0, inside.size(), inside) == 0;
    if (!keepHome)
    {
        const std::string ownHome = folder + "/home";
        if (mkdir(ownHome.c_str(), 0700) != 0)
            return false;
        setenv("HOME", ownHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (ownHome + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (ownHome + "/.cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (ownHome + "/.local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (ownHome + "/.local/state").c_str(), 1);
    }
    setenv("TMPDIR", folder.c_str(), 1);
    setenv(kParentVariable, folder.c_str(), 1);
    // Mono's crash handler writes a debugger script to a fixed path in /tmp (without the debugger
    // it still prints the native stack and writes its report into the working folder), and its
    // shared area in /dev/shm outlives a test process that is killed.
    setenv("MONO_DEBUG", "no-gdb-backtrace", 0);
    setenv("MONO_DISABLE_SHARED_AREA", "1", 0);
    return true;
}
