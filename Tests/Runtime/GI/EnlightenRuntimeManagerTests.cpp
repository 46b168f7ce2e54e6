/*
 * Exercises the EnlightenRuntimeManager singleton inside a scene whose lightmap settings the tests
 * edit directly. The worker threads and the kit's update manager come into being on demand,
 * through Prepare or GetUpdateManager. A scene load goes through GISceneManager, which passes it
 * to the runtime as its client; the runtime then reads the system files from the cache, and
 * clearing the scene manager drops them again. The world-playing flag and the processor count are
 * global, so the tests that change them set them again before they end.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIConversions.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/File.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"
#include "Tests/Common/ThreadNames.h"
#include "Tests/Runtime/GI/GICacheFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Adds nothing to its base; it gives the tests a suite name of their own. The later unnamed
// namespace block can use it because all such blocks in one source file are the same namespace.
class EnlightenRuntimeManagerTest : public GIRuntimeTest
{
};

TEST_F(EnlightenRuntimeManagerTest, TheRuntimeIsTheManagersRealtimeClientAndTheEnginesIEnlighten)
{
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    EXPECT_EQ(static_cast<IEnlighten*>(&runtime), GetIEnlighten());
    ASSERT_EQ(1u, GISceneManager::Get().GetClients().size());
    EXPECT_EQ(&runtime, GISceneManager::Get().GetClients()[0]);
    EXPECT_EQ(3, runtime.GetClientProcessingOrder());
    EXPECT_EQ(1, GISceneManager::Get().GetCurrentLightmapType());
    // A player builds no player data.
    EXPECT_FALSE(runtime.BuildPlayerData(0, "Data"));

    // Without baked lightmaps the filter is 5 whatever the realtime setting; with them it is 4 if
    // realtime is on and 0 if not. The flags are non-zero only with realtime lightmaps, and a
    // stopped world adds one bit: 0x78 | 0x04 = 0x7C.
    const struct
    {
        bool baked, realtime, playing;
        int filter;
        UInt32 flags;
    } kCases[] = {{true, true, true, 4, 0x78},
                  {true, true, false, 4, 0x7C},
                  {false, true, true, 5, 0x78},
                  {false, false, true, 5, 0},
                  {true, false, true, 0, 0}};
    for (const auto& c : kCases)
    {
        Settings().m_EnableBakedLightmaps = c.baked;
        Settings().m_EnableRealtimeLightmaps = c.realtime;
        SetIsWorldPlaying(c.playing);
        EXPECT_EQ(c.filter, runtime.GetLightsTypeFilter()) << c.baked << c.realtime;
        EXPECT_EQ(c.flags, runtime.GetCallbackFlags()) << c.baked << c.realtime << c.playing;
    }
    SetIsWorldPlaying(false);
    runtime.SetSynchronousMode(true);
    EXPECT_TRUE(runtime.GetSynchronousMode());
    runtime.SetSynchronousMode(false);
}

TEST_F(EnlightenRuntimeManagerTest, ASceneLoadReadsItsSystemsFromTheCacheAndHandsOverBlackAtlases)
{
    Settings().m_EnableRealtimeLightmaps = true;
    EnlightenSceneMapping mapping;
    EnlightenSystemInformation system;
    system.atlasIndex = 0;
    // The two hashes have different jobs: the input hash identifies the system and its textures,
    // the radiosity hash names its cache files, and mixing them up makes the lookups below fail.
    system.inputSystemHash.hashData.bytes[0] = 0xAB;
    system.radiositySystemHash.hashData.bytes[0] = 0xCD;
    mapping.m_Systems.push_back(system);
    EnlightenSystemAtlasInformation atlas;
    // The atlas is 8 wide and the system's own output 4, so each width check below tells which of
    // the two a texture was sized by.
    atlas.atlasSize = 8;
    atlas.firstSystemId = 0;
    atlas.atlasHash.hashData.bytes[0] = 1;
    mapping.m_SystemAtlases.push_back(atlas);
    mapping.BuildRemapTables();
    m_Settings->SetEnlightenSceneMapping(mapping);

    // No core file: the system is not loaded; the atlas still gets its black textures.
    GISceneManager::Get().SceneLoadedRuntime();
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    EXPECT_TRUE(runtime.GetSystems().empty());

    // The system core, its input workspace, its normal texture and its chart mask, all named by the
    // radiosity hash.
    Enlighten::RadSystemCore core;
    core.environmentResolution = 8;
    core.guid = Hash128ToGuid(system.inputSystemHash);
    core.SetOutputSize(4, 4);
    Enlighten::InputWorkspace workspace;
    workspace.guid = core.guid;
    const SInt32 emptyTexture[2] = {0, 0};
    const struct
    {
        const char* extension;
        std::vector<UInt8> bytes;
    } files[] = {{"rsc.sse", GIBlockWriter::Encode(core)},
                 {"iws.sse", GIBlockWriter::Encode(workspace)},
                 {"rnt", std::vector<UInt8>((const UInt8*)emptyTexture, (const UInt8*)(emptyTexture + 2))},
                 {"ecm", std::vector<UInt8>((const UInt8*)emptyTexture, (const UInt8*)(emptyTexture + 2))}};
    for (const auto& f : files)
    {
        WriteGICacheFile(system.radiositySystemHash, f.extension, f.bytes);
    }

    // The same scene is loaded again, now with its files in place, so the earlier miss must not
    // have been remembered.
    GISceneManager::Get().SceneLoadedRuntime();
    ASSERT_EQ(1u, runtime.GetSystems().size());
    EXPECT_EQ(1u, runtime.GetRadiosityDataManager().GetSystemHashes().size());
    EXPECT_EQ(4, runtime.GetSystems()[0].albedoWidth);
    Texture2D* irradiance = runtime.GetSystemTexture(system.inputSystemHash, 0);
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(8, irradiance->GetDataWidth());
    EXPECT_EQ(0, irradiance->GetRawImageData(0)[0]);
    EXPECT_EQ(irradiance->GetTextureID(), m_Settings->GetRealtimeLightmapTexture(0).lightmap);

    // The debug textures: no albedo was rendered here (no mapping shader), so the albedo is the
    // texels the update made, black; the hash follows the kind.
    Texture2D* albedo = runtime.CreateRuntimeTexture(system.inputSystemHash, 1);
    ASSERT_NE(nullptr, albedo);
    EXPECT_EQ(4, albedo->GetDataWidth());
    EXPECT_EQ(0, albedo->GetRawImageData(0)[0]);
    // CreateRuntimeTexture makes a texture for the caller to destroy, whereas the one from
    // GetSystemTexture stays with the runtime.
    DestroySingleObject(albedo);
    EXPECT_NE(runtime.GetRuntimeTextureHash(system.inputSystemHash, 1),
              runtime.GetRuntimeTextureHash(system.inputSystemHash, 3));
    Texture2D* black = runtime.CreateRuntimeTexture(system.inputSystemHash, 3);
    ASSERT_NE(nullptr, black);
    EXPECT_EQ(4, black->GetDataWidth());
    DestroySingleObject(black);

    // Clearing the scene manager reaches its client: systems, loaded records and textures all go,
    // so the irradiance pointer is not used past here.
    GISceneManager::Get().Clear();
    EXPECT_TRUE(runtime.GetSystems().empty());
    EXPECT_EQ(nullptr, runtime.GetRadiosityDataManager().GetSystemData(system.radiositySystemHash));
    EXPECT_EQ(nullptr, runtime.GetSystemTexture(system.inputSystemHash, 0));
}
} // namespace

namespace
{
TEST_F(EnlightenRuntimeManagerTest, TheWorkerCountFollowsTheScenesCPUShare)
{
    systeminfo::OverrideProcessorCount(8);
    // With 8 processors the count is 8 * usage / 100, cut off to a whole number and kept between 1
    // and 8: 99 gives 7.92, so 7; 0 and -20 give 1; 150 counts as 100.
    const struct
    {
        int usage;
        int threads;
    } kCases[] = {{25, 2}, {50, 4}, {0, 1}, {150, 8}, {-20, 1}, {99, 7}, {100, 8}};
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    for (const auto& c : kCases)
    {
        m_Settings->m_RuntimeCPUUsage = c.usage;
        // Neighbouring cases differ in their thread count, so each Prepare has to resize the
        // group, both up and down.
        ASSERT_TRUE(runtime.Prepare()) << c.usage;
        EXPECT_EQ(c.threads, runtime.GetWorkerThreadCount()) << c.usage;
        // Counts live threads by name besides the stored number; workers left over from a shrink,
        // such as 8 to 1, would be caught here.
        EXPECT_EQ(c.threads, CountThreadsNamed("EnlightenWorker", c.threads)) << c.usage;
    }
    systeminfo::OverrideProcessorCount(1);
    m_Settings->m_RuntimeCPUUsage = 100;
    EXPECT_EQ(1, EnlightenRuntimeManager::ComputeWorkerThreadCount());
    // Without lightmap settings the share is 25 %.
    systeminfo::OverrideProcessorCount(12);
    // 12 processors at 25 % make 3 threads. The pointer goes back right after, before anything
    // else looks for the settings.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    EXPECT_EQ(3, EnlightenRuntimeManager::ComputeWorkerThreadCount());
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    systeminfo::OverrideProcessorCount(0);
}

TEST_F(EnlightenRuntimeManagerTest, PrepareHandsTheKitTheAllocatorTheThreadsAndTheBounce)
{
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    // Set before the first GetUpdateManager, because making the manager also sends the worker
    // properties, and 0.5 is expected among them.
    Settings().m_BounceScale = 0.5f;
    HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, EnlightenRuntimeManager::GetUpdateManager());
    const Enlighten::UpdateManagerProperties& properties = manager->GetProperties();
    EXPECT_EQ(&runtime.GetGPUTextureAllocator(), properties.m_TextureAllocator);
    ASSERT_NE(nullptr, properties.m_ThreadGroup);
    EXPECT_EQ(runtime.GetWorkerThreadCount(), properties.m_ThreadGroup->GetNumThreads());
    // Both arrays pair up by position and a failure prints the index: 5, for instance, is
    // m_ProbeOutputOrder, expected to be 4. The loop length comes from values, so a field added
    // here needs its partner at the same place in expected.
    const SInt32 values[] = {properties.m_Flags,          properties.m_IrradianceFormat,
                             properties.m_DirectionalFormat, properties.m_SolveProbes,
                             properties.m_SolveCubeMaps,  properties.m_ProbeOutputOrder,
                             properties.m_Reserved0,      properties.m_Reserved1,
                             properties.m_Reserved2,      properties.m_CommandThreadPriority,
                             properties.m_CommandThreadStackSize, properties.m_CommandThreadAffinity,
                             properties.m_WorkerThreadAffinity,   properties.m_ProfileFlags};
    const SInt32 expected[] = {0, 6, 6, 1, 1, 4, 0, 0, 0, 0, 0, -1, -1, 0};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        EXPECT_EQ(expected[i], values[i]) << i;
    EXPECT_FALSE(properties.m_Profiling);

    // Worker properties travel to the manager as a command; without the flush the read below could
    // see the state before it.
    manager->FlushCommands();
    const Enlighten::UpdateManagerWorkerProperties& sent = manager->GetWorkerProperties();
    EXPECT_EQ(0.5f, sent.m_BounceScale);
    EXPECT_EQ(0.125f, sent.m_StaticSolveInterval);
    EXPECT_FALSE(sent.m_ForceResend);
    EXPECT_FALSE(sent.m_FreezeInputLighting);
    EXPECT_EQ(0.75f, sent.m_TemporalCoherence);
    EXPECT_TRUE(sent.m_UpdateSystems);

    // Unchanged, nothing is sent; a new bounce scale is.
    EXPECT_TRUE(runtime.SetWorkerProperties(false));
    Settings().m_BounceScale = 2.0f;
    EXPECT_TRUE(runtime.SetWorkerProperties(false));
    manager->FlushCommands();
    EXPECT_EQ(2.0f, manager->GetWorkerProperties().m_BounceScale);

    // One kit update a post-update.
    runtime.PostUpdate();
    runtime.PostUpdate();
    EXPECT_EQ(2u, runtime.GetUpdateCount());
}

TEST_F(EnlightenRuntimeManagerTest, ClearResetsEverythingButTheUpdateManager)
{
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    // These first checks need a runtime that has not been cleared: the guid starts with a single 8
    // in byte 8, whereas Clear sets all sixteen bytes to 0xFF.
    const UInt8 fresh[16] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(fresh, runtime.GetEnvironmentGuid().bytes, 16));
    EXPECT_EQ(8, runtime.GetEnvironmentResolution());
    EXPECT_EQ(0.9f, runtime.GetWorkerProperties().m_BounceScale);
    EXPECT_EQ(0.0625f, runtime.GetWorkerProperties().m_StaticSolveInterval);

    // Without an update manager Clear tells the kit nothing and makes none.
    runtime.Clear();
    for (UInt8 byte : runtime.GetEnvironmentGuid().bytes)
        EXPECT_EQ(0xFF, byte);

    HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
    ASSERT_NE(nullptr, manager);
    // Taken once the workers run, so the same number after Clear means that the group was left
    // alone.
    const int threads = CountThreadsNamedNow("EnlightenWorker");
    // The interval is 0.0625 until an update manager exists and 0.125 from then on; Clear puts
    // back 0.0625 although the manager lives on.
    EXPECT_EQ(0.125f, runtime.GetWorkerProperties().m_StaticSolveInterval);
    runtime.PostUpdate();
    runtime.Clear();
    EXPECT_EQ(manager, EnlightenRuntimeManager::GetUpdateManager());
    EXPECT_EQ(threads, CountThreadsNamed("EnlightenWorker", threads));
    EXPECT_EQ(0u, runtime.GetUpdateCount());
    EXPECT_EQ(0.0625f, runtime.GetWorkerProperties().m_StaticSolveInterval);
    EXPECT_EQ(0.9f, runtime.GetWorkerProperties().m_BounceScale);
}
} // namespace
