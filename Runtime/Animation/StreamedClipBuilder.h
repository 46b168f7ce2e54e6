#pragma once

// Writes the streamed part of a muscle clip: the segment keys of every streamed curve are
// collected first, then sorted once by (time, curve) and written as frames of 32-bit words that
// the runtime's sampler walks forward.

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
namespace animation
{
struct StreamedClip;
}
} // namespace kinetra

// One cubic segment of one float curve from time on: ((c0·u + c1)·u + c2)·u + c3, u = t - time.
struct BuildCurveKey
{
    float time;
    SInt32 curveIndex;
    float coeff[4];

    bool operator<(const BuildCurveKey& other) const
    {
        return time < other.time || (time == other.time && curveIndex < other.curveIndex);
    }
};

struct StreamedClipBuilder
{
    dynamic_array<BuildCurveKey> keys;
    UInt32 curveCount;

    StreamedClipBuilder()
        : keys(kMemTempAlloc)
        , curveCount(0)
    {
    }
};

// The lowest finite float: keys at this time give every curve a segment from the very start.
const float kStreamedClipStartTime = -3.4028235e38f;

// keyCapacity keys are reserved up front (none for 0).
StreamedClipBuilder* CreateStreamedClipBuilder(UInt32 curveCount, UInt32 keyCapacity);
void DestroyStreamedClipBuilder(StreamedClipBuilder* builder);

// A curve of one or more keys; a vector curve takes curveIndex to curveIndex + 2, a rotation
// curve curveIndex to curveIndex + 3.
template <class T>
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<T>& curve);
// A stepped curve of integer values; times[0] is not used, the first value holds from the start.
void AddIntegerCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const float* times,
                                   const int* values, int count);
void ConvertCacheToBuildKeys(const AnimationCurveTpl<float>::Cache& cache, int curveIndex,
                             StreamedClipBuilder* builder);

// Sorts the keys in place and writes the word stream into clip from allocator. Keys whose time is
// NaN have no place in the order and are dropped first.
void CreateStreamClipConstant(StreamedClipBuilder* builder, kinetra::animation::StreamedClip& clip,
                              kinetra::memory::Allocator& allocator);
