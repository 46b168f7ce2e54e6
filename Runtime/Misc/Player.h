#pragma once

#include <string>

// The player's start-up: the data folder, the two engine start phases (without and with
// graphics), the switch to batch mode or the screen, and the first level. Main thread only.

// "mainData": the global data file that marks a data folder.
extern const char* const kMainData;

// The data folder, chosen once on the first call from the application bundle's
// "Contents/Resources/Data", its "Contents/Data" and "Data" beside the bundle: the first holding
// "mainData". Empty when none does, then and on every later call.
std::string SelectDataFolder();
// The candidate search itself, for the given bundle path.
std::string FindDataFolder(const std::string& bundlePath);
// The bundle ("X.app") around an executable path as given (links are not resolved); empty when
// the path lies in no bundle.
std::string BundlePathAroundExecutable(const std::string& executable);


bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& contentsFolder);
bool PlayerInitEngineGraphics(bool batchMode);
// For a host that embeds the player with its own data folder and version: no debugger chance,
// no "mainData" test and no settings load; the graphics phase has only the device and GPU check.
bool PlayerInitEngineWebNoGraphics(const std::string& dataFolder, int hostVersion);
bool PlayerInitEngineWebGraphics();
bool PlayerInitEngineWeb(const std::string& dataFolder, int hostVersion);
bool InitializeEngineNoGraphics();
// Hands the scripting host and the loading pipeline what they need of the player: the binding of
// script components produced from files, the coroutines' download wait, the loading thread's stop
// before a domain reload, and the input, device and managed-heap steps of a level's completion.
// Part of InitializeEngineNoGraphics.
void InstallPlayerScriptingHooks();
bool InitializeEngineGraphics(bool batchMode);
bool SwitchToStandaloneDefaultSettings();
bool SwitchToBatchmode();
void PlayerLoadFirstLevel();

// The embedding host's version given to the web start-up; 0 otherwise (GetPluginVersion).
extern int gPluginVersion;

// "5.0.0b18 (4f6e03cdd363)".
extern const char* const kEngineVersion;
// "5.0.0b18": the version alone, as web requests and the survey send it.
extern const char* const kEngineVersionNumber;
