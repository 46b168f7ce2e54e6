#pragma once

#include <string>

// The persistent key-value store of games and of the player itself, over the application's user
// defaults. Keys and strings are UTF-8; every "@" of a key is stored as "_". Reads never fail:
// a missing key or a value of another kind gives the caller's default. Integers are 32-bit and
// floats single precision.
class PlayerPrefs
{
  public:
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    // Only a value stored as an integer counts; a float gives the default.
    static int GetInt(const std::string& key, int defaultValue = 0);
    // Only a value stored as a float counts; an integer gives the default.
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = std::string());

    // Also true for a key that only has a registered default.
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store to disk now.
    static void Sync();
};

// The key as the user defaults know it: "@" replaced by "_".
std::string GetPreferencesKey(const std::string& key);
