// The skeleton pose an optimized Animator keeps instead of Transforms, and turning a character's
// skeleton Transforms into that form and back.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/TransformPathHash.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ks = kinetra::skeleton;

// Returns the evaluated pose when the avatar memory marks it ready, and otherwise builds one from
// the avatar's default pose. Only the built pose is also stored in *temporary, and the caller has
// to hand that to FreeGlobalSpaceSkeletonPose. A null return means there was no pose output or no
// avatar data to build from.
const ks::SkeletonPose* Animator::GetGlobalSpaceSkeletonPose(ks::SkeletonPose** temporary) const
{
    *temporary = nullptr;
    const KinetraDataSet& set = m_EvaluationDataSet;
    if (set.m_AvatarOutput == nullptr || set.m_AvatarOutput->m_SkeletonPoseOutput == nullptr)
        return nullptr;
    if (set.m_AvatarMemory != nullptr && set.m_AvatarMemory->m_SkeletonPoseOutputReady)
        return set.m_AvatarOutput->m_SkeletonPoseOutput;
    const kinetra::animation::AvatarConstant* avatar = set.m_AvatarConstant;
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull() || avatar->m_DefaultPose.IsNull() ||
        set.m_AvatarMemory == nullptr)
        return nullptr;
    kinetra::memory::KinetraAllocator allocator(kMemTempAlloc);
    ks::SkeletonPose* pose = ks::CreateSkeletonPose(avatar->m_AvatarSkeleton.Get(), allocator);
    if (pose == nullptr)
        return nullptr;
    const ks::SkeletonPose& defaults = *avatar->m_DefaultPose;
    // The two poses may differ in length, so only the nodes both have are copied.
    const UInt32 count = std::min(pose->m_Count, defaults.m_Count);
    for (UInt32 i = 0; i < count; ++i)
        pose->m_X[i] = defaults.m_X[i];
    // Node 0 takes the avatar's current transform instead of its default, and must do so before
    // the global pass, which carries it down to the other nodes.
    if (pose->m_Count > 0)
        pose->m_X[0] = set.m_AvatarMemory->m_AvatarX;
    // The pose is both input and output here, so its local transforms are replaced by global ones.
    ks::SkeletonPoseComputeGlobal(avatar->m_AvatarSkeleton.Get(), pose, pose);
    *temporary = pose;
    return pose;
}

// Accepts null, so a caller can pass on whatever GetGlobalSpaceSkeletonPose left in *temporary.
// The allocator label has to match the one used there.
void Animator::FreeGlobalSpaceSkeletonPose(ks::SkeletonPose* temporary)
{
    if (temporary == nullptr)
        return;
    kinetra::memory::KinetraAllocator allocator(kMemTempAlloc);
    ks::DestroySkeletonPose(temporary, allocator);
}

namespace
{
bool IsSkeletonNodeID(const ks::Skeleton& skeleton, UInt32 id)
{
    for (UInt32 i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return true;
    return false;
}

// Every topmost Transform below the root whose path is no node of the skeleton.
void GetNonSkeletonTransformsRecursive(const ks::Skeleton& skeleton, Transform& root, Transform& transform,
                                       std::vector<Transform*>& found)
{
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // Node IDs are compared with the CRC32 of the path relative to the root, so the result
        // depends on the hierarchy still having its original shape.
        const std::string path = CalculateTransformPath(child, &root);
        if (!IsSkeletonNodeID(skeleton, kinetra::crc32(path.data(), path.size())))
            found.push_back(&child);
        else
            GetNonSkeletonTransformsRecursive(skeleton, root, child, found);
    }
}

// Moves the descendants of transform directly below root, keeping their world pose. For
// root/Hips/Spine/Head, called with Hips, Spine moves first and then Head, which leaves three
// siblings. A child listed in nonSkeleton is skipped together with everything below it.
void FlattenSkeletonTransformHierarchyRecurse(const std::vector<Transform*>& nonSkeleton, Transform& root,
                                              Transform& transform)
{
    // SetParent changes the child list, so the loop runs over a copy taken beforehand.
    std::vector<Transform*> children;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        children.push_back(&transform.GetChild(i));
    for (Transform* child : children)
    {
        if (std::find(nonSkeleton.begin(), nonSkeleton.end(), child) != nonSkeleton.end())
            continue;
        child->SetParent(&root, kParentKeepWorldPose);
        FlattenSkeletonTransformHierarchyRecurse(nonSkeleton, root, *child);
    }
}

// Lists a parent before its children, with the starting transform at index 0.
// RemoveUnnecessaryTransforms relies on this order.
void CollectTransforms(Transform& transform, std::vector<Transform*>& list)
{
    list.push_back(&transform);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectTransforms(transform.GetChild(i), list);
}

void CollectSkinnedMeshRenderers(Transform& transform, std::vector<SkinnedMeshRenderer*>& list)
{
    Orvex::GameObject& go = transform.GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(go.GetComponentPtrAtIndex(i)))
            list.push_back(renderer);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectSkinnedMeshRenderers(transform.GetChild(i), list);
}

// Gives null for instance ID 0 and for an object that is not a Transform.
Transform* ResolveTransform(PPtr<Transform> reference)
{
    const int id = reference.GetInstanceID();
    return id != 0 ? dynamic_cast<Transform*>(static_cast<Object*>(PPtr<Object>(id))) : nullptr;
}
} // namespace

// Marks what has to stay, extends the marks to all ancestors, then destroys the rest. The top
// transform is kept in every case.
void RemoveUnnecessaryTransforms(Orvex::GameObject& go, const std::string* keepPaths, size_t count, bool keepSkinnedBones)
{
    Transform& top = *go.QueryComponentTransform();
    std::vector<Transform*> list;
    CollectTransforms(top, list);
    std::vector<bool> kept(list.size(), false);
    // A pointer that is not in the list, null included, marks nothing, so an unresolved path or a
    // bone outside this hierarchy is ignored.
    const auto keep = [&](const Transform* t) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == t)
                kept[i] = true;
    };
    // The Transform itself counts as one component, so more than one means the object carries
    // something else.
    for (size_t i = 0; i < list.size(); ++i)
        kept[i] = list[i]->GetGameObject().GetComponentCount() > 1;
    for (size_t k = 0; k < count; ++k)
        keep(FindRelativeTransformWithPath(top, keepPaths[k].c_str(), false));
    if (keepSkinnedBones)
    {
        std::vector<SkinnedMeshRenderer*> renderers;
        CollectSkinnedMeshRenderers(top, renderers);
        for (SkinnedMeshRenderer* renderer : renderers)
            for (const PPtr<Transform>& bone : renderer->GetBones())
                keep(ResolveTransform(bone));
    }
    kept[0] = true;
    // Going backwards reaches each child before its parent, so one pass marks the whole chain.
    // With top, A, B, C at 0 to 3 and only C kept, step 3 marks B, step 2 marks A and step 1 marks
    // top.
    for (size_t i = list.size(); i-- > 1;)
        if (kept[i])
            keep(list[i]->GetParent());
    // Children are destroyed before their parents. The other way round, a parent would take its
    // children with it and leave dangling pointers in the list.
    for (size_t i = list.size(); i-- > 1;)
        if (!kept[i])
            DestroyObjectHighLevel(&list[i]->GetGameObject());
}

void OptimizeTransformHierarchy(Orvex::GameObject& go, const std::string* exposedPaths, size_t count)
{
    Animator* animator = go.QueryComponent<Animator>();
    if (animator == nullptr || !animator->IsOptimizable() || !animator->GetHasTransformHierarchy())
        return;
    const Avatar* avatar = animator->GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return;
    Transform& root = animator->GetAvatarRoot();
    std::vector<SkinnedMeshRenderer*> renderers;
    CollectSkinnedMeshRenderers(root, renderers);
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        // The renderer takes the root bone's place: its matrices come relative to that bone.
        if (Transform* rootBone = ResolveTransform(renderer->GetRootBone()))
            renderer->GetGameObject().QueryComponentTransform()->SetPositionAndRotation(rootBone->GetPosition(),
                                                                                        rootBone->GetRotation());
        // The bone references are cleared before the transforms behind them are removed.
        renderer->SetRootBone(PPtr<Transform>());
        renderer->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
    }
    std::vector<Transform*> nonSkeleton;
    // This has to run before flattening: once Hips/Spine has become Spine, its path hash no longer
    // matches the node ID.
    GetNonSkeletonTransformsRecursive(*constant->m_AvatarSkeleton, root, root, nonSkeleton);
    std::vector<Transform*> children;
    for (int i = 0; i < root.GetChildrenCount(); ++i)
        children.push_back(&root.GetChild(i));
    for (Transform* child : children)
        FlattenSkeletonTransformHierarchyRecurse(nonSkeleton, root, *child);
    std::vector<std::string> keep;
    // Flattened bones sit directly below the avatar root, so only the last part of an exposed path
    // still finds them: Hips/Spine/Head becomes Head.
    for (size_t i = 0; i < count; ++i)
        keep.push_back(GetLastPathNameComponent(exposedPaths[i]));
    RemoveUnnecessaryTransforms(go, keep.data(), keep.size(), false);
    animator->SetHasTransformHierarchy(false);
}

// Rebuilds the skeleton's transforms from the avatar's paths and default pose, then reconnects the
// skinned renderers through the name hashes in their meshes. Does nothing while the Animator still
// has its transform hierarchy.
void DeoptimizeTransformHierarchy(Orvex::GameObject& go)
{
    Animator* animator = go.QueryComponent<Animator>();
    if (animator == nullptr || !animator->IsOptimizable() || animator->GetHasTransformHierarchy())
        return;
    const Avatar* avatar = animator->GetAvatar();
    const kinetra::animation::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_DefaultPose.IsNull())
        return;
    Transform& root = animator->GetAvatarRoot();
    const ks::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    const ks::SkeletonPose& defaults = *constant->m_DefaultPose;
    // A node whose ID has no entry in the table keeps an empty path, which transformOfNode
    // resolves to the avatar root.
    std::vector<std::string> paths(skeleton.m_Count);
    for (UInt32 i = 0; i < skeleton.m_Count; ++i)
    {
        const auto found = avatar->GetTOS().find(skeleton.m_ID[i]);
        if (found != avatar->GetTOS().end())
            paths[i] = found->second;
    }
    // Node 0 stands for the avatar root, so creation starts at 1. A parent node has to come before
    // its children, because a parent path that is not found yet puts the child below the root.
    for (UInt32 i = 1; i < skeleton.m_Count; ++i)
    {
        const std::string name = GetLastPathNameComponent(paths[i]);
        // A transform of that name that still exists is reused along with its components, and only
        // the others are created.
        Transform* t = FindTransformWithName(&root, name.c_str());
        if (t == nullptr)
            t = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr).QueryComponentTransform();
        // For Hips/Spine/Head the last slash is at 10, so the parent path is Hips/Spine. A path
        // without a slash goes below the root.
        const size_t slash = paths[i].rfind('/');
        Transform* parent = &root;
        if (slash != std::string::npos)
            if (Transform* found = FindRelativeTransformWithPath(root, paths[i].substr(0, slash).c_str(), false))
                parent = found;
        t->SetParent(parent, kParentKeepWorldPose);
        // The default pose is local, so it is applied after parenting. Nodes beyond the default
        // pose keep the world pose they had.
        if (i < defaults.m_Count)
        {
            const math::xform& x = defaults.m_X[i];
            t->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
            t->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
            t->SetLocalScale(Vector3f(x.s.x, x.s.y, x.s.z));
        }
    }
    // Usable only after the loop above, since it looks paths up in the rebuilt hierarchy. An ID
    // that is no skeleton node gives null.
    const auto transformOfNode = [&](UInt32 id) -> Transform* {
        for (UInt32 i = 0; i < skeleton.m_Count; ++i)
            if (skeleton.m_ID[i] == id)
                return paths[i].empty() ? &root : FindRelativeTransformWithPath(root, paths[i].c_str(), false);
        return nullptr;
    };
    std::vector<SkinnedMeshRenderer*> renderers;
    CollectSkinnedMeshRenderers(root, renderers);
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        const Mesh* mesh = renderer->GetMesh();
        if (mesh == nullptr)
            continue;
        // A hash of 0 leaves the renderer's root bone as it is.
        if (mesh->m_RootBoneNameHash != 0)
        {
            Transform* rootBone = transformOfNode(mesh->m_RootBoneNameHash);
            if (rootBone != renderer->GetGameObject().QueryComponentTransform())
                renderer->SetRootBone(PPtr<Transform>(rootBone));
        }
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        // Each hash adds one entry, null if unresolved, so bone indices stay in step with the
        // mesh's hash list.
        for (UInt32 hash : mesh->m_BoneNameHashes)
            bones.push_back(PPtr<Transform>(transformOfNode(hash)));
        renderer->SetBones(bones);
    }
    animator->SetHasTransformHierarchy(true);
}
