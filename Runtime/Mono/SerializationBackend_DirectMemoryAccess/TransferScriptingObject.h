#pragma once

// The serialized fields of a script's managed instance, transferred in place in the instance's
// memory (the collector does not move objects). This form serializes the public instance fields of
// kinds int, float, string and engine-object reference, declared by the script class and its base
// classes below the engine's own classes, base classes first.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <string>
#include <vector>

struct MonoScriptCache;

enum ScriptingSerializedFieldKind
{
    kScriptingFieldInt,
    kScriptingFieldFloat,
    kScriptingFieldString,
    kScriptingFieldObject, // a reference to an engine object's wrapper
};

struct ScriptingSerializedField
{
    const char* name;
    int offset;            // from the managed object's start
    MonoClass* fieldClass; // the referenced class for kScriptingFieldObject
    int kind;
};

// The fields of klass that are serialized, in transfer order.
void GetSerializedScriptingFields(MonoClass* klass, std::vector<ScriptingSerializedField>& out);
// Frees the cached serialization data of a script class (nothing is cached in this form).
void DeleteCachedSerializationData(void* serializationCache);

namespace ScriptingFieldAccess
{
std::string GetString(MonoObject* instance, int offset);
void SetString(MonoObject* instance, int offset, const std::string& text);
int GetReferencedInstanceID(MonoObject* instance, int offset);
void SetReference(MonoObject* instance, int offset, MonoObject* wrapper);
} // namespace ScriptingFieldAccess

// The managed value of an engine-object field while script data is read.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, void* nullWrapper, int flags);

template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             MonoScriptCache* /*cache*/)
{
    if (instance == nullptr || klass == nullptr)
        return;
    std::vector<ScriptingSerializedField> fields;
    GetSerializedScriptingFields(klass, fields);
    char* data = reinterpret_cast<char*>(instance);
    for (const ScriptingSerializedField& field : fields)
    {
        switch (field.kind)
        {
        case kScriptingFieldInt:
            transfer.Transfer(*reinterpret_cast<SInt32*>(data + field.offset), field.name);
            break;
        case kScriptingFieldFloat:
            transfer.Transfer(*reinterpret_cast<float*>(data + field.offset), field.name);
            break;
        case kScriptingFieldString:
        {
            std::string text = ScriptingFieldAccess::GetString(instance, field.offset);
            transfer.Transfer(text, field.name);
            if (transfer.IsReading())
                ScriptingFieldAccess::SetString(instance, field.offset, text);
            break;
        }
        case kScriptingFieldObject:
        {
            PPtr<Object> reference(ScriptingFieldAccess::GetReferencedInstanceID(instance, field.offset));
            const int before = reference.GetInstanceID();
            transfer.Transfer(reference, field.name);
            // Readers always store what they read; a remapping pass only when it writes back.
            if (transfer.IsReading() || (transfer.IsReadingPPtr() && reference.GetInstanceID() != before))
                ScriptingFieldAccess::SetReference(
                    instance, field.offset,
                    TransferPPtrToMonoObject(reference.GetInstanceID(), field.fieldClass, nullptr,
                                             transfer.GetFlags()));
            break;
        }
        default:
            break;
        }
    }
}
