#pragma once

#include "Runtime/Math/Vector2.h"

#include <box2d/b2_math.h>

#include <algorithm>
#include <cmath>

// The 2D conventions every component shares. Angles at the scripting interface are degrees,
// Box2D's radians; these are the engine's own single-precision factors, not the exact ratio.
constexpr float kDegreesToRadians2D = 0.017453292f;
constexpr float kRadiansToDegrees2D = 57.29578f;

// Drags in [0, 1e6] and signed values in [-1e6, 1e6]; NaN takes 0.
inline float ClampDrag2D(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, 1e6f);
}
inline float ClampSigned2D(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -1e6f, 1e6f);
}

inline bool IsFinite2D(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline b2Vec2 ToBox2D(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}
