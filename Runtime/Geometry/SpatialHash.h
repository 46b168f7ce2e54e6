#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Utilities/Types.h"

#include <functional>
#include <sparsehash/dense_hash_map>
#include <utility>

// The collision plane found in a cell and two integers of the caller's (the collider hit).
struct PlaneData
{
    Plane m_Plane;
    int m_Value1;
    int m_Value2;
};

// The keys are MurmurHash64A results: their high half is already well mixed.
struct UInt64HashFunctor
{
    size_t operator()(UInt64 key) const { return (size_t)(key >> 32); }
};

// Remembers, per cell of space and dominant direction of travel, the collision plane a physics
// query found there, so particles moving through the same cell the same way can reuse it. Cells
// are cellSize wide and deep and four times as tall. Entries are replaced, never removed singly.
// One owner, one thread; every call on one cache must use the same cell size.
class PlaneColliderCache_dense_hashmap
{
  public:
    PlaneColliderCache_dense_hashmap();

    // Stores or overwrites the entry of the position's cell and the direction's class. Returns
    // false, storing nothing, for a position whose cell key cannot be stored (a cell coordinate
    // outside the 32-bit range or not a number can produce the table's reserved key).
    bool Replace(const Vector3f& position, const Vector3f& direction, const Plane& plane, int value1,
                 int value2, float cellSize);
    // Copies the entry out and returns true when there is one; otherwise leaves the outputs alone.
    bool Find(const Vector3f& position, const Vector3f& direction, Plane& plane, int& value1, int& value2,
              float cellSize) const;

    size_t GetEntryCount() const { return m_Map.size(); }

    // The key of (position, direction, cell size): the cell's hash with the direction class
    // (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z) in its low bits.
    static UInt64 CalculateKey(const Vector3f& position, const Vector3f& direction, float cellSize);
    static int CalculateDirectionClass(const Vector3f& direction);
    static UInt64 HashCell(SInt32 x, SInt32 y, SInt32 z);

  private:
    typedef google::dense_hash_map<UInt64, PlaneData, UInt64HashFunctor, std::equal_to<UInt64>,
                                   stl_allocator<std::pair<const UInt64, PlaneData>, kMemSTLId>>
        Map;
    Map m_Map;
    UInt64 m_EmptyKey;
};
