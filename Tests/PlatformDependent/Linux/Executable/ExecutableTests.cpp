/*
 * Compares the program's own path, its size and its loaded libraries with what the file system
 * reports.
 */
#include "PlatformDependent/Linux/Executable/Executable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(Executable, PathAndSizesOfTheRunningProgram)
{
    const std::string executable = GetApplicationExecutablePath();
    ASSERT_FALSE(executable.empty());
    struct stat status;
    ASSERT_EQ(stat(executable.c_str(), &status), 0);
    EXPECT_EQ(GetApplicationExecutableFileSize(), (SInt64)status.st_size);
    EXPECT_EQ(GetFileSize(executable), (SInt64)status.st_size);
    // Failure is -1, because 0 is the valid size of an empty file.
    EXPECT_EQ(GetFileSize("/nonexistent/file"), -1);
    EXPECT_EQ(GetFileSize(""), -1);
}

TEST(Executable, LoadedLibrariesLeaveOutTheExecutable)
{
    const std::vector<std::string> images = GetLoadedDylibs();
    ASSERT_FALSE(images.empty()); // the C library at least
    SInt64 total = 0;
    for (const std::string& image : images)
    {
        EXPECT_NE(image, GetApplicationExecutablePath());
        EXPECT_EQ(image[0], '/') << image;
        const SInt64 size = GetFileSize(image);
        // An image without a readable file gives -1 and adds nothing; GetLoadedDylibFileSize must
        // count it the same way for the totals to agree.
        total += size > 0 ? size : 0;
    }
    EXPECT_EQ(GetLoadedDylibFileSize(), total);
    EXPECT_GT(total, 0);
}
