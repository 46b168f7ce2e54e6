/*
 * Checks batched raycasts, single raycasts and the all-hits query against small scenes of sphere
 * colliders. The random test uses the single-ray path as the reference for the batch, while the
 * others compare with positions worked out by hand. Spheres are placed first, then segments go
 * through the raycast service, and what returns is matched by instance ID, point, normal or game
 * object. A segment that misses leaves no batch result, so results must be traced to their
 * segments through their index and not by their slot.
 */
#include "Runtime/Dynamics/PhysXRaycast.h"

#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Utilities/dynamic_array.h"

#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using Orvex::GameObject;

namespace
{
class PhysXRaycastTests : public PhysicsTest
{
  protected:
    // When a body is asked for it is added before the collider, with gravity off, so the collider
    // is made on an object that already has its body.
    SphereCollider& Sphere(const char* name, const Vector3f& at, float radius, bool body = false,
                           bool trigger = false)
    {
        GameObject& gameObject = NewGameObject(name, at);
        if (body)
            AddComponent<Rigidbody>(gameObject).SetUseGravity(false);
        SphereCollider& collider = AddComponent<SphereCollider>(gameObject);
        collider.SetRadius(radius);
        collider.SetIsTrigger(trigger);
        return collider;
    }
    IRaycast& Service() { return *GetRaycastInterface(); }
    // Results get one slot per segment before the call, enough for a hit on each; the returned
    // count says how many slots were filled. Every ray carries the same 7 in its first field, so
    // the distinct indexes the tests expect come from the position in the batch.
    unsigned Batch(const std::vector<std::pair<Vector3f, Vector3f>>& segments,
                   dynamic_array<BatchedRaycastResult, 16>& results, bool staticOnly = false, unsigned mask = ~0u)
    {
        dynamic_array<BatchedRaycast, 16> rays;
        for (const auto& segment : segments)
            rays.push_back({7, segment.first, segment.second});
        results.resize_initialized(rays.size());
        return Service().BatchIntersect(rays, results, mask, staticOnly);
    }
};

// Random segments through spheres (some on bodies, one a trigger) find what the per-segment
// Raycast finds with triggers off: the same collider and point, nothing else.
TEST_F(PhysXRaycastTests, BatchEqualsSingleRaysWithoutTriggers)
{
    struct Ball
    {
        Vector3f at;
        float radius;
    };
    // The fixed seed repeats the scene from run to run. Another standard library may still draw
    // other values, because the algorithm behind uniform_real_distribution is not fixed by the C++
    // standard.
    std::mt19937 random(170);
    std::uniform_real_distribution<float> coordinate(-10, 10), size(0.3f, 2), unit(-1, 1);
    std::vector<Ball> balls;
    for (int i = 0; i < 40; ++i)
    {
        const Ball ball = {Vector3f(coordinate(random), coordinate(random), coordinate(random)), size(random)};
        // Ten of the forty balls (0, 4, ... 36) get a body. Ball 5 is the trigger and has none, as
        // 5 % 4 is 1.
        Sphere("Ball", ball.at, ball.radius, i % 4 == 0, i == 5);
        balls.push_back(ball);
    }
    std::vector<std::pair<Vector3f, Vector3f>> segments;
    while (segments.size() < 1000)
    {
        const Vector3f from(coordinate(random), coordinate(random), coordinate(random));
        bool inside = false;
        // The margin of 1e-3 also turns away starts on or just off a surface, where rounding could
        // make the two paths disagree about inside and outside.
        for (const Ball& ball : balls)
            inside |= Magnitude(from - ball.at) <= ball.radius + 1e-3f;
        if (inside)
            continue; // single rays drop hits from inside; the batch keeps them
        segments.push_back({from, from + Vector3f(unit(random), unit(random), unit(random)) * 4.0f});
    }
    // The batch skips triggers whatever this setting is, but the single ray follows it, so it must
    // be off for the two to agree on ball 5.
    m_Manager->SetRaycastsHitTriggers(false);
    dynamic_array<BatchedRaycastResult, 16> results;
    const unsigned count = Batch(segments, results);
    // Keyed by segment, the results can answer whether segment j was hit at all: count(j) is 1 for
    // a hit and 0 for a miss.
    std::map<unsigned, BatchedRaycastResult> byRay;
    for (unsigned i = 0; i < count; ++i)
        byRay[results[i].index] = results[i];

    int hits = 0;
    for (unsigned j = 0; j < segments.size(); ++j)
    {
        // The single ray takes a unit direction and a distance. An offset of (0, 2, 0) becomes
        // direction (0, 1, 0) with distance 2, so both paths cover the same stretch.
        const Vector3f delta = segments[j].second - segments[j].first;
        RaycastHit expected;
        const bool hit = Service().Raycast(Ray(segments[j].first, Normalize(delta)), Magnitude(delta), ~0, expected);
        ASSERT_EQ(hit, byRay.count(j) == 1) << "segment " << j;
        if (!hit)
            continue;
        ++hits;
        const BatchedRaycastResult& result = byRay[j];
        Collider* collider = static_cast<Collider*>(expected.collider);
        EXPECT_EQ(collider->GetInstanceID(), result.colliderInstanceID) << j;
        const Rigidbody* body = collider->GetRigidbody();
        EXPECT_EQ(body != nullptr ? body->GetInstanceID() : collider->GetInstanceID(), result.bodyInstanceID) << j;
        // Points and normals are compared by the length of their difference, since two paths need
        // not round alike.
        EXPECT_LT(Magnitude(expected.point - result.point), 1e-3f) << j;
        EXPECT_LT(Magnitude(expected.normal - result.normal), 1e-3f) << j;
    }
    // Without this the test could pass on a scene where nearly all segments miss and hardly any
    // collider, point or normal is compared.
    EXPECT_GT(hits, 50) << "the scene is hit often enough to compare";
}

// Each segment of a small scene: a static ball, a ball on a body, a trigger in front of the static
// ball; the results are written by index in segment order.
TEST_F(PhysXRaycastTests, BatchSkipsTriggersTinySegmentsAndBodiesWhenStaticOnly)
{
    SphereCollider& still = Sphere("Still", Vector3f(0, 0, 0), 1);
    SphereCollider& moving = Sphere("Moving", Vector3f(0, 5, 0), 1, true);
    // The trigger spans x from -3.5 to -1.5, so the first segment enters it before it meets the
    // static ball at x = -1.
    Sphere("Trigger", Vector3f(-2.5f, 0, 0), 1, false, true);
    // Triggers are switched on here to show that the batch leaves them out even then.
    m_Manager->SetRaycastsHitTriggers(true);
    const std::vector<std::pair<Vector3f, Vector3f>> segments = {
        {Vector3f(-5, 0, 0), Vector3f(0, 0, 0)},     // through the trigger onto the static ball
        {Vector3f(-5, 5, 0), Vector3f(0, 5, 0)},     // onto the body
        {Vector3f(-1.0000005f, 0, 0), Vector3f(-1, 0, 0)}, // 5e-7 long, on the surface
        {Vector3f(-5, 9, 0), Vector3f(5, 9, 0)},     // nothing there
    };
    dynamic_array<BatchedRaycastResult, 16> results;
    ASSERT_EQ(2u, Batch(segments, results));
    EXPECT_EQ(0u, results[0].index);
    EXPECT_EQ(still.GetInstanceID(), results[0].colliderInstanceID);
    EXPECT_EQ(still.GetInstanceID(), results[0].bodyInstanceID) << "no body: the collider twice";
    EXPECT_NEAR(-1.0f, results[0].point.x, 1e-4f);
    EXPECT_NEAR(-1.0f, results[0].normal.x, 1e-4f);
    EXPECT_EQ(1u, results[1].index);
    EXPECT_EQ(moving.GetInstanceID(), results[1].colliderInstanceID);
    EXPECT_EQ(moving.GetRigidbody()->GetInstanceID(), results[1].bodyInstanceID);

    // Segment 1 now finds nothing because its ball has a body, which leaves segment 0 as the one
    // result.
    ASSERT_EQ(1u, Batch(segments, results, true));
    EXPECT_EQ(still.GetInstanceID(), results[0].colliderInstanceID) << "static only ignores the body";
    EXPECT_EQ(0u, Batch(segments, results, false, 0)) << "mask 0";
    EXPECT_EQ(0u, Batch({}, results));
}

// All hits are appended to what the caller holds; a hit's game object is its body's, else its
// collider's; CalculateRaycastTexcoord has nothing to read on a sphere.
TEST_F(PhysXRaycastTests, RaycastAllAppendsAndHitsNameTheirGameObject)
{
    GameObject& parent = NewGameObject("Parent", Vector3f(0, 0, 0));
    AddComponent<Rigidbody>(parent).SetUseGravity(false);
    GameObject& child = NewGameObject("Child", Vector3f(3, 0, 0), &TransformOf(parent));
    SphereCollider& childBall = AddComponent<SphereCollider>(child);
    SphereCollider& loose = Sphere("Loose", Vector3f(6, 0, 0), 0.5f);

    dynamic_array<RaycastHit, 16> hits;
    // An empty hit goes in first, so the expected size is 3: this one plus the two balls on the
    // ray.
    hits.push_back(RaycastHit());
    Service().RaycastAll(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), 100, ~0, hits);
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(nullptr, hits[0].collider) << "earlier contents kept";
    // The loop picks the expected object from the collider it finds, so it doesn't depend on the
    // order of the hits. The child's ball has no body of its own and must name the parent.
    for (size_t i = 1; i < hits.size(); ++i)
    {
        GameObject* expected = hits[i].collider == &childBall ? &parent : &loose.GetGameObject();
        EXPECT_EQ(expected, Service().GetGameObjectForRaycastHit(hits[i]));
    }
    RaycastHit none = {};
    EXPECT_EQ(nullptr, Service().GetGameObjectForRaycastHit(none));

    RaycastHit closest;
    ASSERT_TRUE(Service().Raycast(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), 100, ~0, closest));
    EXPECT_EQ(&childBall, closest.collider);
    // The coordinates passed in are not zero, so a zero result can't be the input handed back.
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(&childBall, Vector2f(0.2f, 0.3f), closest.point, 0, 0));
    EXPECT_EQ(Vector2f(0, 0), CalculateRaycastTexcoord(nullptr, Vector2f(0, 0), Vector3f::zero, 0, 1));
}
} // namespace
