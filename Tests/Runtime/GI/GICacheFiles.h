#pragma once

// A GI cache file written where the data cache looks for it ("<hh>/<hash>.<ext>" below the test's
// working folder), its folder made first.

#include "Runtime/GI/GICache.h"
#include "Runtime/Graphics/LightmapSettings.h"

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

// Puts the mapping's systems into one square atlas (keyed 01 00 …) and hands it to the settings.
inline void SetMappingInOneAtlas(LightmapSettings& settings, EnlightenSceneMapping& mapping, int atlasSize = 8)
{
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = atlasSize;
    atlas.firstSystemId = 0;
    atlas.atlasHash = GICacheKey(1);
    mapping.m_SystemAtlases.push_back(atlas);
    mapping.BuildRemapTables();
    settings.SetEnlightenSceneMapping(mapping);
}
