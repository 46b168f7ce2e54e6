/*
 * Answers spatial questions by first snapping a world position to a polygon through MapPosition,
 * then handing that polygon and the snapped point to the shared Detour query. The ray, sample and
 * edge questions fill a NavMeshHit, and a failed step goes through InvalidateNavMeshHit. Paths
 * take two calls: CalculatePolygonPath stores the polygon corridor and its end points in a
 * NavMeshPath, and CalculatePathCorners later turns that into corner points. Triangulate needs no
 * snapping and walks the mesh's tiles directly.
 */
#include "External/Recast/Detour/Source/DetourNavMesh.h"
#include "External/Recast/Detour/Source/DetourNavMeshQuery.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/NavMesh/NavMeshAreas.h"
#include "Runtime/NavMesh/NavMeshManager.h"

#include <cmath>

namespace
{
// Large enough that the sliced search is driven by a single update call instead of being spread
// over frames.
const int kPathIterations = 65535;

float Distance(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

// Without a query the outputs stay unwritten, so callers preset the polygon to 0. When the search
// finds nothing the polygon becomes 0; use the mapped point only after a true result.
bool NavMeshManager::MapPosition(unsigned long long* polygon, Vector3f* mapped, const Vector3f& position,
                                 const Vector3f& extents, const dtQueryFilter& filter) const
{
    if (!m_NavMeshQuery)
        return false;
    dtPolyRef ref = 0;
    m_NavMeshQuery->findNearestPoly(&position.x, &extents.x, &filter, &ref, &mapped->x);
    *polygon = ref;
    return ref != 0;
}

// False has two meanings here: the start could not be mapped or the cast failed, and the hit is
// invalidated, or the ray arrived unobstructed, and the hit still describes the end position.
bool NavMeshManager::Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter)
{
    unsigned long long start = 0;
    Vector3f nearest;
    const Vector3f extents(m_QueryExtents[0], m_QueryExtents[1], m_QueryExtents[2]);
    dtRaycastResult result;
    if (!MapPosition(&start, &nearest, source, extents, filter) ||
        dtStatusFailed(m_NavMeshQuery->raycast(start, &nearest.x, &target.x, &filter, &result, nullptr, nullptr, 0)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    // t is the fraction of the way from the snapped start to the target: from x = 2 to x = 10, t =
    // 0.25 gives 2 * 0.75 + 10 * 0.25 = 4.
    const float t = result.t;
    Vector3f position(nearest.x * (1 - t) + target.x * t, nearest.y * (1 - t) + target.y * t,
                      nearest.z * (1 - t) + target.z * t);
    // Interpolation follows the straight line, not the ground, so the height is taken from the
    // last polygon reached; if that fails the interpolated height stays. The height mesh, when
    // present, refines it afterwards.
    float height;
    if (dtStatusSucceed(m_NavMeshQuery->getPolyHeight(result.lastPoly, &position.x, &height)))
        position.y = height;
    if (m_HeightMeshQuery)
        m_HeightMeshQuery->SetPositionHeight(&position.x);
    hit->position = position;
    hit->normal = Vector3f(result.hitNormal[0], 0, result.hitNormal[1]);
    // Measured from the caller's source, not the snapped start, and after the height corrections,
    // so it can differ from t times the ray length.
    hit->distance = Distance(position, source);
    hit->mask = result.hitPoly ? m_NavMesh->getPolyFlags(result.hitPoly) : 0;
    hit->hit = t < 1 ? 1 : 0;
    return hit->hit != 0;
}

// The search volume is a box with half-size maxDistance, whose corners lie farther away than that,
// hence the second test. With maxDistance 2, a point offset by (1.5, 0, 1.5) is inside the box but
// about 2.12 away, and is rejected.
bool NavMeshManager::SamplePosition(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter,
                                    float maxDistance)
{
    unsigned long long polygon = 0;
    Vector3f nearest;
    // The distance is measured before the height refinement moves the point.
    if (!MapPosition(&polygon, &nearest, position, Vector3f(maxDistance, maxDistance, maxDistance), filter) ||
        Distance(position, nearest) > maxDistance)
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    const float distance = Distance(position, nearest);
    if (m_HeightMeshQuery)
        m_HeightMeshQuery->SetPositionHeight(&nearest.x);
    hit->position = nearest;
    hit->normal = Vector3f(0, 0, 0);
    hit->distance = distance;
    hit->mask = m_NavMesh->getPolyFlags(polygon);
    hit->hit = 1;
    return true;
}

bool NavMeshManager::DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter)
{
    unsigned long long polygon = 0;
    Vector3f nearest;
    const Vector3f extents(m_QueryExtents[0], m_QueryExtents[1], m_QueryExtents[2]);
    // The wall search writes straight into the hit's fields, so its failure also has to pass
    // through the invalidation below.
    if (!MapPosition(&polygon, &nearest, position, extents, filter) ||
        dtStatusFailed(m_NavMeshQuery->findDistanceToWall(polygon, &nearest.x, &filter, &hit->distance,
                                                          &hit->position.x, &hit->normal.x, &hit->mask)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    hit->hit = 1;
    return true;
}

// An early return of 0, for a non-finite position or an end that maps to no polygon, leaves the
// path object untouched. Once the search has begun, a failure overwrites it and marks it invalid.
int NavMeshManager::CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                                         const dtQueryFilter& filter)
{
    if (!m_NavMeshQuery || !IsFinite(source) || !IsFinite(target))
        return 0;
    const Vector3f extents(m_QueryExtents[0], m_QueryExtents[1], m_QueryExtents[2]);
    unsigned long long endPolygon = 0, startPolygon = 0;
    Vector3f endPoint, startPoint;
    if (!MapPosition(&endPolygon, &endPoint, target, extents, filter) ||
        !MapPosition(&startPolygon, &startPoint, source, extents, filter))
        return 0;

    // The copy keeps the caller's filter intact while its area costs are replaced by the global
    // ones, so costs set on the passed filter don't affect the route. The sliced search holds a
    // pointer to this copy between calls, so it must live until the path is finalized.
    dtQueryFilter costs = filter;
    for (int area = 0; area < NavMeshAreas::kAreaCount; ++area)
        costs.setAreaCost(area, GetNavMeshAreaCost(area));

    int n = 0;
    dtStatus status = m_NavMeshQuery->initSlicedFindPath(startPolygon, endPolygon, &startPoint.x, &endPoint.x, &costs);
    if (!dtStatusFailed(status))
        status = m_NavMeshQuery->updateSlicedFindPath(kPathIterations, nullptr);
    if (dtStatusFailed(status))
        path->ReservePolygons(0);
    else
    {
        // Finalizing yields the polygon count, and the reservation must precede getPath, which
        // writes into the path's own buffer.
        status = m_NavMeshQuery->finalizeSlicedFindPath(&n);
        path->ReservePolygons(n);
        if (dtStatusSucceed(status))
        {
            int copied = 0;
            path->SetPolygonCount(n);
            status = m_NavMeshQuery->getPath(path->GetPolygonPath(), &copied, path->GetPolygonCapacity());
        }
    }
    // Records the mesh's tile change count at the time of the search, so that a later change of
    // tiles can be told from the stamp.
    path->SetTimeStamp((int)m_NavMesh->getTileChangeCount());
    path->SetPolygonCount(n);
    path->SetSourcePosition(startPoint);
    path->SetTargetPosition(endPoint);

    if (dtStatusFailed(status) || n == 0)
    {
        path->SetStatus(kPathInvalid);
        return 0;
    }
    if (!(status & DT_PARTIAL_RESULT))
    {
        path->SetStatus(kPathComplete);
        return n;
    }
    // A partial corridor stops short of the target's polygon, so the target moves to the nearest
    // point on the last polygon reached. This keeps the stored end point on the corridor that
    // CalculatePathCorners follows.
    Vector3f closest;
    if (dtStatusFailed(m_NavMeshQuery->closestPointOnPoly(path->GetPolygonPath()[n - 1], &endPoint.x, &closest.x)))
    {
        path->SetStatus(kPathInvalid);
        return 0;
    }
    path->SetStatus(kPathPartial);
    path->SetTargetPosition(closest);
    return n;
}

int NavMeshManager::CalculatePathCorners(Vector3f* corners, int maxCorners, const NavMeshPath& path) const
{
    // A straight path needs room for at least its start and its end, hence the minimum of two.
    if (!m_NavMeshQuery || !corners || maxCorners < 2 || path.GetPolygonCount() == 0)
        return 0;
    int count = 0;
    const dtStatus status = m_NavMeshQuery->findStraightPath(
        &path.GetSourcePosition().x, &path.GetTargetPosition().x, path.GetPolygonPath(), path.GetPolygonCount(),
        &corners->x, nullptr, nullptr, &count, maxCorners);
    return dtStatusFailed(status) ? 0 : count;
}

void NavMeshManager::Triangulate(Triangulation& out) const
{
    out.areas.clear_dealloc();
    out.indices.clear_dealloc();
    out.vertices.clear_dealloc();
    if (!m_NavMesh || !m_NavMeshQuery)
        return;
    for (int i = 0; i < m_NavMesh->getMaxTiles(); ++i)
    {
        const dtMeshTile* tile = m_NavMesh->getTile(i);
        // Tile slots without a header are empty.
        if (!tile->header)
            continue;
        const dtPolyRef base = m_NavMesh->getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const dtPoly& poly = tile->polys[p];
            // Two-vertex polygons are off-mesh connections and have no surface to triangulate.
            if (poly.vertCount <= 2)
                continue;
            // Vertices are appended per polygon and not shared with neighbours, so this offset
            // turns local corner numbers into output indices.
            const int first = (int)out.vertices.size();
            for (int v = 0; v < poly.vertCount; ++v)
            {
                const float* at = &tile->verts[poly.verts[v] * 3];
                Vector3f vertex(at[0], at[1], at[2]);
                float height;
                // Where the surface height cannot be found the tile's own vertex height stands.
                if (dtStatusSucceed(m_NavMeshQuery->getPolyHeight(base | (dtPolyRef)p, at, &height)))
                    vertex.y = height;
                out.vertices.push_back(vertex);
            }
            // Fans out from the first corner, giving vertCount - 2 triangles. Five corners with
            // first = 10 give (10, 11, 12), (10, 12, 13) and (10, 13, 14). One area is added per
            // triangle, so indices holds three times as many entries as areas.
            for (int k = 2; k < poly.vertCount; ++k)
            {
                out.indices.push_back(first);
                out.indices.push_back(first + k - 1);
                out.indices.push_back(first + k);
                out.areas.push_back(poly.area);
            }
        }
    }
}
