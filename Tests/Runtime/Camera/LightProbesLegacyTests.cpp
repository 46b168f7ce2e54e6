/*
 * Checks the legacy light-probe asset, which keeps positions, coefficients, cells and hull rays as
 * four flat arrays after its name. The fixture fills such an asset from the newer class's test
 * mesh, so both classes are held to the same cells and the same expected weights. The tests write
 * it to a stream, read it back in both byte orders and through a type tree, then interpolate, set
 * coefficients and wake an asset with a bad cell. Reading and checking are separate steps: a test
 * that reads a stream must call AwakeFromLoad itself before bad cells are reported and dropped.
 */
#include "Runtime/Camera/LightProbesLegacy.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Camera/LightProbeTestData.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class LightProbesLegacyTest : public RegisteredClassesTest
{
  protected:
    // The same mesh as the light-probe asset's test data, in the legacy layout.
    LightProbesLegacy& NewLegacy()
    {
        // The LightProbes object only carries the mesh: its four matching arrays are copied over,
        // while its probe sets and hash map have no counterpart here.
        LightProbesLegacy* legacy = static_cast<LightProbesLegacy*>(ProduceNew(197));
        legacy->SetName("Old");
        LightProbes* probes = static_cast<LightProbes*>(ProduceNew(258));
        LightProbeTestData::Fill(*probes);
        LightProbeDataLegacy& data = legacy->GetDataForEdit();
        data.bakedPositions = probes->GetData().m_Positions;
        data.bakedCoefficients = probes->GetBakedCoefficients();
        data.tetrahedra = probes->GetData().m_Tetrahedralization.m_Tetrahedra;
        data.hullRays = probes->GetData().m_Tetrahedralization.m_HullRays;
        return *legacy;
    }
};

TEST_F(LightProbesLegacyTest, TheFlatLayoutRoundTripsWithItsMetaFlags)
{
    // The name "Old" takes 4 bytes of length and 3 characters padded to 4, which makes the 8 in
    // the size sum below.
    LightProbesLegacy& source = NewLegacy();
    const dynamic_array<UInt8> native = WriteStreamed<false>(source);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(source);
    // Name 8, positions 4 + 48, probes 4 + 432, cells 4 + 400, rays 4 + 48.
    EXPECT_EQ(8u + 52u + 436u + 404u + 52u, native.size());
    for (int swap = 0; swap < 2; ++swap)
    {
        LightProbesLegacy& read = *static_cast<LightProbesLegacy*>(ProduceNew(197));
        const StreamedReadResult result =
            swap ? ReadStreamed<true>(read, swapped) : ReadStreamed<false>(read, native);
        EXPECT_FALSE(result.failed);
        // The copy is written in the byte order it was read in. A swap left out on one side only
        // would change the bytes.
        EXPECT_TRUE(LightProbeTestData::SameBytes(
            swap ? WriteStreamed<true>(read) : WriteStreamed<false>(read), swap ? swapped : native));
    }
    TypeTree tree;
    BuildTypeTree(source, tree);
    // After m_Name: the four arrays with meta flags 1, 0, 1, 1.
    const char* const names[4] = {"bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays"};
    const UInt32 flags[4] = {1, 0, 1, 1};
    // Children() starts at the first field, the name. Each Next() in the loop then moves one
    // sibling on, so the test fixes the order of the arrays as well as their names.
    TypeTreeIterator field = tree.Root().Children();
    ASSERT_FALSE(field.IsNull());
    EXPECT_EQ(std::string("m_Name"), field.Name());
    for (int i = 0; i < 4; ++i)
    {
        field = field.Next();
        ASSERT_FALSE(field.IsNull());
        EXPECT_EQ(std::string(names[i]), field.Name());
        // Only the low 16 bits are compared; flags above them are left out of the check.
        EXPECT_EQ(flags[i], field->m_MetaFlag & 0xFFFFu) << names[i];
    }
    LightProbesLegacy& viaTree = *static_cast<LightProbesLegacy*>(ProduceNew(197));
    ASSERT_TRUE(ReadSafe(viaTree, tree, native.data(), native.size()));
    EXPECT_TRUE(LightProbeTestData::SameBytes(WriteStreamed<false>(viaTree), native));
}

TEST_F(LightProbesLegacyTest, InterpolatesBakedProbesAndStoresTheCellInTheRenderer)
{
    LightProbesLegacy& legacy = NewLegacy();
    LightProbeTestData::ProbeHintRenderer renderer;
    SphericalHarmonicsL2 probe;
    // The point lies 0.01 below the z = 0 face, so the walk ends in cell 1 over corners 0, 1 and
    // 2. Their probes hold 1, 2 and 3, and with weights near (0.5, 0.25, 0.25) the result is about
    // 1.75, strictly between the bounds.
    legacy.GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, -0.01f), &renderer, probe);
    EXPECT_EQ(1, renderer.m_LightProbeIndex);
    EXPECT_GT(probe.sh[0], 1.0f);
    EXPECT_LT(probe.sh[0], 3.0f);
    int hint = -1;
    Vector4f w;
    float t = 0;
    legacy.GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), hint, w, t, probe);
    EXPECT_EQ(0, hint);
    // The weights (0.4, 0.1, 0.2, 0.3) over the values 1 to 4 give 0.4 + 0.2 + 0.6 + 1.2 = 2.4.
    // Index 26 is the last coefficient, so a loop that ends early shows.
    EXPECT_NEAR(2.4f, probe.sh[26], 1e-5f);

    // Without cells: a zero probe and no cell, the renderer's hint kept.
    legacy.GetDataForEdit().tetrahedra.clear();
    // 3 is neither a first cell nor the "no cell" value, so any write to the renderer would show.
    // The overload taking an int hint differs: it does set -1.
    renderer.m_LightProbeIndex = 3;
    legacy.GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), &renderer, probe);
    EXPECT_EQ(3, renderer.m_LightProbeIndex);
    EXPECT_EQ(0.0f, probe.sh[0]);
    hint = 2;
    legacy.GetInterpolatedLightProbe(Vector3f(0.1f, 0.2f, 0.3f), hint, w, t, probe);
    EXPECT_EQ(-1, hint);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), w);
}

TEST_F(LightProbesLegacyTest, SetCoefficientsNeedsTwentySevenFloatsPerProbe)
{
    LightProbesLegacy& legacy = *static_cast<LightProbesLegacy*>(ProduceNew(197));
    legacy.GetDataForEdit().bakedPositions.push_back(Vector3f(0, 0, 0));
    // One probe is 27 floats, nine coefficients for each of three colour channels.
    std::vector<float> floats(27, 0.5f);
    legacy.SetCoefficients(floats.data(), 27);
    ASSERT_EQ(1u, legacy.GetData().bakedCoefficients.size());
    EXPECT_EQ(0.5f, legacy.GetData().bakedCoefficients[0].sh[26]);

    s_Errors.clear();
    std::vector<float> other(27, 2.0f);
    // 26 / 27 is 0 in whole numbers, hence "(0)" in the first message. The null pointer is refused
    // with the same message although its count of 1 matches.
    legacy.SetCoefficients(other.data(), 26);
    legacy.SetCoefficients(nullptr, 27);
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_EQ("Number of coefficient sets (0) has to be equal to current light probe count (1).",
              s_Errors[0]);
    EXPECT_EQ("Number of coefficient sets (1) has to be equal to current light probe count (1).",
              s_Errors[1]);
    // Both refused calls leave the earlier 0.5 in place; nothing of the 2.0 array is taken.
    EXPECT_EQ(0.5f, legacy.GetData().bakedCoefficients[0].sh[0]);
}

TEST_F(LightProbesLegacyTest, CorruptStoredCellsAreLoggedAndDropped)
{
    LightProbesLegacy& source = NewLegacy();
    // Four probes allow corner indices 0 to 3, so 4 is the first value out of range.
    source.GetDataForEdit().tetrahedra[4].indices[1] = 4;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    LightProbesLegacy& read = *static_cast<LightProbesLegacy*>(ProduceNew(197));
    ReadStreamed<false>(read, bytes);
    // Clearing between the read and the wake ties the single error to AwakeFromLoad.
    s_Errors.clear();
    read.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(1u, s_Errors.size());
    // Position 0 means the message starts with this text. The name "Old" was never set on this
    // object, so it must have come from the stream.
    EXPECT_EQ(0u, s_Errors[0].find("Corrupt light probes 'Old': "));
    EXPECT_TRUE(read.GetData().tetrahedra.empty());
    // Only the cells go; the positions still count as probes.
    EXPECT_EQ(4, read.GetNumProbes());
}
} // namespace
