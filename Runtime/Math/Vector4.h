/*
 * Supplies the four-float vector with the same unguarded, component-wise arithmetic as Vector3f.
 * The w component has no special role: it takes part in sums, dot products, lengths and
 * comparisons like the other three. The constants zero and one are defined in Vector3.cpp.
 */
#pragma once

#include "Runtime/Math/Vector3.h"

// Four 32-bit floats x, y, z, w copied by value.
struct Vector4f
{
    float x, y, z, w;

    // Leaves w at 0 as well, so a default vector equals zero.
    constexpr Vector4f()
        : x(0.0f)
        , y(0.0f)
        , z(0.0f)
        , w(0.0f)
    {
    }
    // Stored as its floats in declaration order.
    static const char* GetTypeString() { return "Vector4f"; }
    // Fields go out in memory order x, y, z, w; changing the order or the names changes the stored
    // form.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    constexpr Vector4f(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }
    constexpr Vector4f(const Vector3f& v, float inW)
        : x(v.x)
        , y(v.y)
        , z(v.z)
        , w(inW)
    {
    }
    // Reads four floats from v without a check. Being explicit, it keeps a float pointer from
    // turning into a vector unnoticed.
    explicit Vector4f(const float* v)
        : x(v[0])
        , y(v[1])
        , z(v[2])
        , w(v[3])
    {
    }

    // Pointer and index access treat the members as one run of four floats, so their order and
    // adjacency must hold; valid indices are 0 to 3.
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }
    // Drops w without dividing by it.
    Vector3f xyz() const { return Vector3f(x, y, z); }

    Vector4f& operator+=(const Vector4f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    Vector4f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Vector4f operator-() const { return Vector4f(-x, -y, -z, -w); }

    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    // Defined through ==, so a NaN in either operand makes this true.
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    static const Vector4f zero;
    static const Vector4f one;
};

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4f operator*(float s, const Vector4f& v)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4f operator/(const Vector4f& v, float s)
{
    return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s);
}

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Vector4f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector4f& v)
{
    return std::sqrt(Dot(v, v));
}
// t is not clamped: a component going from 2 to 6 is 3 at t = 0.25 and 10 at t = 2.
inline Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return a + (b - a) * t;
}
// A difference in w counts as much as one in x, y or z. The default tolerance comes from Vector3f,
// as this struct declares none.
inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float eps = Vector3f::epsilon)
{
    return SqrMagnitude(a - b) <= eps * eps;
}
