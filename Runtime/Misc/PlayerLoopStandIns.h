#pragma once

// Stand-ins for the player runtime's pause and focus state, its frame-rate choice, its frame loop
// and its clean-up: the least the platform shell drives. The player runtime replaces them here.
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

// What the frame-rate choice reads: the quality level's vertical-sync count, the display's
// refresh rate (0 when it reports none) and the script-set target frame rate; and the player
// settings' "runInBackground".
struct PlayerRuntimeSettings
{
    int vSyncCount = 0;
    int refreshRate = 0;
    int targetFrameRate = -1;
    bool runInBackground = false;
};
PlayerRuntimeSettings& GetPlayerRuntimeSettings();

bool GetPlayerRunInBackground();
// refreshRate (60 when 0 or less) / vSyncCount with a count above 0, else the script rate; a
// result at or below 0 or above 1000 becomes 1000.
float GetActualTargetFrameRate();

// One frame: input is processed while the world plays (IsWorldPlaying), the frame hook runs (the game's
// work), then the input frame ends and the GUI event queue is emptied. A recursive call is refused.
typedef void (*PlayerLoopHook)();
void PlayerLoop(bool batchMode, bool performRendering, PlayerLoopHook hook);
// The work of every frame until the player runtime's own; null runs none.
void SetPlayerFrameHook(PlayerLoopHook hook);

// Sets the quit request and tells everyone the player quits (the playerQuit callbacks); false
// when the quit is not forced and someone cleared the request meanwhile.
bool NotifyPlayerQuit(bool forced);
// Stops frames (pause 2) and notifies the quit; a refused quit resumes (pause 0) and returns false.
bool PlayerCleanup(bool fullCleanup, bool forced);
