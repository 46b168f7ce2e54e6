/*
 * Runs one frame of the player and decides when its image reaches the screen. PlayerLoop advances
 * time, polls loading and input, runs the fixed steps, then the normal and late updates, and
 * finally renders, presents and cleans up. Engine modules join in through nullable callback slots,
 * so a missing module costs only a null test. Timers add each section's ticks to the shared
 * gFrameStats, which PresentAndSync zeroes. Two flags, gHasFrameToPresent and gIsFirstFrame, link
 * drawing in one frame with presenting in the next, and a resolution change resets both.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceSystem.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif
#include <cstring>

namespace
{
// True from the start of a frame to its end; every return after it is set has to clear it, or all
// later frames would be refused as recursive.
bool s_InsidePlayerLoop = false;
// PlayerRender sets it and presenting clears it, so the same image is not presented twice by
// PresentBeforeUpdate.
bool gHasFrameToPresent = false;
// Set once the first frame went through PresentAfterDraw; a resolution change clears it again.
bool gIsFirstFrame = false;
FrameStats gFrameStats;
// The script's wish, stored as given; -1 or any other value at or below 0 ends up as the upper
// limit of 1000 in ClampFrameRate.
int gTargetFrameRate = -1;

// Content built without mouse events on objects (or without build settings) sends none.
void SendMouseEventsToScripts()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    ScriptingManager* scripting = GetScriptingManagerPtr();
    // All three are needed: without the scripting manager there is no method to look up, and
    // without the build flag the call is skipped to spare its cost.
    if (settings == nullptr || !settings->usesOnMouseEvents || scripting == nullptr)
        return;
    const ScriptingMethodMono method = scripting->GetCommonClasses().doSendMouseEvents;
    if (method.method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    bool (*mouseUsed)() = GetPlayerGUIServices().getMouseUsed;
    invocation.argumentList.AddInt(mouseUsed != nullptr && mouseUsed() ? 1 : 0);
    invocation.argumentList.AddInt(1);
    invocation.Invoke();
}

// The difference is unsigned: with start 100 and now 90 it would become a huge number, so the
// result is 0 instead.
uint64_t TicksSince(uint64_t start, uint64_t now)
{
    // A clock that stepped back (another core's counter) adds nothing rather than wrapping.
    return now > start ? now - start : 0;
}

// Adds the section's tick difference to a frame-statistics field.
class TimedSection
{
  public:
    // Keeps a reference to the field and adds to it on destruction, so the field must outlive the
    // section and early exits are still counted.
    explicit TimedSection(uint64_t& field)
        : m_Field(field)
        , m_Start(GetTimestamp())
    {
    }
    ~TimedSection() { m_Field += TicksSince(m_Start, GetTimestamp()); }

  private:
    uint64_t& m_Field;
    uint64_t m_Start;
};

// Sections that follow each other directly share their boundary: one read each.
class SectionTimer
{
  public:
    SectionTimer()
        : m_Last(GetTimestamp())
    {
    }
    // Adds the time since the last boundary to field; now is the next boundary.
    void Lap(uint64_t& field)
    {
        // One reading ends this section and starts the next, so no ticks fall between two
        // neighbouring fields.
        const uint64_t now = GetTimestamp();
        field += TicksSince(m_Last, now);
        m_Last = now;
    }

  private:
    uint64_t m_Last;
};

inline void CallSlot(PlayerLookCallbacks::Callback slot)
{
    if (slot != nullptr)
        slot();
}

void DelayedCalls(int mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
    {
        TimedSection timed(gFrameStats.delayedCallTime);
        // The mask picks the pass: only calls registered for that point of the frame are meant to
        // run here.
        manager->Update(mask);
    }
}

template <class Manager> void UpdateBehaviours(Manager* manager, uint64_t& field)
{
    if (manager != nullptr)
    {
        TimedSection timed(field);
        manager->Update();
    }
}

// A behaviour manager's update, then the frame's delayed calls (coroutines and delayed calls).
template <class Manager> void UpdateBehavioursThenFrameDelayedCalls(Manager* manager)
{
    // Both laps are taken even when a manager is null; its section then adds next to nothing and
    // the boundary still moves on.
    SectionTimer timer;
    if (manager != nullptr)
        manager->Update();
    timer.Lap(gFrameStats.behaviourUpdateTime);
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(DelayedCallManager::kDelayedCallFramePass);
    timer.Lap(gFrameStats.delayedCallTime);
}

void NetworkUpdate(int slot)
{
    // The cast is unchecked, so the slot must be one that holds a GameManager; an empty slot is
    // skipped.
    if (GameManager* manager = static_cast<GameManager*>(GetManagerPtrFromContext(slot)))
        manager->NetworkUpdate();
}

void ResetFrameStats()
{
    // Clearing by bytes is valid because FrameStats holds plain integers only; a member with a
    // constructor would need another way.
    memset(&gFrameStats, 0, sizeof(gFrameStats));
}

void Present()
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    device.PresentFrame(device.BlitOnPresent());
}

float ClampFrameRate(float rate)
{
    // Both ends go to the same value: -1, 0 and 5000 all give 1000, while 30 stays 30.
    return rate <= 0.0f || rate > 1000.0f ? 1000.0f : rate;
}

// The count must be above 0, which the callers test first. At 60 Hz a count of 2 gives 30; an
// unknown refresh rate of 0 is taken as 60.
float RefreshRateOver(int vSyncCount)
{
    const int refresh = GetPlayerDisplay().GetRefreshRate();
    return (float)(refresh > 0 ? refresh : 60) / (float)vSyncCount;
}
} // namespace

const FrameStats& GetFrameStats()
{
    return gFrameStats;
}

// Ticks have a different unit on each branch, so compare them only with other readings from this
// function.
uint64_t GetTimestamp()
{
#if defined(__x86_64__)
    // The processor's time-stamp counter: the raw tick count, read without a conversion.
    return __rdtsc();
#else
    return machtime::GetAbsoluteTime();
#endif
}

bool IsInsidePlayerLoop()
{
    return s_InsidePlayerLoop;
}

bool HasFrameToPresent()
{
    return gHasFrameToPresent;
}

bool IsFirstFrame()
{
    return gIsFirstFrame;
}

// With a sync count of 1 that the device supports, the display paces the frame and Sync is
// skipped. With a count of 3 where the device allows 2, the timer paces it instead, at 60 / 3 = 20
// for a 60 Hz display.
void PlayerUpdateTime()
{
    PlayerDisplay& display = GetPlayerDisplay();
    bool leftToVSync = false;
    float rate = (float)gTargetFrameRate;
    if (display.HasQualitySettings())
    {
        const int v = display.GetVSyncCount();
        leftToVSync = v != 0 && v <= GetMaxSupportedVSyncCount();
        if (v > 0)
            rate = RefreshRateOver(v);
    }
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    if (!leftToVSync)
        time->Sync(ClampFrameRate(rate));
    // Runs after the wait in Sync, so the new frame time includes the time spent pacing.
    time->Update();
}

void ProcessMouseInWindow()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    PlayerDisplay& display = GetPlayerDisplay();
    const Vector2f& mouse = input->GetMousePosition();
    // The edges count as inside, so a mouse at x equal to the width is still in the window.
    const bool inside = mouse.x >= 0.0f && mouse.x <= (float)display.GetWidth() && mouse.y >= 0.0f &&
                        mouse.y <= (float)display.GetHeight();
    display.SetCursorInsideWindow(inside);
}

void LevelLoadingLoop()
{
    Thread::Sleep(0.01);
}

void PlayerLoop(bool batchMode, bool performRendering, IHookEvent* hookEvent)
{
    // The guard comes first: a refused inner call must not move the outer frame's time.
    if (s_InsidePlayerLoop)
    {
        // Script code called from within a frame can get here; the outer frame goes on untouched
        // because nothing has been changed yet.
        ErrorString("PlayerLoop called recursively!");
        return;
    }
    s_InsidePlayerLoop = true;

    PlayerUpdateTime();
    CallSlot(gPlayerLoopCallbacks.FrameStartHookB);
    CallSlot(gPlayerLoopCallbacks.FrameStartHookA);

    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // HandleInvalidState gets one chance to recover the device. If it fails, the frame ends here,
    // though time has already advanced and the two start hooks have run.
    if (!device.IsValidState() && !device.HandleInvalidState())
    {
        WarningString("Skipped frame because GfxDevice is in invalid state (device lost)");
        s_InsidePlayerLoop = false;
        return;
    }

    // Procedural materials: wake their generation, animate them and upload what finished.
    if (g_UpdateSubstanceSystem != nullptr)
        g_UpdateSubstanceSystem(false);

    CallSlot(gPlayerLoopCallbacks.NScreenUpdate);
    if (!batchMode)
        ProcessMouseInWindow();

    // Read once, so the presenting, drawing and statistics steps of this frame all follow the same
    // mode even if the device's mode changes midway.
    const int presentMode = device.GetPresentMode();
    const bool playing = IsWorldPlaying();
    if (presentMode == kPresentBeforeUpdate)
    {
        // Shows the image drawn by the previous frame before this frame's updates start.
        if (!batchMode)
            PresentBeforeUpdate(presentMode);
        device.ResetFrameStats();
    }

    OrvexWebStream::UpdateAllOrvexWebStreams();
    GetPreloadManager().UpdatePreloading();
    if (performRendering && GetRenderManagerHooks().notifySceneInvisible != nullptr)
        GetRenderManagerHooks().notifySceneInvisible();
    if (void (*collect)(int) = GetPlayerRenderBufferServices().garbageCollect)
        collect(15);
    CallSlot(gPlayerLoopCallbacks.TextRenderingGarbageCollect);
    CallSlot(gPlayerLoopCallbacks.UpdateCanvasRectTransform);

    InputManager* input = GetInputManagerPtr();
    if (playing && input != nullptr)
        input->ProcessInput();
    DelayedCalls(DelayedCallManager::kDelayedCallFrameStartPass);

    TimeManager* time = GetTimeManagerPtr();
    // Compared with a small tolerance: a scale of 0 or 0.0000005 counts as paused, 0.01 does not.
    if (time != nullptr && std::fabs(time->GetTimeScale()) <= 0.000001f)
        CallSlot(gPlayerLoopCallbacks.PhysicsRefreshWhenPaused);

    IAudio* audio = GetIAudio();
    uint32_t fixedSteps = 0;
    // Repeats until the time manager has no fixed step left, so a slow frame may run several and a
    // fast one none. Outside play the steps are still taken and counted, but do no work.
    while (time != nullptr && time->StepFixedTime())
    {
        ++fixedSteps;
        if (!playing)
            continue;
        // Done once, before the first step, so physics starts from the real transforms and not
        // from interpolated ones.
        if (fixedSteps == 1)
            CallSlot(gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition);
        if (audio != nullptr)
            audio->FixedUpdate();
        UpdateBehaviours(GetFixedBehaviourManager(), gFrameStats.fixedBehaviourUpdateTime);
        {
            // Animation moves the transforms before physics steps, and the IK pass further down
            // follows physics so it can work on the simulated result.
            TimedSection timed(gFrameStats.animationTime);
            CallSlot(gPlayerLoopCallbacks.AnimatorFixedUpdateFKMove);
            CallSlot(gPlayerLoopCallbacks.LegacyAnimationUpdate);
        }
        {
            TimedSection timed(gFrameStats.fixedPhysicsTime);
            CallSlot(gPlayerLoopCallbacks.PhysicsFixedUpdate);
            CallSlot(gPlayerLoopCallbacks.Physics2DFixedUpdate);
        }
        CallSlot(gPlayerLoopCallbacks.AnimatorFixedUpdateRetargetIKWrite);
        DelayedCalls(DelayedCallManager::kDelayedCallFixedPass);
    }
    // Assigned rather than added, so it holds this frame's count while the tick fields accumulate.
    gFrameStats.fixedStepCount = fixedSteps;

    if (playing)
    {
        CallSlot(gPlayerLoopCallbacks.PhysicsUpdate);
        CallSlot(gPlayerLoopCallbacks.Physics2DUpdate);
    }
    // Remembered before the GUI events and scripts run, since they may move focus to a text field;
    // the end of the frame compares against it.
    const bool textFieldBefore = input != nullptr && input->GetTextFieldInput();
    if (playing)
    {
        CallSlot(GetPlayerGUIServices().sendQueuedEvents);
        SendMouseEventsToScripts();
    }

    CallSlot(gPlayerLoopCallbacks.NavMeshUpdate);
    CallSlot(gPlayerLoopCallbacks.WindUpdate);
    UpdateBehavioursThenFrameDelayedCalls(GetBehaviourManager());
    CallSlot(gPlayerLoopCallbacks.NavMeshUpdatePostScript);

    if (playing)
    {
        {
            TimedSection timed(gFrameStats.animationTime);
            CallSlot(gPlayerLoopCallbacks.AnimatorUpdateFKMove);
            CallSlot(gPlayerLoopCallbacks.LegacyAnimationUpdate);
            CallSlot(gPlayerLoopCallbacks.AnimatorUpdateRetargetIKWrite);
        }
        NetworkUpdate(ManagerContext::kNetworkManager);
        NetworkUpdate(ManagerContext::kMasterServerInterface);
    }

    CallSlot(gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll);
    // Late behaviours run after the animation update, so they see this frame's animated
    // transforms. This helper also runs the frame's delayed calls a second time.
    UpdateBehavioursThenFrameDelayedCalls(GetLateBehaviourManager());
    if (audio != nullptr)
        audio->Update();

    CallSlot(gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems);
    // The device state is asked again here and further down because the device can be lost in the
    // middle of a frame.
    if (performRendering && device.IsValidState())
        CallSlot(gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate);
    CallSlot(gPlayerLoopCallbacks.ParticleSystemEndUpdateAll);
    if (GetRenderManagerHooks().updateAllRenderers != nullptr)
        GetRenderManagerHooks().updateAllRenderers();
    CallSlot(gPlayerLoopCallbacks.GISceneManagerUpdate);
    if (hookEvent != nullptr)
        hookEvent->Execute();

    if (performRendering)
    {
        TimedSection timed(gFrameStats.skinningTime);
        if (device.IsValidState() && g_UpdateAllSkinnedMeshes != nullptr)
            g_UpdateAllSkinnedMeshes();
    }
    if (UpdateManager* updates = GetUpdateManager())
        updates->Update();

    if (hookEvent != nullptr)
        hookEvent->Execute();
    if (performRendering && audio != nullptr && device.IsValidState())
        audio->UpdateVideoTextures();

    // The canvas steps follow all updates and come before rendering, so the emitted geometry
    // reflects this frame's final layout.
    CallSlot(gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera);
    CallSlot(gPlayerLoopCallbacks.WillRenderCanvases);
    CallSlot(gPlayerLoopCallbacks.CanvasManagerEmitWorldGeometry);
    CallSlot(gPlayerLoopCallbacks.CanvasmanagerEmitScreenSpaceCameraGeometry);

    if (performRendering)
    {
        TimedSection timed(gFrameStats.renderTime);
        if (batchMode)
        {
            // Nothing is drawn in batch mode, yet the end-of-frame calls still run so that
            // coroutines waiting for them continue.
            PlayerSendFrameComplete();
            PlayerTakeScreenShots();
        }
        else
        {
            // Passing false leaves the device frame open, so end-of-frame scripts and screenshots
            // can still reach the finished image before EndFrame and the present.
            PlayerRender(false);
            PlayerSendFrameComplete();
            PlayerTakeScreenShots();
            device.EndFrame();
            PresentAfterDraw(presentMode);
        }
    }

    if (GetRenderManagerHooks().clearSceneIntermediateRenderers != nullptr)
        GetRenderManagerHooks().clearSceneIntermediateRenderers();

    if (GetPlayerDisplay().SetRequestedResolution())
    {
        // Drops the image drawn at the old size, and clearing the other flag makes the next frame
        // present at once.
        gHasFrameToPresent = false;
        gIsFirstFrame = false;
    }

    if (input != nullptr)
        input->InputEndFrame();
    if (GUIEventManager* events = GetGUIEventManager())
        events->ClearEvents();
    // Keys held when a text field took focus stop driving the axes.
    if (input != nullptr && !textFieldBefore && input->GetTextFieldInput())
        input->ResetInputAxes();

    if (GetPlayerShaderServices().handleShadersWithErrors != nullptr)
        GetPlayerShaderServices().handleShadersWithErrors();
    GetMemoryManager().FrameMaintenance(false);
    if (g_ExecuteGameCenterCallbacks != nullptr)
        g_ExecuteGameCenterCallbacks();

    // The counterpart of the reset near the top of the frame: here the device's figures are
    // cleared once this frame has been presented.
    if (presentMode == kPresentAfterDraw)
        device.ResetFrameStats();
    s_InsidePlayerLoop = false;
}

void PlayerRender(bool presentNow)
{
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // Loops because a successful recovery is checked again; it leaves only with a valid device or
    // when recovery fails.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            WarningString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    // Off-screen cameras first; the reflection probes come with their subsystem.
    const RenderManagerHooks& cameras = GetRenderManagerHooks();
    if (cameras.renderOffscreenCameras != nullptr)
        cameras.renderOffscreenCameras();
    if (cameras.renderCameras != nullptr)
        cameras.renderCameras();
    // The cameras may already have opened the frame; with no camera it is opened here, so overlays
    // and GUI have a frame to draw into.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    CallSlot(gPlayerLoopCallbacks.CanvasManagerRenderOverlays);
    CallSlot(GetPlayerGUIServices().repaint);
    CallSlot(g_RenderSoftwareCursor);
    if (GetPlayerDisplay().HasScreenManager() && GetPlayerDisplay().IsStereoscopic())
    {
        // Selects target 1 and then 0, so target 0 is the one left selected.
        device.SetStereoTarget(1);
        device.SetStereoTarget(0);
    }
    device.EndGeometryJobFrame();
    gHasFrameToPresent = true;
    // Used when the caller wants the image shown at once; PlayerLoop passes false and ends the
    // frame itself.
    if (presentNow)
    {
        device.EndFrame();
        Present();
        gHasFrameToPresent = false;
    }
}

void PresentFrame()
{
    Present();
    gHasFrameToPresent = false;
}

void PresentAndSync()
{
    PresentFrame();
    ResetFrameStats();
}

void PresentBeforeUpdate(int presentMode)
{
    if (presentMode == kPresentBeforeUpdate && gHasFrameToPresent)
        PresentAndSync();
}

// Traced in the present-before-update mode: frame 1 is presented here, frame 2 is drawn and held,
// and frame 3 presents it at its start through PresentBeforeUpdate.
void PresentAfterDraw(int presentMode)
{
    // In the present-before-update mode the first frame (and the first after a resolution change)
    // is shown at once instead of one frame late.
    if (presentMode == kPresentAfterDraw || (presentMode == kPresentBeforeUpdate && !gIsFirstFrame))
        PresentAndSync();
    gIsFirstFrame = true;
}

int GetWantedVSyncCount()
{
    PlayerDisplay& display = GetPlayerDisplay();
    // Without quality settings the answer is 0, which makes GetActualTargetFrameRate use the
    // script's rate.
    return display.HasQualitySettings() ? display.GetVSyncCount() : 0;
}

int GetMaxSupportedVSyncCount()
{
    return GetPlayerGfxDevice().GetMaxSupportedVSyncCount();
}

float GetActualTargetFrameRate(int vSyncCount)
{
    return ClampFrameRate(vSyncCount > 0 ? RefreshRateOver(vSyncCount) : (float)gTargetFrameRate);
}

float GetActualTargetFrameRate()
{
    return GetActualTargetFrameRate(GetWantedVSyncCount());
}

int GetTargetFrameRate()
{
    return gTargetFrameRate;
}

int GetTargetFrameRateFromScripting()
{
    return gTargetFrameRate;
}

void SetTargetFrameRate(int rate)
{
    gTargetFrameRate = rate;
}

void PlayerSendFrameComplete()
{
    // The manager may not exist, for instance in a shell that finishes frames without scripts; the
    // pass is then skipped.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(DelayedCallManager::kDelayedCallEndOfFramePass);
}

void PlayerTakeScreenShots()
{
    UpdateCaptureScreenshot();
}
