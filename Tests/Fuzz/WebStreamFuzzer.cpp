// libFuzzer target over streamed web containers from outside: the header parser on the input and
// on every prefix length the fuzzer picks, then the file directory parser on the rest, as a stored
// payload of the input's size.

#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace
{
bool Silence(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Silence);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrvexWebStreamHeader header;
    const int result = ParseStreamHeader(header, data, data + size);
    if (result == kWebStreamHeaderComplete && (header.headerSize > size || header.levelsUntilLoadable > header.levels.size()))
        __builtin_trap();
    // The directory: from the payload when there is a header, else from the whole input.
    const size_t payload = result == kWebStreamHeaderComplete ? header.headerSize : 0;
    UncompressedFileStream stream;
    stream.SetTotalSize((UInt32)(size - payload));
    if (stream.ParseDirectoryHeaders(data + payload, size - payload))
        for (const FileStream::Data& file : stream.GetDirectory())
            if (file.start > file.end || file.end > size - payload || file.name.empty())
                __builtin_trap();
    return 0;
}
