/*
 * Checks a cache that stores a plane and two integers under a key made from a grid cell and a
 * direction class. The first tests fix how the class and the key are computed; the later ones go
 * through Replace and Find to show which positions and directions share an entry. Cells are four
 * times as tall as they are wide, so nearby heights often fall together. One key is reserved by
 * the table for empty slots and cannot be stored.
 */
#include "Runtime/Geometry/SpatialHash.h"

#include "External/MurmurHash/MurmurHash2.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct CacheFixture
{
    PlaneColliderCache_dense_hashmap cache;
    Plane plane;
    // Starting at -1 lets a test see that a miss leaves the outputs alone.
    int value1 = -1, value2 = -1;

    bool Find(const Vector3f& position, const Vector3f& direction)
    {
        return cache.Find(position, direction, plane, value1, value2, 1.0f);
    }
};
} // namespace

TEST(SpatialHash, DirectionClasses)
{
    struct Case
    {
        Vector3f direction;
        int expected; // 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z
    };
    // The class is the axis with the largest magnitude, plus its sign. Ties go to the earlier
    // axis, so (1, 1, 1) is +x and (0, 1, 1) is +y. Zero does not count as positive, which puts
    // the zero vector in class 1, and NaN lands there too.
    const Case cases[] = {
        {Vector3f(1, 0.5f, 0), 0}, {Vector3f(2, -1, 0.3f), 0},
        {Vector3f(-1, 0, 0), 1},   {Vector3f(1, 1, 1), 0},
        {Vector3f(0, 1, 1), 2},    {Vector3f(0, 0, 0), 1},
        {Vector3f(0, -3, 1), 3},   {Vector3f(0.1f, 0, 0.2f), 4},
        {Vector3f(0, 0, -1), 5},   {Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PlaneColliderCache_dense_hashmap::CalculateDirectionClass(c.direction))
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
}

TEST(SpatialHash, KeyIsTheCellHashWithTheClass)
{
    SInt32 cell[3] = {-1, 0, 3};
    // The hash covers the three cell integers, 12 bytes in x, y, z order; both the layout and the
    // seed have to match what HashCell uses.
    UInt64 hash = MurmurHash64A(cell, 12, 0xDEADBEEF186726FEull);
    EXPECT_EQ(hash, PlaneColliderCache_dense_hashmap::HashCell(-1, 0, 3));
    // Cells come from floor, so x = -0.5 lies in cell -1 and not 0, while 3.9 / 4 stays in cell 0.
    // The direction class, 5 for -z, is then XORed into the hash.
    EXPECT_EQ(hash ^ 5u, PlaneColliderCache_dense_hashmap::CalculateKey(Vector3f(-0.5f, 3.9f, 3.5f),
                                                                        Vector3f(0, 0, -1), 1.0f));
    // Cell size 2: x = floor(-0.5 / 2) = -1, y = floor(7.9 / 8) = 0, z = floor(7 / 2) = 3.
    EXPECT_EQ(hash ^ 2u, PlaneColliderCache_dense_hashmap::CalculateKey(Vector3f(-0.5f, 7.9f, 7.0f),
                                                                        Vector3f(0, 1, 0), 2.0f));
}

TEST(SpatialHash, CellsAndDirectionsShareOrSplitEntries)
{
    CacheFixture f;
    const Plane floorPlane(Vector3f(0, 1, 0), 0.0f);
    EXPECT_FALSE(f.Find(Vector3f(0.5f, 0.1f, 0.5f), Vector3f(1, 0, 0)));
    EXPECT_EQ(-1, f.value1); // outputs untouched on a miss

    EXPECT_TRUE(f.cache.Replace(Vector3f(0.5f, 3.9f, 0.5f), Vector3f(1, 0.5f, 0), floorPlane, 11, 22, 1.0f));
    EXPECT_TRUE(f.Find(Vector3f(0.5f, 0.1f, 0.5f), Vector3f(2, -1, 0.3f))); // same cell, class 0
    EXPECT_EQ(floorPlane.distance, f.plane.distance);
    EXPECT_EQ(floorPlane.normal, f.plane.normal);
    EXPECT_EQ(11, f.value1);
    EXPECT_EQ(22, f.value2);
    EXPECT_FALSE(f.Find(Vector3f(0.5f, 0.1f, 0.5f), Vector3f(-1, 0, 0))); // class 1
    EXPECT_FALSE(f.Find(Vector3f(0.5f, 4.1f, 0.5f), Vector3f(1, 0, 0)));  // the cell above
    EXPECT_FALSE(f.Find(Vector3f(-0.5f, 0.1f, 0.5f), Vector3f(1, 0, 0))); // cell x = -1

    // Replacing keeps one entry holding the newest data.
    const Plane wall(Vector3f(1, 0, 0), -3.0f);
    // Same cell and same class as the entry above, so the key is equal and the old plane and
    // values are overwritten.
    EXPECT_TRUE(f.cache.Replace(Vector3f(0.2f, 0.2f, 0.2f), Vector3f(1, 0, 0), wall, 5, 6, 1.0f));
    EXPECT_EQ(1u, f.cache.GetEntryCount());
    EXPECT_TRUE(f.Find(Vector3f(0.5f, 0.1f, 0.5f), Vector3f(1, 0, 0)));
    EXPECT_EQ(-3.0f, f.plane.distance);
    EXPECT_EQ(5, f.value1);
}

TEST(SpatialHash, GrowsAndRefusesTheReservedKey)
{
    CacheFixture f;
    // Every i has its own x and z cell, giving 1000 distinct keys, enough to show that entries
    // survive as the table fills.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(
            f.cache.Replace(Vector3f((float)i, 0, (float)-i), Vector3f(0, 1, 0), Plane(), i, -i, 1.0f));
    EXPECT_EQ(1000u, f.cache.GetEntryCount());
    for (int i = 0; i < 1000; i += 37)
    {
        // Adding 0.5 stays within the cell on both axes, since floor(-i + 0.5) is -i, and a height
        // of 3 is still below 4.
        ASSERT_TRUE(f.Find(Vector3f(i + 0.5f, 3.0f, -i + 0.5f), Vector3f(0, 1, 0)));
        EXPECT_EQ(i, f.value1);
    }
    // Cell (0, 0, 0) is an ordinary key.
    EXPECT_TRUE(f.cache.Replace(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1, 0, 0), Plane(), 1, 2, 1.0f));

    // Positions whose cells convert to INT_MIN would hit the table's empty key with class 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(f.cache.Replace(Vector3f(nan, nan, nan), Vector3f(1, 0, 0), Plane(), 1, 2, 1.0f));
    EXPECT_FALSE(f.cache.Replace(Vector3f(-1e30f, -1e30f, -1e30f), Vector3f(1, 0, 0), Plane(), 1, 2, 1.0f));
    // Looking up the reserved key has to report a miss too, and not match an empty slot.
    EXPECT_FALSE(f.Find(Vector3f(-1e30f, -1e30f, -1e30f), Vector3f(1, 0, 0)));
    // With another class the key is ordinary.
    EXPECT_TRUE(f.cache.Replace(Vector3f(-1e30f, -1e30f, -1e30f), Vector3f(-1, 0, 0), Plane(), 1, 2, 1.0f));
}
