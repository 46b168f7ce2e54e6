/*
 * Checks the index lists and strips made for one terrain patch of 17 × 17 vertices, numbered x *
 * 17 + z, under each of the 16 edge masks. A clear mask bit means that edge is stitched to a
 * coarser neighbour and leaves out its odd vertices. The first test proves the raw list by
 * geometry: winding, total area and paired edges. The second then takes that list as the reference
 * for the cached strip, so a fault in the list shows up in the first test.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

namespace
{
std::vector<unsigned> PatchList(int mask)
{
    unsigned count = 0;
    unsigned* indices = TerrainIndexGenerator::GetIndexBuffer(mask, count);
    std::vector<unsigned> list(indices, indices + count);
    // The caller owns the index array, so it is copied and then freed under the vertex data label.
    ORVEX_FREE(kMemVertexData, indices);
    return list;
}

int Stitched(int mask)
{
    // Counts the clear bits among the lowest four: mask 15 gives 0, mask 5 gives 2, mask 0 gives
    // 4.
    int n = 0;
    for (int bit = 0; bit < 4; ++bit)
        n += (mask & (1 << bit)) ? 0 : 1;
    return n;
}

// Twice the signed area of a triangle in the x-z plane, x to the right and z upwards: negative
// is clockwise seen from +y.
int DoubleArea(unsigned a, unsigned b, unsigned c)
{
    const int ax = (int)a / 17, az = (int)a % 17, bx = (int)b / 17, bz = (int)b % 17, cx = (int)c / 17,
              cz = (int)c % 17;
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

// A triangle with its smallest index first, its winding kept.
std::array<unsigned, 3> Canonical(unsigned a, unsigned b, unsigned c)
{
    // Strips may start a triangle at another corner, so only rotations are evened out: (18, 0, 17)
    // becomes (0, 17, 18). A flipped triangle still compares as different.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}
} // namespace

TEST(TerrainIndexGeneratorTests, EveryMaskTilesThePatchOnceClockwiseWithoutOddStitchedVertices)
{
    // A full patch has 16 × 16 × 2 = 512 triangles, 1536 indices. Each stitched edge drops 8 odd
    // vertices and with them 8 triangles, 24 indices.
    const unsigned kCounts[5] = {1536, 1512, 1488, 1464, 1440};
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const std::vector<unsigned> list = PatchList(mask);
        EXPECT_EQ(kCounts[Stitched(mask)], list.size());
        int area = 0;
        // Directed edges: each inner one is used once each way, each outer one once.
        std::map<std::pair<unsigned, unsigned>, int> edges;
        for (size_t t = 0; t + 2 < list.size(); t += 3)
        {
            const unsigned v[3] = {list[t], list[t + 1], list[t + 2]};
            const int doubled = DoubleArea(v[0], v[1], v[2]);
            ASSERT_LT(doubled, 0) << "triangle " << t / 3;
            area -= doubled;
            for (int e = 0; e < 3; ++e)
                ++edges[{v[e], v[(e + 1) % 3]}];
            for (unsigned index : v)
            {
                const int x = (int)index / 17, z = (int)index % 17;
                ASSERT_LE(index, 288u);
                // With mask 14 the x = 0 edge is stitched, so vertex (0, 1), index 1, must not
                // appear, while (0, 2) may.
                const bool odd = (x == 0 && !(mask & 1) && (z & 1)) || (x == 16 && !(mask & 2) && (z & 1)) ||
                                 (z == 16 && !(mask & 4) && (x & 1)) || (z == 0 && !(mask & 8) && (x & 1));
                EXPECT_FALSE(odd) << "vertex (" << x << ", " << z << ")";
            }
        }
        // With all triangles wound one way, doubled areas cannot cancel, so an overlap or a hole
        // would change the sum of 2 × 256 cells.
        EXPECT_EQ(2 * 256, area);
        for (const auto& edge : edges)
        {
            EXPECT_EQ(1, edge.second);
            const unsigned a = edge.first.first, b = edge.first.second;
            const int ax = (int)a / 17, az = (int)a % 17, bx = (int)b / 17, bz = (int)b % 17;
            const bool outer = (ax == 0 && bx == 0) || (ax == 16 && bx == 16) || (az == 0 && bz == 0) ||
                               (az == 16 && bz == 16);
            if (!outer)
            {
                EXPECT_EQ(1u, edges.count({b, a})) << "a T-junction or hole at " << a << "-" << b;
            }
        }
    }
    const std::vector<unsigned> plain = PatchList(15);
    EXPECT_EQ((std::vector<unsigned>{0, 1, 18, 0, 18, 17}), std::vector<unsigned>(plain.begin(), plain.begin() + 6));
    // The all-stitched corners have four triangles each: 6 × 3 per band, 4 × 4, 14 × 14 cells.
    EXPECT_EQ((4u * 18 + 16 + 14 * 14 * 2) * 3, PatchList(0).size());
}

TEST(TerrainIndexGeneratorTests, TheCachedStripHoldsTheListsTrianglesAndIsSharedForTheHighBits)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        unsigned count = 0;
        const UInt16* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, count);
        ASSERT_NE(nullptr, strip);
        std::vector<UInt16> fromStrip;
        Destripify(strip, (int)count, fromStrip);
        // Multisets keep repeats, so a triangle drawn twice by the strip would fail the
        // comparison.
        std::multiset<std::array<unsigned, 3>> expected, got;
        const std::vector<unsigned> list = PatchList(mask);
        for (size_t t = 0; t < list.size(); t += 3)
            expected.insert(Canonical(list[t], list[t + 1], list[t + 2]));
        for (size_t t = 0; t < fromStrip.size(); t += 3)
            got.insert(Canonical(fromStrip[t], fromStrip[t + 1], fromStrip[t + 2]));
        EXPECT_EQ(expected, got);
        unsigned again = 0;
        // The strip belongs to the generator's cache: a second call returns the same pointer, and
        // it is not freed here.
        EXPECT_EQ(strip, TerrainIndexGenerator::GetOptimizedIndexStrip(mask, again));
        EXPECT_EQ(count, again);
    }
    unsigned high = 0, plain = 0;
    EXPECT_EQ(TerrainIndexGenerator::GetOptimizedIndexStrip(15, plain),
              TerrainIndexGenerator::GetOptimizedIndexStrip(31, high));
    EXPECT_EQ(plain, high);
}
