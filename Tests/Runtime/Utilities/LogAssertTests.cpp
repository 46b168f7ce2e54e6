/*
 * Drives the logging pipeline and checks what reaches each of its outputs. In the first group of
 * tests, recorders registered by the fixture append to one shared list, so both the content and
 * the order callback, clean log, console, console function can be compared. The second group uses
 * the real streams: it logs in a forked child, because redirected descriptors and the chosen
 * console stream belong to the whole process, and the parent then reads the files the child left.
 * Results of a child come back only as its exit code and those files.
 */
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// What each output of the pipeline received, in arrival order.
struct Delivery
{
    std::string output; // "callback", "clean", "console", "function"
    int type;           // callback/clean/console: the LogType; function: the mode
    std::string text;   // message, formatted clean line, formatted console line, short text
    std::string extra;  // callback: stripped stack trace; function: file
    int line;           // function only
    int instanceID;     // function only
    int identifier;     // function only
};

// The recorders append here without a lock, so a worker thread that logs must be joined before a
// test reads the list.
std::vector<Delivery> s_Deliveries;
bool s_SuppressConsole = true;

std::string FormatArgs(const char* format, va_list args)
{
    // vsnprintf uses up the list it is given, so it works on a copy and leaves args usable for
    // whoever formats the same message next. Text beyond 4095 characters is cut.
    va_list copy;
    va_copy(copy, args);
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    return buffer;
}

void RecordCallback(const std::string& message, const std::string& stripped, int type)
{
    s_Deliveries.push_back({"callback", type, message, stripped, 0, 0, 0});
}

bool RecordClean(LogType type, const char* format, va_list args)
{
    s_Deliveries.push_back({"clean", type, FormatArgs(format, args), "", 0, 0, 0});
    return true;
}

bool RecordConsole(LogType type, const char* format, va_list args)
{
    s_Deliveries.push_back({"console", type, FormatArgs(format, args), "", 0, 0, 0});
    // The answer decides whether the console write goes ahead. With suppression on it is false,
    // which printf_consolev hands back to its caller as 0.
    return !s_SuppressConsole;
}

void RecordFunction(const std::string& text, int errorNum, const char* file, int line, int mode,
                    int instanceID, int identifier, void (*)(const CppLogEntry&))
{
    s_Deliveries.push_back({"function", mode, text, file, line, instanceID, identifier});
}

// Every output captured; the console write itself suppressed so the test's stdout stays clean.
class LogAssertTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_Deliveries.clear();
        s_SuppressConsole = true;
        // With false the callback counts as not thread-safe and gets no messages logged on other
        // threads; the test for worker threads registers it again with true.
        RegisterLogCallback(RecordCallback, false);
        AddCleanLogEntryHandler(RecordClean);
        SetLogEntryHandler(RecordConsole);
        RegisterLogToConsole(RecordFunction);
    }
    // Registrations outlive the fixture object, so they are taken back here or they would go on
    // recording during later tests. The preprocessor is cleared as well although SetUp sets none,
    // because one of the tests installs its own.
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        ReleaseLogHandlers();
        SetLogEntryHandler(nullptr);
        RegisterLogToConsole(nullptr);
        RegisterLogPreprocessor(nullptr);
    }

    // The pointers refer to elements of s_Deliveries. Logging again or clearing the list makes
    // them invalid, so call this again after either.
    std::vector<const Delivery*> Of(const char* output) const
    {
        std::vector<const Delivery*> found;
        for (const Delivery& d : s_Deliveries)
            if (d.output == output)
                found.push_back(&d);
        return found;
    }
};

// A file that does not exist reads as an empty string. The stream choice test relies on this when
// it looks through log files that were not created.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path)
{
    // stat succeeds for folders as well as files, and the tests ask about both.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs body in a forked child so that descriptor redirections and the console choice stay there.
// The child's stdout goes to stdoutPath, its stderr beside it. Returns the child's exit code (body's result),
// -1 on a crash.
template <class Body> int RunInChild(const std::string& stdoutPath, Body body)
{
    // Text still buffered at the fork would exist in both processes, and the child would write its
    // copy into the redirected output. Flushing first leaves nothing to duplicate.
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        FILE* out = fopen(stdoutPath.c_str(), "w");
        if (out == nullptr)
            _exit(100);
        // Replacing the descriptor, not just the FILE, sends raw writes and stdio output alike to
        // the file.
        dup2(fileno(out), STDOUT_FILENO);
        FILE* err = fopen((stdoutPath + ".stderr").c_str(), "w");
        if (err != nullptr)
            dup2(fileno(err), STDERR_FILENO);
        // A failed gtest expectation inside body would be noted in the child's memory only and
        // lost with it. Body therefore reports through its return value.
        const int code = body();
        // _exit does not flush stdio, so this has to come first. It also skips exit handlers and
        // destructors; otherwise the child's copy of a TempFolder could delete the folder before
        // the parent has read it.
        fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status carries only 8 bits, so the codes body returns must lie in 0 to 255. 100 is
    // taken for an output file that could not be opened.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempFolder
{
  public:
    TempFolder()
        : m_Path(MakeTemporaryFolder("orvex-log-test"))
    {
        EXPECT_FALSE(m_Path.empty());
    }
    // The folder goes with the object, so the object must stay in scope until the last ReadFile or
    // FileExists on its contents.
    ~TempFolder() { RemoveTemporaryFolder(m_Path); }
    std::string operator/(const char* name) const { return m_Path + "/" + name; }
    const std::string& Path() const { return m_Path; }

  private:
    std::string m_Path;
};

// printf_consolev takes a va_list, which only a variadic function can build; the wrapper also
// passes its return value on so that a refusal can be seen.
int ConsoleV(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = printf_consolev(kLogTypePlain, format, args);
    va_end(args);
    return result;
}

// The setting is handed over by pointer, which gives three states: on, off, and null for not known
// yet. The constants have static storage, so the returned pointers stay valid.
const bool kPlayerLogOn = true;
const bool kPlayerLogOff = false;
const bool* UsePlayerLogOn()
{
    return &kPlayerLogOn;
}
const bool* UsePlayerLogOff()
{
    return &kPlayerLogOff;
}
const bool* PlayerSettingsNotLoaded()
{
    return nullptr;
}
} // namespace

TEST_F(LogAssertTest, ModeBitsChooseCallbackAndConsoleTypesSeparately)
{
    // The two types are derived from the mode separately. 0x4 alone means a plain log for both,
    // but 0x804 adds a bit that makes it an error for the callback while the console still gets a
    // log. With no bits set it is the other way round: log for the callback, error for the
    // console.
    struct Case
    {
        int mode;
        LogType callbackType; // handed to the log callback and the clean-log handlers
        LogType consoleType;  // handed to the console writer
    } cases[] = {
        {0x1, kLogTypeError, kLogTypeError},       // ErrorString
        {0x2, kLogTypeAssert, kLogTypeAssert},     // AssertString
        {0x200, kLogTypeWarning, kLogTypeWarning}, // WarningString
        {0x4, kLogTypeLog, kLogTypeLog},           // LogString
        {0x8011, kLogTypeError, kLogTypeError},    // FatalErrorString
        {0x40001, kLogTypeError, kLogTypeError},
        {0x804, kLogTypeError, kLogTypeLog},
        {0x44, kLogTypeError, kLogTypeLog},
        {0x20104, kLogTypeException, kLogTypeLog}, // managed exceptions
        {0x20000, kLogTypeException, kLogTypeError},
        {0x1000, kLogTypeWarning, kLogTypeError},
        {0x80, kLogTypeWarning, kLogTypeWarning},
        {0x400, kLogTypeLog, kLogTypeLog},
        {0x0, kLogTypeLog, kLogTypeError},
    };
    for (const Case& c : cases)
    {
        s_Deliveries.clear();
        DebugStringToFile("Hello", 0, "", 152, c.mode, 42, 9);
        // The checks below index the list by position, so a wrong count has to stop the test here.
        ASSERT_EQ(4u, s_Deliveries.size()) << std::hex << c.mode;
        const Delivery& callback = s_Deliveries[0];
        EXPECT_EQ("callback", callback.output);
        EXPECT_EQ(c.callbackType, callback.type) << std::hex << c.mode;
        EXPECT_EQ("Hello", callback.text);
        EXPECT_EQ("", callback.extra);

        const Delivery& clean = s_Deliveries[1];
        EXPECT_EQ("clean", clean.output);
        EXPECT_EQ(c.callbackType, clean.type) << std::hex << c.mode;
        EXPECT_EQ("Hello\n\n", clean.text);

        const Delivery& console = s_Deliveries[2];
        EXPECT_EQ("console", console.output);
        EXPECT_EQ(c.consoleType, console.type) << std::hex << c.mode;
        // The trace is empty but not null, which gives the form with a line of its own for the
        // location. The double space after "Filename:" is where the empty file name stands.
        EXPECT_EQ("Hello\n \n(Filename:  Line: 152)\n\n", console.text);

        const Delivery& function = s_Deliveries[3];
        EXPECT_EQ("function", function.output);
        EXPECT_EQ(c.mode, function.type); // the mode is passed on unchanged
        EXPECT_EQ("Hello\n", function.text);
        EXPECT_EQ("", function.extra);
        EXPECT_EQ(152, function.line);
        EXPECT_EQ(42, function.instanceID);
        EXPECT_EQ(9, function.identifier);
    }
    EXPECT_EQ(kLogTypeError, LogTypeForCallback(0x100000));
    EXPECT_EQ(kLogTypeError, LogTypeForCallback(0x2010)); // error bits win over assert/warning
}

TEST_F(LogAssertTest, ConsoleAndCleanFormsByErrorNumberAndStackTrace)
{
    // A null trace puts message and location on one line, and an empty one puts the location on
    // its own line. With text, the full stack goes to the console and the stripped one to the
    // callback and the console function. The clean form shows no trace or location and varies only
    // with the error number: 7 adds " (Error: 7)".
    struct Case
    {
        const char* stripped; // null: no stack trace
        const char* stack;
        int errorNum;
        const char* console;
        const char* clean;
        const char* shortText; // what the console function gets
    } cases[] = {
        {"", "", 0, "msg\n \n(Filename: f.cpp Line: 3)\n\n", "msg\n\n", "msg\n"},
        {"", "", 7, "msg\n \n(Error: 7 Filename: f.cpp Line: 3)\n\n", "msg (Error: 7)\n\n", "msg\n"},
        {nullptr, nullptr, 0, "msg (Filename: f.cpp Line: 3)\n", "msg\n\n", "msg"},
        {nullptr, nullptr, 7, "msg (Error: 7 Filename: f.cpp Line: 3)\n", "msg (Error: 7)\n\n", "msg"},
        {"top", "top\nfull", 0, "msg\ntop\nfull \n(Filename: f.cpp Line: 3)\n\n", "msg\n\n", "msg\ntop"},
    };
    for (const Case& c : cases)
    {
        s_Deliveries.clear();
        DebugStringToFilePostprocessedStacktrace("msg", c.stripped, c.stack, c.errorNum, "f.cpp", 3,
                                                 kLogModeError, 0, 0, nullptr);
        ASSERT_EQ(4u, s_Deliveries.size());
        // A null stripped trace reaches the callback as an empty string.
        EXPECT_EQ(c.stripped ? c.stripped : "", s_Deliveries[0].extra);
        EXPECT_EQ(c.clean, s_Deliveries[1].text);
        EXPECT_EQ(c.console, s_Deliveries[2].text);
        EXPECT_EQ(c.shortText, s_Deliveries[3].text);
    }

    // DebugStringToFile itself passes empty (not null) traces, so an error number gives the two-line form.
    s_Deliveries.clear();
    DebugStringToFile("Hello", 7, "", 152, kLogModeError);
    ASSERT_EQ(4u, s_Deliveries.size());
    EXPECT_EQ("Hello (Error: 7)\n\n", s_Deliveries[1].text);
    EXPECT_EQ("Hello\n \n(Error: 7 Filename:  Line: 152)\n\n", s_Deliveries[2].text);
}

TEST_F(LogAssertTest, ConvenienceCallsAndAssertions)
{
    ErrorString("e");
    WarningString(std::string("w"));
    LogString("l");
    AssertString("a");
    FatalErrorString("f");
    // w is 0, so the first Assert fails and the second holds. Five string calls and one failed
    // assertion make the six callbacks expected below, and the failure's message is the source
    // text of its condition.
    const int w = 0, h = 1;
    Assert(w > 0 && h > 0);
    Assert(h > 0); // holds: nothing logged
    std::vector<const Delivery*> callbacks = Of("callback");
    ASSERT_EQ(6u, callbacks.size());
    const int expected[] = {kLogTypeError,  kLogTypeWarning, kLogTypeLog,
                            kLogTypeAssert, kLogTypeError,   kLogTypeAssert};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], callbacks[i]->type) << i;
    EXPECT_EQ("w > 0 && h > 0", callbacks[5]->text);
    std::vector<const Delivery*> functions = Of("function");
    // A fatal error has the type of an ordinary error at the callback; only the mode passed to the
    // console function tells them apart.
    EXPECT_EQ(kLogModeFatal, functions[4]->type);
    EXPECT_NE(std::string::npos, functions[5]->extra.find("LogAssertTests.cpp")); // the caller's file
}

namespace
{
int s_InnerLogs = 0;
// Logs again from within the callback. If the pipeline let that message in, it would call this
// function again without end; the counter shows one entry for each outer message.
void LoggingCallback(const std::string& message, const std::string&, int)
{
    RecordCallback(message, "", 0);
    ++s_InnerLogs;
    ErrorString("inner"); // dropped: this thread is already inside the pipeline
}
} // namespace

TEST_F(LogAssertTest, MessagesLoggedFromInsideThePipelineAreDropped)
{
    s_InnerLogs = 0;
    RegisterLogCallback(LoggingCallback, false);
    ErrorString("outer");
    ErrorString("second");
    EXPECT_EQ(2, s_InnerLogs);
    for (const Delivery& d : s_Deliveries)
        EXPECT_EQ(std::string::npos, d.text.find("inner")) << d.output;
    EXPECT_EQ(2u, Of("console").size()); // the guard is cleared after each message
}

TEST_F(LogAssertTest, CallbackOnOtherThreadsOnlyWhenRegisteredThreadSafe)
{
    // join makes the worker's deliveries complete and visible before the list is read.
    std::thread([] { ErrorString("from worker"); }).join();
    EXPECT_TRUE(Of("callback").empty());
    EXPECT_EQ(1u, Of("console").size()); // the rest of the pipeline still runs

    s_Deliveries.clear();
    RegisterLogCallback(RecordCallback, true);
    std::thread([] { ErrorString("from worker"); }).join();
    ASSERT_EQ(1u, Of("callback").size());
    EXPECT_EQ("from worker", Of("callback")[0]->text);
}

namespace
{
// Fills both traces and replaces the location in place. The one-line and two-line traces differ,
// so the test can tell which of them an output used: the callback and console function show "at
// m", the console also "at main".
void Preprocess(const std::string& message, std::string& stripped, std::string& stack, int, std::string& file,
                int* line, int, int)
{
    stripped = "at " + message;
    stack = "at " + message + "\nat main";
    file = "rewritten.cs";
    *line = 77;
}
} // namespace

TEST_F(LogAssertTest, PreprocessorRewritesTracesFileAndLine)
{
    RegisterLogPreprocessor(Preprocess);
    DebugStringToFile("m", 0, "orig.cpp", 1, kLogModeWarning);
    ASSERT_EQ(4u, s_Deliveries.size());
    EXPECT_EQ("at m", s_Deliveries[0].extra);
    EXPECT_EQ("m\n\n", s_Deliveries[1].text);
    EXPECT_EQ("m\nat m\nat main \n(Filename: rewritten.cs Line: 77)\n\n", s_Deliveries[2].text);
    EXPECT_EQ("m\nat m", s_Deliveries[3].text);
    EXPECT_EQ("rewritten.cs", s_Deliveries[3].extra);
}

TEST_F(LogAssertTest, RegistrationSlots)
{
    UnregisterLogToConsole(nullptr); // not the registered one: stays
    ErrorString("a");
    EXPECT_EQ(1u, Of("function").size());
    // Naming the registered function does empty the slot, so "b" adds no delivery and the count
    // stays at 1.
    UnregisterLogToConsole(RecordFunction);
    ErrorString("b");
    EXPECT_EQ(1u, Of("function").size());

    // The lambdas below are passed as plain function pointers and cannot capture, so they need
    // static variables to write to.
    static int s_Removed = 0, s_Shown = 0;
    RemoveErrorWithIdentifierFromConsole(3); // nothing registered: no effect
    ShowErrorWithMode(1);
    RegisterRemoveImportErrorFromConsole([](int id) { s_Removed = id; });
    RegisterShowErrorWithMode([](int mode) { s_Shown = mode; });
    RemoveErrorWithIdentifierFromConsole(3);
    ShowErrorWithMode(5);
    EXPECT_EQ(3, s_Removed);
    EXPECT_EQ(5, s_Shown);
    // TearDown does not touch these two slots, so the test empties them itself.
    RegisterRemoveImportErrorFromConsole(nullptr);
    RegisterShowErrorWithMode(nullptr);

    // An entry handler that refuses makes printf_consolev return its answer.
    s_Deliveries.clear();
    EXPECT_EQ(0, ConsoleV("refused %d", 1));
    ASSERT_EQ(1u, Of("console").size());
    EXPECT_EQ("refused 1", Of("console")[0]->text);
}

TEST_F(LogAssertTest, RepeatingMessagesLogOncePerTriple)
{
    // Without the seen-set (runtime not initialised) every call logs.
    LogRepeatingStringWithFlags("x", 1, 5);
    LogRepeatingStringWithFlags("x", 1, 5);
    EXPECT_EQ(2u, Of("console").size());

    // With it: run the registered start-up in a child, since it starts every registered facility.
    const TempFolder folder;
    // The fork copies the fixture's registrations and the delivery list, so recording goes on in
    // the child, while the start-up leaves the parent's process unchanged.
    const int code =
        RunInChild(folder / "out",
                   [this]
                   {
                       RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
                       // Text, mode and instance together form the key. After {"x", 1, 5} a change
                       // in any one of them logs again, and a triple seen before stays silent even
                       // with others in between, as the last step shows.
                       struct Step
                       {
                           const char* message;
                           int mode;
                           int instanceID;
                           bool logs;
                       } steps[] = {
                           {"x", 1, 5, true}, {"x", 1, 5, false}, {"x", 1, 6, true},  {"x", 2, 5, true},
                           {"y", 1, 5, true}, {"x", 1, 6, false}, {"xy", 1, 5, true}, {"x", 2, 5, false},
                       };
                       for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
                       {
                           // Emptied before each step, so the count afterwards is that step's
                           // alone: 1 if it logged, 0 if it was held back.
                           s_Deliveries.clear();
                           LogRepeatingStringWithFlags(steps[i].message, steps[i].mode, steps[i].instanceID);
                           if (Of("callback").size() != (steps[i].logs ? 1u : 0u))
                               return 1 + int(i);
                       }
                       ClearRepeatingLogMessageState();
                       s_Deliveries.clear();
                       LogRepeatingStringWithFlags("x", 1, 5);
                       return Of("callback").size() == 1 ? 0 : 50;
                   });
    EXPECT_EQ(0, code); // otherwise 1 + the failing step, or 50 when clearing did not forget
}

TEST_F(LogAssertTest, DebugTextLineByLineDropsEmptyLinesAndCutsLongOnes)
{
    // The second argument limits a line to one character, so "ab" comes out as two lines. Carriage
    // returns vanish together with the empty lines, and each piece gets a newline of its own.
    DebugTextLineByLine("\n\nab\r\n\r\ncd", 1);
    std::vector<const Delivery*> lines = Of("console");
    ASSERT_EQ(4u, lines.size());
    const char* expected[] = {"a\n", "b\n", "c\n", "d\n"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i], lines[i]->text);
        EXPECT_EQ(kLogTypePlain, lines[i]->type);
    }

    s_Deliveries.clear();
    // Without a limit argument a piece holds up to 1023 characters: 2000 are split into 1023 and
    // 977, and nothing is lost.
    const std::string longLine = std::string(2000, 'x') + "\n\ny";
    DebugTextLineByLine(longLine.c_str());
    lines = Of("console");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(std::string(1023, 'x') + "\n", lines[0]->text);
    EXPECT_EQ(std::string(977, 'x') + "\n", lines[1]->text);
    EXPECT_EQ("y\n", lines[2]->text);
}

// The console line and the cleaned log, byte for byte, on the real streams.
TEST(LogAssertFiles, ConsoleLineOnStdoutAndBareMessageInCleanedLog)
{
    const TempFolder folder;
    const std::string cleaned = folder / "cleaned.log";
    // No recorder is installed in these tests, so the text goes through to the real stream, here
    // the child's stdout file.
    const int code = RunInChild(folder / "stdout",
                                [&]
                                {
                                    InitializeCleanedLogFile(fopen(cleaned.c_str(), "w"));
                                    DebugStringToFile("Hello", 0, "", 152, kLogModeError);
                                    DebugStringToFile("Hello", 7, "", 152, kLogModeError);
                                    // Text from printf_console goes to the console stream alone;
                                    // the cleaned log checked below has only the two messages.
                                    printf_console("plain %d\n", 3);
                                    return 0;
                                });
    ASSERT_EQ(0, code);
    EXPECT_EQ("Hello\n \n(Filename:  Line: 152)\n\n"
              "Hello\n \n(Error: 7 Filename:  Line: 152)\n\n"
              "plain 3\n",
              ReadFile(folder / "stdout"));
    EXPECT_EQ("Hello\n\nHello (Error: 7)\n\n", ReadFile(cleaned));
}

TEST(LogAssertFiles, PlayerLogHoldsConsoleTextAndRawStderrInOrder)
{
    const TempFolder home;
    const std::string log = home / "Library/Logs/Orvex/Player.log";
    const int code = RunInChild(home / "stdout",
                                [&]
                                {
                                    setenv("HOME", home.Path().c_str(), 1);
                                    unsetenv("ORVEX_LOG_FILE");
                                    setenv("ORVEX_CLEANED_LOG_FILE", (home / "ignored.log").c_str(), 1);
                                    // Before the player settings exist, text goes to stdout and nothing is
                                    // chosen yet.
                                    RegisterUsePlayerLogFunc(PlayerSettingsNotLoaded);
                                    printf_console("early\n");
                                    // Asking for the path must not settle the choice either, as
                                    // the settings are still unknown. The codes 1, 2 and 3 tell
                                    // which check in the child failed.
                                    if (!GetConsoleLogPath().empty())
                                        return 1;
                                    RegisterUsePlayerLogFunc(UsePlayerLogOn);
                                    printf_console("first %s\n", "line");
                                    // Writes straight to the descriptor, which shows that
                                    // descriptor 2 itself now leads to the log. It also needs
                                    // "first line" to have been flushed already, or the order
                                    // would differ.
                                    if (write(STDERR_FILENO, "raw stderr\n", 11) != 11)
                                        return 2;
                                    fprintf(stdout, "stdio stdout\n");
                                    // Without the flush this text could wait in the buffer and end
                                    // up behind "Hello".
                                    fflush(stdout);
                                    ErrorString("Hello");
                                    printf_console("last\n");
                                    return GetConsoleLogPath() == log ? 0 : 3;
                                });
    ASSERT_EQ(0, code);
    EXPECT_EQ("early\n", ReadFile(home / "stdout"));
    const std::string text = ReadFile(log);
    // Only the start is compared, up to "(Filename: ", because the path and line that follow
    // depend on where the sources were built.
    EXPECT_EQ(0u, text.find("first line\nraw stderr\nstdio stdout\nHello\n \n(Filename: ")) << text;
    // find gives the first match, so this holds only if "last" and its newline, 5 characters,
    // occur once and at the very end.
    EXPECT_EQ(text.size() - 5, text.find("last\n")) << text;
    EXPECT_FALSE(FileExists(home / "ignored.log")); // ORVEX_CLEANED_LOG_FILE has no effect
}

TEST(LogAssertFiles, PlayerLogIsTruncatedAtStart)
{
    const TempFolder home;
    const std::string log = home / "Library/Logs/Orvex/Player.log";
    // mkdir creates one level at a time and needs the parent to exist, hence the three calls in
    // this order.
    mkdir((home / "Library").c_str(), 0755);
    mkdir((home / "Library/Logs").c_str(), 0755);
    mkdir((home / "Library/Logs/Orvex").c_str(), 0755);
    {
        // The block closes the stream, so the old text is on disk before the child starts. It is
        // longer than "new\n", and an overwrite without truncation would leave its end visible.
        std::ofstream old(log);
        old << "a much longer log from the previous run\n";
    }
    const int code = RunInChild(home / "stdout",
                                [&]
                                {
                                    setenv("HOME", home.Path().c_str(), 1);
                                    unsetenv("ORVEX_LOG_FILE");
                                    RegisterUsePlayerLogFunc(UsePlayerLogOn);
                                    printf_console("new\n");
                                    return 0;
                                });
    ASSERT_EQ(0, code);
    EXPECT_EQ("new\n", ReadFile(log));
}

TEST(LogAssertFiles, ChoiceOfTheConsoleStream)
{
    // The cases show the order of precedence. With the player log off even ORVEX_LOG_FILE is
    // ignored; with it on, the option comes before ORVEX_LOG_FILE, which comes before the default
    // path. An option without a value means stdout, and one that cannot be opened, here because
    // its folders do not exist, falls back to the default path.
    struct Case
    {
        const char* name;
        bool usePlayerLog;
        bool setHome;         // HOME set to the temporary folder, else empty
        bool setCustomLog;    // ORVEX_LOG_FILE set to "custom.log"
        const char* logfile;  // the "logfile" option's value; null: option absent
        const char* receiver; // the file holding the text ("stdout" for standard output, "" for nowhere)
    } cases[] = {
        {"player log off", false, true, true, nullptr, "stdout"},
        {"player log", true, true, false, nullptr, "Library/Logs/Orvex/Player.log"},
        {"ORVEX_LOG_FILE", true, true, true, nullptr, "custom.log"},
        {"logfile over ORVEX_LOG_FILE", true, true, true, "option.log", "option.log"},
        {"logfile with no value", true, true, true, "", "stdout"},
        {"logfile unopenable", true, true, false, "missing/dir/option.log", "Library/Logs/Orvex/Player.log"},
        {"empty HOME drops text", true, false, true, nullptr, ""},
    };
    const char* candidates[] = {"stdout", "Library/Logs/Orvex/Player.log", "custom.log", "option.log"};
    for (const Case& c : cases)
    {
        // The stream is chosen once and then kept, so each case needs a fresh process, and a fresh
        // folder so that no earlier case's file is found.
        const TempFolder home;
        const int code = RunInChild(
            home / "stdout",
            [&]
            {
                setenv("HOME", c.setHome ? home.Path().c_str() : "", 1);
                if (c.setCustomLog)
                    setenv("ORVEX_LOG_FILE", (home / "custom.log").c_str(), 1);
                else
                    unsetenv("ORVEX_LOG_FILE");
                // Absent and empty are different cases: for null the call is not made at all, for
                // "" it is made with an empty path.
                if (c.logfile != nullptr)
                    LogOutputToSpecificFile(c.logfile[0] != '\0' ? (home / c.logfile).c_str() : "");
                RegisterUsePlayerLogFunc(c.usePlayerLog ? UsePlayerLogOn : UsePlayerLogOff);
                printf_console("text\n");
                fprintf(stderr, "err\n");
                return 0;
            });
        ASSERT_EQ(0, code) << c.name;
        for (const char* candidate : candidates)
        {
            // The receiver must hold exactly the expected text, and the other candidates must not
            // contain it. An empty receiver matches no name, so then the text must be in none of
            // them.
            const std::string contents = ReadFile(home / candidate);
            if (strcmp(candidate, c.receiver) == 0)
            {
                // A log file also receives the raw stderr write; stdout only the console text.
                const char* expected = strcmp(candidate, "stdout") == 0 ? "text\n" : "text\nerr\n";
                EXPECT_EQ(expected, contents) << c.name << ": " << candidate;
            }
            else
                EXPECT_EQ(std::string::npos, contents.find("text")) << c.name << ": " << candidate;
        }
        if (c.setHome && c.usePlayerLog && c.logfile == nullptr)
        {
            EXPECT_TRUE(FileExists(home / "Library/Logs/Orvex")) << c.name; // created even for ORVEX_LOG_FILE
        }
        // With the player log off the default folder is not even created.
        if (!c.usePlayerLog)
        {
            EXPECT_FALSE(FileExists(home / "Library")) << c.name;
        }
    }
}

TEST(LogAssertFiles, ResetStdoutGivesStdoutBackButConsoleStaysInTheLog)
{
    const TempFolder folder;
    const std::string log = folder / "option.log";
    const int code = RunInChild(folder / "stdout",
                                [&]
                                {
                                    // Not flushed here, so this text may still be in stdio's
                                    // buffer when the redirection happens. It must nevertheless
                                    // end up in the original stdout.
                                    printf("before\n");
                                    LogOutputToSpecificFile(log.c_str());
                                    printf("redirected\n");
                                    // The text has to leave the buffer while descriptor 1 still
                                    // leads to the log; flushed after ResetStdout it would land in
                                    // the stdout file.
                                    fflush(stdout);
                                    ResetStdout();
                                    printf("after\n");
                                    fflush(stdout);
                                    // ResetStdout restores the descriptor only. The console stream
                                    // chosen earlier remains, so this line follows "redirected" in
                                    // the log.
                                    printf_console("console\n");
                                    ResetStdout(); // nothing saved any more: no effect
                                    return 0;
                                });
    ASSERT_EQ(0, code);
    EXPECT_EQ("before\nafter\n", ReadFile(folder / "stdout"));
    EXPECT_EQ("redirected\nconsole\n", ReadFile(log));
}
