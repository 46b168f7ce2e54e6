/*
 * Checks that CopyBlob packs an avatar memory, with all it links to, into one block of memory.
 * MemoryTree builds the source from many separate allocations, and ExpectTree compares a copy with
 * the values set there. The tests copy the tree to a block, move that block byte by byte, and copy
 * it again into places of a chosen size.
 */
#include "Runtime/Animation/AvatarMemoryBlob.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/kinetra/animation/AvatarMemoryTransfer.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
// An avatar memory with a controller memory of two layers and one state machine, made by hand.
struct MemoryTree
{
    // Freed all at once with the tree.
    memory::ChainedAllocator allocator{4096};
    // Declared after the allocator because it is built from it, and members are initialised in
    // order of declaration.
    AvatarMemory* avatar = memory::Construct<AvatarMemory>(allocator, 16);

    // Builds a value array with a single float, enough to recognise it again in a copy.
    ValueArray* MakeValues(float value)
    {
        ValueArray* values = memory::Construct<ValueArray>(allocator, 4);
        values->m_FloatCount = 1;
        memory::ConstructArray(allocator, 1, 4, values->m_FloatValues);
        values->m_FloatValues[0] = value;
        return values;
    }

    MemoryTree()
    {
        ControllerMemory* controller = memory::Construct<ControllerMemory>(allocator, 4);
        controller->m_StateMachineCount = 1;
        memory::ConstructArray(allocator, 1, 8, controller->m_StateMachineMemory);
        statemachine::StateMachineMemory* machine = memory::Construct<statemachine::StateMachineMemory>(allocator, 4);
        // The values differ from zero so that a field left out of the copy is noticed.
        machine->m_CurrentStateIndex = 3;
        machine->m_MotionSetCount = 2;
        memory::ConstructArray(allocator, 2, 4, machine->m_MotionSetAutoWeightArray);
        machine->m_MotionSetAutoWeightArray[1] = 0.75f;
        controller->m_StateMachineMemory[0] = machine;
        controller->m_LayerCount = 2;
        // The entries of this array get no values, so the tree also holds null links, which must
        // still be null in a copy.
        memory::ConstructArray(allocator, 2, 4, controller->m_InteruptedTransitionsBlendingStateArray);
        memory::ConstructArray(allocator, 2, 4, controller->m_BlendingStateArray);
        memory::ConstructArray(allocator, 2, 4, controller->m_LayerWeights);
        for (int layer = 0; layer < 2; ++layer)
        {
            // Layer 0 gets value 10, factor 0 and weight 1; layer 1 gets 11, 0.5 and 0.5.
            // ExpectTree looks mainly at layer 1, so that an array copied with just its first
            // element fails.
            controller->m_BlendingStateArray[layer].m_DynamicValuesBlending = MakeValues(10.0f + layer);
            controller->m_BlendingStateArray[layer].m_BlendFactor = 0.5f * layer;
            controller->m_LayerWeights[layer] = 1.0f - 0.5f * layer;
        }
        controller->m_Values = MakeValues(0.25f);
        controller->m_FirstEval = 2;
        avatar->m_ControllerMemory = controller;
        avatar->m_AvatarX.t = math::float4(1, 2, 3, 0);
        avatar->m_FirstEval = false;
    }
};

// A failed ASSERT here leaves this function only; the calling test goes on. The asserts stand
// before the reads that depend on them, such as the null check before the controller is used.
void ExpectTree(const AvatarMemory& copy)
{
    EXPECT_EQ(copy.m_AvatarX.t.y, 2.0f);
    EXPECT_FALSE(copy.m_FirstEval);
    ASSERT_FALSE(copy.m_ControllerMemory.IsNull());
    const ControllerMemory& controller = *copy.m_ControllerMemory;
    ASSERT_EQ(controller.m_LayerCount, 2u);
    EXPECT_EQ(controller.m_BlendingStateArray[1].m_DynamicValuesBlending->m_FloatValues[0], 11.0f);
    EXPECT_EQ(controller.m_BlendingStateArray[1].m_BlendFactor, 0.5f);
    EXPECT_TRUE(controller.m_InteruptedTransitionsBlendingStateArray[0].m_DynamicValuesBlending.IsNull());
    EXPECT_EQ(controller.m_LayerWeights[1], 0.5f);
    EXPECT_EQ(controller.m_Values->m_FloatValues[0], 0.25f);
    EXPECT_EQ(controller.m_FirstEval, 2u);
    ASSERT_EQ(controller.m_StateMachineCount, 1u);
    EXPECT_EQ(controller.m_StateMachineMemory[0]->m_CurrentStateIndex, 3u);
    EXPECT_EQ(controller.m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[1], 0.75f);
}

TEST(AnimatorSerializationTests, CopyBlobMakesOneBlockThatStaysValidWhenMoved)
{
    MemoryTree tree;
    size_t size = 0;
    // The block comes from the tree's allocator and is freed with it. The call sets size to the
    // length of the whole block in bytes, which the later copies rely on.
    AvatarMemory* blob = CopyBlob(*tree.avatar, tree.allocator, size);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ((uintptr_t)blob % 16, 0u);
    ExpectTree(*blob);
    // Every link points inside the block.
    const UInt8* begin = (const UInt8*)blob;
    const UInt8* values = (const UInt8*)blob->m_ControllerMemory->m_Values.Get();
    EXPECT_TRUE(values > begin && values < begin + size);

    // Byte for byte to another 16-aligned place.
    std::vector<math::float4> place(size / 16 + 2);
    std::memcpy((void*)(place.data() + 1), (const void*)blob, size);
    ExpectTree(*(AvatarMemory*)(place.data() + 1));
}

TEST(AnimatorSerializationTests, CopyBlobIntoTooSmallAPlaceFailsAndLeavesItAsItWas)
{
    MemoryTree tree;
    size_t size = 0;
    AvatarMemory* blob = CopyBlob(*tree.avatar, tree.allocator, size);
    ASSERT_NE(blob, nullptr);
    std::vector<math::float4> place(size / 16 + 1);
    // A known fill byte shows whether the failed copy wrote to the start of the place.
    std::memset((void*)place.data(), 0xAB, place.size() * 16);

    // One byte less than needed, the closest case that must fail.
    memory::InPlaceAllocator tight(place.data(), size - 1);
    size_t tightSize = 0;
    EXPECT_EQ(CopyBlob(*blob, tight, tightSize), nullptr);
    // Even a failed copy reports the size it needs, so a caller can tell how much room to provide.
    EXPECT_EQ(tightSize, size);
    EXPECT_EQ(((const UInt8*)place.data())[0], 0xAB);

    // Exactly the block's size: the copy fills it from its start.
    memory::InPlaceAllocator exact(place.data(), size);
    AvatarMemory* restored = CopyBlob(*blob, exact, tightSize);
    EXPECT_EQ((void*)restored, (void*)place.data());
    ExpectTree(*restored);
}
} // namespace
