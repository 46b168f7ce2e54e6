/*
 * Builds the smallest playable controller from the inside out: a blend tree on clip 0, the state
 * holding it, its machine and its layer. Everything comes from the caller's allocator, which must
 * outlive the controller.
 */
#pragma once

// The controller the Animator benchmarks play: one layer, one looping state playing clip 0.
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

inline kinetra::animation::ControllerConstant* MakeOneClipController(kinetra::memory::Allocator& a)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    const UInt32 types[] = {kFloatType};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 1, a);
    BlendTreeConstant* trees[] = {CreateBlendTreeConstant(0u, a)};
    // The state is given no transitions, and neither is the machine, so playback stays in it for
    // the whole run.
    statemachine::StateConstant* states[] = {
        statemachine::CreateStateConstant(nullptr, 0, 1, true, true, false, 0, trees, 1, 1, 2, 3, 0, true, a)};
    statemachine::StateMachineConstant* machines[] = {
        statemachine::CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 1, a)};
    LayerConstant* layers[] = {CreateLayerConstant(0, 0, a)};
    return CreateControllerConstant(1, layers, 1, machines, values, CreateValueArray(values, a), a);
}
