/*
 * Tests the managed copy buffer property with hooks backed by a static string, first without hooks
 * and then with them.
 */
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/SystemCopyBufferHooks.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

namespace
{
std::string s_Buffer;
int s_Writes = 0;

std::string ReadBuffer()
{
    return s_Buffer;
}

void WriteBuffer(const std::string& text)
{
    s_Buffer = text;
    ++s_Writes;
}

class GUIUtilityBindingsTest : public ScriptingRuntimeTest
{
  protected:
    void TearDown() override
    {
        // The hooks are global; resetting them keeps later tests from calling into this file's
        // buffer.
        g_SystemCopyBufferHooks = SystemCopyBufferHooks();
        ScriptingRuntimeTest::TearDown();
    }
};

TEST_F(GUIUtilityBindingsTest, TheCopyBufferPropertyGoesThroughThePlatformsHooks)
{
    LoadedMonoManager();
    // Before the platform fills the hooks the buffer is empty and writes go nowhere.
    EXPECT_EQ(CallStaticForString("GUIUtilitySamples", "RoundTrip", {scripting_string_new("lost")}), "");

    g_SystemCopyBufferHooks.get = ReadBuffer;
    g_SystemCopyBufferHooks.set = WriteBuffer;
    // The UTF-8 bytes of an accented letter show that text survives the conversion in both
    // directions.
    s_Buffer = "caf\xc3\xa9";
    EXPECT_EQ(CallStaticForString("GUIUtilitySamples", "Read"), "caf\xc3\xa9");
    EXPECT_EQ(
        CallStaticForString("GUIUtilitySamples", "RoundTrip", {scripting_string_new("\xc3\xa9t\xc3\xa9")}),
        "\xc3\xa9t\xc3\xa9");
    // Only the second round trip counts, as the first ran before WriteBuffer was installed.
    EXPECT_EQ(s_Writes, 1);
}
} // namespace
