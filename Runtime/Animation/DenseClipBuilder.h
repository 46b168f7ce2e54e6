#pragma once

// Writes the dense part of a muscle clip: every dense curve sampled at one rate over one range,
// frame after frame.

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
namespace animation
{
struct DenseClip;
}
} // namespace kinetra

// Sizes the part and allocates its samples (left unset); a range that is a whole number of
// frames long gets one frame more, so that the last lies on endTime.
void CreateDenseClip(kinetra::animation::DenseClip& clip, UInt32 curveCount, float beginTime, float endTime,
                     float sampleRate, kinetra::memory::Allocator& allocator);
// Samples one curve (1, 3 or 4 curve numbers from curveIndex), clamped to its keys.
template <class T>
void AddCurveToDenseClip(kinetra::animation::DenseClip& clip, int curveIndex,
                         const AnimationCurveTpl<T>& curve);
