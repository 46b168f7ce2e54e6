// The random calls: every draw comes from the one generator the scripts share.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// The signed result keeps the bit pattern of a 32-bit seed, so a seed above 2147483647 reads as a
// negative number in scripts.
int Random_Get_Custom_PropSeed()
{
    return (int)gScriptingRand.GetSeed();
}
void Random_Set_Custom_PropSeed(int value)
{
    // The cast wraps modulo 2^32, so a negative seed is accepted: -1 is passed on as 4294967295.
    // Reseeding moves the sequence of every other draw here, since they share this generator.
    gScriptingRand.SetSeed((UInt32)value);
}
float Random_CUSTOM_Range(float min, float max)
{
    // The bounds go on in the order given; swapped or equal bounds are left to RangedRandom.
    return RangedRandom(gScriptingRand, min, max);
}
int Random_CUSTOM_RandomRangeInt(int min, int max)
{
    // The integer form is registered under a name of its own, because the registered names carry
    // no parameter list to tell it from Range.
    return RangedRandomInt(gScriptingRand, min, max);
}
float Random_Get_Custom_PropValue()
{
    return gScriptingRand.GetFloat();
}
Vector3f Random_Get_Custom_PropInsideUnitSphere()
{
    return RandomPointInsideUnitSphere(gScriptingRand);
}
void Random_CUSTOM_GetRandomUnitCircle(Vector2f& output)
{
    // This draw comes back through the caller's reference, while the others return by value; the
    // managed declaration has to match.
    output = RandomPointInsideUnitCircle(gScriptingRand);
}
Vector3f Random_Get_Custom_PropOnUnitSphere()
{
    return RandomUnitVector(gScriptingRand);
}
Quaternionf Random_Get_Custom_PropRotation()
{
    return RandomQuaternion(gScriptingRand);
}
Quaternionf Random_Get_Custom_PropRotationUniform()
{
    return RandomQuaternionUniformDistribution(gScriptingRand);
}
} // namespace

void ExportOrvexEngineRandom()
{
    // The cast to const void* drops the signature, so the compiler cannot notice a parameter list
    // that differs from the managed declaration.
    RegisterInternalCall("OrvexEngine.Random::get_seed", (const void*)&Random_Get_Custom_PropSeed);
    RegisterInternalCall("OrvexEngine.Random::set_seed", (const void*)&Random_Set_Custom_PropSeed);
    RegisterInternalCall("OrvexEngine.Random::Range", (const void*)&Random_CUSTOM_Range);
    RegisterInternalCall("OrvexEngine.Random::RandomRangeInt", (const void*)&Random_CUSTOM_RandomRangeInt);
    RegisterInternalCall("OrvexEngine.Random::get_value", (const void*)&Random_Get_Custom_PropValue);
    RegisterInternalCall("OrvexEngine.Random::get_insideUnitSphere",
                         (const void*)&Random_Get_Custom_PropInsideUnitSphere);
    RegisterInternalCall("OrvexEngine.Random::GetRandomUnitCircle",
                         (const void*)&Random_CUSTOM_GetRandomUnitCircle);
    RegisterInternalCall("OrvexEngine.Random::get_onUnitSphere",
                         (const void*)&Random_Get_Custom_PropOnUnitSphere);
    RegisterInternalCall("OrvexEngine.Random::get_rotation", (const void*)&Random_Get_Custom_PropRotation);
    RegisterInternalCall("OrvexEngine.Random::get_rotationUniform",
                         (const void*)&Random_Get_Custom_PropRotationUniform);
}
