#include "Runtime/Mono/MonoRuntimeStartup.h"

#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace
{
class MonoRuntimeStartupTest : public ScriptingRuntimeTest
{
};

TEST_F(MonoRuntimeStartupTest, NativeLibraryFallbackDeclinesWhatIsNotInItsFolder)
{
    SetNativeLibsPath(BootScriptingRuntimeOnce().dataFolder);
    char* error = nullptr;
    EXPECT_EQ(nullptr, mono_fallback_dlopen("/usr/lib/x86_64-linux-gnu/libc.so.6", 0, &error, nullptr));
    EXPECT_EQ(nullptr, mono_fallback_dlopen("../../usr/lib/x86_64-linux-gnu/libc.so.6", 0, &error, nullptr));
    EXPECT_EQ(nullptr, mono_fallback_dlopen("libnothere.so", 0, &error, nullptr));
    EXPECT_EQ((std::vector<std::string>{"Fallback handler could not load library " +
                                        BootScriptingRuntimeOnce().dataFolder + "/libnothere.so\n"}),
              s_Console);
}

TEST_F(MonoRuntimeStartupTest, PlatformCodeIsWhatLiesInAManagedFolder)
{
    const std::string managed = BootScriptingRuntimeOnce().dataFolder + "/Managed";
    EXPECT_TRUE(isPlatformCodeCallback((managed + "/OrvexEngine.dll").c_str()));
    EXPECT_TRUE(isPlatformCodeCallback((managed + "/../Managed/Other.dll").c_str()));
    EXPECT_FALSE(isPlatformCodeCallback("/tmp/Elsewhere.dll"));
    EXPECT_FALSE(isPlatformCodeCallback("/no/such/folder/A.dll"));
    EXPECT_EQ("Platform assembly: " + managed + "/OrvexEngine.dll (this message is harmless)\n",
              s_Console[0]);
    EXPECT_EQ("Non platform assembly: /tmp/Elsewhere.dll (this message is harmless)\n", s_Console[2]);
}

// The runtime stops once per process: the shutdown runs in a child of its own.
TEST_F(MonoRuntimeStartupTest, CleanupStopsTheRuntimeAndRestoresTheCrashSignals)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CleanupMono();
            struct sigaction segv = {};
            struct sigaction bus = {};
            sigaction(SIGSEGV, nullptr, &segv);
            sigaction(SIGBUS, nullptr, &bus);
            int failures = 0;
            if (segv.sa_handler != SIG_DFL)
                failures |= 1;
            if (bus.sa_handler == SIG_DFL) // the start-up's handler stays
                failures |= 2;
            if (!MonoPathContainer::GetMonoPaths().empty())
                failures |= 4;
            _exit(failures);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
