// Light-probe assets in serialized files of either byte order, with and without type trees,
// written by the file builder and loaded through the persistent manager.
#include "Runtime/Camera/LightProbes.h"

#include "Tests/Runtime/Camera/LightProbeTestData.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
// The fixture's base supplies the file builder helpers, the persistent manager's files and the
// s_Errors log that both tests read.
class LightProbesFileTest : public SerializedFileTest
{
  protected:
    // Builder files hold the asset under file ID 1, so path and ID give the instance ID, and
    // resolving the PPtr loads the object. The dynamic_cast turns an object of another class into
    // null, which the callers assert on.
    LightProbes* Load(const char* file)
    {
        return dynamic_cast<LightProbes*>(static_cast<Object*>(
            PPtr<Object>(GetPersistentManager().GetInstanceIDFromPathAndFileID(file, 1))));
    }
};

TEST_F(LightProbesFileTest, AssetsLoadFromEveryFileForm)
{
    LightProbes* source = static_cast<LightProbes*>(ProduceNew(258));
    source->SetName("Scene Probes");
    LightProbeTestData::Fill(*source);
    const dynamic_array<UInt8> expected = WriteStreamed<false>(*source);
    const char* const names[4] = {"little", "big", "little-tree", "big-tree"};
    // Bit 0 of the form selects big-endian and bit 1 type trees, in step with the names: form 2
    // has bit 0 clear and bit 1 set, so it is "little-tree".
    for (int form = 0; form < 4; ++form)
    {
        SerializedFileBuildOptions options;
        options.bigEndian = (form & 1) != 0;
        options.typeTrees = (form & 2) != 0;
        SerializedFileBuilder builder(names[form], options);
        builder.AddObject(*source, 1);
        Write(names[form], builder);
    }
    UnloadAll();
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        LightProbes* loaded = Load(name);
        ASSERT_NE(nullptr, loaded);
        // Both sides are written again as native streams, so the file's own byte order and type
        // tree drop out of the comparison.
        EXPECT_TRUE(LightProbeTestData::SameBytes(expected, WriteStreamed<false>(*loaded)));
        EXPECT_EQ(5, loaded->GetNumTetrahedra());
    }
    EXPECT_TRUE(s_Errors.empty());
}

// Loading wakes the asset, which checks the data: a neighbour past the cells is said and dropped.
TEST_F(LightProbesFileTest, ACorruptAssetIsSaidWhenItLoads)
{
    LightProbes* source = static_cast<LightProbes*>(ProduceNew(258));
    source->SetName("Broken");
    LightProbeTestData::Fill(*source);
    // The mesh has cells 0 to 4, so 99 is out of range. The edit goes through const_cast into the
    // stored array, which puts the bad value into the file.
    const_cast<LightProbes::LightProbeData&>(source->GetData())
        .m_Tetrahedralization.m_Tetrahedra[0]
        .neighbors[0] = 99;
    SerializedFileBuilder builder("broken", SerializedFileBuildOptions());
    builder.AddObject(*source, 1);
    Write("broken", builder);
    UnloadAll();
    // Cleared after the unload and before the load, so the one error counted below can only come
    // from loading.
    s_Errors.clear();
    LightProbes* loaded = Load("broken");
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Corrupt light probes 'Broken': a cell's neighbour is not a cell", s_Errors[0]);
    EXPECT_EQ(0, loaded->GetNumTetrahedra());
    EXPECT_EQ(4u, loaded->GetNumProbes());
}
} // namespace
