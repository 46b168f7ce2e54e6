/*
 * Checks quaternion construction, products, interpolation and the conversions to and from matrices
 * and Euler angles. Expected values come from hand-worked rotations, from glm, or from a second
 * route through the engine's own functions that must agree. Since q and -q are the same rotation,
 * most comparisons ignore the sign, and components are compared directly where the sign itself
 * matters. Euler angles are in radians and apply z, then x, then y. Calls that can fail are also
 * checked for what they leave in their output, which differs between the matrix and quaternion
 * forms.
 */
#include "Runtime/Math/EquivalentEulerAngles.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/VectorTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace
{
// Same rotation when q and -q are identified.
void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float eps)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations.
    // Near 1 it is flat: an eps of 1e-6 still admits about 0.0028 radians. A quaternion that is
    // not of unit length generally fails too.
    EXPECT_NEAR(1.0f, Abs(Dot(expected, actual)), eps)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

void ExpectMatrixNear(const Matrix3x3f& a, const Matrix3x3f& b, float eps)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

// Copies by component name, because glm's constructor takes w first while Quaternionf takes it
// last.
Quaternionf FromGlm(const glm::quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
} // namespace

TEST(Quaternion, KnownRotations)
{
    // Sine and cosine of 45 degrees, half of the quarter turns below.
    const float s = std::sqrt(0.5f);
    struct Case
    {
        Vector3f euler;       // radians, z then x then y
        Quaternionf expected; // as (x, y, z, w)
    } cases[] = {
        {Vector3f(0, kPI, 0), Quaternionf(0, 1, 0, 0)},
        {Vector3f(kPI * 0.5f, 0, 0), Quaternionf(s, 0, 0, s)},
        {Vector3f(0, 0, kPI * 0.5f), Quaternionf(0, 0, s, s)},
        {Vector3f(0, kPI * 0.5f, 0), Quaternionf(0, s, 0, s)},
    };
    for (const Case& c : cases)
    {
        ExpectSameRotation(c.expected, EulerToQuaternion(c.euler), 1e-6f);
        // Rebuilds each rotation from its own quaternion: (0, 1, 0, 0) gives the y axis and 2 *
        // acos(0) = pi. The identity is not among the cases, since its zero vector part gives no
        // axis to normalise.
        ExpectSameRotation(
            c.expected,
            AxisAngleToQuaternionSafe(Normalize(Vector3f(c.expected.x, c.expected.y, c.expected.z)),
                                      2.0f * std::acos(c.expected.w)),
            1e-6f);
    }
}

// The matrix is diag(-1, 1, -1) with trace -1, so w is 0 and cannot serve as the divisor. The
// conversion has to start from the largest diagonal element, here the second. The sign of y is
// free, hence Abs.
TEST(Quaternion, HalfTurnAboutYTakesTheSecondAxisBranch)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f::yAxis, kPI);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    EXPECT_NEAR(0.0f, q.x, 1e-6f);
    EXPECT_NEAR(1.0f, Abs(q.y), 1e-6f);
    EXPECT_NEAR(0.0f, q.z, 1e-6f);
    EXPECT_NEAR(0.0f, q.w, 1e-6f);
}

TEST(Quaternion, EulerOrderIsZThenXThenY)
{
    // A point rotated about z first, then x, then y.
    Vector3f euler(0.3f, -1.1f, 2.0f);
    Quaternionf q = EulerToQuaternion(euler);
    // In a quaternion product the rightmost factor acts first, so z stands last.
    Quaternionf composed = AxisAngleToQuaternionSafe(Vector3f::yAxis, euler.y) *
                           AxisAngleToQuaternionSafe(Vector3f::xAxis, euler.x) *
                           AxisAngleToQuaternionSafe(Vector3f::zAxis, euler.z);
    ExpectSameRotation(composed, q, 1e-6f);

    Matrix3x3f fromEuler, fromQuat;
    // The direct route and the one through the quaternion must give the same matrix, or the two
    // would disagree about the axis order.
    EulerToMatrix(euler, fromEuler);
    QuaternionToMatrix(q, fromQuat);
    ExpectMatrixNear(fromEuler, fromQuat, 1e-6f);

    // Independent reference: glm's yaw-pitch-roll is Ry * Rx * Rz.
    glm::mat4 ref = glm::eulerAngleYXZ(euler.y, euler.x, euler.z);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ref[c][r], fromEuler.Get(r, c), 1e-6f);
}

// The x angles stay within 1.4 of zero, short of the pi / 2 where y and z stop being separable.
// Negative results are wrapped by adding a full turn, so -0.5 comes back as about 5.783.
TEST(Quaternion, EulerRoundTripAwayFromGimbalLock)
{
    struct Case
    {
        Vector3f euler;    // input angles
        Vector3f expected; // wrapped into [-0.0001, 2pi - 0.0001]
    } cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {Vector3f(0.5f, 1.0f, 1.5f), Vector3f(0.5f, 1.0f, 1.5f)},
        {Vector3f(-0.5f, -1.0f, -1.5f), Vector3f(kTwoPI - 0.5f, kTwoPI - 1.0f, kTwoPI - 1.5f)},
        {Vector3f(1.4f, 3.0f, -3.0f), Vector3f(1.4f, 3.0f, kTwoPI - 3.0f)},
        {Vector3f(-1.4f, kPI, 0.25f), Vector3f(kTwoPI - 1.4f, kPI, 0.25f)},
    };
    for (const Case& c : cases)
    {
        Vector3f back = QuaternionToEuler(EulerToQuaternion(c.euler));
        ExpectNear(c.expected, back, 2e-5f);
        // The range starts slightly below zero so that a zero angle with a little rounding noise
        // stays near 0 instead of jumping to almost 2pi.
        EXPECT_GE(back.x, -0.0001f);
        EXPECT_LE(back.y, 6.2830853f);
    }
}

// The quaternion's angles come from the five elements read, not the whole matrix: the same bits as
// the matrix conversion of its matrix, gimbal lock and unnormalised quaternions included.
TEST(Quaternion, ToEulerGivesTheMatrixConversionsBits)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    // The first two are quarter turns about x in either direction, which is gimbal lock; the last
    // has zero length.
    const Quaternionf special[] = {Quaternionf(0.70710677f, 0, 0, 0.70710677f), Quaternionf(-0.70710677f, 0, 0, 0.70710677f),
                                   Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, -1), Quaternionf(0, 0, 0, 0)};
    int mismatches = 0;
    for (int i = 0; i < 20000 && mismatches < 5; ++i)
    {
        // Components up to 1.5 in size are used without normalising, so the two routes must also
        // agree on matrices that are not pure rotations.
        const Quaternionf q = i < 5 ? special[i] : Quaternionf(value(random), value(random), value(random), value(random));
        Matrix3x3f m;
        QuaternionToMatrix(q, m);
        Vector3f expected;
        MatrixToEuler(m, expected);
        const Vector3f actual = QuaternionToEuler(q);
        // A bitwise comparison, so both routes must do the same arithmetic in the same order, not
        // just reach close angles.
        if (memcmp(&expected, &actual, sizeof(Vector3f)) != 0)
        {
            ++mismatches;
            ADD_FAILURE() << i;
        }
    }
}

// With x at a quarter turn, y and z rotate about the same line and only their combination is
// defined. The conversion reports all of it as y, sets z to 0 and returns false, yet the angles it
// writes are still usable. An x of -pi / 2 is reported as 3pi / 2, about 4.712389.
TEST(Quaternion, GimbalLockPutsTheRemainingRotationIntoY)
{
    struct Case
    {
        float x;         // rotation about x
        float expectedX; // reported x
    } cases[] = {
        {kPI * 0.5f, kPI * 0.5f},
        {-kPI * 0.5f, 4.712389f},
    };
    for (const Case& c : cases)
    {
        Vector3f euler(c.x, 0.4f, 0.0f);
        Matrix3x3f m;
        EulerToMatrix(euler, m);
        Vector3f out;
        EXPECT_FALSE(MatrixToEuler(m, out));
        EXPECT_FLOAT_EQ(c.expectedX, out.x);
        EXPECT_EQ(0.0f, out.z);
        Matrix3x3f back;
        EulerToMatrix(out, back);
        // Compares matrices rather than angles, because different angles can describe the same
        // locked rotation.
        ExpectMatrixNear(m, back, 2e-5f);
    }
}

TEST(Quaternion, QuaternionToMatrixMatchesGlm)
{
    const glm::quat samples[] = {
        glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3))),
        glm::angleAxis(-2.9f, glm::normalize(glm::vec3(-1, 0.5f, 0))),
        glm::angleAxis(3.1f, glm::vec3(0, 0, 1)),
    };
    // The angles -2.9 and 3.1 are close to half turns, so w is small and the matrix trace
    // negative: for 3.1, w is about 0.02 and the trace about -0.998. That takes the way back to a
    // quaternion off the easy path where w is large.
    for (const glm::quat& g : samples)
    {
        Quaternionf q = FromGlm(g);
        glm::mat3 ref = glm::mat3_cast(g);
        Matrix4x4f m;
        QuaternionToMatrix(q, m);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(ref[c][r], m.Get(r, c), 1e-6f);
        // The 4x4 overload must also fill the translation, bottom row and corner, not just the
        // rotation block.
        EXPECT_EQ(0.0f, m[12]);
        EXPECT_EQ(0.0f, m[3]);
        EXPECT_EQ(1.0f, m[15]);

        Quaternionf back;
        MatrixToQuaternion(m, back);
        // The sign is lost in the matrix, where each term is a product of two components, so back
        // may equal -q.
        ExpectSameRotation(q, back, 1e-6f);

        // Hamilton product and vector rotation against glm.
        glm::quat other = glm::angleAxis(1.3f, glm::vec3(0, 1, 0));
        glm::quat prodRef = g * other;
        Quaternionf prod = q * FromGlm(other);
        EXPECT_NEAR(prodRef.x, prod.x, 1e-6f);
        EXPECT_NEAR(prodRef.w, prod.w, 1e-6f);
        glm::vec3 rotated = g * glm::vec3(0.5f, -2, 1);
        ExpectNear(Vector3f(rotated.x, rotated.y, rotated.z), RotateVectorByQuat(q, Vector3f(0.5f, -2, 1)),
                   1e-5f);
    }
}

TEST(Quaternion, SlerpTakesTheShortArc)
{
    Quaternionf a = AxisAngleToQuaternionSafe(Vector3f::yAxis, 0.2f);
    Quaternionf b = AxisAngleToQuaternionSafe(Vector3f::yAxis, 1.8f);
    // Halfway between 0.2 and 1.8 is 1.0. With t at 1.5 the same path runs on to 0.2 + 1.5 * 1.6 =
    // 2.6.
    ExpectSameRotation(AxisAngleToQuaternionSafe(Vector3f::yAxis, 1.0f), Slerp(a, b, 0.5f), 1e-6f);
    // Negated target: the same rotation, so the same path.
    ExpectSameRotation(AxisAngleToQuaternionSafe(Vector3f::yAxis, 1.0f), Slerp(a, -b, 0.5f), 1e-6f);
    // t is not clamped.
    ExpectSameRotation(AxisAngleToQuaternionSafe(Vector3f::yAxis, 2.6f), Slerp(a, b, 1.5f), 1e-5f);
    EXPECT_NEAR(1.6f, AngularDistance(a, b), 1e-5f);
    // Negating b changes the sign of the dot product but not the rotation, so the distance must
    // not jump to the long way round.
    EXPECT_NEAR(1.6f, AngularDistance(a, -b), 1e-5f);

    // q and -q: the flipped dot is 1 and every t gives q.
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        // The angle between the two is zero, so dividing by its sine would give NaN. Components
        // are compared directly here, as the result must keep the sign of the first argument.
        Quaternionf r = Slerp(a, -a, t);
        EXPECT_NEAR(a.x, r.x, 1e-6f);
        EXPECT_NEAR(a.y, r.y, 1e-6f);
        EXPECT_NEAR(a.w, r.w, 1e-6f);
    }

    // Against glm on a wide angle (the trigonometric branch).
    glm::quat ga = glm::angleAxis(0.3f, glm::normalize(glm::vec3(1, 1, 0)));
    glm::quat gb = glm::angleAxis(2.5f, glm::normalize(glm::vec3(0, 1, 1)));
    glm::quat ref = glm::slerp(ga, gb, 0.35f);
    ExpectSameRotation(FromGlm(ref), Slerp(FromGlm(ga), FromGlm(gb), 0.35f), 1e-6f);
}

TEST(Quaternion, LookRotation)
{
    // Recognisable values, so that the check after the failing call can tell an untouched output
    // from an identity.
    Quaternionf q(1, 2, 3, 4);
    // Forward parallel to up, and zero forward: false with the identity.
    Matrix3x3f m;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 5, 0), Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(LookRotationToMatrix(Vector3f::zero, Vector3f::yAxis, &m));
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 5, 0), Vector3f::yAxis, &q));
    // On failure the quaternion form leaves its output alone, unlike the matrix form, which writes
    // the identity.
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f::yAxis, &q));
    ExpectSameRotation(AxisAngleToQuaternionSafe(Vector3f::yAxis, kPI * 0.5f), q, 1e-6f);
    // The rotation carries +z onto the requested forward direction.
    ExpectNear(Vector3f(1, 0, 0), RotateVectorByQuat(q, Vector3f::zAxis), 1e-6f);

    // Up not perpendicular to forward: the up axis is made orthogonal.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 2), Vector3f(0, 1, 1), &m));
    ExpectNear(Vector3f::yAxis, m.GetColumn(1), 1e-6f);
}

TEST(Quaternion, FromToRotation)
{
    struct Case
    {
        Vector3f from, to;
    } cases[] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},  {Vector3f(0, 0, 3), Vector3f(0, -2, 0)},
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 1, 0), Vector3f(0, -1, 0)},
        {Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q = FromToQuaternionSafe(c.from, c.to);
        // Both vectors are normalised because the inputs differ in length and a rotation cannot
        // change it. The opposite pairs need a fallback axis, as their cross product is zero.
        ExpectNear(Normalize(c.to), RotateVectorByQuat(q, Normalize(c.from)), 1e-5f);
    }
    EXPECT_EQ(Quaternionf::identity(), FromToQuaternionSafe(Vector3f::zero, Vector3f::xAxis));
}

TEST(Quaternion, InlineOperations)
{
    Vector3f axis;
    float angle;
    QuaternionToAxisAngle(AxisAngleToQuaternionSafe(Vector3f(0, 0, 2), 1.25f), &axis, &angle);
    ExpectNear(Vector3f::zAxis, axis, 1e-6f);
    EXPECT_NEAR(1.25f, angle, 1e-6f);
    QuaternionToAxisAngle(Quaternionf::identity(), &axis, &angle);
    // The identity has no axis of its own; x is reported so the caller still gets a unit vector.
    EXPECT_EQ(Vector3f::xAxis, axis);
    EXPECT_EQ(0.0f, angle);

    EXPECT_EQ(Quaternionf::identity(), AxisAngleToQuaternionSafe(Vector3f::zero, 1.0f));
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(Quaternionf(0, 0, 0, 0)));
    // Only the vector part is negated, with no division by the squared length, 30 here. The result
    // is a true inverse for unit quaternions alone.
    EXPECT_EQ(Quaternionf(-1, -2, -3, 4), Inverse(Quaternionf(1, 2, 3, 4)));

    Quaternionf a = AxisAngleToQuaternionSafe(Vector3f::xAxis, 0.1f);
    Quaternionf b = AxisAngleToQuaternionSafe(Vector3f::xAxis, 0.3f);
    // Lerp must flip the negated target first. Blending a with -b directly would nearly cancel,
    // leaving a short vector that points to a different rotation.
    ExpectSameRotation(AxisAngleToQuaternionSafe(Vector3f::xAxis, 0.2f), Lerp(a, -b, 0.5f), 1e-5f);
}

TEST(Quaternion, EquivalentEulerAnglesDescribeTheSameRotation)
{
    Quaternionf q = EulerToQuaternion(Vector3f(0.4f, 2.0f, -0.7f));
    dynamic_array<Vector3f> list = GetEquivalentEulerAngles(q);
    // One rotation has at least two Euler forms, (x, y, z) and (pi - x, y + pi, z + pi). The
    // ASSERT also guards the access to list[0].
    ASSERT_GE(list.size(), 2u);
    ExpectNear(QuaternionToEuler(q), list[0], 0.0f);
    for (size_t i = 0; i < list.size(); ++i)
        ExpectSameRotation(q, EulerToQuaternion(list[i]), 1e-5f);
}
