// libFuzzer target over a level as the player loads one: the file read whole through the
// persistent manager (every object produced, its references resolved, every object awoken), then
// everything unloaded again. Seeds are levels written by the project's file builder.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
bool SilenceLevelLogs(LogType, const char*, va_list)
{
    return false;
}

// Both paths are set once in the initialiser and reused for every input. The folder is a global
// because the captureless exit handler has to reach it.
std::string s_LevelFolder;
std::string s_LevelPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    // Installed before the class setup, so messages logged during registration and initialisation
    // go to the silent handler too.
    SetLogEntryHandler(SilenceLevelLogs);
    BaseObjectManager::StaticInitialize();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    FileSystem::Start();
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/orvex-level-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        abort();
    s_LevelFolder = folder;
    s_LevelPath = s_LevelFolder + "/level";
    std::atexit([] { DeleteFileOrDirectory(s_LevelFolder); });
    // Maps the bare name "level" to the temporary file, so the load and the unload can both use
    // that name.
    GetPersistentManager().SetPathRemap("level", s_LevelPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input replaces the last one at the same path; when the write fails the input is
    // skipped.
    if (!WriteBytesToFile(data, (int)size, s_LevelPath))
        return 0;
    GetPersistentManager().LoadFileCompletely("level");
    std::vector<Object*> alive;
    // The objects are gathered into a separate list first, so the unloading below does not walk a
    // collection it is changing.
    Object::FindObjectsOfType(0, &alive);
    for (Object* object : alive)
        UnloadObject(object);
    // The next input reuses this name with new bytes, so the stream is released before the file is
    // rewritten.
    GetPersistentManager().UnloadStream("level");
    return 0;
}
