#include "Runtime/Misc/PlayerLoopStandIns.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"

namespace
{
int s_PlayerPause = kPlayerRunning;
bool s_PlayerFocus = true;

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
