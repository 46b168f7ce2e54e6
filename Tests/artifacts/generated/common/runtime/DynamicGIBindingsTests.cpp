#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

namespace
{
class DynamicGIBindingsTest : public ScriptComponentTest
{
};

// Without the realtime GI runtime the calls do nothing and read as false; with it the flag
// sticks and a missing renderer raises.
TEST_F(DynamicGIBindingsTest, CallsReachTheRuntimeAndTheOverlayManagerOnlyWhenTheyExist)
{
    const bool hadRuntime = EnlightenRuntimeManager::IsAvailable();
    if (hadRuntime)
        EnlightenRuntimeManager::CleanupClass();
    const bool overlays = OverlayManager::IsAvailable();
    const std::string without = CallStaticForString("DynamicGISamples", "Calls");
    EXPECT_EQ(overlays ? "sync False raised no cycle True paused False tex 1 scale 1"
                       : "sync False raised no cycle False paused False tex 0 scale 1",
              without);

    EnlightenRuntimeManager::InitializeClass();
    const std::string with = CallStaticForString("DynamicGISamples", "Calls");
    EXPECT_EQ(overlays ? "sync True raised yes cycle True paused False tex 1 scale 1"
                       : "sync True raised yes cycle False paused False tex 0 scale 1",
              with);
    if (!hadRuntime)
        EnlightenRuntimeManager::CleanupClass();
}
} // namespace
