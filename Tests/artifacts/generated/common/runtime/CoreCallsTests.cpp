/*
 * Runs static methods of the managed class CoreCallSamples and compares the text they return with
 * fixed strings, so one comparison covers several bindings at once. Effects that do not show in
 * the return value are read from the console recording, whose entries are static and searched
 * after the managed call. Tests that need a manager or another global set it up before calling the
 * sample and undo it afterwards. The call that can end the process runs in a second copy of this
 * executable, whose output and exit status the parent judges.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// An operation that keeps the priority it is given.
struct PriorityOperation : AsyncOperation
{
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.5f; }
    int GetPriority() override { return priority; }
    void SetPriority(int value) override { priority = value; }
    // Starts at a value other than zero, so a read of 7 can only have come from this object and
    // not from a default.
    int priority = 7;
};

class CoreCallsTest : public ScriptComponentTest
{
  protected:
    // Supplies the registration of TimeManager, which the time test needs in order to produce one
    // from its class ID.
    void RecordExtraClasses() override { g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks; }

    // A managed exception becomes part of the returned text, as "threw ...", so a failed
    // comparison names the exception. The result is converted to a string only when nothing was
    // thrown.
    static std::string Sample(const char* method, std::vector<void*> arguments = {})
    {
        MonoException* exception = nullptr;
        MonoObject* result = CallStatic("CoreCallSamples", method, arguments, &exception);
        if (exception != nullptr)
            return "threw " + SimpleGetExceptionString(exception);
        return MonoStringToCppChecked(result);
    }

    // Matches the whole text of an entry, not a part of it. Tests that know only a fragment of the
    // message search the recorded entries themselves.
    static bool Logged(const ConsoleRecording& console, const std::string& text)
    {
        const std::vector<std::string> texts = console.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// Floats are compared by their bits: 3A60D802 is 0.00085771095, and 3F0397B0 and 3F0397AF are
// neighbouring floats, so even the smallest rounding difference fails the test.
TEST_F(CoreCallsTest, RandomFollowsItsSeedExactly)
{
    // Seed 42's first unit value is 0.00085771095; 1 - 2u would give the sphere's height 0x3F0397AF.
    EXPECT_EQ("seed 42 value 3A60D802 range 3 seed -1187214701 equal 5 drew False sphere.z 3F0397B0 "
              "mirrored True float True repeat True",
              Sample("RandomDraws"));
}

TEST_F(CoreCallsTest, TimeSettersClampAndRefuseAScaleOutOfRange)
{
    // The manager has to be in the context and reset before the sample runs, since the expected
    // text depends on its starting values.
    TimeManager* time = static_cast<TimeManager*>(ProduceNew(TimeManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime(true);
    ConsoleRecording console;
    EXPECT_EQ("scale 1 0 fixed 0.0001 10 maximum 10 capture 25 frame 0", Sample("TimeValues"));
    // The refusal is a console message and not an exception; an exception would have turned the
    // sample's text into "threw ...".
    EXPECT_TRUE(Logged(console, "Time.timeScale is out of range. Needs to be between 0 and 100."));
    // The context lets go of the manager before it is destroyed, so it does not keep a dangling
    // pointer.
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
}

TEST_F(CoreCallsTest, DebugMessagesCarryTheirModesAndContext)
{
    Orvex::GameObject& gameObject = NewGameObject();
    MonoObject* context = Scripting::ScriptingWrapperFor(&gameObject);
    ConsoleRecording console;
    CallStatic("CoreCallSamples", "Logs", {context});
    // One row for each plain message. Only the log line was given the context object, so the other
    // two must carry instance ID 0. The mode is compared as a whole number, so one extra flag
    // fails the row.
    struct Expected
    {
        const char* text;
        int mode;
        int instanceID;
    };
    const Expected expected[] = {
        {"log line", 0x4400, gameObject.GetInstanceID()},
        {"warning line", 0x4200, 0},
        {"error line", 0x4100, 0},
    };
    for (const Expected& entry : expected)
    {
        const auto found =
            std::find_if(ConsoleRecording::s_Entries.begin(), ConsoleRecording::s_Entries.end(),
                         [&](const ConsoleRecording::Entry& e) { return e.text == entry.text; });
        // Stops the test here, because the next lines dereference the iterator.
        ASSERT_NE(ConsoleRecording::s_Entries.end(), found) << entry.text;
        EXPECT_EQ(entry.mode, found->mode) << entry.text;
        EXPECT_EQ(entry.instanceID, found->instanceID) << entry.text;
    }
    // The exception's entry is looked up by its mode, because its text is only known to contain
    // "thrown line".
    const auto exception =
        std::find_if(ConsoleRecording::s_Entries.begin(), ConsoleRecording::s_Entries.end(),
                     [](const ConsoleRecording::Entry& e) { return e.mode == 0x20104; });
    ASSERT_NE(ConsoleRecording::s_Entries.end(), exception);
    EXPECT_NE(std::string::npos, exception->text.find("thrown line")) << exception->text;
    EXPECT_EQ(gameObject.GetInstanceID(), exception->instanceID);
    DestroyObjectHighLevel(&gameObject);
}

TEST_F(CoreCallsTest, ApplicationAnswersTheDesktopPlayersFixedValues)
{
    ConsoleRecording console;
    EXPECT_EQ("5.0.0b18 platform 1 web False editor False reachability 2 bytes 0 progress 0 0 1 load True "
              "authorized True",
              Sample("Application"));
    // The return value is ignored: the call is judged by the console line it leaves.
    CallStatic("CoreCallSamples", "ExternalCall");
    EXPECT_TRUE(Logged(console, "External Call: alert"));
}

TEST_F(CoreCallsTest, AuthorizationRequestsAndOperationPriorities)
{
    ConsoleRecording console;
    // An authorization request keeps no priority of its own.
    EXPECT_EQ("first False 0 second True mode 4 priority 0 0 replied True granted True",
              Sample("Authorization"));
    EXPECT_TRUE(Logged(console, "A RequestUserAuthorization is already pending."));
    EXPECT_TRUE(Logged(console, "Priority can't be set to negative value"));
    EXPECT_EQ("System.NullReferenceException \"GetRef\"", Sample("DisposedOperation"));

    // The managed handle takes the operation's one reference.
    MonoObject* operation = ScriptingAsyncOperationFor(new PriorityOperation());
    ASSERT_NE(nullptr, operation);
    // 7 is the field's starting value, while 0.5 and False are the constants PriorityOperation
    // returns. Its SetPriority stores what it is given unchecked, so a limit on the value has to
    // be applied before the call gets there.
    EXPECT_EQ("7 0 3 0.5 False", Sample("Priorities", {operation}));
    // The manager is shared by the whole process, so the permission granted above must not carry
    // over into later tests.
    GetUserAuthorizationManager().Reset();
}

TEST_F(CoreCallsTest, TheLogCallbackHearsEntriesUntilRemoved)
{
    EXPECT_EQ("heard|Log warned|Warning", Sample("LogCallback"));
    // The callback's arguments: a log entry is type 3, heard on the main thread.
    EXPECT_EQ("raw 3", Sample("LogCallbackArguments"));

    // A thread the runtime does not know cannot enter it: its entry reaches only the log.
    CallStatic("CoreCallSamples", "StartHearingEveryThread");
    std::thread worker([] { WarningString("from a worker"); });
    // Joining first means the worker has finished logging before the main thread logs, so its
    // entry is missing from the result by rule and not by timing.
    worker.join();
    ErrorString("from the main thread");
    EXPECT_EQ("from the main thread 0", Sample("StopHearingEveryThread"));
}

TEST_F(CoreCallsTest, ListenersRunInOrderPastOneThatThrows)
{
    ConsoleRecording console;
    // The last listener still reports 5 and the text does not begin with "threw", so the exception
    // neither stopped the later listener nor reached the caller.
    EXPECT_EQ("first 5 last 5", Sample("Listeners"));
    const auto logged = std::find_if(ConsoleRecording::s_Entries.begin(), ConsoleRecording::s_Entries.end(),
                                     [](const ConsoleRecording::Entry& e) {
                                         return e.text.find("Error Invoking OrvexEvent") != std::string::npos;
                                     });
    ASSERT_NE(ConsoleRecording::s_Entries.end(), logged);
    EXPECT_NE(std::string::npos, logged->text.find("listener 5")) << logged->text;
}
// Run in a child of the test below: the call ends the process it runs in.
TEST_F(CoreCallsTest, CommitSuicideChild)
{
    // The variable is set only by the parent test's command line. In an ordinary run the test
    // skips here, before the call that could end the whole test process.
    const char* mode = getenv("ORVEX_COMMIT_SUICIDE_MODE");
    if (mode == nullptr)
        GTEST_SKIP() << "run by CommitSuicideEndsTheProcessByItsKind";
    // Mono takes value-type arguments by address, so the number needs a variable that outlives the
    // call.
    int kind = atoi(mode);
    CallStatic("CoreCallSamples", "CommitSuicide", {&kind});
    // Reached only if the call returns; the parent looks for this word to tell survival from an
    // ended process.
    printf("suicide-survived\n");
    fflush(stdout);
}

TEST_F(CoreCallsTest, CommitSuicideEndsTheProcessByItsKind)
{
    struct Case
    {
        int kind;
        bool ends; // by a signal
        const char* said;
    };
    const Case cases[] = {
        // The crash's console line waits for the player's settings, which this process lacks.
        {0, true, ""},
        {1, false, "Intentionally caused fatal error"},
        {2, true, ""},
        {7, false, ""},
    };
    for (const Case& c : cases)
    {
        // The path uses this process's ID because popen starts a shell, in which /proc/self would
        // no longer mean the test executable. Standard error is merged into standard output, as
        // popen reads only the latter. Kind 1 gives "ORVEX_COMMIT_SUICIDE_MODE=1 /proc/<pid>/exe
        // ...".
        const std::string command = "ORVEX_COMMIT_SUICIDE_MODE=" + std::to_string(c.kind) + " /proc/" +
                                    std::to_string(getpid()) +
                                    "/exe --gtest_filter=CoreCallsTest.CommitSuicideChild 2>&1";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, child);
        std::string output;
        char buffer[4096];
        size_t read;
        // Reads until the pipe closes before pclose waits, since a child facing a full pipe would
        // block and never exit.
        while ((read = fread(buffer, 1, sizeof(buffer), child)) > 0)
            output.append(buffer, read);
        const int status = pclose(child);
        SCOPED_TRACE(c.kind);
        EXPECT_NE(std::string::npos, output.find(c.said)) << output;
        EXPECT_EQ(!c.ends, output.find("suicide-survived") != std::string::npos) << output;
        // A survivor must also pass its own test to exit with 0. For the others any nonzero status
        // will do, because a signal may show directly or as the shell's own exit code.
        if (!c.ends)
            EXPECT_EQ(0, status) << output;
        else
            EXPECT_NE(0, status) << output;
    }
}
} // namespace
