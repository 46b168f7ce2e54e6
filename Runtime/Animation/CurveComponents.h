#pragma once

// The float components of a curve's value type, for code that treats each component as a curve
// of its own (the clip builders): 1 for float, 3 for a vector, 4 (x, y, z, w) for a rotation.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template <class T> struct CurveComponents;

template <> struct CurveComponents<float>
{
    enum
    {
        kCount = 1
    };
    static float Get(const float& value, int) { return value; }
};

template <> struct CurveComponents<Vector3f>
{
    enum
    {
        kCount = 3
    };
    static float Get(const Vector3f& value, int i) { return value[i]; }
};

template <> struct CurveComponents<Quaternionf>
{
    enum
    {
        kCount = 4
    };
    static float Get(const Quaternionf& value, int i) { return value[i]; }
};
