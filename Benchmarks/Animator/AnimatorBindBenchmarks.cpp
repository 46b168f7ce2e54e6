// An Animator's CreateObject over a 100-transform hierarchy with a controller whose one clip has
// 300 position curves (a binding per transform), beside a plain bind: the hierarchy's path hashes
// into a sorted array, searched with std::lower_bound for each curve.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/TransformPathHash.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Benchmarks/Animator/AnimationEngineStart.h"
#include "Benchmarks/Animator/OneClipController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

// Times the binding of one clip's curves to a hierarchy in two ways over the same scene. Data()
// builds that scene on its first call, and both benchmarks call it ahead of their timed loops, so
// the engine start and the set-up are not measured. The fixture hashes each transform's path while
// it grows the tree and stores the hashes in the clip's bindings. BM_Orvex has the Animator bind
// from them again, while BM_Plain walks the tree anew and looks the same hashes up. Both walks
// must hash alike, or the plain searches find nothing.
const int kTransforms = 100;

struct Fixture
{
    Animator* animator = nullptr;
    std::vector<Transform*> transforms; // the root's descendants, a binary tree
    // The finished path hash of transforms[i] at index i; the clip's bindings and BM_Plain's
    // searches both take their keys from here.
    std::vector<UInt32> bindingPaths;

    Fixture()
    {
        benchsupport::StartAnimationEngine();
        InitializeGenericAnimationBindingCache();

        Orvex::GameObject& root = CreateGameObject("Root", "Transform", nullptr);
        // The unfinished hashes, kept apart from bindingPaths because a child's hash continues
        // from its parent's unfinished one.
        std::vector<UInt32> running;
        for (int i = 0; i < kTransforms; ++i)
        {
            const std::string name = "Bone" + std::to_string(i);
            Transform& t = *CreateGameObject(name, "Transform", nullptr).QueryComponentTransform();
            // Bone i goes under bone (i - 1) / 2, so bones 5 and 6 both hang below bone 2. That
            // index is lower than i, so the parent's transform and running hash are already
            // stored.
            Transform& parent = i == 0 ? *root.QueryComponentTransform() : *transforms[(size_t)(i - 1) / 2];
            t.SetParent(&parent, kParentKeepLocalValues);
            // Bone 0 starts from the initial hash, which leaves the root's own name out of the
            // paths.
            running.push_back(AppendPathToHash(i == 0 ? kPathHashInitial : running[(size_t)(i - 1) / 2], name.c_str()));
            transforms.push_back(&t);
            bindingPaths.push_back(PathHashOf(running.back()));
        }

        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip->Reset();
        memory::Allocator& clipAllocator = clip->GetClipAllocator();
        ClipMuscleConstant* muscle =
            new (clipAllocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
        Clip* curves = CreateClipSimple(0, clipAllocator);
        // A position takes three float curves, so the 100 bindings pushed below stand for 300
        // curves. The count and the bindings have to change together.
        curves->m_StreamedClip.curveCount = 3 * kTransforms;
        muscle->m_Clip = curves;
        clip->SetRuntimeAsset(muscle, sizeof(ClipMuscleConstant));
        for (UInt32 path : bindingPaths)
        {
            GenericBinding binding = {};
            binding.path = path;
            binding.attribute = kBindTransformPosition;
            binding.classID = 4;
            clip->GetBindingConstant().genericBindings.push_back(binding);
        }

        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller->Reset();
        controller->SetAsset(MakeOneClipController(controller->GetAllocator()), 4096);
        controller->GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(clip));
        controller->AwakeFromLoad(kAwakeFromLoadDefault);

        AddComponent(root, "Animator", nullptr);
        animator = root.QueryComponent<Animator>();
        // The controller is set before CreateObject, since the bindings to resolve come from its
        // clip.
        animator->SetControllerInstanceID(controller->GetInstanceID());
        animator->CreateObject();
        const OrvexEngine::Animation::AnimatorGenericBindingConstant* bound =
            animator->GetEvaluationDataSet().m_GenericBindingConstant;
        // The bound records follow the sorted path hashes, not the hierarchy: each transform once.
        bool everyOne = bound != nullptr && bound->boundTransformCount == (UInt32)kTransforms;
        // A null result or a wrong count has already cleared everyOne, so the array is read only
        // when it holds kTransforms records. With the count equal and every transform found, none
        // can appear twice.
        for (size_t i = 0; everyOne && i < transforms.size(); ++i)
            everyOne = std::any_of(bound->boundTransforms, bound->boundTransforms + kTransforms,
                                   [&](const auto& b) { return b.targetObject == transforms[i]; });
        if (!everyOne)
            fprintf(stderr, "AnimatorBind: the Animator did not bind its %d transforms\n", kTransforms);
    }
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

// Appends the descendants of t, parents before children, each with its finished hash. The
// unfinished hash goes down the recursion, as in the fixture's running array; t itself is left to
// the caller.
void CollectPaths(Transform& t, UInt32 running, std::vector<std::pair<UInt32, Transform*>>& out)
{
    for (int i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& child = t.GetChild(i);
        const UInt32 next = AppendPathToHash(running, child.GetGameObject().GetName());
        out.push_back({PathHashOf(next), &child});
        CollectPaths(child, next, out);
    }
}

void BM_Orvex(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
    {
        // The fixture has already bound this Animator once, so each timed call is a repeated bind
        // of the same objects.
        data.animator->CreateObject();
        benchmark::DoNotOptimize(data.animator->GetEvaluationDataSet().m_GenericBindingConstant);
    }
}

void BM_Plain(benchmark::State& state)
{
    Fixture& data = Data();
    Transform& root = *data.animator->GetGameObject().QueryComponentTransform();
    std::vector<Transform*> bound(data.bindingPaths.size());
    for (auto _ : state)
    {
        // Declared inside the loop so that the allocation, the walk and the sort count in each
        // iteration, not just the searches.
        std::vector<std::pair<UInt32, Transform*>> paths;
        paths.push_back({0, &root});
        CollectPaths(root, kPathHashInitial, paths);
        // The binary search needs ascending hashes. The stable sort keeps equal hashes in walk
        // order, so a search would give the first one met.
        std::stable_sort(paths.begin(), paths.end(),
                         [](const std::pair<UInt32, Transform*>& a, const std::pair<UInt32, Transform*>& b) {
                             return a.first < b.first;
                         });
        // One search per curve: three curves per position binding.
        for (size_t c = 0; c < 3 * data.bindingPaths.size(); ++c)
        {
            // Curves 0, 1 and 2 map to binding 0, and curves 297 to 299 to binding 99; the three
            // searches of a binding store the same result.
            const UInt32 path = data.bindingPaths[c / 3];
            auto found = std::lower_bound(
                paths.begin(), paths.end(), path,
                [](const std::pair<UInt32, Transform*>& e, UInt32 value) { return e.first < value; });
            // lower_bound gives the first hash not below the key, which may be a different hash or
            // the end, so the end is tested before the entry is read and a missing path gives
            // null.
            bound[c / 3] = found != paths.end() && found->first == path ? found->second : nullptr;
        }
        benchmark::DoNotOptimize(bound.data());
    }
}
} // namespace

BENCHMARK(BM_Orvex)->Name("AnimatorBind/OrvexCreateObject")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain)->Name("AnimatorBind/PlainBind")->Unit(benchmark::kMicrosecond);
