// libFuzzer target over serialized-file reading: the header, the metadata with its type trees,
// object table, script types and externals, then every object the file lists read into an object
// of its class. The input is read in place through 256-byte blocks that point into the fuzzer's
// own buffer, so any read past it is the sanitizer's to see.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
bool Silence(LogType, const char*, va_list)
{
    return false;
}

const size_t kBlockSize = 256;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Silence);
    BaseObjectManager::StaticInitialize();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    InitializeStdConverters();
    // One block held under each label a run allocates with, so that the allocators keep their
    // pools between runs instead of mapping and clearing fresh ones every time.
    for (int label = 0; label < kMemLabelCount; ++label)
        (void)ORVEX_MALLOC(MemLabelId(label), 4096);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: the reader's options; the rest is the file.
    const UInt8 mode = data[0];
    const UInt8* file = data + 1;
    const size_t fileSize = size - 1;
    std::vector<UInt8*> blocks;
    for (size_t offset = 0; offset < fileSize; offset += kBlockSize)
        blocks.push_back((UInt8*)file + offset);
    CacheReaderBase* source = ORVEX_NEW(MemoryCacherReadBlocks, kMemFile)(
        blocks.empty() ? nullptr : blocks.data(), fileSize, kBlockSize);
    const int options = (mode & 1) ? kTransferBuiltinResourcesFile : 0;
    SerializedFile* serialized = ORVEX_NEW(SerializedFile, kMemSerialization)();
    if (serialized->InitializeRead(source, ResourceImageGroup(), options, 0,
                                   (mode & 2) ? (SInt64)fileSize / 2 : -1))
    {
        dynamic_array<SInt64> ids(kMemTempAlloc);
        serialized->GetAllFileIDs(ids);
        for (SInt64 id : ids)
        {
            int classID = 0;
            LocalSerializedObjectIdentifier script;
            MemLabelId label = kMemBaseObject;
            if (!serialized->GetProduceData(id, classID, script, label))
                continue;
            Object* object = Object::Produce(classID, 0, label, kObjectCreationNormal);
            if (object == nullptr)
                continue;
            const TypeTree* oldType = nullptr;
            bool changed = false;
            serialized->ReadObject(id, kObjectCreationNormal, true, &oldType, &changed, *object);
            UnloadObject(object);
        }
    }
    serialized->Release();
    return 0;
}
