/*
 * Covers the two ways of building clip data. The streamed builder collects cubic keys in any curve
 * order, sorts them by time and curve, and writes them as frames closed by an end frame; the dense
 * one samples curves at a fixed rate into a table of frames by curves. A test fills a builder,
 * inspects its keys, and then gives it to WrittenStream, which converts and destroys it. After
 * that only the written words may be examined. Arrays made for a clip come from an allocator and
 * are freed through the same one.
 */
#include "Runtime/Animation/DenseClipBuilder.h"
#include "Runtime/Animation/StreamedClipBuilder.h"

#include "Runtime/Math/Vector3.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using kinetra::animation::DenseClip;
using kinetra::animation::StreamedClip;

// The end frame's time: being infinite, it lies after any key, so the stream needs no separate
// mark for its end.
const float kEndTime = std::numeric_limits<float>::infinity();
const float kStartTime = kStreamedClipStartTime;

// The keys get no slopes of their own, and the coefficients expected below follow from flat
// tangents at both ends.
AnimationCurveTpl<float> KeyedFloatCurve(std::vector<std::pair<float, float>> keys)
{
    AnimationCurveTpl<float> curve;
    for (const std::pair<float, float>& key : keys)
        curve.AddKey(KeyframeTpl<float>(key.first, key.second));
    return curve;
}

// The stream read back as floats and counts: frame time, count, then (index, c0..c3) per key.
struct WrittenStream
{
    kinetra::memory::KinetraAllocator allocator{kMemAnimation};
    StreamedClip clip;

    // Takes the builder over and destroys it, so a test has to look at builder->keys before this.
    explicit WrittenStream(StreamedClipBuilder* builder)
    {
        CreateStreamClipConstant(builder, clip, allocator);
        DestroyStreamedClipBuilder(builder);
    }
    // The words are released here, so a Clip that borrows them must not be used once the stream is
    // gone.
    ~WrittenStream() { kinetra::memory::Free(allocator, clip.data.Get()); }
    // Copies the bits of the 32-bit word into a float, as times and coefficients share one array
    // with counts and indexes.
    float Float(size_t i) const
    {
        float f;
        std::memcpy(&f, &clip.data[i], 4);
        return f;
    }
    UInt32 Word(size_t i) const { return clip.data[i]; }
};

TEST(ClipBuilderTests, AKeyedCurveBecomesThreeFramesAndTheEndFrame)
{
    AnimationCurveTpl<float> curve = KeyedFloatCurve({{0, 1}, {1, 2}});
    StreamedClipBuilder* builder = CreateStreamedClipBuilder(6, 3);
    AddCurveToStreamedClip(builder, 5, curve);
    // Two keys give three pieces: the first value held from the start time, the cubic between the
    // keys, and the last value held from time 1.
    ASSERT_EQ(3u, builder->keys.size());
    WrittenStream stream(builder);
    // A frame with one key takes 7 words: time, count, index and four coefficients. Three of them
    // and the end frame's 2 make 23.
    ASSERT_EQ(23u, stream.clip.dataSize);
    EXPECT_EQ(6u, stream.clip.curveCount);
    const float frames[3] = {kStartTime, 0, 1};
    // Coefficients run from the cubic term down to the constant. The middle row is -2t^3 + 3t^2 +
    // 1, which is 1 at t = 0 and 2 at t = 1.
    const float coeff[3][4] = {{0, 0, 0, 1}, {-2, 3, 0, 1}, {0, 0, 0, 2}};
    for (size_t f = 0; f < 3; ++f)
    {
        EXPECT_EQ(frames[f], stream.Float(f * 7)) << f;
        EXPECT_EQ(1u, stream.Word(f * 7 + 1)) << f;
        EXPECT_EQ(5u, stream.Word(f * 7 + 2)) << f;
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(coeff[f][c], stream.Float(f * 7 + 3 + c)) << f << " " << c;
    }
    EXPECT_EQ(kEndTime, stream.Float(21));
    EXPECT_EQ(0u, stream.Word(22));
}

TEST(ClipBuilderTests, KeysOfOneTimeShareAFrameInCurveOrder)
{
    AnimationCurveTpl<float> a = KeyedFloatCurve({{0, 1}, {1, 2}});
    AnimationCurveTpl<float> b = KeyedFloatCurve({{0, 5}, {1, 6}});
    StreamedClipBuilder* builder = CreateStreamedClipBuilder(2, 0);
    AddCurveToStreamedClip(builder, 1, b); // added first, sorted after curve 0
    AddCurveToStreamedClip(builder, 0, a);
    WrittenStream stream(builder);
    // Two keys share the frame's header of two words, so a frame has 2 + 2 * 5 = 12 and the stream
    // 3 * 12 + 2 = 38.
    ASSERT_EQ(38u, stream.clip.dataSize);
    for (size_t f = 0; f < 3; ++f)
    {
        EXPECT_EQ(2u, stream.Word(f * 12 + 1));
        EXPECT_EQ(0u, stream.Word(f * 12 + 2));
        EXPECT_EQ(1u, stream.Word(f * 12 + 7));
    }

    // An empty builder gives the end frame alone.
    WrittenStream empty(CreateStreamedClipBuilder(0, 0));
    ASSERT_EQ(2u, empty.clip.dataSize);
    EXPECT_EQ(kEndTime, empty.Float(0));
    EXPECT_EQ(0u, empty.Word(1));
}

TEST(ClipBuilderTests, VectorsIntegersAndCurvesFromTheStart)
{
    // A one-key vector at time 2: its three components before the key and from it.
    AnimationCurveTpl<Vector3f> vector;
    vector.AddKey(KeyframeTpl<Vector3f>(2, Vector3f(4, 5, 6)));
    StreamedClipBuilder* builder = CreateStreamedClipBuilder(5, 0);
    AddCurveToStreamedClip(builder, 0, vector);
    // Three components with two keys each: one from the start time and one at time 2.
    EXPECT_EQ(6u, builder->keys.size());
    // A curve whose first key lies at the lowest time gets no key before it.
    AnimationCurveTpl<float> early = KeyedFloatCurve({{kStartTime, 3}, {1, 3}});
    AddCurveToStreamedClip(builder, 3, early);
    // Just two keys are added. One more at the start time would repeat the key that already lies
    // there.
    EXPECT_EQ(8u, builder->keys.size());
    // An integer curve: the first value from the start, times[0] unused, no end key.
    const float times[2] = {0.5f, 1.5f};
    const int values[2] = {7, 8};
    AddIntegerCurveToStreamedClip(builder, 4, times, values, 2);
    // Two values make two keys, so they are at 8 and 9, behind the eight from before. coeff[3] is
    // the constant term, the value itself.
    ASSERT_EQ(10u, builder->keys.size());
    EXPECT_EQ(kStartTime, builder->keys[8].time);
    EXPECT_EQ(7.0f, builder->keys[8].coeff[3]);
    EXPECT_EQ(1.5f, builder->keys[9].time);
    EXPECT_EQ(8.0f, builder->keys[9].coeff[3]);

    WrittenStream stream(builder);
    // Frame kStartTime: curves 0, 1, 2 (4, 5, 6), 3 and 4.
    EXPECT_EQ(kStartTime, stream.Float(0));
    ASSERT_EQ(5u, stream.Word(1));
    for (UInt32 c = 0; c < 3; ++c)
    {
        EXPECT_EQ(c, stream.Word(2 + c * 5));
        // A key's entry is its index followed by c0 to c3, so the constant term lies four words
        // after the index.
        EXPECT_EQ(4.0f + c, stream.Float(2 + c * 5 + 4));
    }
    const char* error = nullptr;
    kinetra::animation::Clip clip;
    clip.m_StreamedClip.dataSize = stream.clip.dataSize;
    // The clip borrows the stream's words, and WrittenStream still frees them.
    clip.m_StreamedClip.data = stream.clip.data.Get();
    clip.m_StreamedClip.curveCount = stream.clip.curveCount;
    EXPECT_TRUE(kinetra::animation::ClipIsValid(clip, &error)) << error;
}

TEST(ClipBuilderTests, KeysWithoutATimeAreDroppedAndTheStreamHoldsTogether)
{
    StreamedClipBuilder* builder = CreateStreamedClipBuilder(40, 0);
    AnimationCurveTpl<float>::Cache cache;
    for (int i = 0; i < 40; ++i)
    {
        // Every third key gets no valid time: 14 of the 40, leaving 26. The rest come out of
        // order, which makes the builder sort them. A NaN compares false with everything and would
        // upset that sort.
        cache.time = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (float)(i % 7);
        for (float& c : cache.coeff)
            c = (float)i;
        ConvertCacheToBuildKeys(cache, i, builder);
    }
    WrittenStream stream(builder);
    kinetra::animation::Clip clip;
    clip.m_StreamedClip.dataSize = stream.clip.dataSize;
    clip.m_StreamedClip.data = stream.clip.data.Get();
    clip.m_StreamedClip.curveCount = stream.clip.curveCount;
    const char* error = nullptr;
    EXPECT_TRUE(kinetra::animation::ClipIsValid(clip, &error)) << error;
    // 26 timed keys in 7 frames (times 0 to 6), and the end frame.
    EXPECT_EQ(26u * 5 + 7 * 2 + 2, stream.clip.dataSize);
    // Counts and indexes are read as floats here too, which does no harm, as small integers do not
    // have the bit pattern of a NaN.
    for (UInt32 i = 0; i < stream.clip.dataSize; ++i)
        EXPECT_FALSE(std::isnan(stream.Float(i))) << i;
}

TEST(ClipBuilderTests, DenseFramesCoverTheRangeWithTheEndIncluded)
{
    struct Case
    {
        float begin, end; // range, at 30 frames per second
        UInt32 curves;
        int frames;
    };
    const Case cases[] = {
        {0, 1, 2, 31},                   // a whole 30 frames long: one more, the last on the end
        {0, 0.99f, 2, 30},               // 29.7 rounds up
        {0, 0, 2, 1},      {1, 0, 2, 1}, // backwards
        {0, 1, 0, 31},                   // no curves: no samples
    };
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    for (const Case& c : cases)
    {
        DenseClip clip;
        CreateDenseClip(clip, c.curves, c.begin, c.end, 30, allocator);
        EXPECT_EQ(c.frames, clip.m_FrameCount) << c.end;
        // One sample per curve and frame, so the first case has 31 * 2 = 62 and the case without
        // curves has none.
        EXPECT_EQ(c.frames * c.curves, clip.m_SampleArraySize) << c.end;
        EXPECT_EQ(c.curves == 0, clip.m_SampleArray.IsNull()) << c.end;
        EXPECT_EQ(c.begin, clip.m_BeginTime);
        // In the case without curves the pointer handed to Free is null.
        kinetra::memory::Free(allocator, clip.m_SampleArray.Get());
    }
}

TEST(ClipBuilderTests, DenseEachFrameIsTheCurveAtItsTimeClampedToTheKeys)
{
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    DenseClip clip;
    CreateDenseClip(clip, 4, 2, 2.5f, 30, allocator);
    // Half a second at 30 frames is 15 steps, and the frame on the end makes 16.
    ASSERT_EQ(16, clip.m_FrameCount);
    AnimationCurveTpl<float> ramp; // linear from (2, 0) to (2.2, 2), then held
    KeyframeTpl<float> a(2, 0), b(2.2f, 2);
    // The slope is the rise over the time, 2 / 0.2 = 10, at both ends, which makes the cubic
    // between the keys a straight line.
    a.outSlope = b.inSlope = 10;
    ramp.AddKey(a);
    ramp.AddKey(b);
    AnimationCurveTpl<Vector3f> vector;
    vector.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(7, 8, 9)));
    AddCurveToDenseClip(clip, 0, ramp);
    // A vector fills three neighbouring curves, here 1 to 3, so the clip was made with four.
    AddCurveToDenseClip(clip, 1, vector);
    // Samples lie frame by frame, at frame * 4 + curve. Frame 3 is at 2 + 3 / 30 = 2.1, halfway up
    // the ramp, hence 1.
    EXPECT_NEAR(1.0f, clip.m_SampleArray[3 * 4 + 0], 1e-5f); // frame 3 at 2.1
    EXPECT_EQ(2.0f, clip.m_SampleArray[15 * 4 + 0]);         // past the last key
    // Curve 2 is the vector's second component. Its single key at time 0 lies before the clip's
    // range, so its value is held through all frames.
    EXPECT_EQ(8.0f, clip.m_SampleArray[5 * 4 + 2]);
    EXPECT_EQ(9.0f, clip.m_SampleArray[15 * 4 + 3]);
    kinetra::memory::Free(allocator, clip.m_SampleArray.Get());
}
} // namespace
