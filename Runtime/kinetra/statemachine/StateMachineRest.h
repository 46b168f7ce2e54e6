#pragma once
// The step of a machine at rest, inline for the callers that step many machines of that shape.

#include "Runtime/kinetra/statemachine/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kinetra
{
namespace statemachine
{
// A machine at rest: its current state is the workspace's kept state (whose nodes the left side
// still holds), no transition runs or can be consulted (neither the state nor the any-state list
// has one) and no goto waits. Steps it as EvaluateStateMachine does and returns true; for any
// other machine returns false, having changed nothing. It repeats the kept branch of that file's
// StepState and its early return: a change to either must be made to both.
inline bool StepStateMachineAtRest(const StateMachineConstant& constant, const StateMachineInput& input,
                                   StateMachineOutput& output, StateMachineMemory& memory,
                                   StateMachineWorkspace& workspace)
{
    const StateConstant* state = workspace.m_KeptState;
    if (state == nullptr || memory.m_CurrentStateIndex >= constant.m_StateConstantCount ||
        constant.m_StateConstantArray[memory.m_CurrentStateIndex].Get() != state)
        return false;
    if (memory.m_InTransition || memory.m_InDynamicTransition ||
        (memory.m_ActiveGotoState && input.m_GotoStateInfo != nullptr) ||
        constant.m_AnyStateTransitionConstantCount != 0 || state->m_TransitionConstantCount != 0)
        return false;
    // The kept duration holds only while the first motion set times the state alone.
    const bool timedByItself =
        input.m_MotionSetTimingWeightArray == nullptr || input.m_MotionSetTimingWeightArray[0] == 1.0f;
    if (!timedByItself &&
        std::min(state->m_BlendTreeConstantIndexCount, workspace.m_StateWorkspace->m_MotionSetCount) != 0)
        return false;

    const UInt32 motionSets = std::min(constant.m_MotionSetCount, output.m_MotionSetCount);
    // Stored only when they change (a machine at rest keeps them): their lines then stay clean.
    if (output.m_BlendFactor != 0 || std::signbit(output.m_BlendFactor))
        output.m_BlendFactor = 0;
    if (output.m_Interrupted)
        output.m_Interrupted = false;
    StateBlendOutput& left = output.m_Left;
    StateBlendOutput& right = output.m_Right;
    if (right.m_BlendNodeArray != nullptr)
        for (UInt32 m = 0; m < motionSets; ++m)
            if (right.m_BlendNodeArray[m].m_BlendCount != 0)
                right.m_BlendNodeArray[m].m_BlendCount = 0;
    right.m_Message = kMessageNone;

    left.m_IKOnFeet = state->m_IKOnFeet;
    left.m_WriteDefaultValues = state->m_WriteDefaultValues;
    const float duration = workspace.m_KeptStateDuration;
    const float previous = memory.m_CurrentStatePreviousTime;
    const float time = previous + input.m_DeltaTime / (duration == 0 ? 1.0f : duration);
    memory.m_CurrentStatePreviousTime = time;
    memory.m_CurrentStateDuration = duration;
    left.m_NormalizedTime = time;
    left.m_PreviousNormalizedTime = previous;
    left.m_StateID = state->m_FullPathID;
    left.m_Message = input.m_FirstEval == 1 ? kMessageEnter : kMessageUpdate;

    // Stored only when the bits change: the line then stays clean.
    float* autoWeights = memory.m_MotionSetAutoWeightArray.Get();
    for (UInt32 m = 0; m < motionSets; ++m)
    {
        const float weight =
            left.m_BlendNodeArray != nullptr && left.m_BlendNodeArray[m].m_BlendCount != 0 ? 1.0f : 0.0f;
        if (std::memcmp(&autoWeights[m], &weight, sizeof(weight)) != 0)
            autoWeights[m] = weight;
    }
    return true;
}
} // namespace statemachine
} // namespace kinetra
