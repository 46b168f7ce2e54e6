#pragma once

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Obstacle shapes (oriented boxes and capsules) as agents and carving see them: world extents,
// footprints within a height band, and overlap depths with an agent's upright cylinder. Footprint
// points are (x, z) with z in Vector2f::y. Box corners are numbered bit 0 +x, bit 1 +y, bit 2 +z.

// The box's twelve edges as corner pairs, two ints each.
const int* GetBoxEdgeVertices();

void FitCapsuleToExtents(float* radius, float* halfLength, const float* extents);
void CalcCapsuleWorldExtents(float* worldExtents, const float* extents, const float* xAxis, const float* yAxis,
                             const float* zAxis);
void CalcBoxWorldExtents(float* worldExtents, const float* extents, const float* xAxis, const float* yAxis,
                         const float* zAxis);

// Corners strictly inside the band, then the edges' crossings of yMax and yMin.
void CalculatePointsFromClippedBox(dynamic_array<Vector2f>& points, const dynamic_array<Vector3f>& corners, float yMin,
                                   float yMax);
// Clockwise from the smallest point; sorts points in place; collinear and repeated points dropped.
void CalculateConvexHull(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points);
// Output room for 12 entries; hull points as (x, yMin, z).
int CalculateClippedBoxConvexHull(float* hullPoints, const float* corners, float yMin, float yMax);
// Edges pushed out by expand (x, z, x, z each) and the hull points (x, z); 0 below 3 points.
int CalculateExpandedClippedBoxConvexHull(float* edges, float* hullPoints, const float* corners, float yMin, float yMax,
                                          float expand);

bool CircleHullOverlap(float* depth, const dynamic_array<Vector2f>& hull, const Vector2f& centre, float radius);
bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* centre, float radius,
                                        float yMin, float yMax);
// 0 nothing in the band, 1 a circle at segment[0..1], 2 a circle swept from segment[0..1] to [2..3].
int CalculateClippedCapsule(float* segment, float* radius, const float* centre, const float* extents,
                            const float* axis, float yMin, float yMax);
bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* capsuleCentre, const float* capsuleExtents,
                                            const float* capsuleAxis, const float* cylinderCentre,
                                            float cylinderRadius, float yMin, float yMax);
