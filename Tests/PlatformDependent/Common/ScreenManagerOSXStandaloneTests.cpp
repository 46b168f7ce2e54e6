#include "PlatformDependent/Common/ScreenManagerOSXStandalone.h"

#include "PlatformDependent/Common/PlayerPrefs.h"
#include "PlatformDependent/Linux/AppKit/XBackEnd.h"
#include "PlatformDependent/Linux/CGL/CGL.h"
#include "PlatformDependent/Linux/CoreGraphics/DisplayServices.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Common/SideBySide.h"
#include "Tests/PlatformDependent/Common/PlayerShellTestFixture.h"
#include "Tests/PlatformDependent/Linux/AppKit/XvfbServer.h"
#include "Tests/Runtime/Graphics/BlitShaderResources.h"

#include <GL/glew.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The windowed player on the null back end with the standalone screen manager (no contexts).
class PlayerWindowTest : public PlayerShellTest
{
  protected:
    void SetUp() override
    {
        PlayerShellTest::SetUp();
        CGVirtualDisplay display;
        display.current = CGDisplayModeInfo{1024, 768, 60, 32, true, kIO32BitDirectPixels, 0};
        CGDisplaySetVirtual(display);
        m_Screen.reset(new ScreenManagerOSXStandalone);
    }
    void TearDown() override
    {
        m_Screen.reset();
        CGDisplayClearVirtual();
        PlayerShellTest::TearDown();
    }
    std::unique_ptr<ScreenManagerOSXStandalone> m_Screen;
};

TEST_F(PlayerWindowTest, WindowPlacementOnTheDisplay)
{
    struct Case
    {
        int width, height; // content size on a 1024 x 768 display
        double x, y;       // top left of the content
    } cases[] = {{800, 700, 112, 50}, {800, 708, 112, 0}, {1024, 768, 0, 0}};
    for (const Case& c : cases)
    {
        m_Screen.reset(new ScreenManagerOSXStandalone);
        m_Screen->CreateAndShowWindow(c.width, c.height, false);
        NSWindow* window = m_Screen->GetWindow();
        ASSERT_NE(nullptr, window);
        EXPECT_EQ(c.x, window->originOnScreen.x) << c.height;
        EXPECT_EQ(c.y, window->originOnScreen.y) << c.height;
        EXPECT_EQ(window, GetPlayerWindow());
    }
    // A later windowed size keeps the top edge.
    m_Screen->CreateAndShowWindow(640, 480, false);
    EXPECT_EQ(640, m_Screen->GetWindow()->contentView.frame.width);
    EXPECT_EQ(0, m_Screen->GetWindow()->originOnScreen.y);
    float x, y;
    m_Screen->GetMouseOrigin(x, y);
    EXPECT_EQ(0.0f, y);
}

// The player settings' aspect ratios choose the modes; the current one joins only when it is
// accepted or nothing else is left.
TEST_F(PlayerWindowTest, ModeListFollowsTheSupportedAspectRatios)
{
    const auto mode = [](int width, int height)
    { return CGDisplayModeInfo{width, height, 60, 32, true, kIO32BitDirectPixels, 0}; };
    struct Case
    {
        bool fourThree, sixteenNine; // accepted ratios (16:10, 5:4 and others never)
        std::vector<int> widths;     // the list's widths
    } cases[] = {{true, true, {1024, 1280}}, {true, false, {1024}}, {false, false, {1280}}};
    for (const Case& c : cases)
    {
        CGVirtualDisplay display;
        display.modes = {mode(1024, 768), mode(1280, 720)};
        display.current = mode(1280, 800); // 16:10
        CGDisplaySetVirtual(display);
        AspectRatios& ratios = m_Settings->m_SupportedAspectRatios;
        ratios.m_4_3 = c.fourThree;
        ratios.m_16_9 = c.sixteenNine;
        ratios.m_16_10 = ratios.m_5_4 = ratios.m_Others = false;
        ScreenManagerOSXStandalone screen;
        std::vector<int> widths;
        for (const ScreenManager::Resolution& r : screen.GetResolutions(0, false))
            widths.push_back(r.width);
        EXPECT_EQ(c.widths, widths) << c.fourThree << c.sixteenNine;
    }
}

// "resizableWindow" and "-popupwindow" shape the window; entering full screen makes it resizable
// for as long as it lasts.
TEST_F(PlayerWindowTest, WindowStyleAndFullScreenNotifications)
{
    struct Case
    {
        bool resizable, popUp;
        unsigned style;
    } cases[] = {
        {false, false, NSTitledWindowMask | NSClosableWindowMask | NSMiniaturizableWindowMask},
        {true, false,
         NSTitledWindowMask | NSClosableWindowMask | NSMiniaturizableWindowMask | NSResizableWindowMask},
        {false, true, NSBorderlessWindowMask},
        {true, true, NSResizableWindowMask},
    };
    for (const Case& c : cases)
    {
        m_Settings->resizableWindow = c.resizable;
        g_PopUpWindow = c.popUp;
        m_Screen.reset(new ScreenManagerOSXStandalone);
        m_Screen->CreateAndShowWindow(640, 480, false);
        ASSERT_NE(nullptr, m_Screen->GetWindow());
        EXPECT_EQ(c.style, m_Screen->GetWindow()->styleMask) << c.resizable << c.popUp;
    }
    g_PopUpWindow = false;
    m_Settings->resizableWindow = false;
    m_Screen.reset(new ScreenManagerOSXStandalone);
    m_Screen->CreateAndShowWindow(640, 480, false);
    NSWindow* window = m_Screen->GetWindow();
    m_Screen->SetLionFullscreen(true);
    EXPECT_TRUE(window->fullScreen);
    EXPECT_NE(0u, window->styleMask & NSResizableWindowMask);
    m_Screen->SetLionFullscreen(false);
    EXPECT_FALSE(window->fullScreen);
    EXPECT_EQ(0u, window->styleMask & NSResizableWindowMask);
}

// The standalone manager with its mode set directly (no contexts on the null back end).
class MouseTestScreen : public ScreenManagerOSXStandalone
{
  public:
    void SetMode(int width, int height, bool fullScreen)
    {
        m_Width = width;
        m_Height = height;
        m_IsFullscreen = fullScreen;
    }
};
ScreenManager* CreateMouseTestScreen()
{
    return new MouseTestScreen;
}

// The installed manager on a 1024 x 768 virtual display whose pointer the test moves.
class MouseBackEndTest : public PlayerShellTest
{
  protected:
    void SetUp() override
    {
        PlayerShellTest::SetUp();
        CGVirtualDisplay display;
        display.current = CGDisplayModeInfo{1024, 768, 60, 32, true, kIO32BitDirectPixels, 0};
        CGDisplaySetVirtual(display);
        SetScreenManagerCreator(CreateMouseTestScreen);
        InitScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        SetScreenManagerCreator(nullptr);
        ResetInput(); // no screen: the full-screen handler goes
        CGDisplayClearVirtual();
        PlayerShellTest::TearDown();
    }
    MouseTestScreen& Screen() { return static_cast<MouseTestScreen&>(GetScreenManager()); }
};

TEST_F(MouseBackEndTest, PositionIsInScreenPixelsFromTheBottomLeft)
{
    struct Case
    {
        int contentWidth, contentHeight; // the window's
        int width, height;               // the mode's
        bool fullScreen;
        double pointerX, pointerY; // global, top-left origin
        float x, y;                // the input manager's position
    } cases[] = {
        // Windowed 640 x 480, centred at (192, 50): window pixels, y turned.
        {640, 480, 640, 480, false, 292, 150, 100, 380},
        // Down-scaled full screen: 512 x 384 drawn over the whole 1024 x 768 display.
        {1024, 768, 512, 384, true, 512, 384, 256, 192},
        {1024, 768, 512, 384, true, 0, 0, 0, 384},
    };
    for (const Case& c : cases)
    {
        ReleaseScreenManager();
        InitScreenManager();
        Screen().CreateAndShowWindow(c.contentWidth, c.contentHeight, false);
        Screen().SetMode(c.width, c.height, c.fullScreen);
        CGDisplaySetVirtualPointer(c.pointerX, c.pointerY);
        InputReadMousePosition();
        EXPECT_EQ(c.x, Input().GetMousePosition().x) << c.pointerX << " " << c.fullScreen;
        EXPECT_EQ(c.y, Input().GetMousePosition().y) << c.pointerY << " " << c.fullScreen;
    }
}

// In full screen a reset installs the application-level mouse-button handler: presses count
// wherever they land. Windowed, only the player window's own presses do.
TEST_F(MouseBackEndTest, FullScreenButtonsCountAnywhere)
{
    NSEvent right;
    right.type = NSRightMouseDown;
    right.buttonNumber = 1; // outside any window of ours
    Screen().SetMode(1024, 768, true);
    ResetInput();
    EXPECT_TRUE(IsFullScreenMouseHandlerInstalled());
    Send(right);
    EXPECT_TRUE(Input().GetKey(324));
    right.type = NSRightMouseUp;
    Send(right);
    EXPECT_TRUE(Input().GetKeyUp(324));

    Screen().SetMode(640, 480, false);
    ResetInput();
    EXPECT_FALSE(IsFullScreenMouseHandlerInstalled());
    right.type = NSRightMouseDown;
    Send(right);
    EXPECT_FALSE(Input().GetKey(324));
}

// Without HID mice or window motion, the system's pointer movement since the last frame.
TEST_F(MouseBackEndTest, MotionFallsBackToThePointersLastDelta)
{
    CGDisplaySetVirtualPointer(100, 100);
    InputReadMouseState();
    CGDisplaySetVirtualPointer(108, 96);
    InputReadMouseState();
    EXPECT_EQ(2.0f, Input().GetMouseDelta()[0]);
    EXPECT_EQ(1.0f, Input().GetMouseDelta()[1]);
    InputReadMouseState(); // no movement since
    EXPECT_EQ(0.0f, Input().GetMouseDelta()[0]);
    // Window motion comes first.
    InputProcessMouseMove(4, 0);
    CGDisplaySetVirtualPointer(200, 200);
    InputReadMouseState();
    EXPECT_EQ(1.0f, Input().GetMouseDelta()[0]);
}

TEST_F(PlayerWindowTest, ClosingAsksAndQuitEndsAtTheNextTick)
{
    m_Screen->CreateAndShowWindow(400, 300, false);
    NSWindow* window = m_Screen->GetWindow();
    ASSERT_NE(nullptr, window->delegate);

    EXPECT_FALSE(window->delegate->windowShouldClose(*window));
    EXPECT_EQ("Do you really want to quit?", m_BackEnd.CurrentSheet().title);
    EXPECT_EQ("Quit", m_BackEnd.CurrentSheet().defaultButton);
    EXPECT_EQ("Cancel", m_BackEnd.CurrentSheet().otherButton);
    m_Screen->SetCursorInsideWindow(true); // not while the sheet is up
    EXPECT_FALSE(m_Screen->GetCursorInsideWindow());
    m_BackEnd.AnswerSheet(0);
    m_Application->RunUntil(m_BackEnd.Now() + 0.05);
    EXPECT_TRUE(s_Exits.empty());
    EXPECT_FALSE(Input().m_ShouldQuit);

    EXPECT_FALSE(window->delegate->windowShouldClose(*window));
    m_BackEnd.AnswerSheet(1);
    EXPECT_TRUE(Input().m_ShouldQuit);
    m_Application->RunUntil(m_BackEnd.Now() + 0.05);
    EXPECT_EQ(std::vector<int>{0}, s_Exits);
}

TEST_F(PlayerWindowTest, LockPointIsTheWindowsMiddle)
{
    m_Screen->CreateAndShowWindow(400, 300, false);
    m_Screen->SetLockCursor(1);
    EXPECT_EQ(312 + 200, CGDisplayGetState().warpX);
    EXPECT_EQ(50 + 150, CGDisplayGetState().warpY);
    m_Screen->SetLockCursor(0);
    EXPECT_TRUE(CGDisplayGetState().mouseAssociated);
}

// Under Xvfb (1024 x 768) in a child process, since the process's EGL display is chosen once:
// a mode switch, a clear, the player's present through the blit material, and every pixel of the
// window read back from the X server.
// Windowed 800 x 600 draws straight into the window; full screen at 640 x 480 renders off-screen
// and is scaled up to the whole display (a frame of two halves stays two halves); full screen at the
// display's size needs no off-screen buffer.
struct ScreenshotCase
{
    int width, height;
    bool fullscreen;
    int windowWidth, windowHeight; // what the window then covers
    bool offScreen;                // rendering goes to an off-screen framebuffer
    bool split;                    // the frame's left half is red: the scaled image keeps halves
};

// What the player's present step needs for the blit material: the shader and material classes,
// the shared pass context and the built-in blit shader.
void SetUpBlitMaterial(BlitShaderResources& resources)
{
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    InstallShaderClasses();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Glintwork::InstallShaderDeviceHooks();
    keywords::Cleanup();
    Glintwork::ShaderPassContextStaticInitialize();
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    resources.Install();
}

int ScreenshotChild(const std::string& display, const ScreenshotCase& c)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    AppKitBackEnd* backEnd = CreateXBackEnd(display.c_str());
    if (backEnd == nullptr)
        return 10;
    NSApplication application(*backEnd);
    NSApp = &application;
    ScreenManagerOSXStandalone* screen = new ScreenManagerOSXStandalone;
    MakeMasterGLContext();
    if (!IsMasterGraphicsContextValid())
        return 11;
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        return 16;
    SetGfxDevice(device);
    BlitShaderResources resources;
    SetUpBlitMaterial(resources);
    if (!screen->SetResolutionImmediate(c.width, c.height, c.fullscreen, 0))
        return 12;
    NSWindow* window = screen->GetWindow();
    if (window == nullptr || screen->GetWidth() != c.width || screen->GetHeight() != c.height ||
        window->contentView.frame.width != c.windowWidth ||
        window->contentView.frame.height != c.windowHeight)
        return 13;
    if ((gDefaultFBOGL != 0) != c.offScreen)
        return 17;
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (c.split)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, c.width / 2, c.height);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    // The present step: the blit material's pass, then the device's present.
    GetGfxDevice().PresentFrame(screen->SetBlitMaterial());
    glFinish();
    if ((gDefaultFBOGL != 0) != c.offScreen) // the next frame renders off-screen again
        return 18;
    // The present went over the driver's own connection: once the server has handled it, the
    // window's pixels are read over the windows' connection.
    XSync(static_cast<Display*>(backEnd->NativeDrawingDisplay()), False);
    Display* x = static_cast<Display*>(backEnd->NativeDisplay());
    XSync(x, False);
    XImage* image =
        XGetImage(x, (Window)window->nativeHandle, 0, 0, c.windowWidth, c.windowHeight, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 14;
    int wrong = 0;
    const int seam = c.windowWidth / 2;
    for (int row = 0; row < c.windowHeight; ++row)
        for (int column = 0; column < c.windowWidth; ++column)
        {
            if (c.split && column > seam - 3 && column < seam + 3)
                continue; // filtered across the halves
            const unsigned long expected = c.split && column < seam ? 0xFF0000 : 0x4080BF;
            wrong += (XGetPixel(image, column, row) & 0xFFFFFF) != expected;
        }
    if (wrong != 0)
        fprintf(stderr, "pixel (0, 0) is 0x%lx; %d pixels differ\n", XGetPixel(image, 0, 0), wrong);
    XDestroyImage(image);
    return wrong == 0 ? 0 : 15;
}

TEST(PlayerWindowScreenshot, ClearedWindowReadsBackExactly)
{
    const ScreenshotCase cases[] = {
        {800, 600, false, 800, 600, false, false},  // windowed
        {640, 480, true, 1024, 768, true, false},   // scaled up
        {640, 480, true, 1024, 768, true, true},    // scaled up, two halves
        {1024, 768, true, 1024, 768, false, false}, // the display's size
        {1023, 768, true, 1024, 768, true, false},  // one pixel less
    };
    // Each case has a server and a child of its own, all at once: the servers start side by side,
    // and the children are forked from this thread alone.
    const size_t count = sizeof(cases) / sizeof(cases[0]);
    std::unique_ptr<XvfbServer> servers[count];
    RunSideBySide(cases,
                  [&](const ScreenshotCase& c) { servers[&c - cases].reset(new XvfbServer("1024x768x24")); });
    pid_t children[count];
    for (size_t i = 0; i < count; ++i)
    {
        ASSERT_FALSE(servers[i]->Display().empty());
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0)
        {
            // The device's start-up lines stay out of the test's output.
            if (!freopen("/dev/null", "w", stdout))
                _exit(19);
            const int result = ScreenshotChild(servers[i]->Display(), cases[i]);
            fflush(stderr);
            _exit(result);
        }
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Every child is reaped, whatever an earlier one ended in.
        const ScreenshotCase& c = cases[i];
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << (c.fullscreen ? " full screen" : ""));
        int status = 0;
        EXPECT_EQ(children[i], waitpid(children[i], &status, 0));
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
}
} // namespace
