/*
 * Turns animation curves into a dense table of floats, one row per frame and one column per curve
 * number. CreateDenseClip has to run first, since it sets the frame count, rate, start time and
 * storage that AddCurveToDenseClip reads. Each later call fills only its own columns, so curves
 * can be added in any order.
 */
#include "Runtime/Animation/DenseClipBuilder.h"

#include "Runtime/Animation/CurveComponents.h"
#include "Runtime/kinetra/animation/Clip.h"

void CreateDenseClip(kinetra::animation::DenseClip& clip, UInt32 curveCount, float beginTime, float endTime,
                     float sampleRate, kinetra::memory::Allocator& allocator)
{
    // In single precision on purpose: a whole x then gives x + 1 frames, the last on endTime.
    const float x = (endTime - beginTime) * sampleRate;
    int frames;
    if (x >= 0.0f)
    {
        // With x = 30 the sum rounds to 31.0 and gives 31 frames; with x = 30.5 it is about 31.5
        // and also gives 31.
        const float sum = x + 0.99999994f;
        frames = (int)sum;
    }
    else
        frames = x == x ? (int)x : 0;
    if (frames <= 0)
        frames = 1;

    clip.m_FrameCount = frames;
    clip.m_CurveCount = curveCount;
    clip.m_SampleRate = sampleRate;
    clip.m_BeginTime = beginTime;
    clip.m_SampleArraySize = (UInt32)frames * curveCount;
    clip.m_SampleArray = nullptr;
    if (clip.m_SampleArraySize != 0)
    {
        float* samples = (float*)allocator.Allocate((size_t)clip.m_SampleArraySize * sizeof(float), 4);
        clip.m_SampleArray = samples;
        if (samples == nullptr)
            clip.m_SampleArraySize = 0;
    }
}

// The compiler takes the self-relative link's own 8 bytes for the size of the block it points to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
template <class T>
void AddCurveToDenseClip(kinetra::animation::DenseClip& clip, int curveIndex,
                         const AnimationCurveTpl<T>& curve)
{
    typedef CurveComponents<T> C;
    float* samples = clip.m_SampleArray.Get();
    // Null when the clip has no curves or its allocation failed.
    if (samples == nullptr)
        return;
    for (int i = 0; i < clip.m_FrameCount; ++i)
    {
        const float t = (float)i / clip.m_SampleRate + clip.m_BeginTime;
        const T value = curve.EvaluateClamp(t);
        for (int c = 0; c < C::kCount; ++c)
            samples[(size_t)i * clip.m_CurveCount + (size_t)(curveIndex + c)] = C::Get(value, c);
    }
}

#pragma GCC diagnostic pop

// The template body is visible only here, so a further value type needs its own line.
template void AddCurveToDenseClip<float>(kinetra::animation::DenseClip&, int,
                                         const AnimationCurveTpl<float>&);
template void AddCurveToDenseClip<Vector3f>(kinetra::animation::DenseClip&, int,
                                            const AnimationCurveTpl<Vector3f>&);
template void AddCurveToDenseClip<Quaternionf>(kinetra::animation::DenseClip&, int,
                                               const AnimationCurveTpl<Quaternionf>&);
