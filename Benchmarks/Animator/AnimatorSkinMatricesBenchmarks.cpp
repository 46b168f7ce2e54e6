// 200 optimized Animators of a 30-bone generic avatar: one skin-matrix job per Animator (the task a
// skinned renderer makes, with its mesh's bind poses) on one worker, beside a plain loop that turns
// the same global poses into the same root-relative, bind-posed matrices.
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/HumanDescription.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"

#include "Benchmarks/Animator/AnimationEngineStart.h"
#include "Benchmarks/Animator/OneClipController.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
// Poses a set of Animators once, then times two ways of filling the same output array from them.
// Neither timed loop advances an Animator, so every iteration starts from the poses left by the
// fixture's single update. Both loops take node 1, the first bone, as the root, read the bones
// through one shared index list and give Animator i the kBones matrices from i * kBones on. The
// controller and the mesh with its bind poses are shared, while each Animator has its own
// hierarchy and avatar.
const int kAnimators = 200;
const int kBones = 30;

struct Fixture
{
    std::vector<Animator*> animators;
    std::vector<UInt16> indices; // nodes 1..30: the chain below the root
    SharedMeshData* mesh = nullptr;
    std::vector<Matrix4x4f> output;

    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();
        CreateJobQueue(1);
        AnimationClip& clip = *static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip.Reset();
        AnimatorController& controller = *static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller.Reset();
        controller.SetAsset(MakeOneClipController(controller.GetAllocator()), 4096);
        controller.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&clip));
        controller.AwakeFromLoad(kAwakeFromLoadDefault);

        mesh = ORVEX_NEW(SharedMeshData, kMemVertexData)();
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f bind;
            // In an unrotated chain bone b stands 0.1 * b above bone 0, and its bind pose takes
            // that offset away: bone 3 gets -0.3.
            bind.SetTRS(Vector3f(0, -0.1f * (float)b, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
            mesh->m_Skin.m_BindPose.push_back(bind);
            // Node 0 of the pose is the root object, so bone b is node b + 1.
            indices.push_back((UInt16)(b + 1));
        }
        // Each Animator owns a separate run of 30 matrices, for example 150 to 179 for Animator 5,
        // so jobs can write at the same time without sharing an element.
        output.resize((size_t)kAnimators * kBones);
        for (int i = 0; i < kAnimators; ++i)
        {
            Orvex::GameObject& root = CreateGameObject("Root", "Transform", nullptr);
            Transform* parent = root.QueryComponentTransform();
            for (int b = 0; b < kBones; ++b)
            {
                char name[16];
                snprintf(name, sizeof(name), "B%d", b);
                Transform& t = *CreateGameObject(name, "Transform", nullptr).QueryComponentTransform();
                t.SetParent(parent, kParentKeepLocalValues);
                t.SetLocalPosition(Vector3f(0, 0.1f, 0));
                // b % 3 varies the bend along the chain: x is 0 for B0, 0.0499792 for B1,
                // 0.0999584 for B2 and 0 again for B3.
                t.SetLocalRotation(Quaternionf(0.0499792f * (float)(b % 3), 0, 0, 0.99875f));
                // The next bone hangs below this one, which makes a single chain and not 30
                // siblings.
                parent = &t;
            }
            Avatar& avatar = *static_cast<Avatar*>(
                Object::Produce(Avatar::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
            avatar.Reset();
            AvatarBuilder::Options options;
            options.readTransform = true;
            // The avatar is built from the bone transforms, so this has to come before the
            // hierarchy is optimized below.
            const std::string error = AvatarBuilder::BuildAvatar(avatar, root, HumanDescription(), options);
            if (!error.empty())
                fprintf(stderr, "AnimatorSkinMatrices: %s\n", error.c_str());
            AddComponent(root, "Animator", nullptr);
            Animator& animator = *root.QueryComponent<Animator>();
            animator.SetAvatarInstanceID(avatar.GetInstanceID());
            animator.SetControllerInstanceID(controller.GetInstanceID());
            OptimizeTransformHierarchy(root, nullptr, 0);
            // One update gives the Animator a pose to read; the timed loops rely on it and make
            // none of their own.
            animator.Update(1.0f / 60);
            kinetra::skeleton::SkeletonPose* temporary = nullptr;
            const kinetra::skeleton::SkeletonPose* pose = animator.GetGlobalSpaceSkeletonPose(&temporary);
            // The pose must be the Animator's own: a non-null temporary would mean one made for
            // this call, which the caller has to free. BM_Plain reads poses on these terms. The
            // expected count is 31, the root and 30 bones.
            if (animator.GetHasTransformHierarchy() || temporary != nullptr || pose == nullptr ||
                pose->m_Count != (UInt32)kBones + 1)
                fprintf(stderr, "AnimatorSkinMatrices: an Animator has no optimized %d-bone pose\n", kBones);
            Animator::FreeGlobalSpaceSkeletonPose(temporary);
            animators.push_back(&animator);
        }
    }
};

Fixture& Data()
{
    // Held by a pointer that is never deleted, so no fixture destructor runs at program exit.
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_Jobs(benchmark::State& state)
{
    Fixture& data = Data();
    std::vector<Job> jobs((size_t)kAnimators);
    for (auto _ : state)
    {
        for (int i = 0; i < kAnimators; ++i)
        {
            // Allocating and filling the tasks is part of the measured time. The task and its mesh
            // reference go with the job: nothing here frees or releases them after the fence.
            CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(
                ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
            task->animator = data.animators[(size_t)i];
            task->skeletonIndices = data.indices.data();
            // The same node that BM_Plain inverts as nodes[1], so both loops give matrices
            // relative to the first bone.
            task->rootIndex = 1;
            task->boneCount = kBones;
            data.mesh->AddRef();
            task->sharedMeshData = data.mesh;
            task->output = &data.output[(size_t)i * kBones];
            jobs[(size_t)i] = {DoCalculateAnimatorSkinMatrices, task};
        }
        JobFence fence;
        ScheduleDifferentJobsConcurrent(fence, jobs.data(), kAnimators);
        // The wait ends the iteration's work: the jobs array is refilled and the output
        // overwritten by the next one.
        SyncFence(fence);
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}

void BM_Plain(benchmark::State& state)
{
    Fixture& data = Data();
    const Matrix4x4f* bind = data.mesh->m_Skin.m_BindPose.data();
    for (auto _ : state)
    {
        for (int i = 0; i < kAnimators; ++i)
        {
            kinetra::skeleton::SkeletonPose* temporary = nullptr;
            const math::xform* nodes = data.animators[(size_t)i]->GetGlobalSpaceSkeletonPose(&temporary)->m_X.Get();
            // The inverse of node 1's rotation and translation: the conjugate undoes the rotation,
            // and the negated translation is turned by it. With no rotation and t = (0, 0.1, 0),
            // rt is (0, -0.1, 0), which brings the node to the origin. Its scale is not inverted.
            const math::float4 rq = math::quatNormalize(math::quatConj(nodes[1].q));
            const math::float4 rt = math::quatMulVec(rq, -nodes[1].t);
            Matrix4x4f root;
            root.SetTRS(Vector3f(rt.x, rt.y, rt.z), Quaternionf(rq.x, rq.y, rq.z, rq.w), Vector3f(1, 1, 1));
            Matrix4x4f* out = &data.output[(size_t)i * kBones];
            for (int b = 0; b < kBones; ++b)
            {
                const math::xform& x = nodes[data.indices[(size_t)b]];
                // Normalised so that the rotation adds no scale of its own and the matrix takes
                // its scale from x.s alone.
                const math::float4 q = math::quatNormalize(x.q);
                Matrix4x4f global;
                global.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f(x.s.x, x.s.y, x.s.z));
                // global is both an operand and the result here, so the multiply must allow that
                // overlap.
                MultiplyMatrices4x4REF(&root, &global, &global);
                // The result is root * global * bind. For bone 0 at scale 1 the first two cancel
                // and the bind offset is 0, which leaves the identity up to rounding.
                MultiplyMatrices4x4REF(&global, &bind[b], &out[b]);
            }
        }
        benchmark::DoNotOptimize(data.output.data());
    }
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
} // namespace

// Wall-clock time, because the default CPU time covers the calling thread alone and would miss the
// worker's share; the plain row uses the same clock so that the two compare.
BENCHMARK(BM_Jobs)->Name("AnimatorSkinMatrices/Orvex1Worker")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Plain)->Name("AnimatorSkinMatrices/PlainSkinLoop")->Unit(benchmark::kMicrosecond)->UseRealTime();
