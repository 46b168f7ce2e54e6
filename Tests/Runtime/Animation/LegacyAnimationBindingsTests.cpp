#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

namespace
{
using LegacyAnimationBindingsTests = ScriptingRuntimeTest;

TEST_F(LegacyAnimationBindingsTests, ScriptsPlaySampleAndTuneStatesThroughTheirProxies)
{
    LoadedMonoManager();
    EXPECT_EQ("clips 2 states 2"
              " | same True missing True"
              " | play True True True True"
              " | x 0.5"
              " | time 1 length 2 nspeed 1 speed 0.5"
              " | 3 Additive 0.5 Stroll True"
              " | Stroll,Run,"
              " | queued Run - Queued Clone"
              " | OrvexException Animation State out of bounds! | OrvexException Animation State out of bounds!"
              " | culling 1 1 True 0"
              " | bounds (0.0, 0.0, 0.0) (0.0, 0.0, 0.0)"
              " | removed 1 NullReferenceException GetRef NullReferenceException GetRef"
              " | NullReferenceException ",
              CallStaticForString("LegacyAnimationSamples", "Component"));
}

TEST_F(LegacyAnimationBindingsTests, SamplingAClipPosesTheGameObjectAndNeedsOne)
{
    LoadedMonoManager();
    EXPECT_EQ("x 1.5 | NullReferenceException ", CallStaticForString("LegacyAnimationSamples", "Sample"));
}
} // namespace
