#pragma once

// The serialized fields of a script's managed instance, moved by the script class's cached command
// queues for every transfer function, in place in managed memory (the collector does not move
// objects).

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <cstddef>

struct MonoScriptCache;
struct CachedSerializationData;
struct SerializationCommand;
template <class T, size_t Align> class dynamic_array;
typedef dynamic_array<SerializationCommand, 16> SerializationCommandArray;
struct TransferRequestSignature;

// Transfers every serialized field of instance (of class klass) through transfer; the cache may be
// null, and then the queue is built for this call. Instantiated for StreamedBinaryRead<false>,
// StreamedBinaryRead<true>, StreamedBinaryWrite<false>, SafeBinaryRead, ProxyTransfer and
// RemapPPtrTransfer.
template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache);

// The cached queue of the signature (all five cached queues are built and published on the first
// request), or null without a cache or for an uncached signature. depthLimitReported seeds the
// builders and receives their final value.
const SerializationCommandArray* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthLimitReported);

// Frees a script class's queues; null is allowed.
void DeleteCachedSerializationData(CachedSerializationData* data);

// Fills the script component's and the script cache's serialization slots, and finds the runtime's
// list layout; called once the managed runtime has started.
void RegisterManagedObjectSerialization();
