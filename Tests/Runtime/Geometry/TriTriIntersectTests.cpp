#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/TriTriIntersect.h"
#include "Tests/Runtime/Geometry/GeometryTestUtility.h"

#include <gtest/gtest.h>

namespace
{
struct Triangle
{
    Vector3f v[3];
};

const Vector3f kUntouched(-99, -99, -99);
const Triangle kGround = {{Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0)}};

int TriTri(const Triangle& a, const Triangle& b, int* coplanar, Vector3f* p, Vector3f* q)
{
    return tri_tri_intersect_with_isectline(a.v[0].GetPtr(), a.v[1].GetPtr(), a.v[2].GetPtr(),
                                            b.v[0].GetPtr(), b.v[1].GetPtr(), b.v[2].GetPtr(), coplanar,
                                            p->GetPtr(), q->GetPtr());
}
} // namespace

TEST(TriTriIntersect, ParallelPlanesReturnEarly)
{
    Triangle above = {{Vector3f(0, 0, 1), Vector3f(4, 0, 1), Vector3f(0, 4, 1)}};
    int coplanar = 7;
    Vector3f p = kUntouched, q = kUntouched;
    EXPECT_EQ(0, TriTri(kGround, above, &coplanar, &p, &q));
    EXPECT_EQ(7, coplanar);
    EXPECT_EQ(kUntouched, p);
    EXPECT_EQ(kUntouched, q);
}

TEST(TriTriIntersect, CrossingTrianglesGiveTheInnerInterval)
{
    struct Case
    {
        Triangle other;
        Vector3f p, q; // expected segment (either order)
    } cases[] = {
        // Pierces the ground triangle wholly: the segment is the other's interval.
        {{{Vector3f(1, 1, -1), Vector3f(3, 1, -1), Vector3f(2, 1, 2)}},
         Vector3f(4.0f / 3.0f, 1, 0),
         Vector3f(8.0f / 3.0f, 1, 0)},
        // Chain links: each reaches past the other's edge, so one end comes from each triangle.
        {{{Vector3f(1, 1, -1), Vector3f(5, 1, -1), Vector3f(3, 1, 2)}},
         Vector3f(5.0f / 3.0f, 1, 0),
         Vector3f(3, 1, 0)},
    };
    for (const Case& c : cases)
    {
        int coplanar = 7;
        Vector3f p = kUntouched, q = kUntouched;
        ASSERT_EQ(1, TriTri(kGround, c.other, &coplanar, &p, &q));
        EXPECT_EQ(0, coplanar);
        if (p.x > q.x)
            std::swap(p, q);
        ExpectNear(c.p, p, 1e-5f);
        ExpectNear(c.q, q, 1e-5f);

        // The same segment with the triangles swapped, through the engine's wrapper.
        bool flag = true;
        ASSERT_TRUE(IntersectTriTri(c.other.v[0], c.other.v[1], c.other.v[2], kGround.v[0], kGround.v[1],
                                    kGround.v[2], &p, &q, &flag));
        EXPECT_FALSE(flag);
        if (p.x > q.x)
            std::swap(p, q);
        ExpectNear(c.p, p, 1e-5f);
        ExpectNear(c.q, q, 1e-5f);
    }

    // Crossing the plane outside the triangle.
    Triangle missing = {{Vector3f(5, 1, -1), Vector3f(7, 1, -1), Vector3f(6, 1, 2)}};
    int coplanar;
    Vector3f p, q;
    EXPECT_EQ(0, TriTri(kGround, missing, &coplanar, &p, &q));
}

TEST(TriTriIntersect, VertexWithinEpsilonOfThePlane)
{
    // The distances are taken against the unnormalised plane (normal length 16 here): one vertex
    // 0.00000005 above the ground triangle (distance 0.0000008), inside it; the others above.
    Triangle touching = {{Vector3f(1, 1, 0.00000005f), Vector3f(2, 1, 3), Vector3f(1, 2, 3)}};
    int coplanar = 7;
    Vector3f p = kUntouched, q = kUntouched;
    ASSERT_EQ(1, TriTri(kGround, touching, &coplanar, &p, &q));
    EXPECT_EQ(0, coplanar);
    ExpectNear(touching.v[0], p, 1e-6f);
    ExpectNear(touching.v[0], q, 1e-6f);

    // 0.00001 away is a separation.
    Triangle above = {{Vector3f(1, 1, 0.00001f), Vector3f(2, 1, 3), Vector3f(1, 2, 3)}};
    EXPECT_EQ(0, TriTri(kGround, above, &coplanar, &p, &q));
}

TEST(TriTriIntersect, Coplanar)
{
    struct Case
    {
        Triangle other;
        int expected;
    } cases[] = {
        {{{Vector3f(1, -1, 0), Vector3f(3, -1, 0), Vector3f(1, 2, 0)}}, 1},           // edges cross
        {{{Vector3f(0.5f, 0.5f, 0), Vector3f(1, 0.5f, 0), Vector3f(0.5f, 1, 0)}}, 1}, // inside the larger
        {{{Vector3f(-10, -10, 0), Vector3f(10, -10, 0), Vector3f(0, 10, 0)}}, 1},     // contains it
        {{{Vector3f(5, 5, 0), Vector3f(6, 5, 0), Vector3f(5, 6, 0)}}, 0},             // disjoint
    };
    for (const Case& c : cases)
    {
        int coplanar = 7;
        Vector3f p = kUntouched, q = kUntouched;
        EXPECT_EQ(c.expected, TriTri(kGround, c.other, &coplanar, &p, &q));
        EXPECT_EQ(1, coplanar);
        EXPECT_EQ(kUntouched, p);
        EXPECT_EQ(kUntouched, q);
    }

    // The projection drops the largest normal component: the same test in a tilted plane.
    Triangle tiltedA = {{Vector3f(0, 0, 0), Vector3f(0, 4, 4), Vector3f(4, 0, 0)}};
    Triangle tiltedB = {{Vector3f(1, 1, 1), Vector3f(1.5f, 1, 1), Vector3f(1, 1.5f, 1.5f)}};
    bool flag = false;
    Vector3f p, q;
    EXPECT_TRUE(IntersectTriTri(tiltedA.v[0], tiltedA.v[1], tiltedA.v[2], tiltedB.v[0], tiltedB.v[1],
                                tiltedB.v[2], &p, &q, &flag));
    EXPECT_TRUE(flag);
}
