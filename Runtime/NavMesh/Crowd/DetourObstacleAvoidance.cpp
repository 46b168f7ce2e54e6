/*
 * Scores candidate velocities by how far they stray from the desired and current ones and how soon
 * they hit something, and picks the cheapest. reset stores the agent's centre, radius and height,
 * which the add methods read, so it must come first. The add methods flatten their input to (x, z)
 * and fill three fixed arrays of circles, walls and segments. sampleVelocityAdaptive then runs
 * prepare, which completes the segments and stores horizon and weights, and calls processSample on
 * a pattern of candidates that shrinks around the best one with each pass.
 */
#include "Runtime/NavMesh/Crowd/DetourObstacleAvoidance.h"

#include "External/Recast/Detour/Source/DetourAlloc.h"
#include "External/Recast/Detour/Source/DetourCommon.h"
#include "Runtime/NavMesh/HullAvoidance.h"

#include <float.h>
#include <math.h>
#include <new>
#include <string.h>

namespace
{
// Squared because it is compared with squared distances: touching means closer than 0.05 units.
const float kTouchDistSqr = 0.05f * 0.05f;
const float kWallWeight = 0.5f;
const float kEps = 0.000001f;
const float kPi = 3.14159265f;

float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// The fraction t is clamped to 0..1, so past an end the distance is to that end: p (0, 0), q (4,
// 0), c (6, 0) turn t = 1.5 into 1 and return 4. When p equals q, t stays 0 and the distance is to
// p.
float DistPtSegSqr2(const float* c, const float* p, const float* q)
{
    const float d[2] = {q[0] - p[0], q[1] - p[1]};
    const float len = Dot2(d, d);
    float t = 0;
    if (len > 0)
    {
        t = ((c[0] - p[0]) * d[0] + (c[1] - p[1]) * d[1]) / len;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    const float dx = p[0] + t * d[0] - c[0], dz = p[1] + t * d[1] - c[1];
    return dx * dx + dz * dz;
}

// Entry and exit times of a ray from pos along rv through a circle; false when it misses.
bool SweepCircle(const float* pos, const float* rv, const float* centre, float rad, float* t, float* t2)
{
    // Solves for the times at which the distance to the centre equals rad. A centre 5 ahead, speed
    // 1 and rad 1 give b = 5, k = 24, disc = 1 and so times 4 and 6. A start inside the circle
    // makes k negative, hence one time on each side of zero.
    const float a = Dot2(rv, rv);
    if (a < 0.0001f)
        return false;
    const float d[2] = {centre[0] - pos[0], centre[1] - pos[1]};
    const float b = Dot2(rv, d);
    const float k = Dot2(d, d) - rad * rad;
    const float disc = b * b - a * k;
    if (disc < 0)
        return false;
    const float s = sqrtf(disc);
    *t = (b - s) / a;
    *t2 = (b + s) / a;
    return true;
}

// The relative velocity towards an entry that takes weight of the avoidance.
void Relative(float* rv, const float* vcand, const float* vel, const float* entryVel, float w)
{
    // With w = 1 only the entry's velocity counts; with w = 0.5 the candidate is measured against
    // the mean of both, leaving half the avoiding to the other side. For vel 1, entryVel -1 and
    // candidate 1, the result is 2 or 1.
    rv[0] = vcand[0] - ((1 - w) * vel[0] + w * entryVel[0]);
    rv[1] = vcand[1] - ((1 - w) * vel[1] + w * entryVel[1]);
}
} // namespace

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery()
{
    void* mem = dtAlloc(sizeof(dtObstacleAvoidanceQuery));
    return mem ? new (mem) dtObstacleAvoidanceQuery : nullptr;
}

// The destructor is called by hand because the object was built with placement new in dtAlloc
// memory, which has to go back through dtFree and not delete.
void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query)
{
    if (!query)
        return;
    query->~dtObstacleAvoidanceQuery();
    dtFree(query);
}

dtObstacleAvoidanceQuery::dtObstacleAvoidanceQuery()
    : m_radius(0), m_height(0), m_horizon(0), m_invHorizon(0), m_invVmax(0), m_ncircles(0), m_nwalls(0),
      m_nsegments(0)
{
    memset(&m_params, 0, sizeof(m_params));
    dtVset(m_center, 0, 0, 0);
}

// Zeroing the counts is enough to empty the arrays. The horizon and m_params stay as the last
// prepare left them.
void dtObstacleAvoidanceQuery::reset(const float* pos, float radius, float height)
{
    m_ncircles = 0;
    m_nwalls = 0;
    m_nsegments = 0;
    dtVcopy(m_center, pos);
    m_radius = radius;
    m_height = height;
}

// p2 is (x, z) but vel has three floats, hence vel[2] below. rad must already include the agent's
// radius. Once the array is full further circles are ignored, so those added first win.
void dtObstacleAvoidanceQuery::pushCircle(const float* p2, const float* vel, float rad, float weight)
{
    if (m_ncircles >= kMaxEntries)
        return;
    dtObstacleCircle& c = m_circles[m_ncircles++];
    c.p[0] = p2[0];
    c.p[1] = p2[1];
    c.vel[0] = vel[0];
    c.vel[1] = vel[2];
    c.rad = rad;
    c.weight = weight;
}

void dtObstacleAvoidanceQuery::pushSegment(const float* p2, const float* q2, const float* vel, float rad,
                                           float weight)
{
    if (m_nsegments >= kMaxEntries)
        return;
    dtObstacleSegment& s = m_segments[m_nsegments++];
    // mid, dir and halfLength stay zero until prepare fills them; before that, processSample would
    // take the segment for a point at the origin.
    memset(&s, 0, sizeof(s));
    s.p[0] = p2[0];
    s.p[1] = p2[1];
    s.q[0] = q2[0];
    s.q[1] = q2[1];
    s.vel[0] = vel[0];
    s.vel[1] = vel[2];
    s.rad = rad;
    s.weight = weight;
}

void dtObstacleAvoidanceQuery::addCircle(const float* pos, float rad, float weight, const float* vel,
                                         const float* dvel)
{
    const float p2[2] = {pos[0], pos[2]};
    pushCircle(p2, vel, rad + m_radius, weight);
}

void dtObstacleAvoidanceQuery::addBoundarySegment(const float* p, const float* q)
{
    if (m_nwalls >= kMaxEntries)
        return;
    const float c[2] = {m_center[0], m_center[2]};
    const float a[2] = {p[0], p[2]}, b[2] = {q[0], q[2]};
    // The front of a wall is where the cross product below is positive: for a wall from (0, 0) to
    // (0, 1) that is x > 0.
    const bool touch = DistPtSegSqr2(c, a, b) < kTouchDistSqr;
    // A wall whose back faces the centre is dropped unless the agent touches it.
    if (!touch && (c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0]) < 0)
        return;
    dtObstacleWall& w = m_walls[m_nwalls++];
    w.p[0] = a[0];
    w.p[1] = a[1];
    w.q[0] = b[0];
    w.q[1] = b[1];
    w.weight = kWallWeight;
    w.touch = touch ? 1 : 0;
}

void dtObstacleAvoidanceQuery::addCapsule(const float* pos, const float* extents, const float* yAxis,
                                          const float* vel)
{
    float seg[4];
    float r = 0;
    // n is the number of points in seg: one gives a single circle, two give a circle at each end
    // and the strip between. Weight 1 means that the agent does all the avoiding.
    const int n = CalculateClippedCapsule(seg, &r, pos, extents, yAxis, m_center[1], m_center[1] + m_height);
    for (int i = 0; i < n; ++i)
        pushCircle(seg + i * 2, vel, r + m_radius, 1.0f);
    if (n == 2)
        pushSegment(seg, seg + 2, vel, r + m_radius, 1.0f);
}

void dtObstacleAvoidanceQuery::addBox(const float* pos, const float* extents, const float* xAxis,
                                      const float* yAxis, const float* zAxis, const float* vel)
{
    float corners[8 * 3];
    CalculateOrientedBoxCorners(corners, pos, extents, xAxis, yAxis, zAxis);
    float edges[12 * 4];
    float v[12 * 2];
    const int n =
        CalculateExpandedClippedBoxConvexHull(edges, v, corners, m_center[1], m_center[1] + m_height, m_radius);
    if (n <= 0)
        return;
    const float c[2] = {m_center[0], m_center[2]};
    // Edge k runs from v[k - 1] to v[k]; its pushed-out copy is the hull's edge k - 1.
    bool relevant[12];
    for (int k = 0; k < n; ++k)
    {
        const int prev = (k + n - 1) % n;
        const float* a = &v[prev * 2];
        const float* b = &v[k * 2];
        const float side = (c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0]);
        const float* pushed = &edges[prev * 4];
        // Only edges that the centre is on or beyond, or whose pushed-out copy it touches, can be
        // run into; the far sides of the box are left out to save entries.
        relevant[k] = side <= 0 || DistPtSegSqr2(c, pushed, pushed + 2) < kTouchDistSqr;
    }
    for (int k = 0; k < n; ++k)
    {
        const int prev = (k + n - 1) % n;
        if (relevant[k])
            pushSegment(&v[prev * 2], &v[k * 2], vel, m_radius, 1.0f);
        // Corner k ends edge k and starts edge k + 1, so its circle is needed when either is used;
        // otherwise the strip would have an open end.
        if (relevant[k] || relevant[(k + 1) % n])
            pushCircle(&v[k * 2], vel, m_radius, 1.0f);
    }
}

// Has to run after the last add and before processSample. Null params keep the weights already
// stored, which are zero after construction.
void dtObstacleAvoidanceQuery::prepare(float horizon, float vmax, const dtObstacleAvoidanceParams* params)
{
    for (int i = 0; i < m_nsegments; ++i)
    {
        dtObstacleSegment& s = m_segments[i];
        s.mid[0] = (s.p[0] + s.q[0]) * 0.5f;
        s.mid[1] = (s.p[1] + s.q[1]) * 0.5f;
        const float d[2] = {s.q[0] - s.p[0], s.q[1] - s.p[1]};
        const float len = sqrtf(Dot2(d, d));
        // Avoids dividing by zero; a halfLength of 0 makes processSample treat the segment as a
        // circle around mid.
        if (len < kEps)
        {
            s.dir[0] = s.dir[1] = 0;
            s.halfLength = 0;
        }
        else
        {
            s.dir[0] = d[0] / len;
            s.dir[1] = d[1] / len;
            s.halfLength = len * 0.5f;
        }
    }
    if (params)
        m_params = *params;
    m_horizon = horizon;
    m_invHorizon = horizon > 0 ? 1.0f / horizon : 0;
    m_invVmax = vmax > 0 ? 1.0f / vmax : 0;
}

float dtObstacleAvoidanceQuery::processSample(const float* vcand, const float* pos, const float* vel,
                                              const float* dvel) const
{
    // Starting at the horizon means that later hits have no effect on the penalty.
    float tmin = m_horizon;
    for (int i = 0; i < m_ncircles; ++i)
    {
        const dtObstacleCircle& c = m_circles[i];
        float rv[2];
        Relative(rv, vcand, vel, c.vel, c.weight);
        float t, t2;
        if (!SweepCircle(pos, rv, c.p, c.rad, &t, &t2))
            continue;
        // The deeper the agent is before the middle, the lower the value; velocities that leave
        // soon score better. Entry -1 and exit 3 give 0.67, entry -3 and exit 1 give 6.
        if (t < 0 && t2 > 0)
            t = -2 * t / t2; // already overlapping
        if (t >= 0 && t < tmin)
            tmin = t;
    }
    for (int i = 0; i < m_nsegments; ++i)
    {
        const dtObstacleSegment& s = m_segments[i];
        float rv[2];
        Relative(rv, vcand, vel, s.vel, s.weight);
        float t, t2;
        if (s.halfLength < kEps)
        {
            if (!SweepCircle(pos, rv, s.mid, s.rad, &t, &t2))
                continue;
        }
        else
        {
            // Intersects the time spans during which the agent is between the strip's two ends and
            // between its two long sides. If the later entry comes after the earlier exit, it is
            // never within both.
            float enter = -FLT_MAX, exit = FLT_MAX;
            bool slab = false;
            const float rel[2] = {pos[0] - s.mid[0], pos[1] - s.mid[1]};
            const float u = Dot2(rv, s.dir);
            if (fabsf(u) > kEps)
            {
                const float v = Dot2(rel, s.dir);
                const float ta = -(v + s.halfLength) / u, tb = -(v - s.halfLength) / u;
                enter = dtMax(enter, dtMin(ta, tb));
                exit = dtMin(exit, dtMax(ta, tb));
                slab = true;
            }
            const float perp[2] = {-s.dir[1], s.dir[0]};
            const float up = Dot2(rv, perp);
            if (fabsf(up) > kEps)
            {
                const float v = Dot2(rel, perp);
                const float ta = -(v + s.rad) / up, tb = -(v - s.rad) / up;
                enter = dtMax(enter, dtMin(ta, tb));
                exit = dtMin(exit, dtMax(ta, tb));
                slab = true;
            }
            if (!slab || enter > exit)
                continue;
            t = enter;
            t2 = exit;
        }
        if (t < 0 && t2 > 0)
            t = -2 * t / t2;
        // A hit near the segment's middle counts as earlier, down to half the time.
        const float d[2] = {s.q[0] - s.p[0], s.q[1] - s.p[1]};
        const float len = Dot2(d, d);
        float along = 0;
        if (len > 0)
        {
            const float hit[2] = {pos[0] + rv[0] * t - s.p[0], pos[1] + rv[1] * t - s.p[1]};
            along = Dot2(hit, d) / len;
        }
        along = along < 0 ? 0 : (along > 1 ? 2 : along * 2);
        // along is now 0 at p, 1 in the middle and 2 at q, so the factor is 1 at the ends and 0.5
        // in the middle; a quarter of the way along it is 0.625.
        t *= (1 - along) * (1 - along) * 0.5f + 0.5f;
        if (t >= 0 && t < tmin)
            tmin = t;
    }
    for (int i = 0; i < m_nwalls; ++i)
    {
        const dtObstacleWall& w = m_walls[i];
        const float e[2] = {w.q[0] - w.p[0], w.q[1] - w.p[1]};
        if (w.touch)
        {
            // Into a wall the agent touches: an immediate impact, nothing else matters.
            if (e[1] * vcand[0] - e[0] * vcand[1] <= 0)
            {
                tmin = 0;
                break;
            }
            continue;
        }
        float t = FLT_MAX;
        // Zero when moving parallel to the wall. From (2, 0) at velocity (-1, 0) towards a wall
        // from (0, -1) to (0, 1), den is -2, tr is 2 and s is 0.5, a hit halfway along after 2
        // seconds.
        const float den = vcand[0] * e[1] - vcand[1] * e[0];
        if (fabsf(den) >= kEps)
        {
            const float wv[2] = {pos[0] - w.p[0], pos[1] - w.p[1]};
            const float tr = (e[0] * wv[1] - e[1] * wv[0]) / den;
            const float s = (vcand[0] * wv[1] - vcand[1] * wv[0]) / den;
            if (tr >= 0 && s >= 0 && s <= 1)
                t = tr;
        }
        // Dividing by 0.5 doubles the time, so a wall 2 seconds away counts like another obstacle
        // 4 seconds away.
        t /= w.weight;
        if (t < tmin)
            tmin = t;
    }
    // The 0.1 in the last term bounds the collision cost: an immediate hit costs 10 times
    // weightToi, and no hit within the horizon about 0.91 times.
    const float dd[2] = {vcand[0] - dvel[0], vcand[1] - dvel[1]};
    const float dv[2] = {vcand[0] - vel[0], vcand[1] - vel[1]};
    return m_params.weightDesVel * sqrtf(Dot2(dd, dd)) * m_invVmax +
           m_params.weightCurVel * sqrtf(Dot2(dv, dv)) * m_invVmax +
           m_params.weightToi / (tmin * m_invHorizon + 0.1f);
}

int dtObstacleAvoidanceQuery::sampleVelocityAdaptive(const float* vel, const float* dvel, float radius,
                                                     float height, float vmax, float* nvel, float horizon,
                                                     const dtObstacleAvoidanceParams* params,
                                                     dtCrowdAgentDebugInfo* debug)
{
    // Segments need no test of their own, since addCapsule and addBox push circles along with
    // them.
    if (horizon < 0.00001f || (m_ncircles == 0 && m_nwalls == 0))
    {
        dtVcopy(nvel, dvel);
        return 0;
    }
    dtVset(nvel, 0, 0, 0);
    if (vmax < 0.00001f)
        return 0;
    prepare(horizon, vmax, params);

    // The caps match the pattern array: 7 directions on 3 rings plus the centre are 22 points,
    // exactly kMaxPatternPoints. Raising one cap without the other would write past its end.
    const int divs = m_params.adaptiveDivs ? dtMin((int)m_params.adaptiveDivs, 7) : 1;
    const int rings = m_params.adaptiveRings ? dtMin((int)m_params.adaptiveRings, 3) : 1;
    const int depth = m_params.adaptiveDepth;
    float pattern[kMaxPatternPoints * 2];
    int npat = 0;
    const float a0 = atan2f(dvel[2], dvel[0]);
    const float da = (2.0f * kPi) / (float)divs;
    pattern[npat * 2] = 0;
    pattern[npat * 2 + 1] = 0;
    ++npat;
    for (int i = 0; i < rings; ++i)
    {
        // The outermost ring comes first with radius 1; two rings give 1 and 0.5. Odd rings are
        // turned by half a step so that their points fall between those of the neighbouring ring.
        const float r = (float)(rings - i) / (float)rings;
        float a = a0 + ((i & 1) ? da * 0.5f : 0);
        for (int j = 0; j < divs; ++j)
        {
            pattern[npat * 2] = cosf(a) * r;
            pattern[npat * 2 + 1] = sinf(a) * r;
            ++npat;
            a += da;
        }
    }

    const float pos[2] = {m_center[0], m_center[2]};
    const float v2[2] = {vel[0], vel[2]};
    const float dv2[2] = {dvel[0], dvel[2]};
    const float bias = m_params.velBias;
    // The 0.04 shift to one side keeps the pattern from being a mirror image about dvel, so left
    // and right do not tie in a head-on meeting. A dvel of (1, 0) with bias 0.4 starts at (0.4,
    // -0.04).
    float centre[2] = {bias * dvel[0] + 0.04f * dvel[2], bias * dvel[2] - 0.04f * dvel[0]};
    float cr = (1.0f - bias) * vmax;
    const float limitSqr = dtSqr(vmax + 0.001f);
    int scored = 0;
    for (int k = 0; k < depth; ++k)
    {
        float best = FLT_MAX;
        float bestVel[2] = {0, 0};
        for (int j = 0; j < npat; ++j)
        {
            float vcand[2];
            // The very first candidate is the desired velocity itself, exempt from the speed
            // limit. Being first, it also wins ties, because a later candidate must be strictly
            // cheaper.
            if (j == 0 && k == 0)
            {
                vcand[0] = dv2[0];
                vcand[1] = dv2[1];
            }
            else
            {
                vcand[0] = centre[0] + pattern[j * 2] * cr;
                vcand[1] = centre[1] + pattern[j * 2 + 1] * cr;
                if (dtSqr(vcand[0]) + dtSqr(vcand[1]) > limitSqr)
                    continue;
            }
            const float penalty = processSample(vcand, pos, v2, dv2);
            ++scored;
            if (penalty < best)
            {
                best = penalty;
                bestVel[0] = vcand[0];
                bestVel[1] = vcand[1];
            }
        }
        centre[0] = bestVel[0];
        centre[1] = bestVel[1];
        // Later passes score the previous best again as pattern point 0, if it is within the
        // limit, and look around it at half the distance.
        cr *= 0.5f;
    }
    dtVset(nvel, centre[0], 0, centre[1]);
    return scored;
}
