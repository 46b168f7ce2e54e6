/*
 * Walks an animator's memory from AvatarMemory through ControllerMemory down to each layer's
 * BlendingState, with one templated body per record for every transfer class. Recording and
 * restoring share that body, so moving or adding a field changes both together, and a blob
 * recorded in another order no longer matches.
 */
#pragma once

// The transfers of an animator's per-instance memory, which its blob copies (recording, restoring)
// go through: every record in field order, arrays as their count then a link.

#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

namespace kinetra
{
namespace animation
{
template <class TransferFunction> void BlendingState::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_DynamicValuesBlending);
    TRANSFER(m_DynamicValuesBlendingMask);
    TRANSFER(m_MotionBlending);
    TRANSFER(m_HumanPoseBlending);
    TRANSFER(m_BlendFactor);
}

template <class TransferFunction> void ControllerMemory::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_StateMachineCount);
    // The elements are links, so each machine's memory lies outside the array, while the blending
    // records below are elements themselves.
    OffsetPtrArrayTransfer<OffsetPtr<statemachine::StateMachineMemory>> machines(m_StateMachineMemory,
                                                                                 m_StateMachineCount);
    transfer.Transfer(machines, "m_StateMachineMemory");
    TRANSFER(m_LayerCount);
    // m_LayerCount sizes this array and the next two: 3 layers mean 3 interrupted states, 3
    // blending states and 3 weights.
    OffsetPtrArrayTransfer<BlendingState> interrupted(m_InteruptedTransitionsBlendingStateArray, m_LayerCount);
    transfer.Transfer(interrupted, "m_InteruptedTransitionsBlendingStateArray");
    OffsetPtrArrayTransfer<BlendingState> blending(m_BlendingStateArray, m_LayerCount);
    transfer.Transfer(blending, "m_BlendingStateArray");
    OffsetPtrArrayTransfer<float> weights(m_LayerWeights, m_LayerCount);
    transfer.Transfer(weights, "m_LayerWeights");
    TRANSFER(m_Values);
    TRANSFER(m_FirstEval);
}

template <class TransferFunction> void AvatarMemory::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ControllerMemory);
    TRANSFER(m_AvatarX);
    TRANSFER(m_LeftFootX);
    TRANSFER(m_RightFootX);
    TRANSFER(m_Pivot);
    TRANSFER(m_PivotWeight);
    // Separate from ControllerMemory's flag of the same name; each is carried with its own value.
    TRANSFER(m_FirstEval);
    TRANSFER(m_SkeletonPoseOutputReady);
}
} // namespace animation
} // namespace kinetra
