#include "Runtime/NavMesh/NavMeshPath.h"

#include <limits>

void InvalidateNavMeshHit(NavMeshHit* hit)
{
    hit->position = Vector3f::infinityVec;
    hit->normal = Vector3f(0, 0, 0);
    hit->distance = std::numeric_limits<float>::infinity();
    hit->mask = 0;
    hit->hit = 0;
}

NavMeshPath::NavMeshPath()
    : m_TimeStamp(0)
    , m_Status(kPathInvalid)
    , m_Source(0, 0, 0)
    , m_Target(0, 0, 0)
{
}

void NavMeshPath::ReservePolygons(int n)
{
    const size_t wanted = ((size_t)(n < 0 ? 0 : n) + 31) / 32 * 32;
    if (m_Polygons.capacity() < wanted)
        m_Polygons.reserve(wanted);
}
