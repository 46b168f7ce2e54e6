#pragma once

// What the script component and the script cache ask of the managed-object serialization, which
// builds on this library: transferring a script instance's serialized fields for each transfer
// function, and freeing a script class's cached command queues. The serialization fills the
// slots when it is registered; without it the fields are not transferred.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

template <bool kSwap> class StreamedBinaryRead;
template <bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
struct MonoScriptCache;
struct CachedSerializationData;

struct ScriptSerializationHooks
{
    void (*streamedRead)(StreamedBinaryRead<false>&, MonoObject*, MonoClass*, const MonoScriptCache*);
    void (*streamedReadSwapped)(StreamedBinaryRead<true>&, MonoObject*, MonoClass*, const MonoScriptCache*);
    void (*streamedWrite)(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*, const MonoScriptCache*);
    void (*safeRead)(SafeBinaryRead&, MonoObject*, MonoClass*, const MonoScriptCache*);
    void (*proxy)(ProxyTransfer&, MonoObject*, MonoClass*, const MonoScriptCache*);
    void (*remap)(RemapPPtrTransfer&, MonoObject*, MonoClass*, const MonoScriptCache*);
    void (*deleteCachedSerializationData)(CachedSerializationData*);
};

inline ScriptSerializationHooks g_ScriptSerializationHooks = {};

// The serialized fields of instance through transfer, when the serialization is registered.
#define ORVEX_SCRIPT_SERIALIZATION_ENTRY(Transfer, slot)                                                     \
    inline void TransferScriptData(Transfer& transfer, MonoObject* instance, MonoClass* klass,               \
                                   const MonoScriptCache* cache)                                             \
    {                                                                                                        \
        if (g_ScriptSerializationHooks.slot != nullptr)                                                      \
            g_ScriptSerializationHooks.slot(transfer, instance, klass, cache);                               \
    }
ORVEX_SCRIPT_SERIALIZATION_ENTRY(StreamedBinaryRead<false>, streamedRead)
ORVEX_SCRIPT_SERIALIZATION_ENTRY(StreamedBinaryRead<true>, streamedReadSwapped)
ORVEX_SCRIPT_SERIALIZATION_ENTRY(StreamedBinaryWrite<false>, streamedWrite)
ORVEX_SCRIPT_SERIALIZATION_ENTRY(SafeBinaryRead, safeRead)
ORVEX_SCRIPT_SERIALIZATION_ENTRY(ProxyTransfer, proxy)
ORVEX_SCRIPT_SERIALIZATION_ENTRY(RemapPPtrTransfer, remap)
#undef ORVEX_SCRIPT_SERIALIZATION_ENTRY

// The managed value of an engine-object field while script data is read: null for ID 0, for an
// object that cannot be had, and for one whose class is not klass or derived from it.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, void* nullWrapper, int flags);
// object when it may be stored in a field of klass (its class or derived; any class for a null klass).
MonoObject* ReferenceOfFieldClass(MonoObject* object, MonoClass* klass);
