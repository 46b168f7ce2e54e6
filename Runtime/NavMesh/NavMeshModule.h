#pragma once

#include "Runtime/Misc/LoadLevelOperation.h"

#include <string>

class AwakeFromLoadQueue;
struct ClassRegistrationContext;

void PostLoadLevelAdditiveStatic(const std::string& sceneName, AwakeFromLoadQueue& queue,
                                 LoadLevelOperation::LoadingMode mode);
void RegisterModuleClasses_NavMesh(ClassRegistrationContext& context);
void RegisterModuleICalls_NavMesh();
void InitializeModule_NavMesh();
void CleanupModule_NavMesh();
void RegisterModule_NavMesh();
// Puts the module into the module manager's slot; InstallNavigationClasses calls it.
void InstallNavMeshModule();
