#pragma once

// The player runtime's view of the real graphics device and of the screen: the device made by
// InitializeGfxDevice (the OpenGL device, directly or through a client) and the platform's
// screen manager, installed by the player's start-up.

class ScreenManager;

// Installs the screen manager's creator and makes the screen manager, then hands the device and
// the display and the shader runtime's start-up calls to the player runtime. Main thread, once,
// before the engine starts.
void InstallPlayerGraphicsServices();
// The keyboard, mouse and joystick back end and the display list as the engine's start, pause,
// focus and clean-up reach them (part of the above).
void InstallPlayerInputBackEnd();

// The stored screen mode (the preferences, else the player settings' defaults), applied at once
// through the screen manager; false when it cannot be set.
bool SwitchScreenToStandaloneDefaultSettings(ScreenManager& screen);
