/*
 * Lists two Euler triples for one rotation, the converted one first and its mirror derived from
 * it.
 */
#include "Runtime/Math/EquivalentEulerAngles.h"

namespace
{
// Adds or subtracts a single turn, so a must lie within about one turn of the range.
float Wrap(float a)
{
    const float kTwoPIf = 6.2831855f;
    if (a < -0.0001f)
        return a + kTwoPIf;
    if (a > 6.2830853f)
        return a - kTwoPIf;
    return a;
}
} // namespace

dynamic_array<Vector3f> GetEquivalentEulerAngles(const Quaternionf& q)
{
    dynamic_array<Vector3f> result;
    Vector3f e = QuaternionToEuler(q);
    result.push_back(e);
    // Ry(y + pi) Rx(pi - x) Rz(z + pi) = Ry(y) Rx(x) Rz(z).
    result.push_back(Vector3f(Wrap(kPI - e.x), Wrap(e.y + kPI), Wrap(e.z + kPI)));
    return result;
}
