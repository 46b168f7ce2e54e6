// Update dispatch per script per frame for 10,000 script components: through the behaviour
// manager and the script component (Orvex), beside a bare mono_runtime_invoke loop over the same
// method and instances, and a C++ virtual call as the floor.
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/File/File.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "artifacts/generated/common/modules/AudioModuleBindings.h"
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"
#include "artifacts/generated/common/modules/TextRenderingModuleBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Mono/ScriptFrameDriver.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Graphics/Renderer.h"
#include "artifacts/generated/common/modules/PhysicsModuleBindings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const int kScriptCount = 10000;

std::vector<VudiDoverezor*> s_Behaviours;
std::string s_DataFolder;

void RemoveDataFolder()
{
    nftw(
        s_DataFolder.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 8,
        FTW_DEPTH | FTW_PHYS);
}

void CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

// A data folder with the engine assembly and the samples, the runtime started on it, every class
// initialised and 10,000 active game objects with one Counter script each, started.
bool StartScripting()
{
    char folder[] = "/tmp/orvex-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    s_DataFolder = folder;
    atexit(RemoveDataFolder);
    const std::string managed = std::string(folder) + "/Managed";
    mkdir(managed.c_str(), 0755);
    CopyFile(ORVEX_ENGINE_ASSEMBLY_PATH, managed + "/OrvexEngine.dll");
    CopyFile(ORVEX_BENCHMARK_SCRIPTS_PATH, managed + "/OrvexBenchmarkScripts.dll");
    if (!FileSystemIsMounted())
        FileSystem::Start();
    if (chdir(folder) != 0)
        return false;
    File::SetCurrentDirectory(folder);
    InstallCoreBindingRegistrars();
    if (!InitializeMonoFromMain({managed}, std::string(folder) + "/etc", 0, nullptr))
        return false;

    BaseObjectManager::StaticInitialize();
    // The time calls' benchmark reads a time manager, the material calls' one a material.
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    InstallShaderClasses();
    // The light calls' benchmark reads a light.
    InstallLightClass();
    // The agent calls' benchmark sets an agent's speed.
    RegisterClass_NavMeshAgent();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    SetIsWorldPlaying(true);

    MonoManager* manager = static_cast<MonoManager*>(
        Object::Produce(MonoManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    manager->SetAssemblyNames({"OrvexEngine.dll", "", "OrvexBenchmarkScripts.dll"});
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    if (manager->ReloadAssembly() != 0)
        return false;
    SetManagerPtrInContext(
        ManagerContext::kDelayedCallManager,
        Object::Produce(DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));

    MonoClass* counter = mono_class_from_name(
        mono_assembly_get_image(mono_load_assembly_from_any_monopath("OrvexBenchmarkScripts.dll")),
        "OrvexBenchmarks", "Counter");
    MonoScript* script = CreateMonoScriptFromScriptingType(counter);
    for (int i = 0; i < kScriptCount; ++i)
    {
        Orvex::GameObject& gameObject = CreateGameObject("bench", "Transform", nullptr);
        std::string error;
        Orvex::Component* component = AddComponent(gameObject, "Counter", &error);
        if (component == nullptr || script == nullptr)
            return false;
        s_Behaviours.push_back(static_cast<VudiDoverezor*>(component));
    }
    RunScriptFrame(1.0); // runs every Start and integrates the update lists
    return true;
}

void BM_HostDispatch(benchmark::State& state)
{
    BehaviourManager& manager = *GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kScriptCount);
}
BENCHMARK(BM_HostDispatch)->Name("UpdateDispatch/Orvex")->Unit(benchmark::kMicrosecond);

void BM_BareInvoke(benchmark::State& state)
{
    std::vector<MonoObject*> instances;
    for (VudiDoverezor* behaviour : s_Behaviours)
        instances.push_back(behaviour->GetInstance());
    MonoMethod* update = s_Behaviours[0]->GetMethod(kUpdate).method;
    for (auto _ : state)
    {
        for (MonoObject* instance : instances)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(update, instance, nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kScriptCount);
}
BENCHMARK(BM_BareInvoke)->Name("UpdateDispatch/BareInvoke")->Unit(benchmark::kMicrosecond);

struct Updatable
{
    virtual ~Updatable() {}
    virtual void Update() = 0;
};
struct Counted : Updatable
{
    int calls = 0;
    void Update() override { ++calls; }
};

void BM_VirtualCall(benchmark::State& state)
{
    std::vector<Counted> storage(kScriptCount);
    std::vector<Updatable*> objects;
    for (Counted& counted : storage)
        objects.push_back(&counted);
    for (auto _ : state)
    {
        for (Updatable* object : objects)
            object->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kScriptCount);
}
BENCHMARK(BM_VirtualCall)->Name("UpdateDispatch/VirtualCall")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    // The particle module's calls for the module dispatch loops, installed as the player does.
    InstallParticleSystemModuleBindings();
    // And the text module's, with its classes and the texture class a font makes.
    InstallTextRenderingModuleBindings();
    InstallFontClass();
    InstallTexture2DClass();
    // And the audio module's.
    InstallAudioModuleBindings();
    // The physics module's classes and calls for the rigid-body loops.
    InstallPhysicsModuleBindings();
    // The text mesh's renderer: without the real class the text mesh would treat a stand-in as one.
    InstallRendererClasses();
    // The terrain and 2D physics modules, whose classes the module loops use.
    InstallTerrainClasses();
    InstallPhysics2DModule();
    if (!StartScripting())
    {
        fprintf(stderr, "The scripting runtime did not start\n");
        return 1;
    }
    return benchsupport::RunBenchmarks(argc, argv);
}
