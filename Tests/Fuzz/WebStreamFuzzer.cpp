// libFuzzer target over streamed web containers from outside. The first byte chooses what the rest
// is: a container header and stored directory (the header parser on the rest, then the directory
// parser on its payload), an LZMA stream fed to the compressed file stream as downloaded, or a
// payload compressed here with the containers' own encoder so that the decoder's output (directory
// and files written in place) is fuzzed behind a stream that always decodes.

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/PlatformDependent/CommonWebPlugin/WebContainerWriter.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace
{
bool Silence(LogType, const char*, va_list)
{
    return false;
}

void FuzzHeaderAndDirectory(const uint8_t* data, size_t size)
{
    OrvexWebStreamHeader header;
    const int result = ParseStreamHeader(header, data, data + size);
    if (result == kWebStreamHeaderComplete && (header.headerSize > size || header.levelsUntilLoadable > header.levels.size()))
        __builtin_trap();
    // The directory: from the payload when there is a header, else from the whole input.
    const size_t payload = result == kWebStreamHeaderComplete ? header.headerSize : 0;
    UncompressedFileStream stream;
    stream.SetTotalSize(size - payload);
    if (stream.ParseDirectoryHeaders(data + payload, size - payload))
        for (const FileStream::Data& file : stream.GetDirectory())
            if (file.start > file.end || file.end > size - payload || file.name.empty())
                __builtin_trap();
}

// Feeds in pieces of a size the input picks, as downloads arrive, then finishes.
void FeedCompressed(const uint8_t* data, size_t size, size_t piece)
{
    CompressedFileStreamMemory stream;
    for (size_t at = 0; at < size && stream.GetError().empty(); at += piece)
        stream.Feed(data + at, std::min(piece, size - at));
    if (stream.GetProcessedBytes() > stream.GetTotalSize() || stream.GetTotalSize() > kMaxWebStreamPayload)
        __builtin_trap();
    stream.Finish();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Silence);
    // The compressed streams write their files into the memory file system.
    FileSystem::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t kind = data[0] % 3;
    // The piece size: 13 bytes (the LZMA header alone) and up.
    const size_t piece = 13 + (size_t)data[1] * 97;
    data += 2;
    size -= 2;
    if (kind == 0)
        FuzzHeaderAndDirectory(data, size);
    else if (kind == 1)
        FeedCompressed(data, size, piece);
    else
    {
        const std::vector<UInt8> compressed = LzmaCompress(std::vector<UInt8>(data, data + size), 0, 1 << 16);
        FeedCompressed(compressed.data(), compressed.size(), piece);
    }
    return 0;
}
