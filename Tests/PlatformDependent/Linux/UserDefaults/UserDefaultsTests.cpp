/*
 * Tests two answers that the user defaults draw from the environment: the list of preferred
 * languages and the path of the preferences file. Each test changes variables of its own process,
 * so it saves the old values first and puts them back at the end, telling an unset variable from
 * an empty one.
 */
#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UserDefaults, PreferredLanguagesFromLanguageThenLang)
{
    struct Case
    {
        const char* language; // LANGUAGE, null: unset
        const char* lang;     // LANG, null: unset
        std::vector<std::string> expected;
    };
    // LANGUAGE is split at its colons and empty pieces are dropped. LANG is used, whole and with
    // its encoding, when that leaves no name, as with an empty text or a lone colon.
    const Case cases[] = {
        {"pt_BR:en::de", "fr_FR.UTF-8", {"pt_BR", "en", "de"}},
        {"", "hr_HR.UTF-8", {"hr_HR.UTF-8"}},
        {":", "zh_CN", {"zh_CN"}},
        {nullptr, "ga_IE", {"ga_IE"}},
        {nullptr, nullptr, {}},
        {nullptr, "", {}},
    };
    const char* savedLanguage = getenv("LANGUAGE");
    const char* savedLang = getenv("LANG");
    // Copies are needed because setenv and unsetenv may invalidate what getenv returned. Later the
    // old pointers are just tested for null.
    const std::string language = savedLanguage ? savedLanguage : "", lang = savedLang ? savedLang : "";
    for (const Case& c : cases)
    {
        c.language ? setenv("LANGUAGE", c.language, 1) : unsetenv("LANGUAGE");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(CopyGlobalPreferredLanguages(), c.expected) << (c.language ? c.language : "-");
    }
    savedLanguage ? setenv("LANGUAGE", language.c_str(), 1) : unsetenv("LANGUAGE");
    savedLang ? setenv("LANG", lang.c_str(), 1) : unsetenv("LANG");
}

TEST(UserDefaults, ABundleIdentifierThatCouldNameAnotherFolderIsReplaced)
{
    const char* savedHome = getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    // A fixed home makes the expected paths the same on every machine.
    setenv("HOME", "/home/player", 1);
    struct Case
    {
        std::string identifier;
        const char* file; // in /home/player/Library/Preferences
    };
    // Single dots inside a name are fine; a slash, a leading dot, two dots in a row, a null
    // character or an empty name bring the replacement. The explicit length 3 keeps the text after
    // the null character.
    const Case cases[] = {
        {"org.example.Game", "org.example.Game.prefs"},
        {"../../.bashrc", "FoundationTests.prefs"}, // the executable's name instead
        {"a/b", "FoundationTests.prefs"},
        {".hidden", "FoundationTests.prefs"},
        {"a..b", "FoundationTests.prefs"},
        {std::string("a\0b", 3), "FoundationTests.prefs"},
        {"", "FoundationTests.prefs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDefaults::StorePathForIdentifier(c.identifier),
                  std::string("/home/player/Library/Preferences/") + c.file)
            << c.identifier;
    // Without HOME there is no folder to build on, and the path comes back empty.
    unsetenv("HOME");
    EXPECT_EQ(UserDefaults::StorePathForIdentifier("org.example.Game"), "");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}
