/*
 * Covers compute on the OpenGL device in two parts. A ComputeShader with a matching kernel is
 * dispatched, and the tests compare the logged errors and the recorded GL calls. Then two
 * ComputeBuffers go through a device reset, where the installed hooks unload them and load them
 * again.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceRecreate.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

namespace
{
// At file level because the log callback is a plain function and has no other place to put its
// messages.
std::vector<std::string> s_ComputeGLErrors;

void ComputeGLCaptureErrors(const std::string& message, const std::string&, int type)
{
    if (type == kLogTypeError)
        s_ComputeGLErrors.push_back(message);
}

// The callback is removed before the base class shuts the device down, so messages from the
// shutdown are not collected.
class ComputeShaderGLTest : public GLDeviceTestFixture
{
  protected:
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        GLDeviceTestFixture::TearDown();
    }
};

// The OpenGL device has no compute: a dispatch goes no further than the capability check.
TEST_F(ComputeShaderGLTest, EveryDispatchLogsThatComputeIsUnsupportedAndCallsNothingElse)
{
    EXPECT_FALSE(gGraphicsCaps.hasComputeShaders);
    ComputeShader* shader = ORVEX_NEW(ComputeShader, kMemShader)(kMemShader, kObjectCreationNormal);
    ComputeShaderVariant variant;
    // Matches the running device, so FindKernel finds the kernel and the refusal below cannot be
    // put down to a missing variant.
    variant.targetRenderer = (int)GetGfxDevice().GetRenderer();
    variant.kernels.resize(1);
    variant.kernels[0].name.Init("KMain");
    shader->GetVariants().push_back(variant);
    // Has to follow the push_back, since the kernel lookup below relies on the variants being
    // there when the shader awakes.
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(0, shader->FindKernel(variant.kernels[0].name));

    s_ComputeGLErrors.clear();
    RegisterLogCallback(ComputeGLCaptureErrors, true);
    gltest::ClearCalls();
    gltest::SetLogging(true);
    shader->DispatchComputeShader(0, 1, 1, 1);
    // The index becomes 0xFFFFFFFF, which no kernel has. The same message as for kernel 0 shows
    // that the capability is checked before the index.
    shader->DispatchComputeShader((unsigned)-1, 1, 1, 1);
    gltest::SetLogging(false);
    EXPECT_TRUE(gltest::Calls().empty());
    // One message for each of the two dispatches.
    EXPECT_EQ(std::vector<std::string>(2, "Platform does not support compute shaders"), s_ComputeGLErrors);

    shader->MainThreadCleanup();
    ORVEX_DELETE(shader, kMemShader);
}

// A device reset through the steps the player installs: buffers keep their place, count, stride
// and flags and get new device IDs.
class ComputeBufferResetGLTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        static const char* kArgs[] = {"player", "-batchmode", "-force-gfx-direct"};
        SetupArgv(3, kArgs);
        ParseGfxDeviceArgs();
        ASSERT_TRUE(InitializeGfxDevice());
        // Only the two buffer steps are set and the other hooks stay null, so the reset touches
        // nothing else through them.
        GfxDeviceRecreationHooks hooks = {};
        hooks.unloadAllComputeBuffers = ComputeBuffer::UnloadAllFromGfxDevice;
        hooks.reloadAllComputeBuffers = ComputeBuffer::ReloadAllToGfxDevice;
        SetGfxDeviceRecreationHooks(&hooks);
        GfxDeviceServiceHooks services = {};
        SetGfxDeviceServiceHooks(&services);
    }
    void TearDown() override
    {
        // Both sets of hooks are removed before the device is destroyed, and the device goes
        // before the base fixture's own teardown.
        SetGfxDeviceRecreationHooks(nullptr);
        SetGfxDeviceServiceHooks(nullptr);
        DestroyGfxDevice();
        GLTestFixture::TearDown();
        static const char* kNone[] = {"player"};
        SetupArgv(1, kNone);
        g_ForcedGfxThreadingMode = 3;
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
};

TEST_F(ComputeBufferResetGLTest, ADeviceResetKeepsTheBuffersWithNewIDs)
{
    ComputeBuffer first(4, 16, 2);
    ComputeBuffer second(8, 4, 0);
    // Saved before the reset, which replaces both IDs.
    const UInt32 oldFirst = first.GetBufferHandle().m_ID, oldSecond = second.GetBufferHandle().m_ID;
    RecreateGfxDevice();
    ASSERT_TRUE(IsGfxDevice());
    EXPECT_EQ(4u, first.GetElementCount());
    EXPECT_EQ(16u, first.GetElementStride());
    EXPECT_EQ(2u, first.GetTypeFlags());
    EXPECT_EQ(8u, second.GetElementCount());
    EXPECT_NE(oldFirst, first.GetBufferHandle().m_ID);
    EXPECT_NE(oldSecond, second.GetBufferHandle().m_ID);
    // The buffers are loaded again in creation order, so first gets the smaller ID.
    EXPECT_LT(first.GetBufferHandle().m_ID, second.GetBufferHandle().m_ID);
    // Even the smaller new ID lies above the larger old one, so the numbering carries on across
    // the reset and no old ID is handed out again.
    EXPECT_GT(first.GetBufferHandle().m_ID, oldSecond);
}
} // namespace
