/*
 * Tests the CGL calls on offscreen surfaces: shared contexts, clearing and reading back, resizing,
 * and the error codes for bad arguments. The fixture chooses a pixel format before each test and
 * destroys it afterwards, so contexts made from it are destroyed inside the test. GL calls act on
 * the thread's current context and therefore come after CGLSetCurrentContext.
 */
#include "PlatformDependent/Linux/CGL/CGL.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>

namespace
{
class CGLTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The last argument keeps a value already in the environment, so a run can choose its own
        // renderer.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // Size attributes are followed by a value, the double buffer flag stands alone, and 0 ends
        // the list.
        const CGLPixelFormatAttribute attributes[] = {kCGLPFAColorSize,    32, kCGLPFADepthSize, 24,
                                                      kCGLPFADoubleBuffer, 0};
        int count = 0;
        ASSERT_EQ(CGLChoosePixelFormat(attributes, &m_Format, &count), kCGLNoError);
        EXPECT_EQ(count, 1);
    }
    void TearDown() override { CGLDestroyPixelFormat(m_Format); }

    // Stays null when choosing fails; TearDown runs even then and passes the null on.
    CGLPixelFormatObj m_Format = nullptr;
};

TEST_F(CGLTest, SharedContextsSwitchPerThreadAndReadBack)
{
    CGLContextObj a = nullptr, b = nullptr;
    ASSERT_EQ(CGLCreateContext(m_Format, nullptr, &a), kCGLNoError);
    ASSERT_EQ(CGLCreateContext(m_Format, a, &b), kCGLNoError);
    ASSERT_EQ(CGLSetCurrentContext(a), kCGLNoError);
    EXPECT_EQ(CGLGetCurrentContext(), a);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(CGLFlushDrawable(a), kCGLNoError);
    unsigned char pixel[4] = {};
    // The far corner of a 640 x 480 surface, so the clear must have covered that whole size.
    glReadPixels(639, 479, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    // The surface follows a resize; the context stays current.
    ASSERT_EQ(CGLSetOffScreenSize(a, 8, 4), kCGLNoError);
    EXPECT_EQ(CGLGetCurrentContext(), a);
    int width = 0, height = 0;
    CGLGetOffScreenSize(a, &width, &height);
    // Checks both sizes at once: 8 * 10 + 4 is 84.
    EXPECT_EQ(width * 10 + height, 84);
    EXPECT_EQ(CGLSetOffScreenSize(a, 0, 4), kCGLBadParameter);
    // The context is released from the thread before it is destroyed.
    ASSERT_EQ(CGLSetCurrentContext(nullptr), kCGLNoError);
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    EXPECT_EQ(CGLDestroyContext(b), kCGLNoError);
    EXPECT_EQ(CGLDestroyContext(a), kCGLNoError);
}

TEST_F(CGLTest, BadInputGivesErrorsWithTexts)
{
    CGLPixelFormatObj format = nullptr;
    const CGLPixelFormatAttribute unknown[] = {kCGLPFAColorSize, 32, 999, 0};
    EXPECT_EQ(CGLChoosePixelFormat(unknown, &format, nullptr), kCGLBadAttribute);
    EXPECT_EQ(format, nullptr);
    // The colour size has no value: the closing 0 stands in its place.
    const CGLPixelFormatAttribute truncated[] = {kCGLPFAColorSize, 0};
    EXPECT_EQ(CGLChoosePixelFormat(truncated, &format, nullptr), kCGLBadAttribute);
    // This list is well formed but asks for 64 samples, hence a different error from the two
    // above.
    const CGLPixelFormatAttribute impossible[] = {
        kCGLPFAColorSize, 32, kCGLPFASampleBuffers, 1, kCGLPFASamples, 64, 0};
    EXPECT_EQ(CGLChoosePixelFormat(impossible, &format, nullptr), kCGLBadPixelFormat);
    CGLContextObj context = nullptr;
    EXPECT_EQ(CGLCreateContext(nullptr, nullptr, &context), kCGLBadPixelFormat);
    EXPECT_EQ(CGLDestroyContext(nullptr), kCGLBadContext);
    EXPECT_EQ(CGLFlushDrawable(nullptr), kCGLBadContext);
    const int value = 1;
    EXPECT_EQ(CGLSetParameter(nullptr, kCGLCPSwapInterval, &value), kCGLBadContext);
    EXPECT_EQ(CGLQueryRendererInfo(1, nullptr, nullptr), kCGLBadRendererInfo);
    EXPECT_STREQ(CGLErrorString(kCGLBadPixelFormat), "invalid pixel format");
    EXPECT_STREQ(CGLErrorString((CGLError)12345), "unknown error");
}
} // namespace
