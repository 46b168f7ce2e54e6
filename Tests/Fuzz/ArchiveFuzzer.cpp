// libFuzzer target over archive files from outside: the header parser of both formats, then reads
// of every entry through the archive file system (stored, chunk and stream blocks, with the tests'
// run-length codec standing in for the codecs the player lacks), seeks and listings. Archives are
// mounted from the fuzzer's buffer in place.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/RunLengthTestCodec.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Archives whose uncompressed data is larger than this are parsed and listed but not read: a
// compressed chunk's whole uncompressed size is allocated when it is filled.
const UInt64 kMaxReadTotal = 1 << 18;
const UInt64 kMaxEntryRead = 1 << 16;

bool Silence(LogType, const char*, va_list)
{
    return false;
}

void ReadEntry(ArchiveFileSystem& system, const std::string& path, UInt64 size)
{
    FileAccessor file;
    if (!file.Open(FileSystemEntry(path.c_str(), &system), kReadPermission, kNoAutoBehavior))
        return;
    std::vector<UInt8> buffer((size_t)std::min(size, kMaxEntryRead) + 1);
    UInt64 read = 0;
    file.Read(buffer.size(), buffer.data(), &read);
    if (size > 3)
    {
        file.Seek((SInt64)(size / 3), kBeginning);
        file.Read(size / 2, buffer.data(), &read);
        file.Seek(1, kEnd);
        file.Read(1, buffer.data(), &read);
    }
    // Backwards, so stream blocks take a second window.
    file.Read(0, 16, buffer.data(), &read);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Silence);
    SetCodecFactoriesForTests(RunLengthTestCodec::CreateCompressor, RunLengthTestCodec::CreateDecompressor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One block kept in each label's pools, so a run does not create and release whole pools.
    static bool s_PoolsHeld = false;
    if (!s_PoolsHeld)
    {
        for (MemLabelId label : {kMemFile, kMemDynamicArray, kMemDefault, kMemString, kMemSTL, kMemNewDelete})
            for (size_t size : {64, 4096, 65536})
                ORVEX_MALLOC(label, size);
        s_PoolsHeld = true;
    }
    // Mounting from memory parses the header and lists the entries.
    {
        ArchiveFileSystem listing("archive:/");
        if (!listing.MountArchiveFromMemory(const_cast<uint8_t*>(data), size, false))
            return 0;
        dynamic_array<FileEntryInfo> children;
        listing.Enumerate("archive:/", &children, false, nullptr, kSkipDotNames);
        listing.UnmountArchiveFromMemory(const_cast<uint8_t*>(data));
    }

    // Reads go through a storage of our own, so the harness can skip archives whose blocks claim
    // more data than it wants to allocate.
    MemoryFileSystem memory("");
    memory.CreateFileFromData("input", const_cast<uint8_t*>(data), size, false);
    ArchiveFileSystemStorage* storage = ORVEX_NEW(ArchiveFileSystemStorage, kMemFile)();
    if (!storage->Initialize(FileSystemEntry("input", &memory)))
    {
        storage->Release();
        return 0;
    }
    const ArchiveFileSystemStorage::Header& header = storage->GetHeader();
    const UInt64 total = header.m_BlockCount > 0 ? header.m_BlockOffsets[header.m_BlockCount] : 0;
    ArchiveFileSystem system("archive:/");
    system.MountArchive(storage);
    dynamic_array<FileEntryInfo> entries;
    system.Enumerate("archive:/", &entries, true, nullptr, 0);
    if (total <= kMaxReadTotal)
    {
        for (const FileEntryInfo& entry : entries)
            ReadEntry(system, entry.path, FileSystemEntry(entry.path, &system).Size());
    }
    system.UnmountArchive(storage);
    storage->Release();
    return 0;
}
