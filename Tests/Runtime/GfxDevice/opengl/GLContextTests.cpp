/*
 * Tests how GL contexts are created, shared, activated, presented and destroyed, and how the
 * context layer treats the graphics device while doing so. The fixture opens a master context for
 * each test; further contexts are made from it and checked through CGL queries, GL state and the
 * list of live contexts. Failures are provoked by injecting CGL errors. The last test replaces the
 * GL device with a counting one and uses threads to see when the device is borrowed. Tests that
 * change globals or the current context restore them, because later code and teardown depend on
 * them.
 */
#include "Runtime/GfxDevice/opengl/GLContext.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Runs the generator into a fixed array and copies the words up to the terminating 0, which is
// left out. This works only while no word inside the list is itself 0.
std::vector<int> Attributes(int color, int depth, int stencil, bool doubleBuffer, bool fullScreen,
                            int samples, bool pbuffer)
{
    int words[kMaxPixelAttributes];
    GeneratePixelAttributes(color, depth, stencil, words, doubleBuffer, fullScreen, samples, pbuffer);
    std::vector<int> out;
    for (int i = 0; words[i] != 0; ++i)
        out.push_back(words[i]);
    return out;
}

TEST(GLContext, PixelAttributeLists)
{
    // A size of 0 leaves its entry out: depth 24 adds the pair 12, 24, while the next list, with
    // depth 0, has no such pair. In the third list stencil 8 adds 13, 8, and 4 samples add 55, 1,
    // 56, 4.
    EXPECT_EQ(Attributes(8, 24, 0, true, false, 0, false), (std::vector<int>{8, 8, 12, 24, 5, 72}));
    EXPECT_EQ(Attributes(32, 0, 0, false, true, 0, false), (std::vector<int>{84, 1, 54, 8, 32, 72}));
    EXPECT_EQ(Attributes(32, 24, 8, true, true, 4, true),
              (std::vector<int>{84, 1, 54, 8, 32, 12, 24, 13, 8, 5, 72, 90, 55, 1, 56, 4}));
    // The flag swaps the closing 72 for the pair 70, 0x20400 and leaves the rest alone. It is a
    // global and this test has no fixture to reset it, so it is cleared by hand below.
    g_ForceGLRefDevice = true;
    EXPECT_EQ(Attributes(8, 24, 0, true, false, 0, false), (std::vector<int>{8, 8, 12, 24, 5, 70, 0x20400}));
    g_ForceGLRefDevice = false;
}

// Adds nothing to the base fixture; it only gives these tests a suite name of their own, since
// GoogleTest does not allow TEST and TEST_F in one suite.
class GLContextTest : public GLTestFixture
{
};

TEST_F(GLContextTest, NewContextsShareTheMastersObjectsAndKeepTheCurrentOne)
{
    ASSERT_NE(MakeDevice(), nullptr);
    CGLContextObj before = CGLGetCurrentContext();
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int antiAliasing = -1;
    GraphicsContextHandle window =
        MakeNewContext(32, 16, 0, true, false, kDepthFormat24, &antiAliasing, false);
    ASSERT_TRUE(window.IsValid());
    EXPECT_EQ(antiAliasing, 0); // no quality level asks for more
    EXPECT_EQ(CGLGetCurrentContext(), before);
    // The master and the new window context.
    EXPECT_EQ(GetGLContexts().size(), 2u);
    int width = 0, height = 0;
    CGLGetOffScreenSize(static_cast<GraphicsContextGL*>(window.object)->m_Context, &width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);

    SetMainGraphicsContext(window);
    EXPECT_TRUE(ActivateMainContextGL());
    EXPECT_EQ(CGLGetCurrentContext(), static_cast<GraphicsContextGL*>(window.object)->m_Context);
    // Destroying the main context falls back to the master.
    DestroyMainContextGL();
    EXPECT_EQ(GetMainGraphicsContext(), GetMasterGraphicsContext());
    EXPECT_EQ(GetGLContexts().size(), 1u);
    // Again with the master as the main context: nothing changes.
    DestroyMainContextGL();
    EXPECT_EQ(GetMainGraphicsContext(), GetMasterGraphicsContext());
    EXPECT_TRUE(IsMasterGraphicsContextValid());
}

// Asks GL itself for the bits each context received. 24-bit depth brings 8 stencil bits, but with
// 16-bit colour the same request falls to 16 bits of depth and no stencil.
TEST_F(GLContextTest, DepthFormatsChooseTheDepthAndStencilBits)
{
    struct Case
    {
        DepthBufferFormat format;
        bool color16;
        int depthBits;
        int stencilBits;
    } cases[] = {{kDepthFormatNone, false, 0, 0},
                 {kDepthFormat16, false, 16, 0},
                 {kDepthFormat24, false, 24, 8},
                 {kDepthFormat24, true, 16, 0}};
    for (const Case& c : cases)
    {
        GraphicsContextGL context =
            MakeNewContextGL(8, 8, 0, true, false, c.color16, c.format, nullptr, false);
        ASSERT_NE(context.m_Context, nullptr);
        CGLContextObj previous = CGLGetCurrentContext();
        // The bit queries answer for the current context, so the new one is made current just for
        // them. The previous one is put back before the new one is destroyed, so that no destroyed
        // context stays current.
        CGLSetCurrentContext(context.m_Context);
        GLint depth = -1, stencil = -1;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        CGLSetCurrentContext(previous);
        CGLDestroyContext(context.m_Context);
        EXPECT_EQ(depth, c.depthBits) << c.format << c.color16;
        EXPECT_EQ(stencil, c.stencilBits) << c.format << c.color16;
    }
}

TEST_F(GLContextTest, SwapIntervalIsCappedByTheCapabilities)
{
    // A request for 6 must come out as 4, while 0 passes through and turns syncing off. Teardown
    // resets the capabilities, so the changed limit does not reach other tests.
    gGraphicsCaps.maxVSyncCount = 4;
    GraphicsContextHandle master = GetMasterGraphicsContext();
    SetSyncToVBL(master, 6);
    int interval = -1;
    CGLGetParameter(static_cast<GraphicsContextGL*>(master.object)->m_Context, kCGLCPSwapInterval, &interval);
    EXPECT_EQ(interval, 4);
    SetSyncToVBL(master, 0);
    CGLGetParameter(static_cast<GraphicsContextGL*>(master.object)->m_Context, kCGLCPSwapInterval, &interval);
    EXPECT_EQ(interval, 0);
    SetSyncToVBL(GraphicsContextHandle(), 2); // nothing to set
}

TEST_F(GLContextTest, FailedCreationLogsTheContextMessagesWithTheErrorText)
{
    ConsoleCapture console;
    // Each injected error hits only the next CGL call of its kind, so the two creations fail at
    // different stages: choosing the format, then creating the context.
    CGLInjectNextChooseError(kCGLBadPixelFormat);
    GraphicsContextHandle failed = MakeNewContext(32, 32, 0, true, false, kDepthFormat24, nullptr, false);
    EXPECT_FALSE(failed.IsValid());
    EXPECT_NE(console.Text().find("Unable to create OpenGL context format."), std::string::npos);
    EXPECT_NE(console.Text().find("invalid pixel format\n"), std::string::npos);
    CGLInjectNextCreateError(kCGLBadAlloc);
    failed = MakeNewContext(32, 32, 0, true, false, kDepthFormat24, nullptr, false);
    EXPECT_FALSE(failed.IsValid());
    // The capture still holds the first failure's text. The full stop right after "context" keeps
    // this search from matching the earlier message, which goes on with "format".
    EXPECT_NE(console.Text().find("Unable to create OpenGL context."), std::string::npos);
    EXPECT_NE(console.Text().find("out of memory\n"), std::string::npos);
    // Only the master is listed, so a failed creation leaves no entry behind.
    EXPECT_EQ(GetGLContexts().size(), 1u);
}

TEST_F(GLContextTest, ActivationInvalidatesTheDeviceUnlessAskedToKeepIt)
{
    ASSERT_NE(MakeDevice(), nullptr);
    // Any blend state that enables blending would do; it gives the device a known cached value of
    // 1 to keep or lose.
    GfxBlendState desc = {};
    desc.renderTargetWriteMask = 15;
    desc.srcBlend = desc.srcBlendAlpha = 5;
    desc.dstBlend = desc.dstBlendAlpha = 10;
    m_Device->SetBlendState(m_Device->CreateBlendState(desc), 0.0f);
    EXPECT_EQ(m_Device->GetState().blending, 1);
    const GraphicsContextGL& master = *static_cast<GraphicsContextGL*>(GetMasterGraphicsContext().object);
    ActivateGraphicsContextGL(master, kGLContextKeepState | kGLContextKeepObjects);
    EXPECT_EQ(m_Device->GetState().blending, 1);
    ActivateGraphicsContextGL(master, 0);
    // -1 marks the cached value as unknown, as opposed to 0 for off, so it can match no wanted
    // state.
    EXPECT_EQ(m_Device->GetState().blending, -1);
}

TEST_F(GLContextTest, PresentingFlushesTheMainContextThroughThePreBlitHook)
{
    // Static because the hook lambda captures nothing. The assignment below resets it when the
    // test is repeated in one process.
    static int preBlits = 0;
    preBlits = 0;
    SetGLContextHooks(GLContextHooks{[] { ++preBlits; }, nullptr});
    ASSERT_NE(MakeDevice(), nullptr);
    m_Device->PresentFrame();
    m_Device->PresentFrame();
    EXPECT_EQ(preBlits, 2);
    // Without this the hook would stay installed for later tests.
    SetGLContextHooks(GLContextHooks{nullptr, nullptr});
}
} // namespace

namespace
{
// Counts the ownership and context calls the context layer makes on the current device.
class OwnershipCountingDevice : public RecordingGfxDevice
{
  public:
    void AcquireThreadOwnership() override { ++acquired; }
    void ReleaseThreadOwnership() override { ++released; }
    void SetActiveContext(void*) override { ++activeContextCalls; }
    // Atomic because one of the calls under test runs on a second thread.
    std::atomic<int> acquired{0};
    std::atomic<int> released{0};
    std::atomic<int> activeContextCalls{0};
};

// Sets up a main thread that has a device but does not own it, then counts how often the context
// layer acquires, releases or notifies it.
TEST_F(GLContextTest, CallsFromAThreadNotOwningTheDeviceBorrowIt)
{
    OwnershipCountingDevice* device = ORVEX_NEW(OwnershipCountingDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    // Another thread owns the real device.
    std::thread owner([&] { ::SetRealGfxDevice(device); });
    owner.join();
    ASSERT_FALSE(IsRealGfxDeviceThreadOwner());

    SetSyncToVBL(GetMasterGraphicsContext(), 1);
    EXPECT_EQ(device->acquired, 1);
    EXPECT_EQ(device->released, 1);

    // From the main thread activation borrows the device and tells it; from another, neither.
    ActivateGraphicsContext(GetMasterGraphicsContext(), false, 0);
    EXPECT_EQ(device->acquired, 2);
    EXPECT_EQ(device->activeContextCalls, 1);
    // A GL context can be current on only one thread at a time, so this thread lets go of the
    // master before the other one takes it, and that thread does the same before it ends.
    CGLSetCurrentContext(nullptr);
    std::thread other(
        [&]
        {
            ActivateGraphicsContext(GetMasterGraphicsContext(), false, kGLContextKeepState);
            CGLSetCurrentContext(nullptr);
        });
    other.join();
    // Unchanged from before the thread ran, so its activation neither borrowed nor notified the
    // device.
    EXPECT_EQ(device->acquired, 2);
    EXPECT_EQ(device->activeContextCalls, 1);

    ::SetRealGfxDevice(nullptr);
    // Both registrations are cleared before the delete. Otherwise teardown would still find a
    // device and destroy it a second time.
    SetGfxDevice(nullptr);
    ORVEX_DELETE(device, kMemGfxDevice);
    // Makes the master current again, as both threads had released it and teardown expects a
    // usable context.
    ActivateGraphicsContext(GetMasterGraphicsContext(), true, 0);
}
} // namespace
