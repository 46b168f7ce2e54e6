#pragma once

#include <string>
#include <vector>

// The process's command line as passed to main. Options are "-name" matched whole and without
// regard to ASCII case; an option's values are the arguments after it up to the next one that
// starts with "-". Stored once on the main thread before other threads start; read-only after.

// Stores the pair (not copied: argv must outlive the run) and computes the known flags.
void SetupArgv(int argc, const char** argv);

int GetArgc();
const char** GetArgv();

// True when some argument, argv[0] included, is "-" + name.
bool HasARGV(const std::string& name);
// The values of the first occurrence of the option; empty when absent or followed by an option.
std::vector<std::string> GetValuesForARGV(const std::string& name);
// The first of those values, or "".
std::string GetFirstValueForARGV(const std::string& name);
// Every argument after argv[0], in order.
std::vector<std::string> GetAllArguments();
// Writes every argument, argv[0] first, one per line to the console.
void PrintARGV();

// "-batchmode": no window, no person. Only SetIsBatchmode changes it after SetupArgv.
bool IsBatchmode();
void SetIsBatchmode(bool value);
// "-automated".
bool IsAutomated();
// False in batch mode or when automated.
bool IsHumanControllingUs();
// "-runUnitTests".
bool IsRunningUnitTests();

// Arguments for a relaunch of the application; main thread only.
void SetRelaunchApplicationArguments(const std::vector<std::string>& args);
std::vector<std::string> GetRelaunchApplicationArguments();

// Logs a non-empty error; in batch mode then restores stdout, prints the abort message and
// exits the process with status 1.
void CheckBatchModeErrorString(const std::string& error);
