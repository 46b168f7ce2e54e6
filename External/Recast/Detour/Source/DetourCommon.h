#pragma once

#include <cmath>

// Points are 3 floats (x, y, z) with y up; the 2D forms use x and z only.

template <class T>
inline T dtMin(T a, T b)
{
    return a < b ? a : b;
}
template <class T>
inline T dtMax(T a, T b)
{
    return a > b ? a : b;
}
template <class T>
inline T dtAbs(T a)
{
    return a < 0 ? -a : a;
}
template <class T>
inline T dtSqr(T a)
{
    return a * a;
}
template <class T>
inline T dtClamp(T v, T mn, T mx)
{
    return v < mn ? mn : (v > mx ? mx : v);
}
template <class T>
inline void dtSwap(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

inline float dtSqrt(float x)
{
    return sqrtf(x);
}

inline void dtVcopy(float* dest, const float* a)
{
    dest[0] = a[0];
    dest[1] = a[1];
    dest[2] = a[2];
}
inline void dtVset(float* dest, float x, float y, float z)
{
    dest[0] = x;
    dest[1] = y;
    dest[2] = z;
}
inline void dtVadd(float* dest, const float* a, const float* b)
{
    dest[0] = a[0] + b[0];
    dest[1] = a[1] + b[1];
    dest[2] = a[2] + b[2];
}
inline void dtVsub(float* dest, const float* a, const float* b)
{
    dest[0] = a[0] - b[0];
    dest[1] = a[1] - b[1];
    dest[2] = a[2] - b[2];
}
inline void dtVscale(float* dest, const float* a, float s)
{
    dest[0] = a[0] * s;
    dest[1] = a[1] * s;
    dest[2] = a[2] * s;
}
// dest = a + b * s
inline void dtVmad(float* dest, const float* a, const float* b, float s)
{
    dest[0] = a[0] + b[0] * s;
    dest[1] = a[1] + b[1] * s;
    dest[2] = a[2] + b[2] * s;
}
// dest = a + (b - a) * t
inline void dtVlerp(float* dest, const float* a, const float* b, float t)
{
    dest[0] = a[0] + (b[0] - a[0]) * t;
    dest[1] = a[1] + (b[1] - a[1]) * t;
    dest[2] = a[2] + (b[2] - a[2]) * t;
}
inline void dtVmin(float* mn, const float* v)
{
    mn[0] = dtMin(mn[0], v[0]);
    mn[1] = dtMin(mn[1], v[1]);
    mn[2] = dtMin(mn[2], v[2]);
}
inline void dtVmax(float* mx, const float* v)
{
    mx[0] = dtMax(mx[0], v[0]);
    mx[1] = dtMax(mx[1], v[1]);
    mx[2] = dtMax(mx[2], v[2]);
}
inline float dtVdot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float dtVlenSqr(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}
inline float dtVdistSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float dtVdist(const float* a, const float* b)
{
    return dtSqrt(dtVdistSqr(a, b));
}
inline float dtVdist2DSqr(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
inline float dtVdist2D(const float* a, const float* b)
{
    return dtSqrt(dtVdist2DSqr(a, b));
}
// Points closer than 1/16384 count as one.
inline bool dtVequal(const float* a, const float* b)
{
    static const float kThreshold = dtSqr(1.0f / 16384.0f);
    return dtVdistSqr(a, b) < kThreshold;
}
// Twice the signed area of abc in x and z; positive when c lies to the right of a->b.
inline float dtTriArea2D(const float* a, const float* b, const float* c)
{
    const float abx = b[0] - a[0], abz = b[2] - a[2];
    const float acx = c[0] - a[0], acz = c[2] - a[2];
    return acx * abz - abx * acz;
}
inline bool dtOverlapQuantBounds(const unsigned short amin[3], const unsigned short amax[3], const unsigned short bmin[3],
                                 const unsigned short bmax[3])
{
    return amin[0] <= bmax[0] && amax[0] >= bmin[0] && amin[1] <= bmax[1] && amax[1] >= bmin[1] && amin[2] <= bmax[2] &&
           amax[2] >= bmin[2];
}
inline bool dtOverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return amin[0] <= bmax[0] && amax[0] >= bmin[0] && amin[1] <= bmax[1] && amax[1] >= bmin[1] && amin[2] <= bmax[2] &&
           amax[2] >= bmin[2];
}
inline unsigned int dtNextPow2(unsigned int v)
{
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v++;
    return v;
}
inline unsigned int dtIlog2(unsigned int v)
{
    unsigned int r = 0;
    while (v >>= 1)
        ++r;
    return r;
}
// (x, z) of side s of a portal: 0 +x, 2 +z, 4 -x, 6 -z.
inline int dtOppositeTile(int side)
{
    return (side + 4) & 0x7;
}

float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t);
float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t);
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
// Writes h only when p lies over the triangle in x and z (with a 0.0001 tolerance).
bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
// Convex test in x and z; points on an edge are inside.
bool dtPointInPolygon(const float* pt, const float* verts, int nverts);
bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et);
// Inline: a ray calls it for every polygon it crosses. vertex(i) gives the polygon's vertex i, its
// x at [0] and its z at [kZ] (2 for vertices read in place in a tile, 1 for x and z pairs).
template <int kZ = 2, class Vertex>
inline bool dtIntersectSegmentPolyVertices2D(const float* p0, const float* p1, const Vertex& vertex, int nverts,
                                             float& tmin, float& tmax, int& segMin, int& segMax)
{
    static const float kEps = 1e-8f;
    tmin = 0;
    tmax = 1;
    segMin = -1;
    segMax = -1;
    const float dir0 = p1[0] - p0[0];
    const float dir2 = p1[2] - p0[2];
    for (int i = 0, j = nverts - 1; i < nverts; j = i++)
    {
        const float* vi = vertex(i);
        const float* vj = vertex(j);
        const float edge0 = vi[0] - vj[0];
        const float edge2 = vi[kZ] - vj[kZ];
        const float diff0 = p0[0] - vj[0];
        const float diff2 = p0[2] - vj[kZ];
        const float n = edge2 * diff0 - edge0 * diff2;
        const float d = dir2 * edge0 - dir0 * edge2;
        if (fabsf(d) < kEps)
        {
            // Parallel to this edge: outside it means outside the polygon.
            if (n < 0)
                return false;
            continue;
        }
        const float t = n / d;
        if (d < 0)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}
inline bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                                     float& tmax, int& segMin, int& segMax)
{
    return dtIntersectSegmentPolyVertices2D(p0, p1, [verts](int i) { return &verts[i * 3]; }, nverts, tmin, tmax,
                                            segMin, segMax);
}
// Polygons that only touch do not overlap.
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb);
float dtDistancePtAABB(const float* pt, const float* bmin, const float* bmax);
void CalculateOrientedBoxCorners(float* out, const float* center, const float* extents, const float* axisX,
                                 const float* axisY, const float* axisZ);
// The tile direction (0..7) of the side of the box that pt lies beyond in x and z, 255 inside.
unsigned char classifyPoint(const float* pt, const float* bmin, const float* bmax);
