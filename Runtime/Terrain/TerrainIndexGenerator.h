#pragma once

// The index patterns of a terrain patch: 17 x 17 vertices numbered 17 x + z, one triangle list per
// edge mask (bit 1 -x, 2 +x, 4 +z, 8 -z; a clear bit stitches that edge to a patch one level
// coarser, using only its even vertices). Each mask's list is turned once per process into a
// strip that every terrain and camera shares.

#include "Runtime/Utilities/Types.h"

namespace TerrainIndexGenerator
{
// A new array of 1734 elements (kMemVertexData) holding the mask's triangle list; the caller
// frees it. count receives the number of indices.
unsigned int* GetIndexBuffer(int mask, unsigned int& count, int unused = 0);
// The cached strip of (mask & 15), made on first request; count receives its length. Empty (null,
// 0) when the stripifier gave no strip.
const UInt16* GetOptimizedIndexStrip(int mask, unsigned int& count);
} // namespace TerrainIndexGenerator

// The band of a stitched edge (0 -x, 1 +x, 2 +z, 3 -z) and the fan of a corner (0 (-x, +z),
// 1 (+x, +z), 2 (-x, -z), 3 (+x, -z)), appended at count; both return the new count.
unsigned int AddSliverTriangles(unsigned int* indices, unsigned int count, int edge, int mask);
unsigned int AddSliverCorner(unsigned int* indices, unsigned int count, int corner, int mask);

// Runtime start-up and clean-up of the shared strips (also made on first use where start-up did
// not run).
void InitializeCachedStrip();
void DestroyCachedStrip();
