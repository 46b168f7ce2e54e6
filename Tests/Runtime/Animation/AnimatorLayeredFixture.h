/*
 * Assembles a complete layered controller in memory, without an asset on disk, for tests that
 * derive from the fixture. The parts are built from the inside out, from blend trees to states,
 * machines and layers, and all of them are taken from the controller's own allocator, so they
 * share its lifetime. Names are linked to the parts only by hash, through the controller's name
 * table. The clip is added and the controller woken last, once the constant is in place.
 */
#pragma once

// A controller of three layers over the slide clip: "Base Layer" owns machine 0 ("Idle", "Walk"),
// "Sync" follows it through motion set 1, "Upper" owns machine 1 ("Rest", "Wave"), where "Rest"
// leaves for "Wave" at exit time 0.5 over 0.25 (transition hashes 0x111, 0x222, 0x333).

#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

class AnimatorLayeredFixture : public AnimatorPlayFixture
{
  protected:
    static UInt32 Hash(const char* name) { return (UInt32)playfixture::ID(name); }

    static AnimatorController& MakeLayeredController()
    {
        namespace sm = kinetra::statemachine;
        namespace ka = kinetra::animation;
        AnimatorController& controller = *static_cast<AnimatorController*>(Object::Produce(
            AnimatorController::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        controller.Reset();
        controller.SetName("Layered Controller");
        kinetra::memory::ChainedAllocator& blob = controller.GetAllocator();
        // Registers layer names, state names and full paths, because the constant stores only
        // hashes and text can be found only through this table.
        for (const char* name : {"Base Layer", "Sync", "Upper", "Idle", "Walk", "Rest", "Wave", "Base Layer.Idle",
                                 "Base Layer.Walk", "Upper.Rest", "Upper.Wave"})
            controller.GetTOS()[Hash(name)] = name;
        const auto state = [&](const char* name, const char* path, UInt32 motionSets, sm::TransitionConstant** out,
                               UInt32 outCount, bool loop) {
            // One tree for each motion set, all playing clip ID 0. The two base states need two,
            // as "Base Layer" uses set 0 and "Sync" uses set 1 of the same states.
            std::vector<ka::BlendTreeConstant*> trees;
            for (UInt32 m = 0; m < motionSets; ++m)
                trees.push_back(ka::CreateBlendTreeConstant(0u, blob));
            return sm::CreateStateConstant(out, outCount, 1, true, true, false, 0, trees.data(), motionSets, Hash(name),
                                           Hash(path), Hash(path), Hash("tag"), loop, blob);
        };
        sm::StateConstant* base[] = {state("Idle", "Base Layer.Idle", 2, nullptr, 0, true),
                                     state("Walk", "Base Layer.Walk", 2, nullptr, 0, false)};
        // There are no conditions, so the exit time alone starts the transition. Destination 1 is
        // the position of "Wave" in the array below.
        sm::TransitionConstant* toWave[] = {sm::CreateTransitionConstant(nullptr, 0, 1, 0.25f, 0.0f, 0.5f, true,
                                                                         sm::kInterruptionNone, false, false, 0x111,
                                                                         0x222, 0x333, blob)};
        sm::StateConstant* upper[] = {state("Rest", "Upper.Rest", 1, toWave, 1, true),
                                      state("Wave", "Upper.Wave", 1, nullptr, 0, true)};
        // The last number is the machine's count of motion sets and must agree with the trees its
        // states carry: 2 for the base machine, 1 for the upper one.
        sm::StateMachineConstant* machines[] = {
            sm::CreateStateMachineConstant(base, 2, 0, nullptr, 0, nullptr, 0, 2, blob),
            sm::CreateStateMachineConstant(upper, 2, 0, nullptr, 0, nullptr, 0, 1, blob)};
        // Each pair is machine and motion set: (0, 0), (0, 1) and (1, 0). The second layer thus
        // has no machine of its own.
        ka::LayerConstant* layers[] = {ka::CreateLayerConstant(0, 0, blob), ka::CreateLayerConstant(0, 1, blob),
                                       ka::CreateLayerConstant(1, 0, blob)};
        const char* const layerNames[] = {"Base Layer", "Sync", "Upper"};
        for (int l = 0; l < 3; ++l)
        {
            layers[l]->m_Binding = Hash(layerNames[l]);
            layers[l]->m_DefaultWeight = l == 0 ? 1.0f : 0.5f;
        }
        kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(static_cast<const UInt32*>(nullptr), 0, blob);
        controller.SetAsset(ka::CreateControllerConstant(3, layers, 2, machines, values,
                                                         kinetra::CreateValueArray(values, blob), blob),
                            4096);
        // The first and only clip, so it gets the index 0 that every blend tree refers to.
        controller.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>(&MakeSlideClip(false, true, false)));
        controller.AwakeFromLoad(kAwakeFromLoadDefault);
        return controller;
    }
};
