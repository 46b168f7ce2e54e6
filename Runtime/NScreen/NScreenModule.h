#pragma once

// The "NScreen" engine module: the class NScreenBridge, and with the option "nscreenid" n one
// bridge connected to host n, run from the frame loop's NScreenUpdate slot and shut down on quit.
// The module lives above the object-model library, so the module manager reaches
// RegisterModule_NScreen through g_NScreenModuleRegistration, which the player fills at start-up.

struct ClassRegistrationContext;
class NScreenBridge;

void RegisterModule_NScreen();
void RegisterModuleClasses_NScreen(ClassRegistrationContext& context);
void RegisterModuleICalls_NScreen();
void InitializeModule_NScreen();
void CleanupModule_NScreen();

// Fills the module manager's slot; before the module manager loads.
void InstallModule_NScreen();

// The module's bridge; null without the option.
NScreenBridge* GetNScreenBridge();
