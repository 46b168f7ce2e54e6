/*
 * Checks reflection probes and their manager with the clock in the test's hands. A static frame
 * number feeds the game time query, so a render's progress is counted in manager updates rather
 * than in real time. Probes are made on game objects of their own, then changed and sampled, with
 * a manager Update between a change and the sample that must show it. The expected numbers come
 * from box overlaps, render steps and frame numbers small enough to work out by hand.
 */
#include "Runtime/Camera/ReflectionProbe.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

namespace
{
class ReflectionProbeTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // The identifiers come before the classes are initialised and the handlers after them; the
        // first probe is made only once all three steps are done.
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        s_Frame = 100;
        // The lambda captures nothing and reads the static s_Frame at each query, so a later
        // increment is seen without setting the query again.
        SetGameTimeQuery([](GameTimeValues& values) { values.frameCount = s_Frame; });
        ASSERT_NE(nullptr, GetReflectionProbesPtr()); // the render settings made it
    }
    void TearDown() override
    {
        // The query is cleared so that this fixture's frame number does not outlive the test.
        SetGameTimeQuery(nullptr);
        RegisteredClassesTest::TearDown();
    }
    // Components follow the order of the names: index 0 is the Transform, index 1 the probe. Mode
    // 0 is baked and 1 realtime; the mode is set last, since turning realtime asks for a full
    // render of the probe as it then stands.
    static ReflectionProbe& NewProbe(const Vector3f& position, const Vector3f& size, int mode)
    {
        Orvex::GameObject& go = CreateGameObject("Probe", "Transform", "ReflectionProbe", nullptr);
        go.QueryComponentTransform()->SetPosition(position);
        ReflectionProbe& probe = static_cast<ReflectionProbe&>(go.GetComponentAtIndex(1));
        probe.m_BoxSize = size;
        probe.SetMode(mode);
        return probe;
    }
    // The frame number moves before the update, so the jobs run under the new frame.
    static void NextFrame()
    {
        ++s_Frame;
        GetReflectionProbes().Update();
    }
    static inline int s_Frame = 0;
};

TEST_F(ReflectionProbeTest, DefaultsClampsAndTheWorldBox)
{
    ReflectionProbe& probe = NewProbe(Vector3f(10.0f, 0.0f, 0.0f), Vector3f(-4.0f, 2.0f, 6.0f), 0);
    EXPECT_EQ(215, probe.GetClassID());
    EXPECT_EQ(128, probe.m_Resolution);
    EXPECT_FLOAT_EQ(0.19215687f, probe.m_BackGroundColor.r);
    EXPECT_EQ(0xFFFFFFFFu, probe.m_CullingMask);
    EXPECT_TRUE(probe.m_HDR);
    EXPECT_TRUE(probe.m_UpdateOnAwake);
    probe.m_BoxOffset = Vector3f(1.0f, 0.0f, 0.0f);
    probe.GetGameObject().QueryComponentTransform()->SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    const AABB box = probe.GetGlobalAABB();
    // The centre is position plus offset, 10 + 1 = 11; the scale of 3 changes neither the offset
    // nor the size.
    EXPECT_EQ(Vector3f(11.0f, 0.0f, 0.0f), box.GetCenter());
    // Extents are half the absolute size: -4, 2, 6 gives 2, 1, 3.
    EXPECT_EQ(Vector3f(2.0f, 1.0f, 3.0f), box.GetExtent());

    probe.m_Resolution = 1;
    probe.m_UpdateFrequency = -3;
    probe.m_NearClip = 0.0f;
    // The far plane lies below even the clamped near plane of 0.01, so it has to end up just above
    // that one, at 0.01001.
    probe.m_FarClip = 0.005f;
    probe.m_ShadowDistance = -1.0f;
    probe.CheckConsistency();
    EXPECT_EQ(2, probe.m_Resolution);
    EXPECT_EQ(0, probe.m_UpdateFrequency);
    EXPECT_FLOAT_EQ(0.01f, probe.m_NearClip);
    EXPECT_FLOAT_EQ(0.01001f, probe.m_FarClip);
    EXPECT_EQ(0.0f, probe.m_ShadowDistance);

    // The layout's flags: the boxes 0x200000, the mask's bits 0x400001.
    TypeTree tree;
    BuildTypeTree(probe, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(probe);
    // The second probe starts with other values (size 1, no offset, resolution 128), so a match
    // below can only come from the bytes read. The size keeps its negative sign, as only the world
    // box takes the absolute value.
    ReflectionProbe& read = NewProbe(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 0);
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(Vector3f(-4.0f, 2.0f, 6.0f), read.m_BoxSize);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), read.m_BoxOffset);
    EXPECT_EQ(2, read.m_Resolution);
}

TEST_F(ReflectionProbeTest, TextureByModeAndTheUnknownMode)
{
    ReflectionProbe& probe = NewProbe(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(0, probe.GetTexture().GetInstanceID()); // baked without a texture
    EXPECT_FALSE(probe.IsFinishedRendering(-1));        // nothing taken over yet
    const int id = probe.Render(false, 0);              // baked: schedules nothing
    GetReflectionProbes().Update();
    EXPECT_FALSE(probe.IsFinishedRendering(id));
    probe.m_BakedTexture = 4242;
    EXPECT_EQ(4242, probe.GetTexture().GetInstanceID());
    // Written straight to the field, so the bad value meets GetTexture without passing through
    // SetMode.
    probe.m_Mode = 7;
    s_Errors.clear();
    EXPECT_EQ(0, probe.GetTexture().GetInstanceID());
    EXPECT_TRUE(LoggedErrorContaining("Unknown probe mode: 7"));
}

TEST_F(ReflectionProbeTest, ATimeSlicedRenderFinishesAfterTenFramesAndTwoTakeTwenty)
{
    ReflectionProbe& a = NewProbe(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1);
    ReflectionProbe& b = NewProbe(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1);
    NextFrame(); // the full renders that turning realtime asked for
    EXPECT_TRUE(a.IsFinishedRendering(s_Frame));
    ++s_Frame;
    const int first = s_Frame;
    // An accepted request returns the current frame number, here 102, as its id; both probes queue
    // in the same frame and a goes first.
    const int idA = a.Render(true, 0);
    const int idB = b.Render(true, 0);
    EXPECT_EQ(first, idA);
    EXPECT_EQ(-1, a.Render(true, 0)); // in progress
    // The request frame's own update runs the first step.
    GetReflectionProbes().Update();
    for (int frame = 1; frame <= 8; ++frame)
    {
        // The request frame ran step 1, so these eight frames run steps 2 to 9 and leave the tenth
        // to the next update.
        NextFrame();
        EXPECT_FALSE(a.IsFinishedRendering(idA)) << frame;
    }
    NextFrame();
    EXPECT_TRUE(a.IsFinishedRendering(idA));
    // A probe counts as finished for its last completed id and for older ones, but not for a frame
    // still to come.
    EXPECT_TRUE(a.IsFinishedRendering(idA - 50));
    EXPECT_FALSE(a.IsFinishedRendering(s_Frame + 1));
    EXPECT_FALSE(b.IsFinishedRendering(idB));
    // Only one step runs per update, so b starts after a is done: a takes frames 102 to 111, b 112
    // to 121. These nine frames leave b one step short.
    for (int frame = 0; frame < 9; ++frame)
        NextFrame();
    EXPECT_FALSE(b.IsFinishedRendering(idB));
    NextFrame();
    EXPECT_TRUE(b.IsFinishedRendering(idB));
    EXPECT_EQ(first + 19, s_Frame);
    EXPECT_EQ(0u, GetReflectionProbes().GetTimeSlicedJobCount());
}

TEST_F(ReflectionProbeTest, DisablingDropsTheJobsAndAnUnregisteredProbeIsRefused)
{
    ReflectionProbe& a = NewProbe(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1);
    ReflectionProbe& b = NewProbe(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 1);
    a.Render(true, 0);
    b.Render(true, 0);
    GetReflectionProbes().Update();
    a.SetEnabled(false);
    // Twenty steps were queued and the update ran one of a's; dropping a's nine leaves 10.
    EXPECT_EQ(10u, GetReflectionProbes().GetTimeSlicedJobCount()); // b's ten; a's other nine dropped
    EXPECT_FALSE(a.IsRenderInProgress());
    EXPECT_EQ(-1, a.GetRuntimeIndex());
    EXPECT_EQ(-1, a.Render(true, 0)); // not registered: refused
    EXPECT_FALSE(a.IsRenderInProgress());
    a.SetEnabled(true);
    EXPECT_NE(-1, a.Render(true, 0));

    // Full renders: one per probe however often asked, and only for realtime probes.
    ReflectionProbe& baked = NewProbe(Vector3f(9.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 0);
    // Runs the full renders still waiting from the steps above, so that the count below holds just
    // the new requests.
    GetReflectionProbes().Update();
    b.SetProbeDirty();
    b.SetProbeDirty();
    baked.Render(false, 0);
    EXPECT_EQ(1u, GetReflectionProbes().GetImmediateJobCount());
}

TEST_F(ReflectionProbeTest, SamplesWeighAndRankTheOverlappingProbes)
{
    ReflectionProbes& manager = GetReflectionProbes();
    const AABB bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)); // volume 1
    ReflectionSample sample;

    // No probes: the default sample with weight 1.
    manager.Update();
    manager.GetSample(bounds, nullptr, kProbeUsageBlend, sample);
    EXPECT_EQ(1.0f, sample.blendFactor);
    EXPECT_EQ(manager.GetDefaultSample().probe0.texture, sample.probe0.texture);

    // Influences 3 and 1.
    ReflectionProbe& big = NewProbe(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(3.0f, 1.0f, 1.0f), 0);
    ReflectionProbe& small = NewProbe(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 0);
    const AABB wide(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5f, 0.5f, 0.5f));
    manager.Update();
    manager.GetSample(wide, nullptr, kProbeUsageBlend, sample);
    // The bounds are 3 x 1 x 1 and overlap the big box by 3 and the small one by 1, so the first
    // probe weighs 3 / (3 + 1) = 0.75.
    EXPECT_FLOAT_EQ(0.75f, sample.blendFactor);
    EXPECT_EQ(Vector3f(1.5f, 0.5f, 0.5f), sample.probe0.extents);
    manager.GetSample(wide, nullptr, kProbeUsageSingle, sample);
    EXPECT_EQ(1.0f, sample.blendFactor);

    // About equal influences (2.0 and 2.002): the nearer centre first.
    big.m_BoxSize = Vector3f(2.0f, 1.0f, 1.0f);
    small.m_BoxSize = Vector3f(2.002f, 1.0f, 1.0f);
    small.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(0.0f, 0.0f, 0.2f));
    // A depth of 1.4 around z 0.2 spans -0.5 to 0.9 and covers the whole depth of the bounds,
    // giving 2.002 x 1 x 1. Ranked by influence alone this probe would come first, although its
    // centre is 0.2 farther away.
    small.m_BoxSize = Vector3f(2.002f, 1.0f, 1.4f);
    const AABB both(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5f, 0.5f, 0.5f));
    manager.Update();
    manager.GetSample(both, nullptr, kProbeUsageBlend, sample);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), sample.probe0.center);

    // One probe half inside: blend with default gives 0.5, plain blend 1.
    small.SetEnabled(false);
    big.m_BoxSize = Vector3f(1.0f, 1.0f, 1.0f);
    big.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(0.5f, 0.0f, 0.0f));
    manager.Update();
    manager.GetSample(bounds, nullptr, kProbeUsageBlendWithDefault, sample);
    // The probe spans x 0 to 1 and the bounds -0.5 to 0.5, so half of their volume of 1 is inside;
    // the default takes the other half.
    EXPECT_FLOAT_EQ(0.5f, sample.blendFactor);
    EXPECT_EQ(0, std::memcmp(&sample.probe1, &manager.GetDefaultSample().probe1, sizeof(sample.probe1)));
    manager.GetSample(bounds, nullptr, kProbeUsageBlend, sample);
    EXPECT_EQ(1.0f, sample.blendFactor);
    // Bounds without volume inside the probe give a weight of exactly 0, not the result of
    // dividing zero by zero.
    manager.GetSample(AABB(Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)), nullptr, kProbeUsageBlend,
                      sample);
    EXPECT_EQ(0.0f, sample.blendFactor);

    // Box projection widens the sample's box to hold the bounds.
    big.m_BoxProjection = true;
    manager.Update();
    const AABB far(Vector3f(1.5f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    manager.GetSample(far, nullptr, kProbeUsageBlend, sample);
    // The probe's 0 to 1 and the bounds' 1 to 2 join to 0 to 2 along x, hence centre 1 and extent
    // 1.
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), sample.probe0.center);
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.5f), sample.probe0.extents);
    // The widening is done in the sample alone; the manager's own box keeps its centre at 0.5.
    EXPECT_EQ(Vector3f(0.5f, 0.0f, 0.0f), manager.GetCubeBoxes()[0].GetCenter());

    // Usage -1 through the renderer entry: the default sample unchanged.
    ReflectionSample defaults;
    defaults.blendFactor = 0.25f;
    // A minimal renderer: the stubs only make the class concrete, and the usage set below is what
    // the call is tested on.
    struct Plain : BaseRenderer
    {
        void Render(int, const ChannelAssigns&) override {}
        int GetLayer() const override { return 0; }
        int GetMaterialCount() const override { return 0; }
        PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
        void UpdateTransformInfo() override {}
    } renderer;
    renderer.m_ReflectionProbeUsage = -1;
    GetReflectionSample(&renderer, bounds, defaults, &sample);
    EXPECT_EQ(0, std::memcmp(&sample, &defaults, sizeof(sample)));

    // Scripts' closest probes: usage off leaves the list alone.
    dynamic_array<ReflectionProbeBlendInfo> closest(kMemTempAlloc);
    // A marker entry: it must survive usage off, and must be replaced rather than added to by the
    // blend query.
    closest.push_back(ReflectionProbeBlendInfo{nullptr, 9.0f});
    manager.GetClosestProbes(bounds, nullptr, kProbeUsageOff, closest);
    EXPECT_EQ(1u, closest.size());
    manager.GetClosestProbes(bounds, nullptr, kProbeUsageBlend, closest);
    ASSERT_EQ(1u, closest.size());
    EXPECT_EQ(&big, closest[0].probe);
}
} // namespace
