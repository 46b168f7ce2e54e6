/*
 * Collects the walls near a position from the navigation mesh and keeps the closest ones in a
 * small sorted array. update() rebuilds the list from nothing, and addSegment() keeps it in order,
 * so the last entry is the farthest and the first to be dropped.
 */
#include "External/Recast/DetourCrowd/Source/DetourLocalBoundary.h"

#include "External/Recast/Detour/Source/DetourCommon.h"

#include <float.h>
#include <string.h>

dtLocalBoundary::dtLocalBoundary() : m_nsegs(0)
{
    reset();
}

void dtLocalBoundary::reset()
{
    // The centre is put out of reach, so it cannot be mistaken for a real position.
    dtVset(m_center, FLT_MAX, FLT_MAX, FLT_MAX);
    m_nsegs = 0;
}

void dtLocalBoundary::addSegment(float dist, const float* seg)
{
    Segment* s = nullptr;
    if (!m_nsegs)
        s = &m_segs[0];
    else if (dist >= m_segs[m_nsegs - 1].d)
    {
        if (m_nsegs >= kMaxLocalSegs)
            return;
        s = &m_segs[m_nsegs];
    }
    else
    {
        int i = 0;
        while (i < m_nsegs && dist > m_segs[i].d)
            ++i;
        const int tgt = i + 1;
        // The shift is clipped to the array, so a full list loses its last entry: with 8 stored
        // and i = 3, four entries move from 3..6 to 4..7.
        const int n = dtMin(m_nsegs - i, kMaxLocalSegs - tgt);
        if (n > 0)
            memmove(&m_segs[tgt], &m_segs[i], sizeof(Segment) * n);
        s = &m_segs[i];
    }
    s->d = dist;
    memcpy(s->s, seg, sizeof(float) * 6);
    if (m_nsegs < kMaxLocalSegs)
        ++m_nsegs;
}

void dtLocalBoundary::update(dtPolyRef ref, const float* pos, float collisionQueryRange, const dtNavMeshQuery* query,
                             const dtQueryFilter* filter)
{
    static const int kMaxSegsPerPoly = 18;
    if (!ref)
    {
        reset();
        return;
    }
    dtVcopy(m_center, pos);
    m_nsegs = 0;
    dtPolyRef polys[kMaxLocalPolys];
    int npolys = 0;
    query->findLocalNeighbourhood(ref, pos, collisionQueryRange, filter, polys, nullptr, &npolys, kMaxLocalPolys);
    const dtNavMesh* mesh = query->getAttachedNavMesh();
    const float rangeSqr = dtSqr(collisionQueryRange);
    for (int j = 0; j < npolys; ++j)
    {
        float segs[kMaxSegsPerPoly * 6];
        dtPolyRef neis[kMaxSegsPerPoly];
        int nsegs = 0;
        query->getPolyWallSegments(polys[j], filter, segs, neis, &nsegs, kMaxSegsPerPoly);
        for (int k = 0; k < nsegs; ++k)
        {
            // An open portal towards a polygon the agent may enter is no wall.
            if (neis[k] && mesh && filter->passFilter(mesh->getPolyFlags(neis[k])))
                continue;
            const float* s = &segs[k * 6];
            float tseg = 0;
            // The range and the stored distances are squared as well, so no root is needed.
            const float distSqr = dtDistancePtSegSqr2D(pos, s, s + 3, tseg);
            if (distSqr > rangeSqr)
                continue;
            addSegment(distSqr, s);
        }
    }
}
