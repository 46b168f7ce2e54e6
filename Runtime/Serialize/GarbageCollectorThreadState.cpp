/*
 * Finds loaded objects that nothing in use refers to and deletes them by mark and sweep.
 * GarbageCollectSharedAssets lists the live objects as entries, marks the roots, maps the IDs of
 * the unmarked rest to their entry indexes and then follows references. The class cases in
 * MarkDependencies and the generic transfer both lead to EntryToMark, which marks an entry once
 * and lets its caller queue it on a stack. Entries still unmarked at the end are deleted. Entries
 * must keep their places once their indexes are on a stack or in the mapping.
 */
#include "Runtime/Utilities/ReadAhead.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDToObjectPtrHashMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>

namespace
{
enum
{
    kDontUnloadUnusedAsset = 32, // the hide flag that keeps an object loaded
};

// Marked, never followed: their references keep nothing loaded.
bool IsLeafClass(UInt32 classID)
{
    switch (classID)
    {
    case 27:  // Texture
    case 28:  // Texture2D
    case 43:  // Mesh
    case 78:  // TagManager
    case 84:  // RenderTexture
    case 89:  // Cubemap
    case 115: // MonoScript
    case 117: // Texture3D
    case 142: // AssetBundle
    case 147: // ResourceManager
    case 149: // NetworkManager
    case 150: // PreloadData
    case 158: // WebCamTexture
    case 171: // SparseTexture
        return true;
    default:
        return false;
    }
}

const int kPrefetchRoots = 8;
const int kPrefetchRootLines = 4; // a renderer's references lie past its first lines

double Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}
} // namespace

// Maps the instance ID of each candidate, an object not marked as a root, to its index in the
// entries. BuildFilter has to run after the inserts: with a filter in place, MayHold could turn
// away an ID inserted later.
class GarbageCollectorMapping
    : public google::dense_hash_map<int, UInt32, InstanceIDHashFunctor, std::equal_to<int>,
                                    labelled_stl_allocator<std::pair<const int, UInt32>, kMemTempAllocId>>
{
  public:
    explicit GarbageCollectorMapping(size_t expected)
        : dense_hash_map(expected)
        , m_Filter(kMemTempAlloc)
    {
        // dense_hash_map needs its empty key before the first insert and its deleted key before
        // any erase; neither value can serve as an object's ID here.
        set_empty_key(kInstanceIDMapEmptyKey);
        set_deleted_key(kInstanceIDMapDeletedKey);
    }

    // The table is sized by all the entries, but after the roots are marked it holds only the
    // candidates, usually few: a bit per hash of the candidates' IDs, small enough to stay in the
    // cache, answers most look-ups of the references to scene objects without touching the table.
    // Left out when the candidates are too many for it to stay small.
    void BuildFilter(const dynamic_array<GarbageCollectorEntry>& entries)
    {
        size_t candidates = 0;
        for (const GarbageCollectorEntry& entry : entries)
            candidates += (entry.flags & kGCMarked) == 0 ? 1 : 0;
        size_t bits = kMinFilterBits;
        // Each candidate gets at least 16 bits, so at most one bit in 16 is set. 1000 candidates
        // need 16000 bits and get 16384, or 256 words; above 131072 candidates the size passes the
        // limit, the filter stays empty and MayHold answers true for every ID.
        while (bits < candidates * 16 && bits <= kMaxFilterBits)
            bits *= 2;
        if (bits > kMaxFilterBits)
            return;
        m_Filter.resize_initialized(bits / 64, 0);
        m_FilterMask = (UInt32)bits - 1;
        for (const GarbageCollectorEntry& entry : entries)
            if ((entry.flags & kGCMarked) == 0)
            {
                const UInt32 bit = FilterBit(entry.object->GetInstanceID());
                m_Filter[bit / 64] |= (UInt64)1 << (bit % 64);
            }
    }

    // False only for an ID the mapping cannot hold.
    bool MayHold(int instanceID) const
    {
        if (m_Filter.empty())
            return true;
        const UInt32 bit = FilterBit(instanceID);
        return (m_Filter[bit / 64] >> (bit % 64)) & 1;
    }

  private:
    static const size_t kMinFilterBits = 4096;
    static const size_t kMaxFilterBits = 1 << 21; // 256 KiB

    // The hash's upper bits: the table takes its lower ones.
    UInt32 FilterBit(int instanceID) const
    {
        const UInt32 hash = (UInt32)InstanceIDHashFunctor()(instanceID);
        // A rotation right by 11, so the mask picks bits from 11 upward. The largest filter has
        // 2^21 bits and takes exactly hash bits 11 to 31.
        return ((hash >> 11) | (hash << 21)) & m_FilterMask;
    }

    dynamic_array<UInt64> m_Filter;
    UInt32 m_FilterMask = 0;
};

GarbageCollectorState::GarbageCollectorState()
    : entries(kMemTempAlloc)
    , rootStack(kMemDynamicArray)
    , rootCounter(0)
    , mapping(nullptr)
    , useManagedRoots(false)
{
}

GarbageCollectorState::~GarbageCollectorState()
{
    delete mapping;
}

GarbageCollectorThreadState::GarbageCollectorThreadState(GarbageCollectorState& owner)
    : livenessState(nullptr)
    , state(&owner)
    , markStack(kMemDynamicArray)
    , transfer(kTransferDependencyWalk | kTransferForLayoutComparison, false)
    , functor(*this)
{
    // References met by the transfer reach the functor, which marks them for this thread state.
    // The transfer keeps a pointer to a member, so this object has to stay where it was built.
    transfer.SetGenerateIDFunctor(&functor);
}

namespace
{
// The entry to mark, or -1.
SInt64 EntryToMark(int instanceID, GarbageCollectorState& state)
{
    if (instanceID == 0 || state.mapping == nullptr || !state.mapping->MayHold(instanceID))
        return -1;
    GarbageCollectorMapping::const_iterator it = state.mapping->find(instanceID);
    if (it == state.mapping->end())
        return -1;
    GarbageCollectorEntry& entry = state.entries[it->second];
    if (entry.flags & kGCMarked)
        return -1;
    // Marked before it is queued, so an entry is queued at most once and circular references come
    // to an end. A leaf is marked too and so kept, but -1 keeps it off the stack.
    entry.flags |= kGCMarked;
    return IsLeafClass(entry.flags & kGCClassIDMask) ? -1 : (SInt64)it->second;
}

void MarkGameObjectAndComponents(GarbageCollectorThreadState& state, Object& object, UInt32 flags)
{
    // Scene objects need nothing here: their GameObjects and Transforms were taken out of the
    // entries, and the components attached to them are roots already.
    if ((flags & kGCPersistent) != 0)
        static_cast<Orvex::Component&>(object).MarkGameObjectAndComponentDependencies(state);
}
} // namespace

// Runs once removals are done and the roots are marked, since it stores entry indexes and takes
// only unmarked entries. BuildFilter uses the same test, so every ID inserted here has its bit
// set.
void CreateObjectMapping(GarbageCollectorState& state)
{
    delete state.mapping;
    state.mapping = new GarbageCollectorMapping(state.entries.size() * 2);
    for (size_t i = 0; i < state.entries.size(); ++i)
        if ((state.entries[i].flags & kGCMarked) == 0)
            state.mapping->insert(std::make_pair(state.entries[i].object->GetInstanceID(), (UInt32)i));
    state.mapping->BuildFilter(state.entries);
}

// Meant for the time before the root loop: rootCounter takes the size of rootStack once, so a root
// pushed later would not be visited.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state)
{
    const SInt64 index = EntryToMark(instanceID, state);
    if (index >= 0)
        state.rootStack.push_back((UInt32)index);
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state)
{
    const SInt64 index = EntryToMark(instanceID, *state.state);
    if (index >= 0)
        state.markStack.push_back((UInt32)index);
}

void MarkObjectAsRoot(Object const* object, GarbageCollectorThreadState& state)
{
    if (object != nullptr)
        MarkInstanceIDAsRoot(object->GetInstanceID(), state);
}

int GenericSlowGarbageCollector::GenerateInstanceID(int instanceID, TransferMetaFlags)
{
    MarkInstanceIDAsRoot(instanceID, m_State);
    return instanceID;
}

// Follows the references of one entry that is already marked. Cases that return have dealt with
// the object themselves; cases that break go on to the transfer at the end, which reports
// references through the functor.
void MarkDependencies(GarbageCollectorThreadState& state, UInt32 entryIndex)
{
    const GarbageCollectorEntry entry = state.state->entries[entryIndex];
    Object& object = *entry.object;
    const bool persistent = (entry.flags & kGCPersistent) != 0;
    switch (entry.flags & kGCClassIDMask)
    {
    case kGameObjectClassID:
        if (persistent)
            static_cast<Orvex::GameObject&>(object).MarkGameObjectAndComponentDependencies(state);
        return;
    case kTransformClassID:
    {
        Transform& transform = static_cast<Transform&>(object);
        MarkGameObjectAndComponents(state, object, entry.flags);
        // Children and parent are both marked, so one persistent Transform leads step by step to
        // the rest of its hierarchy.
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            MarkObjectAsRoot(&transform.GetChild(i), state);
        MarkObjectAsRoot(transform.GetParent(), state);
        return;
    }
    case kMaterialClassID:
        if (g_MarkMaterialDependencies != nullptr)
        {
            g_MarkMaterialDependencies(object, state);
            return;
        }
        break;
    case kMeshRendererClassID:
    case kMeshFilterClassID:
    case kBoxColliderClassID:
    case kMeshColliderClassID:
    case kAnimatorClassID:
        // Their own references are followed by their transfer until those classes carry them.
        MarkGameObjectAndComponents(state, object, entry.flags);
        break;
    case kScriptComponentClassID:
        if (state.state->useManagedRoots && g_GarbageCollectorScriptingHooks.markScriptComponent != nullptr)
        {
            MarkGameObjectAndComponents(state, object, entry.flags);
            g_GarbageCollectorScriptingHooks.markScriptComponent(object, state);
            return;
        }
        break;
    default:
        break;
    }
    object.VirtualRedirectTransfer(state.transfer);
}

void GarbageCollectSharedAssets(bool useManagedRoots)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const GarbageCollectorScriptingHooks& hooks = g_GarbageCollectorScriptingHooks;
    GarbageCollectorState state;
    state.useManagedRoots = useManagedRoots;

    // 1. One entry per live object.
    InstanceIdToObjectPtrHashMap& map = *Object::ms_IDToPointer;
    state.entries.reserve(map.size());
    map.ForEachObject(
        [&state](Object* object)
        {
            UInt32 flags = (UInt32)object->GetClassID() & kGCClassIDMask;
            if (object->IsPersistent())
                flags |= kGCPersistent;
            if (object->GetHideFlags() & kDontUnloadUnusedAsset)
                flags |= kGCKeepLoaded;
            state.entries.push_back(GarbageCollectorEntry{object, flags});
        });
    const size_t objectCountBefore = map.size();

    // 2. Roots; a removed entry is replaced by the last one, examined next.
    for (size_t i = 0; i < state.entries.size();)
    {
        GarbageCollectorEntry& entry = state.entries[i];
        const int classID = (int)(entry.flags & kGCClassIDMask);
        const bool persistent = (entry.flags & kGCPersistent) != 0;
        const bool keep = (entry.flags & kGCKeepLoaded) != 0;
        // A scene script component with no GameObject and no keep flag becomes a candidate,
        // deleted unless something marks it, while one on a GameObject is a root. Persistent
        // objects other than asset bundles are roots only by the flag.
        bool remove = false;
        bool root = false;
        // Scene GameObjects and Transforms leave the list, so they are neither followed nor
        // deleted by the sweep. This test stands ahead of the general component test.
        if (!persistent && (classID == kGameObjectClassID || classID == kTransformClassID))
            remove = true;
        else if (!persistent && classID == kScriptComponentClassID)
            root = static_cast<Orvex::Component*>(entry.object)->GetGameObjectPtr() != nullptr || keep;
        else if (!persistent && Object::IsDerivedFromClassID(classID, kComponentClassID))
            root = true;
        else if (classID == kAssetBundleClassID)
            remove = true;
        else
            root = keep;
        if (remove)
        {
            // With entries A, B, C, D and B removed, D moves to index 1 and is looked at next, as
            // i does not advance. Indexes already on rootStack lie below i and stay valid.
            entry = state.entries.back();
            state.entries.pop_back();
            continue;
        }
        if (root)
        {
            entry.flags |= kGCMarked;
            if (!IsLeafClass((UInt32)classID))
                state.rootStack.push_back((UInt32)i);
        }
        ++i;
    }
    const Clock::time_point found = Clock::now();

    // 3.
    CreateObjectMapping(state);
    const Clock::time_point mapped = Clock::now();

    // 4. Managers.
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        if (Object* manager = GetManagerFromContext(slot))
            MarkInstanceIDAsRoot(manager->GetInstanceID(), state);

    GarbageCollectorThreadState thread(state);
    // An entry is pushed at most once, so this capacity is enough for the whole marking. The
    // pushes then need no memory while allocations are disallowed below.
    thread.markStack.reserve(state.entries.size());

    // 5. What managed code reaches from static fields.
    if (useManagedRoots && hooks.livenessBegin != nullptr)
    {
        thread.livenessState = hooks.livenessBegin((int)state.entries.size(), thread);
        if (thread.livenessState != nullptr)
        {
            // Stays in force through the whole marking loop, so nothing there may allocate on this
            // thread.
            GetMemoryManager().DisallowAllocationsOnThisThread();
            hooks.livenessFromStatics(thread.livenessState);
        }
    }

    // 6. Roots from the last pushed to the first, each followed by the thread's own stack.
    state.rootCounter = (int)state.rootStack.size();
    for (;;)
    {
        // Subtracts first and answers the new value: 3 roots give 2, 1, 0 and then -1.
        const int index = __atomic_sub_fetch(&state.rootCounter, 1, __ATOMIC_SEQ_CST);
        // The roots lie in the map's order, which is no order of their addresses: the object a few
        // roots on is asked for ahead.
        if (index >= kPrefetchRoots)
        {
            // With 20 roots the first pass takes index 19 and asks for the first 256 bytes of root
            // 11.
            FetchBytes(state.entries[state.rootStack[(size_t)(index - kPrefetchRoots)]].object,
                       kPrefetchRootLines * 64);
        }
        if (index >= 0)
            MarkDependencies(thread, state.rootStack[(size_t)index]);
        // Runs at index -1 as well, so entries queued by the static-field walk are followed even
        // when there are no roots.
        while (!thread.markStack.empty())
        {
            const UInt32 next = thread.markStack.back();
            thread.markStack.pop_back();
            MarkDependencies(thread, next);
        }
        if (index < 0)
            break;
    }

    // 7.
    if (thread.livenessState != nullptr)
    {
        // Allocation is allowed again before livenessEnd and before the arrays of the sweep, which
        // need memory.
        GetMemoryManager().ReallowAllocationsOnThisThread();
        hooks.livenessEnd(thread.livenessState);
        thread.livenessState = nullptr;
    }
    const Clock::time_point marked = Clock::now();

    // 8.
    if (map.size() != objectCountBefore)
        ErrorString(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
            "crashes.");

    // 9. Sweep; script objects are told first.
    dynamic_array<int> unused(kMemTempAlloc);
    dynamic_array<int> scripts(kMemTempAlloc);
    for (const GarbageCollectorEntry& entry : state.entries)
    {
        if (entry.flags & kGCMarked)
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if ((entry.flags & kGCClassIDMask) == kScriptComponentClassID)
            scripts.push_back(entry.object->GetInstanceID());
    }
    // All script objects are told before any unused object is deleted. Each is looked up again by
    // its ID, so one that went away during an earlier hook call is passed over instead of being
    // reached through a stale pointer.
    for (int instanceID : scripts)
        if (Object* object = Object::IDToPointer(instanceID))
            if (hooks.willUnloadScriptableObject != nullptr)
                hooks.willUnloadScriptableObject(*object);
    BatchDeleteObjectInternal(unused.data(), (int)unused.size());
    const Clock::time_point deleted = Clock::now();

    // 10.
    printf_console("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   (int)(objectCountBefore - map.size()), (int)map.size());
    // Each phase starts where the last one ended, so the four times add up to the total, apart
    // from rounding. MarkObjects also covers the managers and the static fields.
    printf_console("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                   "DeleteObjects: %f ms)\n\n",
                   Milliseconds(start, deleted), Milliseconds(start, found), Milliseconds(found, mapped),
                   Milliseconds(mapped, marked), Milliseconds(marked, deleted));
}
