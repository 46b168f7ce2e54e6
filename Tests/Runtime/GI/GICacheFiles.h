#pragma once

// A GI cache file written where the data cache looks for it ("<hh>/<hash>.<ext>" below the test's
// working folder), its folder made first.

#include "Runtime/GI/GICache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

inline void WriteGICacheFileAt(const std::string& path, const std::vector<UInt8>& bytes)
{
    mkdir(path.substr(0, 2).c_str(), 0700);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline void WriteGICacheFile(const Hash128& hash, const char* extension, const std::vector<UInt8>& bytes)
{
    WriteGICacheFileAt(GICache::GetCachePath(hash, extension), bytes);
}

// A cache key of the given first two bytes, the rest zero.
inline Hash128 GICacheKey(UInt8 first, UInt8 second = 0)
{
    Hash128 hash;
    hash.hashData.bytes[0] = first;
    hash.hashData.bytes[1] = second;
    return hash;
}
