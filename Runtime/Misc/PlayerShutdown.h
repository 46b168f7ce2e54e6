#pragma once

// The player's pause and focus state, the quit handshake with scripts and the engine's shutdown
// in its fixed order. The platform shell calls these; all of them run on the main thread.

enum PlayerPause
{
    kPlayerRunning = 0,
    kPlayerPausing = 1, // paused without telling scripts
    kPlayerPaused = 2,  // fully paused (inactive, or quitting): the shell runs no frames
};

// The first "OnApplicationPause" and focus messages, after the first level.
void PlayerInitState();
// Ignored when unchanged, from paused to pausing, or before the build settings exist.
void SetPlayerPause(PlayerPause pause);
PlayerPause GetPlayerPause();
// Pauses or resumes audio only.
void SetPausePlayerAudio(PlayerPause pause);
// Ignored before the build settings exist; content newer than "2.6.1f3" gets "OnApplicationFocus".
void SetPlayerFocus(bool focused);
bool GetPlayerFocus();
// The player settings' "runInBackground"; false without player settings.
bool GetPlayerRunInBackground();
// Switching it on resumes the player.
void SetPlayerRunInBackground(bool run);

// Sets the quit request and sends "OnApplicationQuit"; false when the quit is not forced and a
// script cancelled it. True at once without player settings.
bool NotifyPlayerQuit(bool forced);
// Stops frames and asks scripts; a cancelled quit resumes and returns false. Otherwise the engine
// goes down (fully with cleanupEngine) and true is returned: only process exit may follow.
bool PlayerCleanup(bool cleanupEngine, bool forced);
// Destroys every object, cleans up classes and modules and releases the engine's services.
void CleanupEngine();
// Destroys the live objects in passes (scene objects first, managers last); keep spares objects
// flagged don't-save, except scripts, script assets and asset bundles.
void CleanupAllObjects(bool keepDontSaveObjects);
