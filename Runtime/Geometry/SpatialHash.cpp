/*
 * Caches collision planes in a hash table keyed by a grid cell and the main axis of a direction.
 * Replace and Find both build the key with CalculateKey, so an entry is found again only through
 * the same cell and direction class. The constructor reserves one key as the table's empty marker,
 * and both methods test for it before touching the map.
 */
#include "Runtime/Geometry/SpatialHash.h"

#include "External/MurmurHash/MurmurHash2.h"

#include <cmath>
#include <limits>

namespace
{
const UInt64 kCellHashSeed = 0xDEADBEEF186726FEull;

// floor(v) as a 32-bit integer; out of range or NaN gives INT_MIN, as the hardware conversion does.
SInt32 FloorToCell(float v)
{
    float f = std::floor(v);
    // Negated so that NaN fails too. The upper bound is exclusive because 2147483648 itself does
    // not fit in an SInt32.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return std::numeric_limits<SInt32>::min();
    return (SInt32)f;
}
} // namespace

UInt64 PlaneColliderCache_dense_hashmap::HashCell(SInt32 x, SInt32 y, SInt32 z)
{
    SInt32 cell[3] = {x, y, z};
    return MurmurHash64A(cell, sizeof(cell), kCellHashSeed);
}

int PlaneColliderCache_dense_hashmap::CalculateDirectionClass(const Vector3f& d)
{
    // Largest magnitude, ties to the earlier axis; zero or NaN components count as negative.
    int axis = 0;
    float largest = std::fabs(d.x);
    if (std::fabs(d.y) > largest)
    {
        axis = 1;
        largest = std::fabs(d.y);
    }
    if (std::fabs(d.z) > largest)
        axis = 2;
    float component = axis == 0 ? d.x : (axis == 1 ? d.y : d.z);
    // (0, -2, 1) has its largest magnitude on y and is negative there, giving 1 * 2 + 1 = 3.
    return axis * 2 + (component > 0.0f ? 0 : 1);
}

UInt64 PlaneColliderCache_dense_hashmap::CalculateKey(const Vector3f& p, const Vector3f& direction,
                                                      float cellSize)
{
    // Cells four times taller than wide.
    UInt64 hash = HashCell(FloorToCell(p.x / cellSize), FloorToCell(p.y / (4.0f * cellSize)),
                           FloorToCell(p.z / cellSize));
    // The class is at most 5, so it changes only the low three bits and the six keys of a cell
    // differ. The map's hash reads the high half, so they share one hash value.
    return hash ^ (UInt64)CalculateDirectionClass(direction);
}

PlaneColliderCache_dense_hashmap::PlaneColliderCache_dense_hashmap()
{
    const SInt32 kMin = std::numeric_limits<SInt32>::min();
    m_EmptyKey = HashCell(kMin, kMin, kMin);
    // dense_hash_map needs its empty key before the first insertion.
    m_Map.set_empty_key(m_EmptyKey);
}

bool PlaneColliderCache_dense_hashmap::Replace(const Vector3f& position, const Vector3f& direction,
                                               const Plane& plane, int value1, int value2, float cellSize)
{
    UInt64 key = CalculateKey(position, direction, cellSize);
    if (key == m_EmptyKey)
        return false; // the map cannot hold its own empty key
    PlaneData& data = m_Map[key];
    data.m_Plane = plane;
    data.m_Value1 = value1;
    data.m_Value2 = value2;
    return true;
}

bool PlaneColliderCache_dense_hashmap::Find(const Vector3f& position, const Vector3f& direction, Plane& plane,
                                            int& value1, int& value2, float cellSize) const
{
    UInt64 key = CalculateKey(position, direction, cellSize);
    if (key == m_EmptyKey)
        return false;
    Map::const_iterator it = m_Map.find(key);
    if (it == m_Map.end())
        return false;
    plane = it->second.m_Plane;
    value1 = it->second.m_Value1;
    value2 = it->second.m_Value2;
    return true;
}
