#pragma once

// What the core bindings share: the argument kinds through which an internal call receives engine
// objects and native handles, and the record through which a binding that owns something raises.
// Each kind holds one managed reference and nothing else, so it crosses the call boundary exactly
// as the reference does.

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Utilities/Word.h"

#include <initializer_list>
#include <string>

// The cached native pointer of an engine-object wrapper; null for a null reference.
inline void* ScriptingWrapperCachedPtr(MonoObject* wrapper)
{
    return wrapper != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) +
                                                          g_ScriptingObjectLayout.wrapperCachedPtr)
                              : nullptr;
}

// An engine-object wrapper (the instance or an object argument) read through its cached pointer,
// without a type test: a null reference and a cached pointer of 0 are both a missing object.
template <class T> class ReadOnlyScriptingObjectOfType
{
  public:
    T* GetPtr() const { return static_cast<T*>(ScriptingWrapperCachedPtr(m_Object)); }
    bool IsNull() const { return GetPtr() == nullptr; }
    // Raises System.NullReferenceException with an empty message for a missing object.
    T& GetReference() const
    {
        T* native = GetPtr();
        if (native == nullptr)
            Scripting::RaiseNullExceptionObject(m_Object);
        return *native;
    }
    T* operator->() const { return &GetReference(); }
    operator T*() const { return GetPtr(); }
    MonoObject* GetScriptingObject() const { return m_Object; }
    // The wrapper's own instance ID, readable after the native object is gone; 0 for null.
    int GetInstanceID() const { return Scripting::GetInstanceIDFromScriptingWrapper(m_Object); }

    MonoObject* m_Object;
};

// The wrapper itself, where the binding connects it to a new engine object or reads its identity.
template <class T> class ScriptingObjectOfType
{
  public:
    MonoObject* GetScriptingObject() const { return m_Object; }
    int GetInstanceID() const { return Scripting::GetInstanceIDFromScriptingWrapper(m_Object); }

    MonoObject* m_Object;
};

// A native-handle object: the native pointer in its first instance field.
template <class T> class ScriptingObjectWithIntPtrField
{
  public:
    T* GetPtr() const { return GetNativeWrapperPointer<T>(m_Object); }
    // Raises System.NullReferenceException "GetRef" for a null reference or a pointer of 0.
    T& GetReference() const
    {
        T* native = GetPtr();
        if (native == nullptr)
            Scripting::RaiseNullException("GetRef");
        return *native;
    }
    T* operator->() const { return &GetReference(); }
    MonoObject* GetScriptingObject() const { return m_Object; }

    MonoObject* m_Object;
};

// The text with only A to Z folded, as the engine's path tables store their keys.
inline std::string ScriptingLowerAscii(std::string text)
{
    for (char& c : text)
        c = ToLower(c);
    return text;
}

class AsyncOperation;
// A new managed AsyncOperation that takes over the caller's reference on operation; null (the
// reference released) for a null operation or when no object can be made.
MonoObject* ScriptingAsyncOperationFor(AsyncOperation* operation);

// Raising unwinds the native frame without running destructors, so a binding that owns anything (a
// string, a vector, a lock) computes into this record and its registered entry raises once those
// locals are gone.
struct ScriptingExceptionRecord
{
    enum Kind
    {
        kNone,
        kNullReference, // System.NullReferenceException
        kArgument,      // System.ArgumentException
        kOrvex,         // OrvexEngine.OrvexException
    };

    void Set(Kind raised, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Does not return when a kind was set.
    void RaiseIfSet() const
    {
        if (kind != kNone)
            Raise();
    }
    [[noreturn]] void Raise() const;

    Kind kind = kNone;
    char message[kMaxScriptingMessageSize];
};

// The elements of a managed array of T; null for a null or empty array.
template <class T> T* ScriptingArrayElements(MonoArray* array)
{
    return array != nullptr && mono_array_length_safe(array) > 0
               ? static_cast<T*>(scripting_array_element_ptr(array, 0, sizeof(T)))
               : nullptr;
}

// The element count of a managed array; 0 for null.
inline size_t ScriptingArrayLength(MonoArray* array)
{
    return array != nullptr ? (size_t)mono_array_length_safe(array) : 0;
}

// A field of a managed value-type record and the offset its native mirror reads it at.
struct ManagedRecordField
{
    const char* name;
    int offset;
};
// Holds the mirror against the loaded engine assembly's record (nested types as "Outer/Inner"); a
// missing record or field, or one at another offset, is logged. False on any difference.
bool CheckManagedRecordLayout(const char* nameSpace, const char* className,
                              std::initializer_list<ManagedRecordField> fields);
