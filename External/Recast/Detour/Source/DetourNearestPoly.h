#pragma once

#include "External/Recast/Detour/Source/DetourCommon.h"
#include "External/Recast/Detour/Source/DetourNavMesh.h"

#include <cfloat>

// The query callback that keeps the polygon whose closest point lies nearest (3D) to a centre; a
// later polygon replaces it only when strictly nearer. What "closest point" means is the subclass's.
class dtNearestPolyCollector : public dtQueryCallback
{
public:
    explicit dtNearestPolyCollector(const float* center) : m_center(center), m_nearestDistanceSqr(FLT_MAX), m_nearestRef(0)
    {
        dtVset(m_nearestPoint, 0, 0, 0);
    }
    void processPolygons(const dtMeshTile* tile, const dtPolyRef* refs, const dtPoly** polys, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (!accept(polys[i]))
                continue;
            float closest[3];
            closestPoint(tile, polys[i], refs[i], closest);
            const float d = dtVdistSqr(m_center, closest);
            if (d < m_nearestDistanceSqr)
            {
                dtVcopy(m_nearestPoint, closest);
                m_nearestDistanceSqr = d;
                m_nearestRef = refs[i];
            }
        }
    }
    dtPolyRef nearestRef() const { return m_nearestRef; }
    const float* nearestPoint() const { return m_nearestPoint; }

protected:
    virtual bool accept(const dtPoly*) const { return true; }
    virtual void closestPoint(const dtMeshTile* tile, const dtPoly* poly, dtPolyRef ref, float* closest) const = 0;
    const float* m_center;

private:
    float m_nearestDistanceSqr;
    dtPolyRef m_nearestRef;
    float m_nearestPoint[3];
};
