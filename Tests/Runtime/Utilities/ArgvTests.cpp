/*
 * Stores small command lines with SetupArgv and checks what the option queries, the derived flags
 * and the batch mode error function answer for them. The stored arguments, the flags and the
 * relaunch arguments are process-wide, so a command line goes in through the fixture's Set and is
 * cleared again in TearDown. HasARGV and GetValuesForARGV search the stored array at query time,
 * while IsBatchmode answers from a separate flag that can be overridden afterwards. The last two
 * tests follow CheckBatchModeErrorString, which returns to its caller outside batch mode and ends
 * the process inside it.
 */
#include "Runtime/Utilities/Argv.h"

#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stores a command line for one test; the argument array must outlive the queries.
class ArgvFixture : public ::testing::Test
{
  protected:
    void Set(std::vector<const char*> args)
    {
        // The move into the member has to come first: GetArgv later hands back this very pointer,
        // so storing args.data() would leave it dangling once Set returns.
        m_Args = std::move(args);
        SetupArgv(int(m_Args.size()), m_Args.data());
    }
    void TearDown() override
    {
        // The stored pointer refers to m_Args, which dies with the fixture, so it is dropped here
        // before the next test can query it.
        SetupArgv(0, nullptr);
        // SetupArgv is not relied on to clear these; RelaunchArgumentsAreCopied starts by
        // expecting an empty list.
        SetRelaunchApplicationArguments({});
    }

    std::vector<const char*> m_Args;
};
} // namespace

TEST_F(ArgvFixture, NothingStoredAnswersEmpty)
{
    SetupArgv(0, nullptr);
    EXPECT_FALSE(HasARGV("batchmode"));
    EXPECT_TRUE(GetValuesForARGV("logfile").empty());
    EXPECT_EQ("", GetFirstValueForARGV("logfile"));
    EXPECT_TRUE(GetAllArguments().empty());
    EXPECT_FALSE(IsBatchmode());
    EXPECT_TRUE(IsHumanControllingUs());
}

TEST_F(ArgvFixture, OptionMatchesWholeIgnoringCase)
{
    struct Case
    {
        const char* argument; // the one argument after the program path
        bool isBatchmode;     // HasARGV("batchmode") and the stored flag
    };
    // An argument matches when it is one dash followed by the whole name, in any case.
    // "--batchmode" fails because "-batchmode" remains after the first dash, and "-batchmode=1"
    // fails because text follows the name.
    const Case cases[] = {
        {"-batchmode", true},   {"-BatchMode", true},   {"-BATCHMODE", true},
        {"--batchmode", false}, {"batchmode", false},   {"-batchmode=1", false},
        {"-batch", false},      {"-batchmodex", false}, {"-", false},
    };
    for (const Case& c : cases)
    {
        Set({"/path/player", c.argument});
        EXPECT_EQ(c.isBatchmode, HasARGV("batchmode")) << c.argument;
        EXPECT_EQ(c.isBatchmode, IsBatchmode()) << c.argument;
    }
}

TEST_F(ArgvFixture, ProgramPathTakesPartInTheSearch)
{
    // The option stands at index 0, where the program path normally is, and is still found; "x" at
    // index 1 is then its value.
    Set({"-automated", "x"});
    EXPECT_TRUE(HasARGV("AUTOMATED"));
    EXPECT_TRUE(IsAutomated());
    EXPECT_EQ((std::vector<std::string>{"x"}), GetValuesForARGV("automated"));
}

TEST_F(ArgvFixture, ValuesRunUpToTheNextOption)
{
    struct Case
    {
        std::vector<const char*> args;   // the whole command line
        const char* name;                // option asked for
        std::vector<std::string> values; // GetValuesForARGV
    };
    // Collecting starts after the matching option and stops at the first argument that begins with
    // a dash or at the end. An empty argument has no dash, so {"-a", "", "2"} gives two values.
    const Case cases[] = {
        {{"p", "-screen-width", "800", "600", "-x"}, "screen-width", {"800", "600"}},
        {{"p", "-screen-width", "800", "600"}, "Screen-Width", {"800", "600"}},
        {{"p", "-logfile", "-batchmode"}, "logfile", {}},
        {{"p", "-logfile"}, "logfile", {}},
        {{"p", "-offset", "-5"}, "offset", {}},          // a negative number ends the list
        {{"p", "-a", "1", "-b", "-a", "2"}, "a", {"1"}}, // only the first occurrence counts
        {{"p", "-a", "1"}, "b", {}},
        {{"p", "-a", "", "2"}, "a", {"", "2"}},
    };
    for (const Case& c : cases)
    {
        Set(c.args);
        EXPECT_EQ(c.values, GetValuesForARGV(c.name)) << c.name;
        // An empty answer is ambiguous: the option may be absent, have no value, or have an empty
        // first value. HasARGV tells the first case from the others.
        EXPECT_EQ(c.values.empty() ? std::string() : c.values[0], GetFirstValueForARGV(c.name)) << c.name;
    }
}

TEST_F(ArgvFixture, BatchModeWithEmptyLogfile)
{
    Set({"/path/player", "-BatchMode", "-logfile"});
    EXPECT_TRUE(IsBatchmode());
    EXPECT_TRUE(HasARGV("logfile"));
    EXPECT_EQ("", GetFirstValueForARGV("logfile"));
    EXPECT_FALSE(IsHumanControllingUs());
}

TEST_F(ArgvFixture, KnownFlagsAndHumanControl)
{
    struct Case
    {
        std::vector<const char*> args;
        bool batchmode, automated, unitTests, human;
    };
    // Batch mode or automation takes control away from the human; running unit tests alone does
    // not, as the fourth row shows.
    const Case cases[] = {
        {{"p"}, false, false, false, true},
        {{"p", "-batchmode"}, true, false, false, false},
        {{"p", "-automated"}, false, true, false, false},
        {{"p", "-rununittests"}, false, false, true, true},
        {{"p", "-runUnitTests", "-automated", "-batchmode"}, true, true, true, false},
    };
    // The rows run one after another on the same flags, so storing a command line must recompute
    // them: the third row expects batch mode off right after the second turned it on.
    for (const Case& c : cases)
    {
        Set(c.args);
        EXPECT_EQ(c.batchmode, IsBatchmode());
        EXPECT_EQ(c.automated, IsAutomated());
        EXPECT_EQ(c.unitTests, IsRunningUnitTests());
        EXPECT_EQ(c.human, IsHumanControllingUs());
    }
}

TEST_F(ArgvFixture, SetIsBatchmodeOverridesTheFlagOnly)
{
    Set({"p", "-batchmode"});
    // The override leaves the stored arguments alone, so the option is still found, while human
    // control follows the changed flag.
    SetIsBatchmode(false);
    EXPECT_FALSE(IsBatchmode());
    EXPECT_TRUE(HasARGV("batchmode"));
    EXPECT_TRUE(IsHumanControllingUs());
}

TEST_F(ArgvFixture, StoredPairAndAllArguments)
{
    Set({"p", "-a", "1"});
    EXPECT_EQ(3, GetArgc());
    EXPECT_EQ(m_Args.data(), GetArgv());
    // Unlike the option search, this list leaves out index 0.
    EXPECT_EQ((std::vector<std::string>{"-a", "1"}), GetAllArguments());
}

TEST_F(ArgvFixture, RelaunchArgumentsAreCopied)
{
    EXPECT_TRUE(GetRelaunchApplicationArguments().empty());
    std::vector<std::string> args = {"-a", "b"};
    SetRelaunchApplicationArguments(args);
    args.clear();
    EXPECT_EQ((std::vector<std::string>{"-a", "b"}), GetRelaunchApplicationArguments());
}

TEST_F(ArgvFixture, BatchModeErrorReturnsOutsideBatchMode)
{
    Set({"p"});
    ScopedErrorRecorder recorder;
    CheckBatchModeErrorString("");
    EXPECT_TRUE(ScopedErrorRecorder::Errors().empty()); // an empty error is no error
    CheckBatchModeErrorString("something failed");
    // Logged once as an error, and the call came back.
    EXPECT_EQ((std::vector<std::string>{"something failed"}), ScopedErrorRecorder::Errors());
}

TEST_F(ArgvFixture, BatchModeErrorExitsInBatchMode)
{
    Set({"p", "-batchmode"});
    // The exiting call runs in a child process, so this process survives and is still in batch
    // mode for the next line.
    EXPECT_EXIT(CheckBatchModeErrorString("it broke"), ::testing::ExitedWithCode(1), "");
    CheckBatchModeErrorString(""); // an empty error never stops
}
