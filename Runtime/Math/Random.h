#pragma once

#include "Runtime/Utilities/Types.h"

struct Vector2f;
struct Vector3f;
struct Quaternionf;

// The scripts' pseudo-random generator: xorshift128 over four 32-bit words.
class Rand
{
  public:
    explicit Rand(UInt32 seed = 0) { SetSeed(seed); }

    // x = seed, each further word = 1812433253 * previous + 1 (32-bit wrap-around).
    void SetSeed(UInt32 seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    // The seed read-back answers the first state word.
    UInt32 GetSeed() const { return x; }

    UInt32 Get()
    {
        UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // Uniform in [0, 1], both ends included: 23 random bits times the float nearest 1/8388607.
    float GetFloat() { return GetFloatFromInt(Get()); }
    // The float of a draw already taken.
    static float GetFloatFromInt(UInt32 draw) { return (float)(draw & 0x007FFFFFu) * kInvMantissaMax; }

    UInt32 x, y, z, w;

  private:
    static const float kInvMantissaMax; // bit pattern 0x34000001
};

// The generator shared by game scripts, seeded at program start with the calendar time.
extern Rand gScriptingRand;

// Distributions the scripting API draws; each consumes draws in a fixed order.
float RangedRandom(Rand& r, float min, float max);
int RangedRandomInt(Rand& r, int min, int max);
Vector3f RandomUnitVector(Rand& r);
Vector3f RandomPointInsideUnitSphere(Rand& r);
Vector2f RandomPointInsideUnitCircle(Rand& r);
// Four uniform components normalised (not uniform over rotations); w made non-negative.
Quaternionf RandomQuaternion(Rand& r);
// Uniform over rotations (Shoemake's method); w made non-negative.
Quaternionf RandomQuaternionUniformDistribution(Rand& r);
