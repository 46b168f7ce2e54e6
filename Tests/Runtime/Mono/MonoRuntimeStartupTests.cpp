/*
 * Exercises the process-wide parts of runtime start-up and shutdown: the native library fallback,
 * the platform code test, the argument vector, thread attachment, and the signal handlers. The
 * first three tests use the runtime that the fixture has already booted. Stopping the runtime or
 * raising a crash signal would end it for the other tests as well, so those two run in death-test
 * children and report through an exit code or the signal that killed them.
 */
#include "Runtime/Mono/MonoRuntimeStartup.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace
{
class MonoRuntimeStartupTest : public ScriptingRuntimeTest
{
};

TEST_F(MonoRuntimeStartupTest, NativeLibraryFallbackDeclinesWhatIsNotInItsFolder)
{
    // The fallback looks for libraries in this folder, so it has to be set before the calls below.
    SetNativeLibsPath(BootScriptingRuntimeOnce().dataFolder);
    char* error = nullptr;
    // The full path and the climbing path are declined without a message. Only the bare name is
    // tried in the folder, so the console holds a single line.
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
    // The path climbs out and back into the same folder, so it has to be resolved before
    // comparing; a plain text comparison would not do.
    EXPECT_TRUE(isPlatformCodeCallback((managed + "/../Managed/Other.dll").c_str()));
    EXPECT_FALSE(isPlatformCodeCallback("/tmp/Elsewhere.dll"));
    EXPECT_FALSE(isPlatformCodeCallback("/no/such/folder/A.dll"));
    EXPECT_EQ("Platform assembly: " + managed + "/OrvexEngine.dll (this message is harmless)\n",
              s_Console[0]);
    // The calls print in order, so index 2 belongs to the third call above, the first one refused.
    EXPECT_EQ("Non platform assembly: /tmp/Elsewhere.dll (this message is harmless)\n", s_Console[2]);
}

TEST_F(MonoRuntimeStartupTest, TheRuntimeSeesOneEmptyArgumentForANullVectorAndOtherThreadsAttach)
{
    // The fixture starts the runtime with a null argument vector.
    MonoClass* environment = mono_class_from_name(mono_get_corlib(), "System", "Environment");
    // The last argument is the parameter count, which picks the overload without parameters.
    MonoMethod* arguments = mono_class_get_method_from_name(environment, "GetCommandLineArgs", 0);
    MonoObject* exception = nullptr;
    MonoArray* result =
        reinterpret_cast<MonoArray*>(mono_runtime_invoke(arguments, nullptr, nullptr, &exception));
    ASSERT_EQ(nullptr, exception);
    // A null vector still gives one argument, and it is the empty string, so managed code can read
    // element 0.
    ASSERT_EQ(1u, scripting_array_length_safe(result));
    EXPECT_EQ("", MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(result, 0)));
    EXPECT_STREQ("Orvex", mono_orvex_get_embeddinghostname());

    bool attachedInside = false;
    bool unattachedBefore = false;
    // Taken on the main thread, since the worker has no current domain to attach to until it is
    // given one.
    MonoDomain* domain = scripting_domain_get(); // a thread the runtime does not know has none
    std::thread worker(
        [&]
        {
            unattachedBefore = scripting_thread_current() == nullptr && scripting_domain_get() == nullptr;
            MonoThread* thread = scripting_thread_attach(domain);
            attachedInside = thread != nullptr && scripting_thread_current() == thread;
            // The worker detaches what it attached before it ends, so the runtime does not keep a
            // thread that is gone.
            scripting_thread_detach(thread);
        });
    // The flags are read only after the join, so the worker's writes to them are complete and
    // visible.
    worker.join();
    EXPECT_TRUE(unattachedBefore);
    EXPECT_TRUE(attachedInside);
    // The worker's detach must not affect the main thread, which stays attached.
    EXPECT_NE(nullptr, scripting_thread_current());
}

// The runtime stops once per process: the shutdown runs in a child of its own.
TEST_F(MonoRuntimeStartupTest, CleanupStopsTheRuntimeAndRestoresTheCrashSignals)
{
    // In this style the child starts the test program anew and runs this test up to the statement,
    // so it boots a runtime of its own rather than inheriting a fork of a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code collects the failures as bits: 1 for SIGSEGV not restored, 2 for SIGBUS
    // without a handler, 4 for Mono paths left over. An exit code of 5 would mean the first and
    // the last. The data folder is removed by hand because _exit runs no exit handlers or
    // destructors.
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
            RemoveScriptingDataFolder();
            _exit(failures);
        },
        testing::ExitedWithCode(0), "");
}
// After its report the crash handler ends the process by the signal itself, not by another one or a
// hang: the parent must see the real cause and nothing may stay alive.
TEST_F(MonoRuntimeStartupTest, CrashHandlerEndsTheProcessByTheSignalAfterItsReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each signal needs a child of its own, because the process does not survive the first one.
    for (int signal : {SIGBUS, SIGFPE})
    {
        SCOPED_TRACE(signal);
        // Exit code 3 stands for a missing handler. It fails the expectation, which accepts
        // nothing but death by the same signal that was raised.
        EXPECT_EXIT(
            {
                // Without a handler the default action alone would pass.
                struct sigaction installed = {};
                sigaction(signal, nullptr, &installed);
                if (installed.sa_handler == SIG_DFL)
                    _exit(3);
                raise(signal);
            },
            testing::KilledBySignal(signal), "");
    }
}
} // namespace
