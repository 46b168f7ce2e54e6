/*
 * Compares two vectors component by component, each allowed to differ by at most eps.
 */
#pragma once

#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float eps)
{
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}
