#include "PlatformDependent/Common/ScreenOptions.h"

#include "PlatformDependent/Common/PlayerPrefs.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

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

// "-5" is a value, not an option: numbers may be negative.
bool IsNegativeNumber(const char* text)
{
    return text[0] == '-' && isdigit((unsigned char)text[1]);
}

// The argument after the option, when it is a value; empty when there is none.
std::string ValueOfOption(const char* option)
{
    const int argc = GetArgc();
    const char** argv = GetArgv();
    for (int i = 0; argv != nullptr && i + 1 < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] != '-' || StrICmp(argument + 1, option) != 0)
            continue;
        const char* value = argv[i + 1];
        if (value == nullptr || (value[0] == '-' && !IsNegativeNumber(value)))
            return std::string();
        return value;
    }
    return std::string();
}

// The whole text as a decimal int.
bool ParseWholeInt(const std::string& text, int& value)
{
    if (text.empty() || isspace((unsigned char)text[0]))
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = (int)parsed;
    return true;
}
} // namespace

void StoreScreenOptionsInPlayerPrefs()
{
    for (const ScreenOption& screen : kScreenOptions)
    {
        const std::string text = ValueOfOption(screen.option);
        if (text.empty())
            continue;
        int value = 0;
        if (!ParseWholeInt(text, value))
            printf_console("Ignoring -%s %s: not a whole number\n", screen.option, text.c_str());
        else if (value < screen.minimum)
            printf_console("Ignoring -%s %s: below the least value %d\n", screen.option, text.c_str(), screen.minimum);
        else
            PlayerPrefs::SetInt(screen.key, value);
    }
}
