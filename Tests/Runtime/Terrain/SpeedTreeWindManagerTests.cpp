// The shared tree wind: global simulations per asset under directional zones, local ones where
// spherical zones reach, their freeing, the trees' clocks, the frame slot and the property sets.
#include "Runtime/Terrain/SpeedTreeWindManager.h"

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Runtime/Terrain/WindClockFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace
{
class SpeedTreeWindManagerTests : public WindClockTest
{
  protected:
    typedef SpeedTreeWindManager::WindData WindData;

    static SpeedTreeWindManager& Manager() { return SpeedTreeWindManager::GetInstance(); }
    // One frame step of the manager, as the frame slot runs it.
    static void Step(double dt = 0.5)
    {
        s_Now += dt;
        Manager().Update((float)s_Now);
    }
    // Clocks that move (clock r at r + 1 per second) and a strength response of its own, so that
    // assets with different responses hash apart.
    static SpeedTreeWindAsset& Asset(float strengthResponse = 5.0f)
    {
        SpeedTreeWindAsset& asset = Produce<SpeedTreeWindAsset>();
        SpeedTreeWind::SParams params = asset.m_Wind.GetParams();
        params.m_fStrengthResponse = strengthResponse;
        for (int r = 0; r < kWindOscillationCurves; ++r)
            for (float& sample : params.m_afOscillation[r])
                sample = (float)(r + 1);
        asset.m_Wind.SetParams(params);
        return asset;
    }
    static WindZone& Zone(int mode, const Vector3f& at = Vector3f::zero, float main = 0.5f)
    {
        Orvex::GameObject& owner = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
        owner.QueryComponentTransform()->SetPosition(at);
        WindZone& zone = *owner.QueryComponent<WindZone>();
        zone.m_Mode = mode;
        zone.m_WindMain = main;
        zone.m_Radius = 10.0f;
        return zone;
    }
    static AABB Box(const Vector3f& center) { return AABB(center, Vector3f(1.0f, 2.0f, 1.0f)); }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
    static bool AllZero(const MaterialPropertyBlock& block)
    {
        for (size_t i = 0; i < block.GetBufferSize(); ++i)
            if (block.GetBufferBegin()[i] != 0.0f)
                return false;
        return true;
    }
};

TEST_F(SpeedTreeWindManagerTests, WithoutZonesThereIsNoSimulationAndTheTreeIsCalm)
{
    SpeedTreeWindAsset& asset = Asset();
    LightweightSTWindInstance instance;
    instance.m_fLastTime = 3.0f;
    instance.m_afTimes[4] = 7.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_EQ(nullptr, Manager().TickWind(instance, Box(Vector3f(5, 0, 5)), asset));
        Step();
    }
    EXPECT_EQ(0u, Manager().GetGlobalSimulationCount());
    EXPECT_EQ(0u, Manager().GetLocalSimulationCount());
    EXPECT_EQ(0.0f, instance.m_fLastTime);
    for (float time : instance.m_afTimes)
        EXPECT_EQ(0.0f, time);

    // A stale block gets the full set, every value 0.
    MaterialPropertyBlock block;
    block.AddPropertyFloat(Name("_Stale"), 4.0f);
    SpeedTreeWindManager::FillWindProperties(block, false, false, nullptr, instance);
    EXPECT_EQ(16u, block.GetPropertyCount());
    EXPECT_EQ(244u, block.GetBufferSize() * sizeof(float));
    EXPECT_TRUE(AllZero(block));
    ASSERT_NE(nullptr, block.FindFloat(Name("_WindEnabled")));
}

TEST_F(SpeedTreeWindManagerTests, DirectionalZonesGiveOneGlobalSimulationPerAssetHash)
{
    Zone(WindZone::kWindDirectional);
    SpeedTreeWindAsset& first = Asset(5.0f);
    SpeedTreeWindAsset& same = Asset(5.0f);
    SpeedTreeWindAsset& other = Asset(3.0f);
    ASSERT_EQ(first.ComputeHash(), same.ComputeHash());
    ASSERT_NE(first.ComputeHash(), other.ComputeHash());

    // Trees anywhere with equal settings share one; no spherical zone, no local one.
    LightweightSTWindInstance a, b, c;
    WindData* shared = Manager().TickWind(a, Box(Vector3f(0, 0, 0)), first);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, Manager().TickWind(b, Box(Vector3f(300, 0, -40)), same));
    WindData* second = Manager().TickWind(c, Box(Vector3f(0, 0, 0)), other);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(shared, second);
    EXPECT_EQ(2u, Manager().GetGlobalSimulationCount());
    EXPECT_EQ(0u, Manager().GetLocalSimulationCount());

    // Aimed along the zone's +z at its main strength, easing there from calm.
    Step();
    EXPECT_EQ(shared, Manager().GetWindData(Box(Vector3f(0, 0, 0)), first));
    EXPECT_NEAR(1.0f, shared->wind.GetTargetDirection().z, 1e-6f);
    EXPECT_TRUE(shared->wind.InTransition());
    EXPECT_GT(shared->wind.GetCurrentStrength(), 0.0f);
    EXPECT_LT(shared->wind.GetCurrentStrength(), 0.5f);
}

TEST_F(SpeedTreeWindManagerTests, ASphericalZoneMakesALocalSimulationUntilItSettlesOnTheGlobalWind)
{
    Zone(WindZone::kWindDirectional);
    WindZone& sphere = Zone(WindZone::kWindSpherical, Vector3f(100, 0, 100), 0.25f);
    SpeedTreeWindAsset& asset = Asset();
    const AABB near = Box(Vector3f(104, 0, 100));
    const AABB far = Box(Vector3f(0, 0, 0));

    // The global one first, ticked a while so that its state is its own.
    WindData* global = Manager().GetWindData(far, asset);
    ASSERT_NE(nullptr, global);
    Step();
    ASSERT_EQ(global, Manager().GetWindData(far, asset));
    Step();

    WindData* local = Manager().GetWindData(near, asset);
    ASSERT_NE(nullptr, local);
    ASSERT_NE(global, local);
    EXPECT_EQ(1u, Manager().GetLocalSimulationCount());
    // Started from the global state, aimed at local + global: (0.25 × +x-ish) + (0.5 × +z).
    EXPECT_EQ(global->wind.GetCurrentStrength(), local->wind.GetCurrentStrength());
    EXPECT_EQ(0, std::memcmp(global->wind.GetOscillationTimes(), local->wind.GetOscillationTimes(),
                             sizeof(float) * kWindOscillationCurves));
    EXPECT_GT(local->wind.GetTargetDirection().x, 0.3f);
    EXPECT_GT(local->wind.GetTargetDirection().z, 0.8f);
    EXPECT_EQ(local->bounds.GetCenter(), near.GetCenter());
    // Keyed by the box: a tree elsewhere in the sphere's reach gets its own.
    EXPECT_NE(local, Manager().GetWindData(Box(Vector3f(100, 0, 104)), asset));
    EXPECT_EQ(2u, Manager().GetLocalSimulationCount());
    Step();
    ASSERT_EQ(local, Manager().GetWindData(near, asset));
    ASSERT_EQ(global, Manager().GetWindData(far, asset));
    Step();
    EXPECT_EQ(1u, Manager().GetLocalSimulationCount()); // the other was not asked for again

    // Zone off: the local one keeps serving while it eases back, then the global one serves and
    // the local one goes at the next step.
    sphere.SetEnabled(false);
    int settledFrame = -1;
    for (int frame = 0; frame < 60 && settledFrame < 0; ++frame)
    {
        WindData* got = Manager().GetWindData(near, asset);
        Manager().GetWindData(far, asset);
        if (got == global)
            settledFrame = frame;
        else
            EXPECT_EQ(local, got);
        EXPECT_EQ(1u, Manager().GetLocalSimulationCount()); // until the step after it settled
        Step();
    }
    ASSERT_GT(settledFrame, 0);
    EXPECT_EQ(0u, Manager().GetLocalSimulationCount());
    EXPECT_EQ(1u, Manager().GetGlobalSimulationCount());
}

TEST_F(SpeedTreeWindManagerTests, ASimulationNobodyAskedForInAFrameIsFreed)
{
    Zone(WindZone::kWindDirectional);
    Zone(WindZone::kWindSpherical, Vector3f(50, 0, 0));
    SpeedTreeWindAsset& asset = Asset();
    const AABB box = Box(Vector3f(52, 0, 0));
    ASSERT_NE(nullptr, Manager().GetWindData(box, asset));
    EXPECT_EQ(1u, Manager().GetGlobalSimulationCount());
    EXPECT_EQ(1u, Manager().GetLocalSimulationCount());
    Step(); // both were asked for: kept
    EXPECT_EQ(1u, Manager().GetGlobalSimulationCount());
    EXPECT_EQ(1u, Manager().GetLocalSimulationCount());
    Step(); // nobody asked: both freed
    EXPECT_EQ(0u, Manager().GetGlobalSimulationCount());
    EXPECT_EQ(0u, Manager().GetLocalSimulationCount());
    // Asked again, they are made again.
    EXPECT_NE(nullptr, Manager().GetWindData(box, asset));
    EXPECT_EQ(1u, Manager().GetGlobalSimulationCount());
    EXPECT_EQ(1u, Manager().GetLocalSimulationCount());
}

TEST_F(SpeedTreeWindManagerTests, ATreesClocksAdvanceOncePerStep)
{
    Zone(WindZone::kWindDirectional);
    SpeedTreeWindAsset& asset = Asset();
    const AABB box = Box(Vector3f(0, 0, 0));
    LightweightSTWindInstance instance;
    Manager().TickWind(instance, box, asset);
    Step();
    // Drawn by three cameras a frame: the clocks move by one step of the simulation each frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        const LightweightSTWindInstance before = instance;
        WindData* data = nullptr;
        for (int draw = 0; draw < 3; ++draw)
            data = Manager().TickWind(instance, box, asset);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(Manager().GetTime(), instance.m_fLastTime);
        LightweightSTWindInstance once = before;
        data->wind.ComputeOscillationTimes(once.m_afTimes);
        for (int r = 0; r < kWindOscillationCurves; ++r)
        {
            EXPECT_GT(instance.m_afTimes[r], before.m_afTimes[r]) << r;
            EXPECT_EQ(once.m_afTimes[r], instance.m_afTimes[r]) << r;
        }
        Step();
    }
}

TEST_F(SpeedTreeWindManagerTests, TheLocalKeyIsTheCRCOfTheBoxThenTheHash)
{
    const struct
    {
        AABB box;    // the tree box
        UInt32 hash; // the asset hash, fed little-endian
    } cases[] = {{AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0u},
                 {AABB(Vector3f(1.5f, -2.25f, 1e6f), Vector3f(0.5f, 3, 0.125f)), 0x12345678u},
                 {AABB(Vector3f(-7, 8, 9), Vector3f(1, 1, 1)), 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        unsigned char bytes[28];
        const float floats[6] = {c.box.GetCenter().x, c.box.GetCenter().y, c.box.GetCenter().z,
                                 c.box.GetExtent().x, c.box.GetExtent().y, c.box.GetExtent().z};
        std::memcpy(bytes, floats, 24);
        for (int i = 0; i < 4; ++i)
            bytes[24 + i] = (unsigned char)(c.hash >> (8 * i));
        EXPECT_EQ((UInt32)crc32(0L, bytes, 28), SpeedTreeWindManager::ComputeLocalKey(c.box, c.hash))
            << c.hash;
    }
}

TEST_F(SpeedTreeWindManagerTests, TheSetsCarryTheTableAndTheTreesClocks)
{
    Zone(WindZone::kWindDirectional);
    SpeedTreeWindAsset& asset = Asset();
    const AABB box = Box(Vector3f(0, 0, 0));
    LightweightSTWindInstance instance;
    Manager().TickWind(instance, box, asset);
    Step();
    const WindData* data = Manager().TickWind(instance, box, asset);
    ASSERT_NE(nullptr, data);
    const float* table = data->wind.GetShaderTable();

    // Full set: "_WindEnabled" 1, the 15 rows in order, the clocks in their components.
    MaterialPropertyBlock full;
    SpeedTreeWindManager::FillWindProperties(full, false, false, data, instance);
    ASSERT_EQ(244u, full.GetBufferSize() * sizeof(float));
    const float* values = full.GetBufferBegin();
    EXPECT_EQ(1.0f, values[0]);
    const struct
    {
        int row, component, clock; // the clock replacing a table component
    } clocks[] = {{1, 0, 0},  {2, 0, 1},  {2, 2, 2},  {8, 0, 3},  {9, 0, 4},
                  {10, 2, 5}, {11, 0, 6}, {12, 0, 7}, {13, 2, 8}, {14, 0, 9}};
    float expected[60];
    std::memcpy(expected, table, sizeof(expected));
    for (const auto& c : clocks)
        expected[4 * c.row + c.component] = instance.m_afTimes[c.clock];
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(expected[i], values[1 + i]) << i;
    EXPECT_EQ(values + 1 + 4 * 6, full.FindVector(Name("_ST_WindBranchAdherences")));
    EXPECT_EQ(values + 1 + 4 * 14, full.FindVector(Name("_ST_WindFrondRipple")));
    EXPECT_EQ(nullptr, full.FindVector(Name("_ST_WindAnimation")));
    MaterialPropertyBlock rehashed = full;
    EXPECT_EQ(rehashed.ComputeHash(), full.GetHash());

    // A prepared block filled in place ends the same.
    MaterialPropertyBlock prepared;
    SpeedTreeWindManager::PrepareWindProperties(prepared, false);
    EXPECT_TRUE(AllZero(prepared));
    SpeedTreeWindManager::FillWindProperties(prepared, true, false, data, instance);
    ASSERT_EQ(full.GetBufferSize(), prepared.GetBufferSize());
    EXPECT_EQ(0, std::memcmp(full.GetBufferBegin(), prepared.GetBufferBegin(), 244));
    EXPECT_EQ(full.GetHash(), prepared.GetHash());

    // Billboard set: rows 0, 1 (x = 0) and 6, directly or taken from the full set.
    MaterialPropertyBlock billboard, fromFull;
    SpeedTreeWindManager::FillWindProperties(billboard, false, true, data, instance);
    SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(fromFull, full);
    for (const MaterialPropertyBlock* block : {&billboard, &fromFull})
    {
        ASSERT_EQ(52u, block->GetBufferSize() * sizeof(float));
        const float* b = block->GetBufferBegin();
        EXPECT_EQ(1.0f, b[0]);
        EXPECT_EQ(0, std::memcmp(b + 1, table, 16));
        EXPECT_EQ(0.0f, b[5]);
        EXPECT_EQ(0, std::memcmp(b + 6, table + 5, 12));
        EXPECT_EQ(0, std::memcmp(b + 9, table + 24, 16));
        EXPECT_EQ(b + 9, block->FindVector(Name("_ST_WindBranchAdherences")));
        // The hash follows the values, not the empty block's.
        EXPECT_NE(MaterialPropertyBlock::s_ZeroHash, block->GetHash());
        MaterialPropertyBlock copy = *block;
        EXPECT_EQ(copy.ComputeHash(), block->GetHash());
    }
}

TEST_F(SpeedTreeWindManagerTests, TheFrameSlotStepsTheManagerAtGameTime)
{
    Manager();
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.WindUpdate);
    Zone(WindZone::kWindDirectional);
    SpeedTreeWindAsset& asset = Asset();
    ASSERT_NE(nullptr, Manager().GetWindData(Box(Vector3f(0, 0, 0)), asset));
    s_Now = 2.5;
    gPlayerLoopCallbacks.WindUpdate();
    EXPECT_EQ(2.5f, Manager().GetTime());
    // Cleaned up, the slot is empty.
    DestroySpeedTreeWindManager();
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.WindUpdate);
}
} // namespace
