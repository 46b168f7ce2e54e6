#include "PlatformDependent/Common/DisplayManagerOSX.h"

#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"
#include "PlatformDependent/Linux/AppKit/AppKit.h"
#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"
#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <GL/glew.h>
#include <cstdio>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "Tests/PlatformDependent/Linux/AppKit/XrandrTwoMonitors.h"

namespace
{
// In a child on the display, since the process's EGL display is chosen once. Returns 0 when the
// display count is expectedCount and activating display 1 behaves as expected; with a second
// display, its window reads back exactly the colour its own context cleared to.
int DisplayChild(const std::string& display, int expectedCount)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    AppKitBackEnd* backEnd = CreateXBackEnd(display.c_str());
    if (backEnd == nullptr)
        return 10;
    NSApplication application(*backEnd);
    NSApp = &application;
    if (!OrvexDisplayManager_Initialize())
        return 11;
    if (OrvexDisplayManager_DisplayCount() != expectedCount || !OrvexDisplayManager_DisplayActive(0) ||
        !OrvexDisplayManager_GetDisplayDeviceAt(0)->main)
        return 12;
    SetScreenManagerCreator(CreateScreenManagerOSXStandalone);
    InitScreenManager();
    MakeMasterGLContext();
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        return 13;
    SetGfxDevice(device);
    if (!GetScreenManager().SetResolutionImmediate(640, 480, false, 0))
        return 14;
    if (device->SetDisplayTarget(1)) // never activated
        return 21;
    const bool opened = OrvexDisplayManager_ActivateDisplay(1);
    if (expectedCount < 2)
        return opened ? 15 : 0;
    if (!opened || !OrvexDisplayManager_DisplayActive(1))
        return 16;
    if (OrvexDisplayManager_ActivateDisplay(1))
        return 17;
    if (!device->SetDisplayTarget(1))
        return 18;
    glClearColor(0.75f, 0.25f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    device->SetDisplayTarget(0);
    device->PresentFrame();
    glFinish();
    // The present went over the driver's own connection: handled by the server before the read.
    XSync(static_cast<Display*>(backEnd->NativeDrawingDisplay()), False);
    // The secondary window is the only one placed at the right monitor's origin.
    Display* x = static_cast<Display*>(backEnd->NativeDisplay());
    XSync(x, False);
    Window root, parent, *children = nullptr;
    unsigned childCount = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &childCount);
    int wrong = -1;
    for (unsigned i = 0; i < childCount; ++i)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.x != 1024 ||
            attributes.width != 1024)
            continue;
        char* title = nullptr;
        const bool titled = XFetchName(x, children[i], &title) && title != nullptr &&
                            std::string(title) == "Orvex Secondary Display";
        if (title != nullptr)
            XFree(title);
        if (!titled)
            return 22;
        XImage* image = XGetImage(x, children[i], 0, 0, 1024, 768, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 19;
        wrong = 0;
        for (int row = 0; row < 768; ++row)
            for (int column = 0; column < 1024; ++column)
                wrong += (XGetPixel(image, column, row) & 0xFFFFFF) != 0xBF4080;
        if (wrong != 0)
            fprintf(stderr, "pixel (0, 0) is 0x%lx; %d pixels differ\n", XGetPixel(image, 0, 0), wrong);
        XDestroyImage(image);
    }
    if (children)
        XFree(children);
    return wrong == 0 ? 0 : 20;
}

int RunChild(const std::string& display, int expectedCount)
{
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
    {
        // The device's start-up lines stay out of the test's output.
        if (!freopen("/dev/null", "w", stdout))
            _exit(30);
        const int result = DisplayChild(display, expectedCount);
        fflush(stderr);
        _exit(result);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(DisplayManager, TwoMonitorsOpenASecondWindowWithItsOwnContext)
{
    XvfbServer server("2048x768x24");
    ASSERT_FALSE(server.Display().empty());
    Display* monitors = DefineTwoTestMonitors(server.Display());
    ASSERT_NE(monitors, nullptr);
    EXPECT_EQ(RunChild(server.Display(), 2), 0);
    XCloseDisplay(monitors);
}

TEST(DisplayManager, OneMonitorHasNoSecondDisplay)
{
    XvfbServer server("1024x768x24");
    ASSERT_FALSE(server.Display().empty());
    EXPECT_EQ(RunChild(server.Display(), 1), 0);
}

class DisplayListScriptingTest : public ScriptingRuntimeTest
{
};

TEST_F(DisplayListScriptingTest, ScriptsGetOneDisplayPerRecord)
{
    XvfbServer server("2048x768x24");
    ASSERT_FALSE(server.Display().empty());
    Display* monitors = DefineTwoTestMonitors(server.Display());
    ASSERT_NE(monitors, nullptr);
    AppKitBackEnd* backEnd = CreateXBackEnd(server.Display().c_str());
    ASSERT_NE(backEnd, nullptr);
    {
        NSApplication application(*backEnd);
        NSApp = &application;
        ASSERT_TRUE(OrvexDisplayManager_Initialize());
        ASSERT_EQ(OrvexDisplayManager_DisplayCount(), 2);
        LoadedMonoManager();
        EXPECT_EQ(CallStaticForString("DisplaySamples", "Describe"), "1:0 main");
        OrvexDisplayManager_InitScripting();
        EXPECT_EQ(CallStaticForString("DisplaySamples", "Describe"), "2:0,1 main");
        NSApp = nullptr;
    }
    delete backEnd;
    XCloseDisplay(monitors);
}

TEST(DisplayManager, OutOfRangeAndUnsupportedQueries)
{
    EXPECT_EQ(OrvexDisplayManager_GetDisplayDeviceAt(-1), nullptr);
    EXPECT_EQ(OrvexDisplayManager_GetDisplayDeviceAt(8), nullptr);
    EXPECT_FALSE(OrvexDisplayManager_DisplayAvailable(8));
    EXPECT_FALSE(OrvexDisplayManager_ActivateDisplay(8));
    int width = 7, height = 9;
    OrvexDisplayManager_DisplaySystemResolution(nullptr, &width, &height);
    OrvexDisplayManager_DisplayRenderingResolution(nullptr, &width, &height);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    EXPECT_FALSE(OrvexDisplayManager_SetDisplayParam(nullptr, 0, 0));
    int x = 5, y = 5;
    EXPECT_EQ(OrvexDisplayManager_RelativeMouseAt(1, 2, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
} // namespace
