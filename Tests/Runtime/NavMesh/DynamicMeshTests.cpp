/*
 * Tests a mesh of convex polygons from single vertices up to cutting holes. Vertices are snapped
 * to a grid, polygons are split by planes, subtracted from each other and merged again, and
 * ClipPolys chains these steps for the polygons stored in a mesh. FindNeighbors cleans up first
 * and then links shared edges, so indices read before it do not hold afterwards. Polygons have to
 * be wound the way kUnitSquare is, and most results are checked by area or by exact vertex order.
 */
#include "Runtime/NavMesh/DynamicMesh.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
typedef DynamicMesh::Polygon Polygon;

Polygon Poly(std::initializer_list<Vector3f> v)
{
    Polygon p;
    for (const Vector3f& x : v)
        p.push_back(x);
    return p;
}

// Sums a fan of triangles around the first point, in x and z only. The sign follows the winding:
// kUnitSquare gives 1, its reverse -1. Fewer than three points give 0.
float Area(const Polygon& p)
{
    float a = 0.0f;
    for (size_t k = 1; k + 1 < p.size(); ++k)
        a += (p[k].z - p[0].z) * (p[k + 1].x - p[0].x) - (p[k].x - p[0].x) * (p[k + 1].z - p[0].z);
    return a * 0.5f;
}

// Vertical planes facing out of an axis-aligned rectangle in x and z.
dynamic_array<Plane> RectHull(float x0, float z0, float x1, float z1)
{
    dynamic_array<Plane> h;
    // A point is inside where no plane gives a positive distance; for the second plane that is x -
    // x1 <= 0. No plane bounds y, so the hull reaches endlessly up and down.
    h.push_back(Plane(-1, 0, 0, x0));
    h.push_back(Plane(1, 0, 0, -x1));
    h.push_back(Plane(0, 0, -1, z0));
    h.push_back(Plane(0, 0, 1, -z1));
    return h;
}

const Polygon kUnitSquare = Poly({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
} // namespace

TEST(DynamicMeshTests, SnapsByFlooringAndWeldsExactGridPoints)
{
    struct Case
    {
        float x; // input x with q = 1
        float snapped; // expected snapped x
    } cases[] = {{-0.6f, -1.0f}, {-0.4f, 0.0f}, {0.5f, 1.0f}, {0.49f, 0.0f}, {0.51f, 1.0f}, {0.2f, 0.0f}, {0.4f, 0.0f}};
    // The expected values are floor(x + 0.5): -0.6 gives floor(-0.1) = -1, -0.4 gives floor(0.1) =
    // 0, and 0.5 goes up to 1.
    DynamicMesh mesh(1.0f);
    for (const Case& c : cases)
        EXPECT_EQ(c.snapped, mesh.SnapPosition(Vector3f(c.x, 0, 0)).x) << c.x;

    // 0.2, 0.4 and 0.49 all snap to 0 and share one vertex, while 0.51 snaps to 1. That makes two
    // vertices from four adds.
    const int a = mesh.AddVertexChecked(Vector3f(0.2f, 0, 0));
    EXPECT_EQ(a, mesh.AddVertexChecked(Vector3f(0.4f, 0, 0)));
    const int b = mesh.AddVertexChecked(Vector3f(0.49f, 0, 0));
    const int c = mesh.AddVertexChecked(Vector3f(0.51f, 0, 0));
    EXPECT_EQ(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(2u, mesh.VertCount());
    // Unchecked adds never look for a twin.
    mesh.AddVertex(Vector3f(0.2f, 0, 0));
    EXPECT_EQ(3u, mesh.VertCount());
}

TEST(DynamicMeshTests, ValidityTestRejectsFewWrongWoundAndSliverPolygons)
{
    DynamicMesh mesh(0.1f);
    mesh.AddPolygon(Poly({{0, 0, 0}, {0, 0, 1}}), 7);
    mesh.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), 7); // wound the other way
    // A length of 100 and a width of 0.00001 leave an area of only 0.0005.
    mesh.AddPolygon(Poly({{0, 0, 0}, {0, 0, 100}, {0.00001f, 0, 0}}), 7); // sliver
    EXPECT_EQ(0u, mesh.PolyCount());
    mesh.AddPolygon(Poly({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), 7);
    ASSERT_EQ(1u, mesh.PolyCount());
    EXPECT_EQ(7, mesh.GetData(0));
}

TEST(DynamicMeshTests, CleanupRemovesDegenerateAndUnusedAndLinksNeighbours)
{
    DynamicMesh mesh(0.01f);
    // Three vertices to a row, so vertex i lies at x = i % 3, z = i / 3.
    for (int i = 0; i < 10; ++i)
        mesh.AddVertex(Vector3f((float)(i % 3), 0, (float)(i / 3)));
    // Vertices 0 (0,0), 1 (1,0), 3 (0,1), 4 (1,1): two triangles sharing 1-3.
    const unsigned short bad0[3] = {0, 1, 2}; // collinear
    const unsigned short t0[3] = {0, 3, 1};
    const unsigned short t1[3] = {3, 4, 1};
    const unsigned short bad1[3] = {5, 5, 5};
    // Given ids instead of points, AddPolygon takes even broken polygons; cleaning them out is
    // left to FindNeighbors. A removed polygon is replaced by the last one, so the data values go
    // from 10, 11, 12, 13 to 13, 11, 12 and then to 12, 11.
    mesh.AddPolygon(bad0, 10, 3);
    mesh.AddPolygon(t0, 11, 3);
    mesh.AddPolygon(t1, 12, 3);
    mesh.AddPolygon(bad1, 13, 3);
    mesh.FindNeighbors();
    ASSERT_EQ(2u, mesh.PolyCount());
    EXPECT_EQ(4u, mesh.VertCount());
    // The last was moved into slot 0, examined again and removed; slot 0 then took t1.
    EXPECT_EQ(12, mesh.GetData(0));
    EXPECT_EQ(11, mesh.GetData(1));
    const DynamicMesh::Poly& p0 = mesh.GetPoly(0); // 3, 4, 1 renumbered 0, 1, 2
    const DynamicMesh::Poly& p1 = mesh.GetPoly(1);
    EXPECT_EQ(0, p0.vertexIDs[0]);
    EXPECT_EQ(1, p0.vertexIDs[1]);
    EXPECT_EQ(2, p0.vertexIDs[2]);
    // The shared edge is edge 2 (1 -> 3) of t1 and edge 1 (3 -> 1) of t0.
    const int expected0[3] = {0, 0, 2}, expected1[3] = {0, 1, 0};
    // A neighbour is stored as its polygon index plus one, so that 0 can mean none: the 2 in
    // polygon 0 stands for polygon 1, and the 1 in polygon 1 for polygon 0.
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(expected0[k], p0.neighbours[k]) << k;
        EXPECT_EQ(expected1[k], p1.neighbours[k]) << k;
    }
}

TEST(DynamicMeshTests, RemoveUnusedVerticesRenumbersInOrderOfFirstUse)
{
    DynamicMesh mesh(0.01f);
    // x repeats the old id, so a vertex can be recognised after renumbering. With z = i * i no
    // three of them lie in a line.
    for (int i = 0; i < 10; ++i)
        mesh.AddVertex(Vector3f((float)i, 0, (float)(i * i)));
    const unsigned short ids[3] = {7, 3, 5};
    mesh.AddPolygon(ids, 0, 3);
    mesh.RemoveUnusedVertices();
    ASSERT_EQ(3u, mesh.VertCount());
    EXPECT_EQ(7.0f, mesh.GetVertex(0).x);
    EXPECT_EQ(3.0f, mesh.GetVertex(1).x);
    EXPECT_EQ(5.0f, mesh.GetVertex(2).x);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(k, mesh.GetPoly(0).vertexIDs[k]);
}

TEST(DynamicMeshTests, SplitAndIntersectionKeepTheInsideWithoutCrossingsAtZero)
{
    const Polygon tri = Poly({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    Polygon out;
    // The result tells where the polygon lies: -1 when nothing is outside the plane, 1 when
    // nothing is inside, 0 when it was cut and out holds the inner part.
    EXPECT_EQ(-1, DynamicMesh::SplitPoly(out, tri, Plane(1, 0, 0, -1))); // x <= 1: touches at a vertex
    EXPECT_EQ(1, DynamicMesh::SplitPoly(out, tri, Plane(1, 0, 0, 2)));
    EXPECT_EQ(0, DynamicMesh::SplitPoly(out, tri, Plane(1, 0, 0, -0.5f)));
    // Cutting off the corner at x = 1 replaces it with two points at x = 0.5, so three corners
    // become four.
    EXPECT_EQ(4u, out.size());
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_LE(out[k].x, 0.5f + 1e-6f);

    DynamicMesh mesh(0.01f);
    Polygon poly = kUnitSquare, scratch;
    mesh.Intersection(poly, RectHull(-1, -1, 1, 2), scratch); // touches x = 1 exactly
    EXPECT_EQ(4u, poly.size());
    mesh.Intersection(poly, RectHull(2, 2, 3, 3), scratch);
    EXPECT_TRUE(poly.empty());

    // Only points strictly to the positive x side of this line along z count. A point on the line,
    // like (0, 0, 2), does not, and -1 says there was none.
    EXPECT_EQ(-1, mesh.FindFurthest(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Poly({{-1, 0, 0}, {0, 0, 2}})));
    // The last two points are equally far away; the first of them wins.
    EXPECT_EQ(1, mesh.FindFurthest(Vector3f(0, 0, 0), Vector3f(0, 0, 1), Poly({{1, 0, 0}, {2, 0, 0}, {2, 0, 5}})));
}

TEST(DynamicMeshTests, MergeJoinsConvexPairsAndRefusesTheRest)
{
    DynamicMesh mesh(0.01f);
    Polygon merged;
    ASSERT_TRUE(mesh.MergePolygons(merged, Poly({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), Poly({{0, 0, 1}, {1, 0, 1}, {1, 0, 0}})));
    // The result starts at the end of the shared edge, goes around the first polygon and then
    // takes in the other's remaining point. The comparison relies on this order.
    const Polygon expected = Poly({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}});
    ASSERT_EQ(expected.size(), merged.size());
    for (size_t k = 0; k < merged.size(); ++k)
    {
        EXPECT_EQ(expected[k].x, merged[k].x);
        EXPECT_EQ(expected[k].z, merged[k].z);
    }
    // Side by side squares meet at straight corners.
    const Polygon right = Poly({{1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}});
    // The joined outline would run straight through (1, 0, 1) and (1, 0, 0), and a corner has to
    // turn to count as convex. With the hexagon the outline would bend inwards there.
    EXPECT_FALSE(mesh.MergePolygons(merged, kUnitSquare, right));
    const Polygon hexagon = Poly({{1, 0, 0}, {1, 0, 1}, {1.5f, 0, 1.5f}, {2, 0, 1}, {2, 0, 0}, {1.5f, 0, -0.5f}});
    EXPECT_FALSE(mesh.MergePolygons(merged, kUnitSquare, hexagon));

    // The mesh variant merges only equal data values and marks what it processed.
    mesh.AddPolygon(Poly({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), 1);
    mesh.AddPolygon(Poly({{0, 0, 1}, {1, 0, 1}, {1, 0, 0}}), 1);
    mesh.AddPolygon(Poly({{1, 0, 0}, {1, 0, 1}, {2, 0, 0}}), 2);
    mesh.MergePolygons();
    ASSERT_EQ(2u, mesh.PolyCount());
    EXPECT_EQ(4, mesh.GetPoly(0).vertexCount);
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
        EXPECT_EQ(1, mesh.GetPoly(i).status);
}

TEST(DynamicMeshTests, SquareWithHoleBecomesFourTrapezoids)
{
    // The grid step is a power of two, so 0.25 and 0.75 lie exactly on it and snapping does not
    // move the corners.
    DynamicMesh mesh(1.0f / 16384.0f);
    const Polygon hole = Poly({{0.25f, 0, 0.25f}, {0.25f, 0, 0.75f}, {0.75f, 0, 0.75f}, {0.75f, 0, 0.25f}});
    std::vector<Polygon> pieces;
    Polygon scratch;
    mesh.Subtract(pieces, kUnitSquare, hole, scratch);
    // Subtracting leaves more pieces than needed; merging brings the eight down to four. Each
    // trapezoid has parallel sides 1 and 0.5 and height 0.25, an area of 0.1875, and together they
    // make 1 - 0.25 = 0.75.
    EXPECT_EQ(8u, pieces.size());
    mesh.MergePolygons(pieces);
    ASSERT_EQ(4u, pieces.size());
    float total = 0.0f;
    for (const Polygon& p : pieces)
    {
        EXPECT_EQ(4u, p.size());
        EXPECT_NEAR(0.1875f, Area(p), 1e-6f);
        total += Area(p);
    }
    EXPECT_NEAR(0.75f, total, 1e-6f);

    // Through the mesh: the cut polygon leaves, its pieces take its data and status 1.
    mesh.AddPolygon(kUnitSquare, 5);
    std::vector<dynamic_array<Plane>> hulls(1, RectHull(0.25f, 0.25f, 0.75f, 0.75f));
    EXPECT_TRUE(mesh.ClipPolys(hulls));
    ASSERT_EQ(4u, mesh.PolyCount());
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        EXPECT_EQ(5, mesh.GetData(i));
        EXPECT_EQ(1, mesh.GetPoly(i).status);
    }
    mesh.FindNeighbors();
    int links = 0;
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
        for (int k = 0; k < mesh.GetPoly(i).vertexCount; ++k)
            links += mesh.GetPoly(i).neighbours[k] != 0;
    // A link is counted once from either side, so the four shared diagonals give eight.
    EXPECT_EQ(8, links); // each trapezoid meets two others at the diagonals
}

TEST(DynamicMeshTests, ClipPolysLeavesMissedRemovesCoveredAndHonoursPolygonIds)
{
    DynamicMesh mesh(1.0f / 16384.0f);
    mesh.AddPolygon(kUnitSquare, 0);
    std::vector<dynamic_array<Plane>> miss(1, RectHull(3, 3, 4, 4));
    // False means that no polygon was touched; a mesh that loses its last polygon below still
    // reports true.
    EXPECT_FALSE(mesh.ClipPolys(miss));
    EXPECT_EQ(1u, mesh.PolyCount());

    // A corner bite leaves pieces covering the rest.
    std::vector<dynamic_array<Plane>> corner(1, RectHull(0.5f, 0.5f, 2, 2));
    EXPECT_TRUE(mesh.ClipPolys(corner));
    float area = 0.0f;
    Polygon p;
    for (size_t i = 0; i < mesh.PolyCount(); ++i)
    {
        mesh.FromPoly(p, mesh.GetPoly(i));
        area += Area(p);
    }
    // The hull covers a quarter of the square. Summing areas keeps the check independent of how
    // many pieces the rest is cut into.
    EXPECT_NEAR(0.75f, area, 1e-5f);

    std::vector<dynamic_array<Plane>> all(1, RectHull(-1, -1, 2, 2));
    EXPECT_TRUE(mesh.ClipPolys(all));
    EXPECT_EQ(0u, mesh.PolyCount());

    DynamicMesh listed(1.0f / 16384.0f);
    listed.AddPolygon(kUnitSquare, 3);
    std::vector<DynamicMesh::DetailHull> hulls(1);
    hulls[0].planes = RectHull(-1, -1, 2, 2);
    // The ids are compared with a polygon's data value, here 3. With only 4 listed the hull is
    // ignored, although it covers the whole square.
    hulls[0].polygonIds.push_back(4);
    EXPECT_FALSE(listed.ClipPolys(hulls));
    EXPECT_EQ(1u, listed.PolyCount());
    hulls[0].polygonIds.push_back(3);
    EXPECT_TRUE(listed.ClipPolys(hulls));
    EXPECT_EQ(0u, listed.PolyCount());
}

TEST(DynamicMeshTests, VertexIdsRunningOutAreReported)
{
    DynamicMesh mesh(1.0f);
    for (int i = 0; i < DynamicMesh::kMaxVertices; ++i)
        mesh.AddVertex(Vector3f((float)i, 0, 0));
    // A mesh filled to the limit is not yet an overflow; the next new vertex is.
    EXPECT_FALSE(mesh.HasVertexOverflow());
    // No vertex lies at x = -5, so the checked add finds no twin and needs a new id. The count
    // stays at the limit and the flag is the only sign of the loss.
    mesh.AddVertexChecked(Vector3f(-5, 0, 0));
    EXPECT_TRUE(mesh.HasVertexOverflow());
    EXPECT_EQ((size_t)DynamicMesh::kMaxVertices, mesh.VertCount());
}
