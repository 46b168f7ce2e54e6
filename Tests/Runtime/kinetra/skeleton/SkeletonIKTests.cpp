/*
 * Checks the limb solvers on a small chain: bend it by a known angle, solve for a goal and measure
 * where the joints end up. Chain holds a local and a global pose of one skeleton and hands both to
 * a solver. Positions are measured after the global pose has been recomputed from the local one,
 * so a result counts once it is in the local pose. Each goal gets a new chain, so one solve does
 * not shape the next.
 */
#include "Runtime/kinetra/skeleton/SkeletonIK.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kinetra;
using namespace kinetra::skeleton;
using math::float4;
using test::ExpectNear;

// A three-node chain: a at the origin, b one unit along x bent by `bend` about z, c one unit along
// b's x. With axes, every node gets a default record of length 1.
class Chain
{
  public:
    explicit Chain(float bend, bool axes = false)
        : m_Allocator(kMemAnimation)
    {
        m_Skeleton = CreateSkeleton(3, axes ? 3 : 0, m_Allocator);
        for (int i = 0; i < 3; ++i)
        {
            m_Skeleton->m_Node[i].m_ParentId = i - 1;
            if (axes)
                m_Skeleton->m_Node[i].m_AxesId = i;
        }
        m_Local = CreateSkeletonPose(m_Skeleton, m_Allocator);
        m_Global = CreateSkeletonPose(m_Skeleton, m_Allocator);
        m_Local->m_X[1].t = float4(1, 0, 0, 0);
        // The quaternion holds half the angle: a bend of 1.2 gives z = sin 0.6 = 0.565 and w =
        // 0.825, which puts c at (1 + cos 1.2, sin 1.2, 0) = (1.36, 0.93, 0).
        m_Local->m_X[1].q = float4(0, 0, std::sin(0.5f * bend), std::cos(0.5f * bend));
        m_Local->m_X[2].t = float4(1, 0, 0, 0);
        // Both poses agree from the start. A test that edits m_Local afterwards has to call Update
        // before it hands m_Global to a solver.
        Update();
    }
    ~Chain()
    {
        DestroySkeletonPose(m_Global, m_Allocator);
        DestroySkeletonPose(m_Local, m_Allocator);
        DestroySkeleton(m_Skeleton, m_Allocator);
    }
    void Update() { SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global); }
    // Recomputes first, so the position reflects what a solver wrote to the local pose, whatever
    // it left in the global one.
    float4 End()
    {
        Update();
        return m_Global->m_X[2].t;
    }

    memory::KinetraAllocator m_Allocator;
    Skeleton* m_Skeleton;
    SkeletonPose* m_Local;
    SkeletonPose* m_Global;
};

TEST(SkeletonIKTests, TwoBonesReachGoalsWithinTheLimbAndAimAtGoalsBeyond)
{
    // The limb is 2 long and these goals lie about 1.2 to 1.9 from the root. Two of them leave the
    // z = 0 plane the chain starts in, so changing the bend alone cannot reach them.
    const float4 reachable[] = {float4(1.2f, 0.5f, 0, 0), float4(0.3f, 1.1f, 0.4f, 0),
                                float4(-0.5f, 0.9f, -0.6f, 0), float4(1.9f, 0.1f, 0, 0)};
    for (const float4& goal : reachable)
    {
        Chain chain(1.2f);
        Skeleton2BoneIK(chain.m_Skeleton, 0, 1, 2, goal, 1, chain.m_Local, chain.m_Global);
        ExpectNear(goal, chain.End(), "reachable end", 1e-3f);
        // Bones keep their lengths.
        EXPECT_NEAR(1.0f, math::length3(chain.m_Global->m_X[1].t), 1e-4f);
    }
    const float4 far[] = {float4(3, 0, 0, 0), float4(0, 5, 0, 0), float4(-2, 2, 1, 0)};
    for (const float4& goal : far)
    {
        Chain chain(0.8f);
        Skeleton2BoneIK(chain.m_Skeleton, 0, 1, 2, goal, 1, chain.m_Local, chain.m_Global);
        // Out of reach, the end belongs 2 units along the goal's direction: (-2, 2, 1) has length
        // 3, so the end is expected at (-1.33, 1.33, 0.67).
        const float4 aimed = math::normalize3(goal) * 2.0f;
        ExpectNear(aimed, chain.End(), "straight and aimed", 2e-3f);
    }
}

TEST(SkeletonIKTests, WeightZeroLeavesRotationsAsTheyWere)
{
    Chain chain(1.0f);
    // A root that is already turned shows that weight 0 keeps the rotation found there, which an
    // identity root could not tell from a reset.
    chain.m_Local->m_X[0].q = math::quatNormalize(float4(0.1f, 0.2f, 0.3f, 1));
    chain.Update();
    const float4 a = chain.m_Local->m_X[0].q, b = chain.m_Local->m_X[1].q;
    Skeleton2BoneIK(chain.m_Skeleton, 0, 1, 2, float4(0.5f, 1, 0.5f, 0), 0, chain.m_Local, chain.m_Global);
    ExpectNear(a, chain.m_Local->m_X[0].q, "upper", 1e-5f);
    ExpectNear(b, chain.m_Local->m_X[1].q, "middle", 1e-5f);

    Chain three(0.5f, true);
    const float4 before = three.End();
    Skeleton3BoneIK(three.m_Skeleton, 0, 1, 2, float4(0, 2, 0, 0), 0, three.m_Local, three.m_Global);
    ExpectNear(before, three.End(), "three bones at weight 0");
}

TEST(SkeletonIKTests, ThreeBonesPointTheTipAtTheGoal)
{
    for (const float4& goal : {float4(0.5f, 1.5f, 0, 0), float4(1, -1, 0.5f, 0), float4(4, 1, 0, 0)})
    {
        Chain chain(0.3f, true);
        Skeleton3BoneIK(chain.m_Skeleton, 0, 1, 2, goal, 1, chain.m_Local, chain.m_Global);
        chain.Update();
        // The third bone reaches one unit past c, by the length in its axes record, so c's own
        // position would not do. With the root at the origin, the tip's position is also its
        // direction from the root.
        const float4 tip = SkeletonNodeEndPoint(chain.m_Skeleton, 2, chain.m_Global);
        const float4 along = math::normalize3(tip), wanted = math::normalize3(goal);
        // Compares directions and not distances, because the goal (4, 1, 0) lies 4.12 away and
        // three bones reach 3.
        EXPECT_NEAR(1.0f, math::dot3(along, wanted), 1e-4f);
        // Both lower joints carry one bend, fully open at full reach.
        const float bendB = SkeletonGetDoF(chain.m_Skeleton, chain.m_Local, 1).z;
        EXPECT_NEAR(bendB, SkeletonGetDoF(chain.m_Skeleton, chain.m_Local, 2).z, 1e-3f);
    }
}

TEST(SkeletonIKTests, HintTurnsABentLimbAndLeavesAStraightOne)
{
    Chain straight(0);
    const math::xform before = straight.m_Local->m_X[0];
    Skeleton2BoneAdjustHint(straight.m_Skeleton, 0, 1, 2, float4(1, 1, 1, 0), 1, straight.m_Local,
                            straight.m_Global, 0.05f);
    ExpectNear(before.q, straight.m_Local->m_X[0].q, "straight limb");

    // Bent towards +y, hinted towards +z: the middle joint swings onto the hint's side, keeping the
    // line a-c.
    Chain bent(1.5f);
    // Here c is at (1.07, 1.00, 0) and b is sin 0.75 = 0.68 off the line a-c. Turning about that
    // line keeps both the end and this distance.
    const float4 end = bent.End();
    Skeleton2BoneAdjustHint(bent.m_Skeleton, 0, 1, 2, float4(1, 0, 2, 0), 1, bent.m_Local, bent.m_Global,
                            0.05f);
    bent.Update();
    // A full swing to the hint's side would give z of about 0.65, so 0.3 tells a real swing from a
    // slight one.
    EXPECT_GT(bent.m_Global->m_X[1].t.z, 0.3f);
    ExpectNear(end, bent.m_Global->m_X[2].t, "end on the line", 1e-4f);
    // Too little bend for a direction: nothing moves.
    Chain shallow(0.05f);
    // The middle joint is sin 0.025 = 0.025 off the line a-c, against 0.2 passed as the last
    // argument.
    const float4 q = shallow.m_Local->m_X[0].q;
    Skeleton2BoneAdjustHint(shallow.m_Skeleton, 0, 1, 2, float4(1, 0, 2, 0), 1, shallow.m_Local,
                            shallow.m_Global, 0.2f);
    ExpectNear(q, shallow.m_Local->m_X[0].q, "below the minimum bend");
}

TEST(SkeletonIKTests, LengthStretchesOnlyNearFullReach)
{
    struct Case
    {
        float ratio, factor;
    } cases[] = {{0.85f, 1}, {0.9f, 1}, {1.0f, 1.025f}, {1.1f, 1.1f}, {1.2f, 1.1f}};
    for (const Case& c : cases)
    {
        Chain chain(0);
        // The limb is 2 long, so ratio is the goal's distance as a share of full reach. The
        // expected factors fit 1 + 0.1 x², with x going from 0 at ratio 0.9 to 1 at 1.1: at ratio
        // 1, x is 0.5 and the factor 1.025.
        Skeleton2BoneAdjustLength(chain.m_Skeleton, 0, 1, 2, float4(2 * c.ratio, 0, 0, 0), math::float1(0.1f),
                                  chain.m_Local, chain.m_Global);
        // Both bones start 1 long along x, so the local x is the stretch factor itself.
        EXPECT_NEAR(c.factor, chain.m_Local->m_X[1].t.x, 1e-5f) << c.ratio;
        EXPECT_NEAR(c.factor, chain.m_Local->m_X[2].t.x, 1e-5f) << c.ratio;
    }
}
} // namespace
