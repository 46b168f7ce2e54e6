#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Graphics/GISettings.h"
#include "Runtime/Graphics/LightProbeUtils.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Camera/LightProbeTestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class LightProbeInterpolationTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        m_Probes = static_cast<LightProbes*>(ProduceNew(258));
        LightProbeTestData::Fill(*m_Probes);
    }
    // The walk from the hint; returns the cell it stopped in.
    int Walk(const Vector3f& p, int hint, Vector4f& weights, int* steps = nullptr)
    {
        float t = 0;
        int moves = 0;
        m_Probes->GetData().GetLightProbeInterpolationWeights(p, hint, weights, t, moves);
        if (steps)
            *steps = moves;
        return hint;
    }
    LightProbes* m_Probes = nullptr;
};

TEST_F(LightProbeInterpolationTest, InnerCellWeightsAreBarycentric)
{
    Vector4f w;
    EXPECT_EQ(0, Walk(LightProbeTestData::Corner(3), 0, w));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), w);
    EXPECT_EQ(0, Walk(Vector3f(0.1f, 0.2f, 0.3f), -1, w));
    EXPECT_NEAR(0.4f, w.x, 1e-6f);
    EXPECT_NEAR(0.1f, w.y, 1e-6f);
    EXPECT_NEAR(0.2f, w.z, 1e-6f);
    EXPECT_NEAR(0.3f, w.w, 1e-6f);
    // A point on a face counts as inside, as does a hint past the last cell.
    EXPECT_EQ(0, Walk(Vector3f(0.5f, 0.5f, 0.0f), 17, w));
}

// Just outside each hull face the walk leaves the inner cell for that face's outer cell, where
// the fourth weight is 0 and the three others sum to 1; started in the outer cell with a point
// inside, the outer cell answers (0, 0, 0, -1) and the walk moves inwards.
TEST_F(LightProbeInterpolationTest, OuterCellsTakePointsOutsideTheHull)
{
    struct Case
    {
        Vector3f point;
        int cell;
    };
    const Case cases[] = {
        {Vector3f(0.25f, 0.25f, -0.01f), 1}, {Vector3f(0.25f, -0.01f, 0.25f), 2},
        {Vector3f(-0.01f, 0.25f, 0.25f), 3}, {Vector3f(0.34f, 0.34f, 0.34f), 4},
        {Vector3f(0.3f, 0.3f, -2.0f), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        Vector4f w;
        int steps = 0;
        EXPECT_EQ(c.cell, Walk(c.point, 0, w, &steps));
        EXPECT_EQ(1, steps);
        EXPECT_EQ(0.0f, w.w);
        EXPECT_NEAR(1.0f, w.x + w.y + w.z, 1e-6f);
        EXPECT_GE(w.x, 0.0f);
        EXPECT_GE(w.y, 0.0f);
        EXPECT_GE(w.z, 0.0f);
    }
    Vector4f w;
    float t = 5.0f;
    const Tetrahedron& outer = m_Probes->GetData().m_Tetrahedralization.m_Tetrahedra[1];
    const Vector3f r(0, 0, 0);
    GetBarycentricCoordinatesForOuterCell(LightProbeTestData::Corner(0), LightProbeTestData::Corner(1),
                                          LightProbeTestData::Corner(2), r, r, r, Vector3f(0.2f, 0.2f, 0.2f),
                                          outer, w, t);
    EXPECT_EQ(Vector4f(0, 0, 0, -1), w);
    EXPECT_LT(t, 0.0f);
    int steps = 0;
    EXPECT_EQ(0, Walk(Vector3f(0.2f, 0.2f, 0.2f), 1, w, &steps));
    EXPECT_EQ(1, steps);
}

// With the three rays equal to the face's outward normal the extruded triangle is the face moved
// out by t: both polynomial forms give t exactly and the point's own barycentrics.
TEST_F(LightProbeInterpolationTest, CubicAndQuadraticFormsSolveTheRayParameter)
{
    const Vector3f down(0, 0, -1);
    for (int fourth : {-1, -2})
    {
        SCOPED_TRACE(fourth);
        const int neighbors[3] = {0, 0, 0};
        const Tetrahedron cell = LightProbeTestData::OuterCell(0, 1, 2, fourth, neighbors);
        Vector4f w;
        float t = 0;
        GetBarycentricCoordinatesForOuterCell(LightProbeTestData::Corner(0), LightProbeTestData::Corner(1),
                                              LightProbeTestData::Corner(2), down, down, down,
                                              Vector3f(0.2f, 0.3f, -0.5f), cell, w, t);
        EXPECT_NEAR(0.5f, t, 1e-6f);
        EXPECT_NEAR(0.5f, w.x, 1e-6f);
        EXPECT_NEAR(0.2f, w.y, 1e-6f);
        EXPECT_NEAR(0.3f, w.z, 1e-6f);
        EXPECT_EQ(0.0f, w.w);
    }
    // Both quadratic terms below 1e-5: t is 0, the triangle is the hull face itself.
    Tetrahedron flat;
    flat.indices[3] = -2;
    Vector4f w;
    float t = 3;
    GetBarycentricCoordinatesForOuterCell(LightProbeTestData::Corner(0), LightProbeTestData::Corner(1),
                                          LightProbeTestData::Corner(2), down, down, down,
                                          Vector3f(0.2f, 0.3f, -0.5f), flat, w, t);
    EXPECT_EQ(0.0f, t);
    EXPECT_NEAR(0.5f, w.x, 1e-6f);
}

TEST_F(LightProbeInterpolationTest, TriangleBarycentricsDropTheNormalsLargestAxis)
{
    // In the x = 1 plane: y and z are kept; a point off the plane is projected along x.
    const Vector3f b = LightProbeUtils::BarycentricCoordinates3DTriangle(
        Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 1), Vector3f(7, 0.25f, 0.5f));
    EXPECT_NEAR(0.25f, b.x, 1e-6f);
    EXPECT_NEAR(0.25f, b.y, 1e-6f);
    EXPECT_NEAR(0.5f, b.z, 1e-6f);
}

// A walk that comes back to the cell it left one move earlier stops there with its weights.
TEST_F(LightProbeInterpolationTest, AWalkSwingingBetweenTwoCellsStops)
{
    LightProbes::LightProbeData data;
    dynamic_array<Tetrahedron> cells(kMemTempAlloc);
    Tetrahedron a = LightProbeTestData::InnerCell();
    Tetrahedron b = a;
    for (int k = 0; k < 4; ++k)
    {
        a.neighbors[k] = 1;
        b.neighbors[k] = 0;
    }
    cells.push_back(a);
    cells.push_back(b);
    cells.push_back(b);
    data.m_Tetrahedralization.SetTetrahedra(cells.begin(), cells.end());
    for (int i = 0; i < 4; ++i)
        data.m_Positions.push_back(LightProbeTestData::Corner(i));
    Vector4f w;
    float t = 0;
    int hint = 0, steps = 0;
    data.GetLightProbeInterpolationWeights(Vector3f(2, 2, 2), hint, w, t, steps);
    EXPECT_EQ(0, hint);
    EXPECT_EQ(2, steps);
    EXPECT_LT(w.x, 0.0f);
    // A corrupt neighbour stops the walk without a cell.
    data.m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = 5;
    hint = 0;
    data.GetLightProbeInterpolationWeights(Vector3f(2, 2, 2), hint, w, t, steps);
    EXPECT_EQ(-1, hint);
    // A NaN weight is not inside: the walk moves on (every comparison fails: neighbour 3).
    data.m_Tetrahedralization.m_Tetrahedra[1] = LightProbeTestData::InnerCell();
    data.m_Tetrahedralization.m_Tetrahedra[0].matrix.Get(0, 0) = std::nanf("");
    data.m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = 1;
    hint = 0;
    data.GetLightProbeInterpolationWeights(Vector3f(0.1f, 0.1f, 0.1f), hint, w, t, steps);
    EXPECT_EQ(1, hint);
    EXPECT_EQ(1, steps);
}

TEST_F(LightProbeInterpolationTest, ProbesCombineBakedAndWeightedRealtimeParts)
{
    dynamic_array<SphericalHarmonicsL1> realtime(kMemTempAlloc);
    SphericalHarmonicsL1 l1;
    for (float& value : l1.sh)
        value = 10.0f;
    realtime.push_back(l1); // probe 0 only
    SphericalHarmonicsL2 probe;
    m_Probes->GetCombinedProbe(0, 0.5f, probe);
    EXPECT_EQ(1.0f, probe.sh[0]); // no table attached: baked only
    m_Probes->SetRealtimeCoefficients(&realtime);
    m_Probes->GetCombinedProbe(0, 0.5f, probe);
    EXPECT_EQ(6.0f, probe.sh[0]);
    EXPECT_EQ(1.0f, probe.sh[4]); // the order-2 terms have no realtime part
    m_Probes->GetCombinedProbe(1, 0.5f, probe);
    EXPECT_EQ(2.0f, probe.sh[0]);
    m_Probes->GetCombinedProbe(9, 0.5f, probe);
    EXPECT_EQ(0.0f, probe.sh[0]);

    // Realtime weight 0 is the baked interpolation: at (0.1, 0.2, 0.3) the weights are
    // (0.4, 0.1, 0.2, 0.3) over probes of values 1 to 4.
    int hint = -1;
    Vector4f w;
    float t = 0;
    m_Probes->GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), 0.0f, hint, w, t, probe);
    EXPECT_NEAR(0.4f + 0.2f + 0.6f + 1.2f, probe.sh[13], 1e-5f);
    m_Probes->GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), 1.0f, hint, w, t, probe);
    EXPECT_NEAR(2.4f + 0.4f * 10.0f, probe.sh[9], 1e-5f);

    // The renderer's cell is the hint and is not stored back; the scene's scale weighs.
    LightProbeTestData::ProbeHintRenderer renderer;
    renderer.m_LightProbeIndex = 3;
    GetGISettings().m_IndirectOutputScale = 0.0f;
    m_Probes->GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), &renderer, probe);
    GetGISettings().Reset();
    EXPECT_NEAR(2.4f, probe.sh[9], 1e-5f);
    EXPECT_EQ(3, renderer.m_LightProbeIndex);
    m_Probes->SetRealtimeCoefficients(nullptr);
}

TEST_F(LightProbeInterpolationTest, AnEmptyAssetGivesAZeroProbeAndNoCell)
{
    LightProbes* empty = static_cast<LightProbes*>(ProduceNew(258));
    SphericalHarmonicsL2 probe;
    for (float& value : probe.sh)
        value = 7.0f;
    int hint = 4;
    Vector4f w(1, 1, 1, 1);
    float t = 0;
    empty->GetInterpolatedLightProbe(Vector3f(0, 0, 0), 1.0f, hint, w, t, probe);
    EXPECT_EQ(-1, hint);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), w);
    for (float value : probe.sh)
        EXPECT_EQ(0.0f, value);
}
} // namespace
