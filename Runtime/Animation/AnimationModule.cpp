/*
 * Connects the animation code to the engine: it registers classes and script bindings, installs
 * the IAnimation service and supplies the job that computes skin matrices for an Animator.
 * InstallAnimationModule hands the module manager four callbacks, for classes, script bindings,
 * start and cleanup. Start publishes the skinning function and the service through global hooks,
 * and cleanup withdraws both. The service turns bone path hashes into skeleton indices, and the
 * skinning job uses such indices to pick bones out of the animated pose.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include <new>
#include <vector>

// The module's classes, in registration order; those built later keep their stand-in rows.
void RegisterClass_Animation();
void RegisterClass_AnimationClip();
void RegisterClass_RuntimeAnimatorController();
void RegisterClass_AnimatorController();
void RegisterClass_Avatar();
void RegisterClass_Motion();
void RegisterClass_AnimatorOverrideController();

namespace
{
class KinetraAnimation : public IAnimation
{
  public:
    bool PathHashesToIndices(Orvex::Component& component, const uint32_t* pathHashes, size_t count,
                             uint16_t* outIndices) override
    {
        // The cast is unchecked, so the component passed in must be an Animator.
        Animator& animator = static_cast<Animator&>(component);
        // With a transform hierarchy present the answer is false before any lookup, and outIndices
        // stays untouched.
        if (animator.GetHasTransformHierarchy())
            return false;
        const kinetra::animation::AvatarConstant* constant = animator.GetAvatarConstant();
        const Avatar* avatar = animator.GetAvatar();
        // Name and ID only label the error message. A missing Avatar gives null and 0, and the
        // lookup still depends on the constant alone.
        return PathHashesToSkeletonIndices(constant, avatar != nullptr ? avatar->GetName() : nullptr,
                                           avatar != nullptr ? avatar->GetInstanceID() : 0, pathHashes, count,
                                           outIndices);
    }
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider) override
    {
        // Without a cache the registration is dropped silently, so the cache has to exist before
        // providers register.
        if (GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache())
            cache->RegisterIAnimationBinding(classID, customType, provider);
    }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvex::Component* animator) override
    {
        // This is the Animator's own fence, returned by reference, so what the caller stores in it
        // is seen by other users of that Animator.
        return static_cast<Animator*>(animator)->GetFence();
    }
};
} // namespace

bool PathHashesToSkeletonIndices(const kinetra::animation::AvatarConstant* constant, const char* avatarName,
                                 int avatarInstanceID, const UInt32* pathHashes, size_t count,
                                 UInt16* outIndices)
{
    // The order of these checks matters: a missing skeleton fails even for zero hashes, while zero
    // hashes succeed even with null arrays.
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return false;
    if (count == 0)
        return true;
    if (outIndices == nullptr || pathHashes == nullptr)
        return false;
    const kinetra::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    for (size_t i = 0; i < count; ++i)
    {
        const int index = kinetra::skeleton::SkeletonFindNode(skeleton, pathHashes[i]);
        // The index is stored before it is tested. If the second of three hashes is unknown, slot
        // 0 is valid, slot 1 holds 65535 and slot 2 is untouched, so on false the whole array must
        // be ignored.
        outIndices[i] = (UInt16)index;
        if (index == -1)
        {
            DebugStringToFile(
                Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if "
                       "the Avatar is generated in optimized mode, or if the Avatar is valid for the "
                       "attached SkinnedMeshRenderer.",
                       avatarName != nullptr ? avatarName : "NULL"),
                0, "", __LINE__, kLogModeError, avatarInstanceID);
            return false;
        }
    }
    return true;
}

// Fills output[i] with rootInverse * bone * bindPose, which takes a mesh vertex into the root
// bone's space. The job owns its task: it gives back the mesh reference and frees the task at the
// end, so the caller must not use the task afterwards.
void DoCalculateAnimatorSkinMatrices(void* userData)
{
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(userData);
    Animator& animator = *static_cast<Animator*>(task->animator);
    kinetra::skeleton::SkeletonPose* temporary = nullptr;
    const kinetra::skeleton::SkeletonPose* pose = animator.GetGlobalSpaceSkeletonPose(&temporary);
    // The root bone's inverse position and rotation (unit scale).
    Matrix4x4f rootInverse;
    rootInverse.SetIdentity();
    // Without a pose the bones become identity, and the bind pose step below still runs, so the
    // mesh and task are released on this path too.
    if (pose == nullptr)
    {
        ErrorString("no animated pose. thread failure.");
        for (int i = 0; i < task->boneCount; ++i)
            task->output[i].SetIdentity();
    }
    else
    {
        const math::xform* nodes = pose->m_X.Get();
        // A root index outside the pose, such as -1, leaves rootInverse as identity, and the
        // results stay in the pose's own space.
        if (task->rootIndex >= 0 && (UInt32)task->rootIndex < pose->m_Count)
        {
            const math::float4 q = math::quatNormalize(math::quatConj(nodes[task->rootIndex].q));
            // The inverse of a rotation and translation is the conjugate rotation applied to the
            // negated translation. A root at (1, 2, 0) turned 90 degrees about z gives (-2, 1, 0),
            // which brings the root back to the origin.
            const math::float4 t = math::quatMulVec(q, -nodes[task->rootIndex].t);
            rootInverse.SetTRS(Vector3f(t.x, t.y, t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f(1, 1, 1));
        }
        for (int i = 0; i < task->boneCount; ++i)
        {
            // An index outside the skeleton (from a mismatched mesh) names no node.
            const UInt32 node = task->skeletonIndices[i];
            if (node >= pose->m_Count)
            {
                task->output[i].SetIdentity();
                continue;
            }
            const math::xform& x = nodes[node];
            const math::float4 q = math::quatNormalize(x.q);
            task->output[i].SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w),
                                   Vector3f(x.s.x, x.s.y, x.s.z));
        }
    }
    // The bone matrices are already copied to the output, so nothing reads the pose after this.
    animator.FreeGlobalSpaceSkeletonPose(temporary);
    if (SharedMeshData* mesh = task->sharedMeshData)
    {
        const dynamic_array<Matrix4x4f>& bindPoses = mesh->m_Skin.m_BindPose;
        // Fewer bind poses than bones would be read past: the matrices stay global then.
        if (bindPoses.size() >= (size_t)task->boneCount)
            for (int i = 0; i < task->boneCount; ++i)
            {
                // output[i] is both a factor and the destination, so the first product goes into a
                // separate matrix.
                Matrix4x4f global;
                MultiplyMatrices4x4REF(&rootInverse, &task->output[i], &global);
                MultiplyMatrices4x4REF(&global, &bindPoses[(size_t)i], &task->output[i]);
            }
        // Released only after the last read of bindPoses, which lives inside the mesh data.
        mesh->Release();
    }
    ORVEX_FREE(kMemTempJobAlloc, task);
}

void RegisterModuleClasses_Animation(ClassRegistrationContext&)
{
    RegisterClass_Animation();
    RegisterClass_AnimationClip();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_AnimatorController();
    RegisterClass_Animator();
    RegisterClass_Avatar();
    RegisterClass_Motion();
    RegisterClass_AnimatorOverrideController();
}

void RegisterModuleICalls_Animation()
{
    ExportRuntimeAnimatorControllerBindings();
    ExportAnimatorBindings();
    ExportAnimatorControllerParameterBindings();
    ExportAnimations();
    ExportAvatarBuilderBindings();
    ExportAvatar();
    ExportAnimatorOverrideControllerBindings();
    ExportAnimatorUtilityBindings();
}

void InitializeModule_Animation()
{
    gCalculateAnimatorSkinMatricesFunc = DoCalculateAnimatorSkinMatrices;
    // Providers register through the service, so the cache exists before it is installed.
    InitializeGenericAnimationBindingCache();
    // Built by placement new in labelled memory, so CleanupModule_Animation must call the
    // destructor itself and free under the same label; a plain delete would not match.
    void* memory = ORVEX_MALLOC_ALIGNED(kMemAnimation, sizeof(KinetraAnimation), 16);
    SetIAnimation(new (memory) KinetraAnimation());
}

void CleanupModule_Animation()
{
    gCalculateAnimatorSkinMatricesFunc = nullptr;
    if (IAnimation* animation = GetIAnimation())
    {
        animation->~IAnimation();
        ORVEX_FREE(kMemAnimation, animation);
    }
    SetIAnimation(nullptr);
}

void RegisterModule_Animation()
{
    ModuleManager& manager = ModuleManager::Get();
    manager.m_ModuleRegisterClasses.Register(RegisterModuleClasses_Animation);
    manager.m_ModuleRegisterICalls.Register(RegisterModuleICalls_Animation);
    manager.m_ModuleInitialize.Register(InitializeModule_Animation);
    manager.m_ModuleCleanup.Register(CleanupModule_Animation);
}

void InstallLegacyAnimationBindings();

void InstallAnimationModule()
{
    InstallLegacyAnimationBindings();
    // The slot serves a manager that has yet to load. The direct call below repeats the four
    // functions listed in RegisterModule_Animation, so the two lists must change together.
    g_AnimationModuleRegistration = RegisterModule_Animation;
    if (ModuleManager::Get().IsLoaded())
        ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_Animation,
                                                RegisterModuleICalls_Animation, InitializeModule_Animation,
                                                CleanupModule_Animation);
}
