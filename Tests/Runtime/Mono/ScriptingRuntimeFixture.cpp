/*
 * Starts the managed runtime once per process and gives tests the means to load assemblies, call
 * static managed methods and record the console. BootScriptingRuntimeOnce makes a temporary data
 * folder, copies the assemblies in, installs the native modules and only then starts the runtime,
 * noting console lines and registrars in s_Process. Each test afterwards makes its own manager
 * with LoadedMonoManager, through which TestClass and CallStatic find classes and methods.
 * ConsoleRecording collects entries in a static list through a callback registered for its
 * lifetime.
 */
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include "Runtime/File/File.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PropertyNameConversion.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "Runtime/UI/UIModule.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

void InstallPhysicsClasses();

#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// The audio and animator libraries' modules and the animation clips' classes and calls (every
// executable of the fixture links them).
void InstallAudioModule();
void InstallNavigationClasses();
void InstallAnimationModule();
void InstallAnimationClipClasses();

#if defined(__SANITIZE_ADDRESS__)
// The runtime keeps its own memory for the life of the process, reachable only through its
// collector's heap, which the leak checker cannot scan.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
#endif

namespace
{
// Null until the boot and not deleted afterwards, so the exit handler can still read it.
// WriteManagedFile and the boot callbacks use it unchecked and must not run before it is set.
ScriptingRuntimeProcess* s_Process = nullptr;
}

void WriteManagedFile(const std::string& name, const std::string& bytes);

namespace
{
// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Puts the debug file beside the assembly under the full name plus ".mdb", so A.dll goes with
// A.dll.mdb. A source without a slash is used whole as the name, because npos + 1 is 0.
void CopyIntoManaged(const std::string& source)
{
    const std::string name = source.substr(source.rfind('/') + 1);
    WriteManagedFile(name, ReadWholeFile(source));
    WriteManagedFile(name + ".mdb", ReadWholeFile(source + ".mdb"));
}

bool RecordBootConsole(LogType type, const char* format, va_list args)
{
    char buffer[2048];
    // Longer lines are cut to 2047 characters, as vsnprintf keeps the last place for the
    // terminator.
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_Process->bootConsole.push_back(buffer);
    return false;
}

// The tests' internal calls.
int GetNativeValue()
{
    return 4711;
}

// Lets a managed test pick a raise helper by number. A raise leaves for the managed caller and
// does not return, which is why the cases that raise directly have no break.
void RaiseKind(int kind)
{
    const std::string longMessage(6000, 'm');
    switch (kind)
    {
    case 0:
        Scripting::RaiseMonoException("engine %d", kind);
    case 1:
        Scripting::RaiseNullException("null %d", kind);
    case 2:
        Scripting::RaiseArgumentException("%s", longMessage.c_str());
    case 3:
        Scripting::RaiseOutOfRangeException("range %d", kind);
    case 4:
        Scripting::RaiseInvalidOperationException("operation %d", kind);
    case 5:
        Scripting::RaiseSecurityException("security %d", kind);
    case 6:
        Scripting::RaiseManagedException("System.IO", "FileNotFoundException", "file %d", kind);
    case 7:
        Scripting::RaiseIfNull(nullptr);
        break;
    case 8:
        Scripting::RaiseNullExceptionObject(nullptr);
    default:
        // The address is not null, so nothing is raised and a kind such as 9 returns normally.
        Scripting::RaiseIfNull(&kind);
        break;
    }
}

int ExtractTag(MonoString* name)
{
    ICallString string(name);
    return ExtractTagThrowing(string);
}

int PropertyOf(MonoString* name)
{
    ICallString string(name);
    return ScriptingStringToProperty(string);
}

// The stand-in registrars report here.
void RecordRegistrar(const char* name)
{
    s_Process->registrars.push_back(name);
}

// The tests' own calls, bound once the runtime is up and before any test script is compiled.
void RegisterFixtureCalls()
{
    RegisterInternalCall("OrvexTests.NativeCalls::GetNativeValue", (const void*)GetNativeValue);
    RegisterInternalCall("OrvexTests.NativeCalls::Raise", (const void*)RaiseKind);
    RegisterInternalCall("OrvexTests.NativeCalls::ExtractTag", (const void*)ExtractTag);
    RegisterInternalCall("OrvexTests.NativeCalls::PropertyOf", (const void*)PropertyOf);
    RegisterScriptComponentTestCalls();
}
} // namespace

void RemoveScriptingDataFolder()
{
    // Makes a second call harmless: the path is cleared after removal, so the exit handler does
    // nothing when the folder has already been removed by an explicit call.
    if (s_Process == nullptr || s_Process->dataFolder.empty())
        return;
    RemoveTemporaryFolder(s_Process->dataFolder);
    s_Process->dataFolder.clear();
}

// Replaces a file of the same name. The "Managed" folder has to exist, since opening the stream
// does not create it.
void WriteManagedFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(s_Process->dataFolder + "/Managed/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

const ScriptingRuntimeProcess& BootScriptingRuntimeOnce()
{
    if (s_Process != nullptr)
        return *s_Process;
    // Created before the steps below because they write into it: the file copies read the folder
    // from it, and the two callbacks append to its lists.
    s_Process = new ScriptingRuntimeProcess();
    const std::string folder = MakeTemporaryFolder("orvex-scripting");
    // Aborts the process and does not just fail one test, since every test of the fixture depends
    // on this boot.
    if (folder.empty())
        abort();
    s_Process->dataFolder = folder;
    atexit(RemoveScriptingDataFolder);
    const std::string managed = s_Process->dataFolder + "/Managed";
    if (mkdir(managed.c_str(), 0755) != 0)
        abort();
    CopyIntoManaged(ORVEX_ENGINE_ASSEMBLY_PATH);
    CopyIntoManaged(ORVEX_TEST_SCRIPTS_PATH);

    if (!FileSystemIsMounted())
        FileSystem::Start();
    // Comes after the copies, so relative assembly paths would still resolve against the starting
    // directory. The engine's file layer is given the same folder.
    if (chdir(folder.c_str()) != 0)
        abort();
    File::SetCurrentDirectory(folder);

    // Set only for the boot and reset below, so the list holds just the registrars called during
    // start-up, in order.
    g_StandInBindingRegistrarHook = RecordRegistrar;
    // Modules register their calls as the runtime starts: the physics, 2D and audio modules are
    // installed first, as the player does.
    InstallPhysicsClasses();
    InstallPhysics2DModule();
    InstallAnimationModule();
    InstallAudioModule();
    InstallNavigationClasses();
    InstallAnimationClipClasses(); // the engine assembly's curves call into it from constructors
    InstallCoreBindingRegistrars();
    // The canvas module, as the player installs it before the runtime starts.
    InstallUIModule();
    SetLogEntryHandler(RecordBootConsole);
    const bool started = InitializeMonoFromMain({managed}, s_Process->dataFolder + "/etc", 0, nullptr);
    RegisterManagedObjectSerialization();
    RegisterFixtureCalls();
    SetLogEntryHandler(nullptr);
    g_StandInBindingRegistrarHook = nullptr;
    if (!started)
        abort();
    return *s_Process;
}

MonoManager& ScriptingRuntimeTest::CreateMonoManager(const std::vector<std::string>& names)
{
    MonoManager* manager = static_cast<MonoManager*>(ProduceNew(MonoManager::GetClassIDStatic()));
    manager->SetAssemblyNames(names);
    return *manager;
}

MonoManager& ScriptingRuntimeTest::LoadedMonoManager()
{
    MonoManager& manager = CreateMonoManager({kEngineAssemblyName, "", "OrvexTestScripts.dll"});
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value. A failed load marks the test failed and execution goes on.
    EXPECT_EQ(0, manager.ReloadAssembly());
    return manager;
}

MonoClass* ScriptingRuntimeTest::TestClass(const char* name)
{
    return scripting_class_from_fullname("OrvexTestScripts.dll", "OrvexTests", name);
}

// Null can mean a missing method, a thrown exception or a method that returned nothing. A missing
// method also fails the test; to tell the other two apart, pass an exception slot, as a throw is
// otherwise dropped silently.
MonoObject* ScriptingRuntimeTest::CallStatic(const char* className, const char* method,
                                             std::vector<void*> arguments, MonoException** exception)
{
    ScriptingMethodMono found = Scripting::GetMethod(TestClass(className), method);
    EXPECT_NE(nullptr, found.method) << className << "." << method;
    if (found.method == nullptr)
        return nullptr;
    MonoException* thrown = nullptr;
    MonoObject* result =
        scripting_method_invoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &thrown);
    // Written on success too, so a reused variable goes back to null. It is left untouched when
    // the method was not found.
    if (exception)
        *exception = thrown;
    return thrown ? nullptr : result;
}

std::string ScriptingRuntimeTest::CallStaticForString(const char* className, const char* method,
                                                      std::vector<void*> arguments)
{
    return MonoStringToCpp(
        reinterpret_cast<MonoString*>(CallStatic(className, method, std::move(arguments))));
}

namespace
{
void RecordConsoleEntry(const std::string& text, int, const char*, int, int mode, int instanceID, int,
                        void (*)(const CppLogEntry&))
{
    // Without the line end the console adds.
    const size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    // Takes off one line end at most: "a\n" becomes "a" and "a\n\n" keeps its first. The empty
    // check comes before back(), which must not be called on an empty string.
    ConsoleRecording::s_Entries.push_back({text.substr(0, end), mode, instanceID});
}
} // namespace

// The console callback is a plain function without an object to refer to, hence the static list. A
// new recording therefore empties the entries of any other that is still alive, so use one at a
// time.
ConsoleRecording::ConsoleRecording()
{
    s_Entries.clear();
    RegisterLogToConsole(RecordConsoleEntry);
}

ConsoleRecording::~ConsoleRecording()
{
    // Stops the recording but leaves the entries, which stay readable until the next recording
    // starts.
    UnregisterLogToConsole(RecordConsoleEntry);
}

std::vector<std::string> ConsoleRecording::Texts() const
{
    std::vector<std::string> texts;
    for (const Entry& entry : s_Entries)
        texts.push_back(entry.text);
    return texts;
}
