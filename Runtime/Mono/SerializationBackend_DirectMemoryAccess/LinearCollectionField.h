#pragma once

// The view onto one array (T[]) or List<T> field of a script object: the managed array behind
// it, its element count and storing an array back. Lives for one command call and owns nothing.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"

#include <utility>

// The array as the commands see it.
struct ArrayInfo
{
    MonoArray* array;
    int32_t count; // elements in use: the array's length, or the list's size; -1 when there is no array
};

// The object a class-typed field holds, created (its constructor run) when the field is null and
// the holder has data; stored into the field only when store is set.
GeneralMonoObject GetOrCreateObjectStoredInField(MonoClassField* field, const GeneralMonoObject& owner,
                                                 bool store);
GeneralMonoObject GetOrCreateObjectStoredInField(int offset, MonoClass* klass, const GeneralMonoObject& owner,
                                                 bool store);

class LinearCollectionField
{
  public:
    LinearCollectionField(const GeneralMonoObject& holder, MonoClassField* field);

    bool IsValid() const { return m_ArrayField != nullptr; }
    MonoClass* GetElementClass() const { return m_ElementClass; }
    ArrayInfo GetArray() const;
    // For a list also sets its size and stores the list object into the field.
    void SetArray(const ArrayInfo& info);

  private:
    int32_t GetSizeFieldFromListObject() const;
    void SetSizeFieldInListObject(int32_t size);

    MonoClassField* m_ArrayField;
    GeneralMonoObject m_ArrayOwner;
    MonoClass* m_ElementClass;
    bool m_IsArray;
    MonoClassField* m_ListField;
    MonoClassField* m_ListSizeField;
    GeneralMonoObject m_ListOwner;
};

// Resizes v to n elements with capacity exactly n (the one allocation of an element buffer); false
// when the memory could not be had, v then unchanged.
template <class T, size_t Align> bool resize_trimmed(dynamic_array<T, Align>& v, size_t n)
{
    if (n == v.size())
        return true;
    if (n > v.size() && n == v.capacity())
    {
        v.resize_initialized(n);
        return true;
    }
    dynamic_array<T, Align> trimmed(v.get_memory_label());
    if (!trimmed.reserve(n))
        return false;
    const size_t kept = n < v.size() ? n : v.size();
    for (size_t i = 0; i < kept; ++i)
        trimmed.push_back(std::move(v[i]));
    trimmed.resize_initialized(n);
    v.swap(trimmed);
    return true;
}
