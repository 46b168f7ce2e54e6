#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
enum
{
    kFieldStatic = 0x10,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kTypeInt32 = 0x08,
    kTypeFloat = 0x0c,
    kTypeString = 0x0e,
    kTypeClass = 0x12,
};

void AppendOwnFields(MonoClass* klass, MonoClass* engineObject, std::vector<ScriptingSerializedField>& out)
{
    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(klass, fields);
    for (MonoClassField* field : fields)
    {
        const uint32_t flags = scripting_field_get_flags(field);
        if ((flags & (kFieldStatic | kFieldLiteral | kFieldNotSerialized)) != 0 || !IsMonoFieldPublic(flags))
            continue;
        ScriptingSerializedField entry;
        entry.name = scripting_field_get_name(field);
        entry.offset = scripting_field_get_offset(field);
        entry.fieldClass = nullptr;
        switch (scripting_type_get_type(scripting_field_get_type(field)))
        {
        case kTypeInt32:
            entry.kind = kScriptingFieldInt;
            break;
        case kTypeFloat:
            entry.kind = kScriptingFieldFloat;
            break;
        case kTypeString:
            entry.kind = kScriptingFieldString;
            break;
        case kTypeClass:
            entry.fieldClass = scripting_class_from_type(scripting_field_get_type(field));
            if (engineObject == nullptr || entry.fieldClass == nullptr ||
                !scripting_class_is_subclass_of(entry.fieldClass, engineObject))
                continue;
            entry.kind = kScriptingFieldObject;
            break;
        default:
            continue;
        }
        out.push_back(entry);
    }
}
} // namespace

void GetSerializedScriptingFields(MonoClass* klass, std::vector<ScriptingSerializedField>& out)
{
    out.clear();
    ScriptingManager* manager = GetScriptingManagerPtr();
    const CommonScriptingClasses* common = manager ? &manager->GetCommonClasses() : nullptr;
    MonoImage* engineImage = common ? common->engineImage : nullptr;
    MonoClass* engineObject = common ? common->orvexEngineObject : nullptr;
    // The script's own classes, from the class up to the first class of the engine or core library.
    std::vector<MonoClass*> chain;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        if (scripting_class_get_image(current) == engineImage || (common && current == common->systemObject))
            break;
        chain.push_back(current);
    }
    for (size_t i = chain.size(); i-- > 0;)
        AppendOwnFields(chain[i], engineObject, out);
}

void DeleteCachedSerializationData(void*) {}

namespace ScriptingFieldAccess
{
std::string GetString(MonoObject* instance, int offset)
{
    return MonoStringToCpp(*reinterpret_cast<MonoString**>(reinterpret_cast<char*>(instance) + offset));
}

// Plain stores of references: the non-moving collector keeps no write barrier.
void SetString(MonoObject* instance, int offset, const std::string& text)
{
    *reinterpret_cast<MonoString**>(reinterpret_cast<char*>(instance) + offset) =
        scripting_string_new(text.c_str(), (int)text.size());
}

int GetReferencedInstanceID(MonoObject* instance, int offset)
{
    return Scripting::GetInstanceIDFromScriptingWrapper(
        *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(instance) + offset));
}

void SetReference(MonoObject* instance, int offset, MonoObject* wrapper)
{
    *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(instance) + offset) = wrapper;
}
} // namespace ScriptingFieldAccess
