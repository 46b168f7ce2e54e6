#pragma once

#include <string>

// Machine-wide preferences of the player, shared by every game built with it (not the game's
// own player preferences). Kept as "key=value" lines in the file kPrefsAppID ".prefs" of the
// user's configuration folder, readable by the user only; every change is written at once and
// atomically, so another process reads either the old or the new store.

// The player's fixed identifier, naming its preference store.
#define kPrefsAppID "org.orvex3d.OrvexPlayer"

// "" when the key is not stored.
std::string GetGlobalPreference(const char* key);
// "yes" is true, "no" false, anything else the default.
bool GetGlobalBoolPreference(const char* key, bool defaultValue);
void SetGlobalPreference(const char* key, const std::string& value);
void SetGlobalBoolPreference(const char* key, bool value);

// The store's file; "" when there is no configuration folder.
std::string GetGlobalPreferencesPath();
