#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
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
    const size_t end = cache.End();
    if (end > data.size() || reader.HasFailed())
        ErrorString("Error while reading serialized data.");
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
    data.insert(data.end(), (const UInt8*)text.c_str(), (const UInt8*)text.c_str() + text.size() + 1);
}

bool ReadString(std::string& text, const UInt8*& cursor, const UInt8* end)
{
    const UInt8* zero = cursor < end ? (const UInt8*)memchr(cursor, 0, (size_t)(end - cursor)) : nullptr;
    const UInt8* stop = zero != nullptr ? zero : end;
    text.assign((const char*)cursor, (size_t)(stop - cursor));
    cursor = zero != nullptr ? zero + 1 : end;
    return zero != nullptr;
}
