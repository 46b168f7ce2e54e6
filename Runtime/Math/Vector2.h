/*
 * Supplies the two-float vector: component-wise arithmetic inside the struct and as free
 * functions, plus the length, interpolation and comparison helpers built on them. Dot carries the
 * length functions, which in turn carry the normalising and approximate comparison. The static
 * constants are only declared here and are defined in Vector3.cpp.
 */
#pragma once

#include "Runtime/Math/FloatConversion.h"

// Two 32-bit floats copied by value; the arithmetic is unguarded.
struct Vector2f
{
    float x, y;

    constexpr Vector2f()
        : x(0.0f)
        , y(0.0f)
    {
    }
    constexpr Vector2f(float inX, float inY)
        : x(inX)
        , y(inY)
    {
    }

    // Stored as the floats "x" and "y".
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    // Pointer and index access count on y lying directly behind x, so the two must stay adjacent
    // and in this order. The index is not checked; 0 and 1 are the valid values.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }
    void Scale(const Vector2f& s)
    {
        x *= s.x;
        y *= s.y;
    }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    // Exact comparison: a NaN component makes a vector unequal to itself, while 0 and -0 compare
    // equal. CompareApproximately is the tolerant form.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return x != v.x || y != v.y; }

    static const float epsilon;  // 0.00001
    static const float infinity; // +infinity
    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}
// A zero vector yields NaN components (0 / 0); NormalizeSafe covers that case.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}
// The fallback is returned as given, without normalising. (3, 4) has length 5 and gives (0.6,
// 0.8); a length of exactly epsilon, or a NaN length, takes the fallback.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float mag = Magnitude(v);
    return mag > Vector2f::epsilon ? v / mag : fallback;
}
// t is not clamped, so 2 goes as far beyond b as b is from a.
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    return Vector2f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
inline Vector2f Abs(const Vector2f& v)
{
    return Vector2f(Abs(v.x), Abs(v.y));
}
inline Vector2f min(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(FloatMin(a.x, b.x), FloatMin(a.y, b.y));
}
inline Vector2f max(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(FloatMax(a.x, b.x), FloatMax(a.y, b.y));
}
// Compares squared distance with squared eps, which saves the root. This bounds the distance
// between the points, not each component separately; a NaN gives false.
inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float eps = Vector2f::epsilon)
{
    return SqrMagnitude(a - b) <= eps * eps;
}
