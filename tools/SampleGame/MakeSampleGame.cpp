// Writes the sample game's data folder with the engine's own file builder:
//   "mainData"              the global managers and level 0: three game objects with transforms,
//                           one of them carrying the script component of "Probe"
//   "sharedassets0.assets"  the script asset of "Probe" (assembly "Assembly-CSharp.dll")
//   "level0"                level 1: one game object with a transform
//   "sharedassets1.assets"  level 1's shared assets (none)
// Usage: MakeSampleGame <existing data folder>. The build compiles "Managed/" into it.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char* const kSharedAssets = "sharedassets0.assets";
const char* const kScriptAssembly = "Assembly-CSharp.dll";

Object* Produce(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
}

void RegisterClasses()
{
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    g_RegisterClassMonoManager = RegisterClass_MonoManagerCallbacks;
    g_RegisterClassMonoScript = RegisterClass_MonoScriptCallbacks;
    g_RegisterClassVudiDoverezor = RegisterClass_VudiDoverezorCallbacks;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    RegisterManagedObjectSerialization();
}

// Local IDs count up from 1 in the order objects are added.
class FileContents
{
  public:
    FileContents(const std::string& path, SerializedFileBuildMap& map)
        : m_Path(path)
        , m_Map(map)
    {
    }
    void Add(Object& object)
    {
        m_Objects.push_back(&object), m_Map.Add(object.GetInstanceID(), m_Path, ++m_Next);
    }
    bool Write(const std::string& folder, const SerializedFileBuildOptions& options)
    {
        SerializedFileBuilder builder(m_Path, options, &m_Map);
        SInt64 localID = 0;
        for (Object* object : m_Objects)
            builder.AddObject(*object, ++localID);
        return builder.WriteToFile(AppendPathName(folder, m_Path));
    }

  private:
    std::string m_Path;
    SerializedFileBuildMap& m_Map;
    std::vector<Object*> m_Objects;
    SInt64 m_Next = 0;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    RuntimeInitialize();
    RegisterClasses();

    SerializedFileBuildMap map;
    FileContents mainData("mainData", map);
    FileContents sharedAssets(kSharedAssets, map);
    FileContents secondLevel("level0", map);
    FileContents secondSharedAssets("sharedassets1.assets", map);

    // Every global manager of this player; the scripting manager names the game's assemblies.
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        Object* manager = classID != -1 ? Produce(classID) : nullptr;
        if (manager == nullptr)
            continue;
        manager->Reset();
        if (classID == MonoManager::GetClassIDStatic())
            static_cast<MonoManager*>(manager)->SetAssemblyNames({kEngineAssemblyName, "", kScriptAssembly});
        if (classID == PlayerSettings::GetClassIDStatic())
        {
            // The script's lines go to the terminal, not to a log file.
            PlayerSettings& settings = *static_cast<PlayerSettings*>(manager);
            settings.usePlayerLog = false;
            settings.companyName = "Orvex";
            settings.productName = "Sample Game";
        }
        if (classID == BuildSettings::GetClassIDStatic())
        {
            BuildSettings& settings = *static_cast<BuildSettings*>(manager);
            settings.levels = {"Assets/Main.scene", "Assets/Second.scene"};
            settings.m_Version = "5.0.0b18";
        }
        mainData.Add(*manager);
    }

    MonoScript& script = *static_cast<MonoScript*>(Produce(MonoScript::GetClassIDStatic()));
    script.InitializeAndRegisterScript(std::string(), "Probe", std::string(), kScriptAssembly, false);
    script.SetName("Probe");
    sharedAssets.Add(script);

    const char* const names[] = {"Probe", "Ground", "Light"};
    for (const char* name : names)
    {
        Orvex::GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        mainData.Add(gameObject);
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            mainData.Add(gameObject.GetComponentAtIndex(i));
        if (std::string(name) != "Probe")
            continue;
        VudiDoverezor& probe = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
        Orvex::GameObject::AddComponentInternal(gameObject, probe);
        probe.SetScript(PPtr<MonoScript>(&script));
        mainData.Add(probe);
    }

    Orvex::GameObject& marker = CreateGameObject("Second", "Transform", nullptr);
    secondLevel.Add(marker);
    secondLevel.Add(marker.GetComponentAtIndex(0));

    const SerializedFileBuildOptions options;
    if (!mainData.Write(folder, options) || !sharedAssets.Write(folder, options) ||
        !secondLevel.Write(folder, options) || !secondSharedAssets.Write(folder, options))
    {
        fprintf(stderr, "could not write the data files into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
