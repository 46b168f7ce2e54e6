#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// The folders directly under base.
std::vector<std::string> FoldersIn(const std::string& base)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(base.c_str()))
    {
        while (const dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.')
                names.push_back(base + "/" + entry->d_name);
        closedir(listing);
    }
    return names;
}

// A test process of its own under base, as a test main starts one: its folder made and entered,
// a file written in it; it then waits to be ended.
pid_t StartTestProcess(const std::string& base)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        setenv("TMPDIR", base.c_str(), 1);
        char written = 0;
        if (EnterProcessTemporaryFolder())
        {
            if (FILE* file = fopen("data.txt", "w"))
            {
                fputs("x", file);
                fclose(file);
                written = 1;
            }
        }
        ssize_t ignored = write(ready[1], &written, 1);
        (void)ignored;
        for (;;)
            pause();
    }
    close(ready[1]);
    char written = 0;
    const bool started = read(ready[0], &written, 1) == 1 && written == 1;
    close(ready[0]);
    return started ? child : -1;
}

int EndAndWait(pid_t child, int signal)
{
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}
} // namespace

// A test process that a signal ends takes its folder with it; one killed outright leaves it to the
// next run, which sweeps only folders whose owner is gone.
TEST(TemporaryFolder, ProcessesEndedBySignalsLeaveNoFolderBehind)
{
    const std::string base = MakeTemporaryFolder("signals");
    ASSERT_FALSE(base.empty());
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGABRT})
    {
        SCOPED_TRACE(signal);
        const pid_t child = StartTestProcess(base);
        ASSERT_GT(child, 0);
        EXPECT_EQ(1u, FoldersIn(base).size());
        EXPECT_EQ(signal, EndAndWait(child, signal)); // it still dies of the signal
        EXPECT_TRUE(FoldersIn(base).empty());
    }

    const pid_t killed = StartTestProcess(base);
    ASSERT_GT(killed, 0);
    EXPECT_EQ(SIGKILL, EndAndWait(killed, SIGKILL));
    const std::vector<std::string> left = FoldersIn(base);
    ASSERT_EQ(1u, left.size());
    const pid_t alive = StartTestProcess(base);
    ASSERT_GT(alive, 0);
    // Both long unchanged; only the one whose owner is gone goes.
    const struct timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& folder : FoldersIn(base))
        utimensat(AT_FDCWD, folder.c_str(), anHourAgo, 0);
    testprocessfolder::SweepAbandonedFolders(base);
    const std::vector<std::string> kept = FoldersIn(base);
    ASSERT_EQ(1u, kept.size());
    EXPECT_NE(left[0], kept[0]);
    EXPECT_EQ(SIGTERM, EndAndWait(alive, SIGTERM));
    EXPECT_TRUE(FoldersIn(base).empty());
    RemoveTemporaryFolder(base);
}
