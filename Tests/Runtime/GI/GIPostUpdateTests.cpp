#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIOnePointSystem.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"
#include "Tests/Common/ThreadNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const int kPostUpdateAtlasSide = 64;

// Two systems of one input point each, facing -Z (toward a directional light of identity
// rotation), every texel of their 4 × 4 outputs gathering that point and open to the sky, at (2, 2)
// and (40, 40) of one 64² atlas; a probe set of 4 probes open to the sky; a flat sky; 8
// processors. Frames are the GI scene manager's whole per-frame update.
class GIPostUpdate : public GIRuntimeTest
{
  protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        systeminfo::OverrideProcessorCount(8);
        Settings().m_EnableRealtimeLightmaps = true;
        m_Settings->m_RuntimeCPUUsage = 25;
        m_Render = NewFlatSkyRenderSettings(0.2f);
        ASSERT_NE(nullptr, m_Render);
    }
    void TearDown() override
    {
        Runtime().SetSynchronousMode(false);
        if (m_Probes != nullptr)
            m_Settings->SetLightProbes(nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        GIRuntimeTest::TearDown();
        systeminfo::OverrideProcessorCount(0);
    }
    void SetSky(float grey) { m_Render->SetAmbientSkyColor(ColorRGBAf(grey, grey, grey, 1.0f)); }
    static Hash128 Input(int i) { return GICacheKey(0xA0, (UInt8)i); }
    static Hash128 Radiosity(int i) { return GICacheKey(0xC0, (UInt8)i); }
    static int Offset(int i) { return i == 0 ? 2 : 40; }
    // The scene load of `systems` systems (0, 1 or 2), with the probe set when asked.
    void Load(int systems, bool probes)
    {
        EnlightenSceneMapping mapping;
        for (int i = 0; i < systems; ++i)
        {
            WriteOnePointSystemBlocks(Input(i), Radiosity(i), 1.0f);
            EnlightenSystemInformation system;
            system.atlasIndex = 0;
            system.atlasOffsetX = Offset(i);
            system.atlasOffsetY = Offset(i);
            system.inputSystemHash = Input(i);
            system.radiositySystemHash = Radiosity(i);
            mapping.m_Systems.push_back(system);
        }
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = kPostUpdateAtlasSide;
        atlas.firstSystemId = 0;
        atlas.atlasHash = GICacheKey(1);
        if (systems > 0)
            mapping.m_SystemAtlases.push_back(atlas);
        mapping.BuildRemapTables();
        m_Settings->SetEnlightenSceneMapping(mapping);
        if (probes)
        {
            const Hash128 hash = GICacheKey(0x55);
            Enlighten::RadProbeSetCore core;
            core.guid = Hash128ToGuid(hash);
            core.environmentResolution = 8;
            core.probes.resize(4);
            for (Enlighten::ProbePoint& probe : core.probes)
                probe.skyVisibility = 1.0f;
            WriteGICacheFile(hash, "rpc.sse", GIBlockWriter::Encode(core));
            m_Probes = dynamic_cast<LightProbes*>(ProduceNew(LightProbes::GetClassIDStatic()));
            ASSERT_NE(nullptr, m_Probes);
            LightProbes::LightProbeData data;
            data.m_Positions.resize_initialized(4, Vector3f(0, 0, 0));
            ProbeSetIndex set;
            set.m_Hash = hash;
            set.m_Offset = 0;
            set.m_Size = 4;
            data.m_ProbeSets.push_back(set);
            m_Probes->SetLightProbeData(data);
            m_Settings->SetLightProbes(m_Probes);
        }
        GISceneManager::Get().SceneLoadedRuntime();
        ASSERT_EQ((size_t)systems, Runtime().GetLoadedSystems().size());
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            GISceneManager::Get().Update();
    }
    static HLRTManager& Kit()
    {
        HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
        EXPECT_NE(nullptr, manager);
        return *manager;
    }
    // The summed rgb inside each system's rectangle, and outside both.
    static void IrradianceSums(int inside[2], int& outside)
    {
        inside[0] = inside[1] = outside = 0;
        Texture2D* irradiance = Runtime().GetSystemTexture(Input(0), 0);
        ASSERT_NE(nullptr, irradiance);
        const UInt8* pixels = irradiance->GetRawImageData(0);
        ASSERT_NE(nullptr, pixels);
        for (int y = 0; y < kPostUpdateAtlasSide; ++y)
            for (int x = 0; x < kPostUpdateAtlasSide; ++x)
            {
                const UInt8* texel = pixels + (y * kPostUpdateAtlasSide + x) * 4;
                const int sum = texel[0] + texel[1] + texel[2];
                int* where = &outside;
                for (int i = 0; i < 2; ++i)
                    if (x >= Offset(i) && x < Offset(i) + 4 && y >= Offset(i) && y < Offset(i) + 4)
                        where = &inside[i];
                *where += sum;
            }
    }
    // Frames until the runtime reports convergence; false when it did not within `limit`.
    static bool FramesUntilConverged(int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            if (Runtime().IsConverged())
                return true;
            Frames(1);
        }
        return Runtime().IsConverged();
    }

    RenderSettings* m_Render = nullptr;
    LightProbes* m_Probes = nullptr;
};

TEST_F(GIPostUpdate, ALoadedSceneLightsItsRectanglesAndProbesAndConverges)
{
    Load(2, true);
    Light& light = NewRealtimeDirectionalLight(1.0f);
    Frames(10);
    int inside[2], outside = 0;
    IrradianceSums(inside, outside);
    EXPECT_GT(inside[0], 0);
    EXPECT_GT(inside[1], 0);
    EXPECT_EQ(0, outside);
    ASSERT_EQ(4u, Runtime().GetProbeCoefficients().size());
    for (const SphericalHarmonicsL1& probe : Runtime().GetProbeCoefficients())
        EXPECT_GT(probe.sh[0], 0.0f);
    ASSERT_TRUE(FramesUntilConverged(30));
    for (int i = 0; i < 5; ++i)
    {
        Frames(1);
        EXPECT_TRUE(Runtime().IsConverged()) << "frame " << i;
    }

    // No light and a black sky: nothing is lit, and the changed scene is not converged at once.
    light.SetIntensity(0.0f);
    SetSky(0.0f);
    Frames(1);
    EXPECT_FALSE(Runtime().IsConverged());
    ASSERT_TRUE(FramesUntilConverged(30));
    IrradianceSums(inside, outside);
    EXPECT_EQ(0, inside[0]);
    EXPECT_EQ(0, inside[1]);
    EXPECT_EQ(0, outside);
    for (const SphericalHarmonicsL1& probe : Runtime().GetProbeCoefficients())
        for (float value : probe.sh)
            EXPECT_EQ(0.0f, value);
}

TEST_F(GIPostUpdate, AnUnchangedFrameMakesOneKitUpdateAndNoCommand)
{
    Load(2, true);
    NewRealtimeDirectionalLight(1.0f);
    Frames(3);
    ASSERT_TRUE(FramesUntilConverged(30));
    HLRTManager& kit = Kit();
    const UInt64 commands = kit.GetNumCommandsEnqueued(), updates = kit.GetNumUpdates();
    const UInt64 runs = Runtime().GetUpdateCount();
    const int outputVersion = Runtime().GetOutputVersion();
    Frames(1);
    EXPECT_EQ(commands, kit.GetNumCommandsEnqueued());
    EXPECT_EQ(updates + 1, kit.GetNumUpdates());
    EXPECT_EQ(runs + 1, Runtime().GetUpdateCount());
    EXPECT_EQ(outputVersion, Runtime().GetOutputVersion());

    // A steady kit still sees a change made straight on one of its systems at the next update.
    Enlighten::BaseSystem* system = kit.FindSystem(Hash128ToGuid(Input(0)));
    ASSERT_NE(nullptr, system);
    system->SetUpdateCounter(1);
    Frames(1);
    EXPECT_EQ(0, system->GetUpdateCounter());
    Frames(1);
    const int solved = Runtime().GetOutputVersion();
    system->MarkUpdate(Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE, true);
    Frames(1);
    EXPECT_EQ(solved + 1, Runtime().GetOutputVersion());
}

TEST_F(GIPostUpdate, ANewCPUShareRecreatesTheKitWithItsThreadsAndLoadsEverythingAgain)
{
    Load(2, true);
    NewRealtimeDirectionalLight(1.0f);
    Frames(2);
    EXPECT_EQ(2, Runtime().GetWorkerThreadCount());
    EXPECT_EQ(2, CountThreadsNamed("EnlightenWorker", 2));
    const UInt64 before = Kit().GetNumUpdates();

    m_Settings->m_RuntimeCPUUsage = 50;
    Frames(1);
    EXPECT_EQ(4, Runtime().GetWorkerThreadCount());
    EXPECT_EQ(4, CountThreadsNamed("EnlightenWorker", 4));
    HLRTManager& kit = Kit();
    EXPECT_LT(kit.GetNumUpdates(), before) << "a new update manager";
    kit.FlushCommands();
    EXPECT_EQ(2, kit.GetNumSystems());
    EXPECT_EQ(1, kit.GetNumProbeSets());
    EXPECT_EQ(2u, Runtime().GetLoadedSystems().size());
    // The next frame sends the light and the sky again, and the scene is lit as before.
    Frames(1);
    kit.FlushCommands();
    EXPECT_EQ(1, kit.GetNumLights());
    ASSERT_TRUE(FramesUntilConverged(30));
    int inside[2], outside = 0;
    IrradianceSums(inside, outside);
    EXPECT_GT(inside[0], 0);
    EXPECT_GT(inside[1], 0);
    for (const SphericalHarmonicsL1& probe : Runtime().GetProbeCoefficients())
        EXPECT_GT(probe.sh[0], 0.0f);
}

TEST_F(GIPostUpdate, ABounceChangeIsSentOnceAndARefusedOneIsReportedOnce)
{
    Load(1, false);
    Frames(2);
    HLRTManager& kit = Kit();
    Enlighten::BaseSystem* system = kit.FindSystem(Hash128ToGuid(Input(0)));
    ASSERT_NE(nullptr, system);
    ASSERT_TRUE(FramesUntilConverged(30));
    EXPECT_EQ(0, system->GetUpdateCounter());

    LogCapture log;
    Settings().m_BounceScale = 0.5f;
    const UInt64 commands = kit.GetNumCommandsEnqueued();
    Runtime().PostUpdate();
    // The properties and the counters' reset; then nothing more for the same bounce.
    EXPECT_EQ(commands + 2, kit.GetNumCommandsEnqueued());
    EXPECT_EQ(0.5f, kit.GetWorkerProperties().m_BounceScale);
    Runtime().PostUpdate();
    EXPECT_EQ(commands + 2, kit.GetNumCommandsEnqueued());

    // The kit refuses a negative bounce: one error, the counters left alone, no retry.
    ASSERT_TRUE(FramesUntilConverged(30));
    Settings().m_BounceScale = -1.0f;
    for (int i = 0; i < 3; ++i)
        Runtime().PostUpdate();
    EXPECT_EQ(1, log.Count("EnlightenRuntimeManager: Failed to set worker properties.\n"))
        << LogCapture::All();
    EXPECT_EQ(0, system->GetUpdateCounter());
    EXPECT_EQ(0.5f, kit.GetWorkerProperties().m_BounceScale);
    EXPECT_EQ(-1.0f, Runtime().GetWorkerProperties().m_BounceScale);
    Settings().m_BounceScale = 1.0f;
    Runtime().PostUpdate();
    EXPECT_EQ(1.0f, kit.GetWorkerProperties().m_BounceScale);
    EXPECT_EQ(1, log.Count("EnlightenRuntimeManager: Failed to set worker properties.\n"));
}

TEST_F(GIPostUpdate, SynchronousModeRunsTheKitUntilEverySystemIsUpToDateAndNoLonger)
{
    // Without systems: one update.
    Load(0, false);
    Runtime().SetSynchronousMode(true);
    UInt64 updates = Kit().GetNumUpdates();
    Runtime().PostUpdate();
    EXPECT_EQ(updates + 1, Kit().GetNumUpdates());

    // Every system solved once in the one frame: it is lit at once.
    Runtime().SetSynchronousMode(false);
    Load(2, false);
    NewRealtimeDirectionalLight(1.0f);
    Frames(1); // the light and the sky reach the kit; its counters make the systems solve
    Runtime().SetSynchronousMode(true);
    Runtime().PostUpdate();
    HLRTManager& kit = Kit();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, kit.FindSystem(Hash128ToGuid(Input(i)))->GetUpdateCounter()) << i;

    // A kit that never counts down (it stopped working) holds the frame for 1,000 updates, not forever.
    kit.StopWorking();
    updates = kit.GetNumUpdates();
    const UInt64 runs = Runtime().GetUpdateCount();
    Runtime().PostUpdate();
    EXPECT_EQ(updates + 1000, kit.GetNumUpdates());
    EXPECT_EQ(runs + 1000, Runtime().GetUpdateCount());
    ASSERT_TRUE(Runtime().Prepare()); // a working kit for the clean-up
}

TEST_F(GIPostUpdate, FlaggedAtlasesUploadAndADestroyedOneStillCountsAsAChange)
{
    Load(1, false);
    Frames(2);
    ASSERT_TRUE(FramesUntilConverged(30));
    const Geo::GeoGuid guid = Hash128ToGuid(Input(0));
    // A texture waiting for its upload keeps the runtime from converging, however static the
    // lighting; the next frame uploads it.
    Runtime().MarkSystemTextureUpdate(guid, Enlighten::ENLIGHTEN_OUTPUT_IRRADIANCE);
    EXPECT_FALSE(Runtime().IsConverged());
    int version = Runtime().GetOutputVersion();
    Runtime().PostUpdate();
    EXPECT_TRUE(Runtime().IsConverged());
    EXPECT_EQ(version + 1, Runtime().GetOutputVersion());

    // A destroyed texture is skipped, its flag is still cleared and the version still moves.
    Texture2D* directionality = Runtime().GetSystemTexture(Input(0), 1);
    ASSERT_NE(nullptr, directionality);
    DestroySingleObject(directionality);
    Runtime().MarkSystemTextureUpdate(guid, Enlighten::ENLIGHTEN_OUTPUT_DIRECTIONAL);
    EXPECT_TRUE(Runtime().IsConverged()) << "a dead texture waits for nothing";
    version = Runtime().GetOutputVersion();
    Runtime().PostUpdate();
    EXPECT_EQ(version + 1, Runtime().GetOutputVersion());
    EXPECT_FALSE(
        Runtime().GetSystemAtlases().begin()->second.changed[EnlightenRuntimeManager::kDirectionality]);
    Runtime().PostUpdate();
    EXPECT_EQ(version + 1, Runtime().GetOutputVersion());
}
} // namespace
