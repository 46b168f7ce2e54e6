#pragma once

// The download cache over a fresh HOME per test (set before the manager is made, removed after),
// with bundle files written by the serialized-file builder and locks held by a second process.

#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Tests/Runtime/Misc/AssetBundleTestFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class CachingTestFixture : public AssetBundleTestFixture
{
  protected:
    void SetUp() override
    {
        AssetBundleTestFixture::SetUp();
        const char* home = getenv("HOME");
        m_HadHome = home != nullptr;
        if (home != nullptr)
            m_OldHome = home;
        m_Home = AppendPathName(m_Folder, "home");
        ASSERT_EQ(0, mkdir(m_Home.c_str(), 0700));
        setenv("HOME", m_Home.c_str(), 1);
        ReleaseCachingManager();
    }
    void TearDown() override
    {
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        StopPreloadManager();
        ReleaseHolders();
        ReleaseCachingManager();
        if (m_HadHome)
            setenv("HOME", m_OldHome.c_str(), 1);
        else
            unsetenv("HOME");
        AssetBundleTestFixture::TearDown();
    }

    std::string Root() const { return m_Home + "/Library/Caches"; }

    // Writes an entry folder with its files and an info file listing them.
    static void WriteEntry(const std::string& folder, SInt32 timeStamp,
                           const std::vector<std::pair<std::string, std::string>>& files)
    {
        ASSERT_TRUE(CreateDirectoryRecursive(folder));
        std::vector<std::string> names;
        for (const auto& file : files)
        {
            ASSERT_TRUE(WriteBytesToFile(file.second.data(), (int)file.second.size(),
                                         AppendPathName(folder, file.first)));
            names.push_back(file.first);
        }
        ASSERT_NE(0, CachingManager::WriteInfoFile(folder, names, timeStamp));
    }
    static std::string ReadText(const std::string& path)
    {
        std::string text;
        ReadStringFromFile(&text, path);
        return text;
    }
    static void WriteText(const std::string& path, const std::string& text)
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), (int)text.size(), path));
    }

    // The bytes of a bundle file: the bundle object "bundle" at file ID 1 and one asset at 2.
    std::string BundleFileBytes(const std::string& bundleName = "bundle", UInt32 compatibility = 1)
    {
        AssetBundle& bundle = MakeBundle(bundleName.c_str(), {}, {});
        bundle.m_RuntimeCompatibility = compatibility;
        StoredAsset* asset = NewAsset("asset", 7);
        SerializedFileBuildOptions options;
        SerializedFileBuilder builder("archive:/CAB-test/CAB-test", options);
        builder.AddObject(bundle, 1);
        builder.AddObject(*asset, 2);
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        builder.Build(bytes);
        UnloadAll();
        return std::string((const char*)bytes.data(), bytes.size());
    }

    // A second process that holds an exclusive lock on path until it is released.
    pid_t HoldLockInOtherProcess(const std::string& path)
    {
        int pipes[2];
        if (pipe(pipes) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
            char done = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            if (write(pipes[1], &done, 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        char done = 0;
        EXPECT_EQ(1, read(pipes[0], &done, 1));
        EXPECT_EQ(1, done);
        close(pipes[0]);
        close(pipes[1]);
        m_Holders.push_back(pid);
        return pid;
    }
    void ReleaseHolders()
    {
        for (pid_t pid : m_Holders)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        m_Holders.clear();
    }

    static void CompleteLoads() { GetPreloadManager().WaitForAllAsyncOperationsToComplete(); }

    std::string m_Home;
    std::string m_OldHome;
    bool m_HadHome = false;
    std::vector<pid_t> m_Holders;
};
