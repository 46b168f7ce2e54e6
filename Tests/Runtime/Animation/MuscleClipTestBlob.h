/*
 * Supplies a known blob to tests that write, read or validate muscle clips. MakeTestMuscleClip
 * allocates the root, the clip and their arrays from the allocator it is given, using BlobArray
 * for the arrays and FloatWord for floats stored as words. The caller frees nothing by hand but
 * has to keep the allocator alive. The counts are set to agree with each other, so changing one
 * value usually means changing its partner too.
 */
#pragma once

// A small muscle clip of every part, built by hand in a chained allocator: one streamed curve
// (one keyed frame and the sentinel), one dense curve of two frames, one constant curve, one value
// binding, three deltas and the constant curve carrying muscle-clip curve 0.

#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/kinetra/animation/MuscleClip.h"

#include <cstring>
#include <limits>
#include <vector>

// The bits of the float and not its value: 1.0f gives 0x3f800000. The copy avoids reading a float
// through a pointer to another type.
inline UInt32 FloatWord(float value)
{
    UInt32 word;
    memcpy(&word, &value, 4);
    return word;
}

// Copies the values into raw memory by assignment, without constructing the elements, so T has to
// be a plain type that needs no more than 4-byte alignment. The matching count field is left to
// the caller.
template <class T> T* BlobArray(kinetra::memory::Allocator& allocator, const std::vector<T>& values)
{
    T* data = (T*)allocator.Allocate(values.size() * sizeof(T), 4);
    for (size_t i = 0; i < values.size(); ++i)
        data[i] = values[i];
    return data;
}

inline kinetra::animation::ClipMuscleConstant* MakeTestMuscleClip(kinetra::memory::Allocator& allocator)
{
    using namespace kinetra::animation;
    ClipMuscleConstant* root = new (allocator.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    Clip* clip = CreateClipSimple(3, allocator);
    // Nine words: time 0 and one key, the key's curve index 0 and its four floats, then the end
    // mark of infinite time and no keys.
    const std::vector<UInt32> words = {FloatWord(0),    1,
                                       0,               FloatWord(1),
                                       FloatWord(2),    FloatWord(3),
                                       FloatWord(4.5f), FloatWord(std::numeric_limits<float>::infinity()),
                                       0};
    clip->m_StreamedClip.data = BlobArray(allocator, words);
    clip->m_StreamedClip.dataSize = (UInt32)words.size();
    clip->m_StreamedClip.curveCount = 1;
    // Frames times curves has to equal the sample count: 2 * 1 = 2.
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = 1;
    clip->m_DenseClip.m_SampleRate = 30;
    clip->m_DenseClip.m_BeginTime = 0.25f;
    clip->m_DenseClip.m_SampleArray = BlobArray(allocator, std::vector<float>{-1.5f, 2.25f});
    clip->m_DenseClip.m_SampleArraySize = 2;
    clip->m_ConstantClip.data = BlobArray(allocator, std::vector<float>{7.75f});
    clip->m_ConstantClip.dataSize = 1;
    kinetra::ValueArrayConstant* binding =
        new (allocator.Allocate(sizeof(kinetra::ValueArrayConstant), 4)) kinetra::ValueArrayConstant();
    kinetra::ValueConstant value;
    value.m_ID = 0xA1B2C3D4;
    value.m_TypeID = 5;
    value.m_Type = 1;
    value.m_Index = 2;
    binding->m_ValueArray = BlobArray(allocator, std::vector<kinetra::ValueConstant>{value});
    binding->m_Count = 1;
    clip->m_Binding = binding;
    root->m_Clip = clip;
    // Streamed curve 0, dense curve 1, constant curve 2: the last one is bound.
    root->m_IndexArray[0] = 2;
    // One delta per curve in the same order. The constant curve starts and stops at its value,
    // 7.75.
    root->m_ValueArrayDelta = BlobArray(allocator, std::vector<ValueDelta>{{1, 2}, {3, 4}, {7.75f, 7.75f}});
    root->m_ValueArrayDeltaCount = 3;
    root->m_StartTime = 0.5f;
    root->m_StopTime = 2.0f;
    root->m_AverageSpeed = math::float4(1, 2, 3, 0);
    // Scattered fields get values that a float holds exactly, so they can be compared bit for bit
    // after a round trip.
    root->m_DeltaPose.m_DoFArray[51] = 0.125f;
    root->m_DeltaPose.m_GoalArray[3].m_HintWeightT = 0.5f;
    root->m_DeltaPose.m_RightHandPose.m_Grab = 0.75f;
    root->m_LoopTime = true;
    root->m_HeightFromFeet = true;
    return root;
}
