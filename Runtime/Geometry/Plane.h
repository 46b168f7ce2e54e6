#pragma once

#include "Runtime/Math/Vector3.h"

// normal . p + distance = 0 on the plane; a point is in front when the value is at least 0.
// Four floats, so arrays of planes are contiguous (normal x, y, z, distance).
class Plane
{
  public:
    Vector3f normal;
    float distance;

    Plane()
        : distance(0.0f)
    {
    }
    Plane(const Vector3f& n, float d)
        : normal(n)
        , distance(d)
    {
    }
    Plane(float a, float b, float c, float d)
        : normal(a, b, c)
        , distance(d)
    {
    }

    const Vector3f& GetNormal() const { return normal; }
    void SetNormalAndPosition(const Vector3f& inNormal, const Vector3f& point)
    {
        normal = inNormal;
        distance = -Dot(inNormal, point);
    }
    // Counter-clockwise points seen from the front.
    void Set3Points(const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        normal = Normalize(Cross(b - a, c - a));
        distance = -Dot(normal, a);
    }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Scales normal and distance so that the normal has unit length.
    void NormalizeUnsafe()
    {
        float invMag = 1.0f / Magnitude(normal);
        normal *= invMag;
        distance *= invMag;
    }
};

static_assert(sizeof(Plane) == 16, "planes are stored as four floats each");
