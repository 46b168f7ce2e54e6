#pragma once

// The humanoid's one flat numbering for scripts and the builder: 54 bones (24 body, then 15 per
// hand, left first) and 92 muscles (52 body, then 20 per hand), with names, parents, the required
// bones and the maps between bones, axes (0 x twist, 1 y, 2 z) and muscles.

#include <string>
#include <vector>

class Avatar;

class HumanTrait
{
  public:
    enum
    {
        kBoneCount = 54,
        kMuscleCount = 92,
        kBodyBoneCount = 24,
        kBodyMuscleCount = 52,
        kFingerBoneCount = 15,
        kFingerMuscleCount = 20,
        kLeftFingerBoneStart = 24,
        kRightFingerBoneStart = 39,
        kLeftFingerMuscleStart = 52,
        kRightFingerMuscleStart = 72,
    };

    // The name lists live from InitializeClass to CleanupClass.
    static void InitializeClass();
    static void CleanupClass();
    static std::vector<std::string> GetMuscleName();
    static std::vector<std::string> GetBoneName();

    // "Left " or "Right ", then the finger and its part; the prefix alone out of range.
    static std::string GetFingerMuscleName(int i, bool left);
    static std::string GetFingerName(int i, bool left);

    static int BoneFromMuscle(int muscle);
    static int MuscleFromBone(int bone, int axis);
    static bool RequiredBone(int bone);
    static int RequiredBoneCount();
    static int GetParent(int bone);
    // The bone's node in the avatar's human skeleton; -1 when not humanoid or not mapped.
    static int GetBoneId(const Avatar& avatar, int bone);
    static bool HasCollider(const Avatar& avatar, int bone);
    static int GetColliderId(const Avatar& avatar, int bone);
    // Degrees, from the runtime's default axis setup; 0 out of range.
    static float GetMuscleDefaultMin(int muscle);
    static float GetMuscleDefaultMax(int muscle);

    struct Body
    {
        static int GetBoneCount() { return kBodyBoneCount; }
        static int GetMuscleCount() { return kBodyMuscleCount; }
        // i within 0 to count - 1.
        static std::string GetBoneName(int i);
        static std::string GetMuscleName(int i);
    };
    struct LeftFinger
    {
        static int GetBoneCount() { return kFingerBoneCount; }
        static int GetMuscleCount() { return kFingerMuscleCount; }
        static std::string GetBoneName(int i) { return GetFingerName(i, true); }
        static std::string GetMuscleName(int i) { return GetFingerMuscleName(i, true); }
        static bool IsLeftHand() { return true; }
    };
    struct RightFinger
    {
        static int GetBoneCount() { return kFingerBoneCount; }
        static int GetMuscleCount() { return kFingerMuscleCount; }
        static std::string GetBoneName(int i) { return GetFingerName(i, false); }
        static std::string GetMuscleName(int i) { return GetFingerMuscleName(i, false); }
        static bool IsLeftHand() { return false; }
    };

  private:
    static void InitializeMuscleName();
    static void InitializeBoneName();
    static std::vector<std::string>* m_MuscleName;
    static std::vector<std::string>* m_BoneName;
};
