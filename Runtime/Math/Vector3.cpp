/*
 * Defines the constants of the three vector types and the larger Vector3f operations: building
 * orthonormal axes, stepping or turning towards a target, interpolating and robust normalising.
 * RotateTowards and Slerp both turn a unit vector through RotateAbout, then multiply the length
 * back in. When two directions are nearly opposite, OrthoNormalVectorFast supplies the rotation
 * axis that their cross product cannot. Nothing is kept between calls.
 */
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <limits>

// Constant-initialised (constexpr constructors), so other translation units may read them from
// their own static initialisers.
const float Vector2f::epsilon = 0.00001f;
const float Vector2f::infinity = std::numeric_limits<float>::infinity();
// Repeats the numeric_limits call because a const float cannot be read in a constant expression;
// going through infinity would lose the guaranteed constant initialisation.
const Vector2f Vector2f::infinityVec(std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity());
const Vector2f Vector2f::zero(0.0f, 0.0f);
const Vector2f Vector2f::one(1.0f, 1.0f);
const Vector2f Vector2f::xAxis(1.0f, 0.0f);
const Vector2f Vector2f::yAxis(0.0f, 1.0f);

const float Vector3f::epsilon = 0.00001f;
const float Vector3f::infinity = std::numeric_limits<float>::infinity();
const Vector3f Vector3f::infinityVec(std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity());
const Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
const Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
const Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
const Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
const Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);

const Vector4f Vector4f::zero(0.0f, 0.0f, 0.0f, 0.0f);
const Vector4f Vector4f::one(1.0f, 1.0f, 1.0f, 1.0f);

namespace
{
const float kEpsilon = 0.00001f;

// The callers pass a unit v and a unit axis, so they can scale the result directly to the wanted
// length.
Vector3f RotateAbout(const Vector3f& v, const Vector3f& axis, float radians)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, radians);
    return m.MultiplyVector3(v);
}
} // namespace

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    const float kOneOverSqrt2 = 0.70710677f;
    // Picks the pair of components whose squares sum to at least one half for a unit n, which
    // keeps the root well away from zero. (0, 0, 1) gives (0, -1, 0) and (1, 0, 0) gives (0, 1,
    // 0).
    if (Abs(n.z) > kOneOverSqrt2)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

// Keeps u's direction and bends v to fit: u = (2, 0, 0) and v = (3, 4, 0) become (1, 0, 0) and (0,
// 1, 0). A vanishing u becomes the x axis, and a v parallel to u is replaced by a perpendicular.
void OrthoNormalize(Vector3f* inU, Vector3f* inV)
{
    float mag = Magnitude(*inU);
    if (mag > kEpsilon)
        *inU /= mag;
    else
        *inU = Vector3f::xAxis;

    *inV -= *inU * Dot(*inU, *inV);
    mag = Magnitude(*inV);
    if (mag < kEpsilon)
        *inV = OrthoNormalVectorFast(*inU);
    else
        *inV /= mag;
}

void OrthoNormalize(Vector3f* inU, Vector3f* inV, Vector3f* inW)
{
    float mag = Magnitude(*inU);
    if (mag > kEpsilon)
        *inU /= mag;
    else
        *inU = Vector3f::xAxis;

    *inV -= *inU * Dot(*inU, *inV);
    mag = Magnitude(*inV);
    if (mag > kEpsilon)
        *inV /= mag;
    else
        *inV = OrthoNormalVectorFast(*inU);

    // Both projections are taken from w as it was passed in.
    float dot0 = Dot(*inU, *inW);
    float dot1 = Dot(*inV, *inW);
    *inW -= *inU * dot0 + *inV * dot1;
    // A w with enough left over keeps its own side, so the result may have either handedness; only
    // the fallback is tied to Cross(u, v).
    mag = Magnitude(*inW);
    if (mag > kEpsilon)
        *inW /= mag;
    else
        *inW = Cross(*inU, *inV);
}

// Needs three independent vectors: a zero u turns into NaN and spreads to v and w through the dot
// products.
void OrthoNormalizeFast(Vector3f* inU, Vector3f* inV, Vector3f* inW)
{
    *inU = Normalize(*inU);
    *inV -= *inU * Dot(*inU, *inV);
    *inV = Normalize(*inV);
    float dot0 = Dot(*inU, *inW);
    float dot1 = Dot(*inV, *inW);
    *inW -= *inU * dot0 + *inV * dot1;
    *inW = Normalize(*inW);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta)
{
    Vector3f delta = target - current;
    float sqrDelta = SqrMagnitude(delta);
    // Squares are compared first so that the root is taken only when the target is out of reach.
    // From the origin to (10, 0, 0) with maxDelta 3, 100 > 9 and the result is (3, 0, 0).
    if (sqrDelta > maxDelta * maxDelta)
    {
        float mag = std::sqrt(sqrDelta);
        if (mag > kEpsilon)
            return current + delta / mag * maxDelta;
        return current;
    }
    return target;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                       float maxMagnitudeDelta)
{
    float lc = Magnitude(current);
    float lt = Magnitude(target);
    if (lc > kEpsilon && lt > kEpsilon)
    {
        Vector3f u = current / lc;
        Vector3f v = target / lt;
        float c = Dot(u, v);
        // Nearly equal directions give a cross product too short for a stable axis, so they drop
        // to the length-only step below.
        if (c <= 0.99999f)
        {
            Vector3f r;
            if (c < -0.99999f)
            {
                r = RotateAbout(u, OrthoNormalVectorFast(u), maxRadiansDelta);
            }
            else
            {
                float angle = std::acos(c);
                // Capping at the angle between the vectors stops the turn on the target direction.
                r = RotateAbout(u, Normalize(Cross(u, v)), FloatMin(angle, maxRadiansDelta));
            }
            // The length moves without overshoot: 2 towards 5 with a limit of 1 gives 3, and 2
            // towards 1 with a limit of 3 gives 1.
            float l = lt > lc ? lc + FloatMin(maxMagnitudeDelta, lt - lc)
                              : lc - FloatMin(maxMagnitudeDelta, lc - lt);
            return r * l;
        }
    }

    // Degenerate: a zero length or the same direction moves the length only.
    Vector3f delta = target - current;
    float sqrDelta = SqrMagnitude(delta);
    if (sqrDelta <= maxMagnitudeDelta * maxMagnitudeDelta)
        return target;
    float mag = std::sqrt(sqrDelta);
    if (mag > kEpsilon)
        return current + delta / mag * maxMagnitudeDelta;
    return current;
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < kEpsilon || lb < kEpsilon)
        return a * (1.0f - t) + b * t;

    float c = Dot(a, b) / (la * lb);
    // For almost parallel vectors the linear blend is close to the arc and needs no axis.
    if (c > 0.99999f)
        return a * (1.0f - t) + b * t;

    // Lengths blend separately from direction: a = (1, 0, 0), b = (0, 3, 0), t = 0.5 gives length
    // 2 at 45 degrees.
    float l = (1.0f - t) * la + t * lb;
    Vector3f u = a / la;
    if (c < -0.99999f)
        return RotateAbout(u, OrthoNormalVectorFast(u), t * kPI) * l;
    return RotateAbout(u, Normalize(Cross(a, b)), t * std::acos(c)) * l;
}

Vector3f NormalizeRobust(const Vector3f& a, float& scale, float& largest)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = Abs(a[i]) <= 0.00001f ? 0.0f : a[i];

    // Ties go to the lower axis.
    int k = 0;
    if (Abs(c[1]) > Abs(c[k]))
        k = 1;
    if (Abs(c[2]) > Abs(c[k]))
        k = 2;

    float m = Abs(c[k]);
    // Scale 0 with largest 1 lets the overload below divide and report an inverse length of 0 for
    // the zero vector.
    if (m == 0.0f)
    {
        scale = 0.0f;
        largest = 1.0f;
        return Vector3f::yAxis;
    }

    int i1 = (k + 1) % 3;
    int i2 = (k + 2) % 3;
    // Dividing by the largest component keeps both ratios within 1, so the squares cannot
    // overflow. (3, 0, 4) has m = 4 and ratios 0.75 and 0, hence scale 0.8 and result (0.6, 0,
    // 0.8).
    double r1 = (double)c[i1] / (double)m;
    double r2 = (double)c[i2] / (double)m;
    scale = (float)(1.0 / std::sqrt(r1 * r1 + r2 * r2 + 1.0));
    largest = m;

    Vector3f result;
    result[k] = c[k] < 0.0f ? -Abs(scale) : Abs(scale);
    result[i1] = (c[i1] / m) * scale;
    result[i2] = (c[i2] / m) * scale;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& a, float& invOriginalLength)
{
    float scale, largest;
    Vector3f result = NormalizeRobust(a, scale, largest);
    // For (3, 0, 4) this is 0.8 / 4 = 0.2, the inverse of length 5.
    invOriginalLength = scale / largest;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& a)
{
    float scale, largest;
    return NormalizeRobust(a, scale, largest);
}
