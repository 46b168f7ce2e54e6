/*
 * Edits a list of 2D paths and answers nearest-point and nearest-edge queries over it. The setters
 * and the sprite outline replace paths in the one shared list, and the queries scan it linearly
 * without changing it. Closing a path is implied by index wrap-around, so its first point need not
 * be repeated at the end.
 */
#include "Runtime/Graphics/Polygon2D.h"

#include "Runtime/Graphics/Sprite.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cfloat>
#include <cmath>

void Polygon2D::Reset()
{
    m_Paths.resize(1);
    TPath& square = m_Paths[0];
    square.clear();
    square.reserve(4);
    square.push_back(Vector2f(-1.0f, -1.0f));
    square.push_back(Vector2f(-1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, -1.0f));
}

// Drops any other paths. A count of 0 still leaves one path, an empty one.
void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    m_Paths.resize(1);
    m_Paths[0].assign(points, points + count);
}

// Shrinking discards paths from the end and growing appends empty ones; a negative count acts as
// 0.
void Polygon2D::SetPathCount(int count)
{
    m_Paths.resize(count > 0 ? (size_t)count : 0);
}

void Polygon2D::SetPath(int index, const TPath& points)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.resize(1);
    if (index < 0 || index >= (int)m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    m_Paths[(size_t)index] = points;
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const TPath& path : m_Paths)
        total += path.size();
    return total;
}

// Compares squared distances and takes the root once at the end, which does not change the order.
bool Polygon2D::GetNearestPoint(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const
{
    float best = FLT_MAX;
    int bestPath = -1, bestPoint = -1;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        for (size_t i = 0; i < path.size(); ++i)
        {
            const float dx = path[i].x - point.x, dy = path[i].y - point.y;
            const float squared = dx * dx + dy * dy;
            // The strict comparison keeps the earliest of equal distances, and the bestPath test
            // accepts the first point whatever its distance.
            if (bestPath < 0 || squared < best)
            {
                best = squared;
                bestPath = (int)p;
                bestPoint = (int)i;
            }
        }
    }
    if (bestPath < 0)
        return false;
    pathIndex = bestPath;
    pointIndex = bestPoint;
    distance = std::sqrt(best);
    return true;
}

bool Polygon2D::GetNearestEdge(const Vector2f& point, int& pathIndex, int& edgeStart, int& edgeEnd,
                               float& distance, bool closed) const
{
    float best = FLT_MAX;
    int bestPath = -1, bestStart = -1, bestEnd = -1;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        // Signed: a path of one point has no open edge, an empty one none at all.
        const int count = (int)path.size();
        if (count == 0)
            continue;
        // The square has four edges when closed, the last from point 3 back to point 0, and three
        // when open. A single closed point is an edge to itself, so its distance is that to the
        // point.
        const int edges = closed ? count : count - 1;
        for (int j = 0; j < edges; ++j)
        {
            const int next = (j + 1) % count;
            const Vector2f& start = path[(size_t)j];
            const Vector2f& end = path[(size_t)next];
            float dx = end.x - start.x, dy = end.y - start.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            // Too short an edge is not normalised, which avoids dividing by zero.
            if (length > 1e-5f)
            {
                dx /= length;
                dy /= length;
            }
            // Projects the point onto the edge and clamps to its ends. For the edge (-1, -1) to
            // (-1, 1) and the point (-3, 0), length is 2, t is 1, the foot is (-1, 0) and the
            // distance 2.
            float t = (point.x - start.x) * dx + (point.y - start.y) * dy;
            t = t < 0.0f ? 0.0f : (t > length ? length : t);
            const float cx = start.x + dx * t - point.x, cy = start.y + dy * t - point.y;
            const float candidate = std::sqrt(cx * cx + cy * cy);
            if (candidate < best)
            {
                best = candidate;
                bestPath = (int)p;
                bestStart = j;
                bestEnd = next;
            }
        }
    }
    if (bestPath < 0)
        return false;
    pathIndex = bestPath;
    edgeStart = bestStart;
    edgeEnd = bestEnd;
    distance = best;
    return true;
}

void Polygon2D::GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, UInt8 alphaTolerance,
                             bool holeDetection)
{
    // Cleared before the null test, so a null sprite leaves a polygon without paths, not the old
    // shape.
    m_Paths.clear();
    if (sprite == nullptr)
        return;
    sprite->GenerateOutline(detail, alphaTolerance, holeDetection, m_Paths, 0);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (TPath& path : m_Paths)
        for (Vector2f& point : path)
            point = point + offset;
}
