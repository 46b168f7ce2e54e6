/*
 * Exercises keyframe curves of floats, vectors and quaternions: evaluation, wrapping outside the
 * keys, stepped segments, key search, editing and serialization. Evaluate keeps the cubic of the
 * current segment in a cache, while EvaluateWithoutCache works from the keys, so many tests run
 * both and expect the same value. Whoever changes keys must see that the cache is dropped: the
 * scale helper and a reading Transfer do it themselves, but a write through GetKey needs
 * InvalidateCache.
 */
#include "Runtime/Math/AnimationCurve.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Doubles as the marker of a stepped key when used as a slope, and as the bound of an empty
// curve's range.
const float kInf = std::numeric_limits<float>::infinity();

// Keys (0, 0) and (1, 1) with zero slopes.
AnimationCurve MakeUnitCurve(int preWrap = 8, int postWrap = 8)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
    curve.SetPreInfinity(preWrap);
    curve.SetPostInfinity(postWrap);
    return curve;
}

// Hermite value of the unit curve at s in [0, 1] (zero slopes).
float UnitHermite(float s)
{
    // Worked values: 0.15625 at 0.25, 0.5 at 0.5 and 0.84375 at 0.75.
    return -2.0f * s * s * s + 3.0f * s * s;
}

// Records field names and the version; when reading, fills numbers from a list instead.
struct CurveRecordingTransfer
{
    std::vector<std::string> names;
    int version = 0;
    bool reading = false;
    std::vector<float> input; // values handed out in order when reading
    // Position in input. Reads are not bounds checked, so the list needs a number for each field
    // and one for the length of each array.
    size_t next = 0;

    void SetVersion(int v) { version = v; }
    bool IsReading() const { return reading; }

    void Transfer(float& value, const char* name)
    {
        names.push_back(name);
        if (reading)
            value = input[next++];
    }
    void Transfer(int& value, const char* name)
    {
        names.push_back(name);
        // The modes are integers but travel in the same float list, hence the cast.
        if (reading)
            value = (int)input[next++];
    }
    template <class T> void Transfer(dynamic_array<T>& array, const char* name)
    {
        names.push_back(name);
        // The array's own entry in the list is its length, which must be applied before the loop
        // below can fill the elements.
        if (reading)
            array.resize_initialized((size_t)input[next++]);
        // Each element calls back into this object for its own fields, so an array of two float
        // keys records its name and then eight more.
        for (T& element : array)
            element.Transfer(*this);
    }
};
} // namespace

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    struct Case
    {
        int preWrap, postWrap; // engine wrap-mode numbers
        float time;            // evaluation time
        float expected;        // Evaluate(time)
    };
    // Repeat takes 2.75 to 0.75. Ping-pong mirrors the odd cycles, so 1.25 becomes 2 - 1.25 = 0.75
    // and 3.0 lands on the last key. Before the keys, -0.25 repeats as 0.75 and mirrors as 0.25.
    const Case cases[] = {
        {8, 8, 0.5f, 0.5f},
        {8, 8, 2.0f, 1.0f}, // clamp after
        {0, 1, 2.0f, 1.0f}, // 0 and 1 mean clamp as well
        {8, 2, 2.0f, 0.0f}, // repeat: 2 wraps to 0
        {8, 2, 2.75f, UnitHermite(0.75f)},
        {8, 4, 1.5f, 0.5f}, // ping-pong
        {8, 4, 1.25f, UnitHermite(0.75f)},
        {8, 4, 2.0f, 0.0f}, // even multiple of the length: the first key
        {8, 4, 3.0f, 1.0f},
        {8, 8, -3.0f, 0.0f},                // clamp before
        {2, 8, -0.25f, UnitHermite(0.75f)}, // repeat before
        {4, 8, -0.25f, UnitHermite(0.25f)}, // ping-pong before
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeUnitCurve(c.preWrap, c.postWrap);
        EXPECT_NEAR(c.expected, curve.Evaluate(c.time), 1e-5f)
            << c.preWrap << " " << c.postWrap << " " << c.time;
        float uncached;
        curve.EvaluateWithoutCache(c.time, uncached);
        EXPECT_NEAR(c.expected, uncached, 1e-5f) << c.preWrap << " " << c.postWrap << " " << c.time;
    }
}

TEST(AnimationCurve, CachedCubicAgreesWithHermiteEverywhere)
{
    AnimationCurve curve;
    // Each row is time, value, incoming slope and outgoing slope. Spacing is uneven and slopes
    // differ across a key, so mixing up the two sides or the segment length would show.
    const float keys[][4] = {
        {0, 0, 0, 2}, {0.5f, 1, -1, 0.5f}, {1.25f, -2, 3, 3}, {2, 0.5f, 0, -1}, {4, 1, 1, 1}};
    for (const float* k : keys)
    {
        KeyframeTpl<float> key(k[0], k[1]);
        key.inSlope = k[2];
        key.outSlope = k[3];
        curve.AddKey(key);
    }
    const int modes[] = {2, 4, 8};
    for (int pre : modes)
        for (int post : modes)
        {
            curve.SetPreInfinity(pre);
            curve.SetPostInfinity(post);
            // The step of 1/16 is exact in a float, so t lands on the key times themselves,
            // including 4.0. The range covers more than two cycles of length 4 on either side.
            for (float t = -9.0f; t < 13.0f; t += 0.0625f)
            {
                // At exactly the last key time a looping Evaluate has already wrapped to the
                // first key, while the uncached form is still inside the range.
                if (t == 4.0f && post == 2)
                {
                    // The value of the first key; the uncached form would answer 1, that of the
                    // last.
                    EXPECT_EQ(0.0f, curve.Evaluate(t));
                    continue;
                }
                float expected;
                curve.EvaluateWithoutCache(t, expected);
                ASSERT_NEAR(expected, curve.Evaluate(t), 2e-4f) << pre << " " << post << " " << t;
                // EvaluateClamp is compared only between the first and last key, where the wrap
                // modes play no part.
                if (t >= 0.0f && t <= 4.0f)
                {
                    ASSERT_NEAR(expected, curve.EvaluateClamp(t), 2e-4f) << t;
                }
            }
            // Backwards as well, so the cache probes the keys before the cached one.
            for (float t = 13.0f; t > -9.0f; t -= 0.1f)
            {
                float expected;
                curve.EvaluateWithoutCache(t, expected);
                ASSERT_NEAR(expected, curve.Evaluate(t), 2e-4f) << pre << " " << post << " " << t;
            }
        }
}

TEST(AnimationCurve, SteppedKeyHoldsItsValue)
{
    AnimationCurve curve;
    KeyframeTpl<float> first(0.0f, 1.0f);
    // An infinite outgoing slope holds the key's value for the whole segment: at 0.999 the curve
    // is still 1, and it jumps to 3 at the next key.
    first.outSlope = kInf;
    curve.AddKey(first);
    curve.AddKey(KeyframeTpl<float>(1.0f, 3.0f));
    curve.AddKey(KeyframeTpl<float>(2.0f, 5.0f));
    for (float t : {0.0f, 0.3f, 0.999f})
    {
        EXPECT_EQ(1.0f, curve.Evaluate(t)) << t;
        EXPECT_EQ(1.0f, curve.EvaluateClamp(t)) << t;
        float uncached;
        curve.EvaluateWithoutCache(t, uncached);
        EXPECT_EQ(1.0f, uncached) << t;
    }
    EXPECT_EQ(3.0f, curve.Evaluate(1.0f));
    // The second segment is an ordinary cubic with zero slopes, halfway between 3 and 5.
    EXPECT_NEAR(4.0f, curve.Evaluate(1.5f), 1e-5f);

    // -infinity is no step: the segment is a (steep) cubic.
    AnimationCurve steep;
    KeyframeTpl<float> down(0.0f, 1.0f);
    down.outSlope = -kInf;
    steep.AddKey(down);
    steep.AddKey(KeyframeTpl<float>(1.0f, 3.0f));
    EXPECT_NE(1.0f, steep.Evaluate(0.5f));

    float tangent = 0.0f;
    HandleSteppedTangent(curve.GetKey(0), curve.GetKey(1), tangent);
    EXPECT_EQ(kInf, tangent);
    // Set to 0 again because the function writes only for a stepped segment; here the 0 has to
    // survive.
    tangent = 0.0f;
    HandleSteppedTangent(curve.GetKey(1), curve.GetKey(2), tangent);
    EXPECT_EQ(0.0f, tangent);
}

TEST(AnimationCurve, NoKeyAndOneKey)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(1.0f));
    EXPECT_EQ(0.0f, empty.EvaluateClamp(1.0f));
    // A marker that must be overwritten: without keys the output is set to 0, not left alone.
    float out = 7.0f;
    empty.EvaluateWithoutCache(1.0f, out);
    EXPECT_EQ(0.0f, out);
    EXPECT_EQ(-1, empty.FindIndex(0.0f));
    // The empty range is inverted, from +infinity to -infinity, so a caller can recognise it or
    // merge it with another by minimum and maximum.
    EXPECT_EQ(kInf, empty.GetRange().first);
    EXPECT_EQ(-kInf, empty.GetRange().second);

    AnimationCurve one;
    one.AddKey(KeyframeTpl<float>(2.0f, 4.0f));
    // With one key the curve has no length, so there is no cycle to repeat or mirror; each of
    // these modes must still return the key's value.
    for (int mode : {2, 4, 8})
    {
        one.SetPreInfinity(mode);
        one.SetPostInfinity(mode);
        for (float t : {-5.0f, 2.0f, 9.0f})
        {
            EXPECT_EQ(4.0f, one.Evaluate(t));
            EXPECT_EQ(4.0f, one.EvaluateClamp(t));
            one.EvaluateWithoutCache(t, out);
            EXPECT_EQ(4.0f, out);
        }
    }
}

TEST(AnimationCurve, LoopFillsTheCacheInUnwrappedTime)
{
    AnimationCurve curve = MakeUnitCurve(8, 2);
    // 10.25 wraps to 0.25, but the cubic is stored for the cycle from 10 to 11, so later times in
    // that cycle need no wrapping.
    EXPECT_NEAR(UnitHermite(0.25f), curve.Evaluate(10.25f), 1e-5f);
    // Changing a key without invalidating shows whether the next call is served by the cache.
    curve.GetKey(1).value = 100.0f;
    // Still the old 0.5: the time lies inside the cached cycle, so the changed key is not looked
    // at.
    EXPECT_NEAR(UnitHermite(0.5f), curve.Evaluate(10.5f), 1e-5f);
    curve.InvalidateCache();
    // Rebuilt from the changed key: 100 * 0.5 = 50.
    EXPECT_NEAR(50.0f, curve.Evaluate(10.5f), 1e-3f);
    EXPECT_NEAR(50.0f, curve.Evaluate(11.5f), 1e-3f); // next cycle: refilled
}

TEST(AnimationCurve, NearlyCoincidentKeysUseTheMinimumSpan)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    curve.AddKey(KeyframeTpl<float>(0.00001f, 1.0f));
    // Cubic built with dx = 0.0001: at d = dx / 20, -2(1/20)^3 + 3(1/20)^2.
    float d = 0.000005f;
    // About 0.00725. With the true span of 0.00001, the same time would be the middle of the
    // segment and give 0.5.
    float expected = -2.0f * std::pow(d / 0.0001f, 3.0f) + 3.0f * std::pow(d / 0.0001f, 2.0f);
    EXPECT_NEAR(expected, curve.Evaluate(d), 1e-4f);
    EXPECT_TRUE(std::isfinite(curve.EvaluateClamp(d)));
}

TEST(AnimationCurve, AddKeyKeepsOrderAndRefusesDuplicates)
{
    AnimationCurve curve;
    // AddKey returns the index at which the key was inserted, or -1 when a key with that time
    // exists. Time 0 goes in front of 2, time 1 between them, time 3 at the end.
    EXPECT_EQ(0, curve.AddKey(KeyframeTpl<float>(2.0f, 0.0f)));
    EXPECT_EQ(0, curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f)));
    EXPECT_EQ(1, curve.AddKey(KeyframeTpl<float>(1.0f, 0.0f)));
    EXPECT_EQ(3, curve.AddKey(KeyframeTpl<float>(3.0f, 0.0f)));
    EXPECT_EQ(-1, curve.AddKey(KeyframeTpl<float>(1.0f, 9.0f)));
    ASSERT_EQ(4, curve.GetKeyCount());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ((float)i, curve.GetKey(i).time);
        // The refused key carried the value 9, so a 0 at time 1 shows that the existing key was
        // not overwritten.
        EXPECT_EQ(0.0f, curve.GetKey(i).value);
    }
    // The end iterator is exclusive: indices 1 and 2 go, and the keys at times 0 and 3 remain.
    curve.RemoveKeys(curve.begin() + 1, curve.begin() + 3);
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    EXPECT_EQ(0.0f, curve.GetRange().first);
    EXPECT_EQ(3.0f, curve.GetRange().second);
}

TEST(AnimationCurve, WrapModeNumbersConvert)
{
    struct Case
    {
        int set;      // engine wrap mode given to the setter
        int answered; // what the getter answers
    };
    // Of the modes tried, only 2 and 4 come back as given; the others are stored as clamp, which
    // the getter answers as 8.
    const Case cases[] = {{2, 2}, {4, 4}, {8, 8}, {1, 8}, {0, 8}, {3, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPostInfinity(c.set);
        curve.SetPreInfinity(c.set);
        EXPECT_EQ(c.answered, curve.GetPostInfinity()) << c.set;
        EXPECT_EQ(c.answered, curve.GetPreInfinity()) << c.set;
    }
}

TEST(AnimationCurve, FindIndexSearches)
{
    AnimationCurve curve;
    for (int i = 0; i < 8; ++i)
        curve.AddKey(KeyframeTpl<float>((float)i, 0.0f));
    // The first key time has no segment before it, so it gives -1 just like a time outside the
    // keys. The last key time gives -1 as well.
    EXPECT_EQ(-1, curve.FindIndex(0.0f));
    EXPECT_EQ(-1, curve.FindIndex(7.0f));
    EXPECT_EQ(-1, curve.FindIndex(-1.0f));
    EXPECT_EQ(2, curve.FindIndex(2.5f));
    EXPECT_EQ(2, curve.FindIndex(3.0f)); // a key time belongs to the segment before it

    AnimationCurve::Cache cache;
    // Starts from each possible remembered segment, because the cached index may speed up the
    // search but must not change its answer.
    for (int cached = 0; cached < 8; ++cached)
    {
        cache.index = cached;
        for (float t = -0.9f; t <= 8.0f; t += 0.5f) // between key times, where both searches agree
        {
            int expected = curve.FindIndex(t);
            // Where the plain search answers -1, the cached one settles on an end segment: 0
            // before the first key, and 6, between keys 6 and 7, after the last.
            if (expected == -1)
                expected = t <= 0.0f ? 0 : 6;
            EXPECT_EQ(expected, curve.FindIndex(cache, t)) << cached << " " << t;
        }
    }

    int lhs, rhs;
    cache.index = 7;
    curve.FindIndexForSampling(cache, 7.0f, lhs, rhs);
    // At the last key there is no right neighbour, so both sides name key 7 and a caller can index
    // with either.
    EXPECT_EQ(7, lhs);
    EXPECT_EQ(7, rhs);
    // No segment is remembered, so the whole curve has to be searched.
    cache.index = -1;
    curve.FindIndexForSampling(cache, 3.5f, lhs, rhs);
    EXPECT_EQ(3, lhs);
    EXPECT_EQ(4, rhs);
}

TEST(AnimationCurve, ScaleAndOffset)
{
    AnimationCurve curve;
    KeyframeTpl<float> key(1.0f, 2.0f);
    key.inSlope = 4.0f;
    key.outSlope = -4.0f;
    curve.AddKey(key);
    curve.AddKey(KeyframeTpl<float>(3.0f, 0.0f));
    // Fills the cache, so a stale cubic would still answer 2 after the scaling below.
    EXPECT_EQ(2.0f, curve.Evaluate(0.0f));
    ScaleCurveValue(curve, 2.0f);
    EXPECT_EQ(4.0f, curve.Evaluate(0.0f)); // the cache was invalidated
    OffsetCurveValue(curve, 1.0f);
    ScaleCurveTime(curve, 2.0f);
    OffsetCurveTime(curve, 1.0f);
    // The value went 2 * 2 + 1 = 5 and the time 1 * 2 + 1 = 3. Slopes are value over time, so
    // doubling the values and then the times brings 4 to 8 and back to 4; the offsets leave them
    // alone.
    const KeyframeTpl<float>& k = curve.GetKey(0);
    EXPECT_EQ(3.0f, k.time);
    EXPECT_EQ(5.0f, k.value);
    EXPECT_EQ(4.0f, k.inSlope);
    EXPECT_EQ(-4.0f, k.outSlope);
    EXPECT_EQ(7.0f, curve.GetKey(1).time);
}

TEST(AnimationCurve, TransferWritesFieldsInOrderAndReadingInvalidates)
{
    AnimationCurve curve = MakeUnitCurve(2, 4);
    CurveRecordingTransfer writer;
    curve.Transfer(writer);
    EXPECT_EQ(2, writer.version);
    // The order is the stored layout: the key array with four fields for each of its two keys,
    // then both modes. Moving a field would misread existing data.
    const std::vector<std::string> expected = {"m_Curve",  "time",          "value",         "inSlope",
                                               "outSlope", "time",          "value",         "inSlope",
                                               "outSlope", "m_PreInfinity", "m_PostInfinity"};
    EXPECT_EQ(expected, writer.names);

    // If reading kept this cubic, the same call after it would return 0.5 again and not 15.
    EXPECT_EQ(0.5f, curve.Evaluate(0.5f)); // fills the cache
    CurveRecordingTransfer reader;
    reader.reading = true;
    // Two keys (0, 10) and (1, 20), then the internal modes repeat (1) and ping-pong (0).
    reader.input = {2, 0, 10, 0, 0, 1, 20, 0, 0, 1, 0};
    curve.Transfer(reader);
    EXPECT_EQ(15.0f, curve.Evaluate(0.5f));
    // The stored numbers differ from the engine's: 1 reads back as repeat, 2, and 0 as ping-pong,
    // 4.
    EXPECT_EQ(2, curve.GetPreInfinity());
    EXPECT_EQ(4, curve.GetPostInfinity());
}

TEST(AnimationCurve, VectorsStepPerComponentQuaternionsAsAWhole)
{
    AnimationCurveTpl<Vector3f> position;
    KeyframeTpl<Vector3f> p0(0.0f, Vector3f(0, 0, 0));
    // Only y is stepped, so at 0.5 it stays at 0 while x and z blend to 0.5.
    p0.outSlope.y = kInf;
    position.AddKey(p0);
    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 1, 1)));
    Vector3f v = position.Evaluate(0.5f);
    EXPECT_NEAR(0.5f, v.x, 1e-5f);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_NEAR(0.5f, v.z, 1e-5f);
    position.EvaluateWithoutCache(0.5f, v);
    EXPECT_NEAR(0.5f, v.x, 1e-5f);
    EXPECT_EQ(0.0f, v.y);

    AnimationCurveTpl<Quaternionf> rotation;
    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> q1(1.0f, Quaternionf(1, 0, 0, 0));
    // One infinite component is enough to hold the whole rotation, as blending only the other
    // three would give a meaningless orientation. It sits on the right key's incoming slope, which
    // triggers a step just as an outgoing one does.
    q1.inSlope.z = kInf;
    rotation.AddKey(q0);
    rotation.AddKey(q1);
    Quaternionf q = rotation.Evaluate(0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q);
    rotation.EvaluateWithoutCache(0.5f, q);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q);
    Quaternionf tangent(0, 0, 0, 0);
    HandleSteppedTangent(q0, q1, tangent);
    // Unlike the evaluation, the tangent is marked only in the component that is infinite.
    EXPECT_EQ(Quaternionf(0, 0, kInf, 0), tangent);

    // Without a step the quaternion components blend unnormalised.
    rotation.GetKey(1).inSlope.z = 0.0f;
    // The write through GetKey bypasses the cache, so without this call Evaluate would go on
    // returning the held first key.
    rotation.InvalidateCache();
    q = rotation.Evaluate(0.5f);
    // With x and w both 0.5 the length is about 0.707, so a caller that needs a unit rotation has
    // to normalise.
    EXPECT_NEAR(0.5f, q.x, 1e-5f);
    EXPECT_NEAR(0.5f, q.w, 1e-5f);
}

// Vector and quaternion curves go through the streamed writer and reader as their floats.
TEST(AnimationCurve, VectorAndQuaternionCurvesRoundTripThroughTheStreamedTransfer)
{
    AnimationCurveTpl<Vector3f> position;
    KeyframeTpl<Vector3f> p0(0.0f, Vector3f(1, 2, 3));
    p0.outSlope = Vector3f(0.5f, -1, 2);
    position.AddKey(p0);
    position.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(-1, 0, 4)));
    position.SetPostInfinity(2);
    const dynamic_array<UInt8> positionBytes = WriteStreamed<false>(position);
    // Count, two keys of 1 + 3 * 3 floats, two modes.
    EXPECT_EQ(4u + 2 * 40u + 8u, positionBytes.size());
    AnimationCurveTpl<Vector3f> readPosition;
    // The end position must equal the size, which shows that the reader consumes exactly what the
    // writer produced.
    ASSERT_EQ(positionBytes.size(), ReadStreamed<false>(readPosition, positionBytes).end);
    // 3.0 lies past the last key at 2 and repeats as 1.0, so the stored wrap mode is checked along
    // with the keys.
    for (float t : {0.5f, 1.5f, 3.0f})
        EXPECT_EQ(position.Evaluate(t), readPosition.Evaluate(t)) << t;

    AnimationCurveTpl<Quaternionf> rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 1, 0, 0)));
    const dynamic_array<UInt8> rotationBytes = WriteStreamed<true>(rotation);
    // A quaternion key is its time plus three groups of four floats, 13 * 4 = 52 bytes, which
    // makes 116 in all.
    EXPECT_EQ(4u + 2 * 52u + 8u, rotationBytes.size());
    AnimationCurveTpl<Quaternionf> readRotation;
    ASSERT_EQ(rotationBytes.size(), ReadStreamed<true>(readRotation, rotationBytes).end);
    EXPECT_EQ(rotation.Evaluate(0.25f), readRotation.Evaluate(0.25f));
}
