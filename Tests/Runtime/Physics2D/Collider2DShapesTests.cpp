/*
 * Checks how box, circle, edge and polygon colliders turn their settings into Box2D shapes, and
 * what they report when no shape can be made. The tests change a size, scale, point list or path,
 * then look at the error state, the shape count and the fixtures themselves. Polygon paths edited
 * through GetPoly reach the fixtures only after RefreshPoly, so those tests call it before
 * checking. Areas are measured from the fixtures, which shows holes and dropped paths without
 * fixing how the polygon is cut up.
 */
#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>

#include <gtest/gtest.h>

namespace
{
// Nothing here checks the count, so it must not exceed the length of the array behind points.
Polygon2D::TPath MakePath(const Vector2f* points, size_t count)
{
    Polygon2D::TPath path;
    path.assign(points, points + count);
    return path;
}

class Collider2DShapesTests : public Collider2DFixture
{
};

TEST_F(Collider2DShapesTests, BoxSizesAndScalesThatCollapseGiveErrorStateOne)
{
    BoxCollider2D& box = MakeBox("Box", 0.0f, 0.0f, 0.0f, 1.0f, true);
    // The zero width is raised to 0.0001 when stored, yet that is still too thin to build a shape,
    // so the error state is set and no fixture exists.
    EXPECT_FLOAT_EQ(box.GetSize().x, 1e-4f);
    EXPECT_EQ(box.GetErrorState(), 1);
    EXPECT_EQ(box.GetShapeCount(), 0);
    box.SetSize(Vector2f(1.0f, 1.0f));
    EXPECT_EQ(box.GetErrorState(), 0);
    EXPECT_EQ(box.GetShapeCount(), 1);
    // The stored size is still a valid 1 by 1; the zero x scale alone collapses the box, and the
    // change is noticed without any call on the collider.
    box.GetGameObject().QueryComponentTransform()->SetLocalScale(Vector3f(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(box.GetErrorState(), 1);
}

TEST_F(Collider2DShapesTests, CircleTakesTheLargestAbsoluteAxisScale)
{
    Orvex::GameObject& go = MakeObject("Circle", 0.0f, 0.0f);
    go.QueryComponentTransform()->SetLocalScale(Vector3f(-3.0f, 2.0f, 1.0f));
    CircleCollider2D& circle = Add<CircleCollider2D>(go);
    ASSERT_EQ(circle.GetShapeCount(), 1);
    // The larger of |-3| and |2| is 3, which multiplies a default radius of 0.5 to 1.5. The sign
    // of the scale has no effect.
    EXPECT_FLOAT_EQ(circle.GetFixtures()[0]->GetShape()->m_radius, 1.5f);
    circle.SetRadius(-1.0f);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 1e-4f);
}

TEST_F(Collider2DShapesTests, EdgeChainsAreOpenAndRejectPointsThatWeldTogether)
{
    Orvex::GameObject& go = MakeObject("Edge", 0.0f, 0.0f);
    EdgeCollider2D& edge = Add<EdgeCollider2D>(go);
    ASSERT_EQ(edge.GetShapeCount(), 1);
    EXPECT_EQ(edge.GetFixtures()[0]->GetShape()->GetChildCount(), 1);

    const Vector2f one[] = {Vector2f(0.0f, 0.0f)};
    // One point cannot form a segment, so the call is refused and the two points from before stay
    // in place.
    EXPECT_FALSE(edge.SetPoints(one, 1));
    EXPECT_EQ(edge.GetPoints().size(), 2u);

    // Three segments of an open U: three children, no closing segment; no area to contain a point.
    const Vector2f u[] = {Vector2f(-1.0f, 1.0f), Vector2f(-1.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f)};
    EXPECT_TRUE(edge.SetPoints(u, 4));
    EXPECT_EQ(edge.GetFixtures()[0]->GetShape()->GetChildCount(), 3);
    EXPECT_FALSE(edge.OverlapPoint(Vector2f(0.0f, 0.5f)));

    // The points lie no more than about 0.0064 apart. SetPoints still accepts three of them; the
    // failure shows only in the error state and the missing shape.
    const Vector2f close[] = {Vector2f(0.0f, 0.0f), Vector2f(0.004f, 0.0f), Vector2f(0.0f, 0.005f)};
    EXPECT_TRUE(edge.SetPoints(close, 3));
    EXPECT_EQ(edge.GetErrorState(), 1);
    EXPECT_EQ(edge.GetShapeCount(), 0);
}

TEST_F(Collider2DShapesTests, ABoxFallsOntoAnEdgeAndRestsOnIt)
{
    Orvex::GameObject& go = MakeObject("Edge", 0.0f, 0.0f);
    // The temporary vector lives until the end of the full statement, so the pointer from data()
    // is valid throughout the call.
    Add<EdgeCollider2D>(go).SetPoints(std::vector<Vector2f>{Vector2f(-5.0f, 0.0f), Vector2f(5.0f, 0.0f)}.data(), 2);
    BoxCollider2D& box = MakeBox("Box", 0.0f, 1.0f, 1.0f, 1.0f, true);
    Step(100);
    // Half the box height is 0.5; the tolerance leaves room for the skin radius that Box2D keeps
    // around shapes.
    EXPECT_NEAR(box.GetGameObject().QueryComponentTransform()->GetPosition().y, 0.5f, 0.03f);
}

TEST_F(Collider2DShapesTests, PolygonPrimitivesStartAtTheTopAndRunClockwise)
{
    Orvex::GameObject& go = MakeObject("Polygon", 0.0f, 0.0f);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    // A new polygon collider already has a usable shape: one path of five points that needs a
    // single convex piece.
    ASSERT_EQ(polygon.GetPoly().GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPoly().GetPath(0).size(), 5u);
    EXPECT_EQ(polygon.GetShapeCount(), 1);

    polygon.CreatePrimitive(4, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), true);
    // Top, right, bottom, left: the order is checked as well as the positions.
    const Vector2f diamond[] = {Vector2f(0.0f, 1.0f), Vector2f(1.0f, 0.0f), Vector2f(0.0f, -1.0f), Vector2f(-1.0f, 0.0f)};
    const Polygon2D::TPath& path = polygon.GetPoly().GetPath(0);
    // Must stop the test on a mismatch, since the loop below indexes four points.
    ASSERT_EQ(path.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(path[i].x, diamond[i].x, 1e-5f) << i;
        EXPECT_NEAR(path[i].y, diamond[i].y, 1e-5f) << i;
    }
    EXPECT_EQ(polygon.GetShapeCount(), 1);
    // A point is inside this diamond when |x| + |y| is at most 1: 0.4 + 0.4 = 0.8 is in, 0.6 + 0.6
    // = 1.2 is out.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(0.4f, 0.4f)));
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(0.6f, 0.6f)));
}

// Without renderer bounds a smart reset brings back the unit pentagon, and leaves the live fixtures
// (still the diamond) for the next rebuild.
TEST_F(Collider2DShapesTests, PolygonSmartResetWithoutBoundsGivesTheUnitPentagon)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeObject("Polygon", 0.0f, 0.0f));
    polygon.CreatePrimitive(4, Vector2f(3.0f, 3.0f), Vector2f(0.0f, 0.0f), true);
    polygon.SmartReset();
    const Polygon2D::TPath& path = polygon.GetPoly().GetPath(0);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_NEAR(path[0].y, 1.0f, 1e-5f);
    // The point tells the two shapes apart: x = 2 is inside the diamond reaching to 3, but outside
    // a pentagon of radius 1.
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(2.0f, 0.0f)));
    polygon.RefreshPoly();
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(2.0f, 0.0f)));
}

// The solid area of the collider's fixtures.
float FixtureArea(const Collider2D& collider)
{
    float area = 0.0f;
    for (b2Fixture* fixture : collider.GetFixtures())
    {
        b2MassData mass;
        // With a density of 1 the mass equals the area, so summing the pieces gives the area of
        // the whole polygon.
        fixture->GetShape()->ComputeMass(&mass, 1.0f);
        area += mass.mass;
    }
    return area;
}

// A point is solid when an odd number of paths enclose it. The L is 2 x 2 less a 1 x 1 corner,
// area 3; the ring is 4 x 4 less a 2 x 2 hole, area 12. Two equal paths enclose everything twice,
// so nothing is left and the error state is 1.
TEST_F(Collider2DShapesTests, PolygonPathsAreCutIntoConvexPiecesByTheOddRule)
{
    const Vector2f ell[] = {Vector2f(0, 0), Vector2f(2, 0), Vector2f(2, 1), Vector2f(1, 1), Vector2f(1, 2), Vector2f(0, 2)};
    const Vector2f outer[] = {Vector2f(-2, -2), Vector2f(2, -2), Vector2f(2, 2), Vector2f(-2, 2)};
    const Vector2f inner[] = {Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)};
    const struct
    {
        const char* name;
        std::vector<Polygon2D::TPath> paths;
        int errorState;
        // Only a lower bound, so the test does not depend on how the polygon is divided.
        int minimumPieces;
        float area;
    } cases[] = {
        {"L of six points", {MakePath(ell, 6)}, 0, 2, 3.0f},
        {"ring", {MakePath(outer, 4), MakePath(inner, 4)}, 0, 2, 12.0f},
        {"two equal paths", {MakePath(outer, 4), MakePath(outer, 4)}, 1, 0, 0.0f},
    };
    Orvex::GameObject& go = MakeObject("Polygon", 0.0f, 0.0f);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    for (const auto& c : cases)
    {
        Polygon2D& poly = polygon.GetPoly();
        // One collider serves all cases, so the path count is set first to keep a path of the
        // previous case from lingering.
        poly.SetPathCount((int)c.paths.size());
        for (size_t i = 0; i < c.paths.size(); ++i)
            poly.SetPath((int)i, c.paths[i]);
        polygon.RefreshPoly();
        EXPECT_EQ(polygon.GetErrorState(), c.errorState) << c.name;
        EXPECT_GE(polygon.GetShapeCount(), c.minimumPieces) << c.name;
        // The skin radius pads no area: Box2D's polygon mass ignores it.
        EXPECT_NEAR(FixtureArea(polygon), c.area, 1e-4f) << c.name;
    }
}

TEST_F(Collider2DShapesTests, PolygonPathsThatCannotBeUsedAreDroppedWhole)
{
    Orvex::GameObject& go = MakeObject("Polygon", 0.0f, 0.0f);
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(go);
    Polygon2D& poly = polygon.GetPoly();
    const Vector2f square[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    // One coordinate of two million makes the entire path unusable, although its other two points
    // are ordinary.
    const Vector2f far[] = {Vector2f(5, 0), Vector2f(6, 0), Vector2f(2e6f, 1)};
    poly.SetPathCount(2);
    poly.SetPath(0, MakePath(square, 4));
    poly.SetPath(1, MakePath(far, 3));
    polygon.RefreshPoly();
    // The far path contributes nothing, not even a hole.
    EXPECT_EQ(polygon.GetErrorState(), 0);
    // Exactly the unit square, so the dropped path neither adds nor removes area.
    EXPECT_NEAR(FixtureArea(polygon), 1.0f, 1e-4f);

    // A first path of two points rejects the polygon whatever follows.
    const Vector2f two[] = {Vector2f(0, 0), Vector2f(1, 0)};
    // The usable square now sits in the second path, which shows that the first path decides
    // whether there is a polygon at all.
    poly.SetPath(0, MakePath(two, 2));
    poly.SetPath(1, MakePath(square, 4));
    polygon.RefreshPoly();
    EXPECT_EQ(polygon.GetShapeCount(), 0);
    EXPECT_EQ(polygon.GetErrorState(), 1);
}

// Nine points exceed Box2D's limit of eight vertices. In the welded case the pairs are 0.01 and
// about 0.022 apart and merge into two points, while the sliver's 0.06 sides survive. Collinear
// points enclose no area.
TEST_F(Collider2DShapesTests, PolygonValidationTable)
{
    const struct
    {
        const char* name;
        std::vector<b2Vec2> points;
        bool valid;
    } cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"welded into two", {{0, 0}, {0.01f, 0}, {1, 0}, {1.02f, 0.01f}}, false},
        {"thin sliver", {{0, 0}, {1, 0}, {1, 0.06f}, {0, 0.06f}}, true},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"non-finite", {{0, 0}, {1, 0}, {std::nanf(""), 1}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidatePolygonShape(c.points.data(), (int)c.points.size()), c.valid) << c.name;
}

} // namespace
