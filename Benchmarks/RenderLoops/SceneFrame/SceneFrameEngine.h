#pragma once
// The engine as the player starts it for the frames at scale: the classes, the OpenGL device, the
// job queue and the frame's managers; and the player's device and display over it.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Threads/JobQueue.h"

#include "Benchmarks/RenderLoops/SceneFrame/SceneFrameScene.h"

#include <GL/glew.h>

#include <cstdlib>

void InstallMeshClass();
void InstallShaderClasses();
void InstallTexture2DClass();
void InstallBuiltinTextures();
void InstallRenderTextureClass();

namespace sceneframe
{
// installMore, when given, installs further modules' classes before the registry is built; with
// initializeModules, the modules start where the player starts them, before the classes initialise.
inline void StartSceneFrameClasses(void (*installMore)(), void (*initializeModules)())
{
    InstallTexture2DClass();
    InstallBuiltinTextures();
    InstallMeshClass();
    InstallCameraClass();
    InstallRenderLoops();
    InstallShaderClasses();
    InstallRenderTextureClass();
    InstallVertexUtilities();
    GetLevelCompletionHooks().updateAllRenderers = RenderManager::UpdateAllRenderers;
    if (installMore != nullptr)
        installMore();
    RuntimeInitialize();
    BaseObjectManager::StaticInitialize();
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    if (initializeModules != nullptr)
        initializeModules();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
}

// The OpenGL device on llvmpipe, its window of width x height, the job queue of workers threads and
// the frame's managers (flat ambient light, default quality, the time manager, delayed calls).
inline bool StartSceneFrameGraphics(int width, int height, int workers)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        return false;
    SetGfxDevice(device);
    Glintwork::InstallShaderDeviceHooks();
    if (Glintwork::g_SharedPassContext == nullptr)
        Glintwork::ShaderPassContextStaticInitialize();
    builtintex::GenerateBuiltinTextures();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    CreateJobQueue(workers);

    RenderSettings& settings = SceneFrameProduce<RenderSettings>();
    settings.Reset();
    settings.SetAmbientMode(RenderSettings::kAmbientFlat);
    settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    settings.UpdateFinalAmbientProbe();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
    QualitySettings& quality = SceneFrameProduce<QualitySettings>();
    quality.Reset();
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    TimeManager& time = SceneFrameProduce<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
    time.ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, &SceneFrameProduce<DelayedCallManager>());
    return true;
}

// The player's device as the platform layer makes it, over the OpenGL device, with vertical sync
// left to it: the time manager does not pace the frames.
class SceneFramePlayerDevice : public PlayerGfxDevice
{
  public:
    void BeginFrame() override
    {
        GetGfxDevice().BeginFrame();
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        GetGfxDevice().EndFrame();
        m_InsideFrame = false;
    }
    void EndGeometryJobFrame() override { GetGfxDevice().EndGeometryJobFrame(); }
    void PresentFrame(bool) override { GetGfxDevice().PresentFrame(nullptr); }
    void ResetFrameStats() override { GetGfxDevice().ResetFrameStats(); }
    void FinishRendering() override { glFinish(); }
    int GetMaxSupportedVSyncCount() override { return 4; }
    bool IsCreated() override { return true; }
};
class SceneFramePlayerDisplay : public PlayerDisplay
{
  public:
    SceneFramePlayerDisplay(int width, int height)
        : m_Width(width)
        , m_Height(height)
    {
    }
    bool HasQualitySettings() override { return true; }
    int GetVSyncCount() override { return 1; }
    int GetRefreshRate() override { return 60; }
    int GetWidth() override { return m_Width; }
    int GetHeight() override { return m_Height; }

  private:
    int m_Width, m_Height;
};
} // namespace sceneframe
