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

// Where the core library's List<T> keeps its backing array and its count. The fields are looked up
// by name on the generic definition: both are of a size that does not depend on T, so their
// offsets hold for every instantiation, and instantiations share the definition's field tokens.
struct ListLayout
{
    bool valid;
    int32_t itemsOffset; // the T[] reference, from the object's start
    int32_t sizeOffset;  // the 32-bit count
    uint32_t itemsToken; // the T[] field's metadata token
};
// listDefinition's layout; invalid (and an error logged) when '_items' (T[]) or '_size' (int) is
// missing or of another type.
ListLayout FindListLayout(MonoClass* listDefinition);
// Looks the core library's List<T> up once, after the runtime started; without a runtime the
// layout stays invalid and list fields get no commands.
void InitializeListLayout();
const ListLayout& GetListLayout();

// The element class of a T[] or List<T> field; null for other fields and when lists have no layout.
MonoClass* CollectionElementClass(MonoClassField* field);

class LinearCollectionField
{
  public:
    // field is a T[] or List<T> field.
    LinearCollectionField(const GeneralMonoObject& holder, MonoClassField* field);

    bool IsValid() const { return m_ArrayOffset >= 0; }
    ArrayInfo GetArray() const;
    // For a list also sets its size and stores the list object into the field.
    void SetArray(const ArrayInfo& info);

  private:
    int32_t m_ArrayOffset; // of the array reference in m_ArrayOwner; -1 without a layout
    GeneralMonoObject m_ArrayOwner;
    bool m_IsArray;
    int32_t m_ListOffset; // of the list reference in m_ListOwner
    int32_t m_ListSizeOffset;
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
