#pragma once

// Converts a tile data block written on a machine of the other byte order, in place: the header
// first, then the rest (which needs the header in machine order). Both refuse a block shorter
// than its header and change nothing when they refuse.
bool dtNavMeshHeaderSwapEndian(unsigned char* data, int dataSize);
bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize);
