/*
 * Checks sampling of streamed, dense and constant clips, the creation and destruction of their
 * memory and outputs, and the validity check on clip data. Key streams are built word by word from
 * readable frames, so expected values can be worked out from the same keys without the sampler.
 * Sampling a stream moves a cursor kept in the clip's memory; that is why many tests use one
 * memory for a whole series of times, forwards and back, and compare it with a fresh one or with
 * values computed directly.
 */
#include "Runtime/kinetra/animation/Clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace kinetra;
using namespace kinetra::animation;

// One key takes five words in the stream: the curve index, then the coefficients from the cubic
// term down to the constant. The value at u seconds after the frame time is ((c[0] * u + c[1]) * u
// + c[2]) * u + c[3].
struct Key
{
    UInt32 curve;
    float c[4];
};

// Copies the bits rather than converting the number, since the stream holds floats and integers
// side by side in 32-bit words.
UInt32 Word(float value)
{
    UInt32 word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

// A key stream written by hand: frames of (time, keys), then the sentinel.
std::vector<UInt32> Stream(const std::vector<std::pair<float, std::vector<Key>>>& frames)
{
    // A frame with k keys takes 2 + 5k words and the sentinel 2. The fixture's frames of 4, 5 and
    // 5 keys give 22 + 27 + 27 + 2 = 78 words.
    std::vector<UInt32> words;
    for (const auto& frame : frames)
    {
        words.push_back(Word(frame.first));
        words.push_back((UInt32)frame.second.size());
        for (const Key& key : frame.second)
        {
            words.push_back(key.curve);
            for (float c : key.c)
                words.push_back(Word(c));
        }
    }
    // A sentinel is a frame at infinite time without keys, so no finite sample time reaches it.
    words.push_back(Word(INFINITY));
    words.push_back(0);
    return words;
}

// Five curves (four in one vector step, one alone), each a cubic changing at t 0, 1 and 3; curve 4
// gets its first key only at t 1.
class ClipTests : public ::testing::Test
{
  protected:
    ClipTests()
        : m_Allocator(kMemAnimation)
    {
        std::vector<std::pair<float, std::vector<Key>>> frames;
        for (float time : {0.0f, 1.0f, 3.0f})
        {
            std::vector<Key> keys;
            // Leaving curve 4 out at time 0 makes the first frame a partial one and gives the
            // tests a curve that has no key yet.
            for (UInt32 c = 0; c < 5; ++c)
                if (!(c == 4 && time == 0))
                    keys.push_back(Key{c, {0.1f * c, -0.5f + time, 2.0f - c, time + c}});
            frames.push_back({time, keys});
        }
        m_Stream = Stream(frames);
        // The clip only points into m_Stream, so the vector must not be resized or replaced while
        // m_Clip is in use. The size is counted in words, not bytes.
        m_Clip.m_StreamedClip.data = m_Stream.data();
        m_Clip.m_StreamedClip.dataSize = (UInt32)m_Stream.size();
        m_Clip.m_StreamedClip.curveCount = 5;
        m_Constants[0] = 7;
        m_Constants[1] = 8;
        m_Clip.m_ConstantClip.data = m_Constants;
        m_Clip.m_ConstantClip.dataSize = 2;
    }
    // The cubic of curve c keyed at frame time k.
    static float Expected(UInt32 c, float k, float t)
    {
        // Repeats the coefficients the constructor puts into the keys, so the two must change
        // together. For curve 1 at t = 2.5 the key is at 1 and u = 1.5: ((0.1 * 1.5 + 0.5) * 1.5 +
        // 1) * 1.5 + 2 = 4.9625.
        const float u = t - k;
        return ((0.1f * c * u + (-0.5f + k)) * u + (2.0f - c)) * u + (k + c);
    }
    // Gives the latest frame time at or before t. Past the last frame the cubic simply runs on: t
    // = 10 uses the key at 3 with u = 7.
    static float KeyTime(float t) { return t >= 3 ? 3.0f : t >= 1 ? 1.0f : 0.0f; }

    memory::KinetraAllocator m_Allocator;
    std::vector<UInt32> m_Stream;
    float m_Constants[2];
    Clip m_Clip;
};

TEST_F(ClipTests, SamplesTheCubicOfTheLatestKeyAndAppendsConstants)
{
    ASSERT_TRUE(ClipIsValid(m_Clip));
    ClipMemory* memory = CreateClipMemory(&m_Clip, m_Allocator);
    ClipOutput* output = CreateClipOutput(&m_Clip, m_Allocator);
    // Five streamed curves and two constants.
    ASSERT_EQ(7u, output->m_Count);
    // At a key time the frame applies (frame time <= t); the curve without a key yet reads 0.
    for (float t : {0.0f, 0.5f, 1.0f, 2.5f, 3.0f, 10.0f})
    {
        ClipInput input;
        input.m_Time = t;
        EvaluateClip(m_Clip, input, *memory, *output);
        for (UInt32 c = 0; c < 5; ++c)
        {
            const float expected = c == 4 && t < 1 ? 0.0f : Expected(c, KeyTime(t), t);
            EXPECT_FLOAT_EQ(expected, output->m_Values[c]) << "curve " << c << " at " << t;
            // Reads through the same memory at the same time as the full evaluation, so both ways
            // of sampling have to agree.
            EXPECT_FLOAT_EQ(expected, EvaluateClipAtIndex(m_Clip, input, *memory, c));
        }
        // Constants come after the streamed curves, hence indices 5 and 6, and do not depend on
        // the time.
        EXPECT_EQ(7.0f, output->m_Values[5]);
        EXPECT_EQ(8.0f, output->m_Values[6]);
    }
    DestroyClipOutput(output, m_Allocator);
    DestroyClipMemory(memory, m_Allocator);
}

TEST_F(ClipTests, SeekingBackRestartsAndARepeatedTimeMovesNothing)
{
    // The first memory is moved forwards and back, while the second only ever moves forwards and
    // serves as the reference.
    StreamedClipMemory later, fresh;
    ASSERT_TRUE(CreateStreamedClipMemory(m_Clip.m_StreamedClip, later, m_Allocator));
    ASSERT_TRUE(CreateStreamedClipMemory(m_Clip.m_StreamedClip, fresh, m_Allocator));
    float a[5], b[5];
    SampleClip(m_Clip.m_StreamedClip, later, 5, a);
    // The stream is 78 words or 312 bytes and the sentinel its last 8, so the cursor rests at byte
    // 304.
    EXPECT_EQ(m_Stream.size() * 4 - 8, later.readByteOffset); // stopped on the sentinel
    const UInt32 cursor = later.readByteOffset;
    SampleClip(m_Clip.m_StreamedClip, later, 5, a);
    EXPECT_EQ(cursor, later.readByteOffset);

    // Back to 0.5: curve 4, keyed at 1, must read 0 again rather than its stale key.
    SampleClip(m_Clip.m_StreamedClip, later, 0.5f, a);
    SampleClip(m_Clip.m_StreamedClip, fresh, 0.5f, b);
    // Compares bits, not just values: a memory that was sent back must give exactly what one that
    // never went further gives.
    EXPECT_EQ(0, memcmp(a, b, sizeof(a)));
    EXPECT_EQ(0.0f, a[4]);
    SampleClip(m_Clip.m_StreamedClip, later, 2, a);
    SampleClip(m_Clip.m_StreamedClip, fresh, 2, b);
    EXPECT_EQ(0, memcmp(a, b, sizeof(a)));
    EXPECT_EQ(later.readByteOffset, fresh.readByteOffset);
    // +infinity stops on the sentinel too.
    SampleClip(m_Clip.m_StreamedClip, later, INFINITY, a);
    EXPECT_EQ(cursor, later.readByteOffset);
    DestroyStreamedClipMemory(later, m_Allocator);
    DestroyStreamedClipMemory(fresh, m_Allocator);
}

// A frame that keys every curve in order is read in the stream itself; any other frame goes through
// the key cache, which must then start from what the whole frame before it held.
TEST(StreamedClipKeys, WholeAndPartialFramesMixAsTheLatestKeyPerCurve)
{
    // Nine curves: two vector groups and one curve alone, in every path that reads or copies keys.
    const UInt32 kCurves = 9;
    using Frames = std::vector<std::pair<float, std::vector<Key>>>;
    // Coefficients depend on both the curve and f, so a key taken from the wrong curve or the
    // wrong frame shows up in the sampled value.
    auto key = [](UInt32 c, float f) { return Key{c, {0.01f * f + c, -0.2f * c, 0.5f + f, f - 3.0f * c}}; };
    auto whole = [&](float f)
    {
        std::vector<Key> keys;
        for (UInt32 c = 0; c < kCurves; ++c)
            keys.push_back(key(c, f));
        return keys;
    };
    // A whole frame with the key at place p naming curve `as` instead, with other coefficients.
    auto disturbed = [&](float f, UInt32 p, UInt32 as)
    {
        std::vector<Key> keys = whole(f);
        // disturbed(1, 1, 0) makes places 0 and 1 both name curve 0 and leaves curve 1 without a
        // key. Curve 0 must then follow the second of its keys, told apart by f + 7, and curve 1
        // must stay on its key from the frame before. The key count still equals the curve count,
        // so counting alone cannot recognise a whole frame.
        keys[p] = key(as, f + 7);
        return keys;
    };
    auto swapped = [&](float f, UInt32 p, UInt32 q)
    {
        std::vector<Key> keys = whole(f);
        // Each key keeps its own curve and coefficients; only the places change, which is enough
        // to rule out reading the frame in place.
        std::swap(keys[p], keys[q]);
        return keys;
    };
    // inPlace[i]: frame i is read in the stream itself rather than copied into the cache.
    const struct
    {
        const char* name;
        Frames frames;
        std::vector<bool> inPlace;
    } cases[] = {
        {"whole, one curve alone, whole",
         {{0, whole(0)}, {1, {key(2, 1)}}, {2, whole(2)}},
         {true, false, true}},
        {"every curve, two keys swapped", {{0, whole(0)}, {1, swapped(1, 2, 6)}}, {true, false}},
        {"as many keys as curves, the first twice", {{0, whole(0)}, {1, disturbed(1, 1, 0)}}, {true, false}},
        {"as many keys as curves, the fourth twice", {{0, whole(0)}, {1, disturbed(1, 3, 2)}}, {true, false}},
        {"as many keys as curves, the last misplaced",
         {{0, whole(0)}, {1, disturbed(1, 8, 7)}},
         {true, false}},
        {"a partial first frame then whole",
         {{0.5f, {key(4, 0.5f)}}, {1, whole(1)}, {1.5f, {key(0, 1.5f)}}},
         {false, true, false}},
    };
    memory::KinetraAllocator allocator(kMemAnimation);
    for (const auto& test : cases)
    {
        std::vector<UInt32> stream = Stream(test.frames);
        Clip clip;
        clip.m_StreamedClip.data = stream.data();
        clip.m_StreamedClip.dataSize = (UInt32)stream.size();
        clip.m_StreamedClip.curveCount = kCurves;
        ASSERT_TRUE(ClipIsValid(clip)) << test.name;
        ClipMemory* memory = CreateClipMemory(&clip, allocator);
        // Forward through every frame, back to the start, then forward again.
        for (float t : {0.0f, 0.25f, 0.75f, 1.0f, 1.25f, 1.75f, 2.5f, 0.1f, 1.6f, 3.0f})
        {
            float expected[kCurves];
            // Index of the latest frame reached, or -1 while t lies before the first one, as at 0
            // and 0.25 in the case that starts at 0.5.
            int last = -1;
            for (UInt32 c = 0; c < kCurves; ++c)
            {
                expected[c] = 0;
                // Frames and keys are visited in stream order and each match overwrites the one
                // before, so the latest key wins, also between two keys for one curve in the same
                // frame.
                for (size_t f = 0; f < test.frames.size(); ++f)
                    for (const Key& k : test.frames[f].second)
                        if (k.curve == c && test.frames[f].first <= t)
                        {
                            const float u = t - test.frames[f].first;
                            // Results are compared with exact equality below, so the order of
                            // these operations matters: a formula equal only on paper could round
                            // differently.
                            expected[c] = ((k.c[0] * u + k.c[1]) * u + k.c[2]) * u + k.c[3];
                            last = std::max(last, (int)f);
                        }
            }
            // One curve at a time first (it seeks), then all of them where the cursor stands.
            ClipInput input;
            input.m_Time = t;
            for (UInt32 c = 0; c < kCurves; ++c)
                EXPECT_EQ(expected[c], EvaluateClipAtIndex(clip, input, *memory, c)) << test.name;
            // Before the first frame no keys are in use, so there is no place to check.
            if (last >= 0)
            {
                EXPECT_EQ(test.inPlace[last] ? kStreamedKeysFrame : kStreamedKeysCache,
                          memory->m_StreamedClipCache.keys)
                    << test.name << " at " << t;
            }
            float values[kCurves];
            SampleClip(clip.m_StreamedClip, memory->m_StreamedClipCache, t, values);
            for (UInt32 c = 0; c < kCurves; ++c)
                EXPECT_EQ(expected[c], values[c]) << test.name << ": curve " << c << " at " << t;
        }
        DestroyClipMemory(memory, allocator);
    }
}

TEST_F(ClipTests, AValueCountLimitsTheConstantsWritten)
{
    // The limit of 6 covers all values of the clip: five go to the streamed curves, which leaves
    // one of the two constants. A limit of 5 leaves none.
    ClipMemory* memory = CreateClipMemory(&m_Clip, 6, m_Allocator);
    EXPECT_EQ(1, memory->m_ConstantClipValueCount);
    // The -1 marks slots that have not been written; slot 6 must still hold it after the
    // evaluation.
    float values[7] = {-1, -1, -1, -1, -1, -1, -1};
    ClipOutput output;
    // The output borrows a local array here, so it is not passed to DestroyClipOutput.
    output.m_Values = values;
    ClipInput input;
    EvaluateClip(m_Clip, input, *memory, output);
    EXPECT_EQ(7.0f, values[5]);
    EXPECT_EQ(-1.0f, values[6]);
    DestroyClipMemory(memory, m_Allocator);
    memory = CreateClipMemory(&m_Clip, 5, m_Allocator);
    EXPECT_EQ(0, memory->m_ConstantClipValueCount);
    DestroyClipMemory(memory, m_Allocator);
}

TEST_F(ClipTests, DenseInterpolatesClampsAndExtrapolatesHalfAFrame)
{
    // Two curves, three frames at 10 per second from t 1.
    float samples[6] = {0, 10, 1, 20, 4, 40};
    DenseClip dense;
    dense.m_FrameCount = 3;
    dense.m_CurveCount = 2;
    dense.m_SampleRate = 10;
    dense.m_BeginTime = 1;
    dense.m_SampleArray = samples;
    dense.m_SampleArraySize = 6;
    struct Case
    {
        float time, first, second;
    } cases[] = {{1.05f, 0.5f, 15}, {0.95f, -0.5f, 5}, {0.5f, 0, 10},
                 {1.15f, 2.5f, 30}, {1.2f, 4, 40},     {9, 4, 40}};
    for (const Case& c : cases)
    {
        float values[2];
        SampleClip(dense, c.time, values);
        EXPECT_NEAR(c.first, values[0], 1e-4f) << c.time;
        EXPECT_NEAR(c.second, values[1], 1e-3f) << c.time;
        EXPECT_NEAR(c.second, SampleClipAtIndex(dense, 1, c.time), 1e-3f);
    }
    // A single frame has no second one to form a slope with, so its samples hold at every time,
    // even at 1.04, less than half a frame away.
    dense.m_FrameCount = 1;
    for (float time : {-3.0f, 1.0f, 1.04f, 50.0f})
    {
        float values[2];
        SampleClip(dense, time, values);
        EXPECT_EQ(0.0f, values[0]);
        EXPECT_EQ(10.0f, values[1]);
    }
}

TEST_F(ClipTests, CreatesEmptyPartsAndFreesWhatItMade)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    Clip* clip = CreateClipSimple(3, allocator);
    ASSERT_NE(nullptr, clip);
    // The new clip has no curves until one of its parts is filled, as the constant part is below.
    EXPECT_EQ(0u, GetClipCurveCount(clip));
    EXPECT_TRUE(clip->m_Binding.IsNull());
    ASSERT_TRUE(CreateConstantClip(clip->m_ConstantClip, 3, allocator));
    for (int i = 0; i < 3; ++i)
        clip->m_ConstantClip.data[i] = (float)i;
    EXPECT_TRUE(ClipIsValid(*clip));
    ClipMemory* memory = CreateClipMemory(clip, allocator);
    ClipOutput* output = CreateClipOutput(clip, allocator);
    ClipInput input;
    EvaluateClip(*clip, input, *memory, *output);
    // With no streamed or dense curves ahead of them the constants start at index 0.
    EXPECT_EQ(2.0f, output->m_Values[2]);
    EXPECT_EQ(1.0f, EvaluateClipAtIndex(*clip, input, *memory, 1));
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
    DestroyClip(clip, allocator);
    // Each destroy function accepts null.
    DestroyClip(nullptr, allocator);
    DestroyClipMemory(nullptr, allocator);
    DestroyClipOutput(nullptr, allocator);

    // Out of room: nothing is half made.
    alignas(16) UInt8 buffer[24];
    memory::InPlaceAllocator small(buffer, sizeof(buffer));
    Clip tiny;
    tiny.m_StreamedClip.curveCount = 2;
    // The 24 bytes cannot hold the memory for two streamed curves, and the failure must come back
    // as null rather than as a partly built object.
    EXPECT_EQ(nullptr, CreateClipMemory(&tiny, small));
}

TEST_F(ClipTests, TheCheckRefusesStreamsAndSamplesThatDoNotFit)
{
    // These are 14 words: time, key count, the first key in words 2 to 6, the second in 7 to 11
    // and the sentinel in 12 and 13. The edits below rely on these positions.
    const std::vector<UInt32> good = Stream({{0.0f, {Key{0, {0, 0, 1, 0}}, Key{1, {0, 0, 0, 2}}}}});
    struct Case
    {
        const char* what;
        std::vector<UInt32> words;
        UInt32 curves;
        bool valid;
    };
    std::vector<UInt32> truncated(good.begin(), good.end() - 2);
    // Nine words end after the second key's curve index and first coefficient.
    std::vector<UInt32> cutKey(good.begin(), good.begin() + 9);
    std::vector<UInt32> badCurve = good;
    badCurve[2 + 5] = 2; // the second key names curve 2 of 2
    std::vector<UInt32> hugeCount = good;
    // With 20 bytes to a key, the byte size of this many keys is a multiple of 2 to the 32nd and
    // wraps to 0 in 32 bits, so a size test done that way would let it pass.
    hugeCount[1] = 0x40000000u;
    std::vector<UInt32> keyedSentinel = good;
    // The last word is the sentinel's key count, which has to be 0.
    keyedSentinel[good.size() - 1] = 1;
    const Case cases[] = {{"good", good, 2, true},
                          {"no sentinel", truncated, 2, false},
                          {"frame cut inside a key", cutKey, 2, false},
                          {"curve index out of range", badCurve, 2, false},
                          {"key count past the end", hugeCount, 2, false},
                          {"keys on the sentinel", keyedSentinel, 2, false},
                          {"curves but no stream", {}, 2, false}};
    for (const Case& c : cases)
    {
        Clip clip;
        clip.m_StreamedClip.data = c.words.empty() ? nullptr : const_cast<UInt32*>(c.words.data());
        clip.m_StreamedClip.dataSize = (UInt32)c.words.size();
        clip.m_StreamedClip.curveCount = c.curves;
        const char* error = nullptr;
        EXPECT_EQ(c.valid, ClipIsValid(clip, &error)) << c.what;
        // The message pointer must be set exactly when the clip is refused and stay null
        // otherwise.
        EXPECT_EQ(c.valid, error == nullptr) << c.what;
    }

    float samples[4] = {};
    Clip dense;
    dense.m_DenseClip.m_CurveCount = 2;
    dense.m_DenseClip.m_FrameCount = 2;
    dense.m_DenseClip.m_SampleArray = samples;
    // Two curves over two frames need 2 * 2 = 4 samples, so the size of 3 tried next is one short.
    dense.m_DenseClip.m_SampleArraySize = 4;
    EXPECT_TRUE(ClipIsValid(dense));
    dense.m_DenseClip.m_SampleArraySize = 3;
    EXPECT_FALSE(ClipIsValid(dense));
    dense.m_DenseClip.m_SampleArraySize = 4;
    // The sample count is back at 4, so the refusal now comes from having curves but no frames.
    dense.m_DenseClip.m_FrameCount = 0;
    EXPECT_FALSE(ClipIsValid(dense));
}
} // namespace
