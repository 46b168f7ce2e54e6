// 1,000 game objects, each a legacy Animation playing one looping clip of 20 curves (two child
// transforms by position, rotation and scale), one animation-manager update a frame; beside a plain
// loop evaluating the same curves and writing the same transforms. The difference is what the
// states' weights, the blend and the curve binder's indirection cost.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Benchmarks/Animator/AnimationEngineStart.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kObjectCount = 1000;
// The curves' last key and the plain loop's wrap both use this length, so they cannot drift apart.
const float kClipLength = 2.0f;
// Used both as the clip's curve paths and as the children's names; a curve finds its transform
// only while the two agree.
const char* const kPaths[2] = {"Upper", "Lower"};

// Keys at 0, 1 and 2 s. The last value equals the first, so the loop closes without a jump.
AnimationCurveTpl<Vector3f> Vector3Curve(const Vector3f& from, const Vector3f& to)
{
    AnimationCurveTpl<Vector3f> curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, from));
    curve.AddKey(KeyframeTpl<Vector3f>(0.5f * kClipLength, to));
    curve.AddKey(KeyframeTpl<Vector3f>(kClipLength, from));
    return curve;
}

// The middle key is a turn of twice the angle about y: 0.3 gives 0.6 radians. The keys are unit
// quaternions, but values interpolated between them need not be, hence the normalising in
// BM_PlainLoop.
AnimationCurveTpl<Quaternionf> RotationCurve(float angle)
{
    AnimationCurveTpl<Quaternionf> curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    curve.AddKey(KeyframeTpl<Quaternionf>(0.5f * kClipLength, Quaternionf(0, std::sin(angle), 0, std::cos(angle))));
    curve.AddKey(KeyframeTpl<Quaternionf>(kClipLength, Quaternionf(0, 0, 0, 1)));
    return curve;
}

// One set of objects for both benchmarks. The curves are kept here as well as in the clip, so that
// the plain loop evaluates the same ones.
struct Scene
{
    TimeManager* time = nullptr;
    AnimationClip* clip = nullptr;
    std::vector<Animation*> animations;
    std::vector<Transform*> children[2];
    AnimationCurveTpl<Vector3f> positions[2], scales[2];
    AnimationCurveTpl<Quaternionf> rotations[2];

    Scene()
    {
        // Comes first: the objects below can be produced only once the engine's classes are
        // registered.
        benchsupport::StartAnimationEngine(RegisterClass_TimeManagerCallbacks);
        SetIsWorldPlaying(true);
        time = static_cast<TimeManager*>(
            Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        time->Reset();
        // Put in the context so that engine code asking for the time manager gets the one whose
        // time BM_LegacyAnimation sets.
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->ResetTime(true);
        time->SetTime(0);

        clip = static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip->Reset();
        clip->SetName("Swing");
        clip->SetLegacy(true);
        clip->SetWrapMode(2);
        for (int c = 0; c < 2; ++c)
        {
            // Only x and z move; y rests at 1 for the first child and 2 for the second.
            positions[c] = Vector3Curve(Vector3f(0, 1.0f + c, 0), Vector3f(0.5f, 1.0f + c, 0.25f));
            rotations[c] = RotationCurve(0.3f + 0.2f * (float)c);
            scales[c] = Vector3Curve(Vector3f(1, 1, 1), Vector3f(1.2f, 0.8f, 1));
            clip->AddPositionCurve(positions[c], kPaths[c]);
            clip->AddRotationCurve(rotations[c], kPaths[c]);
            clip->AddScaleCurve(scales[c], kPaths[c]);
        }
        // Called after the last curve is added and before any Animation receives the clip.
        clip->ClipWasModified();

        for (int i = 0; i < kObjectCount; ++i)
        {
            Orvex::GameObject& root = CreateGameObject("Swinger", "Transform", "Animation", nullptr);
            for (int c = 0; c < 2; ++c)
            {
                Orvex::GameObject& child = CreateGameObject(kPaths[c], "Transform", nullptr);
                child.QueryComponentTransform()->SetParent(root.QueryComponentTransform());
                // children[c][i] belongs to animations[i]: grouped by path first, then by object.
                children[c].push_back(child.QueryComponentTransform());
            }
            Animation& animation = *root.QueryComponent<Animation>();
            // Off, so that the explicit Play below is what starts the clip.
            animation.SetPlayAutomatically(false);
            animation.SetClips({PPtr<AnimationClip>(clip)});
            animation.SetClip(clip);
            animation.Play(Animation::kStopAll);
            animations.push_back(&animation);
        }
    }
};

// Built by whichever benchmark runs first and then shared, so each starts from the transforms the
// other left.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_LegacyAnimation(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The library may call this function several times while it settles the iteration count, and
    // time starts again from 0 on each call.
    double now = 0;
    for (auto _ : state)
    {
        // A fixed step, whatever the real frame cost: 120 iterations make one loop of the clip.
        now += 1.0 / 60.0;
        scene.time->SetTime(now);
        GetAnimationManager().Update();
        benchmark::ClobberMemory();
    }
    // Reads back a written value as a sign that the transforms moved. It depends on the final
    // time, so it matches the plain loop's counter only after equal iteration counts.
    state.counters["x"] = scene.children[0][0]->GetLocalPosition().x;
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LegacyAnimation)->Name("LegacyAnimation1000/OrvexLegacy")->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& state)
{
    Scene& scene = TheScene();
    double now = 0;
    for (auto _ : state)
    {
        now += 1.0 / 60.0;
        // Wrapped in double before narrowing, so a long run loses no precision: 2.5 s becomes 0.5
        // s.
        const float t = (float)std::fmod(now, (double)kClipLength);
        for (int i = 0; i < kObjectCount; ++i)
            for (int c = 0; c < 2; ++c)
            {
                Transform& transform = *scene.children[c][(size_t)i];
                transform.SetLocalPosition(scene.positions[c].Evaluate(t));
                transform.SetLocalRotation(NormalizeSafe(scene.rotations[c].Evaluate(t)));
                transform.SetLocalScale(scene.scales[c].Evaluate(t));
            }
        benchmark::ClobberMemory();
    }
    state.counters["x"] = scene.children[0][0]->GetLocalPosition().x;
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_PlainLoop)->Name("LegacyAnimation1000/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
