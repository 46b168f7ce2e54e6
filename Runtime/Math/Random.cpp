/*
 * Turns raw generator draws into ranged numbers, directions, points and rotations. Results depend
 * on the generator's state and on the order of draws, so reordering or adding a draw changes what
 * a given seed produces.
 */
#include "Runtime/Math/Random.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <ctime>

static const float kTwoPi = 6.28318530717958647692f;

// 0x34000001: the float nearest 1/8388607, so that 0x7FFFFF maps to exactly 1.
const float Rand::kInvMantissaMax = 0x1.000002p-23f;

// Seeded once at program start; scripts may reseed it.
Rand gScriptingRand((UInt32)time(nullptr));

// The mix of min and max by one draw u: u * min + (1 - u) * max.
float RangedRandom(Rand& r, float min, float max)
{
    float t = r.GetFloat();
    return t * min + (1.0f - t) * max;
}

int RangedRandomInt(Rand& r, int min, int max)
{
    // Unsigned remainders: the range may exceed INT_MAX.
    if (min < max)
    {
        // max is excluded: -2 and 3 give a range of 5 and results -2 to 2.
        UInt32 range = (UInt32)max - (UInt32)min;
        return (int)((UInt32)min + r.Get() % range);
    }
    if (max < min)
    {
        // Reversed bounds count down from min, still excluding max: 5 and 2 give 5, 4 or 3. Equal
        // bounds return without taking a draw.
        UInt32 range = (UInt32)min - (UInt32)max;
        return (int)((UInt32)min - r.Get() % range);
    }
    return min;
}

Vector3f RandomUnitVector(Rand& r)
{
    // Equal height bands of a sphere have equal area, so a uniform z with a uniform angle covers
    // the surface evenly.
    float z = RangedRandom(r, -1.0f, 1.0f);
    float a = RangedRandom(r, 0.0f, kTwoPi);
    float s = sqrtf(1.0f - z * z);
    return Vector3f(cosf(a) * s, sinf(a) * s, z);
}

Vector3f RandomPointInsideUnitSphere(Rand& r)
{
    float z = RangedRandom(r, -1.0f, 1.0f);
    float a = RangedRandom(r, 0.0f, kTwoPi);
    float s = sqrtf(1.0f - z * z);
    // Volume grows with the cube of the radius, hence the cube root: a draw of 0.125 gives radius
    // 0.5.
    float radius = powf(r.GetFloat(), 0.33333334f);
    return Vector3f(cosf(a) * s * radius, sinf(a) * s * radius, z * radius);
}

Vector2f RandomPointInsideUnitCircle(Rand& r)
{
    float a = RangedRandom(r, 0.0f, kTwoPi);
    // Area grows with the square of the radius, hence the square root: a draw of 0.75 gives radius
    // 0.5.
    float radius = sqrtf(1.0f - r.GetFloat());
    return Vector2f(radius * cosf(a), radius * sinf(a));
}

Quaternionf RandomQuaternion(Rand& r)
{
    // Separate statements fix the draw order, which C++ leaves open for constructor arguments.
    float x = RangedRandom(r, -1.0f, 1.0f);
    float y = RangedRandom(r, -1.0f, 1.0f);
    float z = RangedRandom(r, -1.0f, 1.0f);
    float w = RangedRandom(r, -1.0f, 1.0f);
    Quaternionf q(x, y, z, w);
    float length = Magnitude(q);
    if (length < Vector3f::epsilon)
        return Quaternionf::identity();
    q /= length;
    return q.w < 0.0f ? -q : q;
}

Quaternionf RandomQuaternionUniformDistribution(Rand& r)
{
    float u = 1.0f - r.GetFloat();
    float a2 = RangedRandom(r, 0.0f, kTwoPi);
    float a1 = RangedRandom(r, 0.0f, kTwoPi);
    float s1 = sqrtf(1.0f - u);
    float s2 = sqrtf(u);
    // The squares sum to (1 - u) + u = 1, so no normalising is needed.
    Quaternionf q(s1 * sinf(a2), s1 * cosf(a2), s2 * sinf(a1), s2 * cosf(a1));
    return q.w < 0.0f ? -q : q;
}
