/*
 * Turns animation curves into cubic segment keys and packs them as one flat stream of 32-bit
 * words. A builder is created, filled by the Add and Convert calls, written out, then destroyed;
 * it owns the key list that these steps share. Curves may be added in any order because the keys
 * are sorted just before writing.
 */
#include "Runtime/Animation/StreamedClipBuilder.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/CurveComponents.h"
#include "Runtime/kinetra/animation/Clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

StreamedClipBuilder* CreateStreamedClipBuilder(UInt32 curveCount, UInt32 keyCapacity)
{
    StreamedClipBuilder* builder = ORVEX_NEW_ALIGNED(StreamedClipBuilder, kMemTempAlloc, 16)();
    builder->curveCount = curveCount;
    if (keyCapacity != 0)
        builder->keys.reserve(keyCapacity);
    return builder;
}

void DestroyStreamedClipBuilder(StreamedClipBuilder* builder)
{
    if (builder != nullptr)
        ORVEX_DELETE(builder, kMemTempAlloc);
}

namespace
{
void AddBuildKey(StreamedClipBuilder* builder, float time, int curveIndex, float c0, float c1, float c2,
                 float c3)
{
    BuildCurveKey key;
    key.time = time;
    key.curveIndex = curveIndex;
    key.coeff[0] = c0;
    key.coeff[1] = c1;
    key.coeff[2] = c2;
    key.coeff[3] = c3;
    builder->keys.push_back(key);
}
} // namespace

template <class T>
void AddCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const AnimationCurveTpl<T>& curve)
{
    typedef CurveComponents<T> C;
    const int n = curve.GetKeyCount();
    typename AnimationCurveTpl<T>::Cache cache;
    // The loop runs one step past the last key. Keys at 0, 1 and 2 give a constant from
    // kStreamedClipStartTime, segments at 0 and 1, and a constant from 2 on: four keys per
    // component, so 12 for a Vector3f curve.
    for (int i = 0; i <= n; ++i)
    {
        if (i == n)
        {
            // An empty curve must not be passed, as this step reads key n - 1.
            const KeyframeTpl<T>& last = curve.GetKey(n - 1);
            for (int c = 0; c < C::kCount; ++c)
                AddBuildKey(builder, last.time, curveIndex + c, 0, 0, 0, C::Get(last.value, c));
        }
        else if (i == 0)
        {
            const KeyframeTpl<T>& first = curve.GetKey(0);
            // A curve that already begins at the start time needs no lead-in; its own first key
            // covers it.
            if (first.time == kStreamedClipStartTime)
                continue;
            for (int c = 0; c < C::kCount; ++c)
                AddBuildKey(builder, kStreamedClipStartTime, curveIndex + c, 0, 0, 0, C::Get(first.value, c));
        }
        else
        {
            // The same cubic the curve's own evaluation uses, stepped segments included.
            curve.CalculateCacheData(cache, i - 1, i, 0.0f);
            const float time = curve.GetKey(i - 1).time;
            for (int c = 0; c < C::kCount; ++c)
                AddBuildKey(builder, time, curveIndex + c, C::Get(cache.coeff[0], c),
                            C::Get(cache.coeff[1], c), C::Get(cache.coeff[2], c), C::Get(cache.coeff[3], c));
        }
    }
}

// The template's body is in this file alone, so each value type used elsewhere needs an
// instantiation here to link.
template void AddCurveToStreamedClip<float>(StreamedClipBuilder*, int, const AnimationCurveTpl<float>&);
template void AddCurveToStreamedClip<Vector3f>(StreamedClipBuilder*, int, const AnimationCurveTpl<Vector3f>&);
template void AddCurveToStreamedClip<Quaternionf>(StreamedClipBuilder*, int,
                                                  const AnimationCurveTpl<Quaternionf>&);

void AddIntegerCurveToStreamedClip(StreamedClipBuilder* builder, int curveIndex, const float* times,
                                   const int* values, int count)
{
    // Only the constant coefficient is set, so a value holds until the next key. Values 7 and 8
    // with times[1] = 1 give 7 from the start and 8 from time 1.
    for (int i = 0; i < count; ++i)
        AddBuildKey(builder, i == 0 ? kStreamedClipStartTime : times[i], curveIndex, 0, 0, 0,
                    (float)values[i]);
}

void ConvertCacheToBuildKeys(const AnimationCurveTpl<float>::Cache& cache, int curveIndex,
                             StreamedClipBuilder* builder)
{
    AddBuildKey(builder, cache.time, curveIndex, cache.coeff[0], cache.coeff[1], cache.coeff[2],
                cache.coeff[3]);
}

void CreateStreamClipConstant(StreamedClipBuilder* builder, kinetra::animation::StreamedClip& clip,
                              kinetra::memory::Allocator& allocator)
{
    dynamic_array<BuildCurveKey>& keys = builder->keys;
    // A NaN time compares false both ways, which breaks the sort's ordering and can run it past
    // the array's ends.
    BuildCurveKey* kept = std::remove_if(keys.begin(), keys.end(),
                                         [](const BuildCurveKey& key) { return std::isnan(key.time); });
    keys.resize_uninitialized((size_t)(kept - keys.begin()));
    std::sort(keys.begin(), keys.end());

    // Frame time, key count, then five words per key; the end frame's two words.
    dynamic_array<UInt32> words(kMemDynamicArray);
    // A key takes five words and at worst has a frame of its own with two more, hence seven per
    // key; the final 7 covers the end frame's two. Three keys, two of them sharing a time, use 12
    // + 7 + 2 = 21 of the 28 reserved.
    words.reserve(keys.size() * 7 + 7);
    UInt32 word;
    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i + 1;
        // Sorting made equal times adjacent, so one scan finds the whole frame.
        while (end < keys.size() && keys[end].time == keys[i].time)
            ++end;
        std::memcpy(&word, &keys[i].time, 4);
        words.push_back(word);
        words.push_back((UInt32)(end - i));
        for (; i < end; ++i)
        {
            words.push_back((UInt32)keys[i].curveIndex);
            for (float c : keys[i].coeff)
            {
                std::memcpy(&word, &c, 4);
                words.push_back(word);
            }
        }
    }
    // The end frame lies at infinity with no keys, so a forward walk meets a next frame time later
    // than every finite time.
    const float infinity = std::numeric_limits<float>::infinity();
    std::memcpy(&word, &infinity, 4);
    words.push_back(word);
    words.push_back(0);

    clip.dataSize = (UInt32)words.size();
    UInt32* data = (UInt32*)allocator.Allocate(words.size() * sizeof(UInt32), 4);
    // On a failed allocation the clip ends up with size 0 and a null pointer, not with a size that
    // has no data behind it.
    if (data != nullptr)
        std::memcpy(data, words.data(), words.size() * sizeof(UInt32));
    else
        clip.dataSize = 0;
    clip.data = data;
    clip.curveCount = builder->curveCount;
}
