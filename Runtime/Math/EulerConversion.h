#pragma once

// The Euler angles of a rotation from the elements of its matrix that the conversion reads. The
// matrix and the quaternion conversions share it, so that a quaternion's angles need no whole
// matrix and both give the same bits.

#include "Runtime/Math/ArcTrigonometry.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>

// Into [-0.0001, 2pi - 0.0001] by adding or subtracting one turn; selects rather than branches,
// since the sign follows the data.
inline float WrapEulerAngle(float a)
{
    const float kTwoPIf = 6.2831855f;
    const float kUpper = 6.2830853f; // 2pi - 0.0001
    const float up = a + kTwoPIf;
    const float down = a - kTwoPIf;
    return a < -0.0001f ? up : (a > kUpper ? down : a);
}

// rRC is the element in row R, column C. False at gimbal lock (x at +-90 degrees), where only the
// sum or difference of y and z is determined and all of it goes into y.
inline bool RotationElementsToEuler(float r00, float r01, float r02, float r10, float r11, float r12,
                                    float r22, Vector3f& v)
{
    if (r12 < 0.999f)
    {
        if (r12 > -0.999f)
        {
            // asin lies in [-pi/2, pi/2]: only the lower bound can wrap.
            const float x = ArcSinef(-r12);
            v.x = x < -0.0001f ? x + 6.2831855f : x;
            v.y = WrapEulerAngle(ArcTangent2f(r02, r22));
            v.z = WrapEulerAngle(ArcTangent2f(r10, r11));
            return true;
        }
        v.x = kPI * 0.5f;
        v.y = WrapEulerAngle(ArcTangent2f(r01, r00));
        v.z = 0.0f;
        return false;
    }
    // x is -90 degrees, stored wrapped as 3pi/2.
    v.x = 4.712389f;
    v.y = WrapEulerAngle(ArcTangent2f(-r01, r00));
    v.z = 0.0f;
    return false;
}
