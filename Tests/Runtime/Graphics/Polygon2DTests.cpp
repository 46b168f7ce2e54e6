/*
 * Checks how Polygon2D stores its paths and how it finds the nearest point and the nearest edge.
 * Both queries return whether they found something and report it through output arguments, which
 * keep their old values on failure; the tests preset them to 7 to see this. Ties go to the first
 * candidate in path order. A new polygon already holds a square, so tests that need an empty one
 * first set the path count to zero. Log messages are captured only while one test has its callback
 * registered.
 */
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Polygon2DErrors;

// Keeps errors only, so that other log output cannot upset the exact comparison of the list. The
// list outlives a test and has to be cleared before use.
void CapturePolygon2DErrors(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeError)
        s_Polygon2DErrors.push_back(message);
}

Polygon2D::TPath PathOf(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path;
    for (const Vector2f& p : points)
        path.push_back(p);
    return path;
}

TEST(Polygon2DTest, ANewPolygonIsTheSquareAndTheFirstOfTiedCornersIsNearest)
{
    Polygon2D polygon;
    ASSERT_EQ(1, polygon.GetPathCount());
    const std::vector<Vector2f> square(polygon.GetPath(0).begin(), polygon.GetPath(0).end());
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)}),
              square);
    // The four corners are equally far from the origin, so the result depends on the tie rule: a
    // later corner must be strictly nearer to replace point 0.
    int path = -1, point = -1;
    float distance = 0.0f;
    ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_EQ(0, path);
    EXPECT_EQ(0, point);
    EXPECT_FLOAT_EQ(std::sqrt(2.0f), distance);

    // More paths keep the square first; fewer free them; Reset brings back exactly one square.
    polygon.SetPathCount(3);
    ASSERT_EQ(3, polygon.GetPathCount());
    EXPECT_EQ(4u, polygon.GetPath(0).size());
    EXPECT_TRUE(polygon.GetPath(1).empty() && polygon.GetPath(2).empty());
    polygon.SetPath(2, PathOf({Vector2f(5, 5)}));
    // Path 1 is empty and has to be passed over. From (4, 4), the point (5, 5) is sqrt(2) away,
    // while the square's corner (1, 1) is sqrt(18) away.
    ASSERT_TRUE(polygon.GetNearestPoint(Vector2f(4, 4), path, point, distance));
    EXPECT_EQ(2, path);
    polygon.Reset();
    EXPECT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(4u, polygon.GetTotalPointCount());
}

TEST(Polygon2DTest, SetPathAddsOnlyTheFirstPathAndRefusesOtherIndicesOutOfRange)
{
    RegisterLogCallback(CapturePolygon2DErrors, true);
    s_Polygon2DErrors.clear();
    Polygon2D polygon;
    polygon.SetPathCount(0);
    const Polygon2D::TPath triangle = PathOf({Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)});
    // Index 0 on a polygon without paths is the one case where SetPath adds a path.
    polygon.SetPath(0, triangle);
    ASSERT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ(3u, polygon.GetPath(0).size());
    // With one path present, index 1 would be the next free slot, yet it is refused just like -1.
    // Each refusal logs one error and leaves the count alone.
    for (int bad : {1, -1})
        polygon.SetPath(bad, triangle);
    EXPECT_EQ(1, polygon.GetPathCount());
    EXPECT_EQ((std::vector<std::string>(2, "Failed setting path. Index is out of bounds.")),
              s_Polygon2DErrors);
    RegisterLogCallback(nullptr, false);

    // Copies are deep and equal in count, an empty polygon included.
    Polygon2D copy;
    copy.CopyFrom(polygon);
    // The source is changed after the copy; had the two shared storage, the copy would now show
    // one point instead of three.
    polygon.SetPath(0, PathOf({Vector2f(9, 9)}));
    EXPECT_EQ(3u, copy.GetPath(0).size());
    Polygon2D empty;
    empty.SetPathCount(0);
    // The copy holds a triangle at this point, so a count of zero shows that CopyFrom replaces old
    // paths and does not add to them.
    copy.CopyFrom(empty);
    EXPECT_EQ(0, copy.GetPathCount());
}

TEST(Polygon2DTest, NearestEdges)
{
    struct Case
    {
        const char* name;
        std::vector<Polygon2D::TPath> paths;
        Vector2f point;
        // When set, the edge from the last point back to the first is considered as well.
        bool closed;
        bool found;
        int path, start, end;
        float distance;
    };
    // Distances follow from clamping the point onto each edge. For the open square, (0, -1.5)
    // clamps to the corner (-1, -1) of edge 0-1, giving sqrt(1 + 0.25); edge 2-3 ties at (1, -1)
    // and loses as the later one. Closed, edge 3-0 runs along y = -1, only 0.5 away. The two
    // results of 5 are 3-4-5 triangles: (4, 4) to the end (1, 0), and (5, 6) to (2, 2), where the
    // edge has no length to divide by.
    const Case cases[] = {
        {"open pair: the one edge",
         {PathOf({Vector2f(0, 0), Vector2f(2, 0)})},
         Vector2f(1, -3),
         false,
         true,
         0,
         0,
         1,
         3},
        {"closed pair: the first of two equal edges",
         {PathOf({Vector2f(0, 0), Vector2f(2, 0)})},
         Vector2f(1, 3),
         true,
         true,
         0,
         0,
         1,
         3},
        {"closing edge of the square",
         {PathOf({Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)})},
         Vector2f(0, -1.5f),
         true,
         true,
         0,
         3,
         0,
         0.5f},
        {"the square open skips it",
         {PathOf({Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)})},
         Vector2f(0, -1.5f),
         false,
         true,
         0,
         0,
         1,
         std::sqrt(1.25f)},
        {"beyond the end clamps to it",
         {PathOf({Vector2f(0, 0), Vector2f(1, 0)})},
         Vector2f(4, 4),
         false,
         true,
         0,
         0,
         1,
         5},
        {"a degenerate edge is its point",
         {PathOf({Vector2f(2, 2), Vector2f(2, 2)})},
         Vector2f(5, 6),
         false,
         true,
         0,
         0,
         1,
         5},
        {"empty and single-point paths are skipped when open",
         {Polygon2D::TPath(), PathOf({Vector2f(0, 0)}), PathOf({Vector2f(3, 0), Vector2f(3, 1)})},
         Vector2f(0, 0),
         false,
         true,
         2,
         0,
         1,
         3},
        {"a single point closed is its own edge",
         {Polygon2D::TPath(), PathOf({Vector2f(0, 1)})},
         Vector2f(0, 0),
         true,
         true,
         1,
         0,
         0,
         1},
        {"no edge at all",
         {Polygon2D::TPath(), PathOf({Vector2f(0, 1)})},
         Vector2f(0, 0),
         false,
         false,
         7,
         7,
         7,
         7},
    };
    for (const Case& c : cases)
    {
        Polygon2D polygon;
        polygon.SetPathCount((int)c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i)
            polygon.SetPath((int)i, c.paths[i]);
        // No case expects to find 7 as an index, so the row without an edge, which lists 7
        // throughout, proves that the outputs stayed untouched.
        int path = 7, start = 7, end = 7;
        float distance = 7.0f;
        EXPECT_EQ(c.found, polygon.GetNearestEdge(c.point, path, start, end, distance, c.closed)) << c.name;
        EXPECT_EQ(c.path, path) << c.name;
        EXPECT_EQ(c.start, start) << c.name;
        EXPECT_EQ(c.end, end) << c.name;
        EXPECT_FLOAT_EQ(c.distance, distance) << c.name;
    }

    // Without points the point query fails too and leaves its outputs.
    Polygon2D none;
    // Dropping to zero first removes the initial square. Going straight to two paths would keep it
    // as path 0, and the query would then find a corner.
    none.SetPathCount(0);
    none.SetPathCount(2);
    int path = 7, point = 7;
    float distance = 7.0f;
    EXPECT_FALSE(none.GetNearestPoint(Vector2f(0, 0), path, point, distance));
    EXPECT_EQ(7, path);
    EXPECT_EQ(7, point);
    EXPECT_EQ(7.0f, distance);
}
} // namespace
