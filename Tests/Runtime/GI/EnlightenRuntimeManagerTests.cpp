#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/File.h"
#include "Runtime/GI/GICache.h"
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

#include <gtest/gtest.h>

#include <cstdio>

void InstallTexture2DClass();

namespace
{
class EnlightenRuntimeManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Settings = dynamic_cast<LightmapSettings*>(ProduceNew(LightmapSettings::GetClassIDStatic()));
        ASSERT_NE(nullptr, m_Settings);
        m_Settings->Reset();
        m_Settings->SetGIWorkflowMode(0);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        m_HadRuntime = EnlightenRuntimeManager::IsAvailable();
        if (!m_HadRuntime)
            EnlightenRuntimeManager::InitializeClass();
        m_StartedFileSystem = !FileSystemIsMounted();
        if (m_StartedFileSystem)
            FileSystem::Start();
        ASSERT_NE(nullptr, getcwd(m_Previous, sizeof(m_Previous)));
        m_Folder = MakeTemporaryFolder("gi-runtime");
        ASSERT_EQ(0, chdir(m_Folder.c_str()));
    }
    void TearDown() override
    {
        GISceneManager::Get().Clear();
        if (!m_HadRuntime)
            EnlightenRuntimeManager::CleanupClass();
        EXPECT_EQ(0, chdir(m_Previous));
        RemoveTemporaryFolder(m_Folder);
        if (m_StartedFileSystem)
            FileSystem::Shutdown();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    GISettings& Settings() { return m_Settings->m_GISettings; }

    RecordingGfxDevice* m_Device = nullptr;
    LightmapSettings* m_Settings = nullptr;
    bool m_HadRuntime = false;
    bool m_StartedFileSystem = false;
    char m_Previous[4096];
    std::string m_Folder;
};

TEST_F(EnlightenRuntimeManagerTest, TheRuntimeIsTheManagersRealtimeClientAndTheEnginesIEnlighten)
{
    EnlightenRuntimeManager& runtime = EnlightenRuntimeManager::Get();
    EXPECT_EQ(static_cast<IEnlighten*>(&runtime), GetIEnlighten());
    ASSERT_EQ(1u, GISceneManager::Get().GetClients().size());
    EXPECT_EQ(&runtime, GISceneManager::Get().GetClients()[0]);
    EXPECT_EQ(3, runtime.GetClientProcessingOrder());
    EXPECT_EQ(1, GISceneManager::Get().GetCurrentLightmapType());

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
    system.inputSystemHash.hashData.bytes[0] = 0xAB;
    system.radiositySystemHash.hashData.bytes[0] = 0xCD;
    mapping.m_Systems.push_back(system);
    EnlightenSystemAtlasInformation atlas;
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

    // The system core, its normal texture and its chart mask, all named by the radiosity hash.
    Enlighten::RadSystemCore core;
    core.environmentResolution = 8;
    core.SetOutputSize(4, 4);
    const SInt32 emptyTexture[2] = {0, 0};
    const struct
    {
        const char* extension;
        std::vector<UInt8> bytes;
    } files[] = {{"rsc.sse", GIBlockWriter::Encode(core)},
                 {"rnt", std::vector<UInt8>((const UInt8*)emptyTexture, (const UInt8*)(emptyTexture + 2))},
                 {"ecm", std::vector<UInt8>((const UInt8*)emptyTexture, (const UInt8*)(emptyTexture + 2))}};
    for (const auto& f : files)
    {
        const std::string path = GICache::GetCachePath(system.radiositySystemHash, f.extension);
        mkdir(path.substr(0, 2).c_str(), 0700);
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(f.bytes.data(), 1, f.bytes.size(), file);
        fclose(file);
    }

    GISceneManager::Get().SceneLoadedRuntime();
    ASSERT_EQ(1u, runtime.GetSystems().size());
    EXPECT_EQ(1u, runtime.GetRadiosityDataManager().GetSystemHashes().size());
    EXPECT_EQ(4, runtime.GetSystems()[0].albedoWidth);
    Texture2D* irradiance = runtime.GetSystemTexture(system.inputSystemHash, 0);
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(8, irradiance->GetDataWidth());
    EXPECT_EQ(0, irradiance->GetRawImageData(0)[0]);
    EXPECT_EQ(irradiance->GetTextureID(), m_Settings->GetRealtimeLightmapTexture(0).lightmap);

    // The debug textures: no albedo was rendered here (no mapping shader), so none is made; the
    // hash follows the kind.
    EXPECT_EQ(nullptr, runtime.CreateRuntimeTexture(system.inputSystemHash, 1));
    EXPECT_NE(runtime.GetRuntimeTextureHash(system.inputSystemHash, 1),
              runtime.GetRuntimeTextureHash(system.inputSystemHash, 3));
    Texture2D* black = runtime.CreateRuntimeTexture(system.inputSystemHash, 3);
    ASSERT_NE(nullptr, black);
    EXPECT_EQ(4, black->GetDataWidth());
    DestroySingleObject(black);

    GISceneManager::Get().Clear();
    EXPECT_TRUE(runtime.GetSystems().empty());
    EXPECT_EQ(nullptr, runtime.GetRadiosityDataManager().GetSystemData(system.radiositySystemHash));
    EXPECT_EQ(nullptr, runtime.GetSystemTexture(system.inputSystemHash, 0));
}
} // namespace
