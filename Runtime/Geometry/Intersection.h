#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

// Overlap and hit tests. Pure functions of their arguments, safe on any thread. Each states
// whether touching counts: "touching is false" tests use a strict comparison.

class Ray;
class Plane;
class Sphere;
class AABB;
class MinMaxAABB;
class Matrix4x4f;
struct Vector4f;
enum TransformType : UInt8;

// Both faces; hits on edges, vertices and at t = 0 count. False for a near-zero determinant
// (ray parallel to the triangle).
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Assumes a unit direction; t0 is negative when the origin is inside.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float* t0, float* t1);
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);

// Slab test; tNear is negative when the origin is inside.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* tNear, float* tFar);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* t);
bool IntersectRayAABB(const Ray& ray, const AABB& box);

// True only for t > 0: a hit exactly at the origin is false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
// Crossing within the segment, ends included.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* result);

// Touching is false.
bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b);

// Touching is false.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Touching counts; out (when not null) receives the overlap, possibly flat.
bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out);

// Touching is false.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);
// Box transformed by m (of the given scale type) against a world-space sphere.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, TransformType type,
                                    const Sphere& sphere);

// False when the box lies wholly behind one of the planes (a box touching a plane from behind
// is kept). Plane i is tried when bit i of mask is set.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, unsigned mask);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
// True when count <= 0.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

// Four planes at a time: four x values of the normals, then four y, four z and four distances
// (16 floats per set; 16-byte alignment lets the reader use aligned loads). A last incomplete
// set repeats the last plane. out must hold 16 floats per started set of four; returns the
// count rounded up to a multiple of four.
int PrepareOptimizedPlanes(const Plane* planes, int count, float* out);
// count is the rounded count returned by PrepareOptimizedPlanes.
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const float* preparedPlanes, int count);

// Magnitude of the negative signed distance closest to 0 (w ignored); 0 when none is negative.
float PointDistanceToFrustum(const Vector4f& point, const Plane* planes, int count);

// p and q receive the ends of the intersection segment and *coplanar whether the triangles lie
// in one plane (both points untouched for coplanar or separate triangles).
bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2, const Vector3f& b0,
                     const Vector3f& b1, const Vector3f& b2, Vector3f* p, Vector3f* q, bool* coplanar);

// Any point of the triangle within the radius (touching counts).
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c);
