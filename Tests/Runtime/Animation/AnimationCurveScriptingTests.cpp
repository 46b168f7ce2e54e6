/*
 * Runs the script method AnimationCurveSamples.Keys and compares its one result string, whose
 * parts are separated by bars, so that key order, edits, wrap modes and the exceptions for bad
 * indices are all checked in a single call.
 */
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

namespace
{
using AnimationCurveScriptingTests = ScriptingRuntimeTest;

TEST_F(AnimationCurveScriptingTests, AScriptMadeCurveKeepsItsKeysSortedAndRefusesBadIndices)
{
    LoadedMonoManager();
    EXPECT_EQ("empty 0 0 0"
              " | sorted 0:0 1:10 2:20"
              " | add 1 -1 4"
              " | key 3 30 1 2"
              " | move 0 0:7 0.5:5 1:10 2:20 3:30" // within 1e-5 of the key at 1: the old time stays
              " | removed 0.5:5 1:10 2:20 3:30 slope 10"
              " | wrap 8 4"
              " | IndexOutOfRangeException GetKey | IndexOutOfRangeException GetKey"
              " | IndexOutOfRangeException RemoveKey | IndexOutOfRangeException MoveKey",
              CallStaticForString("AnimationCurveSamples", "Keys"));
}
} // namespace
