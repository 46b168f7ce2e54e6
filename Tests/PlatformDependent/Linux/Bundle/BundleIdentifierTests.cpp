/*
 * Checks the main bundle identifier, so the test binary must be named FoundationTests.
 */
#include "PlatformDependent/Linux/Bundle/BundleIdentifier.h"

#include <gtest/gtest.h>

TEST(BundleIdentifier, IsTheExecutablesBaseName)
{
    EXPECT_EQ("FoundationTests", GetMainBundleIdentifier());
}
