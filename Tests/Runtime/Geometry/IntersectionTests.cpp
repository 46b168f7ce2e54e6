/*
 * Pins down the hit, miss and touching rules of the ray, plane, sphere, box, triangle and frustum
 * tests. Most tests walk a table of cases and run each row through several related functions, so
 * that variants of one query have to agree or differ only in how they treat contact. The boundary
 * cases matter most: whether touching counts varies from function to function, and callers may
 * depend on it. Ray parameters are measured in multiples of the direction vector, which is not
 * always of unit length here.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Geometry/GeometryTestUtility.h"

#include <gtest/gtest.h>

namespace
{
}

TEST(Intersection, RayTriangle)
{
    // A right triangle with legs of 2, so barycentric u and v are x / 2 and y / 2. The point (1.5,
    // 1.5) gives 0.75 + 0.75 = 1.5 and is outside, though each coordinate alone is within range.
    const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case
    {
        Ray ray;
        bool hit;
        float t; // distance when hit
    } cases[] = {
        {Ray(Vector3f(0.5f, 0.5f, 3), Vector3f(0, 0, -1)), true, 3.0f},
        {Ray(Vector3f(0.5f, 0.5f, -3), Vector3f(0, 0, 1)), true, 3.0f},  // back face counts
        {Ray(Vector3f(1, 0, 2), Vector3f(0, 0, -1)), true, 2.0f},        // on the edge v = 0
        {Ray(Vector3f(0, 0, 1), Vector3f(0, 0, -1)), true, 1.0f},        // on a vertex
        {Ray(Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1)), true, 0.0f},   // t = 0 counts
        {Ray(Vector3f(1.5f, 1.5f, 1), Vector3f(0, 0, -1)), false, 0.0f}, // u + v > 1
        {Ray(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, 1)), false, 0.0f},  // behind the origin
        {Ray(Vector3f(-1, 0.5f, 0), Vector3f(1, 0, 0)), false, 0.0f},    // parallel to the plane
    };
    for (const Case& c0 : cases)
    {
        float t = -1.0f;
        EXPECT_EQ(c0.hit, IntersectRayTriangle(c0.ray, a, b, c, &t))
            << c0.ray.m_Origin.x << " " << c0.ray.m_Origin.z;
        // The distance pointer is optional, and leaving it out must not change the answer.
        EXPECT_EQ(c0.hit, IntersectRayTriangle(c0.ray, a, b, c));
        // On a miss the value of t is not specified by this test, so it is compared only for hits.
        if (c0.hit)
        {
            EXPECT_FLOAT_EQ(c0.t, t);
        }
    }
}

TEST(Intersection, RaySphere)
{
    Sphere s(Vector3f(0, 0, 5), 1.0f);
    float t0, t1;
    ASSERT_TRUE(IntersectRaySphere(Ray(Vector3f::zero, Vector3f::zAxis), s, &t0, &t1));
    EXPECT_FLOAT_EQ(4.0f, t0);
    EXPECT_FLOAT_EQ(6.0f, t1);
    ASSERT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 5), Vector3f::zAxis), s, &t0, &t1));
    // The entry point is not clamped to the origin: from the centre of a sphere of radius 1 it
    // lies one unit behind.
    EXPECT_FLOAT_EQ(-1.0f, t0); // origin inside
    // The line through this ray does cross the sphere, but only at negative parameters, so the ray
    // misses.
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f::zero, -Vector3f::zAxis), s));
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 1.5f, 0), Vector3f::zAxis), s));
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 1, 0), Vector3f::zAxis), s)); // grazing counts
}

TEST(Intersection, RayAABB)
{
    struct Case
    {
        Ray ray;
        bool hit;
        // Entry and exit are in units of the direction vector. From (-2, -2, 0) along (1, 1, 0)
        // the box is entered at (-1, -1, 0), which is t = 1, although the world distance is about
        // 1.414.
        float tNear, tFar;
    } cases[] = {
        {Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4.0f, 6.0f},
        {Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), true, -1.0f, 1.0f},  // inside
        {Ray(Vector3f(-5, 0, 0), Vector3f(-1, 0, 0)), false, 0, 0},      // box behind
        {Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0},       // parallel, outside the slab
        {Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), true, 4.0f, 6.0f},  // along the top face
        {Ray(Vector3f(-5, -1, 0), Vector3f(1, 0, 0)), true, 4.0f, 6.0f}, // along the bottom face
        {Ray(Vector3f(-2, -2, 0), Vector3f(1, 1, 0)), true, 1.0f, 3.0f},
    };
    // Rays parallel to a slab are the delicate rows. In a plain slab test a ray lying exactly in a
    // face computes 0 / 0, so both the top and the bottom face are tried and both have to count as
    // hits.
    for (const Case& c : cases)
    {
        float tNear = 99.0f, tFar = 99.0f;
        EXPECT_EQ(c.hit, IntersectRayAABB(c.ray, kUnitCube, &tNear, &tFar)) << c.ray.m_Origin.y;
        EXPECT_EQ(c.hit, IntersectRayAABB(c.ray, kUnitCube));
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(c.tNear, tNear);
            EXPECT_FLOAT_EQ(c.tFar, tFar);
        }
    }
}

TEST(Intersection, RayAndSegmentPlane)
{
    Plane ground(Vector3f(0, 1, 0), 0.0f);
    float t = -1.0f;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -2, 0)), ground, &t));
    // The direction has length 2, so the plane two units below is reached at t = 1.
    EXPECT_FLOAT_EQ(1.0f, t);
    // The parameter must be strictly positive: starting on the plane is no hit here, whereas the
    // ray and triangle test accepts t = 0.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), ground, &t)); // t = 0
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), ground, &t)); // in the plane
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(0, 1, 0)), ground, &t)); // pointing away
    // A miss can still write t. For the last ray 1 + t = 0 gives -1, replacing the 1 left by the
    // first call, so the return value has to be checked before t is used.
    EXPECT_FLOAT_EQ(-1.0f, t);

    Vector3f p;
    // The height runs from -1 to 3, so the plane is crossed a quarter of the way along, with x
    // unchanged at 1.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, -1, 0), Vector3f(1, 3, 0), ground, &p));
    EXPECT_EQ(Vector3f(1, 0, 0), p);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 3, 0), ground, &p)); // end on the plane
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 1, 0), Vector3f(1, 3, 0), ground, &p));
    // This segment runs parallel to the plane at height 1, so there is no crossing to compute.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), ground, &p));
}

TEST(Intersection, TouchingRules)
{
    struct Case
    {
        // Every shape here has radius or half-width 1, so contact happens at exactly 2 for sphere
        // pairs, box pairs and mixed pairs alike, and one table serves them all.
        float separation; // distance between centres on x
        bool exclusive;   // plain tests: touching is false
        bool inclusive;
    } cases[] = {
        {1.5f, true, true},
        {2.0f, false, true}, // touching
        {2.5f, false, false},
    };
    for (const Case& c : cases)
    {
        Vector3f other(c.separation, 0, 0);
        Sphere a(Vector3f::zero, 1.0f), b(other, 1.0f);
        EXPECT_EQ(c.exclusive, IntersectSphereSphere(a, b)) << c.separation;
        EXPECT_EQ(c.inclusive, IntersectSphereSphereInclusive(a, b)) << c.separation;

        AABB box(other, Vector3f(1, 1, 1));
        EXPECT_EQ(c.exclusive, IntersectAABBAABB(kUnitCube, box)) << c.separation;
        EXPECT_EQ(c.inclusive, IntersectAABBAABBInclusive(kUnitCube, box)) << c.separation;

        // The min-max form counts touching as overlap, with a flat overlap box.
        MinMaxAABB out;
        EXPECT_EQ(c.inclusive, IntersectAABBAABB(MinMaxAABB(kUnitCube), MinMaxAABB(box), &out));
        // The cube ends at x = 1 and the other box begins there, so the overlap has zero width but
        // is still reported.
        if (c.separation == 2.0f)
        {
            EXPECT_EQ(1.0f, out.m_Min.x);
            EXPECT_EQ(1.0f, out.m_Max.x);
        }

        Sphere s(Vector3f(c.separation, 0, 0), 1.0f);
        EXPECT_EQ(c.exclusive, IntersectAABBSphere(kUnitCube, s)) << c.separation;
        EXPECT_EQ(c.inclusive, IntersectAABBSphereInclusive(kUnitCube, s)) << c.separation;
    }
    // The overlap box is optional; null asks for the yes or no answer only.
    EXPECT_TRUE(IntersectAABBAABB(MinMaxAABB(kUnitCube), MinMaxAABB(kUnitCube), nullptr));
}

TEST(Intersection, TransformedAABBSphere)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        // Scale applied to a box of half-width 1. With (3, 1, 1) the box reaches 3 on x but still
        // 1 on y, so a sphere of radius 1 at y = 2.5 stops at 1.5 and misses. Using the largest
        // scale for all axes would wrongly report a hit.
        Vector3f scale;
        Vector3f sphereCenter;
        float radius;
        bool expected;
    } cases[] = {
        {Vector3f(1, 1, 1), Vector3f(2.5f, 0, 0), 1.0f, false},
        {Vector3f(1, 1, 1), Vector3f(1.5f, 0, 0), 1.0f, true},
        {Vector3f(2, 2, 2), Vector3f(2.5f, 0, 0), 1.0f, true}, // uniform: box reaches 2
        {Vector3f(2, 2, 2), Vector3f(3.5f, 0, 0), 1.0f, false},
        {Vector3f(3, 1, 1), Vector3f(3.5f, 0, 0), 1.0f, true}, // non-uniform: x reaches 3
        {Vector3f(3, 1, 1), Vector3f(0, 2.5f, 0), 1.0f, false},
        {Vector3f(3, 1, 1), Vector3f(0, 1.5f, 0), 1.0f, true},
        {Vector3f(-3, 1, 1), Vector3f(-3.5f, 0, 0), 1.0f, true}, // mirrored
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(c.scale);
        // The type is taken from the scale matrix alone; the rotation and translation added below
        // do not change the scale.
        TransformType type = ComputeTransformType(m);
        // Rotate everything by the same rotation: the answer must not change.
        Quaternionf q = AxisAngleToQuaternionSafe(Vector3f(1, 2, 3), 0.6f);
        Matrix4x4f r;
        r.SetTR(Vector3f(4, 5, 6), q);
        // Scale has to act first, in the box's own axes, with rotation and translation after it.
        // In the other order a non-uniform scale would skew the rotated box and the expected
        // answers would no longer hold.
        Matrix4x4f world = r * m;
        // Centres in the table are given after scaling, so they go through r only. A rigid move
        // keeps lengths, which is why the radius is passed on unchanged.
        Sphere s(r.MultiplyPoint3(c.sphereCenter), c.radius);
        EXPECT_EQ(c.expected, IntersectTransformedAABBSphere(box, world, type, s))
            << c.scale.x << " " << c.sphereCenter.x << " " << c.sphereCenter.y;
    }

    // Sheared box (the y axis leans towards +x): its left face is the slanted line x = y - 1, so
    // a sphere at (-1.6, 0, 0) is 0.42 outside it and one at (-1.8, 0, 0) 0.57 outside.
    Matrix4x4f shear = Matrix4x4f::identity;
    // Row 0, column 1 makes x' = x + y, so the top face slides to x from 0 to 2 while the bottom
    // one slides to x from -2 to 0.
    shear.Get(0, 1) = 1.0f;
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, shear, kTransformTypeNonUniformScale,
                                               Sphere(Vector3f(-1.6f, 0, 0), 0.5f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, shear, kTransformTypeNonUniformScale,
                                                Sphere(Vector3f(-1.8f, 0, 0), 0.5f)));
    // The top face is still at y = 1, leaving a gap of 0.6, more than the radius of 0.5.
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, shear, kTransformTypeNonUniformScale,
                                                Sphere(Vector3f(0, 1.6f, 0), 0.5f)));
}

TEST(Intersection, FrustumPlanes)
{
    // Six planes of the box [-2, 2]^3 facing inwards.
    Plane planes[6] = {
        Plane(Vector3f(1, 0, 0), 2),  Plane(Vector3f(-1, 0, 0), 2), Plane(Vector3f(0, 1, 0), 2),
        Plane(Vector3f(0, -1, 0), 2), Plane(Vector3f(0, 0, 1), 2),  Plane(Vector3f(0, 0, -1), 2),
    };
    // Planes are stored in sets of four with four floats each, so six planes round up to eight and
    // need 2 * 16 = 32 floats.
    float prepared[32];
    ASSERT_EQ(8, PrepareOptimizedPlanes(planes, 6, prepared));
    // The second set holds planes 4, 5, 5, 5.
    EXPECT_EQ(1.0f, prepared[16 + 8 + 0]);
    // Within a set, offset 8 starts the four normal z values and offset 12 the four distances; the
    // last digit added is the plane's lane. Filling spare lanes with a repeat of the last plane
    // cannot change a result, since that plane is tested anyway.
    EXPECT_EQ(-1.0f, prepared[16 + 8 + 1]);
    EXPECT_EQ(-1.0f, prepared[16 + 8 + 3]);
    EXPECT_EQ(2.0f, prepared[16 + 12 + 2]);

    struct Case
    {
        Vector3f center;
        bool visible;
    } cases[] = {
        {Vector3f(0, 0, 0), true},       {Vector3f(3, 0, 0), true}, // straddles
        {Vector3f(-3, 0, 0), true}, // touches the plane from behind: value 0, kept
        {Vector3f(-3.01f, 0, 0), false}, {Vector3f(0, 0, 3.5f), false},
    };
    // A box is culled when even its corner farthest along a plane's normal lies behind that plane.
    // At x = -3 the value is -3 + 2 + 1 = 0 and the box stays; at -3.01 it is -0.01 and the box
    // goes. All five functions must agree on this.
    for (const Case& c : cases)
    {
        AABB box(c.center, Vector3f(1, 1, 1));
        EXPECT_EQ(c.visible, IntersectAABBFrustumFull(box, planes)) << c.center.x << " " << c.center.z;
        // 63 has the six lowest bits set, one for each plane.
        EXPECT_EQ(c.visible, IntersectAABBFrustum(box, planes, 63u));
        EXPECT_EQ(c.visible, IntersectAABBPlaneBounds(box, planes, 6));
        EXPECT_EQ(c.visible, TestPlanesAABB(planes, 6, box));
        // The count passed here is the padded one that PrepareOptimizedPlanes returned, not the
        // original 6.
        EXPECT_EQ(c.visible, IntersectAABBPlaneBoundsOptimized(box, prepared, 8));
    }

    // Masked-out planes are not tried; no planes means visible. This box is behind plane 1 only.
    AABB beyondPlusX(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    // Bit i enables plane i, so clearing the bit of value 2 skips plane 1. That is the only plane
    // to reject this box, with -5 + 2 + 1 = -2.
    EXPECT_TRUE(IntersectAABBFrustum(beyondPlusX, planes, 63u & ~2u));
    EXPECT_FALSE(IntersectAABBFrustum(beyondPlusX, planes, 2u));
    EXPECT_TRUE(IntersectAABBPlaneBounds(beyondPlusX, planes, 0));
    EXPECT_TRUE(TestPlanesAABB(planes, 0, beyondPlusX));
    // A count of 1 stops before plane 1, so the box passes; a count of 2 reaches it.
    EXPECT_TRUE(TestPlanesAABB(planes, 1, beyondPlusX));
    EXPECT_FALSE(TestPlanesAABB(planes, 2, beyondPlusX));
}

TEST(Intersection, PointDistanceToFrustum)
{
    Plane planes[3] = {Plane(Vector3f(1, 0, 0), 0), Plane(Vector3f(0, 1, 0), 0), Plane(Vector3f(0, 0, 1), 0)};
    // The signed distances are -2, -5 and 1, and the expected answer is 2, not the larger 5.
    EXPECT_FLOAT_EQ(2.0f, PointDistanceToFrustum(Vector4f(-2, -5, 1, 7), planes, 3));
    EXPECT_FLOAT_EQ(0.0f, PointDistanceToFrustum(Vector4f(1, 1, 1, 0), planes, 3));
    // With no planes the distance is 0, even for a point that the three planes above would place
    // outside.
    EXPECT_FLOAT_EQ(0.0f, PointDistanceToFrustum(Vector4f(-1, -1, -1, 0), planes, 0));
}

TEST(Intersection, SphereTriangle)
{
    // A right triangle with legs of 4 in the plane z = 0. The rows cover the face, edge and vertex
    // regions, mostly in pairs with a radius on either side of the true distance, and a distance
    // equal to the radius counts as a hit. The hypotenuse is x + y = 4, so (3, 3, 0) is 2 /
    // sqrt(2) = 1.414 away.
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case
    {
        Vector3f center;
        float radius;
        bool expected;
    } cases[] = {
        {Vector3f(1, 1, 0.5f), 0.5f, true}, // above the interior, touching
        {Vector3f(1, 1, 0.5f), 0.49f, false},
        {Vector3f(2, -1, 0), 1.0f, true}, // edge region, touching
        {Vector3f(2, -1, 0), 0.99f, false},
        {Vector3f(3, 3, 0), 0.7f, false}, // beyond the hypotenuse (distance 1.414)
        {Vector3f(3, 3, 0), 1.5f, true},
        {Vector3f(-1, -1, 0), 1.5f, true}, // vertex region
        {Vector3f(5, 0, 0), 1.0f, true},   // a vertex within the radius
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(k.expected, IntersectSphereTriangle(Sphere(k.center, k.radius), a, b, c))
            << k.center.x << " " << k.center.y << " " << k.radius;
    }

    // Degenerate triangle whose closest point would be interior: no hit unless a vertex is close.
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(2, 1, 0), 0.5f), a, b, Vector3f(2, 0, 0)));
}

TEST(Intersection, RayAndSphereHelpers)
{
    Ray ray(Vector3f(0, 0, 0), Vector3f(2, 0, 0));
    // The line is the x axis, so the squared distance is 3 * 3 = 9 whatever the direction's
    // length; measuring from the ray's origin would give 25 + 9 = 34.
    EXPECT_FLOAT_EQ(9.0f, ray.SqrDistToPoint(Vector3f(-5, 3, 0))); // the line, not the half-line
    Vector3f points[2] = {Vector3f(1, 0, 0), Vector3f(0, 3, 4)};
    Sphere s;
    s.Set(points, 2);
    // The sphere is centred on the origin and not on the points; its radius is the distance to the
    // farthest one, sqrt(9 + 16) = 5.
    EXPECT_EQ(Vector3f::zero, s.m_Center);
    EXPECT_FLOAT_EQ(5.0f, s.m_Radius);
    // An empty set must clear the radius of 5 left by the call before.
    s.Set(points, 0);
    EXPECT_EQ(0.0f, s.m_Radius);
}
