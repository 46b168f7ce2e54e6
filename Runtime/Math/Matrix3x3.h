#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

// 3x3 single-precision matrix acting on column vectors, stored column-major: row r, column c at
// index r + 3c, so the columns are the images of the x, y and z axes. The default constructor
// leaves the elements unset.
class Matrix3x3f
{
  public:
    float m_Data[9];

    Matrix3x3f() {}
    Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
               float m22)
    {
        Get(0, 0) = m00;
        Get(0, 1) = m01;
        Get(0, 2) = m02;
        Get(1, 0) = m10;
        Get(1, 1) = m11;
        Get(1, 2) = m12;
        Get(2, 0) = m20;
        Get(2, 1) = m21;
        Get(2, 2) = m22;
    }
    // Upper-left 3x3 of the 4x4 matrix.
    explicit Matrix3x3f(const Matrix4x4f& m);
    Matrix3x3f& operator=(const Matrix4x4f& m);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(Get(0, c), Get(1, c), Get(2, c)); }
    Vector3f GetRow(int r) const { return Vector3f(Get(r, 0), Get(r, 1), Get(r, 2)); }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix3x3f& SetBasisTransposed(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix3x3f& SetScale(const Vector3f& inScale);
    // this * diag(s): column c scaled by s[c].
    Matrix3x3f& Scale(const Vector3f& inScale);

    // Every element within eps of the identity; a NaN fails.
    bool IsIdentity(float eps = Vector3f::epsilon) const;
    float GetDeterminant() const;

    Matrix3x3f& Transpose();
    // False (and the matrix all zeros) when singular: only an exact zero pivot fails.
    bool Invert();
    // Inverse then transpose: the normal matrix.
    bool InvertTranspose();

    Matrix3x3f& operator*=(float f);
    Matrix3x3f& operator*=(const Matrix3x3f& inM);
    // this * upper-left 3x3 of inM.
    Matrix3x3f& operator*=(const Matrix4x4f& inM);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
    // Transpose * v: the inverse for orthonormal matrices.
    Vector3f InverseMultiplyVector3Affine(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    // Right-hand rotation of angle radians about a unit axis (not normalised here).
    Matrix3x3f& SetAxisAngle(const Vector3f& rotationAxis, float radians);
    // Rotation turning the unit vector from into the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

inline Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f r = a;
    r *= b;
    return r;
}

// The same rotation as SetAxisAngle, written into a bare array in the same order.
void GetRotMatrixNormVec(float out[9], const float axis[3], float angle);
// Row-indexed kernel of SetFromToRotation: mtx[r][c] is row r, column c.
void fromToRotation(const float from[3], const float to[3], float mtx[3][3]);
// Orthonormalises the three columns in place.
void OrthoNormalize(Matrix3x3f& matrix);

// Euler angles in radians, R = Ry(y) * Rx(x) * Rz(z).
void EulerToMatrix(const Vector3f& v, Matrix3x3f& matrix);
// False at gimbal lock (|R12| >= 0.999); the angles are still written.
bool MatrixToEuler(const Matrix3x3f& matrix, Vector3f& v);
// Columns x, y, z of the look rotation; false with the identity for a degenerate input, false
// with the output untouched when the basis comes out non-orthonormal.
bool LookRotationToMatrix(const Vector3f& viewVec, const Vector3f& upVec, Matrix3x3f* m);
