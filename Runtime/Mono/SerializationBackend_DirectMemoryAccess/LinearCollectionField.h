#pragma once

// The view onto one array (T[]) or List<T> field of a script object: the managed array behind
// it, its element count and storing an array back. Lives for one command call and owns nothing.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"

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
