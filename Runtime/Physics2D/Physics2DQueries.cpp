// The 2D world's spatial queries: ray, line and shape casts, overlaps, and a 3D ray against 2D
// colliders. Each query is a callback handed to the Box2D world; it filters fixtures by trigger
// setting, layer and depth (the z of the collider's transform), keeps one result per collider, and
// the results are sorted before they are returned.
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DUnits.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
// The largest finite float, used in place of an infinite depth bound.
const float kLargestDepth = 3.4028235e38f;
// The length given to a cast of infinite distance, since Box2D needs finite end points.
// CastLength::Scale multiplies the fractions by the same number afterwards.
const float kInfiniteCastLength = 100000.0f;
// At or below this squared length, a root of about 1.2e-7 units, a ray counts as a point and is
// not handed to Box2D, whose ray cast asserts on a zero length.
const float kMinimumRayLengthSquared = 1.4210855e-14f;
// A cast circle's radius and both sides of a cast box must exceed this, or the cast finds nothing.
const float kMinimumCastShape = 1e-4f;
// Circles smaller than this are queried as points by OverlapCircleAll.
const float kPointCircleRadius = 1e-5f;

// A closed depth interval whose bounds may be given in either order.
struct DepthRange
{
    DepthRange(float minimum, float maximum)
    {
        if (minimum <= -std::numeric_limits<float>::infinity())
            minimum = -kLargestDepth;
        if (maximum >= std::numeric_limits<float>::infinity())
            maximum = kLargestDepth;
        // Bounds of 5 and -5 become -5 to 5. GetRayIntersectionAll relies on this when its ray
        // runs towards lower z and the start depth is the larger one.
        if (!(minimum < maximum))
            std::swap(minimum, maximum);
        min = minimum;
        max = maximum;
    }
    // Both bounds belong to the range, so equal bounds still accept exactly that depth. The
    // negated comparisons also let a NaN depth through.
    bool Contains(float depth) const { return !(depth < min) && !(depth > max); }
    float min, max;
};

Collider2D* ColliderOf(const RaycastHit2D& hit)
{
    return static_cast<Collider2D*>(hit.collider);
}

// Dereferences the collider's game object, so it is meant for colliders that FixtureFilter::Pass
// has accepted, where that object was found to be non-null.
float DepthOf(const Collider2D* collider)
{
    return collider->GetGameObject().QueryComponentTransform()->GetPosition().z;
}

// The fixture's collider when it passes the trigger, layer and depth tests; else null.
struct FixtureFilter
{
    FixtureFilter(int mask, const DepthRange& range)
        : layerMask(mask)
        , depths(range)
    {
        // The trigger setting is read once when the filter is built and holds for the whole query.
        // Without a settings object, triggers are skipped.
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        hitTriggers = settings != nullptr && settings->GetRaycastsHitTriggers();
    }
    Collider2D* Pass(b2Fixture* fixture) const
    {
        if (fixture->IsSensor() && !hitTriggers)
            return nullptr;
        // The fixture's user data carries its collider. One without a game object is rejected
        // here, because the layer and depth tests below, and the depth sorts later, read through
        // that object.
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
            return nullptr;
        // The mask with 31 keeps the shift inside a 32-bit int. Layer 3 tests bit 8 of the layer
        // mask.
        if ((layerMask & (1 << (collider->GetGameObject().GetLayer() & 31))) == 0)
            return nullptr;
        return depths.Contains(DepthOf(collider)) ? collider : nullptr;
    }
    int layerMask;
    DepthRange depths;
    bool hitTriggers;
};

// A linear search by collider. The returned pointer goes into the array, so it must be used before
// the next push_back, which may move the storage.
RaycastHit2D* FindHit(dynamic_array<RaycastHit2D>& hits, const Collider2D* collider)
{
    for (RaycastHit2D& hit : hits)
        if (hit.collider == collider)
            return &hit;
    return nullptr;
}

// Orders as objects rather than functions, so that the sorts call them inline.
struct ByFraction
{
    bool operator()(const RaycastHit2D& a, const RaycastHit2D& b) const { return a.fraction < b.fraction; }
};
// Reads both transforms at each comparison, so no collider may be destroyed or moved during the
// sort. std::sort is not stable, so colliders at equal depth come out in no promised order.
struct ByColliderDepth
{
    bool operator()(Collider2D* a, Collider2D* b) const { return DepthOf(a) < DepthOf(b); }
};

// (3, 4) has squared length 25 and becomes (0.6, 0.8). A zero vector is returned unchanged instead
// of being divided by zero, which makes a cast without a direction end where it starts.
Vector2f Normalized(const Vector2f& v)
{
    const float squared = v.x * v.x + v.y * v.y;
    return squared != 0.0f ? v / std::sqrt(squared) : v;
}

// Point, circle and rectangle overlaps: candidates from the query box, tested exactly.
class OverlapQuery2D : public b2QueryCallback
{
  public:
    OverlapQuery2D(const FixtureFilter& filter, dynamic_array<Collider2D*>& results)
        : m_Filter(filter)
        , m_Results(results)
    {
    }
    // A point, or a shape at the identity transform.
    void Run(const b2AABB& box, const b2Vec2& point, const b2Shape* shape)
    {
        // The shape selects the test: null means the point is tested, otherwise the shape is
        // tested and the point is not read.
        m_Point = point;
        m_Shape = shape;
        // Box2D calls ReportFixture from inside this call, once for each proxy whose broad-phase
        // box meets the query box. These boxes are only approximate, hence the exact test in
        // Overlaps.
        GetPhysicsWorld2D()->QueryAABB(this, box);
        // The single-result queries take the front element, so this sort is what makes them return
        // the collider with the lowest z.
        std::sort(m_Results.begin(), m_Results.end(), ByColliderDepth());
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        // A collider can come up repeatedly, through several fixtures or through the several
        // proxies of a chain. One already accepted is skipped before the costlier shape test; one
        // that failed on an earlier fixture still gets its chance with this one.
        Collider2D* collider = m_Filter.Pass(fixture);
        if (collider == nullptr || std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        if (Overlaps(*fixture))
            m_Results.push_back(collider);
        // Returning true keeps the query going; false would end it and lose the remaining
        // colliders.
        return true;
    }

  private:
    bool Overlaps(b2Fixture& fixture) const
    {
        // Box2D's edge and chain shapes have no interior and fail TestPoint, so a point query
        // finds only circles and polygons.
        if (m_Shape == nullptr)
            return fixture.TestPoint(m_Point);
        const b2Shape* other = fixture.GetShape();
        const b2Transform& transform = fixture.GetBody()->GetTransform();
        // The query shape's coordinates are already in world space, so it is tested at the
        // identity while the fixture uses its body's transform.
        b2Transform identity;
        identity.SetIdentity();
        // A chain has one child per edge, and one overlapping child is enough; circles, polygons
        // and single edges have just one.
        for (int32 child = 0; child < other->GetChildCount(); ++child)
            if (b2TestOverlap(m_Shape, 0, other, child, identity, transform))
                return true;
        return false;
    }

    // The filter and the result array are held by reference, so both must outlive the query
    // object.
    const FixtureFilter& m_Filter;
    dynamic_array<Collider2D*>& m_Results;
    b2Vec2 m_Point;
    const b2Shape* m_Shape = nullptr;
};

int OverlapPointInto(const Vector2f& point, const FixtureFilter& filter, dynamic_array<Collider2D*>& results)
{
    results.clear();
    b2AABB box;
    // The box has no extent. The broad phase counts touching bounds as overlapping, so a
    // zero-sized box still yields the fixtures around the point.
    box.lowerBound = box.upperBound = ToBox2D(point);
    OverlapQuery2D(filter, results).Run(box, ToBox2D(point), nullptr);
    return (int)results.size();
}

// A ray from start to end; every fixture along it is reported, the nearer hit kept per collider.
class Raycast2DQuery : public b2RayCastCallback
{
  public:
    Raycast2DQuery(const FixtureFilter& filter, const Vector2f& start, const Vector2f& end,
                   dynamic_array<RaycastHit2D>& hits)
        : m_Filter(filter)
        , m_Start(start)
        , m_End(end)
        , m_Hits(hits)
    {
    }
    int RunQuery()
    {
        const Vector2f delta = m_End - m_Start;
        const float lengthSquared = delta.x * delta.x + delta.y * delta.y;
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        // Box2D reports no ray hit on a circle or polygon that contains the ray's start, so those
        // colliders are gathered with a point query before the cast. They enter at fraction 0, and
        // ReportFixture cannot replace them because no fraction is below 0.
        if (settings != nullptr && settings->GetRaycastsStartInColliders())
        {
            dynamic_array<Collider2D*> inside(kMemTempAlloc);
            OverlapPointInto(m_Start, m_Filter, inside);
            // The normal faces back along the ray, so a ray running right gives (-1, 0). A ray too
            // short to have a direction gives a zero normal.
            const Vector2f back =
                lengthSquared > kMinimumRayLengthSquared ? Normalized(m_Start - m_End) : Vector2f(0.0f, 0.0f);
            for (Collider2D* collider : inside)
            {
                RaycastHit2D hit;
                hit.centroid = hit.point = m_Start;
                hit.normal = back;
                hit.distance = hit.fraction = 0.0f;
                hit.collider = collider;
                m_Hits.push_back(hit);
            }
        }
        if (lengthSquared > kMinimumRayLengthSquared)
        {
            GetPhysicsWorld2D()->RayCast(this, ToBox2D(m_Start), ToBox2D(m_End));
            // The world reports fixtures in the order its tree visits them, not nearest first, so
            // the order along the ray comes from this sort.
            std::sort(m_Hits.begin(), m_Hits.end(), ByFraction());
        }
        return (int)m_Hits.size();
    }
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = m_Filter.Pass(fixture);
        // To Box2D, -1 means that this fixture is ignored and the ray goes on at its present
        // length.
        if (collider == nullptr)
            return -1.0f;
        RaycastHit2D hit;
        hit.centroid = hit.point = Vector2f(point.x, point.y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = fraction;
        // Measured between world points instead of derived from the fraction, so it needs no
        // rescaling when the ray stands for an infinite one.
        hit.distance = fraction > 0.0f ? Magnitude(hit.point - m_Start) : 0.0f;
        hit.collider = collider;
        // Several fixtures of one collider may be hit, in any order. The strict comparison
        // replaces the stored hit only with a nearer one, so on a tie the first reported stays.
        if (RaycastHit2D* earlier = FindHit(m_Hits, collider))
        {
            if (fraction < earlier->fraction)
                *earlier = hit;
        }
        else
            m_Hits.push_back(hit);
        // Returning 1 leaves the ray unclipped. Returning the fraction would shorten it to this
        // hit, and colliders behind it would go unreported.
        return 1.0f;
    }

  private:
    const FixtureFilter& m_Filter;
    Vector2f m_Start, m_End;
    dynamic_array<RaycastHit2D>& m_Hits;
};

// A circle or box swept from start to end: candidates from the swept box, each one's first
// touching time of impact over its children, then a contact manifold at that time.
class Cast2DQuery : public b2QueryCallback
{
  public:
    Cast2DQuery(const FixtureFilter& filter, const b2Shape& shape, const Vector2f& start, const Vector2f& end,
                float angle, dynamic_array<RaycastHit2D>& hits)
        : m_Filter(filter)
        , m_Shape(shape)
        , m_Start(start)
        , m_End(end)
        , m_Hits(hits)
        , m_Candidates(kMemTempAlloc)
    {
        m_StartTransform.Set(ToBox2D(start), angle);
        m_EndTransform.Set(ToBox2D(end), angle);
        // The angle is the same at both ends, so the shape only slides and the union of its boxes
        // at start and end covers the whole path. A circle of radius 1 going from (0, 0) to (10,
        // 0) gives the box (-1, -1) to (11, 1).
        b2AABB atEnd;
        shape.ComputeAABB(&m_Box, m_StartTransform, 0);
        shape.ComputeAABB(&atEnd, m_EndTransform, 0);
        m_Box.Combine(atEnd);
        m_Angle = angle;
    }
    int RunQuery()
    {
        m_Hits.clear();
        m_Candidates.clear();
        // The callback only collects candidates. A chain may be listed more than once, through its
        // proxies; each copy gets the same impact in FindImpact, and FindHit keeps the collider
        // from being added twice.
        GetPhysicsWorld2D()->QueryAABB(this, m_Box);
        dynamic_array<Candidate> touching(kMemTempAlloc);
        for (Candidate& candidate : m_Candidates)
            if (FindImpact(candidate))
                touching.push_back(candidate);
        // Going through the impacts by rising time means the first one of a collider that converts
        // is its nearest, and the hits come out ordered by fraction without a second sort.
        std::sort(touching.begin(), touching.end(),
                  [](const Candidate& a, const Candidate& b) { return a.t < b.t; });
        for (const Candidate& candidate : touching)
        {
            RaycastHit2D hit;
            RaycastHit2D* earlier = FindHit(m_Hits, candidate.collider);
            if (earlier != nullptr && !(earlier->fraction > candidate.t))
                continue;
            // A candidate without a contact point is dropped before anything is stored, so a later
            // candidate of the same collider can still supply the hit.
            if (!Convert(candidate, hit))
                continue;
            if (earlier != nullptr)
                *earlier = hit;
            else
                m_Hits.push_back(hit);
        }
        return (int)m_Hits.size();
    }
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (Collider2D* collider = m_Filter.Pass(fixture))
        {
            // Child -1 marks a candidate without an impact; FindImpact reports success by whether
            // it was replaced.
            Candidate candidate = {fixture, collider, -1, 0.0f};
            m_Candidates.push_back(candidate);
        }
        return true;
    }

  private:
    struct Candidate
    {
        b2Fixture* fixture;
        Collider2D* collider;
        int child;
        float t;
    };

    // The earliest touching child; an overlap at the start is no impact.
    bool FindImpact(Candidate& candidate) const
    {
        b2Body* body = candidate.fixture->GetBody();
        b2TOIInput input;
        // Proxy A is the cast shape, sweeping from start to end at a fixed angle. Proxy B is the
        // fixture, with equal begin and end poses so that it stands still. The resulting time is
        // therefore the fraction of the cast's own path.
        input.proxyA.Set(&m_Shape, 0);
        input.sweepA.localCenter.SetZero();
        input.sweepA.c0 = ToBox2D(m_Start);
        input.sweepA.c = ToBox2D(m_End);
        input.sweepA.a0 = input.sweepA.a = m_Angle;
        input.sweepA.alpha0 = 0.0f;
        // A Box2D sweep moves the centre of mass, not the body origin. The local centre has to
        // accompany the world centre, or the fixture would be placed off by that offset.
        input.sweepB.localCenter = body->GetLocalCenter();
        input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
        input.sweepB.a0 = input.sweepB.a = body->GetAngle();
        input.sweepB.alpha0 = 0.0f;
        input.tMax = 1.0f;
        // Starts above any possible time, since tMax limits the result to 1.
        float best = 1e6f;
        const b2Shape* shape = candidate.fixture->GetShape();
        for (int32 child = 0; child < shape->GetChildCount(); ++child)
        {
            input.proxyB.Set(shape, child);
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            // Separated, failed and initially overlapping results are all passed over. The time
            // can still be 0, when the shapes start apart but already within Box2D's touching
            // tolerance.
            if (output.state == b2TOIOutput::e_touching && output.t < best)
            {
                best = output.t;
                candidate.child = child;
                candidate.t = output.t;
            }
        }
        return candidate.child >= 0;
    }

    // The manifold between the cast shape at t and the candidate's child, in the order Box2D's
    // contacts take the two shape types; false when it has no point.
    bool Convert(const Candidate& candidate, RaycastHit2D& hit) const
    {
        const float t = candidate.t;
        // The cast shape's centre at the impact: with t = 0.25, a path from (0, 0) to (8, 0) gives
        // (2, 0). It also becomes the hit's centroid.
        const Vector2f at = m_Start * (1.0f - t) + m_End * t;
        b2Transform castTransform;
        castTransform.Set(ToBox2D(at), m_Angle);
        const b2Transform& otherTransform = candidate.fixture->GetBody()->GetTransform();
        const b2Shape* other = candidate.fixture->GetShape();
        // Declared outside the chain branch because other may point to it until the end of the
        // method. Box2D's collide functions take single edges, so the touched child of a chain is
        // copied out as one.
        b2EdgeShape edge;
        if (other->GetType() == b2Shape::e_chain)
        {
            static_cast<const b2ChainShape*>(other)->GetChildEdge(&edge, candidate.child);
            other = &edge;
        }
        b2Manifold manifold;
        manifold.pointCount = 0;
        // castFirst: the cast shape is the manifold's shape A.
        bool castFirst = false;
        const b2Shape::Type castType = m_Shape.GetType(), otherType = other->GetType();
        // Each cast to the shape's own type only: a downcast to the other type is undefined.
        if (castType == b2Shape::e_circle)
        {
            const b2CircleShape* castCircle = static_cast<const b2CircleShape*>(&m_Shape);
            if (otherType == b2Shape::e_circle)
            {
                // Box2D fixes the argument order of its mixed pairs: polygon before circle, and
                // edge before either. The cast circle can therefore be shape A only against
                // another circle.
                castFirst = true;
                b2CollideCircles(&manifold, castCircle, castTransform, static_cast<const b2CircleShape*>(other),
                                 otherTransform);
            }
            else if (otherType == b2Shape::e_polygon)
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(other), otherTransform,
                                          castCircle, castTransform);
            else
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(other), otherTransform, castCircle,
                                       castTransform);
        }
        else
        {
            // Any cast shape that is not a circle is taken to be a polygon. The callers pass only
            // these two; another kind would need its own branch here.
            const b2PolygonShape* castPolygon = static_cast<const b2PolygonShape*>(&m_Shape);
            if (otherType == b2Shape::e_circle)
            {
                castFirst = true;
                b2CollidePolygonAndCircle(&manifold, castPolygon, castTransform,
                                          static_cast<const b2CircleShape*>(other), otherTransform);
            }
            else if (otherType == b2Shape::e_polygon)
            {
                castFirst = true;
                b2CollidePolygons(&manifold, castPolygon, castTransform, static_cast<const b2PolygonShape*>(other),
                                  otherTransform);
            }
            else
                b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(other), otherTransform,
                                        castPolygon, castTransform);
        }
        if (manifold.pointCount <= 0)
            return false;
        b2WorldManifold world;
        // Transforms and radii must follow the order in which the manifold was built, since its
        // local points and normal are expressed relative to shapes A and B.
        if (castFirst)
            world.Initialize(&manifold, castTransform, m_Shape.m_radius, otherTransform, other->m_radius);
        else
            world.Initialize(&manifold, otherTransform, other->m_radius, castTransform, m_Shape.m_radius);
        // The world manifold's normal points from A to B. Flipping it when the cast shape is A
        // makes the hit normal point from the collider towards the cast shape in both orders: a
        // circle moving right into another circle's left side gets (-1, 0).
        const b2Vec2 normal = castFirst ? -world.normal : world.normal;
        hit.centroid = at;
        // A box lying flat against a side can have two contact points; the hit carries the first.
        hit.point = Vector2f(world.points[0].x, world.points[0].y);
        hit.normal = Vector2f(normal.x, normal.y);
        hit.fraction = t;
        // Runs from the starting centre to the contact point, not along the centre's path. A
        // circle of radius 1 cast from x = 0 to x = 10 against a wall at x = 6 has a fraction of
        // about 0.5 but a distance of about 6.
        hit.distance = t > 0.0f ? Magnitude(hit.point - m_Start) : 0.0f;
        hit.collider = candidate.collider;
        return true;
    }

    const FixtureFilter& m_Filter;
    // Also a reference: the shape is a local of the calling method and has to live until RunQuery
    // returns.
    const b2Shape& m_Shape;
    Vector2f m_Start, m_End;
    // In radians, and shared by both ends of the sweep.
    float m_Angle;
    b2Transform m_StartTransform, m_EndTransform;
    b2AABB m_Box;
    dynamic_array<RaycastHit2D>& m_Hits;
    dynamic_array<Candidate> m_Candidates;
};

// The cast's end along the unit direction, and whether its fractions are scaled afterwards.
struct CastLength
{
    explicit CastLength(float distance)
        : infinite(distance >= std::numeric_limits<float>::infinity())
        , length(infinite ? kInfiniteCastLength : distance)
    {
    }
    void Scale(RaycastHit2D* hits, int count) const
    {
        // Fractions of an infinite cast are turned back into world units. A hit 5 units away has
        // fraction 0.00005 of the substituted 100000, and becomes 5. Finite casts keep fractions
        // from 0 to 1.
        if (infinite)
            for (int i = 0; i < count; ++i)
                hits[i].fraction *= kInfiniteCastLength;
    }
    // Must stay declared before length, whose initialiser reads it; members are initialised in
    // declaration order.
    bool infinite;
    float length;
};

// At most count of the found hits into the buffer.
int CopyHits(const dynamic_array<RaycastHit2D>& found, RaycastHit2D* hits, int count)
{
    // Five hits and a count of 3 copy the first three in sorted order. A negative count is treated
    // as 0, so the copy range cannot run backwards.
    const int copied = std::min((int)found.size(), std::max(count, 0));
    std::copy(found.begin(), found.begin() + copied, hits);
    return copied;
}

Collider2D* FirstOf(const dynamic_array<Collider2D*>& colliders)
{
    return colliders.empty() ? nullptr : colliders[0];
}
} // namespace

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 float minDepth, float maxDepth, dynamic_array<RaycastHit2D>* hits)
{
    const CastLength cast(distance);
    const Vector2f unit = Normalized(direction);
    Vector2f end = origin + unit * cast.length;
    // Catches a length or direction for which the end point or its distance is no longer finite;
    // the end is then placed at the substitute length instead.
    const float span = Magnitude(end - origin);
    if (!std::isfinite(span))
        end = origin + unit * kInfiniteCastLength;
    const size_t first = hits->size();
    FixtureFilter filter(layerMask, DepthRange(minDepth, maxDepth));
    Raycast2DQuery(filter, origin, end, *hits).RunQuery();
    cast.Scale(hits->begin() + first, (int)(hits->size() - first));
    return (int)hits->size();
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                              float minDepth, float maxDepth, RaycastHit2D* hits, int count)
{
    if (count <= 0)
        return 0;
    // All hits are collected and sorted before the cut to count. Stopping once the buffer was full
    // would keep whichever hits Box2D happened to report first.
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, &found);
    return CopyHits(found, hits, count);
}

int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                                  float maxDepth, dynamic_array<RaycastHit2D>* hits)
{
    // Both ends are given, so there is no length to substitute and the fractions stay relative to
    // the segment.
    FixtureFilter filter(layerMask, DepthRange(minDepth, maxDepth));
    Raycast2DQuery(filter, start, end, *hits).RunQuery();
    return (int)hits->size();
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                               float maxDepth, RaycastHit2D* hits, int count)
{
    if (count <= 0)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    LinecastAll(start, end, layerMask, minDepth, maxDepth, &found);
    return CopyHits(found, hits, count);
}

int Physics2DManager::CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                    int layerMask, float minDepth, float maxDepth, dynamic_array<RaycastHit2D>* hits)
{
    // Cleared before the size test, so a rejected radius leaves an empty array and not the results
    // of an earlier call. The negated comparison below rejects a NaN radius too.
    hits->clear();
    if (!(radius > kMinimumCastShape))
        return 0;
    const CastLength cast(distance);
    b2CircleShape circle;
    // The circle's own centre stays at Box2D's default of zero, so the sweep's transform alone
    // places it.
    circle.m_radius = radius;
    FixtureFilter filter(layerMask, DepthRange(minDepth, maxDepth));
    Cast2DQuery(filter, circle, origin, origin + Normalized(direction) * cast.length, 0.0f, *hits).RunQuery();
    cast.Scale(hits->begin(), (int)hits->size());
    return (int)hits->size();
}

int Physics2DManager::CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                 int layerMask, float minDepth, float maxDepth, RaycastHit2D* hits, int count)
{
    if (count <= 0)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, &found);
    return CopyHits(found, hits, count);
}

int Physics2DManager::BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle,
                                 const Vector2f& direction, float distance, int layerMask, float minDepth,
                                 float maxDepth, dynamic_array<RaycastHit2D>* hits)
{
    hits->clear();
    if (!(size.x > kMinimumCastShape) || !(size.y > kMinimumCastShape))
        return 0;
    const CastLength cast(distance);
    b2PolygonShape box;
    // SetAsBox takes half extents: a size of (2, 1) becomes 1 and 0.5.
    box.SetAsBox(size.x * 0.5f, size.y * 0.5f);
    box.m_radius = b2_polygonRadius;
    FixtureFilter filter(layerMask, DepthRange(minDepth, maxDepth));
    Cast2DQuery(filter, box, origin, origin + Normalized(direction) * cast.length, angle * kDegreesToRadians2D, *hits)
        .RunQuery();
    cast.Scale(hits->begin(), (int)hits->size());
    return (int)hits->size();
}

int Physics2DManager::BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                              float distance, int layerMask, float minDepth, float maxDepth, RaycastHit2D* hits,
                              int count)
{
    if (count <= 0)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, &found);
    return CopyHits(found, hits, count);
}

int Physics2DManager::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                            int layerMask, dynamic_array<RaycastHit2D>* hits)
{
    hits->clear();
    const Vector3f unit = NormalizeSafe(direction);
    const CastLength cast(distance);
    // Turns a length along the ray into a fraction, 5 of 20 giving 0.25; an infinite ray keeps the
    // plain length. With a distance of 0 the depth test below returns before this value is used.
    const float scale = cast.infinite ? 1.0f : 1.0f / distance;
    const float startDepth = origin.z, endDepth = origin.z + unit.z * cast.length;
    // A ray that stays at one depth crosses no collider's plane, so it finds nothing.
    if (std::fabs(startDepth - endDepth) <= 1e-6f)
        return 0;
    const Vector2f start(origin.x, origin.y);
    const Vector2f end = start + Vector2f(unit.x, unit.y) * cast.length;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    FixtureFilter filter(layerMask, DepthRange(startDepth, endDepth));
    // The ray's projection onto the 2D plane only supplies candidates: every collider its shadow
    // touches at a depth the ray passes. Whether the ray really goes through one is decided below.
    Raycast2DQuery(filter, start, end, found).RunQuery();
    // Orders the candidates as the ray meets them: rising z when it runs towards positive z,
    // falling z otherwise. The filter's range cannot tell, as it has sorted its bounds.
    const bool forward = unit.z > 0.0f;
    std::sort(found.begin(), found.end(),
              [forward](const RaycastHit2D& a, const RaycastHit2D& b)
              {
                  const float da = DepthOf(ColliderOf(a)), db = DepthOf(ColliderOf(b));
                  return forward ? da < db : da > db;
              });
    const Ray ray(origin, unit);
    for (RaycastHit2D hit : found)
    {
        float r = 0.0f;
        const Collider2D* collider = ColliderOf(hit);
        // Each collider is treated as lying flat in the plane at its own depth, and r is the
        // length along the ray to that plane.
        if (!IntersectRayPlane(ray, Plane(Vector3f(0.0f, 0.0f, 1.0f), -DepthOf(collider)), &r))
            continue;
        const Vector2f p = start + Vector2f(unit.x, unit.y) * r;
        // From (0, 0, -10) along (1, 0, 1), the ray reaches depth 0 at r = 14.14, where x is 10. A
        // collider there spanning x from 3 to 5 lies under the projection but is dropped here.
        if (!collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.distance = hit.fraction = r * scale;
        hits->push_back(hit);
    }
    return (int)hits->size();
}

int Physics2DManager::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                         int layerMask, RaycastHit2D* hits, int count)
{
    if (count <= 0)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    GetRayIntersectionAll(origin, direction, distance, layerMask, &found);
    return CopyHits(found, hits, count);
}

bool Physics2DManager::Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit)
{
    // Asks for one hit, the first collider along the ray. When nothing is found, nothing is copied
    // and hit keeps its previous contents.
    return GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, &hit, 1) > 0;
}

Orvex::GameObject* Physics2DManager::GetGameObjectForRaycastHit(const RaycastHit2D& hit)
{
    Collider2D* collider = ColliderOf(hit);
    if (collider == nullptr)
        return nullptr;
    // A collider attached to a rigidbody answers with the body's game object, which may differ
    // from the collider's own. The collider's own object is used only without a body, and a hit
    // with no collider gives null.
    if (Rigidbody2D* body = collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return collider->GetGameObjectPtr();
}

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                      dynamic_array<Collider2D*>* results)
{
    // The temporary filter lives until the end of this full expression, which covers the whole
    // query that refers to it.
    return OverlapPointInto(point, FixtureFilter(layerMask, DepthRange(minDepth, maxDepth)), *results);
}

Collider2D* Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    OverlapPointAll(point, layerMask, minDepth, maxDepth, &found);
    return FirstOf(found);
}

int Physics2DManager::OverlapCircleAll(const Vector2f& point, float radius, int layerMask, float minDepth,
                                       float maxDepth, dynamic_array<Collider2D*>* results)
{
    // Tiny, zero and negative radii become a point query, and so does NaN because of the negated
    // comparison.
    if (!(radius >= kPointCircleRadius))
        return OverlapPointAll(point, layerMask, minDepth, maxDepth, results);
    results->clear();
    b2CircleShape circle;
    // The centre is put into the shape itself, in world coordinates, to match the identity
    // transform that OverlapQuery2D gives its shape.
    circle.m_p = ToBox2D(point);
    circle.m_radius = radius;
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    circle.ComputeAABB(&box, identity, 0);
    FixtureFilter filter(layerMask, DepthRange(minDepth, maxDepth));
    OverlapQuery2D(filter, *results).Run(box, ToBox2D(point), &circle);
    return (int)results->size();
}

Collider2D* Physics2DManager::OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth,
                                            float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    OverlapCircleAll(point, radius, layerMask, minDepth, maxDepth, &found);
    return FirstOf(found);
}

int Physics2DManager::OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth,
                                     float maxDepth, dynamic_array<Collider2D*>* results)
{
    results->clear();
    // The two points may be any opposite corners: (4, 1) and (0, 3) give x from 0 to 4 and y from
    // 1 to 3.
    const float minX = std::min(pointA.x, pointB.x), maxX = std::max(pointA.x, pointB.x);
    const float minY = std::min(pointA.y, pointB.y), maxY = std::max(pointA.y, pointB.y);
    // A corner value that is still infinite or NaN here ends the query with an empty result; it is
    // not read as an unbounded area.
    const float corners[] = {minX, minY, maxX, maxY};
    for (float value : corners)
        if (!std::isfinite(value))
            return 0;
    // Box2D's polygon needs an area; a flat rectangle finds nothing.
    if (!(maxX - minX > 0.0f) || !(maxY - minY > 0.0f))
        return 0;
    const b2Vec2 vertices[4] = {b2Vec2(minX, minY), b2Vec2(maxX, minY), b2Vec2(maxX, maxY), b2Vec2(minX, maxY)};
    b2PolygonShape rectangle;
    rectangle.Set(vertices, 4);
    rectangle.m_radius = b2_polygonRadius;
    b2AABB box;
    box.lowerBound.Set(minX, minY);
    box.upperBound.Set(maxX, maxY);
    FixtureFilter filter(layerMask, DepthRange(minDepth, maxDepth));
    // The point argument has no effect here, because a shape is given.
    OverlapQuery2D(filter, *results).Run(box, b2Vec2(minX, minY), &rectangle);
    return (int)results->size();
}

Collider2D* Physics2DManager::OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask,
                                          float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    OverlapAreaAll(pointA, pointB, layerMask, minDepth, maxDepth, &found);
    return FirstOf(found);
}
