/*
 * Draws small alpha windows in memory, has SpriteMeshGenerator trace them, and measures the
 * resulting outlines and triangles with plain geometry of its own. MakeShape has to run first,
 * since GetPaths, FindBounds and Decompose are then read from the same generator. Signed area
 * tells an outline from a hole, winding numbers tell whether a point is covered, and the triangle
 * mesh is compared with the paths it came from. The last test skips the tracing and hands
 * ProcessVertices a path written by hand.
 */
#include "Runtime/Geometry/SpriteMeshGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace OutlineTestHelpers
{
typedef std::vector<SpriteMeshGenerator::vertex> Vertices;

// A w x h window whose pixel (x, y) has the alpha the function gives.
std::vector<ColorRGBA32> Window(int w, int h, const std::function<UInt8(int, int)>& alpha)
{
    // Rows follow one another, so pixel (x, y) sits at x + y * w. The coverage test further down
    // reads the window back with the same formula.
    std::vector<ColorRGBA32> pixels((size_t)w * (size_t)h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[(size_t)(x + y * w)] = ColorRGBA32(255, 255, 255, alpha(x, y));
    return pixels;
}

// Shoelace sum over the closed path: positive for counter-clockwise, negative for clockwise. A
// counter-clockwise 32 x 32 square gives +1024. An empty path gives 0, as the loop with its modulo
// is never entered.
float SignedArea(const Vertices& v)
{
    float area = 0.0f;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const Vector2f& a = v[i].p;
        // The modulo joins the last vertex back to the first; without it the closing edge would be
        // missing from the sum.
        const Vector2f& b = v[(i + 1) % v.size()].p;
        area += (a.x * b.y - a.y * b.x) * 0.5f;
    }
    return area;
}

// Winding number of the point about the closed path.
int Winding(const Vertices& v, const Vector2f& p)
{
    int winding = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const Vector2f& a = v[i].p;
        const Vector2f& b = v[(i + 1) % v.size()].p;
        // Positive when p lies to the left of the edge from a to b, negative to the right, zero on
        // its line.
        const float side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // Only edges to the right of p are counted: upward ones add 1, downward ones take 1 away.
        // One end of the height test is inclusive and the other strict, so a vertex level with p
        // is not counted for both of its edges. For the unit square and (0.5, 0.5), the right edge
        // adds 1 and the left edge fails the side test, giving 1.
        if (a.y <= p.y && b.y > p.y && side > 0.0f)
            ++winding;
        else if (a.y > p.y && b.y <= p.y && side < 0.0f)
            --winding;
    }
    return winding;
}

// Adds the windings of all paths. Inside a hole the outer path gives +1 and the clockwise hole -1,
// so the sum is 0, the same as outside the shape.
int CoveringPaths(const SpriteMeshGenerator& generator, const Vector2f& p)
{
    int winding = 0;
    for (const SpriteMeshGenerator::path& shape : generator.GetPaths())
        winding += Winding(shape.m_path, p);
    return winding;
}

// The triangle list Decompose produces: three consecutive indices into vertices form one triangle.
struct Tessellation
{
    std::vector<Vector2f> vertices;
    std::vector<int> indices;

    // t is a position in indices, not a triangle number, so callers step it by 3. The sign depends
    // on the triangle's orientation.
    float TriangleArea(size_t t) const
    {
        const Vector2f& a = vertices[(size_t)indices[t]];
        const Vector2f& b = vertices[(size_t)indices[t + 1]];
        const Vector2f& c = vertices[(size_t)indices[t + 2]];
        return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    float Area() const
    {
        float area = 0.0f;
        // Writing t + 2 on the left keeps an empty list out of the loop; size() - 2 would wrap
        // round, being unsigned.
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
            area += std::fabs(TriangleArea(t));
        return area;
    }
    bool Covers(const Vector2f& p) const
    {
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            const Vector2f* corner[3] = {&vertices[(size_t)indices[t]], &vertices[(size_t)indices[t + 1]],
                                         &vertices[(size_t)indices[t + 2]]};
            int positive = 0, negative = 0;
            for (int k = 0; k < 3; ++k)
            {
                const Vector2f& a = *corner[k];
                const Vector2f& b = *corner[(k + 1) % 3];
                const float side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
                positive += side > 0.0f;
                negative += side < 0.0f;
            }
            // The point is inside when no two edges see it on opposite sides. This accepts both
            // orientations and counts points on an edge or corner as covered.
            if (positive == 0 || negative == 0)
                return true;
        }
        return false;
    }
};

Tessellation Decompose(const SpriteMeshGenerator& generator)
{
    Tessellation mesh;
    generator.Decompose(&mesh.vertices, &mesh.indices);
    return mesh;
}
} // namespace OutlineTestHelpers

using namespace OutlineTestHelpers;

TEST(SpriteMeshGeneratorTest, AnOpaqueWindowBecomesItsFourCornersAsTwoTriangles)
{
    const std::vector<ColorRGBA32> pixels = Window(32, 32, [](int, int) { return (UInt8)255; });
    SpriteMeshGenerator generator;
    generator.MakeShape(pixels.data(), 32, 32, -1.0f, 0, true, 1, 1.0f);

    ASSERT_EQ(1u, generator.GetPaths().size());
    const SpriteMeshGenerator::path& shape = generator.GetPaths()[0];
    EXPECT_EQ('+', shape.m_sign);
    EXPECT_EQ(1024.0f, shape.m_area);
    ASSERT_EQ(4u, shape.m_path.size());
    EXPECT_EQ(1024.0f, SignedArea(shape.m_path)); // counter-clockwise, the push clipped back
    for (const SpriteMeshGenerator::vertex& v : shape.m_path)
    {
        EXPECT_TRUE(v.p.x == 0.0f || v.p.x == 32.0f) << v.p.x;
        EXPECT_TRUE(v.p.y == 0.0f || v.p.y == 32.0f) << v.p.y;
    }
    Rectf bounds;
    ASSERT_TRUE(generator.FindBounds(bounds));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 32.0f, 32.0f), bounds);

    const Tessellation mesh = Decompose(generator);
    EXPECT_EQ(4u, mesh.vertices.size());
    EXPECT_EQ(6u, mesh.indices.size());
    EXPECT_EQ(1024.0f, mesh.Area());
}

TEST(SpriteMeshGeneratorTest, HolesAreClockwisePathsTheMeshLeavesOpenAndSmallOnesDropUnderAutomaticDetail)
{
    struct Case
    {
        int holeLow, holeHigh; // transparent pixels [low, high) on both axes of a 32 x 32 window
        float amount;          // negative: automatic
        bool holeDetection;
        bool holeKept;
    };
    const Case cases[] = {
        {4, 28, -1.0f, true, true},   // traces to 20 x 20 after the dilation: above a quarter of 32 x 32
        {4, 28, 0.5f, false, false},  // detection off
        {12, 20, -1.0f, true, false}, // 6 x 6: below a quarter, dropped under automatic detail
        {12, 20, 0.5f, true, true},   // kept with an explicit detail
    };
    for (const Case& c : cases)
    {
        const std::vector<ColorRGBA32> pixels =
            Window(32, 32,
                   [&](int x, int y)
                   {
                       const bool hole = x >= c.holeLow && x < c.holeHigh && y >= c.holeLow && y < c.holeHigh;
                       return (UInt8)(hole ? 0 : 255);
                   });
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), 32, 32, c.amount, 0, c.holeDetection, 1, 1.0f);
        const Tessellation mesh = Decompose(generator);
        // Inside the hole in all four cases, as 16 lies in both [4, 28) and [12, 20).
        const Vector2f centre(16.0f, 16.0f);
        SCOPED_TRACE(c.holeHigh - c.holeLow);
        // Fatal on a mismatch, because the indexing of paths 0 and 1 below relies on this count.
        ASSERT_EQ(c.holeKept ? 2u : 1u, generator.GetPaths().size());
        EXPECT_EQ('+', generator.GetPaths()[0].m_sign);
        EXPECT_GT(SignedArea(generator.GetPaths()[0].m_path), 0.0f);
        // Exactly one must hold: the hole is kept, or the mesh covers the centre.
        EXPECT_NE(c.holeKept, mesh.Covers(centre));
        if (!c.holeKept)
            continue;
        const SpriteMeshGenerator::path& hole = generator.GetPaths()[1];
        EXPECT_EQ('-', hole.m_sign);
        EXPECT_LT(SignedArea(hole.m_path), 0.0f);
        EXPECT_EQ(0, CoveringPaths(generator, centre));
        // The mesh is the ring: its area is the outer path's less the hole's.
        EXPECT_NEAR(SignedArea(generator.GetPaths()[0].m_path) + SignedArea(hole.m_path), mesh.Area(), 1e-3f);
    }
}

TEST(SpriteMeshGeneratorTest, OpacityIsAlphaAboveTheToleranceAndTinyRegionsDrop)
{
    struct Case
    {
        int size;     // an opaque square of size x size pixels at (4, 4) in a 16 x 16 window
        UInt8 alpha;  // its alpha, against a tolerance of 100
        size_t paths; // paths traced without dilation
    };
    const Case cases[] = {
        {4, 100, 0}, // alpha equal to the tolerance is transparent
        {4, 101, 1},
        {1, 255, 0}, // one pixel traces to an area of 1
        {2, 255, 1}, // two by two: an area of exactly 4 survives
    };
    for (const Case& c : cases)
    {
        const std::vector<ColorRGBA32> pixels =
            Window(16, 16,
                   [&](int x, int y)
                   { return (UInt8)(x >= 4 && x < 4 + c.size && y >= 4 && y < 4 + c.size ? c.alpha : 0); });
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), 16, 16, 0.5f, 100, true, 0, 1.0f);
        EXPECT_EQ(c.paths, generator.GetPaths().size()) << c.size << " " << (int)c.alpha;
        Rectf bounds;
        // With no path left, FindBounds must report failure.
        EXPECT_EQ(c.paths != 0, generator.FindBounds(bounds));
    }
}

TEST(SpriteMeshGeneratorTest, SimplificationKeepsEveryOpaquePixelCoveredAndDetailSetsTheVertexCount)
{
    // A disc of radius 20 in a 48 x 48 window, with a notch cut into its right side.
    const std::vector<ColorRGBA32> pixels =
        Window(48, 48,
               [](int x, int y)
               {
                   const float dx = (float)x + 0.5f - 24.0f, dy = (float)y + 0.5f - 24.0f;
                   // Takes four rows, 22 to 25, from column 31 outwards, which makes the outline
                   // concave.
                   const bool notch = x > 30 && y >= 22 && y < 26;
                   return (UInt8)(dx * dx + dy * dy <= 400.0f && !notch ? 255 : 0);
               });
    size_t counts[3] = {};
    const float amounts[3] = {0.0f, 0.5f, 1.0f}; // detail 1, 0.5 and 0
    for (int a = 0; a < 3; ++a)
    {
        SpriteMeshGenerator generator;
        generator.MakeShape(pixels.data(), 48, 48, amounts[a], 0, true, 1, 1.0f);
        ASSERT_EQ(1u, generator.GetPaths().size());
        const SpriteMeshGenerator::path& shape = generator.GetPaths()[0];
        counts[a] = shape.m_path.size();
        EXPECT_GT(SignedArea(shape.m_path), 0.0f);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
            {
                // Transparent pixels are not checked, so a simplified outline may also take in
                // some of them.
                if (pixels[(size_t)(x + y * 48)].a != 0)
                {
                    // Exactly 1 rules out both an uncovered pixel (0) and a path that wraps round
                    // it twice (2).
                    ASSERT_EQ(1, Winding(shape.m_path, Vector2f(x + 0.5f, y + 0.5f)))
                        << "amount " << amounts[a] << " pixel " << x << ", " << y;
                }
            }
        for (const SpriteMeshGenerator::vertex& v : shape.m_path)
        {
            EXPECT_EQ(std::floor(v.p.x), v.p.x); // snapped, inside the window
            EXPECT_EQ(std::floor(v.p.y), v.p.y);
            EXPECT_TRUE(v.p.x >= 0.0f && v.p.x <= 48.0f && v.p.y >= 0.0f && v.p.y <= 48.0f);
        }
        const Tessellation mesh = Decompose(generator);
        EXPECT_FALSE(mesh.indices.empty());
        EXPECT_NEAR(SignedArea(shape.m_path), mesh.Area(), 1.0f) << amounts[a];
    }
    // A larger amount must leave strictly fewer vertices.
    EXPECT_GT(counts[0], counts[1]);
    EXPECT_GT(counts[1], counts[2]);
    EXPECT_GE(counts[2], 4u);
}

TEST(SpriteMeshGeneratorTest, CollinearPointsAreRemovedAroundTheWholePath)
{
    Vertices v(7);
    // The path starts in the middle of the bottom edge, which runs (0, 0), (0.5, 0), (1, 0), (2,
    // 0) across the end of the array. Removing its inner points therefore needs neighbours taken
    // from both ends.
    const Vector2f points[7] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}, {0, 0}, {0.5f, 0}};
    for (int i = 0; i < 7; ++i)
        v[(size_t)i].p = points[i];
    ProcessVertices(v);
    // (2, 1) between its neighbours, then (1, 0) before (0.5, 0) and the last (0.5, 0) itself.
    ASSERT_EQ(4u, v.size());
    // The survivors keep their order, so the path now starts at what was index 1.
    EXPECT_EQ(Vector2f(2, 0), v[0].p);
    EXPECT_EQ(Vector2f(2, 2), v[1].p);
    EXPECT_EQ(Vector2f(0, 2), v[2].p);
    EXPECT_EQ(Vector2f(0, 0), v[3].p);
}
