/*
 * Turns a T[] or List<T> field of a managed object into a backing array plus count, and writes
 * such a pair back at offsets the runtime reports. An array field is reached directly in its
 * holder. A list field takes a second hop, through the list object to the offsets in s_ListLayout,
 * so InitializeListLayout has to succeed before list views and list element classes resolve.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/LinearCollectionField.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>

namespace
{
enum
{
    kMonoTypeI4 = 8,
    kMonoTypeGenericParameter = 19,
    kMonoTypeSZArray = 29
};

ListLayout s_ListLayout = {false, -1, -1, 0}; // set once at start-up, before any transfer

// Does no null check: callers test m_Data first, and T must have the width of the slot.
template <class T> T& At(const GeneralMonoObject& owner, int32_t offset)
{
    return *reinterpret_cast<T*>(FieldAddress(owner, offset));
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
        // With store unset the new object is known only to the caller, so two such calls on one
        // null field give two different objects.
        object = scripting_object_new(klass);
        Scripting::RuntimeObjectInitLogException(object);
        if (store)
            *slot = object;
    }
    // m_Class is the class passed in, even when the slot already held an object of a derived
    // class.
    return GeneralMonoObject{true, object, klass};
}

GeneralMonoObject GetOrCreateObjectStoredInField(MonoClassField* field, const GeneralMonoObject& owner,
                                                 bool store)
{
    MonoType* type = scripting_field_get_type(field);
    return GetOrCreateObjectStoredInField(scripting_field_get_offset(field), scripting_class_from_type(type),
                                          owner, store);
}

ListLayout FindListLayout(MonoClass* listDefinition)
{
    MonoClassField* items =
        listDefinition ? scripting_class_get_field_from_name(listDefinition, "_items") : nullptr;
    MonoClassField* size =
        listDefinition ? scripting_class_get_field_from_name(listDefinition, "_size") : nullptr;
    MonoType* itemsType = items ? scripting_field_get_type(items) : nullptr;
    MonoClass* element = itemsType && scripting_type_get_type(itemsType) == kMonoTypeSZArray
                             ? scripting_type_get_class_or_element_class(itemsType)
                             : nullptr;
    // Holds only for the generic definition, whose '_items' has the type parameter (code 19) as
    // element; the array in List<int> has element code 8 and is refused.
    const bool arrayOfT = element != nullptr &&
                          scripting_type_get_type(scripting_class_get_type(element)) == kMonoTypeGenericParameter;
    if (!arrayOfT || size == nullptr || scripting_type_get_type(scripting_field_get_type(size)) != kMonoTypeI4)
    {
        ErrorString(
            "The runtime's List<T> lacks the fields '_items' (T[]) and '_size' (int): list fields are "
            "not serialized.");
        return ListLayout{false, -1, -1, 0};
    }
    return ListLayout{true, scripting_field_get_offset(items), scripting_field_get_offset(size),
                      scripting_field_get_token(items)};
}

void InitializeListLayout()
{
    MonoImage* corlib = scripting_get_corlib();
    // A valid layout is kept on later calls, while a failed look-up is tried again.
    if (corlib != nullptr && !s_ListLayout.valid)
        s_ListLayout =
            FindListLayout(scripting_class_from_name(corlib, "System.Collections.Generic", "List`1"));
}

const ListLayout& GetListLayout()
{
    return s_ListLayout;
}

MonoClass* CollectionElementClass(MonoClassField* field)
{
    MonoType* type = scripting_field_get_type(field);
    if (scripting_type_get_type(type) == kMonoTypeSZArray)
        return scripting_type_get_class_or_element_class(type);
    MonoClass* listClass = scripting_class_from_type(type);
    if (!s_ListLayout.valid || !Scripting::IsSystemCollectionsGenericList(listClass))
        return nullptr;
    // On the instantiation the token leads to the concrete array type, so List<int> gives int[]
    // here and int as the result.
    MonoClassField* items = scripting_class_get_field_from_token(listClass, s_ListLayout.itemsToken);
    if (items == nullptr)
        return nullptr;
    // The definition's offsets are the ones every view uses.
    Assert(scripting_field_get_offset(items) == s_ListLayout.itemsOffset);
    return scripting_type_get_class_or_element_class(scripting_field_get_type(items));
}

LinearCollectionField::LinearCollectionField(const GeneralMonoObject& holder, MonoClassField* field)
    : m_ArrayOffset(-1)
    , m_ArrayOwner(holder)
    , m_IsArray(false)
    , m_ListOffset(-1)
    , m_ListSizeOffset(-1)
    , m_ListOwner(holder)
{
    MonoType* type = scripting_field_get_type(field);
    m_IsArray = scripting_type_get_type(type) == kMonoTypeSZArray;
    if (m_IsArray)
    {
        m_ArrayOffset = scripting_field_get_offset(field);
        return;
    }
    // m_ArrayOffset is still -1, which makes IsValid false and turns GetArray and SetArray into
    // no-ops.
    if (!s_ListLayout.valid)
        return;
    // These two offsets count from the list object, m_ListOffset from the holder.
    m_ArrayOffset = s_ListLayout.itemsOffset;
    m_ListSizeOffset = s_ListLayout.sizeOffset;
    m_ListOffset = scripting_field_get_offset(field);
    MonoClass* listClass = scripting_class_from_type(type);
    // A null list field gets an unattached list, so looking at the field does not change the
    // holder; SetArray attaches it.
    m_ArrayOwner = GetOrCreateObjectStoredInField(m_ListOffset, listClass, holder, false);
}

ArrayInfo LinearCollectionField::GetArray() const
{
    if (m_ArrayOffset < 0 || m_ArrayOwner.m_Data == nullptr)
        return ArrayInfo{nullptr, -1};
    MonoArray* array = At<MonoArray*>(m_ArrayOwner, m_ArrayOffset);
    if (array == nullptr)
        return ArrayInfo{nullptr, -1};
    // The list's size can be below its array's length: 5 elements in an array of 8 give count 5.
    if (!m_IsArray)
        return ArrayInfo{array, At<int32_t>(m_ArrayOwner, m_ListSizeOffset)};
    // Above INT32_MAX the count is -1 although the array pointer is set, so callers should test
    // the count.
    const uintptr_t length = scripting_array_length(array);
    // Counts are 32-bit in every stored form.
    return ArrayInfo{array, length > (uintptr_t)INT32_MAX ? -1 : (int32_t)length};
}

void LinearCollectionField::SetArray(const ArrayInfo& info)
{
    if (m_ArrayOffset < 0 || m_ArrayOwner.m_Data == nullptr)
        return;
    At<MonoArray*>(m_ArrayOwner, m_ArrayOffset) = info.array;
    // An array carries its own length, so info.count is not used here.
    if (m_IsArray)
        return;
    At<int32_t>(m_ArrayOwner, m_ListSizeOffset) = info.count;
    // Stored last, so a newly made list has its array and size when the holder first refers to it;
    // an existing list is stored over itself.
    At<MonoObject*>(m_ListOwner, m_ListOffset) = static_cast<MonoObject*>(m_ArrayOwner.m_Data);
}
