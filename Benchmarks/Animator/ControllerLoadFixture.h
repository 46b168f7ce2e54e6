// The controller that ControllerLoad reads: 20 layers of 30 states with 4 transitions each, its
// stored bytes and its flat copy, made once per process.
#pragma once

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ControllerTransfer.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace controllerload
{
using namespace kinetra;
using namespace kinetra::animation;
using namespace kinetra::statemachine;

// The blend trees name clips by an index below kClips and the validity check is given the same
// kClips, so the two stay in step when it changes.
inline const UInt32 kLayers = 20, kStates = 30, kTransitions = 4, kClips = 10;

// Builds from the leaves up: conditions, transitions, blend trees and states, then a machine and a
// layer per index. Every constant comes from the allocator passed in and none is freed here.
inline ControllerConstant* MakeController(memory::Allocator& a)
{
    const UInt32 types[] = {kFloatType};
    ValueArrayConstant* values = CreateValueArrayConstant(types, 1, a);
    // The conditions below carry this same ID, which ties them to the one float value.
    values->m_ValueArray[0].m_ID = 0x5eed;
    std::vector<LayerConstant*> layers;
    std::vector<StateMachineConstant*> machines;
    for (UInt32 l = 0; l < kLayers; ++l)
    {
        std::vector<StateConstant*> states;
        for (UInt32 s = 0; s < kStates; ++s)
        {
            std::vector<TransitionConstant*> transitions;
            for (UInt32 t = 0; t < kTransitions; ++t)
            {
                // The thresholds of a state's four transitions are 0, 0.5, 1 and 1.5.
                ConditionConstant* condition[] = {
                    CreateConditionConstant(kConditionModeGreater, 0x5eed, 0.5f * t, a)};
                // The modulo keeps the index inside the machine: state 28 gives 29, 0, 1 and 2. As
                // t + 1 is at most 4, it never equals s.
                transitions.push_back(CreateTransitionConstant(condition, 1, (s + t + 1) % kStates, 0.25f, 0,
                                                               0.9f, true, kInterruptionSource, true, false,
                                                               s, t, 0, a));
            }
            BlendTreeConstant* trees[] = {CreateBlendTreeConstant((s + l) % kClips, a)};
            states.push_back(CreateStateConstant(transitions.data(), kTransitions, 1, true, true, false, 0,
                                                 trees, 1, s, s + 1, s + 2, 0, true, a));
        }
        machines.push_back(
            CreateStateMachineConstant(states.data(), kStates, 0, nullptr, 0, nullptr, 0, 1, a));
        layers.push_back(CreateLayerConstant(l, 0, a));
    }
    return CreateControllerConstant(kLayers, layers.data(), kLayers, machines.data(), values,
                                    CreateValueArray(values, a), a);
}

// The constant as the root of a stream, in the allocator given.
struct ConstantStream
{
    memory::Allocator* allocator;
    ControllerConstant* root;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Set before the root is transferred, so that the allocator is already there when the
        // nested records are.
        transfer.SetUserData(allocator);
        // A writer arrives with a root; a reader starts from null and gets one placed in the
        // allocator's memory, which is not deleted on its own.
        if (root == nullptr)
            root = new (allocator->Allocate(sizeof(ControllerConstant), 4)) ControllerConstant();
        root->Transfer(transfer);
    }
};

struct Fixture
{
    // Declared first, so it is destroyed last.
    memory::ChainedAllocator allocator{4096};
    dynamic_array<UInt8> stream{kMemTempAlloc};
    BlobWrite::container flat{kMemDynamicArray};

    Fixture()
    {
        ConstantStream source{&allocator, MakeController(allocator)};
        MemoryCacheWriter sink(stream);
        StreamedBinaryWrite<false> writer;
        writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
        source.Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        BlobWrite blob(flat, 0, BuildTargetSelection::kNoTargetPlatform);
        blob.Transfer(*source.root, "Base");
        const char* error = "";
        // A failed check is only printed; the fixture stays in use.
        if (!ControllerConstantIsValid(*source.root, kClips, &error))
            fprintf(stderr, "ControllerLoad: the made controller fails its check (%s)\n", error);
    }
};

// Built on the first call, so a benchmark calls it ahead of its timing loop.
inline const Fixture& Data()
{
    static const Fixture fixture;
    return fixture;
}
} // namespace controllerload
