#pragma once

#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

// Stands for the application's standard user defaults and the global preference domain. The
// application domain lives in "$HOME/Library/Preferences/<bundle identifier>.prefs", one escaped
// "<type> key=value" line per key (type i: 32-bit integer, f: single float, s: UTF-8 string),
// mode 0600, written whole and atomically by Synchronize. Registered defaults are kept in memory
// only. One instance is shared by the whole process; every operation takes its lock.

struct UserDefaultsValue
{
    char type; // 'i', 'f' or 's'
    SInt32 intValue;
    float floatValue;
    std::string stringValue;

    static UserDefaultsValue Int(SInt32 value);
    static UserDefaultsValue Float(float value);
    static UserDefaultsValue String(const std::string& value);
    // A number's type encoding ("i" or "f"); null for a string.
    const char* ObjCType() const;
};

class UserDefaults
{
  public:
    static UserDefaults& Standard();

    // The stored value, else the registered default; false when neither exists.
    bool ObjectForKey(const std::string& key, UserDefaultsValue& value);
    void SetObject(const std::string& key, const UserDefaultsValue& value);
    void RemoveObjectForKey(const std::string& key);
    void RegisterDefault(const std::string& key, const UserDefaultsValue& value);
    // The keys of the stored values and of the registered defaults, each once, sorted.
    std::vector<std::string> DictionaryRepresentationKeys();
    // Writes the stored values when they changed; false when they could not be written (the file
    // keeps its earlier contents).
    bool Synchronize();

    // Forgets everything in memory, registered defaults included, so the next use reads the
    // store again (tests; the store's path follows HOME at that time).
    void Reset();

    // The store's file for the current HOME and bundle identifier; empty without HOME. A bundle
    // identifier that could name another folder is replaced by the executable's name.
    static std::string StorePath();
    // The same for a given bundle identifier.
    static std::string StorePathForIdentifier(const std::string& bundleIdentifier);

    struct Data; // the two domains, their state and the lock

  private:
    UserDefaults();
    Data* m_Data;
};

// A value of the global domain ("Apple Global Domain"), stored as the application domains are in
// "$HOME/Library/Preferences/GlobalPreferences.prefs" and read afresh on each call; false when
// it is absent or the store cannot be read.
bool CopyGlobalDomainValue(const std::string& key, UserDefaultsValue& value);
std::string GlobalDomainStorePath();

// The "AppleLanguages" value of the global domain: the entries of LANGUAGE (colon-separated),
// else LANG; empty when neither is set.
std::vector<std::string> CopyGlobalPreferredLanguages();
