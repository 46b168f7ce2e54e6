#pragma once

#include <cstdint>

// One frame of the player and its presentation: time advances, modules and scripts update in a
// fixed order, the fixed-time steps run as often as elapsed time requires, the frame is rendered
// and presented by the device's present mode. Modules take part through gPlayerLoopCallbacks.
// Main thread only.

// Called at two points of the frame when given (after the renderers' update and after the generic
// per-frame objects).
class IHookEvent
{
  public:
    virtual void Execute() = 0;

  protected:
    ~IHookEvent() {}
};

// Host ticks of the work since the last present, by section; fixedStepCount is this frame's.
struct FrameStats
{
    uint64_t fixedBehaviourUpdateTime;
    uint64_t fixedPhysicsTime;
    uint64_t behaviourUpdateTime;
    uint64_t delayedCallTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderTime;
    uint32_t fixedStepCount;
};
const FrameStats& GetFrameStats();
// The host's raw tick counter (the processor's time-stamp counter on x86-64, else the monotonic
// clock in nanoseconds); frame statistics are in its ticks.
uint64_t GetTimestamp();

void PlayerLoop(bool batchMode, bool performRendering, IHookEvent* hookEvent);
// Runs one queued Game Center notice at the end of every frame. Game Center sits in the platform
// library above this one, which fills the slot at start-up; empty, the step is skipped.
typedef void GameCenterFrameStep();
inline GameCenterFrameStep* g_ExecuteGameCenterCallbacks = nullptr;
// Skins the visible skinned meshes without cloth once per rendered frame
// (SkinnedMeshRenderer::UpdateAllSkinnedMeshes). The meshes library fills the slot; empty, no
// renderer is skinned by the frame.
typedef void SkinVisibleMeshesStep();
inline SkinVisibleMeshesStep* g_UpdateAllSkinnedMeshes = nullptr;
// Paces the frame (unless vertical sync does) and advances the time manager.
void PlayerUpdateTime();
bool IsInsidePlayerLoop();
// Whether the mouse is inside the window, passed to the screen manager.
void ProcessMouseInWindow();
// Sleeps 0.01 s; run while the loading waits for its operations.
void LevelLoadingLoop();

void PlayerRender(bool presentNow);
void PresentFrame();
// Presents and zeroes the frame statistics.
void PresentAndSync();
void PresentBeforeUpdate(int presentMode);
void PresentAfterDraw(int presentMode);
// A frame was drawn and not yet presented.
bool HasFrameToPresent();
// Set once a frame went through PresentAfterDraw; cleared by a resolution change.
bool IsFirstFrame();

int GetWantedVSyncCount();
int GetMaxSupportedVSyncCount();
// The rate the frame timer runs at: refresh rate / vertical-sync count, else the script rate;
// at or below 0 or above 1000 it is 1000.
float GetActualTargetFrameRate();
// The same for the given count (0 or less: the script rate).
float GetActualTargetFrameRate(int vSyncCount);
int GetTargetFrameRate();
int GetTargetFrameRateFromScripting();
// Unchecked; the clamp happens where the rate is used.
void SetTargetFrameRate(int rate);

// For shells that finish frames outside PlayerLoop: the end-of-frame calls and the screenshots.
void PlayerSendFrameComplete();
void PlayerTakeScreenShots();
