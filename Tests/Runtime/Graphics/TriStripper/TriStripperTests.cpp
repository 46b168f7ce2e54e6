/*
 * Converts between triangle lists and strips in both directions and compares the results with
 * hand-worked index sequences. Destripify is checked first, then serves as the decoder that judges
 * the strips Stripify builds. Those strips must match an exact sequence and also expand to the
 * input triangles, so a mere change of strip order fails too.
 */
#include "Runtime/Graphics/TriStripper/TriStripper.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(TriStripperTest, StripsExpandToListsWithoutTheirDegenerateTriangles)
{
    struct Case
    {
        std::vector<UInt16> strip;
        std::vector<UInt32> triangles;
    };
    // Odd windows are flipped to keep the winding, and degenerate ones still count: in the second
    // strip 2, 3, 4 starts at position 3, so it comes out as 3, 2, 4.
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
    };
    for (const Case& c : cases)
    {
        // The sevens must survive, because the vector form appends.
        std::vector<UInt32> list = {7, 7, 7, 7, 7, 7};
        Destripify(c.strip.data(), (int)c.strip.size(), list);
        std::vector<UInt32> expected = {7, 7, 7, 7, 7, 7};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(expected, list);
        EXPECT_EQ((int)c.triangles.size() / 3, CountTrianglesInStrip(c.strip.data(), (int)c.strip.size()));
    }
    // The array form never writes past the size it is given.
    const UInt16 strip[5] = {0, 1, 2, 3, 4};
    // A limit of 4 has room for one whole triangle, so out[3] keeps its 9.
    UInt16 out[6] = {9, 9, 9, 9, 9, 9};
    Destripify(strip, 5, out, 4);
    EXPECT_EQ(9, out[3]);
    EXPECT_EQ(2, out[2]);
}
} // namespace

namespace
{
struct StripifyCase
{
    std::vector<UInt32> triangles;
    std::vector<UInt32> strip;
};

// Each input triangle exactly once, as a rotation of itself (the same winding).
bool StripKeepsTheTriangles(const std::vector<UInt32>& triangles, const std::vector<UInt32>& strip)
{
    std::vector<UInt32> list;
    Destripify(strip.data(), (int)strip.size(), list);
    if (list.size() != triangles.size())
        return false;
    // With equal sizes, claiming each list triangle once makes the match one to one.
    std::vector<bool> used(list.size() / 3, false);
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        bool found = false;
        for (size_t u = 0; u < list.size() && !found; u += 3)
            for (int r = 0; r < 3 && !found; ++r)
                if (!used[u / 3] && list[u + (size_t)r] == triangles[t] &&
                    list[u + (size_t)(r + 1) % 3] == triangles[t + 1] &&
                    list[u + (size_t)(r + 2) % 3] == triangles[t + 2])
                    found = used[u / 3] = true;
        if (!found)
            return false;
    }
    return true;
}

TEST(TriStripperTest, StripifyJoinsTrianglesOfOneWindingIntoOneStrip)
{
    // Where no edge can be shared, repeated indices form a bridge: in 2, 0, 1, 1, 5, 5, 5, 3, 4
    // the second triangle starts at even position 6, and one 5 fewer would flip it.
    const StripifyCase cases[] = {
        {{0, 1, 2}, {2, 0, 1}},
        {{0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {{0, 1, 2, 0, 2, 3}, {1, 2, 0, 3}},
        {{0, 1, 2, 1, 3, 2, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}, {5, 4, 3, 2, 1, 0}},
        {{0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        {{0, 1, 2, 0, 1, 3}, {2, 0, 1, 1, 3, 3, 3, 0, 1}},
        {{0, 1, 2, 1, 0, 3}, {2, 0, 1, 3}},
    };
    for (const StripifyCase& c : cases)
    {
        std::vector<UInt32> strip;
        EXPECT_TRUE(Stripify(c.triangles.data(), (int)c.triangles.size(), strip));
        EXPECT_EQ(c.strip, strip);
        EXPECT_TRUE(StripKeepsTheTriangles(c.triangles, strip));
    }
}

TEST(TriStripperTest, StripifyRefusesEmptyAndNonManifoldInput)
{
    std::vector<UInt32> strip = {1};
    EXPECT_FALSE(Stripify(nullptr, 0, strip));
    EXPECT_TRUE(strip.empty());
    const UInt32 two[2] = {0, 1};
    // Two indices make no triangle, yet the call succeeds with an empty strip.
    EXPECT_TRUE(Stripify(two, 2, strip));
    EXPECT_TRUE(strip.empty());
    // Edge 0-1 belongs to three triangles here.
    const UInt32 fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    strip = {1};
    EXPECT_FALSE(Stripify(fan, 9, strip));
    EXPECT_TRUE(strip.empty());
}
} // namespace
