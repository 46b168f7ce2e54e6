#include "Tests/Runtime/Physics2D/Collider2DFixture.h"

#include "Runtime/Geometry/Ray.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
const int kAll = -1;

// Static boxes (no rigid body) at z = 0 unless moved; queries run on the world as placed.
class Physics2DQueriesTests : public Collider2DFixture
{
  protected:
    BoxCollider2D& StaticBox(const char* name, float x, float y, float z = 0.0f, float side = 1.0f)
    {
        BoxCollider2D& box = MakeBox(name, x, y, side, side, false);
        box.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(x, y, z));
        return box;
    }
    static Physics2DManager& Manager() { return *GetPhysicsManager2D(); }
    static std::string Names(const dynamic_array<RaycastHit2D>& hits)
    {
        std::string names;
        for (const RaycastHit2D& hit : hits)
            names += (names.empty() ? "" : " ") +
                     std::string(static_cast<Collider2D*>(hit.collider)->GetGameObject().GetName());
        return names;
    }
    static std::string Names(const dynamic_array<Collider2D*>& colliders)
    {
        std::string names;
        for (Collider2D* collider : colliders)
            names += (names.empty() ? "" : " ") + std::string(collider->GetGameObject().GetName());
        return names;
    }
};

TEST_F(Physics2DQueriesTests, RaysReportEveryColliderOnceNearestFirst)
{
    StaticBox("Far", 8.0f, 0.0f);
    StaticBox("Near", 5.5f, 0.0f);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Infinite: cast 100000 units, fractions scaled back to distances along the ray.
    EXPECT_EQ(2, Manager().RaycastAll(Vector2f(0, 0), Vector2f(2, 0), kInfinity, kAll, -kInfinity, kInfinity, &hits));
    EXPECT_EQ("Near Far", Names(hits));
    EXPECT_NEAR(5.0f, hits[0].fraction, 1e-3f);
    EXPECT_NEAR(5.0f, hits[0].distance, 1e-3f);
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-5f);
    // A finite ray of 10 reports the fraction of its length; one of 4 reaches nothing.
    hits.clear();
    Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, kAll, -kInfinity, kInfinity, &hits);
    EXPECT_NEAR(0.5f, hits[0].fraction, 1e-4f);
    hits.clear();
    EXPECT_EQ(0, Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 4.0f, kAll, -kInfinity, kInfinity, &hits));
    // The buffered form writes no more than it is given room for.
    RaycastHit2D buffer[1];
    EXPECT_EQ(1, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), kInfinity, kAll, -kInfinity, kInfinity, buffer, 1));
    EXPECT_EQ(0, Manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), kInfinity, kAll, -kInfinity, kInfinity, buffer, 0));
}

TEST_F(Physics2DQueriesTests, ARayStartingInsideABoxReportsItFirstWhenAsked)
{
    StaticBox("Inside", 0.0f, 0.0f);
    StaticBox("Ahead", 3.0f, 0.0f);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Manager().LinecastAll(Vector2f(0, 0), Vector2f(5, 0), kAll, -kInfinity, kInfinity, &hits);
    EXPECT_EQ("Inside Ahead", Names(hits));
    EXPECT_EQ(0.0f, hits[0].distance);
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(Vector2f(-1, 0), hits[0].normal);
    // A zero-length line finds only the start's colliders, with a zero normal.
    hits.clear();
    Manager().LinecastAll(Vector2f(0, 0), Vector2f(0, 0), kAll, -kInfinity, kInfinity, &hits);
    EXPECT_EQ("Inside", Names(hits));
    EXPECT_EQ(Vector2f(0, 0), hits[0].normal);
    m_Settings->SetRaycastsStartInColliders(false);
    hits.clear();
    Manager().LinecastAll(Vector2f(0, 0), Vector2f(5, 0), kAll, -kInfinity, kInfinity, &hits);
    EXPECT_EQ("Ahead", Names(hits));
}

TEST_F(Physics2DQueriesTests, LayersDepthsAndTriggersFilterEveryQuery)
{
    StaticBox("Front", 3.0f, 0.0f, -1.0f);
    StaticBox("Back", 5.0f, 0.0f, 2.0f).GetGameObject().SetLayer(8);
    StaticBox("Trigger", 7.0f, 0.0f, 3.0f).SetIsTrigger(true);
    struct Case
    {
        int mask;
        float minDepth, maxDepth;
        bool hitTriggers;
        const char* names;
    } cases[] = {
        {kAll, -kInfinity, kInfinity, true, "Front Back Trigger"},
        {kAll, -kInfinity, kInfinity, false, "Front Back"},
        {~(1 << 8), -kInfinity, kInfinity, true, "Front Trigger"},
        {kAll, -0.5f, 5.0f, true, "Back Trigger"},
        {kAll, 5.0f, -0.5f, true, "Back Trigger"}, // a reversed range is the same range
        {kAll, -1.0f, -1.0f, true, "Front"},
    };
    for (const Case& c : cases)
    {
        m_Settings->SetRaycastsHitTriggers(c.hitTriggers);
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        Manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), 20.0f, c.mask, c.minDepth, c.maxDepth, &hits);
        EXPECT_EQ(c.names, Names(hits)) << c.mask << " " << c.minDepth << " " << c.maxDepth;
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        Manager().OverlapAreaAll(Vector2f(0, -1), Vector2f(10, 1), c.mask, c.minDepth, c.maxDepth, &colliders);
        EXPECT_EQ(c.names, Names(colliders)) << "area " << c.mask << " " << c.minDepth << " " << c.maxDepth;
    }
}

TEST_F(Physics2DQueriesTests, ShapeCastsHitWhereTheShapeFirstTouches)
{
    StaticBox("Wall", 5.0f, 0.0f);
    StaticBox("Start", 0.0f, 3.0f);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // A circle of 0.5 from the origin meets the wall's face at x 4.5 when its centre is at 4.
    EXPECT_EQ(1, Manager().CircleCastAll(Vector2f(0, 0), 0.5f, Vector2f(1, 0), 10.0f, kAll, -kInfinity, kInfinity,
                                         &hits));
    EXPECT_NEAR(0.4f, hits[0].fraction, 2e-3f);
    EXPECT_NEAR(4.0f, hits[0].centroid.x, 2e-2f);
    EXPECT_NEAR(4.5f, hits[0].point.x, 2e-2f);
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-4f);
    EXPECT_NEAR(hits[0].distance, 4.5f, 2e-2f);
    // A box of 1 swept up from inside "Start" does not report it; nothing else lies above.
    EXPECT_EQ(0, Manager().BoxCastAll(Vector2f(0, 3), Vector2f(1, 1), 0.0f, Vector2f(0, 1), 10.0f, kAll, -kInfinity,
                                      kInfinity, &hits));
    // Boxes of 1 x 0.5 along x find the wall; flat boxes and tiny circles find nothing.
    EXPECT_EQ(1, Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 0.5f), 0.0f, Vector2f(1, 0), kInfinity, kAll,
                                      -kInfinity, kInfinity, &hits));
    EXPECT_NEAR(4.0f, hits[0].fraction, 2e-2f);
    EXPECT_EQ(0, Manager().BoxCastAll(Vector2f(0, 0), Vector2f(1, 0), 0.0f, Vector2f(1, 0), 10.0f, kAll, -kInfinity,
                                      kInfinity, &hits));
    EXPECT_EQ(0, Manager().CircleCastAll(Vector2f(0, 0), 1e-4f, Vector2f(1, 0), 10.0f, kAll, -kInfinity, kInfinity,
                                         &hits));
}

TEST_F(Physics2DQueriesTests, OverlapsListEachColliderOnceByDepth)
{
    // An L of three pieces or more is one collider.
    Orvex::GameObject& go = MakeObject("Ell", 0.0f, 0.0f);
    go.QueryComponentTransform()->SetPosition(Vector3f(0, 0, 1));
    PolygonCollider2D& ell = Add<PolygonCollider2D>(go);
    const Vector2f points[] = {Vector2f(0, 0), Vector2f(3, 0), Vector2f(3, 1), Vector2f(1, 1), Vector2f(1, 3),
                               Vector2f(0, 3)};
    ell.GetPoly().SetPoints(points, 6);
    ell.RefreshPoly();
    ASSERT_GE(ell.GetShapeCount(), 2);
    StaticBox("Front", 0.5f, 0.5f, -2.0f);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    EXPECT_EQ(2, Manager().OverlapAreaAll(Vector2f(-1, -1), Vector2f(4, 4), kAll, -kInfinity, kInfinity, &found));
    EXPECT_EQ("Front Ell", Names(found));
    EXPECT_EQ(2, Manager().OverlapCircleAll(Vector2f(0.5f, 0.5f), 0.2f, kAll, -kInfinity, kInfinity, &found));
    // Radius 0 is the point query.
    EXPECT_EQ(1, Manager().OverlapCircleAll(Vector2f(2.5f, 0.5f), 0.0f, kAll, -kInfinity, kInfinity, &found));
    EXPECT_EQ(Manager().OverlapPoint(Vector2f(2.5f, 0.5f), kAll, -kInfinity, kInfinity), found[0]);
    EXPECT_EQ(nullptr, Manager().OverlapCircle(Vector2f(2.5f, 2.5f), 0.0f, kAll, -kInfinity, kInfinity));
    EXPECT_EQ(0, Manager().OverlapAreaAll(Vector2f(0, 0), Vector2f(kInfinity, 1), kAll, -kInfinity, kInfinity, &found));
    // Along the L's foot, whatever its pieces: one hit; "Front" lies outside the depths asked.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    Manager().LinecastAll(Vector2f(-1, 0.5f), Vector2f(4, 0.5f), kAll, 0.0f, 5.0f, &hits);
    EXPECT_EQ("Ell", Names(hits));
}

TEST_F(Physics2DQueriesTests, A3DRayFindsCollidersWhereItCrossesTheirDepth)
{
    StaticBox("Near", 1.0f, 0.0f, 1.0f);
    StaticBox("Far", 3.0f, 0.0f, 3.0f);
    StaticBox("Origin", 0.0f, 0.0f, 5.0f);
    // From (0, 0, 0) along (1, 0, 1): it crosses z 1 at x 1 and z 3 at x 3.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    EXPECT_EQ(2, Manager().GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(1, 0, 1), kInfinity, kAll, &hits));
    EXPECT_EQ("Near Far", Names(hits));
    EXPECT_NEAR(1.0f, hits[0].point.x, 1e-4f);
    EXPECT_NEAR(1.4142135f, hits[0].fraction, 1e-4f);
    // Straight along z the 2D ray has no length: only the start's colliders, at their depth.
    EXPECT_EQ(1, Manager().GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, kAll, &hits));
    EXPECT_EQ("Origin", Names(hits));
    // Parallel to the plane: nothing.
    EXPECT_EQ(0, Manager().GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(1, 0, 0), kInfinity, kAll, &hits));
    // The camera's slot: the hit's game object is the rigidbody's, not the child collider's.
    Rigidbody2D& body = MakeBody("Body", 10.0f, 0.0f);
    body.SetIsKinematic(true);
    Orvex::GameObject& child = MakeObject("Child", 10.0f, 0.0f);
    child.QueryComponentTransform()->SetParent(&TransformOf(body));
    Add<BoxCollider2D>(child);
    RaycastHit2D hit;
    ASSERT_TRUE(Manager().Raycast(Ray(Vector3f(10, 0, -5), Vector3f(0, 0, 1)), kInfinity, kAll, hit));
    EXPECT_EQ(&body.GetGameObject(), Manager().GetGameObjectForRaycastHit(hit));
    hit.collider = nullptr;
    EXPECT_EQ(nullptr, Manager().GetGameObjectForRaycastHit(hit));
}
} // namespace
