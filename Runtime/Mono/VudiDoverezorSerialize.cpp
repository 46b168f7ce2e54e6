// The stored form of script components and the managed values of engine-object references read
// into script fields.

#include "Runtime/Mono/VudiDoverezor.h"

#include "Runtime/Mono/ScriptSerializationHooks.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

// Sends the part that needs no managed instance: the Behaviour base, the script reference and the
// name, in their stored order. The reference passes through a local copy, so a read leaves
// m_Script as it was and the caller decides when SetScript receives the new one.
template <class TransferFunction> PPtr<MonoScript> VudiDoverezor::TransferEngineData(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    // The name can have any length, so the stream is realigned before the script's own fields.
    // Reading and writing must both do this or their offsets part.
    transfer.Align();
    return script;
}

template <class TransferFunction> void VudiDoverezor::TransferEngineAndInstance(TransferFunction& transfer)
{
    const PPtr<MonoScript> script = TransferEngineData(transfer);
    // A script that was just read must be in place before the instance and its class are asked for
    // below, because the class decides which fields the rest of the data is read into.
    if (transfer.IsReading())
        SetScript(script, nullptr);
    // Without a managed instance only the engine part is transferred.
    if (MonoObject* instance = GetInstance())
        TransferScriptData(transfer, instance, GetClass(), m_ScriptCache);
}

void VudiDoverezor::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    TransferEngineAndInstance(transfer);
}

void VudiDoverezor::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    TransferEngineAndInstance(transfer);
}

void VudiDoverezor::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)
{
    TransferEngineAndInstance(transfer);
}

// Puts the engine part and the script's fields under one root node. SetScript is not called here,
// so the object keeps its present script and instance.
void VudiDoverezor::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    transfer.BeginTransfer("Base", "VudiDoverezor", nullptr, kNoTransferMetaFlags);
    TransferEngineData(transfer);
    if (MonoObject* instance = GetInstance())
    {
        // Offsets of the script's fields are taken inside the managed object.
        transfer.SetScriptingObject(instance, scripting_class_instance_size(GetClass()));
        TransferScriptData(transfer, instance, GetClass(), m_ScriptCache);
    }
    transfer.EndTransfer();
}

// Visits references rather than values, so the name is left out. The script reference is remapped
// by hand because a changed script has to go through SetScript instead of a plain assignment.
void VudiDoverezor::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Behaviour::Transfer(transfer);
    InstanceIDRemapFunctor* functor = transfer.GetGenerateIDFunctor();
    if (functor != nullptr)
    {
        const int remapped = functor->GenerateInstanceID(m_Script.GetInstanceID(), transfer.GetMetaFlags());
        // The new id is stored only when the transfer writes references back; otherwise the
        // functor has merely been shown the old one.
        if (transfer.IsReadingPPtr())
            SetScript(PPtr<MonoScript>(remapped), nullptr);
    }
    if (MonoObject* instance = GetInstance())
        TransferScriptData(transfer, instance, GetClass(), m_ScriptCache);
}

// Reads data whose stored layout may differ from the present one. A positive result means the
// field is read directly, a negative one that it goes through the converter if there is one, and
// kNotFound that the present value stays.
void VudiDoverezor::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    // Stored data of a script class carries that class's name as its root type.
    if (transfer.BeginTransfer("Base", "VudiDoverezor", &converter, true) == SafeBinaryRead::kNotFound)
        return;
    Behaviour::Transfer(transfer);

    PPtr<MonoScript> script = m_Script;
    // Cleared before each lookup so that a converter left by an earlier field is never applied to
    // this one.
    converter = nullptr;
    int result = transfer.BeginTransfer("m_Script", "PPtr<MonoScript>", &converter, true);
    if (result > 0)
        SerializeTraits<PPtr<MonoScript>>::Transfer(script, transfer);
    else if (result < 0 && converter != nullptr)
        converter(&script, transfer);
    // A field that was found stays open even when no converter could read it, so it is closed
    // here; kNotFound has opened nothing.
    if (result != SafeBinaryRead::kNotFound)
        transfer.EndTransfer();

    converter = nullptr;
    result = transfer.BeginTransfer("m_Name", "string", &converter, false);
    if (result > 0)
        SerializeTraits<std::string>::Transfer(m_Name, transfer);
    else if (result < 0 && converter != nullptr)
        converter(&m_Name, transfer);
    if (result != SafeBinaryRead::kNotFound)
        transfer.EndTransfer();

    // Runs even when the stored data has no script field; the local copy then still holds the
    // present m_Script.
    SetScript(script, nullptr);
    if (MonoObject* instance = GetInstance())
    {
        MonoClass* klass = GetClass();
        transfer.OverrideRootTypeName(scripting_class_get_name(klass));
        TransferScriptData(transfer, instance, klass, m_ScriptCache);
    }
    transfer.EndTransfer();
}

MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, int flags)
{
    if (flags == 0)
        return Scripting::GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    // Never loads another object while data is read: the live one, else one produced without data.
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr)
    {
        // The wrapper is fetched before the lock is released, so the found pointer is not used
        // outside the lock that covered its lookup.
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
        UnlockObjectCreation();
        return wrapper;
    }
    UnlockObjectCreation();
    object = PreallocateObjectFromPersistentManager(instanceID, (flags & kTransferOnLoadingThread) != 0);
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, void*, int flags)
{
    // The lookup knows nothing of the field's type, so its result is filtered by class before it
    // reaches the field.
    return ReferenceOfFieldClass(TransferPPtrToMonoObjectUnChecked(instanceID, flags), klass);
}

MonoObject* ReferenceOfFieldClass(MonoObject* object, MonoClass* klass)
{
    // Stored data may name an object of any class; a typed field never holds one of another.
    if (object == nullptr || klass == nullptr)
        return object;
    // The same class or a subclass passes. A field of a base class accepts a derived object, while
    // a field of the derived class gets null for a plain base object.
    MonoClass* objectClass = scripting_object_get_class(object);
    if (objectClass != klass && !scripting_class_is_subclass_of(objectClass, klass))
        return nullptr;
    return object;
}
