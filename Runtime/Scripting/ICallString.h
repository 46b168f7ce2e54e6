#pragma once

// The by-value argument through which an internal call receives a managed string. It never owns
// the string. The conversions go through slots the scripting host fills when the runtime starts,
// so object-model code that takes string arguments links without the runtime; without a host no
// managed string exists and every text is "".

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <string>

struct ICallStringHooks
{
    std::string (*toUTF8)(MonoString* string);    // MonoStringToCpp
    int (*length)(MonoString* string);            // length in UTF-16 units
    const uint16_t* (*chars)(MonoString* string); // the UTF-16 units
    MonoString* (*newEmpty)();                    // a new empty managed string
};
inline ICallStringHooks g_ICallStringHooks = {};

class ICallString
{
  public:
    explicit ICallString(MonoString* string)
        : str(string)
    {
    }

    bool IsNull() const { return str == nullptr; }
    // The string must not be null.
    int Length() const { return g_ICallStringHooks.length ? g_ICallStringHooks.length(str) : 0; }
    const uint16_t* Chars() const
    {
        return g_ICallStringHooks.chars ? g_ICallStringHooks.chars(str) : nullptr;
    }
    // "" for null.
    std::string AsUTF8() const
    {
        return str != nullptr && g_ICallStringHooks.toUTF8 ? g_ICallStringHooks.toUTF8(str) : std::string();
    }
    operator std::string() const { return AsUTF8(); }

    MonoString* GetScriptingString() const { return str; }
    void SetScriptingString(MonoString* string) { str = string; }
    // Holds a new empty managed string and returns it.
    MonoString* Clear()
    {
        str = g_ICallStringHooks.newEmpty ? g_ICallStringHooks.newEmpty() : nullptr;
        return str;
    }

    MonoString* str;
};
