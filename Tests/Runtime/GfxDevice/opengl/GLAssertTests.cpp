/*
 * Checks how GL errors and driver debug messages end up as console text. Each case captures the
 * console in a scope of its own, so texts do not mix. The fixture makes a device first and clears
 * its pending errors, because GL keeps an error until it is read.
 */
#include "Runtime/GfxDevice/opengl/GLAssert.h"

#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <string>

namespace
{
class GLAssertTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
        // GL can hold several error flags and returns one per call, so a single read might leave
        // one behind for the first check.
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }
};

TEST_F(GLAssertTest, CheckErrorLogsThePendingErrorOnce)
{
    {
        ConsoleCapture capture;
        CheckErrorGL("x", __FILE__, __LINE__);
        EXPECT_EQ(capture.Text(), "");
    }
    {
        ConsoleCapture capture;
        // Not a valid capability, so GL records an invalid enum.
        glEnable(0xFFFF);
        CheckErrorGL("x", __FILE__, __LINE__);
        EXPECT_NE(capture.Text().find("x: invalid enum"), std::string::npos) << capture.Text();
        // The error was read: a second check has nothing to say.
        const size_t before = capture.Text().size();
        CheckErrorGL("x", __FILE__, __LINE__);
        EXPECT_EQ(capture.Text().size(), before);
    }
    {
        ConsoleCapture capture;
        glLineWidth(-1.0f); // GL_INVALID_VALUE
        // Without a label the message must also lose the colon that would follow it.
        CheckErrorGL(nullptr, __FILE__, __LINE__);
        EXPECT_NE(capture.Text().find("invalid value"), std::string::npos) << capture.Text();
        EXPECT_EQ(capture.Text().find(": invalid value"), std::string::npos) << capture.Text();
    }
}

TEST_F(GLAssertTest, DebugOutputNamesSourceTypeAndSeverity)
{
    struct Case
    {
        unsigned source, type, severity;
        const char* line; // expected console text
    } cases[] = {
        {GL_DEBUG_SOURCE_API_ARB, GL_DEBUG_TYPE_ERROR_ARB, GL_DEBUG_SEVERITY_HIGH_ARB,
         "GLDebug: OpenGL: error(high) 7: m\n"},
        {GL_DEBUG_SOURCE_WINDOW_SYSTEM_ARB, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_ARB, GL_DEBUG_SEVERITY_MEDIUM_ARB,
         "GLDebug: Windows: deprecated behavior(medium) 7: m\n"},
        {GL_DEBUG_SOURCE_SHADER_COMPILER_ARB, GL_DEBUG_TYPE_OTHER_ARB, GL_DEBUG_SEVERITY_LOW_ARB,
         "GLDebug: Shader Compiler: message(low) 7: m\n"},
        {GL_DEBUG_SOURCE_OTHER_ARB, GL_DEBUG_TYPE_POP_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION,
         "GLDebug: Other: pop group(notification) 7: m\n"},
        {0x1234, 0x1234, 0x1234, "GLDebug: : () 7: m\n"}, // unknown values leave the names empty
    };
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        // The id 7 and the text m reappear in each expected line; 1 is the length of the text.
        DebugOutputGL(c.source, c.type, 7, c.severity, 1, "m", nullptr);
        EXPECT_EQ(capture.Text(), c.line);
    }
}

TEST_F(GLAssertTest, InstalledCallbackPrintsDriverErrorsOnceDebugOutputIsEnabled)
{
    // Either the extension flag or a loaded entry point is enough to run the test.
    if (!GLEW_ARB_debug_output && glDebugMessageCallbackARB == nullptr)
        GTEST_SKIP() << "no GL_ARB_debug_output";
    // The device installs the callback but leaves GL_DEBUG_OUTPUT as the driver has it.
    glEnable(GL_DEBUG_OUTPUT);
    ConsoleCapture capture;
    glEnable(0xFFFF);
    glDisable(GL_DEBUG_OUTPUT);
    // The callback does not clear the error flag, so it is read here to leave none pending.
    glGetError();
    EXPECT_NE(capture.Text().find("GLDebug: OpenGL: error(high) "), std::string::npos) << capture.Text();
}
} // namespace
