#pragma once

#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"

// The nearest wall segments around an agent's last boundary centre, nearest first.
class dtLocalBoundary
{
public:
    static const int kMaxLocalSegs = 8;
    static const int kMaxLocalPolys = 16;

    dtLocalBoundary();
    void reset();
    void addSegment(float dist, const float* seg);
    void update(dtPolyRef ref, const float* pos, float collisionQueryRange, const dtNavMeshQuery* query,
                const dtQueryFilter* filter);

    const float* getCenter() const { return m_center; }
    int getSegmentCount() const { return m_nsegs; }
    // Start x, y, z then end x, y, z.
    const float* getSegment(int i) const { return m_segs[i].s; }
    float getSegmentDistance(int i) const { return m_segs[i].d; }

private:
    struct Segment
    {
        float s[6];
        float d; // squared 2D distance from the centre
    };

    float m_center[3];
    Segment m_segs[kMaxLocalSegs];
    int m_nsegs;
};
