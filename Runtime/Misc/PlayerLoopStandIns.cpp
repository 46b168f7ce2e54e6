#include "Runtime/Misc/PlayerLoopStandIns.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int s_PlayerPause = kPlayerRunning;
bool s_PlayerFocus = true;
bool s_InPlayerLoop = false;
PlayerLoopHook s_FrameHook = nullptr;

void ResetInputState()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}
} // namespace

int GetPlayerPause()
{
    return s_PlayerPause;
}

void SetPlayerPause(int pause)
{
    if (pause == s_PlayerPause || (pause == kPlayerPaused && s_PlayerPause == kPlayerPausing))
        return;
    s_PlayerPause = pause;
    if (pause == kPlayerRunning)
        ResetInputState();
}

void SetPlayerFocus(bool focus)
{
    s_PlayerFocus = focus;
    if (!focus)
        ResetInputState();
}

bool GetPlayerFocus()
{
    return s_PlayerFocus;
}

PlayerRuntimeSettings& GetPlayerRuntimeSettings()
{
    static PlayerRuntimeSettings s_Settings;
    return s_Settings;
}

bool GetPlayerRunInBackground()
{
    return GetPlayerRuntimeSettings().runInBackground;
}

float GetActualTargetFrameRate()
{
    const PlayerRuntimeSettings& settings = GetPlayerRuntimeSettings();
    float rate;
    if (settings.vSyncCount > 0)
        rate = (float)(settings.refreshRate > 0 ? settings.refreshRate : 60) / (float)settings.vSyncCount;
    else
        rate = (float)settings.targetFrameRate;
    if (rate <= 0.0f || rate > 1000.0f)
        rate = 1000.0f;
    return rate;
}

void SetPlayerFrameHook(PlayerLoopHook hook)
{
    s_FrameHook = hook;
}

void PlayerLoop(bool batchMode, bool performRendering, PlayerLoopHook hook)
{
    if (s_InPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return;
    }
    s_InPlayerLoop = true;
    TimeManager& time = GetTimeManager();
    time.SetFrameCount(time.GetFrameCount() + 1);
    if (gPlayerLoopCallbacks.NScreenUpdate)
        gPlayerLoopCallbacks.NScreenUpdate();

    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && IsWorldPlaying())
        input->ProcessInput();
    const bool textFieldBefore = input != nullptr && input->GetTextFieldInput();
    if (s_FrameHook)
        s_FrameHook();
    if (hook)
        hook();

    if (input != nullptr)
        input->InputEndFrame();
    if (GUIEventManager* events = GetGUIEventManager())
        events->ClearEvents();
    // Keys held when a text field took focus stop driving the axes.
    if (input != nullptr && !textFieldBefore && input->GetTextFieldInput())
        input->ResetInputAxes();
    s_InPlayerLoop = false;
}

bool NotifyPlayerQuit(bool forced)
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->m_ShouldQuit = true;
    GlobalCallbacks::Get().playerQuit.Invoke();
    return forced || input == nullptr || input->m_ShouldQuit;
}

bool PlayerCleanup(bool fullCleanup, bool forced)
{
    SetPlayerPause(kPlayerPausing);
    if (!NotifyPlayerQuit(forced))
    {
        SetPlayerPause(kPlayerRunning);
        return false;
    }
    return true;
}
