/*
 * Checks the 4x4 and 3x3 matrix code against glm, against scalar loops written out here, and
 * against values worked out by hand. Matrices pass between the two libraries as flat float arrays,
 * which needs no transpose because both keep their elements column by column. Comparisons come in
 * two strengths: a tolerance where glm's rounding may differ, and memcmp where an optimised form
 * must give the same bits as scalar code. Failed inversions are checked for their output as well
 * as their result, because they must leave a zero matrix. The tests share helpers but no state, so
 * they can run in any order.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace
{
// Hands over the sixteen floats in glm's own column-major order, so element i means the same on
// both sides.
Matrix4x4f FromGlm(const glm::mat4& m)
{
    return Matrix4x4f(glm::value_ptr(m));
}

// The tolerance is absolute, not relative, so large elements are held to more significant digits
// than small ones. An eps of 0 asks for equal values. EXPECT rather than ASSERT lets one run
// report every wrong element.
void ExpectMatrixNear(const float* expected, const float* actual, int count, float eps)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(expected[i], actual[i], eps) << "element " << i;
}

// Row i, column i sits at i + 4 * i in column-major storage, hence the indices 0, 5, 10 and 15.
Matrix4x4f Diagonal(float a, float b, float c, float d)
{
    Matrix4x4f m;
    // Clears the twelve off-diagonal elements too, so the result does not depend on what the
    // default constructor leaves behind.
    memset(m.m_Data, 0, sizeof(m.m_Data));
    m[0] = a;
    m[5] = b;
    m[10] = c;
    m[15] = d;
    return m;
}

// Clip-space depth of a view-space point on the axis after the perspective divide.
float ClipDepth(const Matrix4x4f& projection, float viewZ)
{
    // The w of 1 makes this a point, so the translation column counts. With a perspective matrix
    // clip.w is -viewZ, so viewZ must not be 0 there; with an orthographic one it stays 1.
    Vector4f clip = projection.MultiplyVector4(Vector4f(0, 0, viewZ, 1));
    return clip.z / clip.w;
}
} // namespace

TEST(Matrix4x4, StorageIsColumnMajorWithTranslationAt12)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(1.0f, m[12]);
    EXPECT_EQ(2.0f, m[13]);
    EXPECT_EQ(3.0f, m[14]);
    // Get takes row, then column: (0, 3) is element 0 + 3 * 4 = 12.
    EXPECT_EQ(1.0f, m.Get(0, 3));
    // A point picks up the translation, (4 + 1, 0 + 2, 0 + 3), while the direction on the next
    // line must come back unchanged.
    EXPECT_EQ(Vector3f(5, 2, 3), m.MultiplyPoint3(Vector3f(4, 0, 0)));
    EXPECT_EQ(Vector3f(4, 0, 0), m.MultiplyVector3(Vector3f(4, 0, 0)));

    // A * B applies B first.
    Matrix4x4f rotate;
    rotate.SetTR(Vector3f::zero, AxisAngleToQuaternionSafe(Vector3f::zAxis, kPI * 0.5f));
    // The quarter turn takes (1, 0, 0) to (0, 1, 0) and the translation then gives (1, 3, 3). The
    // opposite order would give (-2, 2, 3), so the result tells the two apart.
    Vector3f p = (m * rotate).MultiplyPoint3(Vector3f(1, 0, 0));
    EXPECT_NEAR(1.0f, p.x, 1e-6f);
    EXPECT_NEAR(3.0f, p.y, 1e-6f);
    EXPECT_NEAR(3.0f, p.z, 1e-6f);
}

TEST(Matrix4x4, MultiplyMatchesGlmAndTheReference)
{
    glm::mat4 a =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1, -2, 3)), 0.7f, glm::vec3(0.6f, 0.8f, 0));
    a[0][3] = 0.25f; // a non-affine row, so all sixteen terms count
    glm::mat4 b = glm::scale(glm::rotate(glm::mat4(1.0f), -1.2f, glm::vec3(0, 0, 1)), glm::vec3(2, 3, 0.5f));
    // Overwrites the translation column only; the bottom row of b stays 0 0 0 1, which the affine
    // comparison below relies on.
    b[3] = glm::vec4(4, 5, 6, 1);
    glm::mat4 ref = a * b;

    Matrix4x4f ma = FromGlm(a), mb = FromGlm(b);
    Matrix4x4f product = ma * mb;
    ExpectMatrixNear(glm::value_ptr(ref), product.m_Data, 16, 1e-5f);

    // The vector product and the scalar reference agree bit for bit.
    Matrix4x4f reference;
    MultiplyMatrices4x4REF(&ma, &mb, &reference);
    EXPECT_EQ(0, memcmp(reference.m_Data, product.m_Data, sizeof(product.m_Data)));

    // The first pair is ma with mb, so out[0] must repeat the product already checked.
    Matrix4x4f arrays[2][3] = {{ma, mb, ma}, {mb, ma, ma}};
    Matrix4x4f out[3];
    MultiplyMatrixArray4x4REF(arrays[0], arrays[1], out, 3);
    EXPECT_EQ(0, memcmp(product.m_Data, out[0].m_Data, sizeof(product.m_Data)));
    // The base goes on the left of each pair: base * first * second. The extra multiplication adds
    // rounding, hence the wider tolerance than for the single product.
    MultiplyMatrixArrayWithBase4x4REF(&ma, arrays[0], arrays[1], out, 3);
    ExpectMatrixNear(glm::value_ptr(a * a * b), out[0].m_Data, 16, 1e-4f);

    // The affine product treats both bottom rows as 0 0 0 1.
    Matrix4x4f affine;
    MultiplyMatrices3x4(ma, mb, affine);
    glm::mat4 aAffine = a;
    // Only a needs its bottom row reset to 0 0 0 1, since b already has that row.
    aAffine[0][3] = 0.0f;
    ExpectMatrixNear(glm::value_ptr(aAffine * b), affine.m_Data, 16, 1e-5f);

    // Bit for bit the scalar sums, rows 0 to 2 added left to right, also when the output is an
    // input.
    Matrix4x4f scalar;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            scalar.Get(r, c) = ma.Get(r, 0) * mb.Get(0, c) + ma.Get(r, 1) * mb.Get(1, c) + ma.Get(r, 2) * mb.Get(2, c);
        // The assumed 1 at the bottom of mb's last column turns the fourth term into a plain
        // addition of ma's translation. It is added last, because another order could round
        // differently and fail the memcmp.
        scalar.Get(r, 3) =
            ma.Get(r, 0) * mb.Get(0, 3) + ma.Get(r, 1) * mb.Get(1, 3) + ma.Get(r, 2) * mb.Get(2, 3) + ma.Get(r, 3);
    }
    scalar.Get(3, 0) = scalar.Get(3, 1) = scalar.Get(3, 2) = 0.0f;
    scalar.Get(3, 3) = 1.0f;
    EXPECT_EQ(0, memcmp(scalar.m_Data, affine.m_Data, sizeof(affine.m_Data)));
    Matrix4x4f inPlace = ma;
    // The output is also the left operand. An implementation that stored a result column before it
    // had finished reading ma would spoil its later sums.
    MultiplyMatrices3x4(inPlace, mb, inPlace);
    EXPECT_EQ(0, memcmp(scalar.m_Data, inPlace.m_Data, sizeof(affine.m_Data)));
}

// Runs invertible and singular inputs through the static form, then one diagonal matrix through
// the in-place member. The invertible cases include a zero in the first pivot position and a
// projective bottom row, which an affine shortcut would get wrong.
TEST(Matrix4x4, InvertFull)
{
    struct Case
    {
        Matrix4x4f in;
        bool invertible;
    };
    // Becomes a permutation that swaps x and w. Element (0, 0) is 0, so elimination works only if
    // it exchanges rows first; a version without pivoting would report this matrix as singular.
    Matrix4x4f firstColumnW = Diagonal(0, 1, 1, 0);
    firstColumnW[3] = 1.0f; // first column (0, 0, 0, 1)
    firstColumnW[12] = 1.0f;
    Matrix4x4f zeroColumn = Matrix4x4f::identity;
    zeroColumn[0] = 0.0f;
    Matrix4x4f general = FromGlm(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(3, 1, -2)), 1.1f,
                                             glm::normalize(glm::vec3(1, 1, 1))));
    // Elements 3 and 7 lie in the bottom row, so the matrix is no longer affine.
    general[3] = 0.1f;
    general[7] = -0.3f;

    const Case cases[] = {
        {Diagonal(2, 4, 8, 1), true}, {firstColumnW, true},          {general, true},
        {zeroColumn, false},          {Diagonal(1, 1, 0, 1), false},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f out;
        bool ok = Matrix4x4f::Invert_Full(c.in, out);
        EXPECT_EQ(c.invertible, ok);
        if (!c.invertible)
        {
            // Failure must also overwrite the output with zeros, so a caller that ignores the
            // result does not go on with leftover values.
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(0.0f, out[i]);
            continue;
        }
        glm::mat4 ref = glm::inverse(glm::make_mat4(c.in.m_Data));
        ExpectMatrixNear(glm::value_ptr(ref), out.m_Data, 16, 1e-5f);
        // Multiplying back checks the inverse independently of glm's own rounding.
        EXPECT_TRUE((c.in * out).IsIdentity(1e-5f));
    }

    Matrix4x4f inPlace = Diagonal(2, 4, 8, 1);
    ASSERT_TRUE(inPlace.Invert_Full());
    // The scales are powers of two, so their reciprocals are exact and a bitwise comparison is
    // possible. It also rejects a -0 where 0 is expected.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, memcmp(expected, inPlace.m_Data, sizeof(expected)));
}

// Gauss-Jordan with partial pivoting as plainly as it can be written: the engine's vector form must
// give the same bits. NaNs compare by being NaN (their sign and payload follow operand order).
bool PlainGaussJordan(const float* in, float* out)
{
    // Each row holds the input on the left and the identity on the right. Pivoting swaps the
    // pointers in r, not the floats.
    float rows[4][8];
    float* r[4] = {rows[0], rows[1], rows[2], rows[3]};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // Row i, column j is read from i + j * 4, so the elimination works on rows although
            // the storage is by column.
            rows[i][j] = in[i + j * 4];
            rows[i][j + 4] = i == j ? 1.0f : 0.0f;
        }
    for (int col = 0; col < 4; ++col)
    {
        // Brings the largest magnitude up to row col by swapping neighbours from the bottom. A
        // column of 1, -3, 2, 3 becomes 1, -3, 3, 2 and then -3, 1, 3, 2. The strict comparison
        // leaves ties in place, and one with a NaN is false and swaps nothing. The order left
        // among the lower rows affects later rounding, so a single swap with the maximum is not
        // equivalent.
        for (int k = 3; k > col; --k)
            if (std::fabs(r[k][col]) > std::fabs(r[k - 1][col]))
                std::swap(r[k], r[k - 1]);
        // Matches -0 as well. The test is for exactly zero, so a tiny pivot still counts as
        // invertible.
        if (r[col][col] == 0.0f)
        {
            std::fill(out, out + 16, 0.0f);
            return false;
        }
        for (int row = col + 1; row < 4; ++row)
        {
            const float m = r[row][col] / r[col][col];
            // Starts past the pivot column: the element below the pivot would become 0 and is not
            // read again, so it keeps its old value.
            for (int j = col + 1; j < 4; ++j)
                r[row][j] -= m * r[col][j];
            // Skipping zeros on the right-hand side changes results, not just speed. With an
            // infinite or NaN m, m * 0 would be NaN, and subtracting a signed zero can turn -0
            // into 0.
            for (int j = 4; j < 8; ++j)
                if (r[col][j] != 0.0f)
                    r[row][j] -= m * r[col][j];
        }
    }
    // Back substitution runs from the bottom up, because each row needs the finished right-hand
    // sides of the rows below it.
    for (int row = 3; row >= 0; --row)
    {
        // Multiplying by the reciprocal rounds twice where a division rounds once, so replacing it
        // with v / r[row][row] would change the bits.
        const float s = 1.0f / r[row][row];
        for (int j = 4; j < 8; ++j)
        {
            float v = r[row][j];
            // Terms are subtracted from column 3 downwards; floating-point subtraction is order
            // dependent, so this order is part of the expected result.
            for (int k = 3; k > row; --k)
                v -= r[k][j] * r[row][k];
            r[row][j] = s * v;
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i + j * 4] = r[i][j + 4];
    return true;
}

TEST(Matrix4x4, InvertFullGivesThePlainEliminationsBits)
{
    // Random values, small integers (ties between pivots, exact zeros), signed zeros, and infinities
    // and NaNs among ordinary values.
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 1e-30f, 1e30f,
                              INFINITY, -INFINITY, NAN, 0.5f, 3.0f};
    // The chosen form, and each form the processor can run.
    struct InvertForm
    {
        const char* name;
        // Takes input, then output, as sixteen column-major floats each, and returns whether the
        // matrix was invertible.
        bool (*invert)(const float*, float*);
    };
    std::vector<InvertForm> forms = {{"chosen", &InvertMatrix4x4_Full}};
#if defined(ORVEX_INVERT_FULL_FORMS)
    forms.push_back({"SSE2", &InvertMatrix4x4_FullSSE2});
    // The AVX form may be compiled in on a processor that cannot run it, and calling it there
    // would raise an illegal instruction, so support is asked for at run time.
    if (__builtin_cpu_supports("avx"))
        forms.push_back({"AVX", &InvertMatrix4x4_FullAVX});
#endif
    // The fixed seed makes a failing trial number repeatable with the same standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    // Counts each form's failures separately, so one trial can add several. The loop stops
    // starting trials once five are reached, which keeps a broken form from flooding the log.
    int mismatches = 0;
    for (int trial = 0; trial < 60000 && mismatches < 5; ++trial)
    {
        float m[16];
        for (float& element : m)
        {
            // The five kinds of matrix take turns, 12000 trials each.
            switch (trial % 5)
            {
            case 0: element = value(random); break;
            // Truncation leaves whole numbers from -3 to 3, so equal pivots and singular matrices
            // come up often.
            case 1: element = (float)(int)(value(random) / 3.0f); break;
            // The 13 is the length of specials and must change along with it.
            case 2: element = specials[random() % 13]; break;
            case 3: element = random() % 3 == 0 ? 0.0f : value(random); break;
            // About half the elements are -0, the rest whole numbers from -2 to 2, to catch a form
            // that loses the sign of a zero.
            default: element = random() % 2 ? -0.0f : (float)(int)(value(random) / 4.0f); break;
            }
        }
        float expected[16];
        const bool expectedResult = PlainGaussJordan(m, expected);
        for (const InvertForm& form : forms)
        {
            float actual[16], inPlace[16];
            // The second call reads and writes the same array, so each form must have loaded its
            // input before it stores over it.
            memcpy(inPlace, m, sizeof(m));
            const bool actualResult = form.invert(m, actual);
            const bool inPlaceResult = form.invert(inPlace, inPlace);
            bool same = expectedResult == actualResult && expectedResult == inPlaceResult;
            for (int i = 0; i < 16; ++i)
            {
                // Comparing NaNs bitwise would be too strict and comparing the rest with == too
                // loose, because 0 == -0 holds.
                if (std::isnan(expected[i]))
                    same = same && std::isnan(actual[i]) && std::isnan(inPlace[i]);
                else
                    same = same && memcmp(&expected[i], &actual[i], 4) == 0 &&
                           memcmp(&expected[i], &inPlace[i], 4) == 0;
            }
            if (!same)
            {
                ++mismatches;
                ADD_FAILURE() << form.name << ", trial " << trial;
            }
        }
    }
}

TEST(Matrix4x4, InvertGeneral3D)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternionSafe(Vector3f(1, 2, 0), 0.9f), Vector3f(2, 0.5f, 3));
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert_General3D(m, inverse));
    ExpectMatrixNear(glm::value_ptr(glm::inverse(glm::make_mat4(m.m_Data))), inverse.m_Data, 16, 1e-5f);

    // det^2 = 1e-30 is below the threshold although the matrix is invertible.
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(0.00001f, 0.00001f, 0.00001f));
    // Filled with the identity first, so the zeros found below must have been written by the
    // failing call.
    inverse.SetIdentity();
    EXPECT_FALSE(Matrix4x4f::Invert_General3D(tiny, inverse));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, inverse[i]);
    // The full inversion succeeds on the same matrix because its pivots of 0.00001 are small but
    // not zero.
    EXPECT_TRUE(Matrix4x4f::Invert_Full(tiny, inverse));
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    // The camera looks down -z, so points in front have negative z. The near plane maps to -1 and
    // the far plane to 1.
    EXPECT_NEAR(-1.0f, ClipDepth(p, -0.3f), 1e-5f);
    EXPECT_NEAR(1.0f, ClipDepth(p, -1000.0f), 1e-5f);
    // Element 11 is row 3, column 2: it copies -z into w, and the 0 in element 15 keeps any
    // constant out of it.
    EXPECT_EQ(-1.0f, p[11]);
    EXPECT_EQ(0.0f, p[15]);
    // The engine takes the field of view in degrees, glm in radians.
    ExpectMatrixNear(glm::value_ptr(glm::perspective(glm::radians(60.0f), 1.0f, 0.3f, 1000.0f)), p.m_Data, 16,
                     1e-5f);

    p.SetPerspective(90.0f, 2.0f, 1.0f, 10.0f);
    ExpectMatrixNear(glm::value_ptr(glm::perspective(glm::radians(90.0f), 2.0f, 1.0f, 10.0f)), p.m_Data, 16,
                     1e-5f);

    Matrix4x4f cotan;
    // The first argument is the cotangent of half the field of view: 90 degrees gives cot(45°) =
    // 1, matching the matrix built just above apart from its aspect of 2.
    cotan.SetPerspectiveCotan(1.0f, 1.0f, 10.0f);
    p[0] = 1.0f; // the cotangent form has no aspect
    ExpectMatrixNear(p.m_Data, cotan.m_Data, 16, 1e-6f);

    Matrix4x4f frustum, offCentre;
    frustum.SetFrustum(-1, 2, -0.5f, 1.5f, 0.5f, 50);
    offCentre.SetPerspective(-1, 2, 1.5f, -0.5f, 0.5f, 50); // top before bottom
    ExpectMatrixNear(glm::value_ptr(glm::frustum(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f)), frustum.m_Data, 16,
                     1e-5f);
    EXPECT_EQ(0, memcmp(frustum.m_Data, offCentre.m_Data, sizeof(frustum.m_Data)));

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 4, -1, 3, 0.1f, 100);
    ExpectMatrixNear(glm::value_ptr(glm::ortho(-2.0f, 4.0f, -1.0f, 3.0f, 0.1f, 100.0f)), ortho.m_Data, 16,
                     1e-6f);
    EXPECT_NEAR(-1.0f, ClipDepth(ortho, -0.1f), 1e-6f);
    EXPECT_NEAR(1.0f, ClipDepth(ortho, -100.0f), 1e-6f);
}

// The type comes from the axis lengths, so the rotation and translation given to each case must
// not affect it. A zero scale counts as non-uniform even when all three axes are equal, as the
// last case shows.
TEST(Matrix4x4, TransformType)
{
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    } cases[] = {
        {Vector3f(1, 1, 1.000001f), kTransformTypeNoScale},
        {Vector3f(2, 2, 2), kTransformTypeUniformScale},
        {Vector3f(-1, -1, -1), kTransformTypeNoScale}, // lengths only
        {Vector3f(1, 2, 1), kTransformTypeNonUniformScale},
        {Vector3f(0, 1, 1), kTransformTypeNonUniformScale},
        {Vector3f(0, 0, 0), kTransformTypeNonUniformScale},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), AxisAngleToQuaternionSafe(Vector3f(1, 1, 0), 0.8f), c.scale);
        EXPECT_EQ(c.expected, ComputeTransformType(m, 0.00001f))
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
    Matrix4x4f m;
    m.SetScale(Vector3f(3, 1, 1));
    // For axes of length 3, 1 and 1 the answer is 3, not the average.
    EXPECT_FLOAT_EQ(3.0f, ComputeUniformScale(m));
}

TEST(Matrix4x4, ComparisonsFailOnNaN)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // A tolerance of 0 must accept an exact match, so the comparison inside has to include
    // equality.
    EXPECT_TRUE(m.IsIdentity(0.0f));
    EXPECT_TRUE(CompareApproximately(m, Matrix4x4f::identity, 0.0f));
    // Every ordered comparison with NaN is false. A check written as "fail if the difference
    // exceeds eps" would let it pass, however large eps is.
    m[6] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m.IsIdentity(1.0f));
    EXPECT_FALSE(CompareApproximately(m, Matrix4x4f::identity, 1.0f));
    Matrix3x3f m3 = Matrix3x3f::identity;
    m3[4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m3.IsIdentity(1.0f));
}

TEST(Matrix4x4, BuildersAndTransforms)
{
    Quaternionf q = AxisAngleToQuaternionSafe(Vector3f(0, 1, 1), 1.3f);
    Vector3f pos(3, -1, 2);
    Matrix4x4f tr, inverse;
    tr.SetTR(pos, q);
    inverse.SetTRInverse(pos, q);
    // SetTRInverse has to undo the translation before the rotation, the reverse of how SetTR
    // applies them.
    EXPECT_TRUE((tr * inverse).IsIdentity(1e-5f));
    EXPECT_EQ(1.0f, tr[15]);

    Matrix4x4f trs;
    trs.SetTRS(pos, q, Vector3f(2, 3, 4));
    Matrix4x4f composed = tr;
    // Scale multiplies on the right, so it acts before the rotation, as in SetTRS. On the left it
    // would stretch along the world axes instead.
    composed.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(CompareApproximately(trs, composed, 1e-6f));

    // Translate is this * T(t).
    Matrix4x4f t = trs;
    t.Translate(Vector3f(1, 1, 1));
    Matrix4x4f tt;
    tt.SetTranslate(Vector3f(1, 1, 1));
    EXPECT_TRUE(CompareApproximately(trs * tt, t, 1e-5f));

    Vector3f in[2] = {Vector3f(1, 0, 0), Vector3f(0, 2, -1)};
    Vector3f out[2];
    TransformPoints3x4(trs, in, out, 2);
    EXPECT_TRUE(CompareApproximately(trs.MultiplyPoint3(in[1]), out[1]));
    TransformPoints3x3(trs, in, out, 2);
    EXPECT_TRUE(CompareApproximately(trs.MultiplyVector3(in[1]), out[1]));

    // Strided: every other element of an interleaved array.
    struct Vertex
    {
        Vector3f position;
        float pad;
    } vertices[2] = {{in[0], 7.0f}, {in[1], 8.0f}};
    Vertex results[2] = {{Vector3f::zero, 1.0f}, {Vector3f::zero, 2.0f}};
    // Strides are in bytes from one position to the next, so both are the size of the whole
    // Vertex.
    TransformPoints3x4(trs, &vertices[0].position, sizeof(Vertex), &results[0].position, sizeof(Vertex), 2);
    EXPECT_TRUE(CompareApproximately(trs.MultiplyPoint3(in[1]), results[1].position));
    // The padding after the position must survive; a loop that stored four floats per point would
    // overwrite it.
    EXPECT_EQ(2.0f, results[1].pad);

    Matrix4x4f transposed;
    TransposeMatrix4x4REF(&trs, &transposed);
    EXPECT_EQ(trs.Get(1, 3), transposed.Get(3, 1));
    // The rotation has determinant 1 and the translation plays no part, leaving the product of the
    // scales, 24.
    EXPECT_FLOAT_EQ(2.0f * 3.0f * 4.0f, trs.GetDeterminant());
}

TEST(Matrix3x3, FromToRotation)
{
    Matrix3x3f m;
    // Opposite vectors have a zero cross product and so give no rotation axis. Any perpendicular
    // axis would do; the expected matrix pins the choice to a half turn about y.
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    const float halfTurn[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    ExpectMatrixNear(halfTurn, m.m_Data, 9, 0.0f);

    struct Case
    {
        Vector3f from, to;
    } cases[] = {
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 0.5f, 1))},
        {Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        m.SetFromToRotation(c.from, c.to);
        EXPECT_TRUE(CompareApproximately(c.to, m.MultiplyVector3(c.from)));
        // A reflection could also carry one vector onto the other, but its determinant would be
        // -1.
        EXPECT_NEAR(1.0f, m.GetDeterminant(), 1e-5f);
        float mtx[3][3];
        fromToRotation(c.from.GetPtr(), c.to.GetPtr(), mtx);
        EXPECT_EQ(m.Get(0, 1), mtx[0][1]);
        EXPECT_EQ(m.Get(2, 0), mtx[2][0]);
    }
}

TEST(Matrix3x3, InvertAndAxisAngle)
{
    Matrix3x3f m;
    m.SetAxisAngle(Normalize(Vector3f(1, -1, 2)), 0.75f);
    glm::mat4 ref = glm::rotate(glm::mat4(1.0f), 0.75f, glm::normalize(glm::vec3(1, -1, 2)));
    // glm indexes by column and then row, so its subscripts are the reverse of Get's.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ref[c][r], m.Get(r, c), 1e-6f);

    float bare[9];
    const float axis[3] = {0, 0, 1};
    // The free function expects an axis of unit length and writes nine floats in the same layout
    // as m_Data.
    GetRotMatrixNormVec(bare, axis, 0.5f);
    Matrix3x3f viaMember;
    viaMember.SetAxisAngle(Vector3f::zAxis, 0.5f);
    EXPECT_EQ(0, memcmp(bare, viaMember.m_Data, sizeof(bare)));

    Matrix3x3f scaled = m;
    scaled.Scale(Vector3f(2, 3, 4));
    Matrix3x3f inverse = scaled;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = scaled * inverse;
    EXPECT_TRUE(product.IsIdentity(1e-5f));

    // The normal matrix is the transposed inverse.
    Matrix3x3f normal = scaled;
    ASSERT_TRUE(normal.InvertTranspose());
    EXPECT_FLOAT_EQ(inverse.Get(0, 2), normal.Get(2, 0));

    Matrix3x3f singular = Matrix3x3f::identity;
    // Get returns a reference, so this writes into the matrix and leaves its middle row and column
    // zero.
    singular.Get(1, 1) = 0.0f;
    EXPECT_FALSE(singular.Invert());
    // Invert works in place, so on failure the original values are gone, replaced by zeros.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, singular[i]);
}

TEST(Matrix3x3, ConversionsWith4x4)
{
    Matrix4x4f m4;
    m4.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternionSafe(Vector3f::yAxis, 0.5f), Vector3f(1, 2, 3));
    // The conversion keeps the upper-left block, rotation and scale, and drops the translation.
    // Going back fills in a zero translation and a corner of 1.
    Matrix3x3f m3(m4);
    EXPECT_EQ(m4.Get(2, 1), m3.Get(2, 1));
    Matrix4x4f back(m3);
    EXPECT_EQ(0.0f, back[12]);
    EXPECT_EQ(1.0f, back[15]);
    EXPECT_EQ(m4.Get(0, 2), back.Get(0, 2));

    Matrix3x3f skewed;
    skewed.SetBasis(Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 3));
    OrthoNormalize(skewed);
    Matrix3x3f transposed = skewed;
    transposed.Transpose();
    EXPECT_TRUE((skewed * transposed).IsIdentity(1e-6f));
    // The first column is only normalised, from (2, 0, 0) to (1, 0, 0), and the other columns are
    // adjusted to fit it. Processing the columns in another order would turn this axis.
    EXPECT_EQ(Vector3f::xAxis, skewed.GetColumn(0));
}
