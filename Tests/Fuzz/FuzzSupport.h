#pragma once

// Shared by the fuzz targets: a log sink that keeps the runs quiet, the input seen as 256-byte
// blocks pointing into the fuzzer's own buffer, so that any read past it is the sanitizer's to see,
// and the writing of a seed (a mode byte, then the record).
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Types.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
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

template <class Bytes>
inline void WriteFuzzSeed(const std::string& folder, const char* name, UInt8 mode, const Bytes& bytes)
{
    FILE* file = fopen((folder + "/" + name).c_str(), "wb");
    if (file == nullptr || fwrite(&mode, 1, 1, file) != 1 ||
        (bytes.size() != 0 && fwrite(&bytes[0], 1, bytes.size(), file) != bytes.size()))
        abort();
    fclose(file);
}
