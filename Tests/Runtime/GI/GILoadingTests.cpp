/*
 * Loads systems and probe sets from cache files written by the tests and checks what the runtime
 * records, what reaches the kit and what light comes out. The files, the scene mapping and the
 * probe asset have to be in place before the scene load that reads them. After it, a flat sky is
 * queued and a few frames are run, and the results are read from the atlas texture or the probe
 * array. The runtime's list of loaded systems and the kit's own set can differ, so both are
 * counted, the kit's mostly after a flush because adds and removals are queued.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIConversions.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"
#include "Tests/Runtime/GI/GICacheFiles.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace
{
// One system seen by the whole sky (every texel's visibility 1), 4 × 4 texels at (2, 2) of an
// 8² atlas, its GUID the input system hash; and probe sets of `count` probes open to the sky.
class GILoadingTest : public GIRuntimeTest
{
  protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        Settings().m_EnableRealtimeLightmaps = true;
        m_Input = GICacheKey(0xAB);
        m_Radiosity = GICacheKey(0xCD);
    }
    void TearDown() override
    {
        // Null unless the test called AddProbes; the asset is taken off the settings before the
        // base teardown.
        if (m_Probes != nullptr)
            m_Settings->SetLightProbes(nullptr);
        GIRuntimeTest::TearDown();
    }
    void MapSystems(const std::vector<Hash128>& radiosityHashes)
    {
        EnlightenSceneMapping mapping;
        for (size_t i = 0; i < radiosityHashes.size(); ++i)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            system.atlasOffsetX = 2;
            system.atlasOffsetY = 2;
            // The input hash follows the place in the list: the third entry gets GICacheKey(0xAB,
            // 2), and the files written for it have to carry the same key.
            system.inputSystemHash = GICacheKey(0xAB, (UInt8)i);
            system.radiositySystemHash = radiosityHashes[i];
            mapping.m_Systems.push_back(system);
        }
        SetMappingInOneAtlas(*m_Settings, mapping);
    }
    // The files are stored under the radiosity hash, while the GUID inside the workspace and the
    // core is the input hash. The kit finds the system by that GUID, the runtime's record by the
    // radiosity hash.
    void WriteSystem(const Hash128& radiosity, const Hash128& input)
    {
        Enlighten::InputWorkspace workspace;
        workspace.guid = Hash128ToGuid(input);
        // The same resolution as in the core below and in the sky that SendFlatSky sends.
        workspace.environmentResolution = 8;
        WriteGICacheFile(radiosity, "iws.sse", GIBlockWriter::Encode(workspace));
        WriteGICacheFile(radiosity, "vis", GIBlockWriter::EncodeVisibilityData({}));
        Enlighten::RadSystemCore core;
        core.guid = Hash128ToGuid(input);
        core.environmentResolution = 8;
        // Sized before the loop, which sets only the texels that exist by then.
        core.SetOutputSize(4, 4);
        for (Enlighten::RadTexel& texel : core.texels)
        {
            texel.normal.z = 1.0f;
            texel.skyVisibility = 1.0f;
        }
        WriteGICacheFile(radiosity, "rsc.sse", GIBlockWriter::Encode(core));
        WriteGICacheFile(radiosity, "taw", GIBlockWriter::Encode(Enlighten::TextureAlbedoWorkspaceMaterialData()));
        const SInt32 empty[2] = {0, 0};
        // The 2 is added before the cast, so the range spans two ints, 8 zero bytes; cast first,
        // it would be 2 bytes.
        const std::vector<UInt8> none((const UInt8*)empty, (const UInt8*)(empty + 2));
        WriteGICacheFile(radiosity, "rnt", none);
        WriteGICacheFile(radiosity, "ecm", none);
    }
    // Unlike a system, a probe set has one hash, both for its file and for the GUID inside.
    void WriteProbeSet(const Hash128& hash, int count)
    {
        Enlighten::RadProbeSetCore core;
        core.guid = Hash128ToGuid(hash);
        core.environmentResolution = 8;
        core.probes.resize(count);
        for (Enlighten::ProbePoint& probe : core.probes)
            probe.skyVisibility = 1.0f;
        WriteGICacheFile(hash, "rpc.sse", GIBlockWriter::Encode(core));
    }
    // An asset of `probes` probes whose sets are the given (hash, offset, size) records.
    void AddProbes(int probes, const std::vector<ProbeSetIndex>& sets)
    {
        m_Probes = dynamic_cast<LightProbes*>(ProduceNew(LightProbes::GetClassIDStatic()));
        ASSERT_NE(nullptr, m_Probes);
        LightProbes::LightProbeData data;
        data.m_Positions.resize_initialized(probes, Vector3f(0, 0, 0));
        // The runs are not checked against the number of probes, so a test can pass one that
        // reaches beyond the end.
        for (const ProbeSetIndex& set : sets)
            data.m_ProbeSets.push_back(set);
        m_Probes->SetLightProbeData(data);
        m_Settings->SetLightProbes(m_Probes);
    }
    // A flat sky of 0.2 under the runtime's environment GUID.
    static void SendFlatSky()
    {
        HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
        ASSERT_NE(nullptr, manager);
        // 6 faces × 64 texels × 4 floats = 1536; in the loop every fourth float is the alpha, 1,
        // and the others are the grey.
        std::vector<float> texels(6 * 8 * 8 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = i % 4 == 3 ? 1.0f : 0.2f;
        manager->EnqueueUpdateEmissiveEnvironment(Runtime().GetEnvironmentGuid(), 8, texels.data());
        // Both commands are only queued: run Frames before reading any result.
        manager->EnqueueSetAllUpdateCounters(-1);
    }
    static void Frames(int count)
    {
        // This calls the runtime directly and not the scene manager's update, so the light in
        // these tests is the sky sent by hand.
        for (int i = 0; i < count; ++i)
            Runtime().PostUpdate();
    }

    Hash128 m_Input, m_Radiosity;
    LightProbes* m_Probes = nullptr;
};

TEST_F(GILoadingTest, ALoadedSystemLightsItsRectangleOfTheAtlasAndNothingElse)
{
    // The hash listed twice is one system.
    MapSystems({m_Radiosity, m_Radiosity});
    WriteSystem(m_Radiosity, m_Input);
    LogCapture log;
    GISceneManager::Get().SceneLoadedRuntime();
    ASSERT_EQ(1u, Runtime().GetLoadedSystems().size());
    EXPECT_EQ(m_Radiosity, Runtime().GetLoadedSystems()[0].hash);
    EXPECT_EQ(m_Input, Runtime().GetLoadedSystems()[0].systemGuid);
    EXPECT_EQ(1u, Runtime().GetSystems().size());
    HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
    ASSERT_NE(nullptr, manager);
    // The load queues the add; the kit's count is read once the flush has carried it out.
    manager->FlushCommands();
    EXPECT_EQ(1, manager->GetNumSystems());
    EXPECT_TRUE(manager->HasSystem(Hash128ToGuid(m_Input)));
    EXPECT_EQ(Runtime().GetEnvironmentGuid(), manager->FindSystem(Hash128ToGuid(m_Input))->GetEmissiveEnvironment());

    SendFlatSky();
    Frames(3);
    Texture2D* irradiance = Runtime().GetSystemTexture(m_Input, 0);
    ASSERT_NE(nullptr, irradiance);
    // The settings hand out the system's own irradiance texture as realtime lightmap 0.
    EXPECT_EQ(irradiance->GetTextureID(), m_Settings->GetRealtimeLightmapTexture(0).lightmap);
    const UInt8* pixels = irradiance->GetRawImageData(0);
    ASSERT_NE(nullptr, pixels);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Rows of 8 texels, 4 bytes each: the rectangle's first texel (2, 2) starts at byte (2
            // × 8 + 2) × 4 = 72.
            const UInt8* texel = pixels + (y * 8 + x) * 4;
            // Offset 2 plus size 4 gives texels 2 to 5 on both axes.
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            const int sum = texel[0] + texel[1] + texel[2];
            if (inside)
                EXPECT_GT(sum, 0) << x << "," << y;
            else
                EXPECT_EQ(0, sum) << x << "," << y;
        }
    EXPECT_EQ(0, log.Count("Error")) << LogCapture::All();

    // Loading again removes and adds the same system anew.
    GISceneManager::Get().SceneLoadedRuntime();
    manager = EnlightenRuntimeManager::GetUpdateManager();
    manager->FlushCommands();
    EXPECT_EQ(1, manager->GetNumSystems());
    EXPECT_EQ(1u, Runtime().GetLoadedSystems().size());
}

TEST_F(GILoadingTest, AnAddTheKitRefusesIsGivenUpOnceAndASystemOutsideTheMappingStaysOutOfTheKit)
{
    const Hash128 missing = GICacheKey(0xEE), noWorkspace = GICacheKey(0xEF);
    MapSystems({m_Radiosity, missing, noWorkspace});
    WriteSystem(m_Radiosity, m_Input);
    // The key has index 2 because this hash is third in the mapping.
    WriteSystem(noWorkspace, GICacheKey(0xAB, 2));
    // All files are written and then one is taken away, so the core still loads and only the
    // workspace is lacking.
    ASSERT_EQ(0, std::remove(GICache::GetCachePath(noWorkspace, "iws.sse").c_str()));
    LogCapture log;
    GISceneManager::Get().SceneLoadedRuntime();
    EXPECT_EQ(1, log.Count("Failed loading system data for hash: 0x" + Hash128ToString(missing)));
    EXPECT_EQ(1, log.Count("Failed loading system data for hash: 0x" + Hash128ToString(noWorkspace)));
    EXPECT_EQ(0, log.Count("Failed loading system data for hash: 0x" + Hash128ToString(m_Radiosity)));
    // The system without its workspace is wanted (its core loaded) but the kit cannot take it: it
    // is said once, by name, and not tried again; the other system runs on. The one without any
    // data is not wanted at all.
    const std::string givenUp = "Error adding system 0x" + Hash128ToString(noWorkspace) +
                                ": Failed to allocate system. Its realtime GI is given up.";
    Frames(3);
    EXPECT_EQ(1, log.Count(givenUp)) << LogCapture::All();
    // The shorter text matches any failed add, so this also shows that no other system failed.
    EXPECT_EQ(1, log.Count("Error adding system")) << LogCapture::All();
    EXPECT_EQ(0, log.Count("EnlightenRuntimeManager::Update - Failed to update manager."));
    // The refused system keeps its record, which makes 2 here against 1 in the kit.
    ASSERT_EQ(2u, Runtime().GetLoadedSystems().size());
    HLRTManager* kit = EnlightenRuntimeManager::GetUpdateManager();
    kit->FlushCommands();
    EXPECT_EQ(1, kit->GetNumSystems());

    // A hash with no data at all fails on every attempt and is never recorded as loaded.
    JobArray<Hash128, LoadedSystemData> jobs;
    jobs.PushAddJob(missing);
    EXPECT_FALSE(Runtime().IssueSystemUpdates(jobs));
    EXPECT_FALSE(Runtime().IssueSystemUpdates(jobs));
    // One error for each of the two calls: unlike the system given up above, this one is not
    // silenced after its first failure.
    EXPECT_EQ(2, log.Count("Error adding system: No precomputed data present."));
    EXPECT_EQ(2u, Runtime().GetLoadedSystems().size());

    // A system missing from the scene mapping is recorded as loaded but never put into the kit,
    // and leaves without a kit call.
    MapSystems({missing});
    HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
    manager->FlushCommands();
    ASSERT_EQ(1, manager->GetNumSystems());
    // The new mapping lists only the hash without data, so the system still in the kit now counts
    // as outside. Its record goes, but no removal is sent.
    Runtime().RemoveAllSystems();
    manager->FlushCommands();
    EXPECT_EQ(1, manager->GetNumSystems()) << "not in the mapping: only forgotten";
    EXPECT_EQ(0u, Runtime().GetLoadedSystems().size());
    JobArray<Hash128, LoadedSystemData> outside;
    outside.PushAddJob(m_Radiosity);
    // True although nothing goes into the kit: being recorded is enough. The kit's 1 below is
    // still the system from the first load.
    EXPECT_TRUE(Runtime().IssueSystemUpdates(outside));
    ASSERT_EQ(1u, Runtime().GetLoadedSystems().size());
    manager->FlushCommands();
    EXPECT_EQ(1, manager->GetNumSystems());
}

TEST_F(GILoadingTest, AgreeingSetsMakeNoJobsAndLeaveTheUpdateCountersAlone)
{
    MapSystems({m_Radiosity});
    WriteSystem(m_Radiosity, m_Input);
    GISceneManager::Get().SceneLoadedRuntime();
    Frames(2);
    HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
    manager->FlushCommands();
    Enlighten::BaseSystem* system = manager->FindSystem(Hash128ToGuid(m_Input));
    ASSERT_NE(nullptr, system);
    // A marker: a command setting all counters, such as the -1 sent with the sky, would overwrite
    // the 0.
    system->SetUpdateCounter(0);
    // Starts at -1 so that a 0 afterwards proves the call wrote it.
    int changed = -1;
    Runtime().RepairSystemState(const_cast<SortedHashArray<LoadedSystemData>&>(Runtime().GetLoadedSystems()),
                                Runtime().GetRadiosityDataManager().GetSystemHashes(), &changed);
    EXPECT_EQ(0, changed);
    Runtime().UpdateSystems();
    // Flushed before the counter is read, so that a queued reset would already show.
    manager->FlushCommands();
    EXPECT_EQ(0, system->GetUpdateCounter());
    EXPECT_EQ(0, manager->GetNumQueuedCommands());
}

TEST_F(GILoadingTest, ProbeSetsWriteIntoTheirRunOfTheZeroedProbeArrayAndOneThatDoesNotFitIsRefused)
{
    MapSystems({m_Radiosity});
    WriteSystem(m_Radiosity, m_Input);
    const Hash128 fits = GICacheKey(0x11), pastTheEnd = GICacheKey(0x22), unknown = GICacheKey(0x33);
    WriteProbeSet(fits, 2);
    WriteProbeSet(pastTheEnd, 2);
    ProbeSetIndex a, b;
    a.m_Hash = fits;
    a.m_Offset = 0;
    a.m_Size = 2;
    b.m_Hash = pastTheEnd;
    b.m_Offset = 2;
    b.m_Size = 2;
    // With 3 probes the first run takes 0 and 1 and fits; the second would take 2 and 3, and 2 + 2
    // = 4 is past the end.
    AddProbes(3, {a, b});
    LogCapture log;
    GISceneManager::Get().SceneLoadedRuntime();
    EXPECT_EQ(1, log.Count("Error adding probe set: Failed to allocate probe set.")) << LogCapture::All();
    ASSERT_EQ(1u, Runtime().GetLoadedProbeSets().size());
    EXPECT_EQ(fits, Runtime().GetLoadedProbeSets()[0].hash);
    // The array is sized by the asset's 3 positions, not by the 2 probes of the accepted set.
    ASSERT_EQ(3u, Runtime().GetProbeCoefficients().size());
    // The same address: the asset reads the runtime's array itself, not a copy.
    EXPECT_EQ(&Runtime().GetProbeCoefficients(), m_Probes->GetRealtimeCoefficients());
    // Read before any frame has run, so these are the values the array starts with.
    for (const SphericalHarmonicsL1& probe : Runtime().GetProbeCoefficients())
        for (float value : probe.sh)
            EXPECT_EQ(0.0f, value);

    SendFlatSky();
    Frames(3);
    const dynamic_array<SphericalHarmonicsL1>& coefficients = Runtime().GetProbeCoefficients();
    EXPECT_GT(coefficients[0].sh[0], 0.0f);
    EXPECT_GT(coefficients[1].sh[0], 0.0f);
    for (float value : coefficients[2].sh)
        EXPECT_EQ(0.0f, value) << "the refused set wrote nothing";
    // The refused set is tried again at every frame's repair.
    EXPECT_EQ(4, log.Count("Error adding probe set: Failed to allocate probe set."));

    // A set the asset has no run for is refused the same way.
    WriteProbeSet(unknown, 1);
    EXPECT_FALSE(Runtime().AllocateAndEnqueProbeSet(unknown, nullptr));
    EXPECT_EQ(5, log.Count("Error adding probe set: Failed to allocate probe set."));

    // Detached sets stay loaded; removing all of them leaves the kit without probe sets.
    HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
    Runtime().DetachAllProbeSetsFromUpdateManager();
    EXPECT_EQ(0, manager->GetNumProbeSets());
    EXPECT_EQ(1u, Runtime().GetLoadedProbeSets().size());
    Runtime().RemoveAllProbeSets();
    EXPECT_EQ(0u, Runtime().GetLoadedProbeSets().size());

    // Loaded again, the probe sets go back into the kit; a scene without probes keeps the array.
    GISceneManager::Get().SceneLoadedRuntime();
    manager->FlushCommands();
    // Only the set that fits returns; the other is refused again.
    EXPECT_EQ(1, manager->GetNumProbeSets());
    m_Settings->SetLightProbes(nullptr);
    GISceneManager::Get().SceneLoadedRuntime();
    manager->FlushCommands();
    EXPECT_EQ(0, manager->GetNumProbeSets());
    EXPECT_EQ(0u, Runtime().GetLoadedProbeSets().size());
    EXPECT_EQ(3u, Runtime().GetProbeCoefficients().size());
    // The array belongs to the runtime, so an asset no longer in use must not keep pointing at it.
    EXPECT_EQ(nullptr, m_Probes->GetRealtimeCoefficients());
}
} // namespace
