#pragma once

// The engine as the camera benchmarks need it, set up once per process: the class registry with
// the camera, shader and texture classes, the manager slots, message handlers and the class singletons.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"

void InstallMeshClass();
void InstallShaderClasses();
void InstallTexture2DClass();

inline void InitializeCameraBenchmarkEngine()
{
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;
    BaseObjectManager::StaticInitialize();
    InstallCameraClass();
    InstallMeshClass(); // the renderer classes and the LOD group with them
    InstallShaderClasses();  // the flare and halo draws' shaders and materials
    InstallTexture2DClass(); // and their textures
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
}
