#pragma once

#include "Runtime/Math/Vector3.h"

class Sphere
{
  public:
    Vector3f m_Center;
    float m_Radius;

    Sphere()
        : m_Radius(0.0f)
    {
    }
    Sphere(const Vector3f& center, float radius)
        : m_Center(center)
        , m_Radius(radius)
    {
    }

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    void Set(const Vector3f& center, float radius)
    {
        m_Center = center;
        m_Radius = radius;
    }

    // A sphere around the origin (not around the points' centre) reaching the farthest point;
    // radius 0 for no points.
    void Set(const Vector3f* points, unsigned count)
    {
        m_Center = Vector3f::zero;
        float sqrRadius = 0.0f;
        for (unsigned i = 0; i < count; ++i)
            sqrRadius = FloatMax(sqrRadius, SqrMagnitude(points[i]));
        m_Radius = std::sqrt(sqrRadius);
    }
};
