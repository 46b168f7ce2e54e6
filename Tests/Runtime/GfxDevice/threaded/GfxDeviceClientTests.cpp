/*
 * Drives a GfxDeviceClient on the calling thread and checks which calls reach the device behind it
 * and which answers come from state the client keeps itself. Calls go in through m_Client, and a
 * test then reads m_Real->log, the client's getters or its built-in shader parameter values. The
 * fixture builds a new pair for each test, so the log starts empty and no state carries over. The
 * later tests cover fences, the answers given with no real device attached, and the wrapper around
 * the dynamic vertex buffer.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

namespace
{
// A client without a worker over a recording device, as the single-threaded mode drives it.
class GfxDeviceClientTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Real = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        m_Client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(false, true);
        m_Client->SetRealGfxDevice(m_Real);
    }
    void TearDown() override
    {
        // The client goes first because it still points at m_Real. The fixture deletes both
        // objects, so the client must not own the device it is given.
        ORVEX_DELETE(m_Client, kMemGfxDevice);
        ORVEX_DELETE(m_Real, kMemGfxDevice);
    }
    static Matrix4x4f Translation(float x, float y)
    {
        // The offset sits in the last column, so Translation(5, 0) holds 5 at (0, 3) and 0 at (1,
        // 3). The tests below read those two cells back.
        Matrix4x4f m = Matrix4x4f::CreateIdentity();
        m.Get(0, 3) = x;
        m.Get(1, 3) = y;
        return m;
    }

    RecordingGfxDevice* m_Real = nullptr;
    GfxDeviceClient* m_Client = nullptr;
};

TEST_F(GfxDeviceClientTest, ForwardsEveryCallToTheRealDevice)
{
    m_Client->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Client->SetViewport(RectT<int>(0, 0, 8, 8));
    m_Client->SetScissorRect(RectT<int>(1, 1, 2, 2));
    m_Client->DisableScissor();
    m_Client->BeginFrame();
    m_Client->EndFrame();
    m_Client->EndFrame(); // outside a frame: nothing
    m_Client->PresentFrame();
    m_Client->FinishRendering();
    // The whole list is compared, so an extra, missing or reordered call fails too. Nine calls
    // went in and eight entries are expected.
    EXPECT_EQ(m_Real->log,
              (std::vector<std::string>{"Clear", "SetViewport", "SetScissorRect", "DisableScissor",
                                        "BeginFrame", "EndFrame", "PresentFrame", "FinishRendering"}));
    // State objects are the real device's.
    GfxDepthState depth = {true, 4};
    EXPECT_EQ(m_Client->CreateDepthState(depth), m_Real->CreateDepthState(depth));
}

TEST_F(GfxDeviceClientTest, AnswersQueriesFromItsOwnState)
{
    m_Client->SetViewport(RectT<int>(0, 0, 8, 4));
    m_Client->SetWireframe(true);
    m_Client->SetSRGBWrite(true);
    EXPECT_EQ(m_Client->GetViewport().height, 4);
    EXPECT_TRUE(m_Client->GetWireframe());
    EXPECT_TRUE(m_Client->GetSRGBWrite());
    EXPECT_FALSE(m_Client->IsScissorEnabled());
    // Setting a rectangle also switches scissoring on; there is no separate enable call.
    m_Client->SetScissorRect(RectT<int>(1, 2, 3, 4));
    EXPECT_TRUE(m_Client->IsScissorEnabled());
    EXPECT_EQ(m_Client->GetScissorRect().x, 1);
    m_Client->DisableScissor();
    EXPECT_FALSE(m_Client->IsScissorEnabled());
    // The setters above were forwarded and logged, so the log is emptied to check the two queries
    // alone.
    m_Real->log.clear();
    m_Client->GetWorldViewMatrix();
    m_Client->GetViewport();
    EXPECT_TRUE(m_Real->log.empty());
}

TEST_F(GfxDeviceClientTest, WorldViewFollowsTheViewAndWorldButNotTheProjection)
{
    // Set before the view on purpose: the 7 must be gone once the view is set, which is why (1, 3)
    // reads 0 below. Code that needs both has to set the view first.
    m_Client->SetWorldMatrix(Translation(0, 7));
    m_Client->SetViewMatrix(Translation(5, 0));
    // The view resets the world matrix.
    EXPECT_EQ(m_Client->GetWorldViewMatrix().Get(0, 3), 5.0f);
    EXPECT_EQ(m_Client->GetWorldViewMatrix().Get(1, 3), 0.0f);
    m_Client->SetWorldMatrix(Translation(0, 7));
    EXPECT_EQ(m_Client->GetWorldViewMatrix().Get(1, 3), 7.0f);
    Matrix4x4f projection = Matrix4x4f::CreateIdentity();
    // If the projection leaked into the world-view matrix, (0, 0) would read 3 there instead of 1.
    projection.Get(0, 0) = 3.0f;
    m_Client->SetProjectionMatrix(projection);
    EXPECT_EQ(m_Client->GetWorldViewMatrix().Get(0, 0), 1.0f);
    EXPECT_EQ(m_Client->GetProjectionMatrix().Get(0, 0), 3.0f);
    // Invalidating also drops the view, so the 5 at (0, 3) becomes 0.
    m_Client->InvalidateState();
    EXPECT_EQ(m_Client->GetWorldViewMatrix().Get(0, 3), 0.0f);
}

TEST_F(GfxDeviceClientTest, LightsBeyondTheLastAreIgnoredButDisablingIsForwarded)
{
    GfxVertexLight light = {};
    // Red alone is set, and it comes back as x of the light colour parameter.
    light.color[0] = 1.0f;
    m_Client->SetLight(8, light);
    EXPECT_TRUE(m_Real->log.empty());
    m_Client->SetLight(2, light);
    EXPECT_EQ(m_Client->GetBuiltinParamValues()
                  .GetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + 2))
                  .x,
              1.0f);
    // Disabling starts at the given slot and goes up: from 8 it leaves light 2 lit, from 0 it
    // clears it. Both calls are logged, even the one that changes no light.
    m_Client->DisableLights(8);
    EXPECT_EQ(m_Client->GetBuiltinParamValues()
                  .GetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + 2))
                  .x,
              1.0f);
    m_Client->DisableLights(0);
    EXPECT_EQ(m_Client->GetBuiltinParamValues()
                  .GetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + 2))
                  .x,
              0.0f);
    EXPECT_EQ(m_Real->log, (std::vector<std::string>{"SetLight", "DisableLights", "DisableLights"}));
}

TEST_F(GfxDeviceClientTest, NonThreadedFencesDoNotWaitAndCopyTheRealDevicesProperties)
{
    // With no worker there is nothing to wait for, so the fence stays 0 and the wait and ownership
    // calls below must simply return.
    EXPECT_EQ(m_Client->InsertCPUFence(), 0u);
    EXPECT_EQ(m_Client->GetNextCPUFence(), 0u);
    m_Client->WaitOnCPUFence(0);
    m_Client->AcquireThreadOwnership();
    m_Client->ReleaseThreadOwnership();
    EXPECT_FALSE(m_Client->IsThreaded());
    EXPECT_FALSE(m_Client->IsSerializing());
    EXPECT_EQ(m_Client->GetPresentMode(), GfxDevice::kPresentAfterDraw); // the real device's answer
    EXPECT_EQ(m_Client->GetMaxBufferedFrames(), m_Real->GetMaxBufferedFrames());
    // Detached, the client falls back to its own answers: one buffered frame, OpenGL clip space
    // and a valid state.
    m_Client->SetRealGfxDevice(nullptr);
    EXPECT_EQ(m_Client->GetMaxBufferedFrames(), 1);
    EXPECT_TRUE(m_Client->UsesOpenGLClipSpace());
    EXPECT_TRUE(m_Client->IsValidState());
    // Attached again so that teardown runs as it does after the other tests.
    m_Client->SetRealGfxDevice(m_Real);
}
} // namespace

namespace
{
TEST_F(GfxDeviceClientTest, DynamicChunksGoToTheRealDevicesBuffer)
{
    DynamicVBO& vbo = m_Client->GetDynamicVBO();
    // The client hands out its own buffer object, yet the chunk memory below has the address of
    // the real buffer's vertices, so writes land there without a copy.
    EXPECT_NE(&vbo, &m_Real->GetDynamicVBO());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_EQ(m_Real->GetTestDynamicVBO().vertices.data(), vertices);
    // The count given at release must arrive unchanged: 3 in, 3 recorded. The draw follows the
    // release and raises the real buffer's draw count to 1.
    vbo.ReleaseChunk(3, 0);
    EXPECT_EQ(m_Real->GetTestDynamicVBO().releasedVertices, 3u);
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    EXPECT_EQ(m_Real->GetTestDynamicVBO().draws, 1);
}
} // namespace
