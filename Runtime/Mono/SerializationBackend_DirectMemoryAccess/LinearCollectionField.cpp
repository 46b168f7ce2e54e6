#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/LinearCollectionField.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cstdint>

namespace
{
enum
{
    kTypeSZArray = 29
};

enum
{
    kTypeI4 = 8
};

// The list's backing array and count are reached by name: the array reference and a 32-bit count.
bool HasListLayout(const Scripting::ListOfTFields& list)
{
    return scripting_type_get_type(scripting_field_get_type(list.items)) == kTypeSZArray &&
           scripting_type_get_type(scripting_field_get_type(list.size)) == kTypeI4;
}

void ReportMissingListLayout()
{
    static std::atomic<bool> s_Reported(false);
    if (!s_Reported.exchange(true))
        ErrorString(
            "The runtime's List<T> lacks the fields '_items' (T[]) and '_size' (int): list fields are "
            "not serialized.");
}

template <class T> T& At(const GeneralMonoObject& owner, MonoClassField* field)
{
    return *reinterpret_cast<T*>(FieldAddress(owner, scripting_field_get_offset(field)));
}
} // namespace

GeneralMonoObject GetOrCreateObjectStoredInField(int offset, MonoClass* klass, const GeneralMonoObject& owner,
                                                 bool store)
{
    if (owner.m_Data == nullptr)
        return GeneralMonoObject{true, nullptr, nullptr};
    MonoObject** slot = reinterpret_cast<MonoObject**>(FieldAddress(owner, offset));
    MonoObject* object = *slot;
    if (object == nullptr)
    {
        object = scripting_object_new(klass);
        Scripting::RuntimeObjectInitLogException(object);
        if (store)
            *slot = object;
    }
    return GeneralMonoObject{true, object, klass};
}

GeneralMonoObject GetOrCreateObjectStoredInField(MonoClassField* field, const GeneralMonoObject& owner,
                                                 bool store)
{
    MonoType* type = scripting_field_get_type(field);
    return GetOrCreateObjectStoredInField(scripting_field_get_offset(field), scripting_class_from_type(type),
                                          owner, store);
}

LinearCollectionField::LinearCollectionField(const GeneralMonoObject& holder, MonoClassField* field)
    : m_ArrayField(nullptr)
    , m_ArrayOwner(holder)
    , m_ElementClass(nullptr)
    , m_IsArray(false)
    , m_ListField(nullptr)
    , m_ListSizeField(nullptr)
    , m_ListOwner(holder)
{
    MonoType* type = scripting_field_get_type(field);
    m_IsArray = scripting_type_get_type(type) == kTypeSZArray;
    if (m_IsArray)
    {
        m_ArrayField = field;
        m_ElementClass = scripting_type_get_class_or_element_class(type);
        return;
    }
    MonoClass* listClass = scripting_class_from_type(type);
    Scripting::ListOfTFields list;
    if (!Scripting::GetListOfTFields(listClass, list) || !HasListLayout(list))
    {
        ReportMissingListLayout();
        return;
    }
    m_ArrayField = list.items;
    m_ListSizeField = list.size;
    m_ListField = field;
    m_ArrayOwner = GetOrCreateObjectStoredInField(field, holder, false);
    m_ArrayOwner.m_Class = listClass;
    m_ElementClass = scripting_type_get_class_or_element_class(scripting_field_get_type(m_ArrayField));
}

ArrayInfo LinearCollectionField::GetArray() const
{
    if (m_ArrayField == nullptr || m_ArrayOwner.m_Data == nullptr)
        return ArrayInfo{nullptr, -1};
    MonoArray* array = At<MonoArray*>(m_ArrayOwner, m_ArrayField);
    if (array == nullptr)
        return ArrayInfo{nullptr, -1};
    if (!m_IsArray)
        return ArrayInfo{array, GetSizeFieldFromListObject()};
    const uintptr_t length = scripting_array_length(array);
    // Counts are 32-bit in every stored form.
    return ArrayInfo{array, length > (uintptr_t)INT32_MAX ? -1 : (int32_t)length};
}

void LinearCollectionField::SetArray(const ArrayInfo& info)
{
    if (m_ArrayField == nullptr || m_ArrayOwner.m_Data == nullptr)
        return;
    At<MonoArray*>(m_ArrayOwner, m_ArrayField) = info.array;
    if (m_IsArray)
        return;
    SetSizeFieldInListObject(info.count);
    At<MonoObject*>(m_ListOwner, m_ListField) = static_cast<MonoObject*>(m_ArrayOwner.m_Data);
}

int32_t LinearCollectionField::GetSizeFieldFromListObject() const
{
    return At<int32_t>(m_ArrayOwner, m_ListSizeField);
}

void LinearCollectionField::SetSizeFieldInListObject(int32_t size)
{
    At<int32_t>(m_ArrayOwner, m_ListSizeField) = size;
}
