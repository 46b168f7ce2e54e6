/*
 * Reverses the byte order of a tile block field by field, in place. One pointer walks the sections
 * behind the header, each sized by a count in the header. Those counts must be in machine order,
 * so a foreign block needs its header swapped first, while a block being converted away from
 * machine order needs its header swapped last.
 */
#include "External/Recast/Detour/Source/DetourSwapEndian.h"

#include "External/Recast/Detour/Source/DetourNavMesh.h"

#include <cstddef>
#include <cstring>

namespace
{
void swapBytes2(unsigned char* p)
{
    const unsigned char t = p[0];
    p[0] = p[1];
    p[1] = t;
}

void swapBytes4(unsigned char* p)
{
    unsigned char t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
}

// Runs of 16- and 32-bit words, addressed by byte so that nothing assumes alignment.
void swapWords2(unsigned char* p, long long count)
{
    for (long long i = 0; i < count; ++i)
        swapBytes2(p + i * 2);
}

void swapWords4(unsigned char* p, long long count)
{
    for (long long i = 0; i < count; ++i)
        swapBytes4(p + i * 4);
}

const unsigned int kSwappedMagic = 0x56414e44;
const int kSwappedVersion = 0x10000000;
} // namespace

bool dtNavMeshHeaderSwapEndian(unsigned char* data, int dataSize)
{
    if (!data || dataSize < (int)sizeof(dtMeshHeader))
        return false;
    unsigned int magic;
    int version;
    memcpy(&magic, data, 4);
    memcpy(&version, data + 4, 4);
    // Either order is accepted, so the same call converts to or from machine order.
    const bool native = magic == DT_NAVMESH_MAGIC && version == DT_NAVMESH_VERSION;
    const bool swapped = magic == kSwappedMagic && version == kSwappedVersion;
    if (!native && !swapped)
        return false;
    // The whole header is treated as 32-bit words, so a field of another width in dtMeshHeader
    // would be garbled here.
    swapWords4(data, sizeof(dtMeshHeader) / 4);
    return true;
}

bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize)
{
    if (!data || dataSize < (int)sizeof(dtMeshHeader))
        return false;
    dtMeshHeader header;
    // Copying avoids reading the header through a pointer that may be misaligned.
    memcpy(&header, data, sizeof(header));
    if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
        return false;
    // The size check comes first: a block that does not match its header is left untouched.
    if (dtNavMeshDataSize(&header) != (long long)dataSize)
        return false;

    unsigned char* d = data + sizeof(dtMeshHeader);
    swapWords4(d, 3LL * header.vertCount);
    d += 12LL * header.vertCount;
    for (int i = 0; i < header.polyCount; ++i)
    {
        unsigned char* p = d + (long long)i * sizeof(dtPoly);
        // The run starts at verts and is two polygon arrays long, so dtPoly must keep the second
        // array directly behind verts.
        swapWords2(p + offsetof(dtPoly, verts), 2 * DT_VERTS_PER_POLYGON);
        swapBytes4(p + offsetof(dtPoly, flags));
    }
    d += (long long)sizeof(dtPoly) * header.polyCount;
    for (int i = 0; i < header.detailMeshCount; ++i)
    {
        unsigned char* p = d + (long long)i * sizeof(dtPolyDetail);
        swapWords4(p + offsetof(dtPolyDetail, vertBase), 2);
        swapWords2(p + offsetof(dtPolyDetail, vertCount), 2);
    }
    d += (long long)sizeof(dtPolyDetail) * header.detailMeshCount;
    swapWords4(d, 3LL * header.detailVertCount);
    d += 12LL * header.detailVertCount;
    // A detail triangle is four 16-bit words, which gives the step of 8 bytes below: 10 triangles
    // take 80 bytes.
    swapWords2(d, 4LL * header.detailTriCount);
    d += 8LL * header.detailTriCount;
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        unsigned char* p = d + (long long)i * sizeof(dtBVNode);
        swapWords2(p, 6);
        swapBytes4(p + offsetof(dtBVNode, i));
    }
    return true;
}
