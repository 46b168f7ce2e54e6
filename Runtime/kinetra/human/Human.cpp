/*
 * Holds the humanoid's fixed tables (bones, muscles, masses, limits) and derives from a skeleton
 * pose its mass centre, orientation and joint axes. A Human starts with no bones mapped; once
 * m_HumanBoneIndex is filled, HumanAdjustMass moves the mass of absent bones and HumanSetupAxes
 * records the reference pose, root transform, scale and axes. Later poses are measured against
 * that record, which is why HumanComputeRootXform depends on it. The tables share one bone
 * numbering and one muscle numbering, so a change to either has to be made in all of them.
 */
#include "Runtime/kinetra/human/Human.h"

#include <cmath>

namespace kinetra
{
namespace human
{
namespace
{
using math::float4;

// One bit per bone number. Set are 0 to 7 (hips, legs, feet, spine), 10 (head) and 13 to 18 (arms
// and hands). Chest, neck, shoulders, toes, eyes and jaw are optional, and code that uses them has
// to test for them.
const UInt32 kRequiredBones = 0x7E4FF;

// Indexed by bone number. Left and right alternate, so the next bone down a limb on the same side
// is two further on; HumanSetupAxes relies on this.
const char* const kBoneNames[kLastBone] = {
    "Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot",
    "RightFoot",     "Spine",        "Chest",         "Neck",         "Head",          "LeftShoulder",
    "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand",     "LeftToes",     "RightToes",     "LeftEye",      "RightEye",      "Jaw"};

// Indexed by muscle number. The bone tables below use these same numbers.
const char* const kMuscleNames[kLastDoF] = {"Spine Front-Back",
                                            "Spine Left-Right",
                                            "Spine Twist Left-Right",
                                            "Chest Front-Back",
                                            "Chest Left-Right",
                                            "Chest Twist Left-Right",
                                            "Neck Nod Down-Up",
                                            "Neck Tilt Left-Right",
                                            "Neck Turn Left-Right",
                                            "Head Nod Down-Up",
                                            "Head Tilt Left-Right",
                                            "Head Turn Left-Right",
                                            "Left Eye Down-Up",
                                            "Left Eye In-Out",
                                            "Right Eye Down-Up",
                                            "Right Eye In-Out",
                                            "Jaw Close",
                                            "Jaw Left-Right",
                                            "Left Upper Leg Front-Back",
                                            "Left Upper Leg In-Out",
                                            "Left Upper Leg Twist In-Out",
                                            "Left Lower Leg Stretch",
                                            "Left Lower Leg Twist In-Out",
                                            "Left Foot Up-Down",
                                            "Left Foot Twist In-Out",
                                            "Left Toes Up-Down",
                                            "Right Upper Leg Front-Back",
                                            "Right Upper Leg In-Out",
                                            "Right Upper Leg Twist In-Out",
                                            "Right Lower Leg Stretch",
                                            "Right Lower Leg Twist In-Out",
                                            "Right Foot Up-Down",
                                            "Right Foot Twist In-Out",
                                            "Right Toes Up-Down",
                                            "Left Shoulder Down-Up",
                                            "Left Shoulder Front-Back",
                                            "Left Arm Down-Up",
                                            "Left Arm Front-Back",
                                            "Left Arm Twist In-Out",
                                            "Left Forearm Stretch",
                                            "Left Forearm Twist In-Out",
                                            "Left Hand Down-Up",
                                            "Left Hand In-Out",
                                            "Right Shoulder Down-Up",
                                            "Right Shoulder Front-Back",
                                            "Right Arm Down-Up",
                                            "Right Arm Front-Back",
                                            "Right Arm Twist In-Out",
                                            "Right Forearm Stretch",
                                            "Right Forearm Twist In-Out",
                                            "Right Hand Down-Up",
                                            "Right Hand In-Out"};

// Relative weights adding up to 82.5; the constructor divides by that sum. Eyes and jaw weigh 0
// and so never shift the mass centre.
const float kDefaultMass[kLastBone] = {12,   10, 10, 4,    4,    0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                                       0.5f, 2,  2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};

// The general human layout, not that of one avatar: a listed child may be unmapped.
const int kBoneChildren[kLastBone][4] = { // count, then the children
    {3, kLeftUpperLeg, kRightUpperLeg, kSpine},
    {1, kLeftLowerLeg},
    {1, kRightLowerLeg},
    {1, kLeftFoot},
    {1, kRightFoot},
    {1, kLeftToes},
    {1, kRightToes},
    {1, kChest},
    {3, kNeck, kLeftShoulder, kRightShoulder},
    {1, kHead},
    {3, kLeftEye, kRightEye, kJaw},
    {1, kLeftUpperArm},
    {1, kRightUpperArm},
    {1, kLeftLowerArm},
    {1, kRightLowerArm},
    {1, kLeftHand},
    {1, kRightHand},
    {0},
    {0},
    {0},
    {0},
    {0},
    {0},
    {0}};

// Per bone, the muscles about z, y and x.
const int kBone2DoF[kLastBone][3] = {{-1, -1, -1}, {18, 19, 20}, {26, 27, 28}, {21, -1, 22}, {29, -1, 30},
                                     {23, 24, -1}, {31, 32, -1}, {0, 1, 2},    {3, 4, 5},    {6, 7, 8},
                                     {9, 10, 11},  {34, 35, -1}, {43, 44, -1}, {36, 37, 38}, {45, 46, 47},
                                     {39, -1, 40}, {48, -1, 49}, {41, 42, -1}, {50, 51, -1}, {25, -1, -1},
                                     {33, -1, -1}, {12, 13, -1}, {14, 15, -1}, {16, 17, -1}};

// This table and the next undo kBone2DoF. Muscle 22 gives bone 3 here and axis 0 below, and row 3
// of kBone2DoF has 22 in its last place, the x column.
const int kDoF2Bone[kLastDoF] = {7,  7,  7,  8,  8,  8,  9,  9,  9,  10, 10, 10, 21, 21, 22, 22, 23, 23,
                                 1,  1,  1,  3,  3,  5,  5,  19, 2,  2,  2,  4,  4,  6,  6,  20, 11, 11,
                                 13, 13, 13, 15, 15, 17, 17, 12, 12, 14, 14, 14, 16, 16, 18, 18};
// 0 x, 1 y, 2 z.
const int kDoF2BoneDoFIndex[kLastDoF] = {2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 2, 1, 2, 1,
                                         2, 1, 0, 2, 0, 2, 1, 2, 2, 1, 0, 2, 0, 2, 1, 2, 2, 1,
                                         2, 1, 0, 2, 0, 2, 1, 2, 1, 2, 1, 0, 2, 0, 2, 1};

skeleton::SetupAxesInfo Info(float4 preQ, float4 mainAxis, float4 min, float4 max, float4 sgn, int forceAxis)
{
    skeleton::SetupAxesInfo info;
    info.m_PreQ = preQ;
    info.m_MainAxis = mainAxis;
    info.m_Min = min;
    info.m_Max = max;
    info.m_Sgn = sgn;
    info.m_Type = 1;
    info.m_ForceAxis = forceAxis;
    return info;
}

// These constants must stay above kAxes: they are set in order of definition, and its rows copy
// them.
const float4 kNoTurn(0, 0, 0, 1);
const float4 kLimb(-40, -40, -40, 0), kLimbMax(40, 40, 40, 0);
const float4 kPlus(1, 1, 1, 1);

// One row per bone number. Left and right have equal limits and differ in signs, for the arms also
// in the sign of the first turn; the toes are identical. A 0 to 0 range marks an axis without a
// muscle, as x of the feet. The hips are the exception, with ranges but no muscles. A first turn
// with w 1 holds the tangent of half its angle: 0.839 is an 80 degree turn.
const skeleton::SetupAxesInfo kAxes[kLastBone] = {
    Info(kNoTurn, float4(-1, 0, 0, 0), kLimb, kLimbMax, kPlus, 0),
    Info(float4(-0.268f, 0, 0, 1), float4(1, 0, 0, 0), float4(-60, -60, -90, 0), float4(60, 60, 50, 0), kPlus,
         0),
    Info(float4(-0.268f, 0, 0, 1), float4(1, 0, 0, 0), float4(-60, -60, -90, 0), float4(60, 60, 50, 0),
         float4(-1, -1, 1, 1), 0),
    Info(float4(0.839f, 0, 0, 1), float4(1, 0, 0, 0), float4(-90, 0, -80, 0), float4(90, 0, 80, 0),
         float4(1, 1, -1, 1), 0),
    Info(float4(0.839f, 0, 0, 1), float4(1, 0, 0, 0), float4(-90, 0, -80, 0), float4(90, 0, 80, 0),
         float4(-1, 1, -1, 1), 0),
    Info(kNoTurn, float4(1, 0, 0, 0), float4(0, -30, -50, 0), float4(0, 30, 50, 0), kPlus, -2),
    Info(kNoTurn, float4(1, 0, 0, 0), float4(0, -30, -50, 0), float4(0, 30, 50, 0), float4(1, -1, 1, 1), -2),
    Info(kNoTurn, float4(-1, 0, 0, 0), kLimb, kLimbMax, kPlus, 0),
    Info(kNoTurn, float4(-1, 0, 0, 0), kLimb, kLimbMax, kPlus, 0),
    Info(kNoTurn, float4(-1, 0, 0, 0), kLimb, kLimbMax, kPlus, 0),
    Info(kNoTurn, float4(-1, 0, 0, 0), kLimb, kLimbMax, kPlus, 2),
    Info(kNoTurn, float4(0, 0, 1, 0), float4(0, -15, -15, 0), float4(0, 15, 30, 0), float4(1, 1, -1, 1), 0),
    Info(kNoTurn, float4(0, 0, 1, 0), float4(0, -15, -15, 0), float4(0, 15, 30, 0), kPlus, 0),
    Info(float4(0, 0.268f, 0.364f, 1), float4(0, 0, 1, 0), float4(-90, -100, -60, 0), float4(90, 100, 100, 0),
         float4(1, 1, -1, 1), 0),
    Info(float4(0, -0.268f, -0.364f, 1), float4(0, 0, 1, 0), float4(-90, -100, -60, 0),
         float4(90, 100, 100, 0), float4(-1, 1, 1, 1), 0),
    Info(float4(0, 0.839f, 0, 1), float4(0, 1, 0, 0), float4(-90, 0, -80, 0), float4(90, 0, 80, 0),
         float4(1, 1, -1, 1), 0),
    Info(float4(0, -0.839f, 0, 1), float4(0, 1, 0, 0), float4(-90, 0, -80, 0), float4(90, 0, 80, 0),
         float4(-1, 1, 1, 1), 0),
    Info(kNoTurn, float4(0, 0, 1, 0), float4(0, -40, -80, 0), float4(0, 40, 80, 0), float4(1, 1, -1, 1), 0),
    Info(kNoTurn, float4(0, 0, 1, 0), float4(0, -40, -80, 0), float4(0, 40, 80, 0), kPlus, 0),
    Info(kNoTurn, float4(1, 0, 0, 0), float4(0, 0, -50, 0), float4(0, 0, 50, 0), kPlus, 3),
    Info(kNoTurn, float4(1, 0, 0, 0), float4(0, 0, -50, 0), float4(0, 0, 50, 0), kPlus, 3),
    Info(kNoTurn, float4(1, 0, 0, 0), float4(0, -20, -10, 0), float4(0, 20, 15, 0), float4(1, 1, -1, 1), 3),
    Info(kNoTurn, float4(1, 0, 0, 0), float4(0, -20, -10, 0), float4(0, 20, 15, 0), float4(1, -1, -1, 1), 3),
    Info(float4(0.09f, 0, 0, 1), float4(1, 0, 0, 0), float4(0, -10, -10, 0), float4(0, 10, 10, 0),
         float4(1, 1, -1, 1), 3),
};

float DefaultMassSum()
{
    float sum = 0;
    for (float mass : kDefaultMass)
        sum += mass;
    return sum;
}

// Unlike a lookup that checks its range, this expects a valid bone number. An unmapped bone gives
// -1.
int NodeOf(const Human* human, int bone)
{
    return human->m_HumanBoneIndex[bone];
}
bool Has(const Human* human, int bone)
{
    return human->m_HumanBoneIndex[bone] >= 0;
}
// The bone must be mapped, because -1 would index in front of the pose's array. Callers use
// required bones or test with Has first.
float4 P(const Human* human, const skeleton::SkeletonPose* pose, int bone)
{
    return pose->m_X[human->m_HumanBoneIndex[bone]].t;
}
float4 Mid(const Human* human, const skeleton::SkeletonPose* pose, int a, int b)
{
    return (P(human, pose, a) + P(human, pose, b)) * 0.5f;
}

// Acts only when giver is unmapped. The total mass stays the same, and because the giver drops to
// 0 a second call adds nothing.
void MoveMass(Human* human, int giver, int receiver)
{
    if (Has(human, giver))
        return;
    human->m_HumanBoneMass[receiver] += human->m_HumanBoneMass[giver];
    human->m_HumanBoneMass[giver] = 0;
}

} // namespace

// Indexed by goal: the goal's own bone, then the top, middle and end of its limb. The goal's bone
// is also the end in every row.
const HumanGoalInfo s_HumanGoalInfo[kLastGoal] = {{kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                                  {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                                  {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                                  {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand}};

bool RequiredBone(UInt32 bone)
{
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return bone < (UInt32)kLastBone && ((kRequiredBones >> bone) & 1u) != 0;
}
const char* BoneName(UInt32 bone)
{
    // The index is not checked here, nor in MuscleName, GetAxeInfo and BoneDefaultMass.
    return kBoneNames[bone];
}
const char* MuscleName(UInt32 muscle)
{
    return kMuscleNames[muscle];
}
int MuscleFromBone(int bone, int axis)
{
    if (bone < 0 || bone >= kLastBone || axis < 0 || axis > 2)
        return -1;
    // Rows list z, y, x, so the axis is counted from the end. Bone 3 about x reads place 2 and
    // gives muscle 22; about y it gives -1, having no such muscle. The hips give -1 on each axis.
    return kBone2DoF[bone][2 - axis];
}
int BoneFromMuscle(int muscle)
{
    return muscle >= 0 && muscle < kLastDoF ? kDoF2Bone[muscle] : -1;
}
int MuscleAxis(int muscle)
{
    return muscle >= 0 && muscle < kLastDoF ? kDoF2BoneDoFIndex[muscle] : -1;
}
const skeleton::SetupAxesInfo& GetAxeInfo(UInt32 bone)
{
    return kAxes[bone];
}
float BoneDefaultMass(int bone)
{
    // The raw table weight, not the share of the total that a Human stores.
    return kDefaultMass[bone];
}
int BoneChildren(int bone, const int** children)
{
    *children = kBoneChildren[bone] + 1;
    // The count has to be respected: unused places in a row hold 0, which is a bone number as
    // well.
    return kBoneChildren[bone][0];
}

Human::Human()
    : m_HandlesCount(0)
    , m_ColliderCount(0)
    , m_Scale(1)
    , m_ArmTwist(0.5f)
    , m_ForeArmTwist(0.5f)
    , m_UpperLegTwist(0.5f)
    , m_LegTwist(0.5f)
    , m_ArmStretch(0.05f)
    , m_LegStretch(0.05f)
    , m_FeetSpacing(0)
    , m_HasLeftHand(false)
    , m_HasRightHand(false)
{
    const float sum = DefaultMassSum();
    for (int i = 0; i < kLastBone; ++i)
    {
        // 0 is a valid node and a valid collider, so absence is marked by -1.
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
        // Stored masses are shares that add up to 1. The hips, for example, get 12 / 82.5, about
        // 0.145.
        m_HumanBoneMass[i] = kDefaultMass[i] / sum;
    }
}

// Returns null when an allocation fails, after releasing what was already made. The skeleton and
// pose are only referred to: DestroyHuman does not free them, so they remain the caller's and must
// outlive the Human.
Human* CreateHuman(skeleton::Skeleton* skeleton, skeleton::SkeletonPose* pose, UInt32 handleCount,
                   UInt32 colliderCount, memory::Allocator& allocator)
{
    Human* human = memory::Construct<Human>(allocator, 16);
    if (human == nullptr)
        return nullptr;
    human->m_Skeleton = skeleton;
    human->m_SkeletonPose = pose;
    if (!memory::ConstructArray(allocator, handleCount, 16, human->m_Handles) ||
        !memory::ConstructArray(allocator, colliderCount, 16, human->m_ColliderArray))
    {
        DestroyHuman(human, allocator);
        return nullptr;
    }
    // The counts stay 0 until both arrays exist, so a count never promises elements that were not
    // allocated.
    human->m_HandlesCount = handleCount;
    human->m_ColliderCount = colliderCount;
    return human;
}

void DestroyHuman(Human* human, memory::Allocator& allocator)
{
    if (human == nullptr)
        return;
    // The arrays go first, as their pointers are stored inside the Human released last.
    memory::DeallocateArray(allocator, human->m_Handles);
    memory::DeallocateArray(allocator, human->m_ColliderArray);
    allocator.Deallocate(human);
}

// Run this after the bone indices are filled in, since it decides by them. Neck and shoulders must
// come before the chest so that their mass moves on with it when the chest is missing too. Without
// chest and neck but with shoulders, the chest's share grows to 25 / 82.5 and then the spine's to
// 27.5 / 82.5, one third. In the other order the neck's mass would be left on an unmapped bone and
// drop out of the sums.
void HumanAdjustMass(Human* human)
{
    MoveMass(human, kNeck, kChest);
    MoveMass(human, kLeftShoulder, kChest);
    MoveMass(human, kRightShoulder, kChest);
    MoveMass(human, kChest, kSpine);
    MoveMass(human, kLeftToes, kLeftFoot);
    MoveMass(human, kRightToes, kRightFoot);
}

float4 HumanComputeBoneMassCenter(const Human* h, const skeleton::SkeletonPose* pose, int bone)
{
    // Bones whose centre lies halfway between two bones. The left forearm's is taken from the upper
    // arm, not from the forearm as on the right: stored avatars and clips were measured this way.
    static const int kMidway[][3] = {{kLeftUpperLeg, kLeftUpperLeg, kLeftLowerLeg},
                                     {kRightUpperLeg, kRightUpperLeg, kRightLowerLeg},
                                     {kLeftLowerLeg, kLeftLowerLeg, kLeftFoot},
                                     {kRightLowerLeg, kRightLowerLeg, kRightFoot},
                                     {kNeck, kNeck, kHead},
                                     {kLeftShoulder, kLeftShoulder, kLeftUpperArm},
                                     {kRightShoulder, kRightShoulder, kRightUpperArm},
                                     {kLeftUpperArm, kLeftUpperArm, kLeftLowerArm},
                                     {kRightUpperArm, kRightUpperArm, kRightLowerArm},
                                     {kLeftLowerArm, kLeftUpperArm, kLeftHand},
                                     {kRightLowerArm, kRightLowerArm, kRightHand}};
    // Bones in the table are done here. The rest go on to the switch, where hips, spine and chest
    // average more points and the others use their own position.
    for (const int* midway : kMidway)
        if (midway[0] == bone)
            return Mid(h, pose, midway[1], midway[2]);
    // The sum of both upper arm positions, not their mean, so a factor applied to it counts twice.
    const float4 arms = P(h, pose, kLeftUpperArm) + P(h, pose, kRightUpperArm);
    switch (bone)
    {
    case kHips:
        return (P(h, pose, kLeftUpperLeg) + P(h, pose, kRightUpperLeg) + P(h, pose, kSpine)) * 0.33333334f;
    case kSpine:
        // Without a chest the spine stands for the whole upper trunk, so the centre moves up
        // toward the arms. The factors add up to one: 0.1 + 2 * 0.45.
        return Has(h, kChest) ? Mid(h, pose, kSpine, kChest) : P(h, pose, kSpine) * 0.1f + arms * 0.45f;
    case kChest:
        if (Has(h, kNeck) && Has(h, kLeftShoulder) && Has(h, kRightShoulder))
            return (P(h, pose, kChest) + P(h, pose, kNeck) + P(h, pose, kLeftShoulder) +
                    P(h, pose, kRightShoulder)) *
                   0.25f;
        // Used when the neck or either shoulder is missing. Three points are summed here, so a
        // third of the sum is their mean.
        return (P(h, pose, kChest) + arms) * 0.33333334f;
    default:
        return P(h, pose, bone);
    }
}

float4 HumanComputeMassCenter(const Human* human, const skeleton::SkeletonPose* pose)
{
    float4 sum;
    float mass = 0;
    for (int b = 0; b < kLastBone; ++b)
        if (Has(human, b))
        {
            sum = sum + HumanComputeBoneMassCenter(human, pose, b) * human->m_HumanBoneMass[b];
            mass += human->m_HumanBoneMass[b];
        }
    // Dividing by the mass actually summed keeps the result a true average even if the shares of
    // unmapped bones were not moved. At least one mapped bone must have mass.
    return sum / math::float1(mass);
}

// Treats each bone as a point mass at its centre and sums mass times squared distance. The
// distance is to the mass centre itself, not to an axis through it, and the masses are shares, so
// the result is per unit of body mass.
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* pose)
{
    const float4 centre = HumanComputeMassCenter(human, pose);
    float inertia = 0;
    for (int b = 0; b < kLastBone; ++b)
        if (Has(human, b))
        {
            const float4 d = HumanComputeBoneMassCenter(human, pose, b) - centre;
            inertia += human->m_HumanBoneMass[b] * math::dot(d, d);
        }
    return inertia;
}

// Derives the body's facing from four points, the tops of both legs and both arms, so bending an
// elbow or turning the head does not affect it. These bones must be mapped.
float4 HumanComputeOrientation(const Human* h, const skeleton::SkeletonPose* pose)
{
    const float4 hips = Mid(h, pose, kLeftUpperLeg, kRightUpperLeg);
    const float4 shoulders = Mid(h, pose, kLeftUpperArm, kRightUpperArm);
    const float4 up = math::normalize3(shoulders - hips);
    // Adding the hip line and the shoulder line makes a twisted trunk face between the two; the
    // wider line counts for more.
    const float4 right = math::normalize3((P(h, pose, kRightUpperLeg) - P(h, pose, kLeftUpperLeg)) +
                                          (P(h, pose, kRightUpperArm) - P(h, pose, kLeftUpperArm)));
    const float4 forward = math::cross(right, up);
    // right need not be at a right angle to up when the body leans sideways, so the sideways axis
    // is rebuilt from the other two.
    const float4 side = math::cross(up, forward);
    // The quaternion of the matrix of columns side, up, forward.
    float4 f;
    // Each branch has one component that is 1 plus terms its tests make non-negative, so that
    // component is at least 1 and the normalising below never divides by something near 0. The
    // common scale of the four drops out there. For an upright body facing +z, side.x, up.y and
    // forward.z are 1, which gives (0, 0, 0, 4) and then the identity.
    if (side.x >= 0)
    {
        if (up.y + forward.z >= 0)
            f = float4(up.z - forward.y, forward.x - side.z, side.y - up.x, 1 + side.x + up.y + forward.z);
        else
            f = float4(1 + side.x - up.y - forward.z, side.y + up.x, forward.x + side.z, up.z - forward.y);
    }
    else if (up.y - forward.z >= 0)
        f = float4(side.y + up.x, 1 - side.x + up.y - forward.z, up.z + forward.y, forward.x - side.z);
    else
        f = float4(forward.x + side.z, up.z + forward.y, 1 - side.x - up.y + forward.z, side.y - up.x);
    f = math::quatNormalize(f);
    // Taking off the stored reference orientation makes the result relative to it: the reference
    // pose itself gives the identity once HumanSetupAxes has run.
    return math::quatNormalize(math::quatMul(f, math::quatConj(h->m_RootX.q)));
}

// Mass centre and relative orientation with unit scale. Meaningful after HumanSetupAxes, because
// the orientation is measured against m_RootX.
math::xform HumanComputeRootXform(const Human* human, const skeleton::SkeletonPose* pose)
{
    return math::xform(HumanComputeMassCenter(human, pose), HumanComputeOrientation(human, pose),
                       float4(1, 1, 1, 1));
}

void HumanSetupAxes(Human* human, const skeleton::SkeletonPose* globalPose)
{
    // Cleared first because HumanComputeOrientation removes m_RootX.q from its result. A value
    // left by an earlier setup would otherwise get into the new reference.
    human->m_RootX = math::xform();
    const float4 centre = HumanComputeMassCenter(human, globalPose);
    const float4 orientation = HumanComputeOrientation(human, globalPose);
    human->m_RootX = math::xform(centre, orientation, float4(1, 1, 1, 1));
    // The height of the mass centre over y = 0, so the pose passed in has to stand on that plane
    // for the scale to be the body's.
    human->m_Scale = centre.y;

    skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    // Keeps the pose in local form as the human's reference pose; the look-at code reads node
    // rotations and eye offsets from it.
    skeleton::SkeletonPoseComputeLocal(skeleton, globalPose, human->m_SkeletonPose.Get());

    for (int bone = 0; bone < kLastBone; ++bone)
    {
        const int node = NodeOf(human, bone);
        if (node < 0)
            continue;
        // For each bone, reference is the bone its axis is aimed at and factor scales that
        // direction, a negative one reversing it. -1 means there is no bone to aim at.
        int reference = -1;
        float factor = 1;
        switch (bone)
        {
        case kHips:
            reference = kSpine;
            break;
        case kLeftUpperLeg:
        case kRightUpperLeg:
            // From upper leg to lower leg on the same side: 1 to 3, 2 to 4.
            reference = bone + 2;
            break;
        case kLeftLowerLeg:
        case kRightLowerLeg:
            reference = bone + 2;
            break;
        case kLeftFoot:
        case kRightFoot:
            // The foot has no reference bone; its factor is the height over y = 0, negated. An
            // ankle at 0.1 gives -0.1.
            factor = -globalPose->m_X[node].t.y;
            break;
        case kSpine:
            // Takes the next mapped bone upward. The search can end at the head because that bone
            // is required.
            reference = Has(human, kChest) ? kChest : Has(human, kNeck) ? kNeck : kHead;
            break;
        case kChest:
            reference = Has(human, kNeck) ? kNeck : kHead;
            break;
        case kNeck:
            reference = kHead;
            break;
        case kHead:
            // Nothing lies above the head, so it is aimed away from the nearest mapped bone below.
            // The further down that bone is, the smaller the part of the distance used: all of it
            // for the neck, half for the chest, a quarter for the spine.
            if (Has(human, kNeck))
                reference = kNeck, factor = -1;
            else if (Has(human, kChest))
                reference = kChest, factor = -0.5f;
            else
                reference = kSpine, factor = -0.25f;
            break;
        case kLeftShoulder:
        case kRightShoulder:
        case kLeftUpperArm:
        case kRightUpperArm:
        case kLeftLowerArm:
        case kRightLowerArm:
            // Shoulder to upper arm to lower arm to hand, two numbers at a time: 11, 13, 15, 17.
            reference = bone + 2;
            break;
        case kLeftHand:
        case kRightHand:
            // The hand continues the line of its forearm, reversed to point outward at half
            // length.
            reference = bone - 2;
            factor = -0.5f;
            break;
        case kLeftToes:
        case kRightToes:
            // The foot of the same side: 19 - 14 = 5 and 20 - 14 = 6.
            reference = bone - 14;
            factor = 0.5f;
            break;
        default: // eyes and jaw
            factor = 0.1f;
            break;
        }
        // An unmapped reference bone also ends up as -1 here, the same as having none.
        const int referenceNode = reference >= 0 ? NodeOf(human, reference) : -1;
        skeleton::SetupAxes(skeleton, globalPose, kAxes[bone], node, referenceNode, true, factor);
    }
}

// Returns a copy, so changing it does not alter the skeleton. A bone without axes gives default
// ones.
math::Axes GetAxes(const Human* human, int bone)
{
    const math::Axes* axes = skeleton::SkeletonNodeAxes(human->m_Skeleton.Get(), NodeOf(human, bone));
    return axes != nullptr ? *axes : math::Axes();
}

void HumanCopyAxes(const Human* source, Human* destination)
{
    // Copies bone by bone number, so the two skeletons may order their nodes differently. A bone
    // without axes on either side is left as it is, and neither the root transform nor the scale
    // is copied.
    for (int bone = 0; bone < kLastBone; ++bone)
    {
        const math::Axes* from = skeleton::SkeletonNodeAxes(source->m_Skeleton.Get(), NodeOf(source, bone));
        math::Axes* to = skeleton::SkeletonNodeAxes(destination->m_Skeleton.Get(), NodeOf(destination, bone));
        if (from != nullptr && to != nullptr)
            *to = *from;
    }
}

void GetMuscleRange(const Human* human, int muscle, float& min, float& max)
{
    // The limits come from the skeleton's axes rather than from kAxes, so they are those in force
    // for this avatar. The muscle number is not checked. Muscle 21 reads bone 3 on axis 2, the z
    // limits of the left lower leg.
    const math::Axes axes = GetAxes(human, kDoF2Bone[muscle]);
    const int axis = kDoF2BoneDoFIndex[muscle];
    min = axes.m_Limit.m_Min[axis];
    max = axes.m_Limit.m_Max[axis];
}

// Puts a node's rotation into the frame of its joint axes by appending postQ, the form in which
// FullBodySolve compares rotation goals. A node without axes keeps its rotation, only normalised.
float4 AddAxis(const Human* human, int node, const float4& q)
{
    const math::Axes* axes = skeleton::SkeletonNodeAxes(human->m_Skeleton.Get(), node);
    const float4 postQ = axes != nullptr ? axes->m_PostQ : math::quatIdentity();
    return math::quatNormalize(math::quatMul(q, postQ));
}

// The inverse of AddAxis: with a unit postQ, appending its conjugate cancels it. Both must be used
// with the same node, or the offset of one joint is removed from another.
float4 RemoveAxis(const Human* human, int node, const float4& q)
{
    const math::Axes* axes = skeleton::SkeletonNodeAxes(human->m_Skeleton.Get(), node);
    const float4 postQ = axes != nullptr ? axes->m_PostQ : math::quatIdentity();
    return math::quatNormalize(math::quatMul(q, math::quatConj(postQ)));
}
} // namespace human
} // namespace kinetra
