// The navigation module: its classes, its script calls, and the hook that hands an additively
// loaded scene's navigation data to the first scene's settings.

#include "Runtime/NavMesh/NavMeshModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

void RegisterClass_NavMeshAreas();
void RegisterClass_NavMeshData();
void RegisterClass_NavMeshAgent();
void RegisterClass_OffMeshLink();
void RegisterClass_NavMeshObstacle();

void PostLoadLevelAdditiveStatic(const std::string& sceneName, AwakeFromLoadQueue& queue,
                                 LoadLevelOperation::LoadingMode mode)
{
    if (mode != 1 && mode != 5)
        return;
    Object* found = queue.GetManagerFromQueue(NavMeshSettings::GetClassIDStatic());
    if (!found)
        return;
    NavMeshSettings* current = GetNavMeshSettingsPtr();
    if (current && current != found)
        current->AcquireNavMeshData(sceneName, *static_cast<NavMeshSettings*>(found));
    if (current != found)
        DestroyObjectHighLevel(found, false);
}

void RegisterModuleClasses_NavMesh(ClassRegistrationContext&)
{
    RegisterClass_NavMeshAreas();
    RegisterClass_NavMeshData();
    RegisterClass_NavMeshObsolete();
    RegisterClass_NavMeshAgent();
    RegisterClass_NavMeshSettings();
    RegisterClass_OffMeshLink();
    RegisterClass_NavMeshObstacle();
}

void RegisterModuleICalls_NavMesh()
{
    ExportNavMeshBindings();
    ExportNavMeshPathBindings();
    ExportNavMeshAgentBindings();
    ExportNavMeshObstacleBindings();
    ExportOffMeshLinkBindings();
}

void InitializeModule_NavMesh()
{
    GlobalCallbacks::Get().afterLoadBeforeAwake.Unregister(PostLoadLevelAdditiveStatic);
    GlobalCallbacks::Get().afterLoadBeforeAwake.Register(PostLoadLevelAdditiveStatic);
}

void CleanupModule_NavMesh() {}

void RegisterModule_NavMesh()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_NavMesh, RegisterModuleICalls_NavMesh,
                                            InitializeModule_NavMesh, CleanupModule_NavMesh);
}

void InstallNavMeshModule()
{
    g_NavMeshModuleRegistration = RegisterModule_NavMesh;
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_NavMesh();
}
