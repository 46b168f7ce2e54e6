#pragma once

#include "Runtime/Math/Vector3.h"

// Origin and direction; the direction is not normalised here, so distances along a ray are in
// units of its length.
class Ray
{
  public:
    Vector3f m_Origin;
    Vector3f m_Direction;

    Ray() {}
    Ray(const Vector3f& origin, const Vector3f& direction)
        : m_Origin(origin)
        , m_Direction(direction)
    {
    }

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    void SetOrigin(const Vector3f& origin) { m_Origin = origin; }
    void SetDirection(const Vector3f& direction) { m_Direction = direction; }
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

    // Squared distance from the point to the infinite line through the ray.
    float SqrDistToPoint(const Vector3f& point) const
    {
        Vector3f v = point - m_Origin;
        float t = Dot(v, m_Direction) / Dot(m_Direction, m_Direction);
        return SqrMagnitude(point - (m_Origin + m_Direction * t));
    }
};
