#pragma once

// What every binding unit shares, core and module alike (it sits in the scripting host's library,
// so module libraries need not link the core bindings): the argument kinds through which an internal call receives engine
// objects and native handles, and the record through which a binding that owns something raises.
// Each kind holds one managed reference and nothing else, so it crosses the call boundary exactly
// as the reference does.

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Utilities/Word.h"

#include <initializer_list>
#include <string>
#include <vector>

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
// Holds the size of a record copied as raw memory (arrays of it) against the managed one; a
// difference is logged. A missing record is the layout check's to report: true.
bool CheckManagedRecordSize(const char* nameSpace, const char* className, int size);

// Result arrays. A new managed array of count records copied whole (value elements of
// elementSize bytes); empty for count 0, null without an element class.
MonoArray* ScriptingValueArray(MonoClass* elementClass, const void* records, size_t count, int elementSize);
template <class T> MonoArray* ScriptingValueArray(MonoClass* elementClass, const std::vector<T>& records)
{
    return ScriptingValueArray(elementClass, records.data(), records.size(), (int)sizeof(T));
}
// A new managed array of the objects' wrappers (null elements for null objects).
class Object;
MonoArray* ScriptingObjectArray(MonoClass* elementClass, Object* const* objects, size_t count);
template <class T> MonoArray* ScriptingObjectArray(MonoClass* elementClass, const std::vector<T*>& objects)
{
    static_assert(sizeof(T*) == sizeof(Object*), "object pointers");
    // Every engine class derives from Object first, so the pointers are the objects' own.
    std::vector<Object*> base(objects.begin(), objects.end());
    return ScriptingObjectArray(elementClass, base.data(), base.size());
}

// All-results queries: a new array of exactly count elements, each written by convert(native,
// element) into its zeroed element of elementSize bytes; empty when there are none.
template <class Native, class Convert>
MonoArray* ScriptingAllResults(MonoClass* elementClass, int elementSize, const Native* found, size_t count,
                               Convert convert)
{
    MonoArray* array = ScriptingValueArray(elementClass, nullptr, count, elementSize);
    for (size_t i = 0; array != nullptr && i < count; ++i)
        convert(found[i], scripting_array_element_ptr(array, (int)i, elementSize));
    return array;
}

// Non-allocating queries: the caller's array bounds what is reported (its length, 0 for null);
// the first min(count, length) elements are written by convert, later ones keep their contents.
// Returns the number written.
inline int ScriptingNonAllocCapacity(MonoArray* results)
{
    return (int)ScriptingArrayLength(results);
}
template <class Native, class Convert>
int ScriptingNonAllocResults(MonoArray* results, int elementSize, const Native* found, size_t count, Convert convert)
{
    const size_t written = count < ScriptingArrayLength(results) ? count : ScriptingArrayLength(results);
    for (size_t i = 0; i < written; ++i)
        convert(found[i], scripting_array_element_ptr(results, (int)i, elementSize));
    return (int)written;
}

// Managed lists (the core library's List<T>), read and written in place through the field
// offsets the runtime gives. Reading: the backing array and the element count (only the first
// count elements are the list's); false for null or any other object.
struct ScriptingListContents
{
    MonoArray* items = nullptr;
    int count = 0;
};
bool ReadScriptingList(MonoObject* list, ScriptingListContents& out);
// Makes the list hold count records: the backing array is replaced (by one of elementClass) only
// when short, the records copied to its front, the count set and the version bumped. False for
// null or any other object, which is left alone.
bool WriteScriptingList(MonoObject* list, MonoClass* elementClass, const void* records, size_t count,
                        int elementSize);

// A managed array of class objects converted into engine records: out is emptied, a null array
// leaves it empty, else it holds one default record per element, each converted in index order by
// convert(element, record). A null element sets "Element %d is null" (a NullReferenceException)
// in raise and stops there, leaving out partly converted; false then.
template <class T, class Convert>
bool ScriptingClassArrayToVector(MonoArray* array, std::vector<T>& out, Convert convert,
                                 ScriptingExceptionRecord& raise)
{
    out.clear();
    const size_t count = ScriptingArrayLength(array);
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(array, (int)i);
        if (element == nullptr)
        {
            raise.Set(ScriptingExceptionRecord::kNullReference, "Element %d is null", (int)i);
            return false;
        }
        convert(element, out[i]);
    }
    return true;
}

// The reverse: a new array of elementClass holding one new script object per record, each made
// by make(record) (a null result leaves the element null).
template <class T, class Make>
MonoArray* VectorToScriptingClassArray(const std::vector<T>& records, MonoClass* elementClass, Make make)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(elementClass, sizeof(MonoObject*), records.size());
    for (size_t i = 0; array != nullptr && i < records.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, make(records[i]));
    return array;
}

// Writes the wrapper of each referenced object (by instance ID; resolved through the instance-ID
// map, else loaded; nothing found gives null) into the array from index start on, and null into
// every element after the last written one up to the array's length. Writes stop at the array's
// end. Returns count.
int FillScriptingArrayFromOrvexObjects(MonoArray* array, const int* instanceIDs, size_t count, int start);
// The same over a list of references (anything with GetInstanceID(), PPtr<T> included).
template <class Reference>
int FillScriptingArrayFromOrvexObjects(MonoArray* array, const std::vector<Reference>& references, int start)
{
    std::vector<int> ids;
    ids.reserve(references.size());
    for (const Reference& reference : references)
        ids.push_back(reference.GetInstanceID());
    return FillScriptingArrayFromOrvexObjects(array, ids.data(), ids.size(), start);
}

// Each element of an engine-object array as the instance ID of its engine object, in the array's
// order: 0 for a null element or one whose engine object is gone; a null array gives none.
std::vector<int> ScriptingArrayToInstanceIDs(MonoArray* array);
// The same as persistent references (PPtr<T>, or anything built from an instance ID).
template <class Reference>
void ScriptingArrayToPPtrDynamicArray(MonoArray* array, std::vector<Reference>& out)
{
    out.clear();
    for (int id : ScriptingArrayToInstanceIDs(array))
        out.push_back(Reference(id));
}
