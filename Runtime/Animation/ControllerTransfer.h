#pragma once

// What every transfer of a controller constant needs in view: the stored forms of the blob's
// links and arrays, and the fewest stored bytes of each record, which the streamed readers check
// counts against before they allocate.

#include "Runtime/Serialize/BlobTransfer.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#define ORVEX_STORED_SIZE(Type, bytes)                                                                       \
    template <> struct StoredElementMinimumSize<Type>                                                        \
    {                                                                                                        \
        static const size_t value = bytes;                                                                   \
    };
ORVEX_STORED_SIZE(OffsetPtr<kinetra::animation::LayerConstant>, 36)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::statemachine::StateMachineConstant>, 20)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::statemachine::StateConstant>, 44)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::statemachine::TransitionConstant>, 44)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::statemachine::ConditionConstant>, 16)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::statemachine::SelectorStateConstant>, 12)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::statemachine::SelectorTransitionConstant>, 8)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::animation::BlendTreeConstant>, 4)
ORVEX_STORED_SIZE(OffsetPtr<kinetra::animation::BlendTreeNodeConstant>, 64)
ORVEX_STORED_SIZE(kinetra::statemachine::LeafInfoConstant, 8)
ORVEX_STORED_SIZE(kinetra::animation::MotionNeighborList, 4)
ORVEX_STORED_SIZE(kinetra::skeleton::SkeletonMaskElement, 8)
ORVEX_STORED_SIZE(kinetra::ValueConstant, 16)
ORVEX_STORED_SIZE(math::float4, 16)
ORVEX_STORED_SIZE(Vector2f, 8)
#undef ORVEX_STORED_SIZE
