#pragma once

// Stand-ins for the player runtime's pause and focus state and its clean-up: the least the
// platform shell drives. The player runtime replaces them here.
// Main thread only.

enum
{
    kPlayerRunning = 0,
    kPlayerPaused = 1,
    kPlayerPausing = 2, // no frames are run
};

int GetPlayerPause();
// Ignored when unchanged, or when asked for 1 while at 2; resuming to 0 resets input.
void SetPlayerPause(int pause);
// Losing focus resets input.
void SetPlayerFocus(bool focus);
bool GetPlayerFocus();

// The player settings' "runInBackground", until the player settings exist.
struct PlayerRuntimeSettings
{
    bool runInBackground = false;
};
PlayerRuntimeSettings& GetPlayerRuntimeSettings();

bool GetPlayerRunInBackground();

// Sets the quit request and tells everyone the player quits (the playerQuit callbacks); false
// when the quit is not forced and someone cleared the request meanwhile.
bool NotifyPlayerQuit(bool forced);
// Stops frames (pause 2) and notifies the quit; a refused quit resumes (pause 0) and returns false.
bool PlayerCleanup(bool fullCleanup, bool forced);
