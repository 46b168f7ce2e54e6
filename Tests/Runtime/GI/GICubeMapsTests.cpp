/*
 * These tests drive cube maps through the GI runtime from a cache file to a finished texture,
 * checking the result at every stage. A test writes an encoded core to the cache, marks its hash
 * as wanted in the data cache, then steps frames. During those frames the runtime loads the core,
 * adds it to the kit, solves it and uploads the texels. The data cache, the runtime's records and
 * the kit are separate states that must agree after a frame, so assertions query all three. A
 * second fixture adds a lit system to test convergence.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "PlatformDependent/Linux/GIKit/KitSystems.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/GI/GICacheFiles.h"
#include "Tests/Runtime/GI/GIOnePointSystem.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Cube maps of 2² texels per face written into the cache folder and made wanted through the data
// cache, as a loader of cube-map data would; the kit solves them on the runtime's PostUpdate.
class GICubeMapsTest : public GIRuntimeTest
{
  protected:
    // The realtime flag is set after the base set-up, so that set-up cannot overwrite it.
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        Settings().m_EnableRealtimeLightmaps = true;
    }
    static RadiosityDataManager& Data() { return Runtime().GetRadiosityDataManager(); }
    // Flushes queued commands before handing out the manager, so a count or lookup made through it
    // already reflects the adds and removals that were enqueued earlier.
    static HLRTManager& Kit()
    {
        HLRTManager* manager = EnlightenRuntimeManager::GetUpdateManager();
        EXPECT_NE(nullptr, manager);
        manager->FlushCommands();
        return *manager;
    }
    // Setting the first and last byte makes GUIDs that differ by argument and whose two ends are
    // recognisable when printed. Guid(0xC2) starts with c2 and ends with 5a.
    static Geo::GeoGuid Guid(UInt8 first)
    {
        Geo::GeoGuid guid;
        guid.bytes[0] = first;
        guid.bytes[15] = 0x5A;
        return guid;
    }
    // Open to the whole sky, or (given a system) gathering every texel from the system's lighting.
    static void WriteCubeMap(const Hash128& hash, const Geo::GeoGuid& guid, int faceSize = 2,
                             int environmentResolution = 8, const Geo::GeoGuid* system = nullptr)
    {
        Enlighten::RadCubeMapCore core;
        core.guid = guid;
        core.environmentResolution = environmentResolution;
        core.faceSize = faceSize;
        // Six square faces: the default face size of 2 gives 6 * 2 * 2 = 24 texels. A face size of
        // 0 gives no texels, which the refused-allocation case relies on.
        const UInt32 texels = 6 * faceSize * faceSize;
        // A texel sees either the sky or the system, never both, so a test knows where its light
        // came from.
        core.skyVisibility.assign(texels, system != nullptr ? 0.0f : 1.0f);
        if (system != nullptr)
        {
            core.loadedSections = Enlighten::kCubeMapTransportSection;
            core.systems = {*system};
            // The offsets are running totals: the sources of texel t lie from offsets[t] up to
            // offsets[t + 1]. One source per texel makes them 0, 1, 2 and so on to 24, one entry
            // more than there are texels, hence the leading 0.
            core.texelTransport.offsets.push_back(0);
            for (UInt32 t = 0; t < texels; ++t)
            {
                core.texelTransport.sources.push_back(0);
                core.texelTransport.weights.push_back(1.0f);
                core.texelTransport.offsets.push_back(t + 1);
            }
        }
        WriteGICacheFile(hash, "rcc.sse", GIBlockWriter::Encode(core));
    }
    static Matrix4x4f Translation(float x, float y, float z)
    {
        Matrix4x4f transform;
        transform.SetIdentity();
        transform.Get(0, 3) = x;
        transform.Get(1, 3) = y;
        transform.Get(2, 3) = z;
        return transform;
    }
    // ASSERT_TRUE in a helper returns from the helper alone; the test records the failure but
    // carries on. The tests write the cache file before calling this.
    static void Want(const Hash128& hash, int index, const Matrix4x4f& transform = Translation(0, 0, 0))
    {
        ASSERT_TRUE(Data().AddCubeMapData(hash, index, transform));
    }
    // No longer wanted: only the data cache's list changes.
    static void Unwant(const std::vector<Hash128>& keep)
    {
        // The argument names the hashes that stay, not those that go, so an empty list drops every
        // cube map. The runtime reacts at its next PostUpdate, which is why callers step a frame
        // afterwards.
        SortedHashArray<Hash128> wanted(kMemDefault);
        for (const Hash128& hash : keep)
            wanted.push_back(hash);
        Data().PurgeCubeMaps(wanted);
    }
    // A flat sky of 0.2 under the runtime's environment GUID.
    static void SendFlatSky()
    {
        // Six faces of 8 x 8 texels with four floats each, 1536 in all. Every fourth float is
        // alpha and stays 1.
        std::vector<float> texels(6 * 8 * 8 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = i % 4 == 3 ? 1.0f : 0.2f;
        // The resolution of 8 equals the default environmentResolution in WriteCubeMap; a cube map
        // written with 4 is refused.
        Kit().EnqueueUpdateEmissiveEnvironment(Runtime().GetEnvironmentGuid(), 8, texels.data());
    }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Runtime().PostUpdate();
    }
    // Gives null for a missing record and also for an ID whose object has been destroyed, so one
    // null check covers both.
    static Texture2D* TextureOf(const CubeMapRuntimeData* record)
    {
        return record != nullptr ? dynamic_cast<Texture2D*>(Object::IDToPointer(record->textureID)) : nullptr;
    }
};

// Follows one cube map through its whole life: nothing loaded, loaded and solved, idle, then
// unwanted. Each stage starts from the state the previous one left.
TEST_F(GICubeMapsTest, AWantedCubeMapIsLitByTheSkyFiledUnderItsIndexAndLeavesWithItsTexture)
{
    const Hash128 hash = GICacheKey(0xC1);
    WriteCubeMap(hash, Guid(0xC1));
    LogCapture log;
    // Nothing wanted, nothing loaded: no job and no kit command.
    Frames(1);
    EXPECT_EQ(0u, Runtime().GetLoadedCubeMaps().size());
    Want(hash, 3, Translation(1, 2, 3));
    SendFlatSky();
    Frames(3);
    // The capital is left out so that both "Error" and "error" are counted.
    EXPECT_EQ(0, log.Count("rror")) << LogCapture::All();

    ASSERT_EQ(1u, Runtime().GetLoadedCubeMaps().size());
    EXPECT_EQ(hash, Runtime().GetLoadedCubeMaps()[0].hash);
    EXPECT_EQ(GuidToHash128(Guid(0xC1)), Runtime().GetLoadedCubeMaps()[0].cubeMapGuid);
    EXPECT_EQ(3, Runtime().GetLoadedCubeMaps()[0].cubeMapIndex);
    Enlighten::BaseCubeMap* kitCubeMap = Kit().FindCubeMap(Guid(0xC1));
    ASSERT_NE(nullptr, kitCubeMap);
    EXPECT_EQ(Runtime().GetEnvironmentGuid(), kitCubeMap->GetEmissiveEnvironment());
    // The cube map is found by the index it was wanted with, 3, and not by its position among the
    // loaded ones, which is 0.
    EXPECT_EQ(nullptr, Runtime().GetCubemap(0));
    const CubeMapRuntimeData* record = Runtime().GetCubemap(3);
    ASSERT_NE(nullptr, record);
    // The matrix is stored column by column, so Get(0, 3) is element 0 + 3 * 4 = 12. The
    // translation fills 12 to 14, and 15 is the identity's 1.
    EXPECT_EQ(1.0f, record->transform[12]);
    EXPECT_EQ(2.0f, record->transform[13]);
    EXPECT_EQ(3.0f, record->transform[14]);
    EXPECT_EQ(1.0f, record->transform[15]);
    dynamic_array<CubeMapRuntimeData> all(kMemTempAlloc);
    // A leftover entry goes in first: the size of 1 below shows that GetCubemaps replaces the
    // array's content instead of appending to it.
    all.push_back(CubeMapRuntimeData());
    Runtime().GetCubemaps(all);
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(record->textureID, all[0].textureID);

    // Every texel of the six faces holds the sky's 0.2 as RGBM (range 8).
    Texture2D* texture = TextureOf(record);
    ASSERT_NE(nullptr, texture);
    const UInt8* pixels = texture->GetRawImageData(0);
    ASSERT_NE(nullptr, pixels);
    // The faces lie one after another, each faceBytes long, with four bytes per texel. Texel 3 of
    // face 5 therefore starts at 5 * faceBytes + 12.
    const size_t faceBytes = texture->GetSharedTextureData()->GetImageSize();
    for (int face = 0; face < 6; ++face)
        for (int texel = 0; texel < 4; ++texel)
        {
            const UInt8* rgbm = pixels + face * faceBytes + texel * 4;
            // Alpha scales the colour: an alpha of 7 gives 8 * 7 / 255 = 0.2196, and a colour byte
            // of 232 then decodes to about 0.1998. Comparing decoded values accepts whichever
            // alpha and colour pair the encoder picked.
            const float multiplier = 8.0f * rgbm[3] / 255.0f;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(0.2f, multiplier * rgbm[c] / 255.0f, 0.005f) << face << "," << texel << "," << c;
        }

    // The solve reached the device; a frame with nothing new solves and uploads nothing.
    auto uploads = [this]() { return std::count(m_Device->log.begin(), m_Device->log.end(), "UploadTextureCube"); };
    EXPECT_GT(uploads(), 0);
    // Emptying the log makes the next count cover just the two idle frames.
    m_Device->log.clear();
    Frames(2);
    EXPECT_EQ(0, uploads());

    // Unwanted: out of the kit and the data cache, its record gone and its texture destroyed.
    const int textureID = record->textureID;
    // The texture ID was copied beforehand because the record is dropped in the next frame and
    // must not be read after it.
    Unwant({});
    Frames(1);
    EXPECT_FALSE(Kit().HasCubeMap(Guid(0xC1)));
    EXPECT_EQ(0u, Runtime().GetLoadedCubeMaps().size());
    EXPECT_EQ(nullptr, Runtime().GetCubemap(3));
    EXPECT_EQ(nullptr, Data().GetCubeMapData(hash));
    EXPECT_EQ(nullptr, Object::IDToPointer(textureID));
    // The array still holds the entry from the earlier call, so an empty result shows it is
    // cleared even when there is nothing to list.
    Runtime().GetCubemaps(all);
    EXPECT_EQ(0u, all.size());
    EXPECT_EQ(0, log.Count("rror")) << LogCapture::All();
}

// Each case breaks a different step of the add. The cube map stays wanted after failing, so two
// frames must log the cause twice and leave nothing behind in the runtime or the kit.
TEST_F(GICubeMapsTest, FailedAddsLogTheirCauseStayUnloadedAndAreTriedAgainNextFrame)
{
    struct Case
    {
        const char* name;
        int faceSize;
        int environmentResolution;
        bool invalidGuid;
        bool dropData;
        const char* message;
    };
    // The first case removes the data, the second has no texels to allocate, the third differs
    // from the runtime's environment resolution, and the fourth allocates but carries an invalid
    // GUID that the kit will not add.
    const Case cases[] = {
        {"no data", 2, 8, false, true, "Error adding cubeMap: No precomputed data present."},
        {"refused allocation", 0, 8, false, false, "Error adding cube map: Failed to allocate cube map."},
        {"resolution", 2, 4, false, false, "Error adding cube map: Environment resolution is not matching."},
        {"refused add", 2, 8, true, false, "Error adding cube map: Failed to add cube map to manager."},
    };
    // Incremented before use, so the cases take 0x11 to 0x14 and share neither a hash nor a GUID.
    UInt8 key = 0x10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GISceneManager::Get().SceneLoadedRuntime();
        const Hash128 hash = GICacheKey(++key);
        WriteCubeMap(hash, c.invalidGuid ? Geo::GeoGuid::Invalid() : Guid(key), c.faceSize,
                     c.environmentResolution);
        Want(hash, 1);
        if (c.dropData)
            Data().RemoveCubeMapData(hash);
        // Created after the set-up steps, so the counts below cover the two frames alone.
        LogCapture log;
        Frames(2);
        EXPECT_EQ(2, log.Count(c.message)) << LogCapture::All();
        // The general failure is logged in addition to the specific cause, once per failing frame.
        EXPECT_EQ(2, log.Count("EnlightenRuntimeManager::Update - Failed to update manager."));
        EXPECT_EQ(0u, Runtime().GetLoadedCubeMaps().size());
        EXPECT_EQ(0, Kit().GetNumCubeMaps());
        EXPECT_EQ(nullptr, Runtime().GetCubemap(1));
    }
}

std::string g_GICubeMapsPlain;
// Stays -1 until a matching message arrives. The handler is a plain function without a context
// argument, so its findings travel through these globals.
int g_GICubeMapsPlainType = -1;
bool GICubeMapsCapture(LogType type, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    if (std::strstr(buffer, "already present") != nullptr)
    {
        // Appending rather than assigning means that a message logged twice would fail the exact
        // comparison in the test.
        g_GICubeMapsPlain += buffer;
        g_GICubeMapsPlainType = type;
    }
    return false;
}

TEST_F(GICubeMapsTest, ACubeMapAlreadyInTheKitIsReplacedWithAPlainMessage)
{
    const Hash128 hash = GICacheKey(0xC2);
    Geo::GeoGuid guid = Guid(0xC2);
    // A distinct second byte lets the expected text check the order in which the GUID's bytes are
    // printed.
    guid.bytes[1] = 0xAB;
    WriteCubeMap(hash, guid);
    Want(hash, 0);
    // Someone else's cube map of the same GUID is in the kit already.
    HLRTManager& kit = Kit();
    // Built from the core that the data cache holds since Want, so it carries the GUID that the
    // runtime is about to add.
    Enlighten::BaseCubeMap* stranger =
        kit.AllocateCubeMap(Data().GetCubeMapData(hash)->cubeMapCore, nullptr, 1, Geo::Matrix());
    ASSERT_NE(nullptr, stranger);
    ASSERT_TRUE(kit.EnqueueAddCubeMap(stranger));
    kit.FlushCommands();
    ASSERT_TRUE(kit.HasCubeMap(guid));

    g_GICubeMapsPlain.clear();
    // Installed for a single frame and removed before the comparisons, so messages from other
    // steps cannot enter the captured text.
    SetLogEntryHandler(GICubeMapsCapture);
    Frames(1);
    SetLogEntryHandler(nullptr);
    EXPECT_EQ("EnlightenRuntimeManager: Cube map already present, removing Guid: c2ab00000000000000000000000000"
              "5a\n",
              g_GICubeMapsPlain);
    EXPECT_EQ(kLogTypePlain, g_GICubeMapsPlainType);
    // A count of 1 shows that the stranger was taken out, not joined by a second cube map.
    EXPECT_EQ(1, Kit().GetNumCubeMaps());
    ASSERT_EQ(1u, Runtime().GetLoadedCubeMaps().size());
    Enlighten::BaseCubeMap* ours = Kit().FindCubeMap(guid);
    ASSERT_NE(nullptr, ours);
    EXPECT_NE(nullptr, TextureOf(Runtime().GetCubemap(0)));
    EXPECT_EQ(Runtime().GetEnvironmentGuid(), ours->GetEmissiveEnvironment());

    // The scene's Clear takes it out of the kit and forgets it.
    GISceneManager::Get().SceneLoadedRuntime();
    EXPECT_EQ(0, Kit().GetNumCubeMaps());
    EXPECT_EQ(0u, Runtime().GetLoadedCubeMaps().size());
    EXPECT_EQ(nullptr, Runtime().GetCubemap(0));
}

// Indices and GUIDs may collide between hashes. The later cube map wins the lookup, while the
// earlier one keeps its own record, so removing the earlier must leave the winner untouched.
TEST_F(GICubeMapsTest, ALaterCubeMapTakesOverASharedIndexAndASharedGuid)
{
    // a and b share index 5; c and d share a GUID.
    const Hash128 a = GICacheKey(0xA0), b = GICacheKey(0xB0), c = GICacheKey(0xC0), d = GICacheKey(0xD0);
    WriteCubeMap(a, Guid(0xA0));
    WriteCubeMap(b, Guid(0xB0));
    WriteCubeMap(c, Guid(0xCD));
    WriteCubeMap(d, Guid(0xCD));
    Want(a, 5, Translation(1, 0, 0));
    Want(b, 5, Translation(2, 0, 0));
    Want(c, 7);
    Want(d, 8);
    LogCapture log;
    Frames(1);
    ASSERT_NE(nullptr, Runtime().GetCubemap(5));
    // Translations of 1 and 2 tell a and b apart; 2 means that b answers for index 5.
    EXPECT_EQ(2.0f, Runtime().GetCubemap(5)->transform[12]);
    dynamic_array<CubeMapRuntimeData> all(kMemTempAlloc);
    Runtime().GetCubemaps(all);
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ(1.0f, all[0].transform[12]) << "in hash order";
    EXPECT_EQ(2.0f, all[1].transform[12]);
    // Four records but three kit cube maps, since c and d share the GUID made from 0xCD.
    EXPECT_EQ(3, Kit().GetNumCubeMaps());

    // The earlier of the GUID leaving must not take the later one out of the kit.
    Unwant({a, b, d});
    Frames(1);
    EXPECT_TRUE(Kit().HasCubeMap(Guid(0xCD)));
    EXPECT_EQ(3u, Runtime().GetLoadedCubeMaps().size());
    EXPECT_EQ(nullptr, Runtime().GetCubemap(7));
    EXPECT_NE(nullptr, TextureOf(Runtime().GetCubemap(8)));
    // Nor does a's leaving clear index 5, which b holds.
    Unwant({b, d});
    Frames(1);
    ASSERT_NE(nullptr, Runtime().GetCubemap(5));
    EXPECT_EQ(2.0f, Runtime().GetCubemap(5)->transform[12]);
    EXPECT_EQ(0, log.Count("rror")) << LogCapture::All();
}

// The one-point system under a directional light; the cube map gathers every texel from it.
class GICubeMapsConvergenceTest : public GICubeMapsTest
{
  protected:
    void SetUp() override
    {
        GICubeMapsTest::SetUp();
        // Black flat ambient light leaves the directional light as the one source that the test
        // switches on.
        m_Render = static_cast<RenderSettings*>(
            Object::Produce(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        ASSERT_NE(nullptr, m_Render);
        m_Render->Reset();
        m_Render->SetAmbientMode(RenderSettings::kAmbientFlat);
        m_Render->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Render);
    }
    void TearDown() override
    {
        // Undone in the reverse order of set-up: the context lets go of the render settings before
        // the base fixture tears down.
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        GICubeMapsTest::TearDown();
    }
    // The files must exist before the scene load that reads them. Call this before wanting a cube
    // map, because a scene load also clears the runtime's cube maps.
    void LoadSystem(const Hash128& input, const Hash128& radiosity)
    {
        WriteOnePointSystem(*m_Settings, input, radiosity, 0.0f);
        GISceneManager::Get().SceneLoadedRuntime();
        ASSERT_EQ(1u, Runtime().GetLoadedSystems().size());
    }
    static void SceneFrames(int count)
    {
        // Steps the whole scene manager, where Frames calls the runtime's PostUpdate directly.
        for (int i = 0; i < count; ++i)
            GISceneManager::Get().Update();
    }

    RenderSettings* m_Render = nullptr;
};

TEST_F(GICubeMapsConvergenceTest, CubeMapsConvergeOnceTheLightingTheyGatherStopsChanging)
{
    const Hash128 input = GICacheKey(0xAB), radiosity = GICacheKey(0xCD), hash = GICacheKey(0xC3);
    LoadSystem(input, radiosity);
    // A system's GUID is derived from its input hash; this ties the cube map's transport to the
    // system loaded above.
    const Geo::GeoGuid system = Hash128ToGuid(input);
    WriteCubeMap(hash, Guid(0xC3), 2, 8, &system);
    Want(hash, 0);
    SceneFrames(2);
    ASSERT_EQ(1, Kit().GetNumCubeMaps());
    EXPECT_TRUE(Runtime().AreCubeMapsConverged()) << "nothing lights the system";

    NewRealtimeDirectionalLight(1.0f);
    SceneFrames(1);
    EXPECT_FALSE(Runtime().AreCubeMapsConverged()) << "the system's lighting just changed";
    bool converged = false;
    // The loop ends at the first converged frame. The limit of 200 turns a solve that never
    // settles into a failed expectation instead of an endless loop.
    for (int frame = 0; frame < 200 && !converged; ++frame)
    {
        SceneFrames(1);
        converged = Runtime().AreCubeMapsConverged();
    }
    EXPECT_TRUE(converged);
    // What the cube map gathered reached its texture.
    Texture2D* texture = TextureOf(Runtime().GetCubemap(0));
    ASSERT_NE(nullptr, texture);
    const UInt8* pixels = texture->GetRawImageData(0);
    ASSERT_NE(nullptr, pixels);
    // The sky visibility is 0 and the ambient colour is black, so any colour here came through the
    // system.
    EXPECT_GT(pixels[0] + pixels[1] + pixels[2], 0);
}
} // namespace
