/*
 * Keeps the argument pair given at startup and answers lookups by scanning it on each call, except
 * for three flags that SetupArgv computes once. Until SetupArgv runs the count is 0, so lookups
 * find nothing and the flags read false. Null entries are tolerated: option matching skips them,
 * and listings show them as empty strings.
 */
#include "Runtime/Utilities/Argv.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdlib>

namespace
{
struct KnownArgs
{
    bool batchmode;
    bool automated;
    bool runUnitTests;
};

int s_Argc = 0;
const char** s_Argv = nullptr;
KnownArgs s_KnownArgs = {false, false, false};
std::vector<std::string> s_RelaunchArguments;

// argument == "-" + name, whole and ignoring ASCII case.
bool IsOption(const char* argument, const std::string& name)
{
    // The dash test comes first, so argument + 1 is at worst the terminating NUL.
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name.c_str()) == 0;
}
} // namespace

void SetupArgv(int argc, const char** argv)
{
    s_Argc = argc;
    s_Argv = argv;
    // The pair must already be stored, because HasARGV scans s_Argc and s_Argv.
    s_KnownArgs.batchmode = HasARGV("batchmode");
    s_KnownArgs.automated = HasARGV("automated");
    s_KnownArgs.runUnitTests = HasARGV("runUnitTests");
}

int GetArgc()
{
    return s_Argc;
}

const char** GetArgv()
{
    return s_Argv;
}

bool HasARGV(const std::string& name)
{
    for (int i = 0; i < s_Argc; ++i)
    {
        if (IsOption(s_Argv[i], name))
            return true;
    }
    return false;
}

std::vector<std::string> GetValuesForARGV(const std::string& name)
{
    std::vector<std::string> values;
    if (s_Argc < 1)
        return values;
    values.reserve(s_Argc);

    bool found = false;
    for (int i = 0; i < s_Argc; ++i)
    {
        const char* argument = s_Argv[i];
        if (!found)
        {
            // With "-scene a b -quit" and the name "scene", this turns true at "-scene"; a and b
            // are then collected and "-quit" ends the loop.
            found = IsOption(argument, name);
            continue;
        }
        // A value such as "-5" also ends the list, as does a repeat of the same option.
        if (argument == nullptr || argument[0] == '-')
            break;
        values.push_back(argument);
    }
    return values;
}

std::string GetFirstValueForARGV(const std::string& name)
{
    std::vector<std::string> values = GetValuesForARGV(name);
    // An absent option and one without values both give ""; HasARGV tells them apart.
    return values.empty() ? std::string() : values[0];
}

std::vector<std::string> GetAllArguments()
{
    std::vector<std::string> arguments;
    for (int i = 1; i < s_Argc; ++i)
        arguments.push_back(s_Argv[i] ? s_Argv[i] : "");
    return arguments;
}

void PrintARGV()
{
    for (int i = 0; i < s_Argc; ++i)
        printf_console("%s\n", s_Argv[i] ? s_Argv[i] : "");
}

bool IsBatchmode()
{
    return s_KnownArgs.batchmode;
}

void SetIsBatchmode(bool value)
{
    // Changes the flag alone; HasARGV("batchmode") still reports the command line.
    s_KnownArgs.batchmode = value;
}

bool IsAutomated()
{
    return s_KnownArgs.automated;
}

bool IsHumanControllingUs()
{
    return !(s_KnownArgs.batchmode || s_KnownArgs.automated);
}

bool IsRunningUnitTests()
{
    return s_KnownArgs.runUnitTests;
}

void SetRelaunchApplicationArguments(const std::vector<std::string>& args)
{
    s_RelaunchArguments = args;
}

std::vector<std::string> GetRelaunchApplicationArguments()
{
    return s_RelaunchArguments;
}

void CheckBatchModeErrorString(const std::string& error)
{
    if (error.empty())
        return;
    DebugStringToFile(error.c_str(), 0, "", 152, kLogModeError);
    if (!IsBatchmode())
        return;
    ResetStdout();
    printf_console("\nAborting batchmode due to failure:\n%s\n\n", error.c_str());
    exit(1);
}
