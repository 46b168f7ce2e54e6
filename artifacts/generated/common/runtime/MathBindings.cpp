// The math calls of the managed value types and Mathf: plain values in and out, no engine object,
// no exception. Scripts see the results bit for bit, so the clamps, tolerances and fallbacks are
// the calls' own.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/TerrainBindingHooks.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <xmmintrin.h>

namespace
{
// One threshold serves two tests: the axis length in HalfAngleAxis and the angle in radians in
// Internal_ToAxisAngleRad. A new value moves both cut-offs, and with them results that scripts
// see.
const float kAxisEpsilon = 0.000001f;

// A NaN passes through, since both comparisons are false and t itself is returned; 1.5 gives 1 and
// -0.2 gives 0.
inline float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// (axis * sin(h) / |axis|, cos(h)), the identity for an axis of (nearly) no length.
Quaternionf HalfAngleAxis(const Vector3f& axis, float halfAngle)
{
    const float length = Magnitude(axis);
    // Asked as greater-than, so a NaN length fails the test too and ends in the identity.
    if (length > kAxisEpsilon)
    {
        // The product is formed before the division, and swapping the two can change the last
        // bits. For axis (0, 2, 0) and half angle pi/4, 2 * 0.7071 / 2 gives y = 0.7071 with w =
        // 0.7071, a quarter turn about y whatever the axis length.
        const Vector3f v = axis * std::sin(halfAngle) / length;
        return Quaternionf(v.x, v.y, v.z, std::cos(halfAngle));
    }
    return Quaternionf::identity();
}

// The identity below the vector tolerance, else the unit quaternion.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // The test keeps a zero length out of the division, so an all-zero quaternion, as a
    // default-initialised struct holds, counts as no rotation in both conversions that call this.
    return length < Vector3f::epsilon ? Quaternionf::identity() : q / length;
}

Vector3f Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    // With t clamped first, a script cannot extrapolate past a or b.
    return Slerp(a, b, Clamp01(t));
}
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    // The vectors are input and output at once: the results overwrite them through the same
    // pointers.
    OrthoNormalize(a, b);
}
void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    // The number of arguments alone picks the overload.
    OrthoNormalize(a, b, c);
}
Vector3f Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f& current, const Vector3f& target,
                                                    float maxRadiansDelta, float maxMagnitudeDelta)
{
    // Neither limit is clamped or checked here, so a negative one reaches the engine function as
    // given.
    return RotateTowards(current, target, maxRadiansDelta, maxMagnitudeDelta);
}

// Degrees: h = angle / 360 * 2 * pi * 0.5, written as the call always computed it.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis)
{
    // For 90 degrees: 90 / 360 = 0.25, * 2 = 0.5, * pi = 1.5708, * 0.5 = 0.7854, the half angle in
    // radians. The steps run left to right, and folding the constants into one factor could round
    // differently.
    return HalfAngleAxis(axis, angle / 360.0f * 2.0f * 3.1415927f * 0.5f);
}
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f& from, const Vector3f& to)
{
    return FromToQuaternionSafe(from, to);
}
// The builder's rotation; else, for a usable forward, the rotation from +z to it (up ignored).
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf q = Quaternionf::identity();
    // When the builder returns false, whatever it left in q is not used: the fallback below either
    // rebuilds q from a matrix or returns a fresh identity.
    if (LookRotationToQuaternion(forward, up, &q))
        return q;
    const float length = Magnitude(forward);
    if (length > Vector3f::epsilon)
    {
        // Forward is divided by its length so that both ends of the rotation are unit vectors. A
        // forward of (0, 3, 0) becomes (0, 1, 0), and the result turns +z onto +y.
        Matrix3x3f m;
        m.SetFromToRotation(Vector3f::zAxis, forward / length);
        MatrixToQuaternion(m, q);
        return q;
    }
    // Logged rather than raised, so a script that passes a zero forward carries on with the
    // identity.
    LogString("Look rotation viewing vector is zero");
    return Quaternionf::identity();
}
// The managed wrappers take quaternions by value and hand over the copies they have just stored,
// a float or an 8-byte half at a time. The interpolations read a quaternion as one 16-byte load,
// which cannot be forwarded from narrower stores and waits for them to reach the cache; read a
// float at a time (each forwarded from its store) and stored whole, the copy is what they load.
inline Quaternionf MathBindingsCopyOfManagedQuaternion(const Quaternionf& q)
{
    // Each single load fills the lowest lane and zeroes the rest, so interleaving two of them
    // gives (x, y, 0, 0); the next line gives (z, w, 0, 0) in the same way.
    const __m128 xy = _mm_unpacklo_ps(_mm_load_ss(&q.x), _mm_load_ss(&q.y));
    const __m128 zw = _mm_unpacklo_ps(_mm_load_ss(&q.z), _mm_load_ss(&q.w));
    Quaternionf copy;
    // Joins the two low halves into (x, y, z, w) and writes 16 bytes from copy.x on, which relies
    // on the four floats lying next to each other in that order. The unaligned store asks nothing
    // of the local's address.
    _mm_storeu_ps(&copy.x, _mm_movelh_ps(xy, zw));
    return copy;
}
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf from = MathBindingsCopyOfManagedQuaternion(a), to = MathBindingsCopyOfManagedQuaternion(b);
    // A t of 1.2 acts as 1 here, while UnclampedSlerp hands 1.2 on unchanged; that is the whole
    // difference between the two calls.
    return Slerp(from, to, Clamp01(t));
}
// Shortest arc: b flips when the 4D dot is negative; then normalised.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf from = MathBindingsCopyOfManagedQuaternion(a), to = MathBindingsCopyOfManagedQuaternion(b);
    return Lerp(from, to, Clamp01(t));
}
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf from = MathBindingsCopyOfManagedQuaternion(a), to = MathBindingsCopyOfManagedQuaternion(b);
    return Slerp(from, to, t);
}
// The conjugate, neither normalised nor divided by the squared length.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf& q)
{
    // For a unit quaternion this is the inverse. At length 2 the product of q and its conjugate
    // has w = 4, so callers that need the identity back must pass a normalised one.
    return Conjugate(q);
}
Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& q)
{
    // Normalised first, so a scaled quaternion gives the same angles as its unit form.
    return QuaternionToEuler(NormalizedOrIdentity(q));
}
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler)
{
    return EulerToQuaternion(euler);
}
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf& q, Vector3f* axis, float* angle)
{
    // The lines below need unit length: only then is w the cosine of half the angle and sqrt(1 - w
    // * w) the length of (x, y, z). For (0, 0.7071, 0, 0.7071) the angle is 2 * acos(0.7071) =
    // 1.5708 and the axis 0.7071 / 0.7071 = 1 along y.
    const Quaternionf n = NormalizedOrIdentity(q);
    *angle = 2.0f * std::acos(n.w);
    // Near a zero angle the vector part and the root both shrink to nothing and the quotient would
    // be meaningless, so x stands in as the axis.
    if (std::fabs(*angle) <= kAxisEpsilon)
        *axis = Vector3f::xAxis;
    else
        *axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}
// Radians.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(const Vector3f& axis, float angle)
{
    // HalfAngleAxis takes the half angle; unlike AngleAxis there is no conversion from degrees.
    return HalfAngleAxis(axis, angle * 0.5f);
}

// A singular matrix comes back as zeros.
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f& m)
{
    Matrix4x4f result;
    // The success flag is dropped here, so a script can recognise a singular input only by the
    // zero matrix.
    InvertMatrix4x4_Full(m.GetPtr(), result.GetPtr());
    return result;
}
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f& m)
{
    // Transpose works in place, so it runs on a copy and the caller's matrix stays as it was.
    Matrix4x4f copy = m;
    copy.Transpose();
    return copy;
}
bool Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f& m, Matrix4x4f* result)
{
    // The same routine as in Inverse, but its flag goes back to the script, which need not compare
    // the result with zeros.
    return InvertMatrix4x4_Full(m.GetPtr(), result->GetPtr());
}
bool Matrix4x4_Get_Custom_PropIsIdentity(const Matrix4x4f* self)
{
    // Compared within a tolerance, so a matrix off by a small rounding error still counts as the
    // identity.
    return self->IsIdentity(Vector3f::epsilon);
}
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f& position, const Quaternionf& rotation,
                                             const Vector3f& scale)
{
    Matrix4x4f m;
    // The rotation is passed on as given, without the normalising that the Euler and axis-angle
    // conversions do.
    m.SetTRS(position, rotation, scale);
    return m;
}
Matrix4x4f Matrix4x4_CUSTOM_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f m;
    // Six floats in a row: a swapped pair would compile without a word, so keep the order equal to
    // the managed declaration.
    m.SetOrtho(left, right, bottom, top, zNear, zFar);
    return m;
}
Matrix4x4f Matrix4x4_CUSTOM_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, zNear, zFar);
    return m;
}

// The managed Bounds is read in place as an AABB. The assert at the end of the namespace holds the
// size at 24 bytes but not the order of the fields.
bool Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB& bounds, const Vector3f& point)
{
    return bounds.IsInside(point);
}
float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB& bounds, const Vector3f& point)
{
    // The helper takes the point first, the reverse of this call's own order.
    return CalculateSqrDistance(point, bounds);
}
bool Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const Ray& ray, const AABB& bounds, float* distance)
{
    // Only the intersection test writes distance; nothing is preset here for a miss.
    return IntersectRayAABB(ray, bounds, distance);
}
Vector3f Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint(const AABB& bounds, const Vector3f& point)
{
    Vector3f closest(0.0f, 0.0f, 0.0f);
    // Wanted only by the helper's signature; the script gets its squared distance from the call
    // above.
    float sqrDistance;
    CalculateClosestPoint(point, bounds, closest, sqrDistance);
    return closest;
}

// Unsigned throughout: 0 gives 0, and negative inputs wrap as the script's bits do.
UInt32 NextPowerOfTwo(UInt32 n)
{
    // Taking one off first lets an exact power map to itself: 8 becomes 7, fills to 7 and returns
    // to 8. Without it 8 would give 16.
    UInt32 x = n - 1;
    // The five shifts copy the highest set bit into all lower ones: 5 - 1 = 100b becomes 111b, and
    // adding one gives 8.
    x |= x >> 16;
    x |= x >> 8;
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    // Inputs above 2^30 up to 2^31 give 0x80000000, which the int callers return as -2147483648.
    // Above 2^31, as for -1, x is all ones and the sum wraps to 0.
    return x + 1;
}
int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    const UInt32 n = (UInt32)value;
    const UInt32 next = NextPowerOfTwo(n);
    // For an exact power, next equals n, so the distance upwards is 0 and n itself wins.
    const UInt32 previous = next >> 1;
    // A tie goes to the larger power.
    return (int)(n - previous < next - n ? previous : next);
}
float Mathf_CUSTOM_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}
float Mathf_CUSTOM_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}
bool Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    const UInt32 n = (UInt32)value;
    // Clearing the lowest set bit leaves nothing when there was at most one: 16 & 15 is 0, 12 & 11
    // is 8. So 0 passes as a power, and so does -2147483648 with its single bit.
    return (n & (n - 1)) == 0;
}
int Mathf_CUSTOM_NextPowerOfTwo(int value)
{
    return (int)NextPowerOfTwo((UInt32)value);
}
float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // The noise comes through a hook that may not be set. Noise then counts as 0, and the call
    // returns the constant 0.69 / 1.483, about 0.465, rather than 0.
    const float noise = g_TerrainBindingHooks.perlinNoise != nullptr ? g_TerrainBindingHooks.perlinNoise(x, y) : 0.0f;
    // Maps -0.69 to 0 and 0.793 to 1. Nothing clamps the result, so noise beyond those values
    // leaves the 0 to 1 range.
    return (noise + 0.69f) / 1.483f;
}
UInt16 Mathf_CUSTOM_FloatToHalf(float value)
{
    // The integer carries the bits of the half, not a rounded number: 1.0 becomes 0x3C00.
    // HalfToFloat reads the same bits back.
    return g_FloatToHalf.Convert(value);
}
float Mathf_CUSTOM_HalfToFloat(UInt16 value)
{
    return HalfToFloat(value);
}

// Paired with s_Math_IcallFuncs by position alone, so a call is added or removed at the same place
// in both tables.
const char* const s_Math_IcallNames[] = {
    "OrvexEngine.Vector3::INTERNAL_CALL_Slerp",
    "OrvexEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2",
    "OrvexEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3",
    "OrvexEngine.Vector3::INTERNAL_CALL_RotateTowards",
    "OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis",
    "OrvexEngine.Quaternion::INTERNAL_CALL_FromToRotation",
    "OrvexEngine.Quaternion::INTERNAL_CALL_LookRotation",
    "OrvexEngine.Quaternion::INTERNAL_CALL_Slerp",
    "OrvexEngine.Quaternion::INTERNAL_CALL_Lerp",
    "OrvexEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp",
    "OrvexEngine.Quaternion::INTERNAL_CALL_Inverse",
    "OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
    "OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
    "OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad",
    "OrvexEngine.Quaternion::INTERNAL_CALL_AxisAngle",
    "OrvexEngine.Matrix4x4::INTERNAL_CALL_Inverse",
    "OrvexEngine.Matrix4x4::INTERNAL_CALL_Transpose",
    "OrvexEngine.Matrix4x4::INTERNAL_CALL_Invert",
    "OrvexEngine.Matrix4x4::get_isIdentity",
    "OrvexEngine.Matrix4x4::INTERNAL_CALL_TRS",
    "OrvexEngine.Matrix4x4::Ortho",
    "OrvexEngine.Matrix4x4::Perspective",
    "OrvexEngine.Bounds::INTERNAL_CALL_Internal_Contains",
    "OrvexEngine.Bounds::INTERNAL_CALL_Internal_SqrDistance",
    "OrvexEngine.Bounds::INTERNAL_CALL_Internal_IntersectRay",
    "OrvexEngine.Bounds::INTERNAL_CALL_Internal_GetClosestPoint",
    "OrvexEngine.Mathf::ClosestPowerOfTwo",
    "OrvexEngine.Mathf::GammaToLinearSpace",
    "OrvexEngine.Mathf::LinearToGammaSpace",
    "OrvexEngine.Mathf::IsPowerOfTwo",
    "OrvexEngine.Mathf::NextPowerOfTwo",
    "OrvexEngine.Mathf::PerlinNoise",
    "OrvexEngine.Mathf::FloatToHalf",
    "OrvexEngine.Mathf::HalfToFloat",
    nullptr,
};

// The casts erase the signatures, so the compiler cannot notice a function whose parameters differ
// from its managed declaration.
const void* const s_Math_IcallFuncs[] = {
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Slerp,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3,
    (const void*)&Vector3_CUSTOM_INTERNAL_CALL_RotateTowards,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_LookRotation,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Slerp,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Lerp,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_UnclampedSlerp,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Inverse,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad,
    (const void*)&Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_Invert,
    (const void*)&Matrix4x4_Get_Custom_PropIsIdentity,
    (const void*)&Matrix4x4_CUSTOM_INTERNAL_CALL_TRS,
    (const void*)&Matrix4x4_CUSTOM_Ortho,
    (const void*)&Matrix4x4_CUSTOM_Perspective,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay,
    (const void*)&Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint,
    (const void*)&Mathf_CUSTOM_ClosestPowerOfTwo,
    (const void*)&Mathf_CUSTOM_GammaToLinearSpace,
    (const void*)&Mathf_CUSTOM_LinearToGammaSpace,
    (const void*)&Mathf_CUSTOM_IsPowerOfTwo,
    (const void*)&Mathf_CUSTOM_NextPowerOfTwo,
    (const void*)&Mathf_CUSTOM_PerlinNoise,
    (const void*)&Mathf_CUSTOM_FloatToHalf,
    (const void*)&Mathf_CUSTOM_HalfToFloat,
};
// Catches an entry missing from one table, not two entries swapped.
static_assert(sizeof(s_Math_IcallNames) / sizeof(s_Math_IcallNames[0]) ==
                  sizeof(s_Math_IcallFuncs) / sizeof(s_Math_IcallFuncs[0]) + 1,
              "one function per name, then the null name");
// Catches a pair dropped from both tables at once, which the comparison above would let through.
static_assert(sizeof(s_Math_IcallFuncs) / sizeof(s_Math_IcallFuncs[0]) == 34, "the math table has 34 calls");
// The managed types cross by value with these layouts.
static_assert(sizeof(AABB) == 24 && sizeof(Ray) == 24 && sizeof(Matrix4x4f) == 64, "managed math layouts");
} // namespace

void ExportMath()
{
    // The count comes from the function table, so the closing null name is not part of it.
    RegisterInternalCalls(s_Math_IcallNames, s_Math_IcallFuncs,
                          sizeof(s_Math_IcallFuncs) / sizeof(s_Math_IcallFuncs[0]));
}
