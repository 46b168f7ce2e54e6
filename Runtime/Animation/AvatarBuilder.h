#pragma once

// Builds an avatar's constant and table of strings from a hierarchy of game objects and a human
// description: a generic avatar (one node per transform, an optional root-motion bone) or a
// humanoid one (the same skeleton and a human model mapped from the description). Every failure is
// found before anything is built and returned as text; the avatar is then left as it was.

#include "Runtime/Animation/HumanDescription.h"

#include <string>
#include <vector>

class Avatar;
class Transform;
namespace Orvex
{
class GameObject;
}
namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
namespace skeleton
{
struct SkeletonPose;
}
} // namespace kinetra

enum AvatarType
{
    kGeneric = 2,
    kHumanoid = 3
};

class AvatarBuilder
{
  public:
    struct Options
    {
        AvatarType avatarType = kGeneric;
        bool readTransform = false;    // the skeleton pose starts from the hierarchy, else identity
        bool useSkeletonNames = false; // only transforms named in the description's skeleton
    };

    struct NamedTransform
    {
        OrvexStr name;
        OrvexStr path; // below the top of the whole hierarchy; empty for the top itself
        Transform* transform;
    };
    typedef std::vector<NamedTransform> NamedTransforms;
    typedef std::vector<OrvexStr> Names;

    // Empty on success, else "AvatarBuilder '<root>': <what failed>".
    static std::string BuildAvatar(Avatar& avatar, const Orvex::GameObject& root,
                                   const HumanDescription& description, Options options);
    static std::string GenerateAvatarMap(const Orvex::GameObject& root, NamedTransforms& out,
                                         const HumanDescription& description, AvatarType type,
                                         bool useSkeletonNames);
    static bool IsValidHumanDescription(const HumanDescription& description, std::string& error);
    static bool IsValidHuman(const HumanDescription& description, const NamedTransforms& transforms,
                             std::string& error);

    // Depth first, children in order; an empty name list keeps every transform.
    static void GetAllChildren(Transform& transform, NamedTransforms& out, const Names& names);
    static void GetAllChildren(Transform& transform, OrvexStr& path, NamedTransforms& out,
                               const Names& names);
    // From the top-most ancestor down to the parent, then the transform when asked.
    static void GetAllParent(Transform& transform, NamedTransforms& out, const Names& names,
                             bool includeSelf);
    static void GetAllParent(Transform& top, Transform& transform, NamedTransforms& out, const Names& names,
                             bool includeSelf);

    static Transform* GetHipsNode(const HumanDescription& description, const NamedTransforms& transforms);
    static Transform* GetRootMotionNode(const HumanDescription& description,
                                        const NamedTransforms& transforms);
    // boneNames: the 54 humanoid bone names.
    static Transform* GetTransform(int bone, const HumanDescription& description,
                                   const NamedTransforms& transforms, const Names& boneNames);

    // One pass: erases the leaves that play no humanoid bone; true when any was erased.
    static bool RemoveAllNoneHumanLeaf(NamedTransforms& transforms, const HumanDescription& description);
    static void ReadFromLocalTransformToSkeletonPose(kinetra::skeleton::SkeletonPose* pose,
                                                     const NamedTransforms& transforms);
    // Whether the hierarchy's local translations still match the human's reference pose; each bone
    // off by more than 1 mm (per unit of the human's scale) is appended to report.
    static bool TPoseMatch(const kinetra::animation::AvatarConstant& constant,
                           const NamedTransforms& transforms, std::string& report);
};

// Fills the slot of the builder's script calls.
void InstallAvatarBuilderBindings();
