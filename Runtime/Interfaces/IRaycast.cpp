/*
 * Tests ray segments against box lists by the segment's enclosing box rather than the line itself,
 * so a diagonal segment can report a box that it passes without touching.
 */
#include "Runtime/Interfaces/IRaycast.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
AABB SegmentBox(const Vector3f& from, const Vector3f& delta)
{
    // The centre needs the signed half and the extent its absolute value: from 4 with delta -6
    // gives centre 1 and extent 3, which covers -2 to 4.
    const Vector3f half = delta * 0.5f;
    return AABB(from + half, Abs(half));
}

bool IntersectAnyBox(const AABB& segment, const AABB* boxes, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        if (IntersectAABBAABBInclusive(segment, boxes[i]))
            return true;
    return false;
}
} // namespace

bool IRaycast::IntersectAny(const Ray& ray, float length, AABB* boxes, unsigned long count)
{
    return IntersectAnyBox(SegmentBox(ray.GetOrigin(), ray.GetDirection() * length), boxes, count);
}

bool IRaycast::IntersectAny(const BatchedRaycast& ray, AABB* boxes, unsigned long count)
{
    return IntersectAnyBox(SegmentBox(ray.from, ray.to - ray.from), boxes, count);
}

MinMaxAABB IRaycast::ComputeBatchAABB(const dynamic_array<BatchedRaycast, 16>& rays)
{
    MinMaxAABB box;
    for (size_t i = 0; i < rays.size(); ++i)
    {
        box.Encapsulate(rays[i].from);
        box.Encapsulate(rays[i].to);
    }
    return box;
}
