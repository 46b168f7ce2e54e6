/*
 * Exercises the GraphicsHelper functions for fixed-function colours, clearing by a drawn quad,
 * quad texture coordinates and render target actions. HelperDevice keeps the arguments that reach
 * the device, while service hooks stand in for the shader system by supplying a colour or counting
 * applied passes. Quads are checked through the vertices left in the dynamic buffer. Hooks and
 * capabilities are global, so TearDown resets both.
 */
#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps what the helpers hand it.
class HelperDevice : public RecordingGfxDevice
{
  public:
    // Stores the setup by value, so the load and store actions it carried can still be read after
    // the surfaces' own have been reset.
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        RecordingGfxDevice::SetRenderTargets(setup);
        targets.push_back(setup);
    }
    void RecordSetFFColor(const Glintwork::VectorVal& color, const Glintwork::PropertySheet*,
                          const Glintwork::ShaderPassContext&) override
    {
        // Keeps the address, not the value, so a test can tell that the very same object was
        // passed on unresolved. It is good only as long as the caller's object lives.
        recordedColor = &color;
    }
    void SetFFColor(const ColorRGBAf& color) override { colors.push_back(color); }
    void SetWireframe(bool wire) override { wireframe = wire; }
    bool GetWireframe() const override { return wireframe; }
    void SetRecording(bool on) { m_IsRecording = on; }

    std::vector<GfxRenderTargetSetup> targets;
    const Glintwork::VectorVal* recordedColor = nullptr;
    std::vector<ColorRGBAf> colors;
    bool wireframe = false;
};

// The clear shader's slot counts each pass applied; without a shader it applies nothing.
int s_HelperPassApplied[8];
bool s_HelperHasClearShader = false;
// A hook is a plain function pointer with no object behind it, so its switch and counters live at
// file scope and carry over between tests unless reset.
bool HelperCountingApply(int pass, const Glintwork::ShaderPassContext&, ChannelAssigns& channels)
{
    if (!s_HelperHasClearShader)
        return false;
    ++s_HelperPassApplied[pass];
    channels = ChannelAssigns();
    return true;
}

const Vector4f kSheetColor(0.25f, 0.5f, 0.75f, 1.0f);
// Answers any name with the same vector. It returns a pointer, so the vector is a file-scope
// constant that outlives the call.
const Vector4f* SheetVector(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                            Glintwork::PropertyLocation& location)
{
    location = Glintwork::kLocalProperty;
    return &kSheetColor;
}

class GraphicsHelperTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The capabilities are in place before the device is created and OnCreate runs.
        gGraphicsCaps.immediateModeFlag = true;
        gGraphicsCaps.hasRenderToTexture = true;
        m_Device = ORVEX_NEW(HelperDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetGfxDeviceServiceHooks(nullptr);
        gGraphicsCaps = GraphicsCaps();
    }
    // The vertices of the last immediate chunk.
    const DrawImmediate::ImmediateVert* Immediate() const
    {
        // Points into the device's own vertex storage, so the next chunk drawn changes what is
        // read through it.
        return reinterpret_cast<const DrawImmediate::ImmediateVert*>(
            m_Device->GetTestDynamicVBO().vertices.data());
    }

    HelperDevice* m_Device = nullptr;
    const Glintwork::ShaderPassContext& m_Context = OpaqueRecord<Glintwork::ShaderPassContext>();
};

// A name index of -1 marks a plain constant. With another vectorName the value is looked up in the
// property sheet and the four components are ignored.
Glintwork::VectorVal ConstantVector(float x, float y, float z, float w, int vectorName = -1)
{
    Glintwork::VectorVal value;
    const float components[4] = {x, y, z, w};
    for (int i = 0; i < 4; ++i)
    {
        value.val[i].val = components[i];
        value.val[i].name.index = -1;
    }
    value.name.index = vectorName;
    return value;
}

TEST_F(GraphicsHelperTest, ColourIsRecordedUnresolvedOrResolvedFromTheSheet)
{
    GfxDeviceServiceHooks hooks = {};
    hooks.getVector = SheetVector;
    SetGfxDeviceServiceHooks(&hooks);
    const Glintwork::VectorVal named = ConstantVector(0, 0, 0, 0, 5);
    // While recording, the colour must stay unresolved, because its value is looked up at
    // playback; so the VectorVal arrives itself and no plain colour is set.
    m_Device->SetRecording(true);
    GraphicsHelper::SetFFColor(named, nullptr, m_Context);
    EXPECT_EQ(&named, m_Device->recordedColor);
    EXPECT_TRUE(m_Device->colors.empty());

    m_Device->SetRecording(false);
    // Now the name is resolved at once: blue 0.75 can come only from the sheet, since the value's
    // own components are all 0.
    GraphicsHelper::SetFFColor(named, nullptr, m_Context);
    GraphicsHelper::SetFFColor(ConstantVector(1, 0, 0, 1), nullptr, m_Context);
    ASSERT_EQ(2u, m_Device->colors.size());
    EXPECT_EQ(0.75f, m_Device->colors[0].b);
    EXPECT_EQ(1.0f, m_Device->colors[1].r);
}

TEST_F(GraphicsHelperTest, ClearByDrawingQuadAppliesThePassOfTheFlagsLowBits)
{
    for (int i = 0; i < 8; ++i)
        s_HelperPassApplied[i] = 0;
    // Neither this call, with no hook set, nor the later one, whose hook returns false, may draw;
    // the released vertex count of 0 covers both.
    GraphicsHelper::ClearByDrawingQuad(3, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context); // no slot
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.applyScreenClearPass = HelperCountingApply;
    SetGfxDeviceServiceHooks(&hooks);
    s_HelperHasClearShader = false;
    GraphicsHelper::ClearByDrawingQuad(3, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context); // no shader
    EXPECT_EQ(0u, m_Device->GetTestDynamicVBO().releasedVertices);
    s_HelperHasClearShader = true;
    m_Device->wireframe = true;
    m_Device->world.SetTranslate(Vector3f(5, 0, 0));
    // 8 + 3 is binary 1011; its low three bits are 3, so pass 3 is applied exactly once and the
    // higher bit is ignored.
    GraphicsHelper::ClearByDrawingQuad(8 + 3, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i == 3 ? 1 : 0, s_HelperPassApplied[i]) << i;
    EXPECT_EQ(4u, m_Device->GetTestDynamicVBO().releasedVertices);
    // The depth argument of 1.0 puts the quad at z = -100.
    EXPECT_EQ(-100.0f, Immediate()[0].vertex.z);
    EXPECT_EQ(1.0f, Immediate()[2].vertex.x);
    EXPECT_EQ(0.0f, Immediate()[2].color.g);
    EXPECT_TRUE(m_Device->wireframe);           // restored
    EXPECT_EQ(5.0f, m_Device->world.Get(0, 3)); // matrices restored
    s_HelperHasClearShader = false;
}

TEST_F(GraphicsHelperTest, FlippedQuadRunsTextureCoordinatesDownwards)
{
    // The corners run (0, 0), (0, 1), (1, 1), (1, 0). Flipped, v is 1 at the first and 0 at the
    // second. The checks read different texCoords sets because the helper gives the coordinates to
    // several.
    GraphicsHelper::DrawQuad(*m_Device, nullptr, true, 1.0f, 1.0f);
    const DrawImmediate::ImmediateVert* v = Immediate();
    EXPECT_EQ(0.1f, v[0].vertex.z);
    EXPECT_EQ(1.0f, v[0].texCoords[0].y); // (0, 1) at corner (0, 0)
    EXPECT_EQ(0.0f, v[1].texCoords[3].y);
    EXPECT_EQ(1.0f, v[2].texCoords[2].x);
    // The same pointer now shows the second quad. Unflipped, v starts at 0 and the far edges are
    // the given 0.5 in u and 0.25 in v.
    GraphicsHelper::DrawQuad(*m_Device, nullptr, false, 0.5f, 0.25f);
    EXPECT_EQ(0.0f, v[0].texCoords[0].y);
    EXPECT_EQ(0.25f, v[1].texCoords[0].y);
    EXPECT_EQ(0.5f, v[3].texCoords[0].x);
}

TEST_F(GraphicsHelperTest, SetRenderTargetsTakesEachSurfacesPendingActions)
{
    RenderSurfaceBase color = {}, depth = {};
    color.loadAction = 2;
    depth.storeAction = 1;
    const RenderSurfaceHandle colors[1] = {RenderSurfaceHandle(&color)};
    GraphicsHelper::SetRenderTargets(*m_Device, 1, colors, RenderSurfaceHandle(&depth), 0, kCubeFaceUnknown,
                                     0);
    ASSERT_EQ(1u, m_Device->targets.size());
    EXPECT_EQ(2, m_Device->targets[0].colorLoadAction[0]);
    EXPECT_EQ(1, m_Device->targets[0].depthStoreAction);
    // The actions are taken, not copied: both surfaces are back at 0, so a later bind does not
    // repeat them.
    EXPECT_EQ(0, color.loadAction + depth.storeAction);
}
} // namespace
