#include "Runtime/Math/Random.h"

#include <ctime>

// 0x34000001: the float nearest 1/8388607, so that 0x7FFFFF maps to exactly 1.
const float Rand::kInvMantissaMax = 0x1.000002p-23f;

// Seeded once at program start; scripts may reseed it.
static Rand s_ScriptingRand((UInt32)time(nullptr));

Rand& GetScriptingRand()
{
    return s_ScriptingRand;
}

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
        UInt32 range = (UInt32)max - (UInt32)min;
        return (int)((UInt32)min + r.Get() % range);
    }
    if (max < min)
    {
        UInt32 range = (UInt32)min - (UInt32)max;
        return (int)((UInt32)min - r.Get() % range);
    }
    return min;
}
