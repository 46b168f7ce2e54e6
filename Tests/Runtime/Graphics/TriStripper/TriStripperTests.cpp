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
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<UInt32> list = {7, 7, 7, 7, 7, 7};
        Destripify(c.strip.data(), (int)c.strip.size(), list);
        std::vector<UInt32> expected = {7, 7, 7, 7, 7, 7};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(expected, list);
        EXPECT_EQ((int)c.triangles.size() / 3, CountTrianglesInStrip(c.strip.data(), (int)c.strip.size()));
    }
    // The array form never writes past the size it is given.
    const UInt16 strip[5] = {0, 1, 2, 3, 4};
    UInt16 out[6] = {9, 9, 9, 9, 9, 9};
    Destripify(strip, 5, out, 4);
    EXPECT_EQ(9, out[3]);
    EXPECT_EQ(2, out[2]);
}
} // namespace
