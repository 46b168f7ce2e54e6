#pragma once

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Parameter types a message may carry besides an engine class ID (an object pointer of that
// class) and 0 (nothing).
enum MessageParameterType
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterScriptObject = 100003, // the managed-object word holds it
    kMessageParameterCollision = 100004,    // a 3D physics Collision record
    kMessageParameterVector3 = 100005,      // a Vector3f
    kMessageParameterRootMotion = 100006,   // a RootMotionData record
    kMessageParameterCollision2D = 100007,  // a 2D physics collision record
    kMessageParameterAudioMixerFloat = 100008,
    kMessageParameterAudioMixerBool = 100009,
};

// The argument passed with a message: its type, one value word and a managed object. The value
// word is pointer-sized so that it can hold a pointer on 64-bit builds; ints, bools and floats
// use its low 32 bits.
struct MessageData
{
    int type;
    uintptr_t data;
    MonoObject* scriptParameter;

    MessageData()
        : type(kMessageParameterNone)
        , data(0)
        , scriptParameter(nullptr)
    {
    }

    // T is int, bool, float or a pointer.
    template <class T> void SetData(T value, int parameterType)
    {
        type = parameterType;
        data = 0;
        if constexpr (std::is_pointer<T>::value)
            data = (uintptr_t)value;
        else if constexpr (std::is_same<T, float>::value)
        {
            uint32_t bits;
            memcpy(&bits, &value, sizeof(bits));
            data = bits;
        }
        else if constexpr (std::is_same<T, bool>::value)
            data = value ? 1u : 0u;
        else
        {
            static_assert(std::is_same<T, int>::value, "int, bool, float or a pointer");
            data = (uint32_t)value;
        }
    }

    template <class T> T GetData() const
    {
        if constexpr (std::is_pointer<T>::value)
            return (T)data;
        else if constexpr (std::is_same<T, float>::value)
        {
            const uint32_t bits = (uint32_t)data;
            float value;
            memcpy(&value, &bits, sizeof(value));
            return value;
        }
        else if constexpr (std::is_same<T, bool>::value)
            return (uint32_t)data != 0;
        else
        {
            static_assert(std::is_same<T, int>::value, "int, bool, float or a pointer");
            return (int)(uint32_t)data;
        }
    }

    void SetScriptingObject(MonoObject* object)
    {
        type = kMessageParameterScriptObject;
        data = 0;
        scriptParameter = object;
    }
};
