#pragma once

#include "Runtime/Math/EulerConversion.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

// A rotation by angle a about the unit axis n is (n * sin(a/2), cos(a/2)); identity (0, 0, 0, 1).
struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf()
        : x(0.0f)
        , y(0.0f)
        , z(0.0f)
        , w(1.0f)
    {
    }
    constexpr Quaternionf(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }
    explicit Quaternionf(const float* v)
        : x(v[0])
        , y(v[1])
        , z(v[2])
        , w(v[3])
    {
    }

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

    Quaternionf& operator+=(const Quaternionf& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    Quaternionf& operator-=(const Quaternionf& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    Quaternionf& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Quaternionf& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    // Stored as its floats in declaration order.
    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}

// Hamilton product: applied to a vector, a * b rotates by b first and then by a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
// The conjugate: the inverse of a unit quaternion.
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float mag = Magnitude(q);
    if (mag < Vector3f::epsilon)
        return Quaternionf::identity();
    return q / mag;
}

// Shortest-arc normalised linear interpolation; t is not clamped.
inline Quaternionf Lerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    Quaternionf to = Dot(q1, q2) < 0.0f ? -q2 : q2;
    Quaternionf r = q1 + (to - q1) * t;
    return r / Magnitude(r);
}

inline Quaternionf AxisAngleToQuaternionSafe(const Vector3f& axis, float angle)
{
    float mag = Magnitude(axis);
    if (mag > 0.000001f)
    {
        float s = std::sin(angle * 0.5f);
        Vector3f a = axis / mag * s;
        return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
    }
    return Quaternionf::identity();
}

inline void QuaternionToAxisAngle(const Quaternionf& q, Vector3f* axis, float* targetAngle)
{
    Quaternionf n = NormalizeSafe(q);
    *targetAngle = 2.0f * std::acos(n.w);
    if (Abs(*targetAngle) <= 0.000001f)
        *axis = Vector3f::xAxis;
    else
        *axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}

// v rotated by the unit quaternion q (q * v * conjugate(q) expanded).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float eps = Vector3f::epsilon)
{
    return SqrMagnitude(a - b) <= eps * eps;
}

// Euler angles are radians applied z, then x, then y: R = Ry(y) * Rx(x) * Rz(z).
Quaternionf EulerToQuaternion(const Vector3f& euler);
// Angles wrapped into [-0.0001, 2pi - 0.0001]. Inline: the three library calls are most of it, and
// a loop over rotations gets the rest scheduled around them. The rotation matrix's elements that the
// conversion reads are each computed as QuaternionToMatrix computes them.
inline Vector3f QuaternionToEuler(const Quaternionf& q)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Vector3f euler;
    RotationElementsToEuler(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx,
                            1.0f - (xx + yy), euler);
    return euler;
}

// No normalisation: q must be unit length. The 4x4 form has zero translation and bottom row 0 0 0 1.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

// False, leaving q untouched, when forward is (nearly) zero or parallel to up.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q);

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
// Inputs must already be unit length.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

// Shortest-arc spherical interpolation, normalised linear close to the target; t is not clamped.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// Angle in radians between two rotations.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);
