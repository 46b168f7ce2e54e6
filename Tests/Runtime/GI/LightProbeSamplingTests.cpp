/*
 * Checks when a renderer takes light from probes, which coefficients it then gets, and what
 * reaches its shader constants. The first test calls the decision function directly with a table
 * of cases and needs no scene. The others run on a fixture that puts lightmap settings in the
 * manager context, and they call AddProbes before querying, since the sampling functions take no
 * probe set as an argument. A stub renderer carries the mode, the probe index and the anchor from
 * one step to the next, so the steps inside a test depend on their order.
 */
#include "Runtime/GI/LightProbeSampling.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Camera/LightProbeTestData.h"

#include <gtest/gtest.h>

namespace
{
class LightProbeSamplingTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        m_Settings = dynamic_cast<LightmapSettings*>(ProduceNew(157));
        ASSERT_NE(nullptr, m_Settings);
        m_Settings->Reset();
        m_Settings->SetGIWorkflowMode(0);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        RegisteredClassesTest::TearDown();
    }
    // Fills the probe set before SetLightProbes makes it current.
    LightProbes& AddProbes()
    {
        LightProbes* probes = dynamic_cast<LightProbes*>(ProduceNew(258));
        LightProbeTestData::Fill(*probes);
        SetLightProbes(probes);
        return *probes;
    }
    LightmapSettings* m_Settings = nullptr;
};

// Probes light a renderer of mode 1 in a scene with cells, or of mode 2 in one with baked probes,
// only while it has no lightmap of either kind.
TEST(LightProbeUse, NeedsTheModesSceneDataAndNoLightmap)
{
    struct Case
    {
        int mode;
        bool hasTetrahedra, baked;
        UInt16 staticIndex, dynamicIndex;
        bool expected;
    };
    // Static index 254 counts as no lightmap just as 255 does, so the third row expects true. Rows
    // two and four each drop the one piece of scene data their mode needs while keeping the other.
    // Static index 3 or dynamic index 0 is a real lightmap, and either one alone turns probes off.
    const Case cases[] = {
        {1, true, true, 255, 255, true},  {1, false, true, 255, 255, false}, {2, false, true, 254, 255, true},
        {2, true, false, 255, 255, false}, {1, true, true, 3, 255, false},    {1, true, true, 255, 0, false},
        {0, true, true, 255, 255, false},
    };
    for (const Case& c : cases)
    {
        LightProbeTestData::ProbeHintRenderer renderer;
        renderer.m_LightProbeUsage = c.mode;
        renderer.m_LightmapIndex = c.staticIndex;
        renderer.m_LightmapIndexDynamic = c.dynamicIndex;
        EXPECT_EQ(c.expected, IsUsingLightProbesForRendering(&renderer, c.hasTetrahedra, c.baked))
            << c.mode << " " << c.hasTetrahedra << c.baked << " " << c.staticIndex << " " << c.dynamicIndex;
    }
}

// Mode 1 interpolates at the anchor or the bounds' centre and keeps the cell as its hint; mode 2 reads
// the stored probe; other modes answer false and leave the output alone.
TEST_F(LightProbeSamplingTest, CoefficientsInterpolateOrReadTheStoredProbe)
{
    AddProbes();
    bool hasTetrahedra = false, baked = false;
    GetLightProbeSceneState(hasTetrahedra, baked);
    EXPECT_TRUE(hasTetrahedra);
    EXPECT_TRUE(baked);

    LightProbeTestData::ProbeHintRenderer renderer;
    renderer.m_LightProbeUsage = 1;
    const AABB bounds(Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1, 1, 1));
    SphericalHarmonicsL2 got, expected;
    ASSERT_TRUE(GetLightProbeCoefficients(&renderer, bounds, got));
    // The reference lookup starts from -1, and the cell it writes back must equal the one the
    // renderer kept.
    int hint = -1;
    m_Settings->GetInterpolatedLightProbe(bounds.GetCenter(), hint, expected);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(expected.sh[i], got.sh[i]) << i;
    EXPECT_EQ(hint, renderer.m_LightProbeIndex);

    // The bounds stay the same and their centre is elsewhere, so a match here shows that the
    // anchor takes precedence.
    Orvex::GameObject& anchor = CreateGameObject("Anchor", "Transform", nullptr);
    anchor.QueryComponentTransform()->SetPosition(Vector3f(0.6f, 0.2f, 0.1f));
    renderer.m_ProbeAnchor = PPtr<Transform>(anchor.QueryComponentTransform());
    ASSERT_TRUE(GetLightProbeCoefficients(&renderer, bounds, got));
    hint = -1;
    m_Settings->GetInterpolatedLightProbe(Vector3f(0.6f, 0.2f, 0.1f), hint, expected);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(expected.sh[i], got.sh[i]) << i;

    renderer.m_LightProbeUsage = 2;
    // In mode 2 the index selects the probe instead of serving as a hint. Index 2 yields 3 in all
    // 27 coefficients, and index 0 yields 1 in the next test. The anchor is still set and has no
    // influence.
    renderer.m_LightProbeIndex = 2;
    ASSERT_TRUE(GetLightProbeCoefficients(&renderer, bounds, got));
    for (float value : got.sh)
        EXPECT_EQ(3.0f, value);

    renderer.m_LightProbeUsage = 0;
    // Overwrites the 3 left by the previous call with a marker, so a write by the refused call
    // would show.
    got.sh[0] = 42.0f;
    EXPECT_FALSE(GetLightProbeCoefficients(&renderer, bounds, got));
    EXPECT_EQ(42.0f, got.sh[0]);
}

// The object's SH constants: probe lighting alone when it uses probes, else the ambient.
TEST_F(LightProbeSamplingTest, ShaderConstantsTakeTheProbesOrTheAmbient)
{
    AddProbes();
    LightProbeTestData::ProbeHintRenderer renderer;
    renderer.m_LightProbeUsage = 2;
    renderer.m_LightProbeIndex = 0;
    VisibleNode node;
    // Zeroes the fields the test does not set; it has to run before the renderer and the bounds
    // are assigned.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.renderer = &renderer;
    node.worldAABB = AABB(Vector3f(0.2f, 0.2f, 0.2f), Vector3f(0.1f, 0.1f, 0.1f));
    SphericalHarmonicsL2 ambient, out;
    // Differs from probe 0's value of 1, so the expected 1 proves that the probe replaces the
    // ambient; adding them would give 8.
    for (float& value : ambient.sh)
        value = 7.0f;
    GetAmbientAndLightProbeSHConstants(node, ambient, true, out);
    for (float value : out.sh)
        EXPECT_EQ(1.0f, value);
    // With the flag false the ambient is used, although the renderer is still in mode 2 with a
    // valid index.
    GetAmbientAndLightProbeSHConstants(node, ambient, false, out);
    for (float value : out.sh)
        EXPECT_EQ(7.0f, value);
    // Now the flag is true and the renderer's mode alone rules the probes out.
    renderer.m_LightProbeUsage = 0;
    GetAmbientAndLightProbeSHConstants(node, ambient, true, out);
    for (float value : out.sh)
        EXPECT_EQ(7.0f, value);
}
} // namespace
