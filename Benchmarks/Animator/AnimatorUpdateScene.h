#pragma once
// The Animator benchmarks' scene: Animators on root game objects, each playing one looping state of
// a 20-curve generic clip (two child transforms "A" and "B" by position, rotation and scale); and
// the plain loop that evaluates the same curves at the same times and writes the same transforms.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/kinetra/animation/MuscleClip.h"

#include "Benchmarks/Animator/OneClipController.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace animatorscene
{
using namespace kinetra;
using namespace kinetra::animation;

const int kCurves = 20; // per child: position 3, rotation 4, scale 3

// Curve c: keys at 0, 0.5 and 1 s, a loop of its own shape.
inline AnimationCurveTpl<float> MakeCurve(int c)
{
    const bool rotationW = c % 10 == 6;
    const bool scale = c % 10 >= 7;
    const float base = rotationW || scale ? 1.0f : 0.0f;
    AnimationCurveTpl<float> curve;
    curve.AddKey(KeyframeTpl<float>(0, base));
    curve.AddKey(KeyframeTpl<float>(0.5f, base + 0.1f * (float)(c % 7 + 1)));
    curve.AddKey(KeyframeTpl<float>(1, base));
    return curve;
}

template <class V> V Compose(const std::vector<AnimationCurveTpl<float>>& curves, int first, int key);
template <> inline Vector3f Compose(const std::vector<AnimationCurveTpl<float>>& curves, int first, int key)
{
    return Vector3f(curves[first].GetKey(key).value, curves[first + 1].GetKey(key).value,
                    curves[first + 2].GetKey(key).value);
}
template <>
inline Quaternionf Compose(const std::vector<AnimationCurveTpl<float>>& curves, int first, int key)
{
    return Quaternionf(curves[first].GetKey(key).value, curves[first + 1].GetKey(key).value,
                       curves[first + 2].GetKey(key).value, curves[first + 3].GetKey(key).value);
}

template <class V>
AnimationCurveTpl<V> Combined(const std::vector<AnimationCurveTpl<float>>& curves, int first)
{
    AnimationCurveTpl<V> curve;
    for (int k = 0; k < 3; ++k)
        curve.AddKey(KeyframeTpl<V>(curves[first].GetKey(k).time, Compose<V>(curves, first, k)));
    return curve;
}
struct AnimatorUpdateScene
{
    std::vector<Animator*> animators;
    std::vector<Transform*> children; // two per Animator
    std::vector<AnimationCurveTpl<float>> curves;
    std::vector<Orvex::GameObject*> roots;

    // The clip, its controller and count Animators playing it; what went wrong, or empty.
    std::string Build(int count)
    {
        for (int c = 0; c < kCurves; ++c)
            curves.push_back(MakeCurve(c));
        AnimationClip& clip = *static_cast<AnimationClip*>(
            Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip.Reset();
        KinetraClipBuilder builder;
        const char* const paths[] = {"A", "B"};
        std::vector<AnimationCurveTpl<Vector3f>> vectors;
        std::vector<AnimationCurveTpl<Quaternionf>> rotations;
        vectors.reserve(4);
        rotations.reserve(2);
        // The builder lays a curve set out as all its positions, then rotations, then scales, with
        // the bindings in the order they were added: curves go in by kind, as it lays them out.
        for (int child = 0; child < 2; ++child)
        {
            vectors.push_back(Combined<Vector3f>(curves, 10 * child));
            AddPositionCurveToClipBuilder(vectors.back(), paths[child], builder, true);
        }
        for (int child = 0; child < 2; ++child)
        {
            rotations.push_back(Combined<Quaternionf>(curves, 10 * child + 3));
            AddRotationCurveToClipBuilder(rotations.back(), paths[child], builder, true);
        }
        for (int child = 0; child < 2; ++child)
        {
            vectors.push_back(Combined<Vector3f>(curves, 10 * child + 7));
            AddScaleCurveToClipBuilder(vectors.back(), paths[child], builder, true);
        }
        AnimationClipSettings settings;
        settings.m_LoopTime = true;
        ClipMuscleConstant* muscle = PrepareClipBuilder(builder)
                                         ? BuildMuscleClip(builder, settings, false,
                                                           clip.GetBindingConstant(), clip.GetClipAllocator())
                                         : nullptr;
        if (muscle == nullptr)
            return "the clip could not be built";
        BlobWrite::container blob(kMemTempAlloc);
        BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
        clip.SetRuntimeAsset(muscle, (UInt32)blob.size());

        AnimatorController& controller = *static_cast<AnimatorController*>(Object::Produce(
            AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller.Reset();
        controller.SetAsset(MakeOneClipController(controller.GetAllocator()), 4096);
        controller.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&clip));
        controller.AwakeFromLoad(kAwakeFromLoadDefault);

        std::string error;
        for (int i = 0; i < count; ++i)
        {
            Orvex::GameObject& root = CreateGameObject("Root", "Transform", nullptr);
            roots.push_back(&root);
            for (const char* path : paths)
            {
                Transform& t = *CreateGameObject(path, "Transform", nullptr).QueryComponentTransform();
                t.SetParent(root.QueryComponentTransform(), kParentKeepLocalValues);
                children.push_back(&t);
            }
            AddComponent(root, "Animator", nullptr);
            Animator& animator = *root.QueryComponent<Animator>();
            animator.SetControllerInstanceID(controller.GetInstanceID());
            animator.CreateObject();
            if (!animator.IsInitialize())
                error = "an Animator is not initialised";
            animators.push_back(&animator);
        }
        return error;
    }
};

// Every object's own copy of the 20 curves, each object's copies in one run as an Animator's
// blocks are: the plain loop with per-object state (keys and evaluation caches) to read.
inline std::vector<AnimationCurveTpl<float>> OwnCurves(const AnimatorUpdateScene& scene)
{
    std::vector<AnimationCurveTpl<float>> own;
    own.reserve(scene.roots.size() * kCurves);
    for (size_t object = 0; object < scene.roots.size(); ++object)
        own.insert(own.end(), scene.curves.begin(), scene.curves.end());
    return own;
}

// The plain loop's frame at time t into the clip's loop of 1 s: the shared 20 curves, or each
// object's own (OwnCurves) when given.
inline void PlainAnimatorStep(const AnimatorUpdateScene& scene, float t,
                              const std::vector<AnimationCurveTpl<float>>* ownCurves = nullptr)
{
    for (size_t k = 0; k < scene.children.size(); ++k)
    {
        Transform* child = scene.children[k];
        const AnimationCurveTpl<float>* curves =
            ownCurves != nullptr ? ownCurves->data() + k / 2 * kCurves : scene.curves.data();
        const int first = child->GetGameObject().GetName()[0] == 'A' ? 0 : 10;
        float v[10];
        for (int c = 0; c < 10; ++c)
            v[c] = curves[first + c].Evaluate(t);
        child->SetLocalPosition(Vector3f(v[0], v[1], v[2]));
        child->SetLocalRotation(Quaternionf(v[3], v[4], v[5], v[6]));
        child->SetLocalScale(Vector3f(v[7], v[8], v[9]));
    }
}

// The same loop split as the update pass splits an Animator's work, for one object at a time: its
// 20 curves (its own copies, as OwnCurves lays them out) evaluated into its own values, then its two
// children written from them. Objects touch only their own curves, values and children, so
// different objects may run on different threads.
const int kValueStride = 32; // an object's values on cache lines of their own, as an Animator's are

inline void PlainObjectEvaluate(const AnimatorUpdateScene& scene, size_t object, float t,
                                const std::vector<AnimationCurveTpl<float>>& ownCurves, float* values)
{
    const AnimationCurveTpl<float>* curves = ownCurves.data() + object * kCurves;
    for (size_t k = 2 * object; k < 2 * object + 2; ++k)
    {
        const int first = scene.children[k]->GetGameObject().GetName()[0] == 'A' ? 0 : 10;
        float* v = values + (k - 2 * object) * 10;
        for (int c = 0; c < 10; ++c)
            v[c] = curves[first + c].Evaluate(t);
    }
}

inline void PlainObjectWrite(const AnimatorUpdateScene& scene, size_t object, const float* values)
{
    for (size_t k = 2 * object; k < 2 * object + 2; ++k)
    {
        Transform* child = scene.children[k];
        const float* v = values + (k - 2 * object) * 10;
        child->SetLocalPosition(Vector3f(v[0], v[1], v[2]));
        child->SetLocalRotation(Quaternionf(v[3], v[4], v[5], v[6]));
        child->SetLocalScale(Vector3f(v[7], v[8], v[9]));
    }
}

// The largest difference of any child's written position, normalised rotation or scale from its
// curves at time t: whether a run wrote what the plain loop writes (the pass normalises rotations,
// the plain loops do not, so both sides are normalised here).
inline float WrittenError(const AnimatorUpdateScene& scene, float t)
{
    float error = 0;
    for (Transform* child : scene.children)
    {
        const int first = child->GetGameObject().GetName()[0] == 'A' ? 0 : 10;
        const Vector3f p = child->GetLocalPosition();
        const Vector3f s = child->GetLocalScale();
        const Quaternionf q = Normalize(child->GetLocalRotation());
        const float written[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
        float expected[10];
        for (int c = 0; c < 10; ++c)
            expected[c] = scene.curves[first + c].Evaluate(t);
        const Quaternionf e = Normalize(Quaternionf(expected[3], expected[4], expected[5], expected[6]));
        expected[3] = e.x;
        expected[4] = e.y;
        expected[5] = e.z;
        expected[6] = e.w;
        for (int c = 0; c < 10; ++c)
            error = std::max(error, std::fabs(written[c] - expected[c]));
    }
    return error;
}
} // namespace animatorscene
