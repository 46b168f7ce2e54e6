// One frame of the player with nothing to do: PlayerLoop with all 30 slots set to no-ops, empty
// behaviour, update and delayed-call managers, the input manager of the loaded settings and
// vertical sync left to a device that supports it (so the frame never waits), beside a loop
// making the same calls directly: what the frame adds over it is its own guards, timing and
// device steps.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

// The level-loading benchmarks' data, written beside these.
bool SetUpLevelLoadingBenchmarks();

namespace
{
const int kSlotCount = sizeof(PlayerLookCallbacks) / sizeof(PlayerLookCallbacks::Callback);

int s_SlotCalls = 0;
void NoOpSlot()
{
    benchmark::DoNotOptimize(++s_SlotCalls);
}

// Vertical sync at count 1, which the device supports: the time manager does not pace the frame.
class VSyncDevice : public PlayerGfxDevice
{
  public:
    int GetMaxSupportedVSyncCount() override { return 4; }
};
class VSyncDisplay : public PlayerDisplay
{
  public:
    bool HasQualitySettings() override { return true; }
    int GetVSyncCount() override { return 1; }
    int GetRefreshRate() override { return 60; }
};
VSyncDevice s_Device;
VSyncDisplay s_Display;

void StartPlayerRuntime()
{
    BaseObjectManager::StaticInitialize();
    // As the player does: destroyed objects' destructors and frees run on the batch-delete thread.
    InitializeBatchDelete();
    g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
    g_RegisterClassBuildSettings = RegisterClass_BuildSettingsCallbacks;
    g_RegisterClassPlayerSettings = RegisterClass_PlayerSettingsCallbacks;
    // The level-loading benchmarks' renderer levels; the frame here stays the empty one.
    InstallMeshClass();
    InstallShaderClasses();
    g_UpdateAllSkinnedMeshes = nullptr;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();

    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime(true);
    SetManagerPtrInContext(
        ManagerContext::kDelayedCallManager,
        Object::Produce(DelayedCallManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetPlayerGfxDevice(&s_Device);
    SetPlayerDisplay(&s_Display);
    PlayerLookCallbacks::Callback* slots =
        reinterpret_cast<PlayerLookCallbacks::Callback*>(&gPlayerLoopCallbacks);
    for (int i = 0; i < kSlotCount; ++i)
        slots[i] = NoOpSlot;
}

void BM_PlayerLoop(benchmark::State& state)
{
    // Both sides process the input of the loaded settings' input manager.
    if (GetInputManagerPtr() == nullptr)
    {
        state.SkipWithError("no input manager");
        return;
    }
    for (auto _ : state)
        PlayerLoop(true, true, nullptr);
}
BENCHMARK(BM_PlayerLoop)->Name("PlayerLoopFrame/Orvex")->Unit(benchmark::kNanosecond);

inline void Call(PlayerLookCallbacks::Callback slot)
{
    if (slot != nullptr)
        slot();
}

// The frame's calls in the frame's order, input processing included, without its guards, timing
// and device steps (the pacing decision, the device's state and present mode, the time-scale test).
void BM_DirectCalls(benchmark::State& state)
{
    const PlayerLookCallbacks& slots = gPlayerLoopCallbacks;
    TimeManager& time = GetTimeManager();
    DelayedCallManager& delayed = *GetDelayedCallManagerPtr();
    InputManager* input = GetInputManagerPtr();
    void (*collectRenderBuffers)(int) = GetPlayerRenderBufferServices().garbageCollect;
    void (*handleShadersWithErrors)() = GetPlayerShaderServices().handleShadersWithErrors;
    for (auto _ : state)
    {
        time.Update();
        Call(slots.FrameStartHookB);
        Call(slots.FrameStartHookA);
        Call(slots.NScreenUpdate);
        OrvexWebStream::UpdateAllOrvexWebStreams();
        GetPreloadManager().UpdatePreloading();
        if (collectRenderBuffers != nullptr)
            collectRenderBuffers(15);
        Call(slots.TextRenderingGarbageCollect);
        Call(slots.UpdateCanvasRectTransform);
        if (input != nullptr)
            input->ProcessInput();
        delayed.Update(DelayedCallManager::kDelayedCallFrameStartPass);
        bool first = true;
        while (time.StepFixedTime())
        {
            if (first)
                Call(slots.PhysicsResetInterpolatedTransformPosition);
            first = false;
            GetFixedBehaviourManager()->Update();
            Call(slots.AnimatorFixedUpdateFKMove);
            Call(slots.LegacyAnimationUpdate);
            Call(slots.PhysicsFixedUpdate);
            Call(slots.Physics2DFixedUpdate);
            Call(slots.AnimatorFixedUpdateRetargetIKWrite);
            delayed.Update(DelayedCallManager::kDelayedCallFixedPass);
        }
        Call(slots.PhysicsUpdate);
        Call(slots.Physics2DUpdate);
        const bool textFieldBefore = input != nullptr && input->GetTextFieldInput();
        Call(slots.NavMeshUpdate);
        Call(slots.WindUpdate);
        GetBehaviourManager()->Update();
        delayed.Update(DelayedCallManager::kDelayedCallFramePass);
        Call(slots.NavMeshUpdatePostScript);
        Call(slots.AnimatorUpdateFKMove);
        Call(slots.LegacyAnimationUpdate);
        Call(slots.AnimatorUpdateRetargetIKWrite);
        Call(slots.ParticleSystemBeginUpdateAll);
        GetLateBehaviourManager()->Update();
        delayed.Update(DelayedCallManager::kDelayedCallFramePass);
        Call(slots.ParticlesLegacyUpdateAllParticleSystems);
        Call(slots.PhysicsSkinnedClothUpdate);
        Call(slots.ParticleSystemEndUpdateAll);
        if (GetRenderManagerHooks().updateAllRenderers != nullptr)
            GetRenderManagerHooks().updateAllRenderers();
        Call(slots.GISceneManagerUpdate);
        GetUpdateManager()->Update();
        Call(slots.AlignCanvasRectTransformWithCamera);
        Call(slots.WillRenderCanvases);
        Call(slots.CanvasManagerEmitWorldGeometry);
        Call(slots.CanvasmanagerEmitScreenSpaceCameraGeometry);
        delayed.Update(DelayedCallManager::kDelayedCallEndOfFramePass);
        UpdateCaptureScreenshot();
        GetPlayerDisplay().SetRequestedResolution();
        if (input != nullptr)
            input->InputEndFrame();
        if (GUIEventManager* events = GetGUIEventManager())
            events->ClearEvents();
        if (input != nullptr && !textFieldBefore && input->GetTextFieldInput())
            input->ResetInputAxes();
        if (handleShadersWithErrors != nullptr)
            handleShadersWithErrors();
        GetMemoryManager().FrameMaintenance(false);
        if (g_ExecuteGameCenterCallbacks != nullptr)
            g_ExecuteGameCenterCallbacks();
    }
}
BENCHMARK(BM_DirectCalls)->Name("PlayerLoopFrame/DirectCalls")->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv)
{
    RuntimeInitialize();
    StartPlayerRuntime();
    if (!SetUpLevelLoadingBenchmarks())
        return 1;
    return benchsupport::RunBenchmarks(argc, argv);
}
