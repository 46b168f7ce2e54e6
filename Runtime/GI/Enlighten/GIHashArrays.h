#pragma once

// The records the realtime GI runtime and its data cache keep in sorted hash arrays, keyed by the
// hash they lead with, and the sorted set of kit GUIDs.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/GI/GIHashing.h"
#include "Runtime/Utilities/sorted_vector.h"

// A cube map's data hash and the index the runtime files it under.
struct CubeMapHash
{
    Hash128 hash;
    SInt32 cubeMapIndex = 0;
};
// A system loaded for a radiosity system hash, and its kit GUID.
struct LoadedSystemData
{
    Hash128 hash;
    Hash128 systemGuid;
};
struct LoadedProbeSetData
{
    Hash128 hash;
    Hash128 probeSetGuid;
};
struct LoadedCubeMapData
{
    Hash128 hash;
    Hash128 cubeMapGuid;
    SInt32 cubeMapIndex = 0;
};

static_assert(sizeof(CubeMapHash) == 24, "a key and an index, 8-aligned");
static_assert(sizeof(LoadedSystemData) == 32, "two hashes");
static_assert(sizeof(LoadedCubeMapData) == 40, "two hashes and an index, 8-aligned");

typedef sorted_vector<Geo::GeoGuid, std::less<Geo::GeoGuid>, stl_allocator<Geo::GeoGuid, kMemGIId, 16>>
    GeoGuidSet;

// Instantiated in GIHashArrays.cpp.
extern template class SortedHashArray<Hash128>;
extern template class SortedHashArray<CubeMapHash>;
extern template class SortedHashArray<LoadedSystemData>;
extern template class SortedHashArray<LoadedProbeSetData>;
extern template class SortedHashArray<LoadedCubeMapData>;
