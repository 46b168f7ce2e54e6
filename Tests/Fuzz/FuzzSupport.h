#pragma once

// Shared by the fuzz targets: a log sink that keeps the runs quiet, and the input seen as 256-byte
// blocks pointing into the fuzzer's own buffer, so that any read past it is the sanitizer's to see.
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Types.h"

#include <cstdarg>
#include <cstddef>
#include <vector>

inline bool SilenceFuzzLogs(LogType, const char*, va_list)
{
    return false;
}

struct InPlaceBlocks
{
    enum
    {
        kBlockSize = 256
    };
    InPlaceBlocks(const UInt8* data, size_t size)
    {
        for (size_t offset = 0; offset < size; offset += kBlockSize)
            blocks.push_back((UInt8*)data + offset);
    }
    std::vector<UInt8*> blocks;
};
