#pragma once

// The runtime's value types and the quaternion and transform helpers its evaluation code uses
// everywhere. Components are plain floats, so the results are the same on every x86-64 host save
// for the reciprocal-square-root estimate inside quatNormalize.

#include <cfloat>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The field transfer every structure's Transfer uses (the serializer's own, repeated here so that
// the runtime's headers stay free of the serializer's).
#ifndef TRANSFER
#define TRANSFER(x) transfer.Transfer(x, #x)
#endif

namespace math
{
// Four floats, 16-byte aligned; arithmetic is component by component.
struct alignas(16) float4
{
    float x, y, z, w;

    float4()
        : x(0)
        , y(0)
        , z(0)
        , w(0)
    {
    }
    float4(float x_, float y_, float z_, float w_)
        : x(x_)
        , y(y_)
        , z(z_)
        , w(w_)
    {
    }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    static const char* GetTypeString() { return "float4"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// One float in all four components.
struct float1 : float4
{
    explicit float1(float v)
        : float4(v, v, v, v)
    {
    }
};

inline float4 operator+(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 operator-(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 operator*(const float4& a, const float4& b)
{
    return float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
inline float4 operator/(const float4& a, const float4& b)
{
    return float4(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w);
}
inline float4 operator*(const float4& a, float s)
{
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
}
inline float4 operator*(float s, const float4& a)
{
    return a * s;
}
inline float4 operator-(const float4& a)
{
    return float4(-a.x, -a.y, -a.z, -a.w);
}
inline bool operator==(const float4& a, const float4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Over all four components.
inline float dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float dot3(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float length3(const float4& v)
{
    return std::sqrt(dot3(v, v));
}
// Of x, y, z; w 0.
inline float4 cross(const float4& a, const float4& b)
{
    return float4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
}
// Of x, y, z (w 0); a zero vector stays zero.
inline float4 normalize3(const float4& v)
{
    const float l = length3(v);
    return l > 0 ? float4(v.x / l, v.y / l, v.z / l, 0) : float4();
}

inline float4 quatIdentity()
{
    return float4(0, 0, 0, 1);
}
inline float4 quatConj(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}
// The Hamilton product: b is applied first, then a.
inline float4 quatMul(const float4& a, const float4& b)
{
    return float4(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// v rotated by the unit quaternion q.
inline float4 quatMulVec(const float4& q, const float4& v)
{
    const float4 c = 2.0f * cross(q, v);
    const float4 d = cross(q, c);
    return float4(v.x + q.w * c.x + d.x, v.y + q.w * c.y + d.y, v.z + q.w * c.z + d.z, v.w);
}

// One refinement step over the processor's estimate, which is what the stored poses were made
// with. The estimate is taken three steps below and clamped, so that zero stays zero: q is scaled
// by half the estimate before the step's factor, never by an infinite one.
inline float4 quatNormalize(const float4& q)
{
    const float d = dot(q, q);
#if defined(__SSE__)
    float r0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(d)));
#else
    float r0 = 1.0f / std::sqrt(d);
#endif
    r0 = r0 * 0.999999821f;
    if (r0 > FLT_MAX)
        r0 = FLT_MAX;
    const float half = 0.5f * r0;
    const float step = 3.00000024f - d * r0 * r0;
    return (q * half) * step;
}

// b negated when the sign bit of dot(a, b) is set (a dot of -0 included), so that it lies on a's
// side before it is accumulated onto or interpolated towards a.
inline float4 quatAlign(const float4& a, const float4& b)
{
    return std::signbit(dot(a, b)) ? -b : b;
}
inline float4 quatLerp(const float4& a, const float4& b, float w)
{
    return quatNormalize(a + w * (quatAlign(a, b) - a));
}
// q raised to the power w, approximately.
inline float4 quatWeight(const float4& q, float w)
{
    return quatNormalize(float4(q.x * w, q.y * w, q.z * w, q.w));
}

static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "four aligned floats");

// Translation (w 0), rotation, scale (w 1).
struct alignas(16) xform
{
    float4 t;
    float4 q;
    float4 s;

    xform()
        : t(0, 0, 0, 0)
        , q(0, 0, 0, 1)
        , s(1, 1, 1, 1)
    {
    }
    xform(const float4& t_, const float4& q_, const float4& s_)
        : t(t_)
        , q(q_)
        , s(s_)
    {
    }

    static const char* GetTypeString() { return "xform"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

static_assert(sizeof(xform) == 48, "three aligned float4");

// b in the frame of a, put into a's parent space.
inline xform xformMul(const xform& a, const xform& b)
{
    return xform(a.t + quatMulVec(a.q, a.s * b.t), quatNormalize(quatMul(a.q, b.q)), a.s * b.s);
}
// b expressed in the frame of a.
inline xform xformInvMul(const xform& a, const xform& b)
{
    const float4 inverse = quatConj(a.q);
    const float4 t = quatMulVec(inverse, b.t - a.t);
    return xform(float4(t.x / a.s.x, t.y / a.s.y, t.z / a.s.z, t.w), quatNormalize(quatMul(inverse, b.q)),
                 b.s / a.s);
}
} // namespace math
