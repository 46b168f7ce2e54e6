/*
 * Calls GUISamples methods against a GUI state created anew for each test and compares the text
 * they return, with one direct look at the native state to confirm that a managed write arrived.
 */
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

namespace
{
class GUIBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the GUI state is created and
        // cleaned up while the scripting runtime is there.
        ScriptingRuntimeTest::SetUp();
        InitGUIState();
        LoadedMonoManager();
    }
    void TearDown() override
    {
        CleanupGUIState();
        ScriptingRuntimeTest::TearDown();
    }
};

TEST_F(GUIBindingsTest, GUIAndUtilityCallsReachTheGUIState)
{
    EXPECT_EQ("1 True", CallStaticForString("GUISamples", "PermanentIDs"));
    EXPECT_EQ("'' Hi Hi", CallStaticForString("GUISamples", "Tooltips"));
    EXPECT_EQ("0.25 False True 7", CallStaticForString("GUISamples", "PassValues"));
    EXPECT_EQ(1, GetGUIState().m_OnGUIState.m_Enabled);
    // Caret blink of 30 ticks; the paging preference unset; only the game skin's slot is ever filled.
    EXPECT_EQ("2 True null False", CallStaticForString("GUISamples", "Settings"));
}

TEST_F(GUIBindingsTest, StylesAndOffsetsOwnTheirRecords)
{
    EXPECT_EQ("8 6 105 59 | 10 10 100 50 | 5 9", CallStaticForString("GUISamples", "Offsets"));
    EXPECT_EQ("box 0.5 4 12 True 4 True 1 True True", CallStaticForString("GUISamples", "Styles"));
    EXPECT_EQ("True", CallStaticForString("GUISamples", "CleanupTwice"));
}
} // namespace
