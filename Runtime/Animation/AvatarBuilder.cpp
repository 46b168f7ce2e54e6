/*
 * Turns a hierarchy of transforms and a human description into the constant an Avatar holds.
 * GenerateAvatarMap checks the input and lists the transforms depth first, and BuildAvatar makes
 * the skeleton, poses and name IDs from that list, all indexed by list position. A humanoid then
 * gets a reduced human skeleton from BuildHuman; other types get the chain down to the root motion
 * bone if it is in the list. The later steps rely on parents standing before their children in the
 * list. Failures travel back as message strings, with an empty string for success.
 */
#include "Runtime/Animation/AvatarBuilder.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/KinetraUtility.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanCollider.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace kinetra;
typedef AvatarBuilder::NamedTransforms NamedTransforms;
typedef AvatarBuilder::Names Names;

const char* NameOf(const Transform& transform)
{
    return transform.GetGameObject().GetName();
}

// Translation w 0, scale w 1, as every pose of the avatar holds them.
math::xform PoseXform(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    return math::xform(math::float4(t.x, t.y, t.z, 0), math::float4(q.x, q.y, q.z, q.w),
                       math::float4(s.x, s.y, s.z, 1));
}

math::xform LocalXform(const Transform& transform)
{
    return PoseXform(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
}

math::xform BoneXform(const SkeletonBone& bone)
{
    return PoseXform(bone.m_Position, bone.m_Rotation, bone.m_Scale);
}

// An empty list gives false, so the callers test for emptiness first: to them it means no filter.
bool Listed(const Names& names, const char* name)
{
    for (const OrvexStr& listed : names)
        if (listed == name)
            return true;
    return false;
}

// The result counts from first, not from the start of the list, so a caller that begins further in
// must add its offset back.
int GetIndexFromBoneName(NamedTransforms::const_iterator first, NamedTransforms::const_iterator last,
                         const OrvexStr& name)
{
    for (NamedTransforms::const_iterator it = first; it != last; ++it)
        if (it->name == name)
            return (int)(it - first);
    return -1;
}

// Returns the first match as a pointer into description.m_Human, which holds only while that
// vector is unchanged.
const HumanBone* FindHumanBone(const HumanDescription& description, const std::string& humanName)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_HumanName == humanName)
            return &bone;
    return nullptr;
}

// Matches by name, not by path: of several transforms with the same name, the first in the list
// wins.
const AvatarBuilder::NamedTransform* FindBone(const NamedTransforms& transforms, const OrvexStr& name)
{
    for (const AvatarBuilder::NamedTransform& named : transforms)
        if (named.name == name)
            return &named;
    return nullptr;
}

// Hashes up to the first NUL, even if the string holds more characters after it.
UInt32 Crc(const std::string& text)
{
    return crc32(text.c_str(), std::strlen(text.c_str()));
}

// The first of the first count nodes with this ID, or -1.
int FindNodeBelow(const skeleton::Skeleton* skeleton, int count, UInt32 id)
{
    for (int i = 0; i < count; ++i)
        if (skeleton->m_ID[i] == id)
            return i;
    return -1;
}

// The humanoid numbering of one hand (or of the body) mapped onto the list: entry k is the bone
// that list entry k plays, or -1; returns how many entries are mapped.
template <class Part>
int MapBones(const HumanDescription& description, const NamedTransforms& transforms, std::vector<int>& bones)
{
    // Starts every entry at -1, which BuildHuman reads as a transform that plays no bone of this
    // part.
    bones.assign(transforms.size(), -1);
    int mapped = 0;
    for (int b = 0; b < Part::GetBoneCount(); ++b)
    {
        const HumanBone* bone = FindHumanBone(description, Part::GetBoneName(b));
        if (bone == nullptr)
            continue;
        // The scan does not stop at the first match, so each transform with that name is mapped
        // and counted.
        for (size_t k = 0; k < transforms.size(); ++k)
            if (transforms[k].name == bone->m_BoneName)
            {
                bones[k] = b;
                ++mapped;
            }
    }
    return mapped;
}

// Degrees to radians, as the human's limits keep them.
math::float4 LimitRadians(const Vector3f& degrees)
{
    const float k = 0.017453292f;
    return math::float4(degrees.x * k, degrees.y * k, degrees.z * k, 0);
}

// Leaves the limits alone unless the user modified them and the bone has both a node and an axes
// slot. The minimum and maximum are replaced for all three axes together.
void ApplyUserLimit(skeleton::Skeleton* skeleton, int node, const HumanBone* bone)
{
    if (bone == nullptr || !bone->m_Limit.m_Modified || node < 0)
        return;
    const int axes = skeleton->m_Node[node].m_AxesId;
    if (axes < 0)
        return;
    skeleton->m_AxesArray[axes].m_Limit.m_Min = LimitRadians(bone->m_Limit.m_Min);
    skeleton->m_AxesArray[axes].m_Limit.m_Max = LimitRadians(bone->m_Limit.m_Max);
}

// Reads hand without a null test, so BuildHuman calls it only for hands that have mapped fingers.
template <class Part>
void ApplyUserHandLimits(skeleton::Skeleton* skeleton, const hand::Hand* hand,
                         const HumanDescription& description)
{
    for (int b = 0; b < Part::GetBoneCount(); ++b)
        ApplyUserLimit(skeleton, hand->m_HandBoneIndex[b], FindHumanBone(description, Part::GetBoneName(b)));
}

// Maps body and fingers onto the list, selects the nodes the human needs, copies them into a
// smaller skeleton, then sets up axes, collider and user limits. Everything it creates comes from
// allocator. transforms and avatarSkeleton must use the same indices.
human::Human* BuildHuman(const NamedTransforms& transforms, const HumanDescription& description,
                         const skeleton::Skeleton* avatarSkeleton, const skeleton::SkeletonPose* global,
                         memory::Allocator& allocator)
{
    const int n = (int)transforms.size();
    std::vector<int> body, left, right;
    const int bodyCount = MapBones<HumanTrait::Body>(description, transforms, body);
    const int leftCount = MapBones<HumanTrait::LeftFinger>(description, transforms, left);
    const int rightCount = MapBones<HumanTrait::RightFinger>(description, transforms, right);
    // Body bone 0 is the hips, as in GetHipsNode. It stays -1 if no list entry plays them, and the
    // climb below then runs up to a node without a parent.
    int hips = -1;
    for (int k = 0; k < n; ++k)
        if (body[k] == 0)
            hips = k;

    // Every mapped node and its ancestors up to the hips.
    std::vector<bool> selected((size_t)n, false);
    int selectedCount = 0;
    for (int k = 0; k < n; ++k)
    {
        if (body[k] == -1 && left[k] == -1 && right[k] == -1)
            continue;
        for (int j = k; j != -1; j = avatarSkeleton->m_Node[j].m_ParentId)
        {
            // Climbs from different bones meet in shared ancestors, so a node is counted only the
            // first time; the count sizes the new skeleton.
            if (!selected[(size_t)j])
                ++selectedCount;
            selected[(size_t)j] = true;
            if (j == hips)
                break;
        }
    }

    // One node more than selected, for node 0. The axes total equals the number of mapped nodes as
    // long as no transform plays two bones, which IsValidHumanDescription rejects beforehand.
    skeleton::Skeleton* skeleton = skeleton::CreateSkeleton(
        (UInt32)selectedCount + 1, (UInt32)(bodyCount + leftCount + rightCount), allocator);
    // Node 0 stands for the node the hips hang under; hips without one in the list give 0, not the
    // ID of node -1.
    const int hipsParent = hips >= 0 ? avatarSkeleton->m_Node[hips].m_ParentId : -1;
    skeleton->m_ID[0] = hipsParent >= 0 ? avatarSkeleton->m_ID[hipsParent] : 0;
    skeleton->m_Node[0].m_ParentId = -1;
    skeleton->m_Node[0].m_AxesId = -1;
    // Real nodes start at 1. For a list of Root, Hips and Spine with the last two mapped, node 0
    // takes Root's ID, Hips becomes node 1 under node 0, and Spine becomes node 2 under node 1.
    int node = 1, axes = 0;
    for (int j = 0; j < n; ++j)
    {
        if (!selected[(size_t)j])
            continue;
        skeleton->m_ID[node] = avatarSkeleton->m_ID[j];
        const int parent = avatarSkeleton->m_Node[j].m_ParentId;
        // Only nodes already written are searched, which is enough because parents come first in
        // the list. The hips find node 0 here, since it carries their parent's ID.
        skeleton->m_Node[node].m_ParentId =
            parent >= 0 ? FindNodeBelow(skeleton, node, avatarSkeleton->m_ID[parent]) : -1;
        const bool mapped = body[j] != -1 || left[j] != -1 || right[j] != -1;
        // Axes slots are handed out in list order. Nodes selected only as links between bones get
        // -1, so they have no limits to set.
        skeleton->m_Node[node].m_AxesId = mapped ? axes++ : -1;
        ++node;
    }

    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(skeleton, allocator);
    skeleton::SkeletonPose* globalPose = skeleton::CreateSkeletonPose(skeleton, allocator);
    human::Human* human = human::CreateHuman(skeleton, pose, 0, skeleton->m_AxesCount, allocator);
    // A hand exists only if at least one of its fingers is mapped; the pointers and the flags
    // below are set from the same counts and must agree.
    hand::Hand* leftHand = leftCount > 0 ? hand::CreateHand(allocator) : nullptr;
    hand::Hand* rightHand = rightCount > 0 ? hand::CreateHand(allocator) : nullptr;
    human->m_LeftHand = leftHand;
    human->m_RightHand = rightHand;
    human->m_HasLeftHand = leftCount > 0;
    human->m_HasRightHand = rightCount > 0;
    for (int j = 0; j < n; ++j)
    {
        // List positions and human nodes are numbered differently, so the ID links them. The
        // result is used only for mapped entries, which are among the selected nodes.
        const int humanNode = skeleton::SkeletonFindNode(skeleton, avatarSkeleton->m_ID[j]);
        if (body[j] != -1)
            human->m_HumanBoneIndex[body[j]] = humanNode;
        if (leftHand != nullptr && left[j] != -1)
            leftHand->m_HandBoneIndex[left[j]] = humanNode;
        if (rightHand != nullptr && right[j] != -1)
            rightHand->m_HandBoneIndex[right[j]] = humanNode;
    }
    human->m_ArmTwist = description.m_ArmTwist;
    human->m_ForeArmTwist = description.m_ForeArmTwist;
    human->m_UpperLegTwist = description.m_UpperLegTwist;
    human->m_LegTwist = description.m_LegTwist;
    human->m_ArmStretch = description.m_ArmStretch;
    human->m_LegStretch = description.m_LegStretch;
    human->m_FeetSpacing = description.m_FeetSpacing;

    skeleton::SkeletonPoseCopy(avatarSkeleton, global, skeleton, globalPose);
    // Gives node 0 a default transform in place of whatever the copy left there. It has to follow
    // the copy and precede the set-up calls that take globalPose.
    globalPose->m_X[0] = math::xform();
    human::HumanAdjustMass(human);
    human::HumanSetupAxes(human, globalPose);
    human::HumanSetupCollider(human, globalPose);
    if (leftHand != nullptr)
        hand::HandSetupAxes(leftHand, globalPose, skeleton, true);
    if (rightHand != nullptr)
        hand::HandSetupAxes(rightHand, globalPose, skeleton, false);

    // User limits are written last, after the axes set-up, so nothing later in this function
    // replaces them.
    for (int b = 0; b < HumanTrait::Body::GetBoneCount(); ++b)
        ApplyUserLimit(skeleton, human->m_HumanBoneIndex[b],
                       FindHumanBone(description, HumanTrait::Body::GetBoneName(b)));
    if (human->m_HasLeftHand)
        ApplyUserHandLimits<HumanTrait::LeftFinger>(skeleton, leftHand, description);
    if (human->m_HasRightHand)
        ApplyUserHandLimits<HumanTrait::RightFinger>(skeleton, rightHand, description);
    return human;
}

// The chain from the root down to bone r.
skeleton::Skeleton* BuildRootMotionSkeleton(const skeleton::Skeleton* avatarSkeleton, int r,
                                            memory::Allocator& allocator)
{
    // Expects r to be a valid index: the climb marks r and its ancestors, and the marks are then
    // read in ascending order.
    std::vector<bool> selected(avatarSkeleton->m_Count, false);
    UInt32 count = 0;
    for (int j = r; j != -1; j = avatarSkeleton->m_Node[j].m_ParentId)
    {
        selected[(size_t)j] = true;
        ++count;
        if (j == 0)
            break;
    }
    skeleton::Skeleton* chain = skeleton::CreateSkeleton(count, 0, allocator);
    int l = 0;
    for (UInt32 j = 0; j < avatarSkeleton->m_Count; ++j)
    {
        if (!selected[j])
            continue;
        chain->m_ID[l] = avatarSkeleton->m_ID[j];
        // Ascending order puts each parent just before its child on a single chain. Marked nodes
        // 0, 2 and 5 become 0, 1 and 2, with parents -1, 0 and 1.
        chain->m_Node[l].m_ParentId = l - 1;
        ++l;
    }
    return chain;
}
} // namespace

// Paths start at the root of the whole hierarchy, not at transform, even when the walk begins
// further down. Results are appended to out, which is not cleared.
void AvatarBuilder::GetAllChildren(Transform& transform, NamedTransforms& out, const Names& names)
{
    OrvexStr path = CalculateTransformPath(transform, transform.GetRoot());
    GetAllChildren(transform, path, out, names);
}

// Adds a transform before going into its children, which gives the parent-first order that
// BuildHuman and BuildRootMotionSkeleton depend on. The list stores plain pointers, so the
// transforms must outlive it.
void AvatarBuilder::GetAllChildren(Transform& transform, OrvexStr& path, NamedTransforms& out,
                                   const Names& names)
{
    const char* name = NameOf(transform);
    if (names.empty() || Listed(names, name))
        out.push_back(NamedTransform{name, path, &transform});
    // Children are visited even when this transform's name is filtered out, so a listed transform
    // below an unlisted one is still found.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const size_t length = path.size();
        AppendTransformPath(path, NameOf(child));
        GetAllChildren(child, path, out, names);
        // One path buffer serves the whole walk; cutting it back to its old length removes the
        // child's name before the next sibling is appended.
        path.resize(length);
    }
}

void AvatarBuilder::GetAllParent(Transform& transform, NamedTransforms& out, const Names& names,
                                 bool includeSelf)
{
    GetAllParent(*transform.GetRoot(), transform, out, names, includeSelf);
}

// Recurses to the parent before adding itself, so the list runs from the highest ancestor down.
// top only sets where the paths begin; the climb ends at a transform without a parent. includeSelf
// affects just the starting transform, as ancestors are passed true.
void AvatarBuilder::GetAllParent(Transform& top, Transform& transform, NamedTransforms& out,
                                 const Names& names, bool includeSelf)
{
    if (Transform* parent = transform.GetParent())
        GetAllParent(top, *parent, out, names, true);
    const char* name = NameOf(transform);
    if (includeSelf && (names.empty() || Listed(names, name)))
        out.push_back(NamedTransform{name, CalculateTransformPath(transform, &top), &transform});
}

// Null means either that the description has no hips entry or that the transform it names is not
// in the list.
Transform* AvatarBuilder::GetHipsNode(const HumanDescription& description, const NamedTransforms& transforms)
{
    const HumanBone* hips = FindHumanBone(description, HumanTrait::Body::GetBoneName(0));
    const NamedTransform* named = hips != nullptr ? FindBone(transforms, hips->m_BoneName) : nullptr;
    return named != nullptr ? named->transform : nullptr;
}

Transform* AvatarBuilder::GetRootMotionNode(const HumanDescription& description,
                                            const NamedTransforms& transforms)
{
    const NamedTransform* named = FindBone(transforms, description.m_RootMotionBoneName);
    return named != nullptr ? named->transform : nullptr;
}

// bone indexes boneNames. An index out of range, a bone the description leaves out and a transform
// absent from the list all give null, so callers cannot tell these cases apart.
Transform* AvatarBuilder::GetTransform(int bone, const HumanDescription& description,
                                       const NamedTransforms& transforms, const Names& boneNames)
{
    if (bone < 0 || (size_t)bone >= boneNames.size())
        return nullptr;
    const HumanBone* human = FindHumanBone(description, boneNames[(size_t)bone]);
    const NamedTransform* named = human != nullptr ? FindBone(transforms, human->m_BoneName) : nullptr;
    return named != nullptr ? named->transform : nullptr;
}

// Looks at the description alone, without any transforms, so GenerateAvatarMap can run it before
// walking the hierarchy. error is written only on failure.
bool AvatarBuilder::IsValidHumanDescription(const HumanDescription& description, std::string& error)
{
    for (int b = 0; b < HumanTrait::Body::GetBoneCount(); ++b)
    {
        const std::string name = HumanTrait::Body::GetBoneName(b);
        if (HumanTrait::RequiredBone(b) && FindHumanBone(description, name) == nullptr)
        {
            error = Format("Required human bone '%s' not found", name.c_str());
            return false;
        }
    }
    // The same humanoid bone twice, then the same transform twice; the first pair found is said.
    const std::vector<HumanBone>& bones = description.m_Human;
    // Pointers to members let one loop make both checks: same is the field that must not repeat,
    // other the field the message adds for the two entries.
    struct Duplicate
    {
        OrvexStr HumanBone::*same;
        OrvexStr HumanBone::*other;
        const char* format;
    };
    const Duplicate duplicates[] = {
        {&HumanBone::m_HumanName, &HumanBone::m_BoneName,
         "Found duplicate human bone '%s' with transform '%s' and '%s'"},
        {&HumanBone::m_BoneName, &HumanBone::m_HumanName,
         "Found duplicate transform '%s' for human bone '%s' and '%s'"},
    };
    for (const Duplicate& d : duplicates)
        for (size_t i = 0; i < bones.size(); ++i)
        {
            // Bones left without a transform are not used as the first of a pair; otherwise two
            // unassigned bones would count as sharing the empty name.
            if (bones[i].m_BoneName.empty())
                continue;
            for (size_t j = i + 1; j < bones.size(); ++j)
                if (bones[j].*d.same == bones[i].*d.same)
                {
                    // The later entry is named first: Hips on A followed by Hips on B reports
                    // transforms 'B' and 'A'.
                    error = Format(d.format, (bones[i].*d.same).c_str(), (bones[j].*d.other).c_str(),
                                   (bones[i].*d.other).c_str());
                    return false;
                }
        }
    return true;
}

// Checks the description against the transforms in three steps: required bones are present, the
// hips have a listed parent, and the bones are nested in the right order. It stops at the first
// failure.
bool AvatarBuilder::IsValidHuman(const HumanDescription& description, const NamedTransforms& transforms,
                                 std::string& error)
{
    for (int b = 0; b < HumanTrait::Body::GetBoneCount(); ++b)
    {
        if (!HumanTrait::RequiredBone(b))
            continue;
        const std::string name = HumanTrait::Body::GetBoneName(b);
        const HumanBone* bone = FindHumanBone(description, name);
        if (bone == nullptr)
        {
            error = Format("Required human bone '%s' not found", name.c_str());
            return false;
        }
        if (FindBone(transforms, bone->m_BoneName) == nullptr)
        {
            error = Format("Transform '%s' for human bone '%s' not found", bone->m_BoneName.c_str(),
                           name.c_str());
            return false;
        }
    }

    const Names boneNames = HumanTrait::GetBoneName();
    Transform* hips = GetTransform(0, description, transforms, boneNames);
    Transform* parent = hips != nullptr ? hips->GetParent() : nullptr;
    // The hips cannot be the top of the hierarchy, and their parent must be listed, because
    // BuildHuman gives node 0 the ID of that parent.
    if (hips != nullptr && parent == nullptr)
    {
        error = Format("Hips bone '%s' must have a parent", NameOf(*hips));
        return false;
    }
    if (parent != nullptr && FindBone(transforms, NameOf(*parent)) == nullptr)
    {
        error = Format("Hips bone parent '%s' must be included in the HumanDescription Skeleton",
                       NameOf(*parent));
        return false;
    }

    for (int i = 0; i < HumanTrait::kBoneCount; ++i)
    {
        Transform* transform = GetTransform(i, description, transforms, boneNames);
        if (transform == nullptr)
            continue;
        int ancestor = HumanTrait::GetParent(i);
        // Optional bones may be unmapped, so the check climbs to the nearest required ancestor. If
        // B is optional between A and C, C is tested against A.
        while (ancestor != -1 && !HumanTrait::RequiredBone(ancestor))
            ancestor = HumanTrait::GetParent(ancestor);
        if (ancestor == -1)
            continue;
        Transform* above = GetTransform(ancestor, description, transforms, boneNames);
        // The test also accepts the same transform for both bones; sharing one is a matter for the
        // duplicate check in IsValidHumanDescription.
        if (above != nullptr && !IsChildOrSameTransform(*transform, *above))
        {
            error = Format("Transform '%s' is not an ancestor of '%s'", NameOf(*above), NameOf(*transform));
            return false;
        }
    }
    return true;
}

std::string AvatarBuilder::GenerateAvatarMap(const Orvex::GameObject& root, NamedTransforms& out,
                                             const HumanDescription& description, AvatarType type,
                                             bool useSkeletonNames)
{
    std::string error;
    if (type == kHumanoid && !IsValidHumanDescription(description, error))
        return error;
    Transform* transform = root.QueryComponentTransform();
    if (transform == nullptr)
        return Format("'%s' has no Transform", root.GetName());

    // The first walk takes every transform, so a missing hips or root motion bone is reported
    // against the full hierarchy, before the skeleton names narrow it.
    NamedTransforms all;
    GetAllChildren(*transform, all, Names());
    if (type == kHumanoid && GetHipsNode(description, all) == nullptr)
    {
        const HumanBone* hips = FindHumanBone(description, HumanTrait::Body::GetBoneName(0));
        return Format("Transform '%s' for human bone '%s' not found",
                      hips != nullptr ? hips->m_BoneName.c_str() : "",
                      HumanTrait::Body::GetBoneName(0).c_str());
    }
    if (type == kGeneric && !description.m_RootMotionBoneName.empty() &&
        GetRootMotionNode(description, all) == nullptr)
        return Format("Cannot find root motion transform '%s'", description.m_RootMotionBoneName.c_str());

    // Stays empty when skeleton names are not used or the description lists none, and an empty
    // filter takes every transform.
    Names names;
    if (useSkeletonNames)
        for (const SkeletonBone& bone : description.m_Skeleton)
            names.push_back(bone.m_Name.c_str()); // up to its first NUL
    GetAllChildren(*transform, out, names);
    // Runs on the filtered list, so a required bone that exists in the hierarchy but not among the
    // skeleton names fails here. out is already filled by then.
    if (type == kHumanoid && !IsValidHuman(description, out, error))
        return error;
    return std::string();
}

// The avatar is touched only by SetAsset at the end, so an error from GenerateAvatarMap leaves it
// as it was.
std::string AvatarBuilder::BuildAvatar(Avatar& avatar, const Orvex::GameObject& root,
                                       const HumanDescription& description, Options options)
{
    NamedTransforms transforms;
    const std::string error =
        GenerateAvatarMap(root, transforms, description, options.avatarType, options.useSkeletonNames);
    if (!error.empty())
        return Format("AvatarBuilder '%s': %s", root.GetName(), error.c_str());

    memory::ChainedAllocator allocator(30720);
    TOSVector tos;
    const int n = (int)transforms.size();

    skeleton::Skeleton* avatarSkeleton = skeleton::CreateSkeleton((UInt32)n, 0, allocator);
    for (int j = 0; j < n; ++j)
    {
        // Parents are matched by pointer, so equal names do no harm here. A transform whose parent
        // was filtered out gets -1 and becomes a root of the skeleton.
        Transform* parent = transforms[(size_t)j].transform->GetParent();
        int parentIndex = -1;
        for (int k = 0; k < n && parent != nullptr; ++k)
            if (transforms[(size_t)k].transform == parent)
            {
                parentIndex = k;
                break;
            }
        avatarSkeleton->m_Node[j].m_ParentId = parentIndex;
        avatarSkeleton->m_ID[j] = ProccessString(tos, transforms[(size_t)j].path);
    }

    skeleton::SkeletonPose* local = skeleton::CreateSkeletonPose(avatarSkeleton, allocator);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose(avatarSkeleton, allocator);
    UInt32* nameIDs = n > 0 ? (UInt32*)allocator.Allocate((size_t)n * sizeof(UInt32), 4) : nullptr;
    for (int j = 0; j < n; ++j)
    {
        const OrvexStr& path = transforms[(size_t)j].path;
        const size_t slash = path.rfind('/');
        // The skeleton's IDs are made from whole paths, these from the last segment alone: for
        // "A/B/C" the hash is that of "C".
        nameIDs[j] = Crc(slash == OrvexStr::npos ? path : path.substr(slash + 1));
    }
    // Order decides which pose wins: transforms are read first if asked for, then the
    // description's skeleton entries overwrite the bones they name.
    if (options.readTransform)
        ReadFromLocalTransformToSkeletonPose(local, transforms);
    const std::vector<SkeletonBone>& bones = description.m_Skeleton;
    if (n > 0 && !bones.empty())
    {
        // The first skeleton entry may only set the first transform, and later entries never reach
        // it, even if they share its name.
        if (bones[0].m_Name == transforms[0].name)
            local->m_X[0] = BoneXform(bones[0]);
        for (size_t k = 1; k < bones.size(); ++k)
        {
            const int index = GetIndexFromBoneName(transforms.begin() + 1, transforms.end(), bones[k].m_Name);
            // The search began at the second transform, so a result of 2 means list position 3.
            if (index != -1)
                local->m_X[index + 1] = BoneXform(bones[k]);
        }
    }
    // Must follow the last change to local, since both BuildHuman and the root motion transform
    // read global.
    skeleton::SkeletonPoseComputeGlobal(avatarSkeleton, local, global);
    skeleton::SkeletonPose* defaultPose = skeleton::CreateSkeletonPose(avatarSkeleton, allocator);
    // The default pose is taken from the transforms as they are now, whatever readTransform says,
    // so it can differ from local.
    ReadFromLocalTransformToSkeletonPose(defaultPose, transforms);

    math::xform rootMotionX;
    human::Human* human = nullptr;
    skeleton::Skeleton* rootMotionSkeleton = nullptr;
    int rootMotionIndex = -1;
    if (options.avatarType == kHumanoid)
        human = BuildHuman(transforms, description, avatarSkeleton, global, allocator);
    else
    {
        const int r =
            GetIndexFromBoneName(transforms.begin(), transforms.end(), description.m_RootMotionBoneName);
        // r is -1 if the root motion bone was filtered out of the list, even though
        // GenerateAvatarMap found it in the hierarchy. The avatar is then built without a root
        // motion skeleton.
        if (r != -1)
        {
            rootMotionX = global->m_X[r];
            rootMotionSkeleton = BuildRootMotionSkeleton(avatarSkeleton, r, allocator);
            rootMotionIndex = r;
        }
    }

    animation::AvatarConstant* constant =
        animation::CreateAvatarConstant(avatarSkeleton, local, defaultPose, human, rootMotionSkeleton,
                                        rootMotionIndex, rootMotionX, allocator);
    constant->m_SkeletonNameIDCount = (UInt32)n;
    constant->m_SkeletonNameIDArray = nameIDs;
    // The constant and what was built for it come from the local allocator, so this call belongs
    // before the function returns.
    avatar.SetAsset(constant, tos);
    return std::string();
}

// Makes one forward pass and returns whether anything went. With A over B over C, none of them
// human, the first pass removes only C, because A and B still have listed children when they are
// reached. Repeating until it returns false strips the whole branch.
bool AvatarBuilder::RemoveAllNoneHumanLeaf(NamedTransforms& transforms, const HumanDescription& description)
{
    bool removed = false;
    for (size_t i = 0; i < transforms.size();)
    {
        Transform& transform = *transforms[i].transform;
        bool leaf = true;
        // A leaf here has no child whose name is in the list; children that are not listed do not
        // count.
        for (int c = 0; c < transform.GetChildrenCount() && leaf; ++c)
            leaf = FindBone(transforms, NameOf(transform.GetChild(c))) == nullptr;
        bool human = false;
        for (const HumanBone& bone : description.m_Human)
            human = human || bone.m_BoneName == NameOf(transform);
        if (leaf && !human)
        {
            // The index stays put after an erase, because the next entry has moved into this
            // position.
            transforms.erase(transforms.begin() + (std::ptrdiff_t)i);
            removed = true;
        }
        else
            ++i;
    }
    return removed;
}

void AvatarBuilder::ReadFromLocalTransformToSkeletonPose(skeleton::SkeletonPose* pose,
                                                         const NamedTransforms& transforms)
{
    // Pairs entries by position and stops at the shorter of the two, so the list must have the
    // order the skeleton was built from.
    for (size_t j = 0; j < transforms.size() && j < pose->m_Count; ++j)
        pose->m_X[j] = LocalXform(*transforms[j].transform);
}

// Compares the current local positions with the human's stored pose; rotations and scales play no
// part. It goes through all nodes from the starting one and appends a line for each mismatch,
// leaving earlier text in report. A constant without a human skeleton counts as a match.
bool AvatarBuilder::TPoseMatch(const animation::AvatarConstant& constant, const NamedTransforms& transforms,
                               std::string& report)
{
    const human::Human* human = constant.m_Human.Get();
    if (human == nullptr || human->m_Skeleton.IsNull() || human->m_Skeleton->m_Count == 0)
        return true;
    const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    const skeleton::Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    memory::KinetraAllocator allocator(kMemTempAlloc);
    skeleton::SkeletonPose* current = skeleton::CreateSkeletonPose(avatarSkeleton, allocator);
    ReadFromLocalTransformToSkeletonPose(current, transforms);
    skeleton::SkeletonPose* mapped = skeleton::CreateSkeletonPose(humanSkeleton, allocator);
    // Brings the current pose into the human skeleton's numbering, so that index i means the same
    // node on both sides below.
    skeleton::SkeletonPoseCopy(avatarSkeleton, current, humanSkeleton, mapped);

    bool matches = true;
    const int first = human->m_HumanBoneIndex[human::kLeftUpperLeg];
    // Nodes before the left upper leg are not compared; if that bone has no node, the comparison
    // starts at 0.
    for (int i = first < 0 ? 0 : first; i < (int)humanSkeleton->m_Count; ++i)
    {
        const math::float4& a = human->m_SkeletonPose->m_X[i].t;
        const math::float4& b = mapped->m_X[i].t;
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        // The distance is divided by the human's scale before the limit of 1 applies. An offset of
        // 0.002 gives 2 at scale 1 and is reported, but 0.5 at scale 4 and passes.
        const float error = std::sqrt(dx * dx + dy * dy + dz * dz) / human->m_Scale * 1000.0f;
        if (error > 1.0f)
        {
            // Leads from the human node back to a list position to find a name. A node without a
            // usable entry is still reported, with an empty name.
            const int entry =
                (UInt32)i < constant.m_HumanSkeletonIndexCount ? constant.m_HumanSkeletonIndexArray[i] : -1;
            const char* name =
                entry >= 0 && (size_t)entry < transforms.size() ? transforms[(size_t)entry].name.c_str() : "";
            report += Format("'%s' : position error = %f mm\n", name, error);
            matches = false;
        }
    }
    skeleton::DestroySkeletonPose(mapped, allocator);
    skeleton::DestroySkeletonPose(current, allocator);
    return matches;
}
