/*
 * Decides whether two triangles in space meet and, when their planes cross, where the shared
 * segment starts and ends. The main test first rejects a pair in which one triangle lies strictly
 * on one side of the other's plane, then has each triangle cut down to an interval on the line
 * common to both planes. Overlapping intervals mean a hit, and their 3D end points give the
 * segment. Triangles in one plane have no such line and are settled in 2D by edge crossings and
 * containment.
 */
#include "Runtime/Geometry/TriTriIntersect.h"

#include <cmath>

namespace
{
// Distances below this count as lying in the plane.
const double kTriTriEpsilon = 0.000001;

// dest must not be a or b: dest[0] is written while a[0] and b[0] are still needed for the other
// components.
inline void Cross(float dest[3], const float a[3], const float b[3])
{
    dest[0] = a[1] * b[2] - a[2] * b[1];
    dest[1] = a[2] * b[0] - a[0] * b[2];
    dest[2] = a[0] * b[1] - a[1] * b[0];
}
inline float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void Sub(float dest[3], const float a[3], const float b[3])
{
    dest[0] = a[0] - b[0];
    dest[1] = a[1] - b[1];
    dest[2] = a[2] - b[2];
}
inline void Copy(float dest[3], const float src[3])
{
    dest[0] = src[0];
    dest[1] = src[1];
    dest[2] = src[2];
}

// Interval ends for lone vertex VTX0 (distance D0) and the other two vertices.
void Isect2(const float VTX0[3], const float VTX1[3], const float VTX2[3], float VV0, float VV1, float VV2,
            float D0, float D1, float D2, float* isect0, float* isect1, float isectpoint0[3],
            float isectpoint1[3])
{
    float diff[3];
    // D0 and D1 must differ, which the choice of lone vertex in compute_intervals_isectline
    // ensures. The crossing divides the edge in the ratio of the distances: D0 = 1 and D1 = -3
    // give t = 1 / 4, a quarter of the way from VTX0.
    float t = D0 / (D0 - D1);
    *isect0 = VV0 + (VV1 - VV0) * t;
    Sub(diff, VTX1, VTX0);
    for (int i = 0; i < 3; ++i)
        isectpoint0[i] = VTX0[i] + diff[i] * t;

    t = D0 / (D0 - D2);
    *isect1 = VV0 + (VV2 - VV0) * t;
    Sub(diff, VTX2, VTX0);
    for (int i = 0; i < 3; ++i)
        isectpoint1[i] = VTX0[i] + diff[i] * t;
}

// Edge (V0 with direction Ax, Ay) against edge U0U1, projected on axes i0, i1.
bool EdgeEdgeTest(const float V0[3], const float U0[3], const float U1[3], float Ax, float Ay, int i0, int i1)
{
    float Bx = U0[i0] - U1[i0];
    float By = U0[i1] - U1[i1];
    float Cx = V0[i0] - U0[i0];
    float Cy = V0[i1] - U0[i1];
    // The lines meet at d / f along A and e / f from U0 to U1. Both fractions must lie in 0..1,
    // checked without dividing, hence one branch per sign of f. V0 (0, 0) with A (2, 0) against U0
    // (1, -1), U1 (1, 1) gives f = 4, d = 2, e = 2: both halfway. Parallel edges have f = 0 and
    // report no crossing.
    float f = Ay * Bx - Ax * By;
    float d = By * Cx - Bx * Cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f))
    {
        float e = Ax * Cy - Ay * Cx;
        if (f > 0.0f)
            return e >= 0.0f && e <= f;
        return e <= 0.0f && e >= f;
    }
    return false;
}

bool EdgeAgainstTriEdges(const float V0[3], const float V1[3], const float U0[3], const float U1[3],
                         const float U2[3], int i0, int i1)
{
    float Ax = V1[i0] - V0[i0];
    float Ay = V1[i1] - V0[i1];
    return EdgeEdgeTest(V0, U0, U1, Ax, Ay, i0, i1) || EdgeEdgeTest(V0, U1, U2, Ax, Ay, i0, i1) ||
           EdgeEdgeTest(V0, U2, U0, Ax, Ay, i0, i1);
}

// V0 strictly on the inner side of all three edges of (U0, U1, U2).
bool PointInTri(const float V0[3], const float U0[3], const float U1[3], const float U2[3], int i0, int i1)
{
    // a * x + b * y + c is zero on the line through an edge and changes sign across it. Only equal
    // signs are asked for, so the triangle's winding does not matter.
    float a = U1[i1] - U0[i1];
    float b = -(U1[i0] - U0[i0]);
    float c = -a * U0[i0] - b * U0[i1];
    float d0 = a * V0[i0] + b * V0[i1] + c;

    a = U2[i1] - U1[i1];
    b = -(U2[i0] - U1[i0]);
    c = -a * U1[i0] - b * U1[i1];
    float d1 = a * V0[i0] + b * V0[i1] + c;

    a = U0[i1] - U2[i1];
    b = -(U0[i0] - U2[i0]);
    c = -a * U2[i0] - b * U2[i1];
    float d2 = a * V0[i0] + b * V0[i1] + c;

    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

int CoplanarTriTri(const float N[3], const float V0[3], const float V1[3], const float V2[3],
                   const float U0[3], const float U1[3], const float U2[3])
{
    // Project onto the axis plane in which the triangles have the largest area.
    float A[3] = {std::fabs(N[0]), std::fabs(N[1]), std::fabs(N[2])};
    int i0, i1;
    if (A[0] > A[1])
    {
        if (A[0] > A[2])
        {
            i0 = 1;
            i1 = 2;
        }
        else
        {
            i0 = 0;
            i1 = 1;
        }
    }
    else
    {
        if (A[2] > A[1])
        {
            i0 = 0;
            i1 = 1;
        }
        else
        {
            i0 = 0;
            i1 = 2;
        }
    }

    if (EdgeAgainstTriEdges(V0, V1, U0, U1, U2, i0, i1) || EdgeAgainstTriEdges(V1, V2, U0, U1, U2, i0, i1) ||
        EdgeAgainstTriEdges(V2, V0, U0, U1, U2, i0, i1))
        return 1;

    // One triangle wholly inside the other.
    if (PointInTri(V0, U0, U1, U2, i0, i1) || PointInTri(U0, V0, V1, V2, i0, i1))
        return 1;
    // With no edges crossing, the triangles are either apart or nested, so testing one vertex of
    // each was enough.
    return 0;
}

// smallest is 1 when the ends were swapped, so that the caller can still match each end with its
// 3D point.
inline void Sort2(float& a, float& b, int& smallest)
{
    if (a > b)
    {
        float t = a;
        a = b;
        b = t;
        smallest = 1;
    }
    else
    {
        smallest = 0;
    }
}

// Gives a vertex that rounding left just off the plane a sign product of exactly zero. The normals
// are not normalised, so the tolerance applies to a distance scaled by the normal's length.
inline float SnapToPlane(float d)
{
    return std::fabs((double)d) < kTriTriEpsilon ? 0.0f : d;
}
} // namespace

// Picks as lone vertex one whose two edges both reach the plane. Distances (0, 2, -1) take the D1
// branch and yield VTX0 and the crossing between VTX1 and VTX2. Callers must first rule out three
// distances of one sign, where the division in Isect2 could be by zero. On a result of 1 the
// outputs stay unwritten.
int compute_intervals_isectline(const float VTX0[3], const float VTX1[3], const float VTX2[3], float VV0,
                                float VV1, float VV2, float D0, float D1, float D2, float D0D1, float D0D2,
                                float* isect0, float* isect1, float isectpoint0[3], float isectpoint1[3])
{
    if (D0D1 > 0.0f)
        // V0 and V1 on one side: V2 is the lone vertex.
        Isect2(VTX2, VTX0, VTX1, VV2, VV0, VV1, D2, D0, D1, isect0, isect1, isectpoint0, isectpoint1);
    else if (D0D2 > 0.0f)
        Isect2(VTX1, VTX0, VTX2, VV1, VV0, VV2, D1, D0, D2, isect0, isect1, isectpoint0, isectpoint1);
    else if (D1 * D2 > 0.0f || D0 != 0.0f)
        Isect2(VTX0, VTX1, VTX2, VV0, VV1, VV2, D0, D1, D2, isect0, isect1, isectpoint0, isectpoint1);
    else if (D1 != 0.0f)
        Isect2(VTX1, VTX0, VTX2, VV1, VV0, VV2, D1, D0, D2, isect0, isect1, isectpoint0, isectpoint1);
    else if (D2 != 0.0f)
        Isect2(VTX2, VTX0, VTX1, VV2, VV0, VV1, D2, D0, D1, isect0, isect1, isectpoint0, isectpoint1);
    else
        return 1;
    return 0;
}

int tri_tri_intersect_with_isectline(const float V0[3], const float V1[3], const float V2[3],
                                     const float U0[3], const float U1[3], const float U2[3], int* coplanar,
                                     float isectpt1[3], float isectpt2[3])
{
    float E1[3], E2[3], N1[3], N2[3];

    // Plane of the first triangle and the second's signed distances to it.
    Sub(E1, V1, V0);
    Sub(E2, V2, V0);
    Cross(N1, E1, E2);
    float d1 = -Dot(N1, V0);
    float du0 = SnapToPlane(Dot(N1, U0) + d1);
    float du1 = SnapToPlane(Dot(N1, U1) + d1);
    float du2 = SnapToPlane(Dot(N1, U2) + d1);
    float du0du1 = du0 * du1;
    float du0du2 = du0 * du2;
    // Both products positive means three distances of one sign. A vertex snapped to 0 makes a
    // product 0 and keeps the pair in play.
    if (du0du1 > 0.0f && du0du2 > 0.0f)
        return 0;

    Sub(E1, U1, U0);
    Sub(E2, U2, U0);
    Cross(N2, E1, E2);
    float d2 = -Dot(N2, U0);
    float dv0 = SnapToPlane(Dot(N2, V0) + d2);
    float dv1 = SnapToPlane(Dot(N2, V1) + d2);
    float dv2 = SnapToPlane(Dot(N2, V2) + d2);
    float dv0dv1 = dv0 * dv1;
    float dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0.0f && dv0dv2 > 0.0f)
        return 0;

    // Project onto the largest axis of the intersection line's direction (ties: lower axis).
    float D[3];
    Cross(D, N1, N2);
    float maxComponent = std::fabs(D[0]);
    int index = 0;
    if (std::fabs(D[1]) > maxComponent)
    {
        maxComponent = std::fabs(D[1]);
        index = 1;
    }
    if (std::fabs(D[2]) > maxComponent)
        index = 2;

    float vp0 = V0[index], vp1 = V1[index], vp2 = V2[index];
    float up0 = U0[index], up1 = U1[index], up2 = U2[index];

    float isect1[2], isect2[2];
    float isectpointA1[3], isectpointA2[3], isectpointB1[3], isectpointB2[3];
    *coplanar = compute_intervals_isectline(V0, V1, V2, vp0, vp1, vp2, dv0, dv1, dv2, dv0dv1, dv0dv2,
                                            &isect1[0], &isect1[1], isectpointA1, isectpointA2);
    if (*coplanar)
        return CoplanarTriTri(N1, V0, V1, V2, U0, U1, U2);

    compute_intervals_isectline(U0, U1, U2, up0, up1, up2, du0, du1, du2, du0du1, du0du2, &isect2[0],
                                &isect2[1], isectpointB1, isectpointB2);

    int smallest1, smallest2;
    Sort2(isect1[0], isect1[1], smallest1);
    Sort2(isect2[0], isect2[1], smallest2);
    // The strict comparison lets touching intervals through: [0, 2] and [2, 5] meet, with both end
    // points at 2.
    if (isect1[1] < isect2[0] || isect2[1] < isect1[0])
        return 0;

    // The segment runs from the later interval start to the earlier interval end.
    if (isect2[0] < isect1[0])
    {
        // After a swap in Sort2 the lower end's point is the second one. Intervals [1, 4] and [2,
        // 6] take the other branch: start of the second at 2, end of the first at 4.
        Copy(isectpt1, smallest1 == 0 ? isectpointA1 : isectpointA2);
        if (isect2[1] < isect1[1])
            Copy(isectpt2, smallest2 == 0 ? isectpointB2 : isectpointB1);
        else
            Copy(isectpt2, smallest1 == 0 ? isectpointA2 : isectpointA1);
    }
    else
    {
        Copy(isectpt1, smallest2 == 0 ? isectpointB1 : isectpointB2);
        if (isect2[1] > isect1[1])
            Copy(isectpt2, smallest1 == 0 ? isectpointA2 : isectpointA1);
        else
            Copy(isectpt2, smallest2 == 0 ? isectpointB2 : isectpointB1);
    }
    return 1;
}
