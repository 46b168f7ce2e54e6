#pragma once

// Tests on the real managed runtime. The runtime starts once per process, on a data folder made
// for the process (its "Managed" folder holds the engine assembly and the tests' script assembly
// with their debug information), before the class registry is set up, as the player does.

#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <string>
#include <vector>

const char* const kTestScriptsAssembly = "OrvexTestScripts.dll";

struct ScriptingRuntimeProcess
{
    std::string dataFolder;               // the process's data folder, absolute
    std::vector<std::string> bootConsole; // console lines of the runtime's start-up
    std::vector<std::string> registrars;  // the stand-in binding registrars, in call order
};
// Starts the runtime on the first call; later calls return the same record.
const ScriptingRuntimeProcess& BootScriptingRuntimeOnce();
// Removes the process's data folder; runs at exit by itself.
void RemoveScriptingDataFolder();
// Writes a file into the process's data folder's "Managed" folder.
void WriteManagedFile(const std::string& name, const std::string& bytes);

// Every console entry (text, mode, instance ID) while it lives.
struct ConsoleRecording
{
    struct Entry
    {
        std::string text;
        int mode;
        int instanceID;
    };
    ConsoleRecording();
    ~ConsoleRecording();
    // The texts in order.
    std::vector<std::string> Texts() const;
    static inline std::vector<Entry> s_Entries;
};

class ScriptingRuntimeTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        BootScriptingRuntimeOnce();
        RegisteredClassesTest::SetUp();
    }

    // A scripting manager knowing these assembly names, not yet loaded.
    static MonoManager& CreateMonoManager(const std::vector<std::string>& names);
    // One with the engine assembly and the tests' scripts loaded.
    static MonoManager& LoadedMonoManager();
    // A class of the tests' script assembly (namespace "OrvexTests"); the manager must be loaded.
    static MonoClass* TestClass(const char* name);
    // Calls a static method of a test class with reference arguments; null when it threw (the
    // exception then in *exception when given).
    static MonoObject* CallStatic(const char* className, const char* method,
                                  std::vector<void*> arguments = {}, MonoException** exception = nullptr);
    static std::string CallStaticForString(const char* className, const char* method,
                                           std::vector<void*> arguments = {});
};
