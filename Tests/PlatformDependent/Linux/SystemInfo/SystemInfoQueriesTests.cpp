/*
 * Checks the answers of the Linux system information queries. Where an answer depends on the
 * machine, a table feeds chosen input instead (a kernel release, a language name, a cpuinfo file)
 * with the expected answer beside it. The real machine's answers are mostly checked for range,
 * shape and repeatability. The kernel release override is state kept between calls, so a test that
 * sets it has to clear it before asking about the real machine.
 */
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"

#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(SystemInfo, OperatingSystemVersionFromTheKernelRelease)
{
    struct Case
    {
        const char* release; // uname's release text
        int numeric;         // major * 100 + minor * 10 + revision
        const char* text;
    };
    // By the sum above, 6.12.3 gives 600 + 120 + 3 = 723, which 7.2.3 would give too, so the
    // number alone does not identify a release. A part that is not there counts as 0, as in 5.4.
    const Case cases[] = {
        {"10.6.8", 1068, "Mac OS X 10.6.8"},       // above the digit form: parts taken whole
        {"10.3.9", 1039, "Mac OS X 10.3.9"},       // one digit per 4 bits
        {"6.1.0-18-amd64", 610, "Mac OS X 6.1.0"}, // the distribution's suffix is ignored
        {"6.12.3", 723, "Mac OS X 6.12.3"},        // a two-digit minor counts ten per unit
        {"5.4", 540, "Mac OS X 5.4.0"},
        {"unknown", 0, "Mac OS X 0.0.0"},
    };
    for (const Case& c : cases)
    {
        systeminfo::OverrideKernelRelease(c.release);
        EXPECT_EQ(systeminfo::GetOperatingSystemNumeric(), c.numeric) << c.release;
        EXPECT_EQ(systeminfo::GetOperatingSystem(), c.text) << c.release;
        EXPECT_EQ(systeminfo::GetDeviceSystemVersion(), c.text) << c.release;
    }
    // Null lifts the override. The last row left a release that reads as 0, so without this the
    // check for a positive number below would fail.
    systeminfo::OverrideKernelRelease(nullptr);
    EXPECT_STREQ(systeminfo::GetDeviceSystemName(), "Mac OS X");
    EXPECT_GT(systeminfo::GetOperatingSystemNumeric(), 0); // this machine's own kernel
}

TEST(SystemInfo, LanguageCodesByPrefix)
{
    struct Case
    {
        const char* language; // first preferred language
        int code;
    };
    // What follows the language does not matter: pt-BR and pt both give 28. Different prefixes can
    // share a code, as hr and sr do, and 42 is also the answer to empty and null.
    const Case cases[] = {
        {"pt-BR", 28},       {"pt", 28}, {"zh", 6},  {"zh_TW.UTF-8", 6}, {"hr", 31},
        {"sr", 31},          {"ga", 42}, {"iw", 17}, {"he", 17},         {"in", 20},
        {"en_GB.UTF-8", 10}, {"vi", 39}, {"C", 42},  {"", 42},           {nullptr, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(systeminfo::GetSystemLanguageCode(c.language), c.code)
            << (c.language ? c.language : "null");
    const int code = systeminfo::GetSystemLanguage();
    EXPECT_TRUE(code >= 0 && code <= 42);
    EXPECT_EQ(systeminfo::GetSystemLanguage(), code); // computed once
}

TEST(SystemInfo, ProcessorNameIsReadBoundedAndItsBlanksCollapsed)
{
    const std::string folder = MakeTemporaryFolder("orvex-cpuinfo");
    // Stops the test here, as an empty folder name would turn the path below into /cpuinfo at the
    // file system's root.
    ASSERT_FALSE(folder.empty());
    struct Case
    {
        std::string contents; // the cpuinfo file
        std::string expected;
    };
    // The blank after the colon is dropped, but one at the end of the name stays. A missing or
    // empty name reads as Unknown, and a name of 5000 characters comes back with 998.
    const Case cases[] = {
        {"processor\t: 0\nmodel name\t: Intel(R)  Core(TM)   i7 CPU \nflags\t: sse2\n",
         "Intel(R) Core(TM) i7 CPU "},
        {"model name\t: A \t B\n", "A B"}, // a run keeps its last blank
        {"processor\t: 0\n", "Unknown"},
        {"model name\t:\n", "Unknown"},
        {"model name\t: " + std::string(5000, 'x') + "\n", std::string(998, 'x')},
    };
    const std::string path = folder + "/cpuinfo";
    for (const Case& c : cases)
    {
        // Mode w truncates, so each row replaces the contents of the one before.
        FILE* file = fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        fputs(c.contents.c_str(), file);
        // Closing flushes the buffered text; the reader opens the file by its path and could
        // otherwise find it empty.
        fclose(file);
        EXPECT_EQ(systeminfo::ReadProcessorType(path.c_str()), c.expected) << c.contents.substr(0, 40);
    }
    RemoveTemporaryFolder(folder);
    EXPECT_EQ(systeminfo::ReadProcessorType("/nonexistent/cpuinfo"), "Unknown");
    EXPECT_FALSE(systeminfo::GetProcessorType().empty());
}

TEST(SystemInfo, ExecutableSizeCountsTheExecutableAndItsLibraries)
{
    // The sum is divided by 1048576 and rounded down: 120000000 bytes are 114.4, so 114. One byte
    // short of a megabyte therefore gives 0 below.
    EXPECT_EQ(systeminfo::ComputeExecutableSizeMB(100000000, 20000000), 114);
    EXPECT_EQ(systeminfo::ComputeExecutableSizeMB(-1, 20000000), 19); // an unreadable executable is 0
    EXPECT_EQ(systeminfo::ComputeExecutableSizeMB(1048575, 0), 0);
    EXPECT_EQ(systeminfo::ComputeExecutableSizeMB(5000000000LL, 0), 4768); // beyond 32 bits
    EXPECT_GT(systeminfo::GetExecutableSizeMB(), 0);
    EXPECT_EQ(systeminfo::GetUsedVirtualMemoryMB(), 0);
}

TEST(SystemInfo, MachineQueriesAreStableAndShaped)
{
    EXPECT_GE(systeminfo::GetProcessorCount(), 1);
    EXPECT_GE(systeminfo::GetProcessorSpeed(), 0);

    const std::string id = systeminfo::GetDeviceUniqueIdentifier();
    EXPECT_EQ(systeminfo::GetDeviceUniqueIdentifier(), id);
    // An empty identifier is accepted. Otherwise 32 hex digits in groups of 8-4-4-4-12 and four
    // hyphens make the 36 characters.
    if (!id.empty())
    {
        ASSERT_EQ(id.size(), 36u);
        for (size_t i = 0; i < id.size(); ++i)
        {
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(id[i], '-');
            else
                EXPECT_TRUE(isxdigit((unsigned char)id[i])) << id;
        }
    }
    // Compares two calls with each other, so it shows that the answer is stable, whatever the
    // machine's name is.
    EXPECT_EQ(systeminfo::GetDeviceName(), systeminfo::GetDeviceName());
    EXPECT_EQ(systeminfo::GetDeviceModel(), systeminfo::GetDeviceModel());

    const std::string mac = systeminfo::GetMacAddress();
    // Six pairs of lower-case hex digits and five colons make 17 characters, which puts the colons
    // at 2, 5, 8, 11 and 14.
    if (!mac.empty())
    {
        ASSERT_EQ(mac.size(), 17u);
        for (size_t i = 0; i < mac.size(); ++i)
            EXPECT_TRUE(i % 3 == 2 ? mac[i] == ':'
                                   : (isxdigit((unsigned char)mac[i]) && !isupper((unsigned char)mac[i])))
                << mac;
    }
}
