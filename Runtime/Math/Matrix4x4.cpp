#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace
{
const float kIdentityData[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// res = lhs * rhs, column by column: each result column is the sum of lhs's columns weighted by
// the rhs column's elements, added in the order 0, 1, 2, 3 (the scalar reference uses the same
// order, so both give identical results).
inline void MultiplyMatrices4x4(const float* lhs, const float* rhs, float* res)
{
#if defined(__SSE__)
    __m128 c0 = _mm_loadu_ps(lhs + 0);
    __m128 c1 = _mm_loadu_ps(lhs + 4);
    __m128 c2 = _mm_loadu_ps(lhs + 8);
    __m128 c3 = _mm_loadu_ps(lhs + 12);
    __m128 out[4];
    for (int c = 0; c < 4; ++c)
    {
        const float* b = rhs + c * 4;
        __m128 r = _mm_mul_ps(c0, _mm_set1_ps(b[0]));
        r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(b[1])));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(b[2])));
        r = _mm_add_ps(r, _mm_mul_ps(c3, _mm_set1_ps(b[3])));
        out[c] = r;
    }
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(res + c * 4, out[c]);
#else
    float tmp[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            tmp[r + c * 4] = lhs[r] * rhs[c * 4] + lhs[r + 4] * rhs[c * 4 + 1] + lhs[r + 8] * rhs[c * 4 + 2] +
                             lhs[r + 12] * rhs[c * 4 + 3];
    memcpy(res, tmp, sizeof(tmp));
#endif
}

void WriteZero(float* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0f;
}

// out[i] = transform(in[i]) with byte strides; copied through a local because a stride need not
// keep the vectors aligned.
template <class Transform>
void TransformStrided(const Vector3f* in, size_t inStride, Vector3f* out, size_t outStride, int count,
                      Transform transform)
{
    const char* src = reinterpret_cast<const char*>(in);
    char* dst = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        memcpy(&v, src, sizeof(v));
        v = transform(v);
        memcpy(dst, &v, sizeof(v));
    }
}
} // namespace

const Matrix4x4f Matrix4x4f::identity(kIdentityData);

Matrix4x4f::Matrix4x4f(const float data[16])
{
    memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    *this = other;
}

Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& other)
{
    m_Data[0] = other[0];
    m_Data[1] = other[1];
    m_Data[2] = other[2];
    m_Data[3] = 0.0f;
    m_Data[4] = other[3];
    m_Data[5] = other[4];
    m_Data[6] = other[5];
    m_Data[7] = 0.0f;
    m_Data[8] = other[6];
    m_Data[9] = other[7];
    m_Data[10] = other[8];
    m_Data[11] = 0.0f;
    m_Data[12] = 0.0f;
    m_Data[13] = 0.0f;
    m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f Matrix4x4f::CreateIdentity()
{
    return Matrix4x4f(kIdentityData);
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    memcpy(m_Data, kIdentityData, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::Copy(const Matrix4x4f& other)
{
    memcpy(m_Data, other.m_Data, sizeof(m_Data));
    return *this;
}

bool Matrix4x4f::IsIdentity(float eps) const
{
    for (int i = 0; i < 16; ++i)
        if (!(eps >= Abs(m_Data[i] - kIdentityData[i])))
            return false;
    return true;
}

float Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // 2x2 minors of the two bottom rows, then expansion along the top two rows.
    double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return (float)(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& other)
{
    MultiplyMatrices4x4(m_Data, other.m_Data, m_Data);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

bool Matrix4x4f::Invert_Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertMatrix4x4_Full(in.m_Data, out.m_Data);
}

bool Matrix4x4f::Invert_General3D(const Matrix4x4f& in, Matrix4x4f& out)
{
    return InvertMatrix4x4_General3D(in.m_Data, out.m_Data);
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = inX[r];
        Get(r, 1) = inY[r];
        Get(r, 2) = inZ[r];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = inX[c];
        Get(1, c) = inY[c];
        Get(2, c) = inZ[c];
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& inX,
                                                       const Vector3f& inY, const Vector3f& inZ)
{
    SetBasis(inX, inY, inZ);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& inScale)
{
    SetIdentity();
    m_Data[0] = inScale.x;
    m_Data[5] = inScale.y;
    m_Data[10] = inScale.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& inScale)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= inScale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& inTrans)
{
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * inTrans.x + Get(r, 1) * inTrans.y + Get(r, 2) * inTrans.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& inTrans)
{
    SetIdentity();
    SetPosition(inTrans);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    SetPosition(pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& pos, const Quaternionf& q)
{
    QuaternionToMatrix(Conjugate(q), *this);
    Translate(-pos);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    *this = m;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    float halfAngle = fovy * 0.5f / 360.0f * 2.0f * kPI;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    WriteZero(m_Data);
    float deltaZ = zNear - zFar;
    m_Data[0] = cotangent;
    m_Data[5] = cotangent;
    m_Data[10] = (zNear + zFar) / deltaZ;
    m_Data[11] = -1.0f;
    m_Data[14] = 2.0f * zNear * zFar / deltaZ;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float left, float right, float top, float bottom, float zNear,
                                       float zFar)
{
    return SetFrustum(left, right, bottom, top, zNear, zFar);
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    WriteZero(m_Data);
    m_Data[0] = 2.0f * zNear / (right - left);
    m_Data[8] = (right + left) / (right - left);
    m_Data[5] = 2.0f * zNear / (top - bottom);
    m_Data[9] = (top + bottom) / (top - bottom);
    m_Data[10] = -(zFar + zNear) / (zFar - zNear);
    m_Data[14] = -2.0f * zFar * zNear / (zFar - zNear);
    m_Data[11] = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    WriteZero(m_Data);
    m_Data[0] = 2.0f / (right - left);
    m_Data[12] = -(left + right) / (right - left);
    m_Data[5] = 2.0f / (top - bottom);
    m_Data[13] = -(bottom + top) / (top - bottom);
    m_Data[10] = -2.0f / (zFar - zNear);
    m_Data[14] = -(zNear + zFar) / (zFar - zNear);
    m_Data[15] = 1.0f;
    return *this;
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& res)
{
#if defined(__SSE2__)
    // Column by column, adding lhs's weighted columns in the order 0, 1, 2 (then the translation),
    // as the scalar form below does, so both give identical results. The bottom row of lhs and
    // rhs is never used: lanes 3 are replaced by 0 0 0 1.
    const float* b = rhs.m_Data;
    const __m128 c0 = _mm_loadu_ps(lhs.m_Data + 0);
    const __m128 c1 = _mm_loadu_ps(lhs.m_Data + 4);
    const __m128 c2 = _mm_loadu_ps(lhs.m_Data + 8);
    const __m128 c3 = _mm_loadu_ps(lhs.m_Data + 12);
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    __m128 out[4];
    for (int c = 0; c < 4; ++c)
    {
        __m128 r = _mm_mul_ps(c0, _mm_set1_ps(b[c * 4 + 0]));
        r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(b[c * 4 + 1])));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(b[c * 4 + 2])));
        out[c] = _mm_and_ps(r, xyz);
    }
    out[3] = _mm_or_ps(_mm_and_ps(_mm_add_ps(out[3], c3), xyz), _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(res.m_Data + c * 4, out[c]);
#else
    Matrix4x4f tmp;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            tmp.Get(r, c) =
                lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
        tmp.Get(r, 3) = lhs.Get(r, 0) * rhs.Get(0, 3) + lhs.Get(r, 1) * rhs.Get(1, 3) +
                        lhs.Get(r, 2) * rhs.Get(2, 3) + lhs.Get(r, 3);
    }
    tmp.Get(3, 0) = 0.0f;
    tmp.Get(3, 1) = 0.0f;
    tmp.Get(3, 2) = 0.0f;
    tmp.Get(3, 3) = 1.0f;
    res = tmp;
#endif
}

void MultiplyMatrices4x4REF(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* res)
{
    // The vector kernel adds in the reference order: the same results in half the instructions.
    MultiplyMatrices4x4(lhs->m_Data, rhs->m_Data, res->m_Data);
}

void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4(a[i].m_Data, b[i].m_Data, res[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                       Matrix4x4f* res, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float tmp[16];
        MultiplyMatrices4x4(base->m_Data, a[i].m_Data, tmp);
        MultiplyMatrices4x4(tmp, b[i].m_Data, res[i].m_Data);
    }
}

void CopyMatrixREF(const float* src, float* dst)
{
    memmove(dst, src, 16 * sizeof(float));
}

void TransposeMatrix4x4REF(const Matrix4x4f* src, Matrix4x4f* dst)
{
    Matrix4x4f tmp;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            tmp.Get(c, r) = src->Get(r, c);
    *dst = tmp;
}

#if defined(__SSE2__)
namespace
{
// Gauss-Jordan elimination with partial pivoting, four augmented rows [row of in | row of the
// identity], computed in SSE registers with exactly the scalar form's arithmetic (below, for builds
// without SSE2), element for element; only the order in which independent elements are computed
// differs. A row is one register: left half only. What the scalar form keeps in the right half is
// kept where the left half no longer needs it:
// - the right half of the row in pivot position k holds 1 at the k-th pivot row's identity column,
//   values at the earlier pivots' columns and 0 elsewhere. Counting its columns in pivot order, the
//   values sit left of the diagonal, exactly where the eliminated left half holds nothing of use, so
//   they ride along with every swap, and the right halves need no swaps of their own;
// - after the elimination the right halves, in pivot order, are rebuilt from those values, solved
//   row by row as the scalar form does, and each of their columns is stored at its own column of
//   the output.

// The output column of each pivot-order column, in floats, for each outcome of the six pivot
// comparisons (bits 0 to 2 for the first column's bottom-up swaps of rows 0-1, 1-2, 2-3; bits 3 and
// 4 for the second column's of rows 1-2 and 2-3; bit 5 for the third column's of rows 2-3).
struct PivotColumnOffsets
{
    unsigned char offsets[64][4];
};
constexpr PivotColumnOffsets MakePivotColumnOffsets()
{
    PivotColumnOffsets table = {};
    for (int bits = 0; bits < 64; ++bits)
    {
        int row[4] = {0, 1, 2, 3}; // the input row at each position
        const int swapBelow[6] = {2, 1, 0, 2, 1, 2}; // the upper row of each swap, in the order made
        const int bitOf[6] = {2, 1, 0, 4, 3, 5};
        for (int swap = 0; swap < 6; ++swap)
        {
            if ((bits >> bitOf[swap]) & 1)
            {
                const int upper = swapBelow[swap];
                const int kept = row[upper];
                row[upper] = row[upper + 1];
                row[upper + 1] = kept;
            }
        }
        for (int position = 0; position < 4; ++position)
            table.offsets[bits][position] = (unsigned char)(row[position] * 4);
    }
    return table;
}
constexpr PivotColumnOffsets kPivotColumnOffsets = MakePivotColumnOffsets();

#define ORVEX_LANE(v, i) _mm_shuffle_ps((v), (v), _MM_SHUFFLE(i, i, i, i))

inline __m128 AbsLanes(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
inline __m128 LaneMask(int x, int y, int z, int w)
{
    return _mm_castsi128_ps(_mm_setr_epi32(x, y, z, w));
}
// Exchanges a and b where the mask is set (all lanes or none).
inline void SwapRowsIf(__m128& a, __m128& b, __m128 mask)
{
    const __m128 difference = _mm_and_ps(_mm_xor_ps(a, b), mask);
    a = _mm_xor_ps(a, difference);
    b = _mm_xor_ps(b, difference);
}
// One column's elimination from a row below the pivot: the left half from the pivot's column on
// loses m times the pivot row; the pivot's column becomes 0 - m (the scalar form's right half at the
// pivot's identity column: 0 - m * 1); the values stored left of it lose m times the pivot row's,
// except where the pivot row's is 0 (the scalar form skips those).
inline __m128 EliminateRow(__m128 row, __m128 m, __m128 pivotWithOne, __m128 keepRow, __m128 subtracted)
{
    return _mm_sub_ps(_mm_and_ps(row, keepRow), _mm_and_ps(_mm_mul_ps(m, pivotWithOne), subtracted));
}
} // namespace

// The steps are compiled twice: for SSE2, and in VEX encoding with SSE4.1's blends for processors
// with AVX. Three-operand forms leave out the register copies, and fewer operations keep more
// inverses in flight: each is one long dependent chain.
#if defined(ORVEX_INVERT_FULL_FORMS)
#define ORVEX_INVERT_AVX 0
#define ORVEX_INVERT_NAME InvertMatrix4x4_FullSSE2
#include "Runtime/Math/Matrix4x4Invert.inl"
#undef ORVEX_INVERT_NAME
#undef ORVEX_INVERT_AVX
#pragma GCC push_options
#pragma GCC target("avx")
namespace
{
// The same exchange as two blends. Written out: GCC rebuilds a blend's mask from its sign bits with
// a compare of its own, one more step on the inverse's chain for every swap.
inline void BlendRowsIf(__m128& a, __m128& b, __m128 mask)
{
    __m128 keptA, keptB;
    __asm__("vblendvps %3, %2, %1, %0" : "=x"(keptA) : "x"(a), "x"(b), "x"(mask));
    __asm__("vblendvps %3, %2, %1, %0" : "=x"(keptB) : "x"(b), "x"(a), "x"(mask));
    a = keptA;
    b = keptB;
}
} // namespace
#define ORVEX_INVERT_AVX 1
#define ORVEX_INVERT_NAME InvertMatrix4x4_FullAVX
#include "Runtime/Math/Matrix4x4Invert.inl"
#undef ORVEX_INVERT_NAME
#undef ORVEX_INVERT_AVX
#pragma GCC pop_options

namespace
{
// Read before any inverse the engine asks for; an inverse made during static initialisation before
// this is set takes the SSE2 form, which gives the same bits.
bool ProcessorRunsAVX()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}
const bool s_InvertWithAVX = ProcessorRunsAVX();
} // namespace

bool InvertMatrix4x4_Full(const float* in, float* out)
{
    return s_InvertWithAVX ? InvertMatrix4x4_FullAVX(in, out) : InvertMatrix4x4_FullSSE2(in, out);
}
#else
#define ORVEX_INVERT_AVX 0
#define ORVEX_INVERT_NAME InvertMatrix4x4_Full
#include "Runtime/Math/Matrix4x4Invert.inl"
#undef ORVEX_INVERT_NAME
#undef ORVEX_INVERT_AVX
#endif
#undef ORVEX_LANE
#else
namespace
{
// row -= m * pivot row: the left half from column col + 1, the whole right half. A zero of the
// pivot row's right half leaves its entry as it is (x - +0 is x, even for -0 and an infinite
// factor); as a select the loop has no branch to mispredict.
inline void EliminateRow(float* __restrict row, const float* __restrict pivot, int col, float m)
{
#pragma GCC unroll 4
    for (int j = col + 1; j < 4; ++j)
        row[j] -= m * pivot[j];
#pragma GCC unroll 4
    for (int j = 4; j < 8; ++j)
    {
        const float s = pivot[j];
        row[j] -= s != 0.0f ? m * s : 0.0f;
    }
}
} // namespace

// Unrolled, every index is a constant and the row pointers stay in registers.
bool InvertMatrix4x4_Full(const float* in, float* out)
{
    // Augmented rows [row r of in | row r of the identity], swapped by pointer.
    float rows[4][8];
    float* r[4] = {rows[0], rows[1], rows[2], rows[3]};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            rows[i][j] = in[i + j * 4];
            rows[i][j + 4] = i == j ? 1.0f : 0.0f;
        }

#pragma GCC unroll 4
    for (int col = 0; col < 3; ++col)
    {
        // Partial pivoting, bottom-up; a swap only when strictly larger in magnitude. The swap is a
        // pair of selects: which way it goes depends on the data.
#pragma GCC unroll 4
        for (int k = 3; k > col; --k)
        {
            const bool swap = Abs(r[k][col]) > Abs(r[k - 1][col]);
            float* lower = r[k];
            float* upper = r[k - 1];
            r[k] = swap ? upper : lower;
            r[k - 1] = swap ? lower : upper;
        }
        const float pivot = r[col][col];
        if (pivot == 0.0f)
        {
            WriteZero(out);
            return false;
        }
#pragma GCC unroll 4
        for (int row = col + 1; row < 4; ++row)
            EliminateRow(r[row], r[col], col, r[row][col] / pivot);
    }
    if (r[3][3] == 0.0f)
    {
        WriteZero(out);
        return false;
    }

    // Back substitution: each row is scaled by its pivot and removed from the rows above it.
    float s = 1.0f / r[3][3];
    for (int j = 4; j < 8; ++j)
        r[3][j] *= s;
#pragma GCC unroll 4
    for (int row = 2; row >= 0; --row)
    {
        s = 1.0f / r[row][row];
        float* __restrict target = r[row];
        for (int j = 4; j < 8; ++j)
        {
            float v = target[j];
#pragma GCC unroll 4
            for (int k = 3; k > row; --k)
                v -= r[k][j] * target[k];
            target[j] = s * v;
        }
    }

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i + j * 4] = r[i][j + 4];
    return true;
}
#endif

bool InvertMatrix4x4_General3D(const float* in, float* out)
{
    // The output is written while the input is still being read.
    Assert(in != out);
#define MAT(m, row, col) m[(col)*4 + (row)]
    // The six products of the determinant summed by sign keep cancellation visible in the test.
    float pos = 0.0f, neg = 0.0f, t;
    t = MAT(in, 0, 0) * MAT(in, 1, 1) * MAT(in, 2, 2);
    if (t >= 0.0f)
        pos += t;
    else
        neg += t;
    t = MAT(in, 1, 0) * MAT(in, 2, 1) * MAT(in, 0, 2);
    if (t >= 0.0f)
        pos += t;
    else
        neg += t;
    t = MAT(in, 2, 0) * MAT(in, 0, 1) * MAT(in, 1, 2);
    if (t >= 0.0f)
        pos += t;
    else
        neg += t;
    t = -MAT(in, 2, 0) * MAT(in, 1, 1) * MAT(in, 0, 2);
    if (t >= 0.0f)
        pos += t;
    else
        neg += t;
    t = -MAT(in, 1, 0) * MAT(in, 0, 1) * MAT(in, 2, 2);
    if (t >= 0.0f)
        pos += t;
    else
        neg += t;
    t = -MAT(in, 0, 0) * MAT(in, 2, 1) * MAT(in, 1, 2);
    if (t >= 0.0f)
        pos += t;
    else
        neg += t;

    float det = pos + neg;
    if ((double)(det * det) < 1e-25)
    {
        WriteZero(out);
        return false;
    }

    MAT(out, 0, 0) = (MAT(in, 1, 1) * MAT(in, 2, 2) - MAT(in, 2, 1) * MAT(in, 1, 2)) / det;
    MAT(out, 0, 1) = -(MAT(in, 0, 1) * MAT(in, 2, 2) - MAT(in, 2, 1) * MAT(in, 0, 2)) / det;
    MAT(out, 0, 2) = (MAT(in, 0, 1) * MAT(in, 1, 2) - MAT(in, 1, 1) * MAT(in, 0, 2)) / det;
    MAT(out, 1, 0) = -(MAT(in, 1, 0) * MAT(in, 2, 2) - MAT(in, 2, 0) * MAT(in, 1, 2)) / det;
    MAT(out, 1, 1) = (MAT(in, 0, 0) * MAT(in, 2, 2) - MAT(in, 2, 0) * MAT(in, 0, 2)) / det;
    MAT(out, 1, 2) = -(MAT(in, 0, 0) * MAT(in, 1, 2) - MAT(in, 1, 0) * MAT(in, 0, 2)) / det;
    MAT(out, 2, 0) = (MAT(in, 1, 0) * MAT(in, 2, 1) - MAT(in, 2, 0) * MAT(in, 1, 1)) / det;
    MAT(out, 2, 1) = -(MAT(in, 0, 0) * MAT(in, 2, 1) - MAT(in, 2, 0) * MAT(in, 0, 1)) / det;
    MAT(out, 2, 2) = (MAT(in, 0, 0) * MAT(in, 1, 1) - MAT(in, 1, 0) * MAT(in, 0, 1)) / det;

    MAT(out, 0, 3) =
        -(MAT(in, 0, 3) * MAT(out, 0, 0) + MAT(in, 1, 3) * MAT(out, 0, 1) + MAT(in, 2, 3) * MAT(out, 0, 2));
    MAT(out, 1, 3) =
        -(MAT(in, 0, 3) * MAT(out, 1, 0) + MAT(in, 1, 3) * MAT(out, 1, 1) + MAT(in, 2, 3) * MAT(out, 1, 2));
    MAT(out, 2, 3) =
        -(MAT(in, 0, 3) * MAT(out, 2, 0) + MAT(in, 1, 3) * MAT(out, 2, 1) + MAT(in, 2, 3) * MAT(out, 2, 2));

    MAT(out, 3, 0) = 0.0f;
    MAT(out, 3, 1) = 0.0f;
    MAT(out, 3, 2) = 0.0f;
    MAT(out, 3, 3) = 1.0f;
#undef MAT
    return true;
}

TransformType ComputeTransformType(const Matrix4x4f& matrix, float epsilon)
{
    double s0 = Magnitude(matrix.GetAxisX());
    double s1 = Magnitude(matrix.GetAxisY());
    double s2 = Magnitude(matrix.GetAxisZ());
    double mn = s0 < s1 ? (s0 < s2 ? s0 : s2) : (s1 < s2 ? s1 : s2);
    double mx = s0 > s1 ? (s0 > s2 ? s0 : s2) : (s1 > s2 ? s1 : s2);
    double eps = epsilon;
    if (1.0 - eps > mn || mx > 1.0 + eps)
    {
        if (mn != 0.0 && 1.0 + eps > mx / mn)
            return kTransformTypeUniformScale;
        return kTransformTypeNonUniformScale;
    }
    return kTransformTypeNoScale;
}

float ComputeUniformScale(const Matrix4x4f& matrix)
{
    return Magnitude(matrix.GetAxisX());
}

bool CompareApproximately(const Matrix4x4f& lhs, const Matrix4x4f& rhs, float eps)
{
    for (int i = 0; i < 16; ++i)
        if (!(eps >= Abs(lhs[i] - rhs[i])))
            return false;
    return true;
}

void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(matrix, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count)
{
    TransformStrided(in, inStride, out, outStride, count,
                     [&matrix](const Vector3f& v) { return matrix.MultiplyVector3(v); });
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x4(matrix, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x4(const Matrix4x4f& matrix, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count)
{
    TransformStrided(in, inStride, out, outStride, count,
                     [&matrix](const Vector3f& v) { return matrix.MultiplyPoint3(v); });
}
