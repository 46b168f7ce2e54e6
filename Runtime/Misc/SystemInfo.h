#pragma once

// What the player is and what the machine offers, as the scripting API and the survey ask it. The
// machine queries themselves (system version, processor, memory) are the platform layer's.

#include <string>

enum RuntimePlatform
{
    kOSXEditor = 0,
    kOSXPlayer = 1,
    kWindowsPlayer = 2,
    kOSXWebPlayer = 3,
    kOSXDashboardPlayer = 4,
    kWindowsWebPlayer = 5,
    kLinuxPlayer = 13,
};

// Languages the mapping names beyond the two-letter codes.
enum
{
    kSystemLanguageChinese = 6,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42,
};

namespace systeminfo
{
RuntimePlatform GetRuntimePlatform();
std::string GetRuntimePlatformString();
// "Unknown" for numbers without a name.
std::string GetRuntimePlatformString(RuntimePlatform platform);
bool IsPlatformStandalone(RuntimePlatform platform);
bool IsPlatformWebPlayer(RuntimePlatform platform);
bool IsHandheldPlatform();
bool SupportsAccelerometer();
bool SupportsLocationService();
bool SupportsVibration();
// The first two-letter code found anywhere in the text, tried in a fixed order (case-sensitive);
// "zh" is refined by "hans" and "hant". 42 when none occurs.
int ISOToSystemLanguage(const std::string& code);
} // namespace systeminfo

// The host version the web entry points were given; 0 for the stand-alone player.
int GetPluginVersion();

// Opens the player's log file in the user's preferred application.
void DeveloperConsole_OpenConsoleFile();
