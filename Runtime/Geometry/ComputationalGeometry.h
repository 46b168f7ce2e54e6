#pragma once

struct Vector2f;
struct Vector3f;
class Plane;

// Signed area in the xy plane; negative for counter-clockwise vertices in a y-up frame.
float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c);
float SignedTriangleArea2D(const Vector3f* p);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

// Sum of the xy-projected areas of a box's six faces (twice the silhouette of a convex box).
// corners: the eight box corners, index bit 0 selecting +x, bit 1 +y, bit 2 +z.
float CalculateProjectedBoxArea2D(const Vector3f* corners);

// Projected areas for a perspective view; positions are relative to the viewer. fov in degrees.
// The "2" forms take the precomputed coefficients: each point's x and y are scaled by
// c / (|p| * a + b).
float CalculateBoxAreaRadialFrustum(Vector3f* corners, float fov, float nearPlane, float farPlane,
                                    float screenSize);
float CalculateBoxAreaRadialFrustum2(Vector3f* corners, float a, float b, float c);
float CalculateTriangleAreaRadialFrustum(Vector3f* p, float fov, float nearPlane, float farPlane,
                                         float screenSize);
float CalculateTriangleAreaRadialFrustum2(Vector3f* p, float a, float b, float c);

// An area estimate weighted by how squarely the triangle faces the viewer; 0 for a degenerate
// triangle or a viewer at its centre.
float CalculateTriangleAreaRotationless(Vector3f* p, float fov, float c, float d, const Vector3f& viewer);

// Clips a convex polygon to the front of a plane, with a band of 0.001 on either side counting as
// on the plane. classes receives each input vertex's side (1 front, -1 back, 0 on); out must hold
// 2 * count vertices. Returns the number of vertices written.
int ClipPolygonAgainstPlane(int count, const Vector3f* in, const Plane& plane, signed char* classes,
                            Vector3f* out);
