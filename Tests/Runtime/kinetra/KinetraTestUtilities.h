/*
 * Compares two float4 values component by component within a tolerance, naming the failing
 * component.
 */
#pragma once

#include "Runtime/kinetra/math/Math.h"

#include <gtest/gtest.h>

#include <string>

namespace kinetra
{
namespace test
{
inline void ExpectNear(const math::float4& expected, const math::float4& actual, const std::string& what,
                       float tolerance = 1e-5f)
{
    // EXPECT_NEAR doesn't stop, so one call reports every mismatch.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " component " << i;
}
} // namespace test
} // namespace kinetra
