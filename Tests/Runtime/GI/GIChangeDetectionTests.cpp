/*
 * Tests the chain that decides when GI clients hear about a change: values are hashed, hashes are
 * kept in sorted sets, sets are compared into additions and removals, and GISceneManager passes
 * the differences to its clients once per frame. The hashing tests use plain values. The manager
 * tests attach a RecordingClient, change lights or settings, call Update and compare the written
 * log, so they check the order of the callbacks as well as their content. Most of them clear the
 * log between steps to see one frame by itself.
 */
#include "Runtime/GI/GIHashing.h"
#include "Runtime/GI/GISceneManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Declared outside the unnamed namespace, as inside it the name would mean a different function,
// local to this file.
void InstallTexture2DClass();

namespace
{
Hash128 HashOf(UInt64 a, UInt64 b)
{
    Hash128 h;
    h.hashData.u64[0] = a;
    h.hashData.u64[1] = b;
    return h;
}

// Lights with the same first argument count as equal whatever their id, since comparison goes by
// the hash.
LightData Data(UInt64 a, int id)
{
    LightData data;
    data.hash = HashOf(a, 0);
    data.instanceID = id;
    return data;
}

// Each component becomes (int)(x * 1000 + 0.5). 0.0004 gives 0.9 and so 0; 0.0006 gives 1.1 and so
// 1; -0.0016 gives -1.1 and so -1. The cast truncates toward zero, so the band that maps to 0 is
// wider on the negative side.
TEST(GIHashing, QuantisationRoundsHalfAThousandthUpAndTruncatesTowardZero)
{
    const Hash128 zero = QuantisedVectorHash(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(zero, QuantisedVectorHash(Vector3f(0.0004f, 0.0f, 0.0f)));
    EXPECT_NE(zero, QuantisedVectorHash(Vector3f(0.0006f, 0.0f, 0.0f)));
    EXPECT_EQ(zero, QuantisedVectorHash(Vector3f(-0.0014f, 0.0f, 0.0f))); // -0.9 truncates to 0
    EXPECT_NE(zero, QuantisedVectorHash(Vector3f(-0.0016f, 0.0f, 0.0f)));
    // The quantised vector is three folded integers.
    const SInt32 one[3] = {1, 0, 0};
    Hash128 folded;
    FoldHash(folded, one, sizeof(one));
    EXPECT_EQ(folded, QuantisedVectorHash(Vector3f(0.0006f, 0.0f, 0.0f)));
}

// CombineHashes starts from its first argument and folds the other two into it, while
// CombineHashesOrderDependent starts from the zero hash and folds in the whole list. The two
// therefore need separate expected values for the same a, b, c.
TEST(GIHashing, CombinationsFoldInOrderFromTheirStart)
{
    const Hash128 a = HashOf(1, 2), b = HashOf(3, 4), c = HashOf(5, 6);
    EXPECT_EQ(Hash128(), CombineHashesOrderDependent(nullptr, 0));
    Hash128 expected = a;
    FoldHash128(expected, b);
    FoldHash128(expected, c);
    EXPECT_EQ(expected, CombineHashes(a, b, c));
    const Hash128 list[3] = {a, b, c};
    Hash128 fromZero;
    for (const Hash128& h : list)
        FoldHash128(fromZero, h);
    EXPECT_EQ(fromZero, CombineHashesOrderDependent(list, 3));
    EXPECT_NE(CombineHashes(a, b, c), CombineHashes(a, c, b));
}

TEST(GIHashing, SortedSetsSortLazilyDropRepeatsAndCompareByContent)
{
    SortedHashArray<LightData> set(kMemTempAlloc);
    set.push_back(Data(9, 1));
    set.push_back(Data(3, 2));
    set.push_back(Data(9, 3));
    EXPECT_TRUE(set.NeedsSort());
    // Asking for the size is what sorts the set and drops the second 9; until then the three
    // entries lie as they were pushed.
    ASSERT_EQ(2u, set.size());
    EXPECT_EQ(HashOf(3, 0), set[0].hash);
    EXPECT_EQ(HashOf(9, 0), set[1].hash);

    // Removing an absent hash leaves the set and its flags as they were.
    set.GetCombinedHash();
    set.remove(HashOf(5, 0));
    EXPECT_FALSE(set.NeedsSort());
    EXPECT_FALSE(set.HashDirty());

    // Equal content: no jobs; the instance IDs take no part.
    SortedHashArray<LightData> same(kMemTempAlloc);
    same.push_back(Data(3, 7));
    same.push_back(Data(9, 8));
    JobArray<LightData, LightData> jobs;
    // The result is the number of additions and removals together, so 0 means equal content.
    EXPECT_EQ(0, CompareHashes(set, same, jobs));
    EXPECT_TRUE(jobs.additions.empty() && jobs.removals.empty());

    SortedHashArray<LightData> other(kMemTempAlloc);
    other.push_back(Data(3, 2));
    other.push_back(Data(4, 5));
    // From {3, 9} to {3, 4}: 4 is added, 9 is removed and 3 stays, which makes 2. The jobs lead
    // from the first set to the second, so swapping the arguments swaps additions and removals.
    EXPECT_EQ(2, CompareHashes(set, other, jobs));
    ASSERT_EQ(1u, jobs.additions.size());
    ASSERT_EQ(1u, jobs.removals.size());
    EXPECT_EQ(5, jobs.additions[0].instanceID);
    EXPECT_EQ(HashOf(9, 0), jobs.removals[0].hash);
    // Applying the jobs to the first set makes it equal to the second, which the combined hashes
    // confirm.
    ApplyJobArray(jobs, set);
    EXPECT_EQ(other.GetCombinedHash(), set.GetCombinedHash());

    SortedHashArray<LightData> empty(kMemTempAlloc), alsoEmpty(kMemTempAlloc);
    EXPECT_EQ(Hash128(), empty.GetCombinedHash());
    EXPECT_EQ(0, CompareHashes(empty, alsoEmpty, jobs));
}

// Records what the manager hands it.
class RecordingClient : public GISceneManagerClient
{
  public:
    // The log is held by reference and shared between clients, so one list shows how their
    // callbacks interleave. It has to outlive the client.
    RecordingClient(std::vector<std::string>& log, const char* name, int order, UInt32 flags)
        : m_Log(log)
        , m_Name(name)
        , m_Order(order)
        , m_Flags(flags)
    {
    }
    int GetClientProcessingOrder() const override { return m_Order; }
    UInt32 GetCallbackFlags() override { return m_Flags; }
    bool IsDone() const override { return done; }
    int GetLightmapType() const override { return lightmapType; }
    int GetLightsTypeFilter() const override { return filter; }
    bool GetActive() const override { return active; }
    void PreUpdate() override { Record("pre"); }
    void PostUpdate() override { Record("post"); }
    void SceneLoadedRuntime() override { Record("loaded"); }
    // Records and then calls the base, as the other two overrides with a base call do. The
    // recorder listens in on the base's bookkeeping without replacing it; that state is what later
    // frames are compared with.
    void Clear() override
    {
        Record("clear");
        GISceneManagerClient::Clear();
    }
    void AbortJobs() override { Record("abort"); }
    void UpdateLights(const JobArray<LightData, LightData>& jobs, int count) override
    {
        Record("lights +" + std::to_string(jobs.additions.size()) + " -" +
               std::to_string(jobs.removals.size()) + " n" + std::to_string(count));
        // Copied, since the reference belongs to the caller and the tests look at the jobs after
        // Update has returned.
        lastJobs = jobs;
        GISceneManagerClient::UpdateLights(jobs, count);
    }
    void UpdateEnvironmentLighting(const Hash128& hash) override
    {
        Record("environment");
        GISceneManagerClient::UpdateEnvironmentLighting(hash);
    }
    Hash128 ComputeHashForEnvironmentLighting() const override { return environment; }

    // Plain fields that a test changes between frames to steer what the client answers. The filter
    // 5 shares a bit with NewLight's default mode 4 and none with mode 2, which is how a light is
    // kept out of sight.
    bool done = true;
    bool active = true;
    int lightmapType = -1;
    int filter = 5;
    Hash128 environment;
    JobArray<LightData, LightData> lastJobs;

  private:
    void Record(const std::string& what) { m_Log.push_back(m_Name + " " + what); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
    int m_Order;
    UInt32 m_Flags;
};

class GISceneManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // Comes before the base SetUp, which registers the classes, so that Texture2D is among
        // them.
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
        // Any test that expects callbacks depends on this, as the legacy mode stops the frame.
        m_Settings->SetGIWorkflowMode(0);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
    }
    void TearDown() override
    {
        // The context lets go of the settings before the objects behind it are torn down.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
        // Takes back what InstallTexture2DClass set, so tests outside this fixture start without
        // it.
        g_RegisterClassTexture2D = nullptr;
    }
    static Light& NewLight(int type, int lightmapping = 4)
    {
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        // Components follow the order of the names given above: Transform is 0 and Light is 1.
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        light.SetType(type);
        light.SetLightmapping(lightmapping);
        // Called last, when type and mode already have their final values.
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        return light;
    }
    static Transform& TransformOf(Light& light) { return *light.GetGameObject().QueryComponentTransform(); }

    RecordingGfxDevice* m_Device = nullptr;
    LightmapSettings* m_Settings = nullptr;
    // A manager of the fixture's own, apart from the global one that GISceneManager::Get()
    // returns, so clients attached here see nothing from other tests.
    GISceneManager m_Manager;
    std::vector<std::string> m_Log;
};

TEST_F(GISceneManagerTest, ADirectionalLightKeepsItsHashWhenMovedAndChangesWhenRotated)
{
    Light& light = NewLight(kLightDirectional);
    const Hash128 before = ComputeHashForLight(light);
    // A directional light has no place, just a direction, so its position must stay out of the
    // hash; moving it would otherwise cause needless GI work.
    TransformOf(light).SetPosition(Vector3f(5.0f, -3.0f, 2.0f));
    EXPECT_EQ(before, ComputeHashForLight(light));

    RecordingClient client(m_Log, "c", 3, 0x78);
    m_Manager.AttachRuntime(&client);
    // The first frame delivers the light with its old hash. Without it the next frame would have
    // nothing to remove and report +1 -0.
    m_Manager.Update();
    // One degree about the y axis.
    TransformOf(light).SetLocalRotation(
        AxisAngleToQuaternionSafe(Vector3f(0.0f, 1.0f, 0.0f), 3.14159265f / 180.0f));
    EXPECT_NE(before, ComputeHashForLight(light));
    m_Log.clear();
    m_Manager.Update();
    // A changed light arrives as a removal of the old hash and an addition of the new one, with no
    // separate kind of change. The count stays at 1 because it is the number of lights after the
    // change.
    ASSERT_EQ((std::vector<std::string>{"c pre", "c lights +1 -1 n1", "c post"}), m_Log);
    EXPECT_EQ(light.GetInstanceID(), client.lastJobs.additions[0].instanceID);
    EXPECT_EQ(light.GetInstanceID(), client.lastJobs.removals[0].instanceID);
    EXPECT_EQ(before, client.lastJobs.removals[0].hash);
}

TEST_F(GISceneManagerTest, LightsReachAClientOnlyInTheFrameTheyChange)
{
    RecordingClient client(m_Log, "c", 3, 0x78);
    m_Manager.AttachRuntime(&client);
    m_Manager.Update();
    // With no lights and an unchanged environment, a frame is just the pre and post calls.
    EXPECT_EQ((std::vector<std::string>{"c pre", "c post"}), m_Log);

    // Two identical lights share one hash; a light outside the filter (mode 2) is not seen.
    NewLight(kLightPoint);
    NewLight(kLightPoint);
    NewLight(kLightPoint, 2);
    m_Log.clear();
    m_Manager.Update();
    // Three lights were made, yet +1 and n1: the equal pair collapses into one hash and the third
    // is filtered out.
    EXPECT_EQ((std::vector<std::string>{"c pre", "c lights +1 -0 n1", "c post"}), m_Log);
    m_Log.clear();
    m_Manager.Update();
    EXPECT_EQ((std::vector<std::string>{"c pre", "c post"}), m_Log);

    // The environment: only when its hash differs from the client's.
    client.environment = HashOf(1, 1);
    m_Log.clear();
    m_Manager.Update();
    EXPECT_EQ((std::vector<std::string>{"c pre", "c environment", "c post"}), m_Log);

    // Clearing forgets: every light and the environment come again as new.
    m_Manager.Clear();
    m_Log.clear();
    m_Manager.Update();
    // The light comes back as +1 -0, with no removal, because the client's set was emptied by the
    // clear.
    EXPECT_EQ((std::vector<std::string>{"c pre", "c lights +1 -0 n1", "c environment", "c post"}), m_Log);
    m_Manager.DetachRuntime(&client);
}

TEST_F(GISceneManagerTest, TheLegacyWorkflowStopsTheFrameAndSceneLoadsButNotClearOrAbort)
{
    RecordingClient client(m_Log, "c", 3, 0x78);
    m_Manager.AttachRuntime(&client);
    NewLight(kLightPoint);
    m_Settings->SetGIWorkflowMode(LightmapSettings::kGIWorkflowLegacy);
    m_Manager.Update();
    m_Manager.SceneLoadedRuntime();
    m_Manager.OnEnterPlayMode();
    // Covers the frame, the scene load and entering play mode together; one recorded callback from
    // any of the three would fail it.
    EXPECT_TRUE(m_Log.empty());
    // Clearing and aborting must still get through, so that work begun under another workflow mode
    // can be ended.
    m_Manager.Clear();
    m_Manager.AbortJobs();
    EXPECT_EQ((std::vector<std::string>{"c clear", "c abort"}), m_Log);
    // Without lightmap settings the frame is skipped too.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    m_Log.clear();
    m_Manager.Update();
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(GISceneManagerTest, ClientsRunInProcessingOrderAndInactiveOnesOnlyHearSceneEvents)
{
    // The orders are 5, 3 and 1 and the clients are attached in that sequence, so the log can
    // match only if the manager sorts them. The idle client has the lowest order but is inactive.
    RecordingClient five(m_Log, "5", 5, 0x68), three(m_Log, "3", 3, 0x68), idle(m_Log, "idle", 1, 0x78);
    idle.active = false;
    m_Manager.AttachRuntime(&five);
    m_Manager.AttachRuntime(&three);
    m_Manager.AttachRuntime(&idle);
    m_Manager.Update();
    // The pre calls of both clients finish before the first post call, so post can rely on the
    // whole group having been prepared.
    EXPECT_EQ((std::vector<std::string>{"3 pre", "5 pre", "3 post", "5 post"}), m_Log);
    m_Log.clear();
    m_Manager.SceneLoadedRuntime();
    // Inactive clients are told of a loaded scene too, in their usual place in the order.
    EXPECT_EQ((std::vector<std::string>{"idle loaded", "3 loaded", "5 loaded"}), m_Log);

    // Null sorts last; the lower order first.
    EXPECT_FALSE(SortByProcessingOrder(nullptr, &three));
    EXPECT_TRUE(SortByProcessingOrder(&three, nullptr));
    EXPECT_TRUE(SortByProcessingOrder(&three, &five));

    // Lightmap types: a dynamic one stays; inactive clients do not count.
    idle.lightmapType = 0;
    five.lightmapType = 0;
    EXPECT_EQ(0, m_Manager.GetCurrentLightmapType());
    three.lightmapType = 1;
    EXPECT_EQ(1, m_Manager.GetCurrentLightmapType());
    five.lightmapType = 1;
    three.lightmapType = 0;
    EXPECT_EQ(1, m_Manager.GetCurrentLightmapType());

    // An inactive client that is not done does not hold the manager up, but an active one does.
    idle.done = false;
    EXPECT_TRUE(m_Manager.IsDone());
    five.done = false;
    EXPECT_FALSE(m_Manager.IsDone());

    // A client attached twice loses only its first entry.
    m_Manager.AttachRuntime(&three);
    m_Manager.DetachRuntime(&three);
    EXPECT_EQ(3u, m_Manager.GetClients().size());
    m_Manager.DetachRuntime(&three);
    m_Manager.DetachRuntime(&three); // not attached: ignored
    EXPECT_EQ(2u, m_Manager.GetClients().size());
    m_Manager.DetachRuntime(&five);
    m_Manager.DetachRuntime(&idle);
    // Without clients the manager counts as done and reports no lightmap type.
    GISceneManager none;
    EXPECT_TRUE(none.IsDone());
    EXPECT_EQ(-1, none.GetCurrentLightmapType());
}

TEST_F(GISceneManagerTest, TheEnvironmentHashFollowsAmountColourAndColourSpace)
{
    RenderSettings* settings = dynamic_cast<RenderSettings*>(ProduceNew(RenderSettings::GetClassIDStatic()));
    ASSERT_NE(nullptr, settings);
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    settings->SetAmbientMode(1);
    settings->SetAmbientSkyColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
    settings->SetAmbientSkyboxAmount(1.0f);
    const Hash128 one = ComputeEnvironmentLightingHash();
    EXPECT_NE(Hash128(), one);
    settings->SetAmbientSkyboxAmount(2.0f);
    EXPECT_NE(one, ComputeEnvironmentLightingHash());
    // An amount of 0 gives the zero hash although the mode and the sky colour are still set, so
    // ambient light that contributes nothing looks the same as none.
    settings->SetAmbientSkyboxAmount(0.0f);
    EXPECT_EQ(Hash128(), ComputeEnvironmentLightingHash());
    // Missing render settings also give the zero hash, so the function can be called before a
    // scene has them.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    EXPECT_EQ(Hash128(), ComputeEnvironmentLightingHash());
}

TEST_F(GISceneManagerTest, TheClassInitialisationPublishesTheManagerAndFillsItsPlayerLoopSlot)
{
    // The realtime GI runtime's class initialisation may have started it already.
    const bool started = GISceneManager::IsAvailable();
    if (!started)
        GISceneManager::InitializeClass();
    ASSERT_TRUE(GISceneManager::IsAvailable());
    EXPECT_EQ(&GISceneManagerUpdate, gPlayerLoopCallbacks.GISceneManagerUpdate);
    // With the flags 0x20 the client gets the pre call and no post call, unlike the 0x78 used
    // above, so the flags decide which callbacks arrive.
    RecordingClient client(m_Log, "c", 3, 0x20);
    GISceneManager::Get().AttachRuntime(&client);
    // Called through the slot, as the player loop would do it, which reaches the global manager
    // and not m_Manager.
    gPlayerLoopCallbacks.GISceneManagerUpdate();
    EXPECT_EQ((std::vector<std::string>{"c pre"}), m_Log);
    // The client is a local and the global manager may live on after the test, so it must not keep
    // the pointer.
    GISceneManager::Get().DetachRuntime(&client);
    if (!started)
    {
        // Cleaning up empties the slot as well, so the player loop cannot call into a manager that
        // is gone.
        GISceneManager::CleanupClass();
        EXPECT_FALSE(GISceneManager::IsAvailable());
        EXPECT_EQ(nullptr, gPlayerLoopCallbacks.GISceneManagerUpdate);
    }
}
} // namespace
