#pragma once

// The Game Center calls of the scripts. The bindings sit in the scripting host, below the platform
// library that talks to the social service; the platform fills these at start-up. A null slot does
// nothing and reads false, "" or null.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct GameCenterBindingHooks
{
    void (*authenticate)();
    bool (*authenticated)();
    std::string (*userName)();
    std::string (*userID)();
    bool (*underage)();
    // The managed Texture2D of the player's photo (or a blank one).
    MonoObject* (*userImage)();
    void (*loadFriends)();
    void (*loadAchievementDescriptions)();
    void (*loadAchievements)();
    void (*reportProgress)(const std::string& identifier, double percent);
    void (*reportScore)(int64_t score, const std::string& category);
    void (*loadScores)(const std::string& category);
    void (*showAchievementsUI)();
    void (*showLeaderboardUI)();
    void (*loadUsers)(const std::vector<std::string>& ids);
    void (*resetAllAchievements)();
    void (*showDefaultAchievementBanner)(bool show);
    void (*showSpecificLeaderboardUI)(const std::string& category, int timeScope);
    // Leaderboards: an opaque engine leaderboard owned by one managed leaderboard. Null ids make a
    // plain one; the managed owner receives the loaded scores.
    void* (*createLeaderboard)(const std::vector<std::string>* ids, void* managedOwner);
    void (*loadLeaderboardScores)(void* leaderboard, const std::string& category, int from, int count,
                                  int playerScope, int timeScope);
    bool (*leaderboardLoading)(void* leaderboard);
    void (*destroyLeaderboard)(void* leaderboard);
};
inline GameCenterBindingHooks g_GameCenterBindingHooks = {};
