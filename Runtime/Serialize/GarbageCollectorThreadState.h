#pragma once

// The unused-asset collection: a mark and sweep over the instance-ID map. Scene components,
// objects kept loaded by hide flag 32 and the managers are roots; marking follows references
// (fast paths for common classes, the remapping pass otherwise) and, when asked, what managed
// code reaches from statics and script components. Unmarked objects are destroyed in batches.
// Main thread.

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct GarbageCollectorThreadState;

// One live object: pointer plus a flag word (class ID in the low 29 bits).
struct GarbageCollectorEntry
{
    Object* object;
    UInt32 flags;
};

enum
{
    kGCClassIDMask = 0x1FFFFFFF,
    kGCMarked = 0x20000000,
    kGCPersistent = 0x40000000,
    kGCKeepLoaded = 0x80000000,
};

class GarbageCollectorMapping; // instance ID -> entry index of the not-yet-marked entries

struct GarbageCollectorState
{
    dynamic_array<GarbageCollectorEntry> entries;
    dynamic_array<UInt32> rootStack; // entry indices whose references are still to be followed
    int rootCounter;                  // roots left to take, decremented atomically
    GarbageCollectorMapping* mapping;
    bool useManagedRoots;

    GarbageCollectorState();
    ~GarbageCollectorState();
};

// Marks every reference the remapping pass visits.
class GenericSlowGarbageCollector : public InstanceIDRemapFunctor
{
  public:
    explicit GenericSlowGarbageCollector(GarbageCollectorThreadState& state)
        : m_State(state)
    {
    }
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override;

  private:
    GarbageCollectorThreadState& m_State;
};

struct GarbageCollectorThreadState
{
    void* livenessState; // the managed walk's handle while managed roots are walked
    GarbageCollectorState* state;
    dynamic_array<UInt32> markStack;
    RemapPPtrTransfer transfer;
    GenericSlowGarbageCollector functor;

    explicit GarbageCollectorThreadState(GarbageCollectorState& owner);
};

// Maps the instance IDs of the entries not yet marked to their indices.
void CreateObjectMapping(GarbageCollectorState& state);
// The three mark functions: ignore 0, IDs outside the mapping and marked entries; otherwise mark
// and, unless the class is a leaf, queue for following.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state);
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state);
void MarkObjectAsRoot(Object const* object, GarbageCollectorThreadState& state);
void MarkDependencies(GarbageCollectorThreadState& state, UInt32 entryIndex);

// One complete collection.
void GarbageCollectSharedAssets(bool useManagedRoots);

// What the collection needs of the scripting host; filled by the host, null without one.
struct GarbageCollectorScriptingHooks
{
    // Starts a walk filtered by the engine's managed object class whose finds are marked on the
    // thread state (RegisterFilteredObjectCallback); null when there is none.
    void* (*livenessBegin)(int maxCount, GarbageCollectorThreadState& state);
    void (*livenessFromStatics)(void* handle);
    void (*livenessEnd)(void* handle);
    // A script component with managed roots: its script, its instance and its coroutines.
    void (*markScriptComponent)(Object& behaviour, GarbageCollectorThreadState& state);
    void (*willUnloadScriptableObject)(Object& behaviour);
};
inline GarbageCollectorScriptingHooks g_GarbageCollectorScriptingHooks = {};
// A material's shader and saved textures (Material::MarkDependencies); the shader library fills
// it when it installs its classes. Empty, a material's references are followed by its transfer.
inline void (*g_MarkMaterialDependencies)(Object& material, GarbageCollectorThreadState& state) = nullptr;
