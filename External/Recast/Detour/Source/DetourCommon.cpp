/*
 * Answers the geometric questions a navigation mesh asks about points, segments, triangles,
 * polygons and boxes. The functions keep no state between calls and write into buffers that the
 * caller sizes. Polygon tests work in x and z alone, while the closest triangle point and the box
 * distance also use y. The overlap test is built from the small projection helpers in the unnamed
 * namespace.
 */
#include "External/Recast/Detour/Source/DetourCommon.h"

// Projects pt onto the line pq and clamps t to the segment. With p (0,0,0), q (10,0,0) and pt
// (12,0,3), t is 1.2 clamped to 1 and the result is 4 + 9 = 13. A segment without length gives t =
// 0, the distance to p.
float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t)
{
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    float dx = pt[0] - p[0];
    float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (d > 0)
        t /= d;
    else
        t = 0;
    t = dtClamp(t, 0.0f, 1.0f);
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}

float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t)
{
    float pq[3], diff[3];
    dtVsub(pq, q, p);
    dtVsub(diff, pt, p);
    const float d = dtVlenSqr(pq);
    t = dtVdot(pq, diff);
    if (d > 0)
        t /= d;
    else
        t = 0;
    t = dtClamp(t, 0.0f, 1.0f);
    float nearest[3];
    dtVmad(nearest, p, pq, t);
    return dtVdistSqr(nearest, pt);
}

// Finds which corner, edge or face region p falls in, and returns from the first that matches. The
// order matters: the edge and face steps reuse dot products from the corner tests before them.
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3];
    dtVsub(ab, b, a);
    dtVsub(ac, c, a);
    dtVsub(ap, p, a);
    const float d1 = dtVdot(ab, ap);
    const float d2 = dtVdot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        dtVcopy(closest, a);
        return;
    }
    float bp[3];
    dtVsub(bp, p, b);
    const float d3 = dtVdot(ab, bp);
    const float d4 = dtVdot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        dtVcopy(closest, b);
        return;
    }
    // vc, vb and va are the unscaled weights of c, b and a. One that isn't positive puts p on the
    // outer side of the opposite edge, here ab.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        const float v = d1 / (d1 - d3);
        dtVmad(closest, a, ab, v);
        return;
    }
    float cp[3];
    dtVsub(cp, p, c);
    const float d5 = dtVdot(ab, cp);
    const float d6 = dtVdot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        dtVcopy(closest, c);
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        const float w = d2 / (d2 - d6);
        dtVmad(closest, a, ac, w);
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        closest[0] = b[0] + w * (c[0] - b[0]);
        closest[1] = b[1] + w * (c[1] - b[1]);
        closest[2] = b[2] + w * (c[2] - b[2]);
        return;
    }
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    closest[0] = a[0] + ab[0] * v + ac[0] * w;
    closest[1] = a[1] + ab[1] * v + ac[1] * w;
    closest[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Solves for p as a + u * (c - a) + v * (b - a) in x and z, then applies the same weights to y. h
// stays unwritten on false.
bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h)
{
    float v0[3], v1[3], v2[3];
    dtVsub(v0, c, a);
    dtVsub(v1, b, a);
    dtVsub(v2, p, a);
    const float dot00 = v0[0] * v0[0] + v0[2] * v0[2];
    const float dot01 = v0[0] * v1[0] + v0[2] * v1[2];
    const float dot02 = v0[0] * v2[0] + v0[2] * v2[2];
    const float dot11 = v1[0] * v1[0] + v1[2] * v1[2];
    const float dot12 = v1[0] * v2[0] + v1[2] * v2[2];
    const float denom = dot00 * dot11 - dot01 * dot01;
    // A triangle without area in x and z covers no point.
    if (denom == 0.0f)
        return false;
    const float invDenom = 1.0f / denom;
    const float u = (dot11 * dot02 - dot01 * dot12) * invDenom;
    const float v = (dot00 * dot12 - dot01 * dot02) * invDenom;
    static const float kEps = 1e-4f;
    if (u >= -kEps && v >= -kEps && (u + v) <= 1.0f + kEps)
    {
        h = a[1] + v0[1] * u + v1[1] * v;
        return true;
    }
    return false;
}

// Needs one winding: for an edge running towards +x, the inside lies towards -z. With the opposite
// winding, inner points are rejected.
bool dtPointInPolygon(const float* pt, const float* verts, int nverts)
{
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if ((vi[0] - vj[0]) * (pt[2] - vj[2]) > (vi[2] - vj[2]) * (pt[0] - vj[0]))
            return false;
    }
    return true;
}

// Counts edge crossings, so concave polygons work too. Entry j of ed and et belongs to the edge
// from vertex j to the next one. The division is reached only when the edge's z values differ.
bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et)
{
    bool c = false;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        if (((vi[2] > pt[2]) != (vj[2] > pt[2])) && (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            c = !c;
        ed[j] = dtDistancePtSegSqr2D(pt, vj, vi, et[j]);
    }
    return c;
}

namespace
{
void ProjectPoly(const float* axis, const float* poly, int npoly, float& rmin, float& rmax)
{
    rmin = rmax = axis[0] * poly[0] + axis[2] * poly[2];
    for (int i = 1; i < npoly; ++i)
    {
        const float d = axis[0] * poly[i * 3] + axis[2] * poly[i * 3 + 2];
        rmin = dtMin(rmin, d);
        rmax = dtMax(rmax, d);
    }
}

// Shrinks the overlap by eps, so [0,1] and [1,2] count as apart.
bool OverlapRange(float amin, float amax, float bmin, float bmax, float eps)
{
    return !((amin + eps) > bmax || (amax - eps) < bmin);
}

// The normals aren't scaled to unit length, so the tolerance applies to projections multiplied by
// the edge length.
bool SeparatedByEdgesOf(const float* poly, int npoly, const float* polya, int npolya, const float* polyb, int npolyb)
{
    static const float kEps = 1e-4f;
    for (int i = 0, j = npoly - 1; i < npoly; j = i++)
    {
        const float* va = &poly[j * 3];
        const float* vb = &poly[i * 3];
        const float n[3] = {vb[2] - va[2], 0, -(vb[0] - va[0])};
        float amin, amax, bmin, bmax;
        ProjectPoly(n, polya, npolya, amin, amax);
        ProjectPoly(n, polyb, npolyb, bmin, bmax);
        if (!OverlapRange(amin, amax, bmin, bmax, kEps))
            return true;
    }
    return false;
}
} // namespace

// Separating axis test for convex polygons: the dividing line may follow an edge of either one, so
// both sets are tried.
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb)
{
    if (SeparatedByEdgesOf(polya, npolya, polya, npolya, polyb, npolyb))
        return false;
    if (SeparatedByEdgesOf(polyb, npolyb, polya, npolya, polyb, npolyb))
        return false;
    return true;
}

// On each axis at most one of the two differences is positive; inside the box all three are 0.
float dtDistancePtAABB(const float* pt, const float* bmin, const float* bmax)
{
    const float dx = dtMax(dtMax(bmin[0] - pt[0], 0.0f), pt[0] - bmax[0]);
    const float dy = dtMax(dtMax(bmin[1] - pt[1], 0.0f), pt[1] - bmax[1]);
    const float dz = dtMax(dtMax(bmin[2] - pt[2], 0.0f), pt[2] - bmax[2]);
    return dtSqrt(dx * dx + dy * dy + dz * dz);
}

// Bits 0, 1 and 2 of the corner index pick the sign along each axis: corner 5 is +x, -y, +z. out
// takes 24 floats.
void CalculateOrientedBoxCorners(float* out, const float* center, const float* extents, const float* axisX,
                                 const float* axisY, const float* axisZ)
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = (i & 1) ? extents[0] : -extents[0];
        const float sy = (i & 2) ? extents[1] : -extents[1];
        const float sz = (i & 4) ? extents[2] : -extents[2];
        float* corner = &out[i * 3];
        for (int k = 0; k < 3; ++k)
            corner[k] = center[k] + sx * axisX[k] + sy * axisY[k] + sz * axisZ[k];
    }
}

// A point exactly on bmax counts as beyond, one on bmin as inside. Beyond +x and below -z gives 1
// | 8, direction 7.
unsigned char classifyPoint(const float* pt, const float* bmin, const float* bmax)
{
    int outcode = 0;
    outcode |= (pt[0] >= bmax[0]) ? 1 : 0;
    outcode |= (pt[2] >= bmax[2]) ? 2 : 0;
    outcode |= (pt[0] < bmin[0]) ? 4 : 0;
    outcode |= (pt[2] < bmin[2]) ? 8 : 0;
    switch (outcode)
    {
    case 1: return 0;
    case 1 | 2: return 1;
    case 2: return 2;
    case 4 | 2: return 3;
    case 4: return 4;
    case 4 | 8: return 5;
    case 8: return 6;
    case 1 | 8: return 7;
    default: return 0xff;
    }
}
