/*
 * Compiles the sorted hash array code once for the record types the header declares extern, so
 * users of that header need not compile it again. A further extern declaration there needs its
 * instantiation here, or its users fail to link.
 */
#include "Runtime/GI/Enlighten/GIHashArrays.h"

#include "Runtime/GI/SortedHashArrayImpl.h"

template class SortedHashArray<Hash128>;
template class SortedHashArray<CubeMapHash>;
template class SortedHashArray<LoadedSystemData>;
template class SortedHashArray<LoadedProbeSetData>;
template class SortedHashArray<LoadedCubeMapData>;

// In each comparison the output array names the second operand's element type first, then the
// first operand's.
template int CompareHashes(const SortedHashArray<Hash128>&, const SortedHashArray<Hash128>&,
                           JobArray<Hash128, Hash128>&);
template int CompareHashes(const SortedHashArray<LoadedSystemData>&, const SortedHashArray<Hash128>&,
                           JobArray<Hash128, LoadedSystemData>&);
template int CompareHashes(const SortedHashArray<LoadedProbeSetData>&, const SortedHashArray<Hash128>&,
                           JobArray<Hash128, LoadedProbeSetData>&);
template int CompareHashes(const SortedHashArray<LoadedCubeMapData>&, const SortedHashArray<CubeMapHash>&,
                           JobArray<CubeMapHash, LoadedCubeMapData>&);
template int CompareHashes(const SortedHashArray<CubeMapHash>&, const SortedHashArray<Hash128>&,
                           JobArray<Hash128, CubeMapHash>&);
