#pragma once

// Folders for what tests write, so that nothing lands beside the user's files: made with mkdtemp
// under TMPDIR, which the test mains point at the process's own folder, and removed with the C
// library's walker rather than with the code under test.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
// The process keeps a lock on its folder for its life; the kernel drops the lock however the
// process ends, so a later run can tell a folder whose owner is gone.
// Only folders of this name are swept: they are locked by their owner for its whole life.
inline const char kPrefix[] = "orvex-test-process";

inline void Remove()
{
    // Death tests fork, and a child that calls exit() runs this too: the folder is its parent's.
    if (s_Folder[0] == '\0' || getpid() != s_Owner)
        return;
    RemoveTemporaryFolder(s_Folder);
    s_Folder[0] = '\0';
}

// Empties the open folder with system calls only, for a signal handler: the C library's walker
// allocates, and the signal may have stopped this thread inside the allocator.
inline void EmptyFolderFromSignal(int folder, int depth)
{
    struct Entry
    {
        unsigned long long inode;
        unsigned long long offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    char buffer[2048];
    // Entries removed while the listing is read may hide others: read it again until it is empty.
    for (int pass = 0; pass < 16; ++pass)
    {
        bool removed = false;
        lseek(folder, 0, SEEK_SET);
        for (;;)
        {
            const long bytes = syscall(SYS_getdents64, folder, buffer, sizeof(buffer));
            if (bytes <= 0)
                break;
            for (long at = 0; at < bytes;)
            {
                const Entry* entry = reinterpret_cast<const Entry*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (unlinkat(folder, name, 0) == 0)
                {
                    removed = true;
                    continue;
                }
                const int child =
                    depth < 32 ? openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
                if (child < 0)
                    continue;
                EmptyFolderFromSignal(child, depth + 1);
                close(child);
                removed |= unlinkat(folder, name, AT_REMOVEDIR) == 0;
            }
        }
        if (!removed)
            return;
    }
}

inline void RemoveFromSignal()
{
    if (s_Folder[0] == '\0' || getpid() != s_Owner)
        return;
    const int folder = open(s_Folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    EmptyFolderFromSignal(folder, 0);
    close(folder);
    rmdir(s_Folder);
    s_Folder[0] = '\0';
}

// A signal that ends the process removes the folder first, then ends it as it would have.
inline void OnEndingSignal(int signal)
{
    const int saved = errno;
    RemoveFromSignal();
    struct sigaction fallback;
    memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    errno = saved;
    raise(signal);
}

inline void RemoveOnEndingSignals()
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT})
    {
        struct sigaction previous;
        // A signal the process was started with ignored stays ignored.
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

// Removes the folders of earlier runs under base whose owner has gone (killed by SIGKILL, or by a
// signal its handler could not see): nobody holds their lock any more. A folder is made a moment
// before it is locked, so only one left unchanged for a while counts as abandoned.
inline void SweepAbandonedFolders(const std::string& base)
{
    DIR* listing = opendir(base.c_str());
    if (listing == nullptr)
        return;
    const size_t prefixLength = strlen(kPrefix);
    while (const dirent* entry = readdir(listing))
    {
        if (strncmp(entry->d_name, kPrefix, prefixLength) != 0 || entry->d_name[prefixLength] != '-')
            continue;
        const std::string folder = base + "/" + entry->d_name;
        const int owner = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (owner < 0)
            continue;
        struct stat info;
        if (fstat(owner, &info) == 0 && time(nullptr) - info.st_mtime > 10 &&
            flock(owner, LOCK_EX | LOCK_NB) == 0)
            RemoveTemporaryFolder(folder);
        close(owner);
    }
    closedir(listing);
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
    const char* tmp = getenv("TMPDIR");
    testprocessfolder::SweepAbandonedFolders(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
    const std::string made = MakeTemporaryFolder(testprocessfolder::kPrefix);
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
    testprocessfolder::RemoveOnEndingSignals();
    // Held open (not inherited by programs the tests start) until the process ends.
    const int owner = open(testprocessfolder::s_Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (owner >= 0)
        flock(owner, LOCK_EX);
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
