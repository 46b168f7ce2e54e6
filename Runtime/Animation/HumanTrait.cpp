/*
 * Answers questions about the flat bone and muscle numbers by passing them to the separate body
 * and hand tables. A number below the left finger start goes to the human functions unchanged; a
 * higher one has the start of its hand subtracted, and a result that is itself a bone or muscle
 * gets the matching start added back. The two static name lists are the only mutable state:
 * InitializeClass builds them and CleanupClass frees them, while the maps, parents and limits work
 * without them. Queries on an avatar give -1 where it has no humanoid data.
 */
#include "Runtime/Animation/HumanTrait.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/human/Human.h"

namespace human = kinetra::human;
namespace hand = kinetra::hand;

// Owned by the class; null before InitializeClass and again after CleanupClass.
std::vector<std::string>* HumanTrait::m_MuscleName = nullptr;
std::vector<std::string>* HumanTrait::m_BoneName = nullptr;

namespace
{
// The body rows, then per hand: a proximal phalange hangs from the hand, the others from the
// previous phalange.
const int kHumanParent[HumanTrait::kBoneCount] = {-1, 0,  0,  1,  2,  3,  4,  0,  7,  8,  9,  8,  8,  11,
                                                  12, 13, 14, 15, 16, 5,  6,  10, 10, 10, 17, 24, 25, 17,
                                                  27, 28, 17, 30, 31, 17, 33, 34, 17, 36, 37, 18, 39, 40,
                                                  18, 42, 43, 18, 45, 46, 18, 48, 49, 18, 51, 52};

const char* HandPrefix(bool left)
{
    // The trailing space lets callers append the finger name directly, and is part of the result
    // when the index is out of range.
    return left ? "Left " : "Right ";
}

const kinetra::human::Human* HumanOf(const Avatar& avatar)
{
    // The asset is only dereferenced once IsHuman has confirmed the avatar, so callers need just
    // one null test.
    return avatar.IsHuman() ? avatar.GetAsset()->m_Human.Get() : nullptr;
}

// Also hands back the flat bone number through bone, which stays as it was when the muscle is out
// of range.
const kinetra::skeleton::SetupAxesInfo* DefaultAxes(int muscle, int& bone)
{
    if (muscle < 0 || muscle >= HumanTrait::kMuscleCount)
        return nullptr;
    bone = HumanTrait::BoneFromMuscle(muscle);
    if (bone < 0)
        return nullptr;
    if (bone < HumanTrait::kLeftFingerBoneStart)
        return &human::GetAxeInfo((UInt32)bone);
    // Both hands share one table of fifteen bones. Bone 41 gives 41 - 39 = 2, the same entry as
    // left bone 26, which gives 26 - 24 = 2.
    const int start = bone < HumanTrait::kRightFingerBoneStart ? HumanTrait::kLeftFingerBoneStart
                                                               : HumanTrait::kRightFingerBoneStart;
    return &hand::GetAxeInfo((UInt32)(bone - start));
}

// The limit on the axis whose muscle is muscle, tested x, y, z.
float DefaultLimit(int muscle, bool upper)
{
    int bone = -1;
    const kinetra::skeleton::SetupAxesInfo* info = DefaultAxes(muscle, bone);
    if (info == nullptr)
        return 0.0f;
    // BoneFromMuscle names the bone but not the axis, so the axis is found by mapping each one
    // back until it yields the same muscle.
    for (int axis = 0; axis < 3; ++axis)
        if (HumanTrait::MuscleFromBone(bone, axis) == muscle)
            return upper ? info->m_Max[axis] : info->m_Min[axis];
    return 0.0f;
}
} // namespace

void HumanTrait::InitializeClass()
{
    InitializeMuscleName();
    InitializeBoneName();
}

void HumanTrait::InitializeMuscleName()
{
    // Deleting first lets InitializeClass run again without leaking the old list; on the first run
    // the pointer is null and delete does nothing.
    delete m_MuscleName;
    m_MuscleName = new std::vector<std::string>();
    m_MuscleName->reserve(kMuscleCount);
    for (int m = 0; m < kMuscleCount; ++m)
    {
        // Muscle 51 is the last body muscle, 52 is left finger muscle 0, 71 is left finger muscle
        // 19 and 72 is right finger muscle 0. The list index must equal the flat number.
        if (m < kLeftFingerMuscleStart)
            m_MuscleName->push_back(Body::GetMuscleName(m));
        else if (m < kRightFingerMuscleStart)
            m_MuscleName->push_back(GetFingerMuscleName(m - kLeftFingerMuscleStart, true));
        else
            m_MuscleName->push_back(GetFingerMuscleName(m - kRightFingerMuscleStart, false));
    }
}

void HumanTrait::InitializeBoneName()
{
    delete m_BoneName;
    m_BoneName = new std::vector<std::string>();
    m_BoneName->reserve(kBoneCount);
    for (int b = 0; b < kBoneCount; ++b)
    {
        // The same split as for the muscles: bone 23 is the last of the body, 24 is left finger
        // bone 0 and 39 is right finger bone 0.
        if (b < kLeftFingerBoneStart)
            m_BoneName->push_back(Body::GetBoneName(b));
        else if (b < kRightFingerBoneStart)
            m_BoneName->push_back(GetFingerName(b - kLeftFingerBoneStart, true));
        else
            m_BoneName->push_back(GetFingerName(b - kRightFingerBoneStart, false));
    }
}

void HumanTrait::CleanupClass()
{
    delete m_MuscleName;
    delete m_BoneName;
    // Nulling the pointers makes later name queries return empty lists and lets InitializeClass
    // delete and rebuild without freeing twice.
    m_MuscleName = nullptr;
    m_BoneName = nullptr;
}

std::vector<std::string> HumanTrait::GetMuscleName()
{
    // Returns a copy, so the caller may change or keep it past CleanupClass.
    return m_MuscleName != nullptr ? *m_MuscleName : std::vector<std::string>();
}

std::vector<std::string> HumanTrait::GetBoneName()
{
    return m_BoneName != nullptr ? *m_BoneName : std::vector<std::string>();
}

std::string HumanTrait::Body::GetBoneName(int i)
{
    return human::BoneName((UInt32)i);
}

std::string HumanTrait::Body::GetMuscleName(int i)
{
    return human::MuscleName((UInt32)i);
}

std::string HumanTrait::GetFingerMuscleName(int i, bool left)
{
    std::string name = HandPrefix(left);
    if (i >= 0 && i < kFingerMuscleCount)
    {
        // Muscles are numbered finger by finger: the quotient picks the finger and the remainder
        // the degree of freedom within it.
        name += hand::FingerName((UInt32)(i / hand::kLastFingerDoF));
        name += " ";
        name += hand::FingerDoFName((UInt32)(i % hand::kLastFingerDoF));
    }
    return name;
}

std::string HumanTrait::GetFingerName(int i, bool left)
{
    std::string name = HandPrefix(left);
    if (i >= 0 && i < kFingerBoneCount)
    {
        // The same scheme with phalanges: consecutive numbers run along one finger before the next
        // begins.
        name += hand::FingerName((UInt32)(i / hand::kLastPhalange));
        name += " ";
        name += hand::PhalangeName((UInt32)(i % hand::kLastPhalange));
    }
    return name;
}

int HumanTrait::BoneFromMuscle(int muscle)
{
    if (muscle < 0 || muscle >= kMuscleCount)
        return -1;
    if (muscle < kLeftFingerMuscleStart)
        return human::BoneFromMuscle(muscle);
    const bool left = muscle < kRightFingerMuscleStart;
    // Muscle 75 is on the right, so the hand is asked for 75 - 72 = 3, and the hand bone it
    // returns is moved up by 39.
    const int bone = hand::BoneFromMuscle(muscle - (left ? kLeftFingerMuscleStart : kRightFingerMuscleStart));
    // The negative case is kept apart because adding the start to -1 would give 23 or 38, which
    // are valid bones.
    return bone < 0 ? -1 : bone + (left ? kLeftFingerBoneStart : kRightFingerBoneStart);
}

int HumanTrait::MuscleFromBone(int bone, int axis)
{
    if (bone < 0 || bone >= kBoneCount || axis < 0 || axis > 2)
        return -1;
    if (bone < kLeftFingerBoneStart)
        return human::MuscleFromBone(bone, axis);
    const bool left = bone < kRightFingerBoneStart;
    const int muscle =
        hand::MuscleFromBone(bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart), axis);
    // As in BoneFromMuscle, an axis without a muscle must stay -1; with the start added it would
    // turn into muscle 51 or 71.
    return muscle < 0 ? -1 : muscle + (left ? kLeftFingerMuscleStart : kRightFingerMuscleStart);
}

bool HumanTrait::RequiredBone(int bone)
{
    // The range is tested before the cast, since a negative number would become a huge unsigned
    // index. Finger bones are never required.
    return bone >= 0 && bone < kBodyBoneCount && human::RequiredBone((UInt32)bone);
}

int HumanTrait::RequiredBoneCount()
{
    int count = 0;
    // Body bones suffice, because RequiredBone is false for the fingers.
    for (int bone = 0; bone < kBodyBoneCount; ++bone)
        count += RequiredBone(bone) ? 1 : 0;
    return count;
}

int HumanTrait::GetParent(int bone)
{
    // The root has -1 in the table, so a caller cannot tell it from a number out of range by this
    // result alone.
    return bone >= 0 && bone < kBoneCount ? kHumanParent[bone] : -1;
}

int HumanTrait::GetBoneId(const Avatar& avatar, int bone)
{
    const human::Human* h = HumanOf(avatar);
    if (h == nullptr || bone < 0 || bone >= kBoneCount)
        return -1;
    if (bone < kLeftFingerBoneStart)
        return h->m_HumanBoneIndex[bone];
    const bool left = bone < kRightFingerBoneStart;
    // Each hand has its own index table, and it can be absent on a humanoid avatar; its finger
    // bones then count as not mapped.
    const hand::Hand* fingers = left ? h->m_LeftHand.Get() : h->m_RightHand.Get();
    if (fingers == nullptr)
        return -1;
    return fingers->m_HandBoneIndex[bone - (left ? kLeftFingerBoneStart : kRightFingerBoneStart)];
}

bool HumanTrait::HasCollider(const Avatar& avatar, int bone)
{
    return GetColliderId(avatar, bone) != -1;
}

int HumanTrait::GetColliderId(const Avatar& avatar, int bone)
{
    const human::Human* h = HumanOf(avatar);
    // Colliders are kept for body bones only, so finger bones get -1 and HasCollider is false for
    // them.
    if (h == nullptr || bone < 0 || bone >= kBodyBoneCount)
        return -1;
    return h->m_ColliderIndex[bone];
}

float HumanTrait::GetMuscleDefaultMin(int muscle)
{
    return DefaultLimit(muscle, false);
}

float HumanTrait::GetMuscleDefaultMax(int muscle)
{
    return DefaultLimit(muscle, true);
}
