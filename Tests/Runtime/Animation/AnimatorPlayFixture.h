#pragma once

// Animators that really play: a controller of one state over a clip built by the clip builder
// (x of "Slider" from 0 to 10 in 1 s, optionally root motion as fast, an optional float curve driving the parameter "Driven"),
// with four parameters of each kind, and game objects "Mover/Slider" playing it.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"

#include <cstring>
#include <vector>

namespace playfixture
{
inline int ID(const char* name)
{
    return (int)kinetra::crc32(name, strlen(name));
}
} // namespace playfixture

class AnimatorPlayFixture : public AnimatorFixture
{
  protected:
    void SetUp() override
    {
        AnimatorFixture::SetUp();
        InitializeGenericAnimationBindingCache();
        CreateJobQueue(2);
    }
    void TearDown() override
    {
        DestroyJobQueue();
        CleanupGenericAnimationBindingCache();
        AnimatorFixture::TearDown();
    }

  public:
    // The slide clip; with drivenCurve a float curve on the Animator also drives "Driven". Its
    // position curve is on slidePath ("" for the Animator's own Transform).
    static AnimationClip& MakeSlideClip(bool drivenCurve, bool loop, bool motion, const char* slidePath = "Slider")
    {
        AnimationClip& clip = *static_cast<AnimationClip*>(Object::Produce(
            AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        clip.Reset();
        clip.SetName("Slide");
        AnimationCurveTpl<Vector3f> curve;
        KeyframeTpl<Vector3f> first(0, Vector3f(0, 0, 0));
        KeyframeTpl<Vector3f> last(1, Vector3f(10, 0, 0));
        first.inSlope = first.outSlope = last.inSlope = last.outSlope = Vector3f(10, 0, 0);
        curve.AddKey(first);
        curve.AddKey(last);
        KinetraClipBuilder builder;
        AddPositionCurveToClipBuilder(curve, slidePath, builder);
        // Root motion: the motion curves move x by 10 in 1 s, turning nothing.
        AnimationCurveTpl<float> motionX, motionW;
        if (motion)
        {
            KeyframeTpl<float> from(0, 0.0f), to(1, 10.0f);
            from.inSlope = from.outSlope = to.inSlope = to.outSlope = 10.0f;
            motionX.AddKey(from);
            motionX.AddKey(to);
            motionW.AddKey(KeyframeTpl<float>(0, 1.0f));
            motionW.AddKey(KeyframeTpl<float>(1, 1.0f));
            GenericBinding binding = {};
            binding.classID = 95;
            binding.customType = 8;
            binding.attribute = 0; // MotionT.x
            AddGenericCurveToClipBuilder(motionX, binding, builder);
            binding.attribute = 6; // MotionQ.w
            AddGenericCurveToClipBuilder(motionW, binding, builder);
        }
        AnimationCurveTpl<float> driven;
        if (drivenCurve)
        {
            driven.AddKey(KeyframeTpl<float>(0, 0.0f));
            driven.AddKey(KeyframeTpl<float>(1, 1.0f));
            GenericBinding binding = {};
            binding.attribute = (UInt32)playfixture::ID("Driven");
            binding.classID = 95;
            AddGenericCurveToClipBuilder(driven, binding, builder);
        }
        EXPECT_TRUE(PrepareClipBuilder(builder));
        AnimationClipSettings settings;
        settings.m_LoopTime = loop;
        kinetra::animation::ClipMuscleConstant* muscle =
            BuildMuscleClip(builder, settings, false, clip.GetBindingConstant(), clip.GetClipAllocator());
        EXPECT_NE(muscle, nullptr);
        BlobWrite::container blob(kMemTempAlloc);
        BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
        clip.SetRuntimeAsset(muscle, (UInt32)blob.size());
        return clip;
    }

    // layerCount layers (bit L of ikLayers: layer L has an IK pass), each with a machine of one
    // state "Slide" playing clip 0 (the slide clip unless clip is given); parameters F (float),
    // I (int), B (bool), T (trigger), Driven (float).
    static AnimatorController& MakeSlideController(bool drivenCurve = false, bool loop = false, UInt32 ikLayers = 0,
                                                  bool motion = false, UInt32 layerCount = 1,
                                                  const char* slidePath = "Slider", AnimationClip* clip = nullptr)
    {
        namespace sm = kinetra::statemachine;
        AnimatorController& controller = *static_cast<AnimatorController*>(Object::Produce(
            AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller.Reset();
        controller.SetName("Slide Controller");
        kinetra::memory::ChainedAllocator& blob = controller.GetAllocator();
        const char* const names[] = {"Base Layer", "Slide", "Base Layer.Slide", "F", "I", "B", "T", "Driven"};
        UInt32 ids[8];
        for (int i = 0; i < 8; ++i)
        {
            ids[i] = (UInt32)playfixture::ID(names[i]);
            controller.GetTOS()[ids[i]] = names[i];
        }
        std::vector<sm::StateMachineConstant*> machines;
        std::vector<kinetra::animation::LayerConstant*> layers;
        for (UInt32 l = 0; l < layerCount; ++l)
        {
            kinetra::animation::BlendTreeConstant* trees[] = {kinetra::animation::CreateBlendTreeConstant(0u, blob)};
            sm::StateConstant* states[] = {sm::CreateStateConstant(nullptr, 0, 1, true, true, false, 0, trees, 1,
                                                                   ids[1], ids[2], ids[2], 0, loop, blob)};
            machines.push_back(sm::CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 1, blob));
            layers.push_back(kinetra::animation::CreateLayerConstant(l, 0, blob));
            layers.back()->m_Binding = ids[0] + l;
            layers.back()->m_DefaultWeight = 1;
            layers.back()->m_IKPass = (ikLayers >> l & 1) != 0;
        }
        const UInt32 types[] = {kinetra::kFloatType, kinetra::kInt32Type, kinetra::kBoolType, kinetra::kTriggerType,
                                kinetra::kFloatType};
        kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(types, 5, blob);
        for (UInt32 i = 0; i < 5; ++i)
            values->m_ValueArray[i].m_ID = ids[3 + i];
        controller.SetAsset(kinetra::animation::CreateControllerConstant(layerCount, layers.data(), layerCount,
                                                                         machines.data(), values,
                                                                         kinetra::CreateValueArray(values, blob), blob),
                            4096);
        controller.GetAnimationClipsForWrite().push_back(
            PPtr<AnimationClip>(clip != nullptr ? clip : &MakeSlideClip(drivenCurve, loop, motion, slidePath)));
        controller.AwakeFromLoad(kAwakeFromLoadDefault);
        return controller;
    }

    // "Mover" with the Animator and its child "Slider" at x 0.
    static Animator& MakeMover(AnimatorController& controller, const char* name = "Mover")
    {
        Orvex::GameObject& mover = CreateGameObject(name, "Transform", nullptr);
        Transform& slider = *CreateGameObject("Slider", "Transform", nullptr).QueryComponentTransform();
        slider.SetParent(mover.QueryComponentTransform(), kParentKeepLocalValues);
        AddComponent(mover, "Animator", nullptr);
        Animator& animator = *mover.QueryComponent<Animator>();
        animator.SetControllerInstanceID(controller.GetInstanceID());
        return animator;
    }

    // Both passes of one update over the one Animator.
    static void Step(Animator& animator, float deltaTime)
    {
        Animator* list[] = {&animator};
        Animator::UpdateAvatars(list, 1, deltaTime, true, true, 0.0f);
    }

    static Transform& SliderOf(Animator& animator)
    {
        return animator.GetGameObject().QueryComponentTransform()->GetChild(0);
    }
};
