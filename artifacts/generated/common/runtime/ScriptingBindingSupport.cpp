/*
 * Moves data between native bindings and managed objects, and checks that the two sides agree on
 * record layouts. Value records are copied as raw memory, which is why the layout and size checks
 * matter: they compare the native offsets with those the runtime reports. Engine objects cross as
 * wrappers or instance IDs, one element at a time. Lists are reached through their private fields,
 * found once per call by a shared lookup. Errors from bindings that own resources are formatted
 * into a record first and raised later.
 */
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Formats at once, so the arguments need not outlive the call. Text longer than the message buffer
// is cut and still terminated, and a second Set replaces the first.
void ScriptingExceptionRecord::Set(Kind raised, const char* format, ...)
{
    kind = raised;
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
}

void ScriptingExceptionRecord::Raise() const
{
    // The cases need no break because each raising call does not return. kOrvex takes the default
    // branch. The message goes through "%s" so that a percent sign in it is not read as a format.
    switch (kind)
    {
    case kNullReference:
        Scripting::RaiseNullException("%s", message);
    case kArgument:
        Scripting::RaiseArgumentException("%s", message);
    default:
        Scripting::RaiseMonoException("%s", message);
    }
}

bool CheckManagedRecordLayout(const char* nameSpace, const char* className,
                              std::initializer_list<ManagedRecordField> fields)
{
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, nameSpace, className);
    if (klass == nullptr)
    {
        ErrorString(std::string("The managed record ") + className + " is missing");
        return false;
    }
    // The loop runs on after a mismatch, so one call logs every differing field.
    bool same = true;
    for (const ManagedRecordField& expected : fields)
    {
        MonoClassField* field = scripting_class_get_field_from_name(klass, expected.name);
        // Field offsets of a value type count its boxed header.
        const int offset =
            field != nullptr ? scripting_field_get_offset(field) - g_ScriptingObjectLayout.objectData : -1;
        // A missing field counts as -1, which differs from any real offset. With a 16-byte header,
        // a reported offset of 24 compares as 8.
        if (offset != expected.offset)
        {
            ErrorString(std::string("The managed record ") + className + " holds " + expected.name + " at " +
                        std::to_string(offset) + ", the native one at " + std::to_string(expected.offset));
            same = false;
        }
    }
    return same;
}

bool CheckManagedRecordSize(const char* nameSpace, const char* className, int size)
{
    MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, nameSpace, className);
    if (klass == nullptr)
        return true;
    // The instance size includes the boxed header as well, so it is subtracted before comparing
    // with the native sizeof.
    const int managed = scripting_class_instance_size(klass) - g_ScriptingObjectLayout.objectData;
    if (managed == size)
        return true;
    ErrorString(std::string("The managed record ") + className + " is " + std::to_string(managed) +
                " bytes, the native one " + std::to_string(size));
    return false;
}

// Null records with a count above 0 give an array whose elements are left zeroed;
// ScriptingAllResults relies on this and fills them afterwards.
MonoArray* ScriptingValueArray(MonoClass* elementClass, const void* records, size_t count, int elementSize)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(elementClass, elementSize, count);
    if (array != nullptr && records != nullptr && count > 0)
        memcpy(scripting_array_element_ptr(array, 0, elementSize), records, count * (size_t)elementSize);
    return array;
}

MonoArray* ScriptingObjectArray(MonoClass* elementClass, Object* const* objects, size_t count)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(elementClass, sizeof(MonoObject*), count);
    // Elements are managed references, so they go through the element setter, not a memcpy as the
    // value arrays do.
    for (size_t i = 0; array != nullptr && i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(objects[i]));
    return array;
}

namespace
{
bool ListFields(MonoObject* list, Scripting::ListOfTFields& fields)
{
    return list != nullptr && Scripting::GetListOfTFields(scripting_object_get_class(list), fields);
}
} // namespace

// A stored size of 5 over a backing array of 4 is reported as 4; a null backing array gives 0.
bool ReadScriptingList(MonoObject* list, ScriptingListContents& out)
{
    Scripting::ListOfTFields fields;
    if (!ListFields(list, fields))
        return false;
    mono_field_get_value(list, fields.items, &out.items);
    mono_field_get_value(list, fields.size, &out.count);
    // A count beyond the backing array would read past it.
    if (out.count < 0 || (size_t)out.count > ScriptingArrayLength(out.items))
        out.count = (int)ScriptingArrayLength(out.items);
    return true;
}

bool WriteScriptingList(MonoObject* list, MonoClass* elementClass, const void* records, size_t count,
                        int elementSize)
{
    Scripting::ListOfTFields fields;
    if (!ListFields(list, fields))
        return false;
    MonoArray* items = nullptr;
    mono_field_get_value(list, fields.items, &items);
    // A long enough array is reused, and elements past count keep their old contents. A
    // replacement has exactly count elements, with no spare room.
    if (ScriptingArrayLength(items) < count)
    {
        items = scripting_array_new(elementClass, elementSize, count);
        // Leaves before any field is written, so the list is unchanged on failure.
        if (items == nullptr)
            return false;
        mono_field_set_value(list, fields.items, items);
    }
    if (count > 0)
        memcpy(scripting_array_element_ptr(items, 0, elementSize), records, count * (size_t)elementSize);
    int size = (int)count;
    mono_field_set_value(list, fields.size, &size);
    // List<T> enumerators compare this number, so a loop already running over the list notices the
    // change.
    int version = 0;
    mono_field_get_value(list, fields.version, &version);
    ++version;
    mono_field_set_value(list, fields.version, &version);
    return true;
}

int FillScriptingArrayFromOrvexObjects(MonoArray* array, const int* instanceIDs, size_t count, int start)
{
    const size_t length = ScriptingArrayLength(array);
    // A negative start counts as 0. With length 5, start 1 and two IDs, elements 1 and 2 are
    // written, 3 and 4 become null, and 0 is untouched.
    size_t index = start > 0 ? (size_t)start : 0;
    for (size_t i = 0; i < count && index < length; ++i, ++index)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)index,
                                                      Scripting::GetScriptingWrapperForInstanceID(instanceIDs[i]));
    for (; index < length; ++index)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)index, nullptr);
    // This is the number requested, even when the array was too short to take them all.
    return (int)count;
}

std::vector<int> ScriptingArrayToInstanceIDs(MonoArray* array)
{
    std::vector<int> ids(ScriptingArrayLength(array), 0);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(array, (int)i);
        // A destroyed object's wrapper still carries its old ID, so the cached pointer is tested
        // first and the entry keeps its initial 0.
        if (ScriptingWrapperCachedPtr(element) != nullptr)
            ids[i] = Scripting::GetInstanceIDFromScriptingWrapper(element);
    }
    return ids;
}
