#pragma once

#include "Runtime/Math/FloatConversion.h"

// Three 32-bit floats x, y, z copied by value. The arithmetic is inline and has no guard:
// Normalize divides by the length whatever it is.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f()
        : x(0.0f)
        , y(0.0f)
        , z(0.0f)
    {
    }
    constexpr Vector3f(float inX, float inY, float inZ)
        : x(inX)
        , y(inY)
        , z(inZ)
    {
    }
    explicit Vector3f(const float* v)
        : x(v[0])
        , y(v[1])
        , z(v[2])
    {
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }
    void Set(const float* v)
    {
        x = v[0];
        y = v[1];
        z = v[2];
    }
    void Scale(const Vector3f& s)
    {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Stored as its floats in declaration order.
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return x != v.x || y != v.y || z != v.z; }

    static const float epsilon;  // 0.00001, the engine-wide small value
    static const float infinity; // +infinity
    static const Vector3f infinityVec;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float mag = Magnitude(v);
    return mag > Vector3f::epsilon ? v / mag : fallback;
}
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z));
}
inline Vector3f min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z));
}
inline Vector3f max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z));
}
inline Vector3f Project(const Vector3f& v, const Vector3f& onto)
{
    return onto * (Dot(v, onto) / Dot(onto, onto));
}
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float eps = Vector3f::epsilon)
{
    return SqrMagnitude(a - b) <= eps * eps;
}
inline bool IsFinite(const Vector3f& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);
// Gram-Schmidt with fallbacks for vanishing inputs; see the .cpp for the exact thresholds.
void OrthoNormalize(Vector3f* inU, Vector3f* inV);
void OrthoNormalize(Vector3f* inU, Vector3f* inV, Vector3f* inW);
// The same sequence with plain divisions and no fallbacks.
void OrthoNormalizeFast(Vector3f* inU, Vector3f* inV, Vector3f* inW);

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta);
// Turns current towards target by at most maxRadiansDelta and changes its length by at most
// maxMagnitudeDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                       float maxMagnitudeDelta);
// Spherical interpolation of direction with linear interpolation of length; t is not clamped.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

// Normalising without overflow for huge components; components at or below 0.00001 count as 0
// and the zero vector gives (0, 1, 0).
Vector3f NormalizeRobust(const Vector3f& a);
Vector3f NormalizeRobust(const Vector3f& a, float& invOriginalLength);
Vector3f NormalizeRobust(const Vector3f& a, float& scale, float& largest);
