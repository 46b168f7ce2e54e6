#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

#include <vector>

// Geometry for setting up lights and shadows. Re-entrant: working buffers are local to each call.
//
// Frustum corners come in the ring order of MinMaxAABB::GetVertices applied to the clip cube:
// 0 (-1,-1,-1), 1 (+1,-1,-1), 2 (+1,+1,-1), 3 (-1,+1,-1), then 4 to 7 the same with z = +1, so
// 0 to 3 lie on the near plane and corner i + 4 lies behind corner i.

class Matrix4x4f;
class MinMaxAABB;
class Plane;

// The apex, then the corners of the square capping the cone at its range.
struct SpotLightBounds
{
    Vector3f points[5];
};

// A corner whose homogeneous w is (nearly) zero comes out as (0, 0, 0).
void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f outPoints[8]);
// The slice between the fractions nearSplit and farSplit of each near-to-far edge.
void GetFrustumPortion(const Vector3f points[8], float nearSplit, float farSplit, Vector3f outPoints[8]);

// Keeps the part of one polygon in front of the plane. Each crossing point is also appended to
// cutPoints, and *cutCount (shared by a whole clipping pass: the caller zeroes it) grows by one.
// outPolygon needs room for twice count vertices. Returns whether anything is left.
bool ClipPolysByPlane(UInt8 count, const Vector3f* polygon, const Plane& plane, UInt8* outCount,
                      Vector3f* outPolygon, UInt8* cutCount, Vector3f* cutPoints);

// Grows bounds (not reset first) by the polygons clipped by the plane and projected through the
// matrix with the divide; x and y are then limited to [-1, 1].
void CalcHullBounds(const Vector3f* points, const UInt8* counts, UInt8 polygonCount, const Plane& plane,
                    const Matrix4x4f& matrix, MinMaxAABB& bounds);

// Appends the part of the camera frustum inside the scene box and, for each of its vertices, the
// point where a ray towards the light leaves the box. lightDirection is the direction the light
// travels. out is left unchanged when nothing of the frustum is inside.
void CalculateFocusedLightHull(const Vector3f frustum[8], const Vector3f& lightDirection,
                               const MinMaxAABB& sceneBounds, std::vector<Vector3f>& out);

// A sphere containing the eight corners.
void CalculateBoundingSphereFromFrustumPoints(const Vector3f points[8], Vector3f& outCenter,
                                              float& outRadius);
// The sphere through four points; four coplanar points give non-finite results.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);

void CalculateSpotLightBounds(float range, float cotanHalfSpotAngle, const Matrix4x4f& lightToWorld,
                              SpotLightBounds& outBounds);
