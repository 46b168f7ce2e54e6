#include "PlatformDependent/Common/ScreenOptions.h"

#include "PlatformDependent/Common/PlayerPrefs.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/Word.h"

#include <climits>

namespace
{
struct ScreenOption
{
    const char* option;
    const char* key;
    int minimum; // stored when the value is at least this
};

const ScreenOption kScreenOptions[] = {
    {"screen-fullscreen", "Screenmanager Is Fullscreen mode", INT_MIN},
    {"screen-width", "Screenmanager Resolution Width", 300},
    {"screen-height", "Screenmanager Resolution Height", 200},
    {"screen-quality", "OrvexGraphicsQuality", 1},
};
} // namespace

void StoreScreenOptionsInPlayerPrefs()
{
    for (const ScreenOption& screen : kScreenOptions)
    {
        const std::string text = GetFirstValueForARGV(screen.option);
        if (text.empty())
            continue;
        const int value = StringToInt(text.c_str());
        if (value >= screen.minimum)
            PlayerPrefs::SetInt(screen.key, value);
    }
}
