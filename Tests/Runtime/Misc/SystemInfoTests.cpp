/*
 * Checks the platform queries, the CPU feature flags, the opening of a file with the desktop's
 * opener and the prompt that waits for a debugger. The language and platform tests compare tables
 * with function results. The CPU tests feed CPUInfo::Initialize the machine's real registers or
 * made-up ones and read back static flags, so they share state. The opener and prompt tests change
 * process-wide state (PATH, standard input, the log handler) and put it back before they finish.
 */
#include "Runtime/Misc/SystemInfo.h"

#include "PlatformDependent/Linux/OpenWith/OpenWith.h"
#include "Runtime/Misc/CPUInfo.h"
#include "Runtime/Misc/GiveDebuggerChanceToAttachIfRequired.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(SystemInfoTest, ISOCodesToSystemLanguages)
{
    struct Case
    {
        const char* code; // as the system gives it
        int language;     // the engine's number
    };
    // Matching is case-sensitive: "zh-hans" gives 40, while "zh-Hans" gives 6, the same as
    // "zh-TW". Codes that match nothing, the empty one included, give 42.
    const Case cases[] = {
        {"en-US", 10},      {"zh-hans", 40}, {"zh-Hans", 6}, {"zh-hant", 41}, {"zh-TW", 6},
        {"sr-Latn-fr", 14}, // "fr" is tested before "sr"
        {"pt_BR", 28},      {"af", 0},       {"vi", 39},     {"xx", 42},      {"", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.language, systeminfo::ISOToSystemLanguage(c.code)) << c.code;
}

TEST(SystemInfoTest, RuntimePlatformNames)
{
    struct Case
    {
        int platform;
        const char* name;
    };
    // The numbers have gaps: 6, 12, 15 and 24 lie between named platforms and must still give
    // "Unknown", as must values past the last name (29, 40) and a negative one.
    const Case cases[] = {{0, "OSXEditor"},     {1, "OSXPlayer"}, {5, "WindowsWebPlayer"}, {6, "Unknown"},
                          {7, "WindowsEditor"}, {12, "Unknown"},  {13, "LinuxPlayer"},     {15, "Unknown"},
                          {23, "TizenPlayer"},  {24, "Unknown"},  {28, "SamsungTVPlayer"}, {29, "Unknown"},
                          {40, "Unknown"},      {-1, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, systeminfo::GetRuntimePlatformString((RuntimePlatform)c.platform)) << c.platform;
    EXPECT_EQ(kOSXPlayer, systeminfo::GetRuntimePlatform());
    EXPECT_EQ("OSXPlayer", systeminfo::GetRuntimePlatformString());

    std::string standalone, web;
    // Collects the accepted numbers from 0 to 29 in one string, so a single comparison catches a
    // missing platform as well as an extra one. Platform 13 adds "13 " to standalone and nothing
    // to web.
    for (int p = 0; p < 30; ++p)
    {
        if (systeminfo::IsPlatformStandalone((RuntimePlatform)p))
            standalone += std::to_string(p) + " ";
        if (systeminfo::IsPlatformWebPlayer((RuntimePlatform)p))
            web += std::to_string(p) + " ";
    }
    EXPECT_EQ("1 2 13 ", standalone);
    EXPECT_EQ("3 4 5 ", web);
    EXPECT_FALSE(systeminfo::IsHandheldPlatform() || systeminfo::SupportsAccelerometer() ||
                 systeminfo::SupportsLocationService() || systeminfo::SupportsVibration());
    EXPECT_EQ(0, GetPluginVersion());
}

// The "flags" line of /proc/cpuinfo.
std::set<std::string> ProcCpuFlags()
{
    // If the file cannot be opened, the first getline fails and the set stays empty, which the
    // test below turns into a skip.
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (std::getline(file, line))
        if (line.compare(0, 5, "flags") == 0)
        {
            // The words start after the colon, and >> drops the blanks around them. The break
            // below ends the search at the first "flags" line, so the set describes the first
            // processor listed.
            std::istringstream words(line.substr(line.find(':') + 1));
            std::string word;
            while (words >> word)
                flags.insert(word);
            break;
        }
    return flags;
}

TEST(CPUInfoTest, AgreesWithTheKernelsView)
{
    const std::set<std::string> flags = ProcCpuFlags();
    if (flags.empty())
        GTEST_SKIP() << "no /proc/cpuinfo flags";
    CPUInfo::Initialize(CPUInfo::ReadRegisters());
    EXPECT_TRUE(CPUInfo::m_Initialized);
    // Equality is tested in both directions: a flag that is set without the kernel listing the
    // feature fails just like one that is missing.
    EXPECT_EQ(flags.count("sse") != 0, CPUInfo::m_IsSSESupported);
    EXPECT_EQ(flags.count("sse2") != 0, CPUInfo::m_IsSSE2Supported);
    // The kernel lists SSE3 under the name "pni".
    EXPECT_EQ(flags.count("pni") != 0, CPUInfo::m_IsSSE3Supported);
    EXPECT_EQ(flags.count("ssse3") != 0, CPUInfo::m_IsSupplementalSSE3Supported);
    EXPECT_EQ(flags.count("sse4_1") != 0, CPUInfo::m_IsSSE41Supported);
    EXPECT_EQ(flags.count("sse4_2") != 0, CPUInfo::m_IsSSE42Supported);
    EXPECT_EQ(flags.count("fma") != 0, CPUInfo::m_IsFMASupported);
    EXPECT_EQ(flags.count("f16c") != 0, CPUInfo::m_IsFP16CSupported);
    EXPECT_EQ(flags.count("avx") != 0, CPUInfo::m_IsAVXSupported);
    EXPECT_EQ(flags.count("avx2") != 0, CPUInfo::m_IsAVX2Supported);
    EXPECT_EQ(flags.count("avx512f") != 0, CPUInfo::m_IsAVX512Supported);
    EXPECT_FALSE(CPUInfo::m_IsNEONSupported);
}

TEST(CPUInfoTest, FlagsFromRegisters)
{
    // In CPUID, bits 27 and 28 of leaf 1's ECX are OSXSAVE and AVX, and bits 5 and 16 of leaf 7's
    // EBX are AVX2 and AVX-512F. The brace lists below hold, in order, the highest leaf, ECX and
    // EDX of leaf 1, the saved-state mask and EBX of leaf 7.
    const UInt32 avxECX = (1u << 27) | (1u << 28);
    const UInt32 avx2And512 = (1u << 5) | (1u << 16);
    // No leaf 1: every flag false, the feature word kept.
    CPUInfo::m_CPUIDFeatures = 0x1234;
    // A highest leaf of 0 must outweigh the registers after it. They are full of ones so that
    // reading them anyway would show up as a set flag.
    CPUInfo::Initialize({0, 0xFFFFFFFF, 0xFFFFFFFF, 0x6, avx2And512});
    EXPECT_EQ(0x1234u, CPUInfo::m_CPUIDFeatures);
    EXPECT_FALSE(CPUInfo::m_IsSSESupported || CPUInfo::m_IsSSE3Supported || CPUInfo::m_IsAVXSupported);

    // AVX reported but its register state not saved by the system: no AVX of any kind.
    CPUInfo::Initialize({7, avxECX | 1u, 1u << 25, 0x2, avx2And512});
    // The mask 0x2 has bit 1 but not bit 2, and AVX needs both. The SSE flags do not depend on the
    // mask and stay true.
    EXPECT_TRUE(CPUInfo::m_IsSSESupported && CPUInfo::m_IsSSE3Supported);
    EXPECT_FALSE(CPUInfo::m_IsAVXSupported || CPUInfo::m_IsAVX2Supported || CPUInfo::m_IsAVX512Supported);

    // Saved state: AVX, and from leaf 7 AVX2 and AVX-512; leaf 7 only counts when it exists.
    CPUInfo::Initialize({7, avxECX, 1u << 26, 0x7, avx2And512});
    EXPECT_TRUE(CPUInfo::m_IsAVXSupported && CPUInfo::m_IsAVX2Supported && CPUInfo::m_IsAVX512Supported);
    // EDX of leaf 1 is kept whole as the feature word, so 1 << 26 comes back unchanged.
    EXPECT_EQ(1u << 26, CPUInfo::m_CPUIDFeatures);
    // A highest leaf of 6 is one short of leaf 7, so the AVX2 and AVX-512 bits are ignored
    // although they are set. AVX comes from leaf 1 and still counts.
    CPUInfo::Initialize({6, avxECX, 0, 0x7, avx2And512});
    EXPECT_TRUE(CPUInfo::m_IsAVXSupported);
    EXPECT_FALSE(CPUInfo::m_IsAVX2Supported || CPUInfo::m_IsAVX512Supported);
    // The flags are static, so the real machine's values go back in for whatever runs next in this
    // process.
    CPUInfo::Initialize(CPUInfo::ReadRegisters());
}

// A folder with a fake "xdg-open" first on PATH that writes its arguments, one a line.
class OpenConsoleFileTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("orvex-open");
        ASSERT_FALSE(m_Folder.empty());
        const std::string script = m_Folder + "/xdg-open";
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before it is run. The quoted "$@" keeps each argument in one piece, blanks included.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << m_Folder
                              << "/arguments\"\n";
        // The search along PATH accepts the script only with its execute bits set.
        chmod(script.c_str(), 0755);
        m_Path = getenv("PATH") != nullptr ? getenv("PATH") : "";
        // The folder goes in front of the old value, so the fake is found before an installed
        // opener while other programs stay reachable.
        setenv("PATH", (m_Folder + ":" + m_Path).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_Path.c_str(), 1);
        RemoveTemporaryFolder(m_Folder);
    }
    std::string m_Folder, m_Path;
};

TEST_F(OpenConsoleFileTest, ThePathIsOneArgumentNeverAShellCommand)
{
    // A shell would split or change this name at the blank, the semicolon, the quotes and $(id).
    // One output line equal to the path shows that it arrived untouched, and a shell that ran the
    // touch would have left a "hacked" file.
    const std::string path = m_Folder + "/Player log; touch '" + m_Folder + "/hacked' $(id).log";
    EXPECT_TRUE(OpenWithPreferredApplication(path));
    // Reading the file at once relies on the opener having finished when the call returns.
    std::ifstream file(m_Folder + "/arguments");
    std::stringstream arguments;
    arguments << file.rdbuf();
    EXPECT_EQ(path + "\n", arguments.str());
    EXPECT_NE(0, access((m_Folder + "/hacked").c_str(), F_OK));
    // A leading "-" cannot pass for an option of the opener.
    EXPECT_TRUE(OpenWithPreferredApplication("-v"));
    std::ifstream second(m_Folder + "/arguments");
    std::string line;
    std::getline(second, line);
    EXPECT_EQ("./-v", line);
    EXPECT_FALSE(OpenWithPreferredApplication(""));
}

TEST(DebuggerChanceTest, PrintsTheHeaderAndWaitsForALine)
{
    // Being static, the text can be reached by the handler without a capture. It also outlives the
    // test, hence the clear.
    static std::string s_Logged;
    s_Logged.clear();
    SetLogEntryHandler(
        [](LogType, const char* format, va_list args)
        {
            char text[256];
            vsnprintf(text, sizeof(text), format, args);
            s_Logged += text;
            return false;
        });
    int pipes[2];
    ASSERT_EQ(0, pipe(pipes));
    // Keeps the original standard input reachable after dup2 has replaced it with the pipe's read
    // end.
    const int savedStdin = dup(STDIN_FILENO);
    dup2(pipes[0], STDIN_FILENO);
    close(pipes[0]);
    // The line is in the pipe before the wait starts, so the second call below finds it at once.
    // The write end stays open during both calls: if the first call used up the line, the second
    // would block.
    ASSERT_EQ(6, write(pipes[1], "go on\n", 6));
    // Drops an end-of-file or error mark that earlier reads may have left on the stream, which
    // would otherwise hide the new input.
    clearerr(stdin);

    unsetenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    GiveDebuggerChanceToAttachIfRequired(); // unset: reads nothing
    EXPECT_EQ("", s_Logged);
    // An empty value still counts as set: what matters is that the variable exists.
    setenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER", "", 1);
    GiveDebuggerChanceToAttachIfRequired();
    unsetenv("ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER");
    EXPECT_NE(std::string::npos, s_Logged.find("You can attach a debugger now if you want"));

    close(pipes[1]);
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    clearerr(stdin);
    SetLogEntryHandler(nullptr);
}
} // namespace
