#pragma once

// The engine the terrain benchmarks run on: the terrain, texture and mesh classes and an OpenGL
// device on Mesa's software renderer; then a terrain data asset of their own.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TerrainData.h"

#include <cstdlib>

inline void StartTerrainBenchmarkEngine()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    BaseObjectManager::StaticInitialize();
    InstallTerrainClasses();
    InstallTexture2DClass();
    InstallMeshClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
}

// The engine the terrain's frame benchmarks draw with: cameras, render loops, shaders, render
// textures and game objects' messages as well, on the software renderer.
inline void StartTerrainRenderingBenchmarkEngine()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    BaseObjectManager::StaticInitialize();
    InstallTerrainClasses();
    InstallMeshClass();
    InstallCameraClass();
    InstallRenderLoops();
    InstallShaderClasses();
    InstallRenderTextureClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
}

inline TerrainData& NewBenchmarkTerrainData()
{
    return *static_cast<TerrainData*>(
        Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}
