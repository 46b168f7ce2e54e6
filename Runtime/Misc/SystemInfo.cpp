/*
 * Answers questions about the running player from constants and two fixed tables, one for platform
 * names and one for language codes. The platform number returned by GetRuntimePlatform doubles as
 * the index into the name table, so the enum and that table have to agree. Language lookup walks
 * its table in order and stops at the first hit. No state is kept here; the plug-in version and
 * the log path are fetched when asked for.
 */
#include "Runtime/Misc/SystemInfo.h"

#include "PlatformDependent/Linux/OpenWith/OpenWith.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Indexed by platform number, so the position carries the meaning: kLinuxPlayer is 13, and its
// name has to stay in slot 13. A null holds the place of a number without a name; removing one
// would shift the names after it.
const char* const kPlatformNames[] = {
    "OSXEditor",
    "OSXPlayer",
    "WindowsPlayer",
    "OSXWebPlayer",
    "OSXDashboardPlayer",
    "WindowsWebPlayer",
    nullptr,
    "WindowsEditor",
    "iPhonePlayer",
    "PS3Player",
    "XenonPlayer",
    "AndroidPlayer",
    nullptr,
    "LinuxPlayer",
    "LinuxWebPlayer",
    nullptr,
    "LinuxEditor",
    "WebGL",
    "MetroPlayerX86",
    "MetroPlayerX64",
    "MetroPlayerARM",
    "WP8Player",
    "BlackBerryPlayer",
    "TizenPlayer",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "SamsungTVPlayer",
};

struct LanguageCode
{
    const char* code;
    int language;
};
// Tested in this order: the first code that occurs anywhere in the text wins.
const LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
    {"el", 16}, {"he", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39},
};
} // namespace

namespace systeminfo
{
RuntimePlatform GetRuntimePlatform()
{
    return kOSXPlayer;
}

std::string GetRuntimePlatformString()
{
    return GetRuntimePlatformString(GetRuntimePlatform());
}

std::string GetRuntimePlatformString(RuntimePlatform platform)
{
    const int count = (int)(sizeof(kPlatformNames) / sizeof(kPlatformNames[0]));
    const int index = (int)platform;
    // The range test comes before the table is read. Number 6 is in range but null, 29 is one past
    // the end, and both give "Unknown".
    if (index < 0 || index >= count || kPlatformNames[index] == nullptr)
        return "Unknown";
    return kPlatformNames[index];
}

bool IsPlatformStandalone(RuntimePlatform platform)
{
    return platform == kOSXPlayer || platform == kWindowsPlayer || platform == kLinuxPlayer;
}

bool IsPlatformWebPlayer(RuntimePlatform platform)
{
    return platform == kOSXWebPlayer || platform == kOSXDashboardPlayer || platform == kWindowsWebPlayer;
}

bool IsHandheldPlatform()
{
    return false;
}

bool SupportsAccelerometer()
{
    return false;
}

bool SupportsLocationService()
{
    return false;
}

bool SupportsVibration()
{
    return false;
}

int ISOToSystemLanguage(const std::string& code)
{
    for (const LanguageCode& entry : kLanguageCodes)
    {
        if (code.find(entry.code) == std::string::npos)
            continue;
        // Chinese alone is refined further: "zh-hant" hits "zh" (6), then "hant", and gives 41,
        // while plain "zh" stays 6.
        if (entry.language != kSystemLanguageChinese)
            return entry.language;
        if (code.find("hans") != std::string::npos)
            return kSystemLanguageChineseSimplified;
        if (code.find("hant") != std::string::npos)
            return kSystemLanguageChineseTraditional;
        return kSystemLanguageChinese;
    }
    return kSystemLanguageUnknown;
}
} // namespace systeminfo

int GetPluginVersion()
{
    return gPluginVersion;
}

void DeveloperConsole_OpenConsoleFile()
{
    OpenWithPreferredApplication(GetConsoleLogPath());
}
