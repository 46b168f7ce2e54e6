/*
 * Runs an object's own Transfer with different transfer kinds, so one description of the fields
 * yields a type tree, a byte stream or the set of instance IDs reachable from it. Copying chains
 * these steps: check the layouts, write the source to a temporary buffer, read that into the
 * destination, then wake it. Problems in the object functions are reported through ErrorString,
 * not as a result. The two string helpers at the end are a pair over zero-terminated text.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>
#include <vector>

void GenerateTypeTree(Object& object, TypeTree& tree, int flags)
{
    tree = TypeTree();
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    ProxyTransfer proxy(tree, flags, &object, rtti != nullptr ? rtti->size : 0);
    object.VirtualRedirectTransfer(proxy);
}

void WriteObjectToVector(Object& object, dynamic_array<UInt8, 16>* output, int flags)
{
    output->clear_dealloc();
    MemoryCacheWriter memoryCache(*output);
    StreamedBinaryWrite<false> writer;
    CachedWriter& cache = writer.Init(flags, BuildTargetSelection::NoTarget());
    cache.InitWrite(memoryCache);
    object.VirtualRedirectTransfer(writer);
    // Writing has to be completed before the position is compared with the array size.
    const bool completed = cache.CompleteWriting();
    if (!completed || cache.GetPosition() != output->size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object* object, const dynamic_array<UInt8, 16>& data, int flags)
{
    MemoryCacheReader memoryCache(data);
    StreamedBinaryRead<false> reader;
    CachedReader& cache = reader.Init(flags, nullptr, object->GetMemoryLabel());
    cache.InitRead(memoryCache, 0, data.size());
    object->VirtualRedirectTransfer(reader);
    // There is no rollback: fields read before a failure keep their new values. Waking the object
    // is the caller's step.
    const size_t end = cache.End();
    if (end > data.size() || reader.HasFailed())
        ErrorString("Error while reading serialized data.");
}

void CompletedReadObjectFromVector(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kAwakeFromLoadDefault);
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    // Script components' layouts follow their script classes.
    if (source.GetNeedsPerObjectTypeTree())
    {
        // Both trees use the same flags as the copy below, so they describe exactly the layout
        // that will be written and read.
        TypeTree sourceTree;
        TypeTree destinationTree;
        GenerateTypeTree(source, sourceTree, kTransferSkipObjectLinks);
        GenerateTypeTree(destination, destinationTree, kTransferSkipObjectLinks);
        if (!IsStreamedBinaryCompatible(sourceTree.Root(), destinationTree.Root()))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<UInt8> buffer(kMemTempAlloc);
    WriteObjectToVector(source, &buffer, kTransferSkipObjectLinks);
    ReadObjectFromVector(&destination, buffer, kTransferSkipObjectLinks);
    destination.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

namespace
{
Object* FindOrLoad(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object;
}
} // namespace

// Follows only hierarchy links; every object is visited once, which also ends cycles.
class IDCollectorFunctor : public InstanceIDRemapFunctor
{
  public:
    explicit IDCollectorFunctor(std::set<int>* collection)
        : m_IDs(collection)
    {
    }

    // Returns the ID it was given on every path, so this walk through a remapping transfer
    // collects references without changing them. IDs that cannot be resolved to an object are not
    // collected.
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override
    {
        if ((metaFlags & kMetaHierarchyLink) == 0 || instanceID == 0)
            return instanceID;
        Object* object = FindOrLoad(instanceID);
        if (object == nullptr)
            return instanceID;
        // Inserting before descending is what ends cycles: with A linking to B and B back to A,
        // the second visit to A finds its ID present and stops.
        if (!m_IDs->insert(instanceID).second)
            return instanceID;
        RemapPPtrTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
        return instanceID;
    }

  private:
    std::set<int>* m_IDs;
};

void CollectPPtrs(Object& object, std::set<int>* collection)
{
    // The start object goes through the functor like any link, so it is collected too. IDs already
    // in the set count as visited, and nothing is followed from them.
    IDCollectorFunctor collector(collection);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaHierarchyLink);
}

void CollectPPtrs(Object& object, std::vector<Object*>& collection)
{
    std::set<int> ids;
    CollectPPtrs(object, &ids);
    for (int instanceID : ids)
    {
        if (instanceID == 0)
            continue;
        if (Object* found = FindOrLoad(instanceID))
            collection.push_back(found);
    }
}

void RegisterAllowNameConversionInDerivedTypes(const char* typeName, const char* oldName, const char* newName)
{
    std::vector<int> derived;
    Object::FindAllDerivedClasses(Object::StringToClassID(typeName), &derived, true);
    for (int classID : derived)
        RegisterAllowNameConversion(Object::ClassIDToString(classID).c_str(), oldName, newName);
}

void WriteString(const std::string& text, dynamic_array<UInt8, 16>& data)
{
    // The extra byte is the terminator from c_str(): "ab" appends three bytes. A zero inside the
    // text would end it early in ReadString.
    data.insert(data.end(), (const UInt8*)text.c_str(), (const UInt8*)text.c_str() + text.size() + 1);
}

bool ReadString(std::string& text, const UInt8*& cursor, const UInt8* end)
{
    // Requires cursor <= end. For the bytes a, b, 0, c the first call gives "ab" and true, the
    // second "c" and false with the cursor at end; a further call gives an empty text and false.
    const UInt8* zero = cursor < end ? (const UInt8*)memchr(cursor, 0, (size_t)(end - cursor)) : nullptr;
    const UInt8* stop = zero != nullptr ? zero : end;
    text.assign((const char*)cursor, (size_t)(stop - cursor));
    cursor = zero != nullptr ? zero + 1 : end;
    return zero != nullptr;
}
