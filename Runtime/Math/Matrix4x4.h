#pragma once

#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Types.h"

#include <cstddef>

class Matrix3x3f;
struct Quaternionf;

// Scale classification of a transform. ComputeTransformType returns only the first three;
// the mirrored bit is combined with kTransformTypeNonUniformScale by the transform hierarchy.
enum TransformType : UInt8
{
    kTransformTypeNoScale = 0,
    kTransformTypeUniformScale = 1,
    kTransformTypeNonUniformScale = 2,
    kTransformTypeMirrored = 4,
};

// 4x4 single-precision matrix acting on column vectors (M * v; A * B applies B first), stored
// column-major: row r, column c at index r + 4c. Indices 12, 13, 14 hold the translation and
// 3, 7, 11, 15 the bottom row. Projections follow clip depth -1 (near) to 1 (far) with view
// space looking down -z. The default constructor leaves the elements unset.
class Matrix4x4f
{
  public:
    float m_Data[16];

    Matrix4x4f() {}
    // 16 floats in storage order.
    explicit Matrix4x4f(const float data[16]);
    // Upper-left 3x3, zero translation, bottom row 0 0 0 1.
    explicit Matrix4x4f(const Matrix3x3f& other);
    Matrix4x4f& operator=(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    // Stored row by row, eRC being row R and column C: the transpose of memory order.
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
    }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& v)
    {
        m_Data[12] = v.x;
        m_Data[13] = v.y;
        m_Data[14] = v.z;
    }
    Vector4f GetRow(int row) const { return Vector4f(Get(row, 0), Get(row, 1), Get(row, 2), Get(row, 3)); }
    Vector4f GetColumn(int col) const { return Vector4f(Get(0, col), Get(1, col), Get(2, col), Get(3, col)); }
    void SetRow(int row, const Vector4f& v)
    {
        Get(row, 0) = v.x;
        Get(row, 1) = v.y;
        Get(row, 2) = v.z;
        Get(row, 3) = v.w;
    }
    void SetColumn(int col, const Vector4f& v)
    {
        Get(0, col) = v.x;
        Get(1, col) = v.y;
        Get(2, col) = v.z;
        Get(3, col) = v.w;
    }

    static Matrix4x4f CreateIdentity();
    Matrix4x4f& SetIdentity();
    Matrix4x4f& Copy(const Matrix4x4f& other);

    // Every element within eps of the identity; a NaN fails.
    bool IsIdentity(float eps = Vector3f::epsilon) const;
    // Cofactor expansion in double precision.
    float GetDeterminant() const;

    // this = this * other.
    Matrix4x4f& operator*=(const Matrix4x4f& other);
    Matrix4x4f& Transpose();

    // Gauss-Jordan with partial pivoting; false (and all zeros) only on an exact zero pivot.
    static bool Invert_Full(const Matrix4x4f& in, Matrix4x4f& out);
    bool Invert_Full() { return Invert_Full(*this, *this); }
    // Affine inverse; false (and all zeros) when det^2 < 1e-25. out must differ from in.
    static bool Invert_General3D(const Matrix4x4f& in, Matrix4x4f& out);

    // Affine transforms: bottom row ignored, no divide.
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full product of (v, 1) followed by the divide by w; false, with output zero, when |w| is
    // at most 0.0000001.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& output) const
    {
        Vector4f h = MultiplyVector4(Vector4f(v, 1.0f));
        if (Abs(h.w) > 0.0000001f)
        {
            output = Vector3f(h.x, h.y, h.z) / h.w;
            return true;
        }
        output = Vector3f::zero;
        return false;
    }

    Matrix4x4f& SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix4x4f& SetBasisTransposed(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& inX, const Vector3f& inY,
                                               const Vector3f& inZ);
    Matrix4x4f& SetScale(const Vector3f& inScale);
    // this * diag(s, 1).
    Matrix4x4f& Scale(const Vector3f& inScale);
    // this * T(t).
    Matrix4x4f& Translate(const Vector3f& inTrans);
    Matrix4x4f& SetTranslate(const Vector3f& inTrans);
    Matrix4x4f& SetTR(const Vector3f& pos, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);
    // Inverse of SetTR for a unit q.
    Matrix4x4f& SetTRInverse(const Vector3f& pos, const Quaternionf& q);
    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    // fovy in degrees; clip depth -1 at near, +1 at far.
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotanHalfFOV, float zNear, float zFar);
    // Note the argument order: top before bottom.
    Matrix4x4f& SetPerspective(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);

    static const Matrix4x4f identity;
};

inline Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Affine product: both bottom rows taken as 0 0 0 1, out's written as 0 0 0 1.
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& res);
// res = lhs * rhs (res may alias either input).
void MultiplyMatrices4x4REF(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* res);
// res[i] = a[i] * b[i].
void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count);
// res[i] = base * a[i] * b[i].
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* res, size_t count);
void CopyMatrixREF(const float* src, float* dst);
void TransposeMatrix4x4REF(const Matrix4x4f* src, Matrix4x4f* dst);

// in and out may be the same array.
bool InvertMatrix4x4_Full(const float* in, float* out);
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// The forms InvertMatrix4x4_Full picks between by the processor, with the same bits: SSE2, and AVX
// (only where the processor has it).
#define ORVEX_INVERT_FULL_FORMS 1
bool InvertMatrix4x4_FullSSE2(const float* in, float* out);
bool InvertMatrix4x4_FullAVX(const float* in, float* out);
#endif
// For affine matrices; out must be a different array from in.
bool InvertMatrix4x4_General3D(const float* in, float* out);

TransformType ComputeTransformType(const Matrix4x4f& matrix, float epsilon = Vector3f::epsilon);
// Length of column 0's xyz.
float ComputeUniformScale(const Matrix4x4f& matrix);
// All 16 differences within eps; a NaN fails.
bool CompareApproximately(const Matrix4x4f& lhs, const Matrix4x4f& rhs, float eps = Vector3f::epsilon);

// out = upper-left 3x3 * in.
void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count);
// out = m * (in, 1) with the bottom row ignored.
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count);
