/*
 * Exercises the light-probe asset as data: its stored layout, its lookups by hash, how replacing
 * data resizes the baked probes, and how it answers once bad cells are dropped. Most tests fill an
 * asset with the shared five-cell mesh, change or stream it, and compare bytes or values with the
 * known baked value i + 1 of probe i. Corruption is written to a stream first and found only when
 * the copy that read it is woken. The last test starts the realtime runtime, makes an asset the
 * scene's own and follows the runtime's coefficient array as it is attached and detached; there
 * the order of start, scene load, clear and cleanup matters.
 */
#include "Runtime/Camera/LightProbes.h"

#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GISceneManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Camera/LightProbeTestData.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class LightProbesTest : public RegisteredClassesTest
{
  protected:
    LightProbes& NewProbes(const char* name = "Probes")
    {
        LightProbes* probes = static_cast<LightProbes*>(ProduceNew(258));
        probes->SetName(name);
        return *probes;
    }
    // Sets one byte of an otherwise default hash, so a test can choose which half, and which
    // weight within it, decides a comparison.
    static Hash128 HashWithByte(int index, UInt8 value)
    {
        Hash128 hash;
        hash.hashData.bytes[index] = value;
        return hash;
    }
};

TEST_F(LightProbesTest, AHandBuiltAssetRoundTripsByteIdenticalInBothByteOrders)
{
    LightProbes& source = NewProbes();
    LightProbeTestData::Fill(source);
    const dynamic_array<UInt8> native = WriteStreamed<false>(source);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(source);
    // Name (4 + 8), cells 4 + 5 x 80, rays 4 + 4 x 12, sets 4 + 2 x 24, positions 4 + 4 x 12,
    // map 4 + 20, baked 4 + 4 x 108.
    EXPECT_EQ(12u + 404u + 52u + 52u + 52u + 24u + 436u, native.size());
    // An assertion rather than an expectation, because the same offsets are used in both streams
    // below.
    ASSERT_EQ(native.size(), swapped.size());
    // The first cell's indices[1] is 1: little-endian in the native stream, big-endian swapped.
    const size_t firstCell = 12 + 4;
    EXPECT_EQ(1, native[firstCell + 4]);
    EXPECT_EQ(1, swapped[firstCell + 7]);
    // Matrix keys go row by row: the file's fifth float is e10 (1), memory's second.
    float e10 = 0;
    // A cell starts with 4 indices and 4 neighbours, 32 bytes, and four floats of row 0 come
    // before e10. Written in memory order, column by column, the fifth float would be e11, which
    // is 0 in the inner cell, so the check tells the two orders apart.
    memcpy(&e10, &native[firstCell + 32 + 4 * 4], 4);
    EXPECT_EQ(1.0f, e10);

    for (int swap = 0; swap < 2; ++swap)
    {
        SCOPED_TRACE(swap);
        // Starts with an empty name, so the byte comparison also proves that the name was read.
        LightProbes& read = NewProbes("");
        const StreamedReadResult result =
            swap ? ReadStreamed<true>(read, swapped) : ReadStreamed<false>(read, native);
        EXPECT_FALSE(result.failed);
        // The read must end exactly at the stream's end; a field skipped or read twice would stop
        // it elsewhere.
        EXPECT_EQ(native.size(), result.end);
        const dynamic_array<UInt8> again = swap ? WriteStreamed<true>(read) : WriteStreamed<false>(read);
        EXPECT_TRUE(LightProbeTestData::SameBytes(again, swap ? swapped : native));
        EXPECT_EQ(4u, read.GetNumProbes());
        EXPECT_EQ(5, read.GetNumTetrahedra());
    }
}

TEST_F(LightProbesTest, TheTypeTreeUsesTheStoredKeysAndReadsBack)
{
    LightProbes& source = NewProbes();
    LightProbeTestData::Fill(source);
    TypeTree tree;
    BuildTypeTree(source, tree);
    std::string dump;
    tree.DebugPrint(dump);
    // A sample of names from each nesting level, spelt as they are stored. They are part of the
    // format: data with a type tree is matched by these names.
    for (const char* key :
         {"m_Tetrahedralization", "ProbeSetTetrahedralization", "indices[3]", "neighbors[0]", "Matrix3x4f",
          "e23", "m_HullRays", "ProbeSetIndex", "bytes[15]", "m_Offset",
          "m_NonTetrahedralizedProbeSetIndexMap", "SphericalHarmonicsL2", "sh[ 0]", "sh[26]"})
        EXPECT_NE(std::string::npos, dump.find(key)) << key;
    // The elements of the vector arrays (hull rays, positions) carry the vector flag.
    int flaggedVectors = 0;
    for (UInt32 i = 0; i < (UInt32)tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        // Array elements appear in the tree as nodes named "data", so type and name together pick
        // out elements and pass over single vector fields.
        if (std::string(node.Type()) == "Vector3f" && std::string(node.Name()) == "data")
        {
            EXPECT_EQ(0x200000u, node->m_MetaFlag & 0x200000u);
            ++flaggedVectors;
        }
    }
    // The count keeps the loop from passing when it matches no node at all.
    EXPECT_EQ(2, flaggedVectors);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    LightProbes& read = NewProbes("");
    // Unlike the streamed read, this one finds its fields through the tree, here with a tree that
    // matches the class.
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_TRUE(LightProbeTestData::SameBytes(WriteStreamed<false>(read), bytes));
}

TEST_F(LightProbesTest, HashesSortByLittleEndianHalvesAndLookUpByLowerBound)
{
    // Byte 7 is the first half's most significant byte.
    EXPECT_TRUE(HashWithByte(0, 255) < HashWithByte(7, 1));
    // Byte 8 belongs to the second half, which only counts when the first halves are equal. Here
    // the first half is 0 against 1 << 56, so the 255 has no say.
    EXPECT_TRUE(HashWithByte(8, 255) < HashWithByte(7, 1));

    LightProbes& probes = NewProbes();
    dynamic_array<ProbeSetIndex> sets(kMemTempAlloc);
    // The sets go in from the largest hash down: byte 7 is 6, 4, 2 with offsets 30, 20, 10. A
    // binary search over this order would go wrong, so the hits below depend on SetPendingData
    // putting the table in order.
    for (int i = 3; i >= 1; --i)
    {
        ProbeSetIndex set;
        set.m_Hash = HashWithByte(7, (UInt8)(i * 2));
        set.m_Offset = i * 10;
        set.m_Size = 1;
        sets.push_back(set);
    }
    probes.SetPendingData(sets);
    EXPECT_EQ(20, probes.GetPendingCoefficientsOffset(HashWithByte(7, 4)));
    EXPECT_EQ(30, probes.GetPendingCoefficientsOffset(HashWithByte(7, 6)));
    // 5 lies between two entries, so a lower bound lands on 6 and must still be compared for
    // equality. 7 is above all entries, where the lower bound is the end and there is nothing to
    // compare.
    EXPECT_EQ(-1, probes.GetPendingCoefficientsOffset(HashWithByte(7, 5)));
    EXPECT_EQ(-1, probes.GetPendingCoefficientsOffset(HashWithByte(7, 7)));
    // An empty table replaces the old one, so a hash found a moment ago now gives -1.
    probes.SetPendingData(dynamic_array<ProbeSetIndex>(kMemTempAlloc));
    EXPECT_EQ(-1, probes.GetPendingCoefficientsOffset(HashWithByte(7, 4)));

    LightProbeTestData::Fill(probes);
    // The map sends this hash to set 1, whose offset and size are both 2. A hash not in the map,
    // or an empty map, gives (-1, 0), an offset that cannot be mistaken for a real one.
    EXPECT_EQ(std::make_pair(2, 2),
              probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashWithByte(15, 9)));
    EXPECT_EQ(std::make_pair(-1, 0),
              probes.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(HashWithByte(15, 8)));
    EXPECT_EQ(std::make_pair(-1, 0), NewProbes().GetNonTetrahedralizedProbeSetIndexOffsetAndSize(Hash128()));
}

TEST_F(LightProbesTest, NewDataKeepsBakedProbesAndZeroFillsNewOnes)
{
    LightProbes& probes = NewProbes();
    EXPECT_EQ(0u, probes.GetNumProbes());
    EXPECT_EQ(nullptr, probes.GetRealtimeCoefficients());
    LightProbeTestData::Fill(probes);
    // A separate copy with a fifth position: the call below has to grow the baked array from 4 to
    // 5, keeping probe 3 at its value 4 and zeroing probe 4.
    LightProbes::LightProbeData bigger = probes.GetData();
    bigger.m_Positions.push_back(Vector3f(5, 5, 5));
    probes.SetLightProbeData(bigger);
    ASSERT_EQ(5u, probes.GetBakedCoefficients().size());
    EXPECT_EQ(4.0f, probes.GetBakedCoefficients()[3].sh[26]);
    EXPECT_EQ(0.0f, probes.GetBakedCoefficients()[4].sh[0]);
    const Vector3f* position = nullptr;
    EXPECT_TRUE(probes.GetData().GetPosition(4, position));
    EXPECT_EQ(5.0f, position->z);
    // Five positions make 4 the last valid index; 5 is refused through the return value.
    EXPECT_FALSE(probes.GetData().GetPosition(5, position));

    // Its own data: the arrays stay, the baked probes are cut to the count.
    LightProbes::LightProbeData& own = const_cast<LightProbes::LightProbeData&>(probes.GetData());
    own.m_Positions.resize_initialized(2);
    // The argument is the asset's own member. Emptying the target before copying would lose the
    // source too, so this call must leave the arrays alone and only bring the baked probes to the
    // new count of 2.
    probes.SetLightProbeData(probes.GetData());
    EXPECT_EQ(2u, probes.GetBakedCoefficients().size());

    probes.ZeroBakedCoefficients();
    for (const SphericalHarmonicsL2& probe : probes.GetBakedCoefficients())
        for (float value : probe.sh)
            EXPECT_EQ(0.0f, value);
    // Twelve different values, so a coefficient expanded into the wrong slot changes the
    // comparison below.
    dynamic_array<SphericalHarmonicsL1> l1(kMemTempAlloc);
    SphericalHarmonicsL1 one;
    for (int i = 0; i < 12; ++i)
        one.sh[i] = (float)(i + 1);
    l1.push_back(one);
    probes.SetBakedCoefficients(l1);
    // The L1 overload replaces the whole array: one probe is stored although two positions remain.
    ASSERT_EQ(1u, probes.GetBakedCoefficients().size());
    SphericalHarmonicsL2 expanded;
    expanded.Expand(one);
    EXPECT_EQ(0, memcmp(&expanded, &probes.GetBakedCoefficients()[0], sizeof(expanded)));
}

TEST_F(LightProbesTest, TheEmptyTetrahedralizationHashesToZeroAndCellOrderCounts)
{
    ProbeSetTetrahedralization empty;
    EXPECT_EQ(Hash128(), empty.GetHash());
    LightProbes& probes = NewProbes();
    LightProbeTestData::Fill(probes);
    // Works on a copy, so swapping and clearing leave the asset as it was.
    ProbeSetTetrahedralization cells = probes.GetData().m_Tetrahedralization;
    const Hash128 hash = cells.GetHash();
    EXPECT_NE(Hash128(), hash);
    EXPECT_EQ(hash, cells.GetHash());
    // The cells are the same and only their places change. Neighbours refer to cells by position,
    // so a different order is different data and must hash differently.
    std::swap(cells.m_Tetrahedra[0], cells.m_Tetrahedra[1]);
    EXPECT_NE(hash, cells.GetHash());
    cells.Clear();
    EXPECT_EQ(Hash128(), cells.GetHash());
    // Clear gives the memory back as well as dropping the elements; a plain clear of the array
    // could leave the capacity.
    EXPECT_EQ(0u, cells.m_Tetrahedra.capacity());
}

// Corrupt stored data is said once and dropped: the probes answer by index, nothing interpolates.
TEST_F(LightProbesTest, CorruptStoredDataIsLoggedAndTheCellsDropped)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, because lambdas without captures convert to it.
        void (*corrupt)(LightProbes::LightProbeData& data);
    };
    // Each entry breaks one rule of the five-cell, four-probe, two-set mesh: neighbours stay below
    // 5, corners below 4, map values below 2, sets within the probes, and outer cells have a hull
    // ray per corner. In the probe-set case offset 2 plus size 0x7FFFFFFF is beyond the largest
    // signed 32-bit value, so a check that just adds them in that type could overflow instead of
    // refusing.
    const Case cases[] = {
        {"neighbour 99",
         [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[2].neighbors[1] = 99; }},
        {"corner = probe count",
         [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].indices[2] = 4; }},
        {"map value past the sets",
         [](LightProbes::LightProbeData& d) { d.m_NonTetrahedralizedProbeSetIndexMap.begin()->second = 2; }},
        {"probe set past the probes",
         [](LightProbes::LightProbeData& d) { d.m_ProbeSets[1].m_Size = 0x7FFFFFFF; }},
        {"outer cell without hull ray",
         [](LightProbes::LightProbeData& d) { d.m_Tetrahedralization.m_HullRays.resize_initialized(1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightProbes& source = NewProbes("Broken");
        LightProbeTestData::Fill(source);
        // The damage is done before writing, so it reaches the second asset the way stored data
        // would, through the stream.
        c.corrupt(const_cast<LightProbes::LightProbeData&>(source.GetData()));
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
        LightProbes& read = NewProbes("");
        ReadStreamed<false>(read, bytes);
        // The read is over at this point, so the one error expected belongs to the wake.
        s_Errors.clear();
        read.AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(0u, s_Errors[0].find("Corrupt light probes 'Broken': "));
        EXPECT_EQ(0, read.GetNumTetrahedra());
        EXPECT_EQ(std::make_pair(-1, 0), read.GetNonTetrahedralizedProbeSetIndexOffsetAndSize(Hash128()));
        SphericalHarmonicsL2 probe;
        int hint = 3;
        Vector4f weights;
        float t = 0;
        read.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), 1.0f, hint, weights, t, probe);
        // A hint of 3 was valid before the cells were dropped; it must come back as -1 and not be
        // kept.
        EXPECT_EQ(-1, hint);
        EXPECT_EQ(0.0f, probe.sh[0]);
        // Lookup by index needs no cells. No realtime table is attached, so weight 1 adds nothing
        // and probe 1 gives its baked 2.
        EXPECT_TRUE(read.GetCombinedProbe(1, 1.0f, probe));
        EXPECT_EQ(2.0f, probe.sh[0]);
    }
    // Sound data wakes silently.
    LightProbes& sound = NewProbes();
    LightProbeTestData::Fill(sound);
    s_Errors.clear();
    sound.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(5, sound.GetNumTetrahedra());
}

// The realtime runtime at scene load: the scene's asset gets its pending table and one zero
// realtime probe per probe; a clear of the scene detaches them.
TEST_F(LightProbesTest, TheRealtimeRuntimeAttachesItsProbesAtSceneLoad)
{
    // The light-probe class's initialisation starts the runtime (the player runs it at start).
    EnlightenRuntimeManager::InitializeClass();
    ASSERT_TRUE(EnlightenRuntimeManager::IsAvailable());
    ASSERT_TRUE(GISceneManager::IsAvailable());
    LightProbes& probes = NewProbes();
    LightProbeTestData::Fill(probes);
    // A loaded asset is not enough: until SetLightProbes names it, the scene load leaves it
    // without realtime probes.
    GISceneManager::Get().SceneLoadedRuntime();
    EXPECT_EQ(nullptr, probes.GetRealtimeCoefficients()); // not the scene's asset

    SetLightProbes(&probes);
    GISceneManager::Get().SceneLoadedRuntime();
    // Compares addresses: the asset points at the runtime's own array and holds no copy, which is
    // why it has to be detached when the scene is cleared.
    ASSERT_EQ(&EnlightenRuntimeManager::Get().GetProbeCoefficients(), probes.GetRealtimeCoefficients());
    EXPECT_EQ(4u, probes.GetRealtimeCoefficients()->size());
    Hash128 second;
    second.hashData.bytes[0] = 2;
    // The pending table is built from the asset's probe sets; the second set starts at probe 2.
    EXPECT_EQ(2, probes.GetPendingCoefficientsOffset(second));

    GISceneManager::Get().Clear();
    EXPECT_EQ(nullptr, probes.GetRealtimeCoefficients());
    // The runtime outlives the clear and can attach its coefficients again without another scene
    // load.
    EnlightenRuntimeManager::Get().SetRenderingLightProbesCoefficients();
    EXPECT_NE(nullptr, probes.GetRealtimeCoefficients());
    // Unloading the scene's asset also empties the scene's reference, so GetLightProbes returns
    // null and no stale pointer. The probes reference must not be used from here on.
    UnloadObject(&probes);
    EXPECT_EQ(nullptr, GetLightProbes());
    EnlightenRuntimeManager::CleanupClass();
    EXPECT_FALSE(GISceneManager::IsAvailable());
}
} // namespace
