/*
 * Keeps typed values in the application's user defaults, with every call going to the one store
 * that UserDefaults::Standard() returns. Methods that take a key pass it through GetPreferencesKey
 * first, so writes, reads and removals agree on the stored name. Numeric and string reads also
 * check the stored kind before they use the value.
 */
#include "PlatformDependent/Common/PlayerPrefs.h"

#include "PlatformDependent/Linux/UserDefaults/UserDefaults.h"

#include <cstring>
#include <vector>

// Keys that differ only in this character share one entry: "a@b" and "a_b" both become "a_b".
// Mangling a stored name again changes nothing.
std::string GetPreferencesKey(const std::string& key)
{
    std::string mangled = key;
    for (size_t i = 0; i < mangled.size(); ++i)
        if (mangled[i] == '@')
            mangled[i] = '_';
    return mangled;
}

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    UserDefaults::Standard().SetObject(GetPreferencesKey(key), UserDefaultsValue::Int(value));
    return true;
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    UserDefaults::Standard().SetObject(GetPreferencesKey(key), UserDefaultsValue::Float(value));
    return true;
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    UserDefaults::Standard().SetObject(GetPreferencesKey(key), UserDefaultsValue::String(value));
    return true;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    UserDefaultsValue value;
    if (!UserDefaults::Standard().ObjectForKey(GetPreferencesKey(key), value))
        return defaultValue;
    const char* type = value.ObjCType();
    // The empty type needs its own test because strchr finds the terminating zero of its list, so
    // '\0' would pass as an integer. Only the first character is compared: "i" passes, while "f"
    // and "d" give the default.
    if (type == nullptr || type[0] == '\0' || strchr("cCiIsSlLqQ", type[0]) == nullptr)
        return defaultValue;
    return value.intValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    UserDefaultsValue value;
    if (!UserDefaults::Standard().ObjectForKey(GetPreferencesKey(key), value))
        return defaultValue;
    const char* type = value.ObjCType();
    if (type == nullptr || (strcmp(type, "f") != 0 && strcmp(type, "d") != 0))
        return defaultValue;
    return value.floatValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    UserDefaultsValue value;
    // The kind is read only once the key is found. It comes from the type field, not from
    // ObjCType(), where 's' is among the codes GetInt accepts.
    if (!UserDefaults::Standard().ObjectForKey(GetPreferencesKey(key), value) || value.type != 's')
        return defaultValue;
    return value.stringValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    UserDefaultsValue value;
    return UserDefaults::Standard().ObjectForKey(GetPreferencesKey(key), value);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    UserDefaults::Standard().RemoveObjectForKey(GetPreferencesKey(key));
}

void PlayerPrefs::DeleteAll()
{
    // The keys are taken once and then removed; removing by position while the list shrinks
    // would skip every other key.
    UserDefaults& defaults = UserDefaults::Standard();
    const std::vector<std::string> keys = defaults.DictionaryRepresentationKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        defaults.RemoveObjectForKey(keys[i]);
}

void PlayerPrefs::Sync()
{
    UserDefaults::Standard().Synchronize();
}
