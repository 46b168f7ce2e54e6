/*
 * Checks how an OpenGL graphics device applies and remembers its pipeline state: blending,
 * culling, depth, stencil, matrices, scissor, viewport, clears and frames. The tests set state
 * through the device and then either ask OpenGL what it holds or record the calls that were made.
 * The recorded calls matter because the device caches what it last set and skips repeats, until
 * InvalidateState makes it forget. Several checks build on the state left by the step before, so
 * the order within a test is part of what it tests.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cstring>

namespace
{
class GfxDeviceGLTest : public GLTestFixture
{
  protected:
    // The base class goes first, before the device is made. A failed assertion here keeps the test
    // body from running, so the tests can use m_Device without checking it.
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
    }

    // Clearing the whole struct gives fields that are not set, and any padding, a fixed value, so
    // equal arguments describe equal states. Colour and alpha share their factors and operation,
    // and a write mask of 15 enables all four channels.
    static GfxBlendState Blend(UInt8 src, UInt8 dst, UInt8 op = 0)
    {
        GfxBlendState state;
        memset(&state, 0, sizeof(state));
        state.renderTargetWriteMask = 15;
        state.srcBlend = state.srcBlendAlpha = src;
        state.dstBlend = state.dstBlendAlpha = dst;
        state.blendOp = state.blendOpAlpha = op;
        return state;
    }
    // The bias is the constant part of the polygon offset (its units) and the slope is the factor.
    static GfxRasterState Raster(int cull, int bias = 0, float slope = 0.0f)
    {
        GfxRasterState state;
        memset(&state, 0, sizeof(state));
        state.cullMode = cull;
        state.depthBias = bias;
        state.slopeScaledDepthBias = slope;
        return state;
    }
    // Starts at -1, so a query that fails is not mistaken for a real value such as 0.
    static GLint GetInt(GLenum name)
    {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
    // The OpenGL calls one action makes.
    template <class F> std::vector<std::string> CallsOf(F action)
    {
        // Earlier entries are dropped and logging is on only while the action runs, so the test's
        // own OpenGL queries are not counted.
        gltest::ClearCalls();
        gltest::SetLogging(true);
        action();
        gltest::SetLogging(false);
        return gltest::Calls();
    }
};

TEST_F(GfxDeviceGLTest, ClearThenScreenshotReadsTheClearColourEverywhere)
{
    m_Device->SetViewport(RectT<int>(0, 0, 64, 64));
    m_Device->Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    std::vector<unsigned char> pixels(64 * 64 * 4, 0);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 64, 64, pixels.data()));
    // Each component is scaled by 255 and rounded: 0.25 gives 63.75 and so 64, 0.5 gives 127.5 and
    // so 128, and 0.75 gives 191.25 and so 191. Asserting stops at the first wrong pixel instead
    // of reporting thousands.
    for (int i = 0; i < 64 * 64; ++i)
    {
        ASSERT_EQ(pixels[i * 4 + 0], 64) << "pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 1], 128) << "pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 2], 191) << "pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 3], 255) << "pixel " << i;
    }
    // An empty rectangle counts as a failed capture.
    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 0, 0, 64, pixels.data()));
}

TEST_F(GfxDeviceGLTest, ConstructionSetsTheOpenGLProperties)
{
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGL);
    EXPECT_TRUE(m_Device->UsesOpenGLClipSpace());
    EXPECT_TRUE(m_Device->IsThreadable());
    EXPECT_EQ(m_Device->GetFramebufferDepthFormat(), kDepthFormat24);
    EXPECT_EQ(m_Device->GetMaxBufferedFrames(), -1);
    EXPECT_EQ(m_Device->GetPresentMode(), GfxDevice::kPresentBeforeUpdate);
    // Asserted, because the following lines dereference the object.
    ASSERT_NE(m_Device->GetBackBufferColorSurface().object, nullptr);
    EXPECT_TRUE(m_Device->GetBackBufferColorSurface().object->backBuffer);
    EXPECT_TRUE(m_Device->GetBackBufferColorSurface().object->colorSurface);
    EXPECT_FALSE(m_Device->GetBackBufferDepthSurface().object->colorSurface);
    // These starting values are ones no caller would ask for, so the first real setting always
    // differs from the cache and reaches OpenGL.
    EXPECT_EQ(m_Device->GetState().culling, -1);
    EXPECT_EQ(m_Device->GetState().textures[31].bias, 1000000.0f);
    EXPECT_EQ(m_Device->GetState().offsetFactor, -1000.0f);
}

TEST_F(GfxDeviceGLTest, TheSameBlendObjectCostsCallsOnceUntilInvalidated)
{
    DeviceBlendState* alpha = m_Device->CreateBlendState(Blend(5, 10));
    // Equal descriptions yield the same object, which lets the device recognise a repeated state
    // by its pointer.
    EXPECT_EQ(alpha, m_Device->CreateBlendState(Blend(5, 10)));
    EXPECT_FALSE(CallsOf([&] { m_Device->SetBlendState(alpha, 0.0f); }).empty());
    EXPECT_TRUE(CallsOf([&] { m_Device->SetBlendState(alpha, 0.0f); }).empty());
    // After this the device may not assume anything about OpenGL's state, so the same object has
    // to be applied in full again.
    m_Device->InvalidateState();
    EXPECT_FALSE(CallsOf([&] { m_Device->SetBlendState(alpha, 0.0f); }).empty());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // One/Zero turns blending off whatever the operation.
    DeviceBlendState* opaque = m_Device->CreateBlendState(Blend(1, 0, 4));
    m_Device->SetBlendState(opaque, 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // A colour clear that changes the write mask makes the next set of the same object apply again.
    GfxBlendState noColor = Blend(5, 10);
    noColor.renderTargetWriteMask = 0;
    DeviceBlendState* masked = m_Device->CreateBlendState(noColor);
    m_Device->SetBlendState(masked, 0.0f);
    // The colour mask also limits clears, so with a mask of 0 the device has to open it first.
    // Exactly one call shows that the clear does not put the old mask back; the next set does
    // that.
    std::vector<std::string> calls = CallsOf([&] { m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); });
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glColorMask"), 1);
    calls = CallsOf([&] { m_Device->SetBlendState(masked, 0.0f); });
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glColorMask"), 1);
}

TEST_F(GfxDeviceGLTest, UnsupportedBlendOperationKeepsThePreviousEquation)
{
    // Establishes a known equation, so that keeping it can be told from never having set one.
    m_Device->SetBlendState(m_Device->CreateBlendState(Blend(5, 10, 0)), 0.0f);
    gGraphicsCaps.hasBlendMinMax = false;
    std::vector<std::string> calls =
        CallsOf([&] { m_Device->SetBlendState(m_Device->CreateBlendState(Blend(5, 10, 3)), 0.0f); });
    // Either function could change the equation, so calls to both are counted.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glBlendEquationSeparateEXT") +
                  std::count(calls.begin(), calls.end(), "glBlendEquation"),
              0);
    EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
}

TEST_F(GfxDeviceGLTest, ForcedCullOffDrawsBothFaces)
{
    DeviceRasterState* back = m_Device->CreateRasterState(Raster(kCullBack));
    m_Device->SetRasterState(back);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_BACK);
    // Forcing takes effect at once, without waiting for another raster state.
    m_Device->SetForceCullMode(kCullOff);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // While culling is forced off, a new raster state is remembered but must not switch it back
    // on.
    m_Device->SetRasterState(m_Device->CreateRasterState(Raster(kCullFront)));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    // Ends the forcing. Front culling now appears, not back culling, which shows that the state
    // set in the meantime was kept.
    m_Device->SetForceCullMode(kCullUnknown);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
}

TEST_F(GfxDeviceGLTest, BackFaceFlagsSwapTheWindingOnlyWhenOneIsSet)
{
    // The winding flips when exactly one flag is set; with both set the two swaps cancel out and
    // clockwise faces are front again.
    struct Case
    {
        bool app;      // SetBackfaceMode
        bool user;     // SetUserBackfaceMode
        GLint winding; // expected front face
    } cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {false, true, GL_CCW}, {true, true, GL_CW}};
    for (const Case& c : cases)
    {
        m_Device->SetBackfaceMode(c.app);
        m_Device->SetUserBackfaceMode(c.user);
        EXPECT_EQ(GetInt(GL_FRONT_FACE), c.winding) << c.app << c.user;
    }
}

TEST_F(GfxDeviceGLTest, PolygonOffsetIsOnExactlyWhenFactorOrUnitsAreNonZero)
{
    // The last row repeats the first, so switching the offset off again after it was on is covered
    // too.
    struct Case
    {
        int units;
        float factor;
        bool enabled;
    } cases[] = {{0, 0.0f, false}, {1, 0.0f, true}, {0, 2.0f, true}, {0, 0.0f, false}};
    for (const Case& c : cases)
    {
        m_Device->SetRasterState(m_Device->CreateRasterState(Raster(kCullBack, c.units, c.factor)));
        EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL) != 0, c.enabled) << c.units << " " << c.factor;
    }
}

TEST_F(GfxDeviceGLTest, DepthAndStencilStatesFilterRepeats)
{
    GfxDepthState depthDesc = {true, 4};
    DeviceDepthState* depth = m_Device->CreateDepthState(depthDesc);
    m_Device->SetDepthState(depth);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(CallsOf([&] { m_Device->SetDepthState(depth); }).empty());

    GfxStencilState stencilDesc;
    memset(&stencilDesc, 0, sizeof(stencilDesc));
    stencilDesc.stencilEnable = true;
    stencilDesc.readMask = stencilDesc.writeMask = 255;
    // Comparison 8 and operation 2 are expected to arrive in OpenGL as GL_ALWAYS and GL_REPLACE,
    // as checked below.
    stencilDesc.stencilFuncFront = stencilDesc.stencilFuncBack = 8;
    stencilDesc.stencilPassOpFront = stencilDesc.stencilPassOpBack = 2;
    DeviceStencilState* stencil = m_Device->CreateStencilState(stencilDesc);
    m_Device->SetStencilState(stencil, 3);
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_ALWAYS);
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    EXPECT_TRUE(CallsOf([&] { m_Device->SetStencilState(stencil, 3); }).empty());
    // The reference value is part of what is cached, so the same object with another reference
    // must reach OpenGL.
    EXPECT_FALSE(CallsOf([&] { m_Device->SetStencilState(stencil, 4); }).empty());
}

TEST_F(GfxDeviceGLTest, ModelViewIsViewTimesWorld)
{
    Matrix4x4f view = Matrix4x4f::CreateIdentity();
    view.Get(0, 3) = 5.0f;
    Matrix4x4f world = Matrix4x4f::CreateIdentity();
    world.Get(1, 3) = 7.0f;
    m_Device->SetViewMatrix(view);
    // Setting the view resets the world matrix to the identity, so callers have to set the view
    // first and the world after it.
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(1, 3), 0.0f);
    m_Device->SetWorldMatrix(world);
    const Matrix4x4f& modelView = m_Device->GetWorldViewMatrix();
    EXPECT_EQ(modelView.Get(0, 3), 5.0f);
    EXPECT_EQ(modelView.Get(1, 3), 7.0f);
    Matrix4x4f projection = Matrix4x4f::CreateIdentity();
    projection.Get(0, 0) = 2.0f;
    m_Device->SetProjectionMatrix(projection);
    // Loading the projection switches OpenGL's matrix mode; it must be back on the model-view
    // stack for the loads that follow.
    EXPECT_EQ(GetInt(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(m_Device->GetDeviceProjectionMatrix().Get(0, 0), 2.0f);
    // The view-projection product is recomputed by the view, not by the projection.
    EXPECT_EQ(m_Device->GetBuiltinParamValues().GetMatrixParam(kShaderMatViewProjection).Get(0, 0), 1.0f);
}

// Code reading OpenGL's own state between draws (a plug-in's render event) sees each matrix as soon
// as it is set: the model-view is view x world, the projection the one set last.
TEST_F(GfxDeviceGLTest, OpenGLHoldsEachMatrixAsSoonAsItIsSet)
{
    Matrix4x4f view = Matrix4x4f::CreateIdentity();
    view.Get(0, 3) = 2.0f;
    Matrix4x4f world = Matrix4x4f::CreateIdentity();
    world.Get(0, 0) = 2.0f;
    world.Get(1, 3) = 3.0f;
    Matrix4x4f projection = Matrix4x4f::CreateIdentity();
    projection.Get(1, 1) = 4.0f;
    const auto readBack = [](GLenum which)
    {
        Matrix4x4f read;
        glGetFloatv(which, read.GetPtr());
        return read;
    };
    m_Device->SetViewMatrix(view);
    EXPECT_EQ(0, memcmp(view.GetPtr(), readBack(GL_MODELVIEW_MATRIX).GetPtr(), sizeof(Matrix4x4f)));
    m_Device->SetWorldMatrix(world);
    // The scale in the world matrix reveals the order of multiplication: view times world leaves
    // the x translation at 2, while world times view would double it to 4.
    Matrix4x4f expected = Matrix4x4f::CreateIdentity();
    expected.Get(0, 0) = 2.0f;
    expected.Get(0, 3) = 2.0f;
    expected.Get(1, 3) = 3.0f;
    EXPECT_EQ(0, memcmp(expected.GetPtr(), readBack(GL_MODELVIEW_MATRIX).GetPtr(), sizeof(Matrix4x4f)));
    m_Device->SetProjectionMatrix(projection);
    EXPECT_EQ(0, memcmp(projection.GetPtr(), readBack(GL_PROJECTION_MATRIX).GetPtr(), sizeof(Matrix4x4f)));
    // A new view drops the world: the model-view is the view alone.
    m_Device->SetViewMatrix(Matrix4x4f::CreateIdentity());
    EXPECT_EQ(0, memcmp(Matrix4x4f::identity.GetPtr(), readBack(GL_MODELVIEW_MATRIX).GetPtr(), sizeof(Matrix4x4f)));
    // Invalidation resets the matrices to the identity, in OpenGL too, whatever code outside the
    // device loaded there.
    m_Device->SetWorldMatrix(world);
    // Puts wrong matrices into OpenGL behind the device's back, so the checks below pass only if
    // invalidation really loads the identity instead of just resetting the cached copies.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(world.GetPtr());
    // The mode is left on model-view, as the device itself leaves it after setting a projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(projection.GetPtr());
    m_Device->InvalidateState();
    EXPECT_EQ(0, memcmp(Matrix4x4f::identity.GetPtr(), readBack(GL_MODELVIEW_MATRIX).GetPtr(), sizeof(Matrix4x4f)));
    EXPECT_EQ(0, memcmp(m_Device->GetProjectionMatrix().GetPtr(), readBack(GL_PROJECTION_MATRIX).GetPtr(),
                        sizeof(Matrix4x4f)));
    EXPECT_EQ(0, memcmp(Matrix4x4f::identity.GetPtr(), readBack(GL_PROJECTION_MATRIX).GetPtr(), sizeof(Matrix4x4f)));
}

TEST_F(GfxDeviceGLTest, ScissorAndViewportAreKept)
{
    // Right after invalidation the cached value is the sentinel; disabling still reaches OpenGL.
    std::vector<std::string> calls = CallsOf([&] { m_Device->DisableScissor(); });
    EXPECT_EQ(calls, std::vector<std::string>{"glDisable"});
    EXPECT_TRUE(CallsOf([&] { m_Device->DisableScissor(); }).empty());
    // Setting a rectangle also switches the scissor test on; no separate call is needed.
    m_Device->SetScissorRect(RectT<int>(1, 2, 3, 4));
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(m_Device->GetScissorRect().width, 3);
    m_Device->SetViewport(RectT<int>(0, 0, 32, 16));
    EXPECT_EQ(m_Device->GetViewport().height, 16);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
}

TEST_F(GfxDeviceGLTest, FramesToggleTheInsideFlagAndPresentKeepsTheFrame)
{
    m_Device->BeginFrame();
    EXPECT_TRUE(m_Device->IsInsideFrame());
    m_Device->Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());
    m_Device->PresentFrame();
    m_Device->FinishRendering();
    // OpenGL leaves the back buffer undefined after a swap, so finding the red pixel here shows
    // that presenting kept the frame readable.
    EXPECT_EQ(gltest::ReadPixels(1, 1), (std::vector<unsigned char>{255, 0, 0, 255}));
}
} // namespace
