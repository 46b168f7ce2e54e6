#pragma once

// The runtime's value types and the quaternion and transform helpers its evaluation code uses
// everywhere. Components are plain floats, so the results are the same on every x86-64 host save
// for the reciprocal-square-root estimate inside quatNormalize.

#include <cfloat>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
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

#if defined(__SSE2__)
// Lane-wise arithmetic is exact per lane, so the vector forms below give the component forms' bits.
// The loads and stores are the unaligned forms: as fast on aligned data, and they demand nothing new.
namespace simd
{
inline __m128 Load(const float4& a)
{
    return _mm_loadu_ps(&a.x);
}
inline float4 Store(__m128 v)
{
    float4 r;
    _mm_storeu_ps(&r.x, v);
    return r;
}
#define KINETRA_LANES(v, a, b, c, d) _mm_shuffle_ps(v, v, _MM_SHUFFLE(d, c, b, a))
// ((x x + y y) + z z) + w w in lane 0.
inline __m128 Dot(__m128 a, __m128 b)
{
    const __m128 p = _mm_mul_ps(a, b);
    return _mm_add_ss(_mm_add_ss(_mm_add_ss(p, KINETRA_LANES(p, 1, 1, 1, 1)), KINETRA_LANES(p, 2, 2, 2, 2)),
                      KINETRA_LANES(p, 3, 3, 3, 3));
}
} // namespace simd
#define KINETRA_LANEWISE(a, b, op, scalar) simd::Store(op(simd::Load(a), simd::Load(b)))
#else
#define KINETRA_LANEWISE(a, b, op, scalar) float4(a.x scalar b.x, a.y scalar b.y, a.z scalar b.z, a.w scalar b.w)
#endif

inline float4 operator+(const float4& a, const float4& b)
{
    return KINETRA_LANEWISE(a, b, _mm_add_ps, +);
}
inline float4 operator-(const float4& a, const float4& b)
{
    return KINETRA_LANEWISE(a, b, _mm_sub_ps, -);
}
inline float4 operator*(const float4& a, const float4& b)
{
    return KINETRA_LANEWISE(a, b, _mm_mul_ps, *);
}
inline float4 operator/(const float4& a, const float4& b)
{
    return KINETRA_LANEWISE(a, b, _mm_div_ps, /);
}
#undef KINETRA_LANEWISE
inline float4 operator*(const float4& a, float s)
{
#if defined(__SSE2__)
    return simd::Store(_mm_mul_ps(simd::Load(a), _mm_set1_ps(s)));
#else
    return float4(a.x * s, a.y * s, a.z * s, a.w * s);
#endif
}
inline float4 operator*(float s, const float4& a)
{
    return a * s;
}
inline float4 operator-(const float4& a)
{
#if defined(__SSE2__)
    // Negation flips the sign bit, lane by lane.
    return simd::Store(_mm_xor_ps(simd::Load(a), _mm_set1_ps(-0.0f)));
#else
    return float4(-a.x, -a.y, -a.z, -a.w);
#endif
}
inline bool operator==(const float4& a, const float4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Over all four components.
inline float dot(const float4& a, const float4& b)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(simd::Dot(simd::Load(a), simd::Load(b)));
#else
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
#endif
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
#if defined(__SSE2__)
    return simd::Store(_mm_xor_ps(simd::Load(q), _mm_set_ps(0.0f, -0.0f, -0.0f, -0.0f)));
#else
    return float4(-q.x, -q.y, -q.z, q.w);
#endif
}
#if defined(__SSE2__)
// The quaternion helpers below in vector lanes: every lane makes the products and sums of the
// component forms beside them in the same order (a negated product added is the product
// subtracted), so the results are the same bits; the pose passes call them in every step.
namespace simd
{
inline __m128 QuatMul(__m128 a, __m128 b)
{
    const __m128 signW = _mm_set_ps(-0.0f, 0, 0, 0);
    const __m128 t1 = _mm_mul_ps(KINETRA_LANES(a, 3, 3, 3, 3), b);
    const __m128 t2 = _mm_mul_ps(KINETRA_LANES(a, 0, 1, 2, 0), KINETRA_LANES(b, 3, 3, 3, 0));
    const __m128 t3 = _mm_mul_ps(KINETRA_LANES(a, 1, 2, 0, 1), KINETRA_LANES(b, 2, 0, 1, 1));
    const __m128 t4 = _mm_mul_ps(KINETRA_LANES(a, 2, 0, 1, 2), KINETRA_LANES(b, 1, 2, 0, 2));
    return _mm_sub_ps(_mm_add_ps(_mm_add_ps(t1, _mm_xor_ps(t2, signW)), _mm_xor_ps(t3, signW)), t4);
}
// x, y and z of the cross product; w is left to the caller.
inline __m128 Cross3(__m128 a, __m128 b)
{
    return _mm_sub_ps(_mm_mul_ps(KINETRA_LANES(a, 1, 2, 0, 3), KINETRA_LANES(b, 2, 0, 1, 3)),
                      _mm_mul_ps(KINETRA_LANES(a, 2, 0, 1, 3), KINETRA_LANES(b, 1, 2, 0, 3)));
}
inline __m128 QuatMulVec(__m128 q, __m128 v)
{
    const __m128 c = _mm_mul_ps(_mm_set1_ps(2.0f), Cross3(q, v));
    const __m128 d = Cross3(q, c);
    const __m128 r = _mm_add_ps(_mm_add_ps(v, _mm_mul_ps(KINETRA_LANES(q, 3, 3, 3, 3), c)), d);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_or_ps(_mm_and_ps(xyz, r), _mm_andnot_ps(xyz, v));
}
inline __m128 QuatNormalize(__m128 q)
{
    const __m128 d = Dot(q, q);
    __m128 r0 = _mm_mul_ss(_mm_rsqrt_ss(d), _mm_set_ss(0.999999821f));
    r0 = _mm_min_ss(_mm_set_ss(FLT_MAX), r0); // FLT_MAX < r0 ? FLT_MAX : r0, so NaN stays
    const __m128 half = _mm_mul_ss(_mm_set_ss(0.5f), r0);
    const __m128 step = _mm_sub_ss(_mm_set_ss(3.00000024f), _mm_mul_ss(_mm_mul_ss(d, r0), r0));
    return _mm_mul_ps(_mm_mul_ps(q, KINETRA_LANES(half, 0, 0, 0, 0)), KINETRA_LANES(step, 0, 0, 0, 0));
}
#undef KINETRA_LANES
} // namespace simd
#endif

// The Hamilton product: b is applied first, then a.
inline float4 quatMul(const float4& a, const float4& b)
{
#if defined(__SSE2__)
    return simd::Store(simd::QuatMul(simd::Load(a), simd::Load(b)));
#else
    return float4(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
#endif
}
// v rotated by the unit quaternion q.
inline float4 quatMulVec(const float4& q, const float4& v)
{
#if defined(__SSE2__)
    return simd::Store(simd::QuatMulVec(simd::Load(q), simd::Load(v)));
#else
    const float4 c = 2.0f * cross(q, v);
    const float4 d = cross(q, c);
    return float4(v.x + q.w * c.x + d.x, v.y + q.w * c.y + d.y, v.z + q.w * c.z + d.z, v.w);
#endif
}

// One refinement step over the processor's estimate, which is what the stored poses were made
// with. The estimate is taken three steps below and clamped, so that zero stays zero: q is scaled
// by half the estimate before the step's factor, never by an infinite one.
inline float4 quatNormalize(const float4& q)
{
#if defined(__SSE2__)
    return simd::Store(simd::QuatNormalize(simd::Load(q)));
#else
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
#endif
}

// b negated when the sign bit of dot(a, b) is set (a dot of -0 included), so that it lies on a's
// side before it is accumulated onto or interpolated towards a.
inline float4 quatAlign(const float4& a, const float4& b)
{
#if defined(__SSE2__)
    // b with every sign bit flipped when the dot product's is set: -b then, without a branch.
    const __m128 d = simd::Dot(simd::Load(a), simd::Load(b));
    const __m128 sign = _mm_and_ps(_mm_shuffle_ps(d, d, 0), _mm_set1_ps(-0.0f));
    return simd::Store(_mm_xor_ps(simd::Load(b), sign));
#else
    return std::signbit(dot(a, b)) ? -b : b;
#endif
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
#if defined(__SSE2__)
    using namespace simd;
    const __m128 as = Load(a.s), aq = Load(a.q);
    xform r;
    _mm_storeu_ps(&r.t.x, _mm_add_ps(Load(a.t), QuatMulVec(aq, _mm_mul_ps(as, Load(b.t)))));
    _mm_storeu_ps(&r.q.x, QuatNormalize(QuatMul(aq, Load(b.q))));
    _mm_storeu_ps(&r.s.x, _mm_mul_ps(as, Load(b.s)));
    return r;
#else
    return xform(a.t + quatMulVec(a.q, a.s * b.t), quatNormalize(quatMul(a.q, b.q)), a.s * b.s);
#endif
}
// b expressed in the frame of a.
inline xform xformInvMul(const xform& a, const xform& b)
{
#if defined(__SSE2__)
    using namespace simd;
    const __m128 as = Load(a.s);
    const __m128 inverse = _mm_xor_ps(Load(a.q), _mm_set_ps(0, -0.0f, -0.0f, -0.0f));
    const __m128 t = QuatMulVec(inverse, _mm_sub_ps(Load(b.t), Load(a.t)));
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    xform r;
    _mm_storeu_ps(&r.t.x, _mm_or_ps(_mm_and_ps(xyz, _mm_div_ps(t, as)), _mm_andnot_ps(xyz, t)));
    _mm_storeu_ps(&r.q.x, QuatNormalize(QuatMul(inverse, Load(b.q))));
    _mm_storeu_ps(&r.s.x, _mm_div_ps(Load(b.s), as));
    return r;
#else
    const float4 inverse = quatConj(a.q);
    const float4 t = quatMulVec(inverse, b.t - a.t);
    return xform(float4(t.x / a.s.x, t.y / a.s.y, t.z / a.s.z, t.w), quatNormalize(quatMul(inverse, b.q)),
                 b.s / a.s);
#endif
}
} // namespace math
