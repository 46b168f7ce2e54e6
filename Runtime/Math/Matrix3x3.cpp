/*
 * Implements 3x3 matrix arithmetic and the building of rotations from an axis and angle, a pair of
 * directions, Euler angles or a view direction. Elements are stored by column, element (r, c) at r
 * + 3c, and most code goes through Get so that it need not know this. Inversion borrows the 4x4
 * routine, and Euler extraction uses the conversion shared with quaternions. The rotation builders
 * expect unit vectors except LookRotationToMatrix, which normalises its own and reports failure.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/EulerConversion.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstring>

const Matrix3x3f Matrix3x3f::identity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Matrix3x3f Matrix3x3f::zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    *this = m;
}

// Element r + 4c goes to r + 3c for r and c below 3; source indices 3, 7 and 11 to 15 are dropped.
Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& m)
{
    m_Data[0] = m[0];
    m_Data[1] = m[1];
    m_Data[2] = m[2];
    m_Data[3] = m[4];
    m_Data[4] = m[5];
    m_Data[5] = m[6];
    m_Data[6] = m[8];
    m_Data[7] = m[9];
    m_Data[8] = m[10];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] = 0.0f;
    return *this;
}

// The vectors become the columns, so the matrix takes the unit axes to inX, inY and inZ.
Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = inX[r];
        Get(r, 1) = inY[r];
        Get(r, 2) = inZ[r];
    }
    return *this;
}

// The vectors become the rows. For an orthonormal basis this is the inverse of what SetBasis
// builds.
Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = inX[c];
        Get(1, c) = inY[c];
        Get(2, c) = inZ[c];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& inScale)
{
    SetZero();
    Get(0, 0) = inScale.x;
    Get(1, 1) = inScale.y;
    Get(2, 2) = inScale.z;
    return *this;
}

// Multiplies column c by inScale[c], which is this matrix times a diagonal one: the scale acts on
// a column vector before the existing transform.
Matrix3x3f& Matrix3x3f::Scale(const Vector3f& inScale)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= inScale[c];
    return *this;
}

bool Matrix3x3f::IsIdentity(float eps) const
{
    // The comparison is negated so that a NaN element answers false.
    for (int i = 0; i < 9; ++i)
        if (!(eps >= Abs(m_Data[i] - identity.m_Data[i])))
            return false;
    return true;
}

float Matrix3x3f::GetDeterminant() const
{
    const Matrix3x3f& m = *this;
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    float t;
    t = Get(0, 1);
    Get(0, 1) = Get(1, 0);
    Get(1, 0) = t;
    t = Get(0, 2);
    Get(0, 2) = Get(2, 0);
    Get(2, 0) = t;
    t = Get(1, 2);
    Get(1, 2) = Get(2, 1);
    Get(2, 1) = t;
    return *this;
}

bool Matrix3x3f::Invert()
{
    // Widened to 4x4 and inverted in place, the same array being source and destination.
    Matrix4x4f m(*this);
    bool success = InvertMatrix4x4_Full(m.m_Data, m.m_Data);
    // Copied back on failure too: the matrix is then all zeros.
    *this = m;
    return success;
}

// Gives the matrix that carries normals under non-uniform scale. Transposing after a failed
// inversion changes nothing, as the matrix is then all zeros.
bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::operator*=(float f)
{
    for (int i = 0; i < 9; ++i)
        m_Data[i] *= f;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& inM)
{
    Matrix3x3f a = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) =
                a.Get(r, 0) * inM.Get(0, c) + a.Get(r, 1) * inM.Get(1, c) + a.Get(r, 2) * inM.Get(2, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& inM)
{
    return *this *= Matrix3x3f(inM);
}

// rotationAxis must already have unit length; it is passed on without normalising.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& rotationAxis, float radians)
{
    GetRotMatrixNormVec(m_Data, rotationAxis.GetPtr(), radians);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float mtx[3][3];
    fromToRotation(from.GetPtr(), to.GetPtr(), mtx);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = mtx[r][c];
    return *this;
}

// Sums cos * I, (1 - cos) times the outer product of the axis, and sin times its cross-product
// matrix. For axis (0, 0, 1) and a quarter turn, out[1] is 1 and out[3] is -1, so x turns into y.
void GetRotMatrixNormVec(float out[9], const float axis[3], float angle)
{
    float x = axis[0], y = axis[1], z = axis[2];
    float s = std::sin(angle);
    float c = std::cos(angle);
    float t = 1.0f - c;

    // Element (r, c) at r + 3c.
    out[0] = t * x * x + c;
    out[3] = t * x * y - s * z;
    out[6] = t * x * z + s * y;
    out[1] = t * x * y + s * z;
    out[4] = t * y * y + c;
    out[7] = t * y * z - s * x;
    out[2] = t * x * z - s * y;
    out[5] = t * y * z + s * x;
    out[8] = t * z * z + c;
}

void fromToRotation(const float from[3], const float to[3], float mtx[3][3])
{
    // The cosine of the angle, provided both vectors have unit length; the thresholds below rely
    // on that.
    float e = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];

    // Nearly equal directions have a cross product near zero, and the division by Dot(v, v)
    // further down would break down.
    if ((double)e > 0.999999)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mtx[r][c] = r == c ? 1.0f : 0.0f;
        return;
    }

    if ((double)e < -0.999999)
    {
        // Opposite directions: a half turn about any axis perpendicular to from.
        Vector3f f(from);
        // Perpendicular to from by construction, but it vanishes when from lies along the x axis;
        // the second choice covers that case.
        Vector3f left(0.0f, from[2], -from[1]);
        if (from[1] * from[1] + from[2] * from[2] < 0.000001f)
            left = Vector3f(-from[2], 0.0f, from[0]);
        left = Normalize(left);
        Vector3f up = Cross(left, f);
        // Keeps up and negates f and left, a half turn about up. For from (1, 0, 0), left is (0,
        // 0, 1) and up (0, 1, 0), giving the diagonal -1, 1, -1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mtx[r][c] = up[r] * up[c] - f[r] * f[c] - left[r] * left[c];
        return;
    }

    Vector3f v = Cross(Vector3f(from), Vector3f(to));
    // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e) and no trigonometry is
    // needed. Turning x into y gives e = 0, v = (0, 0, 1) and h = 1.
    float h = (1.0f - e) / Dot(v, v);
    mtx[0][0] = e + h * v.x * v.x;
    mtx[0][1] = h * v.x * v.y - v.z;
    mtx[0][2] = h * v.x * v.z + v.y;
    mtx[1][0] = h * v.x * v.y + v.z;
    mtx[1][1] = e + h * v.y * v.y;
    mtx[1][2] = h * v.y * v.z - v.x;
    mtx[2][0] = h * v.x * v.z - v.y;
    mtx[2][1] = h * v.y * v.z + v.x;
    mtx[2][2] = e + h * v.z * v.z;
}

void OrthoNormalize(Matrix3x3f& matrix)
{
    Vector3f x = matrix.GetColumn(0);
    Vector3f y = matrix.GetColumn(1);
    Vector3f z = matrix.GetColumn(2);
    OrthoNormalize(&x, &y, &z);
    matrix.SetBasis(x, y, z);
}

// Angles are in radians and a column vector is turned about z first, then x, then y.
void EulerToMatrix(const Vector3f& v, Matrix3x3f& matrix)
{
    float cx = std::cos(v.x), sx = std::sin(v.x);
    float cy = std::cos(v.y), sy = std::sin(v.y);
    float cz = std::cos(v.z), sz = std::sin(v.z);

    // Ry(y) * Rx(x) * Rz(z) expanded.
    matrix.Get(0, 0) = cy * cz + sx * sy * sz;
    matrix.Get(0, 1) = cz * sx * sy - cy * sz;
    matrix.Get(0, 2) = cx * sy;
    matrix.Get(1, 0) = cx * sz;
    matrix.Get(1, 1) = cx * cz;
    // Depends on x alone, which lets MatrixToEuler recover x from this one element.
    matrix.Get(1, 2) = -sx;
    matrix.Get(2, 0) = -cz * sy + cy * sx * sz;
    matrix.Get(2, 1) = cy * cz * sx + sy * sz;
    matrix.Get(2, 2) = cx * cy;
}

// v is filled in even when the result is false.
bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& v)
{
    return RotationElementsToEuler(matrix.Get(0, 0), matrix.Get(0, 1), matrix.Get(0, 2), matrix.Get(1, 0),
                                   matrix.Get(1, 1), matrix.Get(1, 2), matrix.Get(2, 2), v);
}

bool LookRotationToMatrix(const Vector3f& viewVec, const Vector3f& upVec, Matrix3x3f* m)
{
    float mag = Magnitude(viewVec);
    if (mag < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    Vector3f z = viewVec / mag;

    // Its length is that of upVec times the sine of the angle to z, so a tiny upVec fails the next
    // test just as a parallel one does.
    Vector3f x = Cross(upVec, z);
    mag = Magnitude(x);
    if (mag < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    x /= mag;

    // Already of unit length because z and x are perpendicular unit vectors, up to rounding. If
    // the check rejects it, m is left unwritten, whereas the earlier failures store the identity.
    Vector3f y = Cross(z, x);
    if (Abs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;

    m->SetBasis(x, y, z);
    return true;
}
