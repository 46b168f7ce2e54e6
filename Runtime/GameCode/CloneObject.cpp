/*
 * Copies objects in three stages that share one table of source and clone instance IDs. Collecting
 * produces an empty clone for each source object under the creation lock, copies game objects and
 * transforms directly, and sorts the table. Each remaining object's state is then written to
 * memory, read into its clone, and has its references remapped through the table. Last, the clones
 * are named, optionally placed, and woken as one batch, so waking code meets clones whose state
 * and links are already set.
 */
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
enum
{
    // The reader of a copy also carries this bit; what it changes belongs to the serialization layer.
    kCloneReaderFlags = kTransferSkipObjectLinks | 0x10000000,
};

// References to source objects become references to their clones; all others stay.
class RemapFunctorTempRemapTable : public InstanceIDRemapFunctor
{
  public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& remap)
        : m_Remap(remap)
    {
    }
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        // Relies on the table being sorted, which CollectAndProduceClonedIsland does after its
        // last insertion.
        TempRemapTable::const_iterator it = m_Remap.find(oldInstanceID);
        return it == m_Remap.end() ? oldInstanceID : it->second;
    }

  private:
    // Held by reference, so the table must outlive the functor.
    const TempRemapTable& m_Remap;
};

// The caller must hold the creation lock, as the flag given to Produce states. The script data is
// attached here, before CloneObjectImpl transfers any state into the clone. Null when the object
// cannot be produced.
Object* ProduceCloneLockHeld(Object& object)
{
    Object* clone = Object::Produce(object.GetClassID(), 0, kMemBaseObject, kObjectCreationLockHeld);
    if (clone != nullptr && Object::IsDerivedFromClassID(object.GetClassID(), kScriptComponentClassID) &&
        g_ScriptingHostHooks.setScriptingDataFrom != nullptr)
        g_ScriptingHostHooks.setScriptingDataFrom(*clone, object);
    return clone;
}

// Returns the clone of source itself, not yet renamed or woken. For a component the whole game
// object is copied, but the component's clone is returned.
Object* CloneObjectImpl(Object& source, TempRemapTable& remap)
{
    // Every clone must exist before any reference is remapped, since an object may refer to one
    // that comes later in the table.
    CollectAndProduceClonedIsland(source, remap);

    // One block writer serves every object: its blocks are reused from one object to the next.
    BlockMemoryCacheWriter blockWriter(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(remap);
    RemapPPtrTransfer remapTransfer(kTransferSkipObjectLinks, true);
    remapTransfer.SetGenerateIDFunctor(&functor);

    // Only the exact classes GameObject and Transform are skipped below; a rect transform has its
    // own class ID and goes through the transfer like other components.
    for (TempRemapTable::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        Object* original = PPtr<Object>(it->first); // loaded when it is not in memory
        if (original == nullptr)
            continue;
        // Their state was built while collecting.
        if (original->GetClassID() == kGameObjectClassID || original->GetClassID() == kTransformClassID)
            continue;
        Object* clone = Object::IDToPointer(it->second);
        if (clone == nullptr)
            continue;

        StreamedBinaryWrite<false> writer;
        CachedWriter& writeCache = writer.Init(kTransferSkipObjectLinks, BuildTargetSelection::NoTarget());
        writeCache.InitWrite(blockWriter); // from position 0
        original->VirtualRedirectTransfer(writer);
        if (!writeCache.CompleteWriting())
        {
            AssertString("CloneObjectImpl: the state could not be written to memory; the clone keeps "
                         "its defaults");
            // The clone stays in the table, so it is still woken with the others.
            continue;
        }

        // The reading has to finish within this round, because the next object is written over the
        // same blocks.
        MemoryCacherReadBlocks blocks(blockWriter.GetCacheBlocks(), blockWriter.GetFileLength(),
                                      blockWriter.GetCacheSize());
        StreamedBinaryRead<false> reader;
        CachedReader& readCache = reader.Init(kCloneReaderFlags, nullptr, clone->GetMemoryLabel());
        // The range ends at the writer's position, so bytes left in the blocks by a longer,
        // earlier object are not read.
        readCache.InitRead(blocks, 0, writeCache.GetPosition());
        clone->VirtualRedirectTransfer(reader);
        readCache.End();

        // Must follow the read, which has just given the clone the source's own references. With a
        // table of 10 to 50, a reference to 10 becomes 50, while one to 99 stays 99.
        clone->VirtualRedirectTransfer(remapTransfer);
    }

    // There is no entry when the source could not be produced, even if other objects of its
    // hierarchy were.
    TempRemapTable::const_iterator found = remap.find(source.GetInstanceID());
    if (found == remap.end())
        return nullptr;
    return PPtr<Object>(found->second);
}

void AppendCloneSuffix(Object& clone)
{
    // The suffix is added each time, so a copy of "A(Clone)" is named "A(Clone)(Clone)".
    const std::string name = std::string(clone.GetName()) + "(Clone)";
    clone.SetName(name.c_str());
}

Transform* CloneTransformOf(Object& clone)
{
    GameObject* go = nullptr;
    if (clone.GetClassID() == kGameObjectClassID)
        go = static_cast<GameObject*>(&clone);
    else if (Object::IsDerivedFromClassID(clone.GetClassID(), Component::GetClassIDStatic()))
        go = static_cast<Component&>(clone).GetGameObjectPtr();
    return go ? go->QueryComponentTransform<Transform>() : nullptr;
}
} // namespace

// A component leads to its game object, and the copy starts there: descendants are included,
// ancestors are not. A component without a game object is copied alone.
void CollectAndProduceClonedIsland(Object& source, TempRemapTable& remap)
{
    remap.reserve(64);

    GameObject* root = nullptr;
    if (source.GetClassID() == kGameObjectClassID)
        root = static_cast<GameObject*>(&source);
    else if (Object::IsDerivedFromClassID(source.GetClassID(), Component::GetClassIDStatic()))
        root = static_cast<Component&>(source).GetGameObjectPtr();

    // One lock spans the whole walk, because the functions below produce objects on the promise
    // that it is held.
    LockObjectCreation();
    if (root != nullptr)
        CollectAndProduceGameObjectHierarchy(*root, root->QueryComponentTransform<Transform>(), remap);
    else
        CollectAndProduceSingleObject(source, remap);
    UnlockObjectCreation();

    // Entries were appended in walking order; lookups by source ID are valid only from here on.
    remap.sort();
}

// Copies depth first: the game object, its components, then each child by recursion. A null result
// may still leave a clone in the table, as when transform is null; the caller then just does not
// parent it.
Transform* CollectAndProduceGameObjectHierarchy(GameObject& go, Transform* transform, TempRemapTable& remap)
{
    GameObject* clone = static_cast<GameObject*>(
        Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kObjectCreationLockHeld));
    if (clone == nullptr)
    {
        AssertString("CollectAndProduceGameObjectHierarchy: the game object could not be produced");
        return nullptr;
    }
    remap.push_unsorted(go.GetInstanceID(), clone->GetInstanceID());
    go.CopyProperties(*clone);

    clone->GetComponentContainerInternal().reserve((size_t)go.GetComponentCount());
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Object* componentClone = ProduceCloneLockHeld(*component);
        if (componentClone == nullptr)
        {
            AssertString("CollectAndProduceGameObjectHierarchy: a component could not be produced");
            continue;
        }
        GameObject::AddComponentInternal(*clone, *static_cast<Component*>(componentClone));
        remap.push_unsorted(component->GetInstanceID(), componentClone->GetInstanceID());
    }

    if (transform == nullptr)
        return nullptr;

    // The component loop has already produced the transform's clone, so it is looked up here
    // rather than created.
    Transform* cloneTransform = clone->QueryComponentTransform<Transform>();
    if (cloneTransform == nullptr)
        return nullptr;
    cloneTransform->CopyTRSNoNotification(*transform);
    cloneTransform->GetChildrenInternal().reserve((size_t)transform->GetChildrenCount());
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform& child = transform->GetChild(i);
        GameObject* childGO = child.GetGameObjectPtr();
        if (childGO == nullptr)
            continue;
        if (Transform* childClone = CollectAndProduceGameObjectHierarchy(*childGO, &child, remap))
            childClone->SetParentInternal(cloneTransform); // appends: children keep their order
    }
    return cloneTransform;
}

void CollectAndProduceSingleObject(Object& object, TempRemapTable& remap)
{
    Object* clone = ProduceCloneLockHeld(object);
    if (clone == nullptr)
    {
        AssertString("CollectAndProduceSingleObject: the object could not be produced");
        return;
    }
    remap.push_unsorted(object.GetInstanceID(), clone->GetInstanceID());
}

// Takes the lock itself, unlike the collecting functions, and neither copies serialized state nor
// wakes the object.
Object* ProduceClone(Object& object)
{
    LockObjectCreation();
    Object* clone = ProduceCloneLockHeld(object);
    UnlockObjectCreation();
    return clone;
}

Object* CloneObject(Object& source)
{
    TempRemapTable remap(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, remap);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    // Runs even when the result is null, so that clones which were produced are still woken.
    AwakeAndActivateClonedObjects(remap);
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          TempRemapTable& remap)
{
    Object* clone = CloneObjectImpl(source, remap);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = CloneTransformOf(*clone);
    AppendCloneSuffix(*clone);
    if (transform != nullptr)
    {
        // Done before placing, so that nothing in this early wake can override the position and
        // rotation set below.
        if (transform->GetClassID() == kRectTransformClassID)
            transform->AwakeFromLoad(kAwakeFromLoadDefault);
        transform->SetPosition(position);
        transform->SetRotationSafe(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable remap(kMemTempAlloc);
    Object* clone = InstantiateObject(source, position, rotation, remap);
    AwakeAndActivateClonedObjects(remap);
    return clone;
}

void AwakeAndActivateClonedObjects(const TempRemapTable& remap)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve((unsigned)remap.size());
    for (TempRemapTable::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        // The caller may have destroyed clones since the table was filled; their IDs find nothing
        // and are skipped.
        Object* clone = Object::IDToPointer(it->second);
        if (clone == nullptr)
            continue;
        // Drops hide flags that came over with the source's state.
        clone->SetHideFlags(0);
        queue.Add(*clone, nullptr, false, kAwakeFromLoadInvalid);
    }
    // Waking starts only after the whole set is queued, not object by object.
    queue.AwakeFromLoad(kAwakeFromLoadCreatedFromCode, false);
}
