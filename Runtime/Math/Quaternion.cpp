/*
 * Converts rotations between Euler angles, quaternions and matrices, and blends or measures
 * between quaternions. Both matrix sizes go through one shared element writer and one shared
 * reader, so their results agree. Look and from-to rotations are built as a 3x3 matrix first and
 * then read back as a quaternion.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf EulerToQuaternion(const Vector3f& euler)
{
    float cx = std::cos(euler.x * 0.5f), sx = std::sin(euler.x * 0.5f);
    float cy = std::cos(euler.y * 0.5f), sy = std::sin(euler.y * 0.5f);
    float cz = std::cos(euler.z * 0.5f), sz = std::sin(euler.z * 0.5f);
    // qy * qx * qz expanded.
    return Quaternionf(cx * sy * sz + sx * cy * cz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                       cx * cy * cz + sx * sy * sz);
}


namespace
{
// Writes the rotation of q into a column-major array whose columns are `stride` floats apart.
void WriteRotation(const Quaternionf& q, float* m, int stride)
{
    float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    // Needs a unit q. For 90 degrees about z, q = (0, 0, 0.7071, 0.7071) gives zz = wz = 1, so
    // column 0 becomes (0, 1, 0): x turns into y.
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[stride + 0] = xy - wz;
    m[stride + 1] = 1.0f - (xx + zz);
    m[stride + 2] = yz + wx;
    m[2 * stride + 0] = xz + wy;
    m[2 * stride + 1] = yz - wx;
    m[2 * stride + 2] = 1.0f - (xx + yy);
}

template <class M> void MatrixToQuaternionImpl(const M& m, Quaternionf& q)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    // For a pure rotation the trace is 4w^2 - 1, so s starts as 2|w|. A positive trace keeps s
    // above 1 and the division below well conditioned.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        // Here w may be near zero, so the largest diagonal element picks the largest of x, y, z as
        // divisor. A half turn about x has diagonal (1, -1, -1): i = 0, s = 2, q = (1, 0, 0, 0).
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        // i, j, k stay in cyclic order; swapping j and k would flip the sign of w.
        int j = kNext[i];
        int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    q = Normalize(q);
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    WriteRotation(q, m.m_Data, 3);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    WriteRotation(q, m.m_Data, 4);
    // The shared writer leaves these seven elements alone, and a default-constructed matrix holds
    // unset values there.
    m[3] = 0.0f;
    m[7] = 0.0f;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    MatrixToQuaternionImpl(m, q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternionImpl(m, q);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    float fromMag = Magnitude(from);
    float toMag = Magnitude(to);
    if (fromMag < Vector3f::epsilon || toMag < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromMag, to / toMag);
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t)
{
    float d = Dot(q1, q2);
    Quaternionf to = q2;
    // q and -q are the same rotation, so negating one end takes the shorter way round.
    if (d < 0.0f)
    {
        d = -d;
        to = -q2;
    }

    if (d < 0.95f)
    {
        // For unit inputs d is now in [0, 0.95), which keeps sin(angle) above 0.31.
        float angle = std::acos(d);
        return (q1 * std::sin((1.0f - t) * angle) + to * std::sin(t * angle)) / std::sin(angle);
    }
    // Close rotations: the arc is nearly straight, so the normalised line avoids dividing by a
    // tiny sine.
    Quaternionf r = q1 + (to - q1) * t;
    return r / Magnitude(r);
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    // The absolute value treats q and -q as equal. The clamp stops a dot product rounded just past
    // 1 from making acos return NaN.
    float d = Abs(Dot(a, b));
    return 2.0f * std::acos(FloatMin(d, 1.0f));
}
