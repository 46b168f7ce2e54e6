/*
 * Base fixture whose helpers write, read and probe files with plain C and POSIX calls, so that
 * checks do not rely on the code they examine. The root folder and HOME must exist before the file
 * system starts, and the file system shuts down before the folder is deleted.
 */
#pragma once

// A fresh folder per test, HOME pointed into it, and a started file system. The tree is removed
// with the C library's walker, not with the code under test.

#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class FileSystemTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Root = MakeTemporaryFolder("orvex-fs");
        ASSERT_FALSE(m_Root.empty());
        const std::string home = Path("home");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        // The change affects the whole process and is not undone, but each set-up sets HOME again,
        // so a test may unset it.
        setenv("HOME", home.c_str(), 1);
        FileSystem::Start();
    }

    void TearDown() override
    {
        FileSystem::Shutdown();
        LocalFileSystemHandler::SetCurrentDirectory(std::string());
        RemoveTemporaryFolder(m_Root);
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    static void WriteText(const std::string& path, const std::string& text)
    {
        FILE* f = fopen(path.c_str(), "wb");
        // A failed assertion here leaves only this helper, and the calling test goes on.
        ASSERT_NE(f, nullptr) << path;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    static std::string ReadText(const std::string& path)
    {
        std::string text;
        FILE* f = fopen(path.c_str(), "rb");
        // Distinguishes an absent file from an empty one, which gives an empty string.
        if (f == nullptr)
            return "<missing>";
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
        return text;
    }

    static void MakeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }
    static bool PathExists(const std::string& path)
    {
        struct stat st;
        // lstat does not follow links, so a dangling link counts as existing.
        return lstat(path.c_str(), &st) == 0;
    }

    std::string m_Root;
};
