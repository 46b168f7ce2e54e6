#include "Runtime/kinetra/skeleton/Skeleton.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace kinetra;
using namespace kinetra::skeleton;
using math::float4;
using test::ExpectNear;

const float kHalfPi = 1.57079633f;
// Euler angles are read through the runtime's cubic arctangent, which is off by up to 0.0055.
const float kEulerTolerance = 6e-3f;

float4 AxisAngle(const float4& axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return float4(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}

// A skeleton of the given parents with a pose, created and destroyed together; node i has
// identifier 100 + i.
class Rig
{
  public:
    Rig(const std::vector<int>& parents, UInt32 axes = 0)
        : m_Allocator(kMemAnimation)
    {
        m_Skeleton = CreateSkeleton((UInt32)parents.size(), axes, m_Allocator);
        for (size_t i = 0; i < parents.size(); ++i)
        {
            m_Skeleton->m_Node[i].m_ParentId = parents[i];
            m_Skeleton->m_ID[i] = 100 + (UInt32)i;
        }
        m_Pose = Pose();
    }
    ~Rig()
    {
        for (SkeletonPose* pose : m_Poses)
            DestroySkeletonPose(pose, m_Allocator);
        DestroySkeleton(m_Skeleton, m_Allocator);
    }
    SkeletonPose* Pose()
    {
        m_Poses.push_back(CreateSkeletonPose(m_Skeleton, m_Allocator));
        return m_Poses.back();
    }
    // Node index gets axes record axesId of the given type and limits.
    math::Axes& Axes(int index, int axesId, int type, const float4& min, const float4& max)
    {
        m_Skeleton->m_Node[index].m_AxesId = axesId;
        math::Axes& axes = m_Skeleton->m_AxesArray[axesId];
        axes.m_Type = type;
        axes.m_Limit.m_Min = min;
        axes.m_Limit.m_Max = max;
        return axes;
    }

    memory::KinetraAllocator m_Allocator;
    Skeleton* m_Skeleton;
    SkeletonPose* m_Pose;

  private:
    std::vector<SkeletonPose*> m_Poses;
};

TEST(SkeletonPoseTests, CreateFillsDefaults)
{
    Rig rig({-1, 0}, 2);
    const Skeleton* skeleton = rig.m_Skeleton;
    EXPECT_EQ(-1, skeleton->m_Node[1].m_AxesId);
    EXPECT_EQ(0u, (uintptr_t)skeleton->m_AxesArray.Get() % 16);
    const math::Axes& axes = skeleton->m_AxesArray[1];
    EXPECT_EQ(float4(1, 1, 1, 1), axes.m_Limit.m_Min);
    EXPECT_EQ(float4(-1, -1, -1, -1), axes.m_Limit.m_Max);
    EXPECT_EQ(1.0f, axes.m_Length);
    EXPECT_EQ(3, axes.m_Type);
    EXPECT_EQ(float4(0, 0, 0, 1), rig.m_Pose->m_X[1].q);
    EXPECT_EQ(float4(1, 1, 1, 1), rig.m_Pose->m_X[1].s);

    memory::KinetraAllocator allocator(kMemAnimation);
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull() && empty->m_AxesArray.IsNull());
    DestroySkeleton(empty, allocator);

    const SkeletonMaskElement elements[2] = {};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, allocator);
    EXPECT_EQ(2u, mask->m_Count);
    DestroySkeletonMask(mask, allocator);
}

TEST(SkeletonPoseTests, LocalToGlobalAndBackInOneBuffer)
{
    // 0 - 1 - 2, and 3 a second root after the first.
    Rig rig({-1, 0, 1, -1});
    math::xform* x = rig.m_Pose->m_X.Get();
    x[0] = math::xform(float4(5, 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1));
    x[1] = math::xform(float4(0, 1, 0, 0), AxisAngle(float4(0, 0, 1, 0), kHalfPi), float4(1, 1, 1, 1));
    x[2] = math::xform(float4(1, 0, 0, 0), AxisAngle(float4(1, 0, 0, 0), 0.3f), float4(1, 0.5f, 1, 1));
    x[3] = math::xform(float4(7, 8, 9, 0), AxisAngle(float4(0, 1, 0, 0), 0.4f), float4(1, 1, 1, 1));
    std::vector<math::xform> local(x, x + 4);

    SkeletonPoseComputeGlobal(rig.m_Skeleton, rig.m_Pose, rig.m_Pose);
    ExpectNear(float4(5, 2, 0, 0), x[1].t, "node 1");
    ExpectNear(float4(5, 4, 0, 0), x[2].t, "node 2: (1, 0, 0) turned about z, scaled by 2");
    ExpectNear(float4(2, 1, 2, 1), x[2].s, "node 2 scale");
    // A root after the first keeps its local transform.
    ExpectNear(local[3].t, x[3].t, "second root", 0);
    ExpectNear(local[3].q, x[3].q, "second root", 0);

    SkeletonPoseComputeLocal(rig.m_Skeleton, rig.m_Pose, rig.m_Pose);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(local[i].t, x[i].t, "round trip t " + std::to_string(i));
        ExpectNear(local[i].q, x[i].q, "round trip q " + std::to_string(i));
        ExpectNear(local[i].s, x[i].s, "round trip s " + std::to_string(i));
    }

    // One node: both conversions copy it.
    Rig one({-1});
    one.m_Pose->m_X[0].t = float4(1, 2, 3, 0);
    SkeletonPose* global = one.Pose();
    SkeletonPoseComputeGlobal(one.m_Skeleton, one.m_Pose, global);
    EXPECT_EQ(float4(1, 2, 3, 0), global->m_X[0].t);
    SkeletonPoseComputeLocal(one.m_Skeleton, global, one.m_Pose);
    EXPECT_EQ(float4(1, 2, 3, 0), one.m_Pose->m_X[0].t);
}

TEST(SkeletonPoseTests, ChainAndRotationOnlyFormsAgreeWithTheFullPasses)
{
    // A branch: 0 - 1 - 2 - 3 and 1 - 4.
    Rig rig({-1, 0, 1, 2, 1});
    for (int i = 0; i < 5; ++i)
        rig.m_Pose->m_X[i] =
            math::xform(float4(0.5f * i, 1, 0, 0),
                        AxisAngle(math::normalize3(float4(1, i, 2, 0)), 0.2f * i + 0.1f), float4(1, 1, 1, 1));
    SkeletonPose* full = rig.Pose();
    SkeletonPoseComputeGlobal(rig.m_Skeleton, rig.m_Pose, full);

    // The chain from node 3 up to node 1 over a global pose whose node 0 is already right.
    SkeletonPose* chain = rig.Pose();
    chain->m_X[0] = full->m_X[0];
    SkeletonPoseComputeGlobal(rig.m_Skeleton, rig.m_Pose, chain, 3, 1);
    for (int i : {1, 2, 3})
        ExpectNear(full->m_X[i].t, chain->m_X[i].t, "chain node " + std::to_string(i));
    EXPECT_EQ(float4(0, 0, 0, 0), chain->m_X[4].t); // off the chain
    // A stop index that is not on the way: the walk ends at the root.
    SkeletonPose* toRoot = rig.Pose();
    SkeletonPoseComputeGlobal(rig.m_Skeleton, rig.m_Pose, toRoot, 3, 4);
    ExpectNear(full->m_X[3].t, toRoot->m_X[3].t, "chain to the root");

    SkeletonPose* local = rig.Pose();
    SkeletonPoseComputeLocal(rig.m_Skeleton, full, local, 3, 2);
    ExpectNear(rig.m_Pose->m_X[3].q, local->m_X[3].q, "local chain 3");
    ExpectNear(rig.m_Pose->m_X[2].t, local->m_X[2].t, "local chain 2");
    EXPECT_EQ(float4(0, 0, 0, 1), local->m_X[1].q); // past the stop

    // Rotation only: rotations follow, positions stay.
    SkeletonPose* rotations = rig.Pose();
    SkeletonPoseComputeGlobalQ(rig.m_Skeleton, rig.m_Pose, rotations);
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear(full->m_X[i].q, rotations->m_X[i].q, "global q " + std::to_string(i));
        EXPECT_EQ(float4(0, 0, 0, 0), rotations->m_X[i].t);
    }
    SkeletonPoseComputeLocalQ(rig.m_Skeleton, rotations, rotations);
    for (int i = 0; i < 5; ++i)
        ExpectNear(rig.m_Pose->m_X[i].q, rotations->m_X[i].q, "local q " + std::to_string(i));
    SkeletonPose* chainQ = rig.Pose();
    SkeletonPoseComputeGlobalQ(rig.m_Skeleton, rig.m_Pose, chainQ, 4, 0);
    ExpectNear(full->m_X[4].q, chainQ->m_X[4].q, "global q chain");
    SkeletonPoseComputeLocalQ(rig.m_Skeleton, full, chainQ, 4, 4);
    ExpectNear(rig.m_Pose->m_X[4].q, chainQ->m_X[4].q, "local q chain");
}

TEST(SkeletonPoseTests, CopiesLookupsIndexMapsAndDirtyFlags)
{
    Rig source({-1, 0, 1, 1});
    Rig destination({-1, 0, 0});
    destination.m_Skeleton->m_ID[1] = 103; // matches source node 3
    destination.m_Skeleton->m_ID[2] = 103;
    for (int i = 0; i < 4; ++i)
        source.m_Pose->m_X[i].t = float4((float)i, 0, 0, 0);

    SkeletonPoseCopy(source.m_Skeleton, source.m_Pose, destination.m_Skeleton, destination.m_Pose);
    EXPECT_EQ(3.0f, destination.m_Pose->m_X[1].t.x); // the first node of that identifier
    EXPECT_EQ(0.0f, destination.m_Pose->m_X[2].t.x);
    SkeletonPoseCopy(source.m_Pose, destination.m_Pose);
    EXPECT_EQ(2.0f, destination.m_Pose->m_X[2].t.x);
    const SInt32 indices[2] = {2, 0};
    SkeletonPoseCopy(source.m_Pose, destination.m_Pose, 2, indices);
    EXPECT_EQ(0.0f, destination.m_Pose->m_X[2].t.x);
    EXPECT_EQ(1.0f, destination.m_Pose->m_X[0].t.x);

    EXPECT_EQ(1, SkeletonFindNode(destination.m_Skeleton, 103));
    EXPECT_EQ(-1, SkeletonFindNode(destination.m_Skeleton, 101));
    EXPECT_EQ(3, SkeletonFindNodeUp(source.m_Skeleton, 3, 103)); // the start node itself
    EXPECT_EQ(1, SkeletonFindNodeUp(source.m_Skeleton, 3, 101));
    EXPECT_EQ(-1, SkeletonFindNodeUp(source.m_Skeleton, 3, 102)); // a sibling, not an ancestor

    // Source nodes 0 and 3 both reach destination nodes; 2 and 3 share one: the later wins.
    destination.m_Skeleton->m_ID[2] = 102;
    destination.m_Skeleton->m_ID[1] = 100;
    SInt32 map[4], reverse[3];
    SkeletonBuildIndexArray(map, source.m_Skeleton, destination.m_Skeleton);
    EXPECT_EQ(0, map[0]);
    EXPECT_EQ(-1, map[1]);
    EXPECT_EQ(2, map[2]);
    EXPECT_EQ(-1, map[3]);
    map[3] = 2;
    SkeletonBuildReverseIndexArray(reverse, map, source.m_Skeleton, destination.m_Skeleton);
    EXPECT_EQ(0, reverse[0]);
    EXPECT_EQ(-1, reverse[1]);
    EXPECT_EQ(3, reverse[2]);

    UInt32 flags[4] = {0, 0, 0, 8};
    SkeletonPoseSetDirty(source.m_Skeleton, flags, 3, 1, 1);
    EXPECT_EQ(0u, flags[0]);
    EXPECT_EQ(1u, flags[1]);
    EXPECT_EQ(9u, flags[3]);
    SkeletonPoseSetDirty(source.m_Skeleton, flags, 2, 3, 2); // 3 is not on the way: up to the root
    EXPECT_EQ(2u, flags[0]);
    EXPECT_EQ(3u, flags[1]);
    EXPECT_EQ(2u, flags[2]);
    EXPECT_EQ(9u, flags[3]);

    Rig copy({-1, -1, -1, -1}, 0);
    SkeletonCopy(source.m_Skeleton, copy.m_Skeleton);
    EXPECT_EQ(1, copy.m_Skeleton->m_Node[3].m_ParentId);
    EXPECT_EQ(103u, copy.m_Skeleton->m_ID[3]);
}

// Each column: the node's axes type and its x limits, the angle of a turn about x, the DoF read.
TEST(SkeletonPoseTests, DoFReadsAndWritesThroughTheLimits)
{
    struct Case
    {
        int type;
        float min, max; // x limit
        float angle;    // turn about x
        float dof;      // x DoF read, and written back
    };
    const Case cases[] = {
        {1, -0.5f, 1, 1, 1}, // the maximum angle reads 1
        {1, -0.5f, 1, -0.25f, -0.5f}, {2, -0.5f, 1, 0.5f, 0.5f},
        {0, -0.5f, 1, -0.25f, -0.5f}, {1, -2, -1, 0.7f, 0.7f}, // a negative maximum leaves radians
        {1, 1, 2, -0.7f, -0.7f},                               // a positive minimum too
        {3, 1, -1, 0.6f, 0.6f},                                // Euler angles without limits
    };
    for (const Case& c : cases)
    {
        Rig rig({-1, 0}, 1);
        rig.Axes(1, 0, c.type, float4(c.min, -1, -1, 0), float4(c.max, 1, 1, 0));
        rig.m_Pose->m_X[1].q = AxisAngle(float4(1, 0, 0, 0), c.angle);
        const std::string what = "type " + std::to_string(c.type) + " angle " + std::to_string(c.angle);
        const float4 dof = SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1);
        EXPECT_NEAR(c.dof, dof.x, c.type == 3 ? kEulerTolerance : 2e-3f) << what;
        EXPECT_NEAR(0, dof.y, 1e-5f) << what;
        EXPECT_EQ(0, dof.w) << what;
        rig.m_Pose->m_X[1].q = float4(0, 0, 0, 1);
        SkeletonSetDoF(rig.m_Skeleton, rig.m_Pose, float4(c.dof, 0, 0, 0), 1);
        ExpectNear(AxisAngle(float4(1, 0, 0, 0), c.angle), rig.m_Pose->m_X[1].q, what, 1e-3f);
    }
}

TEST(SkeletonPoseTests, DoFLocksSignsSwingsAndNodesWithoutAxes)
{
    Rig rig({-1, 0, 0}, 1);
    math::Axes& axes = rig.Axes(1, 0, 1, float4(0, -1, -1, 0), float4(0, 1, 1, 0));
    // A zero limit locks the DoF both ways.
    rig.m_Pose->m_X[1].q = AxisAngle(float4(1, 0, 0, 0), 0.8f);
    EXPECT_EQ(0, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1).x);
    SkeletonSetDoF(rig.m_Skeleton, rig.m_Pose, float4(0.9f, 0.5f, 0, 0), 1);
    ExpectNear(AxisAngle(float4(0, 1, 0, 0), 0.5f), rig.m_Pose->m_X[1].q, "locked twist", 1e-3f);
    EXPECT_NEAR(0.5f, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1).y, 1e-3f);

    // A negative sign mirrors the component.
    axes.m_Sgn = float4(1, -1, 1, 1);
    EXPECT_NEAR(-0.5f, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1).y, 1e-3f);

    // Twist and swing together round-trip for both decompositions.
    for (int type : {1, 2})
    {
        axes.m_Type = type;
        axes.m_Limit.m_Min = float4(-1, -1, -1, 0);
        axes.m_Limit.m_Max = float4(1, 1, 1, 0);
        const float4 dof(0.3f, -0.2f, 0.4f, 0);
        SkeletonSetDoF(rig.m_Skeleton, rig.m_Pose, dof, 1);
        ExpectNear(dof, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1), "type " + std::to_string(type), 1e-3f);
    }

    // Without axes: the rotation's vector over its w, and back.
    rig.m_Pose->m_X[2].q = math::quatNormalize(float4(0.2f, 0.4f, -0.2f, 2));
    ExpectNear(float4(0.1f, 0.2f, -0.1f, 0), SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 2), "no axes");
    rig.m_Pose->m_X[2].q = float4(1, 0, 0, 0);
    EXPECT_NEAR(1e6f, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 2).x, 1);
    SkeletonSetDoF(rig.m_Skeleton, rig.m_Pose, float4(0.1f, 0.2f, -0.1f, 0), 2);
    ExpectNear(math::quatNormalize(float4(0.1f, 0.2f, -0.1f, 1)), rig.m_Pose->m_X[2].q, "no axes, written",
               1e-6f);
}

TEST(SkeletonPoseTests, EulerDoFRoundTripsAndLocksAtAQuarterTurn)
{
    Rig rig({-1, 0}, 1);
    rig.Axes(1, 0, 3, float4(1, 1, 1, 1), float4(-1, -1, -1, -1));
    const float4 angles[] = {float4(0.3f, -0.4f, 0.5f, 0), float4(-1.2f, 0.9f, 2.5f, 0), float4(0, 0, 0, 0)};
    for (const float4& euler : angles)
    {
        SkeletonSetDoF(rig.m_Skeleton, rig.m_Pose, euler, 1);
        ExpectNear(euler, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1), "euler round trip", kEulerTolerance);
    }
    // z after y after x: turning x then y by a quarter.
    const float4 x = AxisAngle(float4(1, 0, 0, 0), 0.3f);
    ExpectNear(x,
               (SkeletonSetDoF(rig.m_Skeleton, rig.m_Pose, float4(0.3f, 0, 0, 0), 1), rig.m_Pose->m_X[1].q),
               "x only", 1e-4f);

    // s = x z - w y at exactly the lock takes the locked branch: the middle angle is exactly -pi/2
    // and the last one 0; one step below it, the arcsine's. The rotations are found by stepping
    // through the floats near a turn of almost a quarter about y.
    const float kLock = 0.499998987f;
    bool foundLocked = false, foundOpen = false;
    const float a0 = std::sin(0.5f * (kHalfPi - 0.002013f)), b0 = std::cos(0.5f * (kHalfPi - 0.002013f));
    float a = a0;
    for (int i = 0; i < 400 && !(foundLocked && foundOpen); ++i, a = std::nextafter(a, 1.0f))
    {
        float b = b0;
        for (int j = 0; j < 400; ++j, b = std::nextafter(b, 1.0f))
        {
            const float4 r = math::quatNormalize(float4(0, a, 0, b));
            const float sValue = r.x * r.z - r.w * r.y;
            if (-sValue != kLock && -sValue != std::nextafter(kLock, 0.0f))
                continue;
            rig.m_Pose->m_X[1].q = float4(0, a, 0, b);
            const float4 dof = SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1);
            if (-sValue == kLock)
            {
                foundLocked = true;
                EXPECT_EQ(kHalfPi, dof.y); // the lock at s <= -0.499998987
                EXPECT_EQ(0, dof.z);
            }
            else
            {
                foundOpen = true;
                EXPECT_NE(kHalfPi, dof.y);
                EXPECT_NEAR(kHalfPi, dof.y, 3e-3f);
            }
        }
    }
    EXPECT_TRUE(foundLocked && foundOpen);
    // The other lock, at s >= 0.499998987.
    rig.m_Pose->m_X[1].q =
        math::quatMul(AxisAngle(float4(0, 1, 0, 0), -kHalfPi), AxisAngle(float4(1, 0, 0, 0), 0.5f));
    const float4 locked = SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1);
    EXPECT_EQ(-kHalfPi, locked.y);
    EXPECT_EQ(0, locked.z);

    // Around the circle the outer angles stay within the arctangent's error of the exact ones.
    for (float angle = -3.1f; angle < 3.1f; angle += 0.05f)
    {
        rig.m_Pose->m_X[1].q = AxisAngle(float4(1, 0, 0, 0), angle);
        EXPECT_NEAR(angle, SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1).x, kEulerTolerance) << angle;
    }
}

TEST(SkeletonPoseTests, SetupAxesFramesTheBoneAndItsEndPoint)
{
    // 0 at the origin, 1 at (0, 1, 0) turned about z, 2 two units along the world x from 1.
    Rig rig({-1, 0, 1}, 1);
    rig.m_Skeleton->m_Node[1].m_AxesId = 0;
    math::xform* local = rig.m_Pose->m_X.Get();
    local[0].q = AxisAngle(float4(0, 1, 0, 0), 0.3f);
    local[1] = math::xform(float4(0, 1, 0, 0), AxisAngle(float4(0, 0, 1, 0), 0.4f), float4(1, 1, 1, 1));
    local[2].t = float4(2, 0.5f, 0, 0);
    SkeletonPose* global = rig.Pose();
    SkeletonPoseComputeGlobal(rig.m_Skeleton, rig.m_Pose, global);

    SetupAxesInfo info;
    info.m_PreQ = float4(0, 0, 0, 1);
    info.m_MainAxis = float4(0, 0, 1, 0);
    info.m_Min = float4(-90, -45, -30, 0);
    info.m_Max = float4(90, 45, 60, 0);
    info.m_Sgn = float4(1, -1, 1, 0);
    info.m_Type = 1;
    info.m_ForceAxis = 0;
    SetupAxes(rig.m_Skeleton, global, info, 1, 2, false, 1);

    const math::Axes& axes = rig.m_Skeleton->m_AxesArray[0];
    ExpectNear(float4(-90 * 0.017453292f, -45 * 0.017453292f, -30 * 0.017453292f, 0), axes.m_Limit.m_Min,
               "min", 0);
    EXPECT_EQ(float4(-1, -1, -1, -1), axes.m_Sgn); // (x σ, y, z σ, σ) with σ -1
    EXPECT_EQ(1, axes.m_Type);
    EXPECT_NEAR(std::sqrt(4.25f), axes.m_Length, 1e-5f);
    // The reference pose reads DoF 0; the bone's end point is the child.
    ExpectNear(float4(0, 0, 0, 0), SkeletonGetDoF(rig.m_Skeleton, rig.m_Pose, 1), "reference DoF", 1e-3f);
    ExpectNear(global->m_X[2].t, SkeletonNodeEndPoint(rig.m_Skeleton, 1, global), "end point", 1e-4f);
    ExpectNear(global->m_X[2].t, SkeletonNodeEndPoint(rig.m_Skeleton, 2, global), "no axes: the node", 0);

    // A forced axis aims the frame there whatever the child.
    info.m_ForceAxis = -2;
    SetupAxes(rig.m_Skeleton, global, info, 1, -1, true, -3);
    EXPECT_EQ(3.0f, axes.m_Length);
    ExpectNear(float4(0, -1, 0, 0),
               math::quatMulVec(math::quatMul(global->m_X[1].q, axes.m_PostQ), float4(1, 0, 0, 0)),
               "forced -y", 1e-5f);
    EXPECT_EQ(float4(1, -1, 1, 1), axes.m_Sgn);
}

TEST(SkeletonPoseTests, AlignTurnsTheBoneOntoTheReferenceDirection)
{
    Rig rig({-1, 0}, 1);
    math::Axes& axes = rig.Axes(1, 0, 3, float4(1, 1, 1, 1), float4(-1, -1, -1, -1));
    axes.m_PostQ = AxisAngle(float4(0, 0, 1, 0), 0.25f);
    SkeletonPose* reference = rig.Pose();
    reference->m_X[1].q = AxisAngle(math::normalize3(float4(1, 2, 3, 0)), 1.1f);
    rig.m_Pose->m_X[1].q = AxisAngle(math::normalize3(float4(-2, 1, 0.5f, 0)), 0.7f);
    SkeletonAlign(rig.m_Skeleton, reference, rig.m_Pose, 1);
    const float4 xAxis(1, 0, 0, 0);
    ExpectNear(math::quatMulVec(math::quatMul(reference->m_X[1].q, axes.m_PostQ), xAxis),
               math::quatMulVec(math::quatMul(rig.m_Pose->m_X[1].q, axes.m_PostQ), xAxis), "aligned bone",
               1e-5f);
    // A node without axes is left alone.
    float4 untouched = rig.m_Pose->m_X[0].q = AxisAngle(float4(0, 1, 0, 0), 0.3f);
    SkeletonAlign(rig.m_Skeleton, reference->m_X[1].q, rig.m_Pose->m_X[0].q, 0);
    EXPECT_EQ(untouched, rig.m_Pose->m_X[0].q);
}
} // namespace
