/*
 * Checks how gradient keys are stored, evaluated, merged into the optimised form and serialised.
 * Times are 16-bit fractions with 65535 standing for 1, and channels are bytes. Evaluation turns
 * the position inside a segment into a weight from 0 to 256 and blends packed colours with a
 * floor, so many expected values depend on that rounding. Colour and alpha keys have separate
 * times and counts but share the same eight colour words, which both the setter and the stream
 * tests rely on.
 */
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
typedef GradientNEW::ColorKey ColorKey;
typedef GradientNEW::AlphaKey AlphaKey;

// Channel-by-channel reference of the blend: c0 + floor((c1 - c0) * w / 256).
UInt32 ReferenceBlend(UInt32 c0, UInt32 c1, UInt32 w)
{
    UInt32 result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        int a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
        // Floor matters when the channel falls: from 255 to 0 at w = 128 the step is -127.5, which
        // becomes -128 and gives 127. Truncating toward zero would give 128.
        int v = a + (int)std::floor((b - a) * (double)w / 256.0);
        result |= (UInt32)(v & 0xFF) << shift;
    }
    return result;
}

// Records field names; when reading, overwrites the key counts.
struct GradientRecordingTransfer
{
    std::vector<std::string> names;
    bool reading = false;
    UInt8 countsToRead = 0;

    bool IsReading() const { return reading; }
    // Recorded like a field name, so the comparison also fixes where the alignment happens.
    void Align() { names.push_back("<align>"); }
    void Transfer(ColorRGBA32&, const char* name) { names.push_back(name); }
    void Transfer(UInt16&, const char* name) { names.push_back(name); }
    // The two key counts are the only fields that arrive as UInt8, so this overload can replace
    // both without looking at the name.
    void Transfer(UInt8& value, const char* name)
    {
        names.push_back(name);
        if (reading)
            value = countsToRead;
    }
};
} // namespace

TEST(Gradient, DefaultIsOpaqueWhite)
{
    GradientNEW gradient;
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_EQ(0xFFFFFFFFu, gradient.Evaluate(t).GetUInt32()) << t;

    OptimizedGradient optimized;
    gradient.InitializeOptimized(optimized);
    ASSERT_EQ(2u, optimized.count);
    EXPECT_EQ(0u, optimized.times[0]);
    EXPECT_EQ(65535u, optimized.times[1]);
    EXPECT_EQ(0xFFFFFFFFu, optimized.colors[0]);
    EXPECT_EQ(0xFFFFFFFFu, optimized.colors[1]);
    // The reciprocal is 0x01000000 / 65535 + 1 = 256 + 1, for the single interval that ends at key
    // 1.
    EXPECT_EQ(257u, optimized.rcp[1]);
}

TEST(Gradient, RedToBlueHalfWay)
{
    GradientNEW gradient;
    ColorKey keys[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 0, 1, 1), 1.0f)};
    gradient.SetColorKeys(keys, 2);
    // 0.5 quantises to 32768, which gives weight 128. Red falls to 255 - 128 = 127 and blue rises
    // to floor(127.5) = 127, so the two channels sum to 254 rather than 255.
    ColorRGBA32 c = gradient.Evaluate(0.5f);
    EXPECT_EQ(0x7F, c.r);
    EXPECT_EQ(0x00, c.g);
    EXPECT_EQ(0x7F, c.b);
    EXPECT_EQ(0xFF, c.a);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), gradient.Evaluate(-3.0f)); // below 0 like 0
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), gradient.Evaluate(7.0f));  // above 1 like 1
}

TEST(Gradient, AlphaBlendsIndependently)
{
    GradientNEW gradient;
    AlphaKey alpha[] = {AlphaKey(1.0f, 0.0f), AlphaKey(0.0f, 0.5f), AlphaKey(0.5f, 1.0f)};
    gradient.SetAlphaKeys(alpha, 3);
    EXPECT_EQ(3, gradient.GetNumAlphaKeys());
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    // q = 16384, segment [0, 32768]: w = (16384 * 65536 / 32768) >> 8 = 128 -> 255 - 128 = 127.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 127), gradient.Evaluate(0.25f));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), gradient.Evaluate(0.5f));
    // The last key is reached with the full weight 256, so its stored value comes back exactly:
    // 0.5 was quantised from 127.5 up to 128.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 128), gradient.Evaluate(1.0f));
}

TEST(Gradient, KeySettersQuantiseSortAndLimit)
{
    GradientNEW gradient;
    // Given out of order, with two keys at the same time: sorted stably.
    ColorKey keys[] = {ColorKey(ColorRGBAf(1, 1, 1, 1), 1.0f), ColorKey(ColorRGBAf(0.5f, 0, 0, 1), 0.25f),
                       ColorKey(ColorRGBAf(0, 0.5f, 0, 1), 0.25f),
                       ColorKey(ColorRGBAf(-1, 2, 0.2f, 1), 0.0f)};
    gradient.SetColorKeys(keys, 4);
    ASSERT_EQ(4, gradient.GetNumColorKeys());
    const struct
    {
        UInt16 time;   // quantised key time
        // Channels are clamped before they are quantised: -1 becomes 0, 2 becomes 255 and 0.2
        // becomes 51.
        UInt8 r, g, b; // quantised channels
    } expected[] = {{0, 0, 255, 51}, {16384, 128, 0, 0}, {16384, 0, 128, 0}, {65535, 255, 255, 255}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].time, gradient.GetColorTime(i)) << i;
        EXPECT_EQ(expected[i].r, gradient.GetKey(i).r) << i;
        EXPECT_EQ(expected[i].g, gradient.GetKey(i).g) << i;
        EXPECT_EQ(expected[i].b, gradient.GetKey(i).b) << i;
        // Alpha key i lives in the alpha byte of colour word i. The two default alpha keys fill
        // words 0 and 1 with 255, and the colour setter must leave those bytes alone.
        EXPECT_EQ(i < 2 ? 255 : 0, gradient.GetKey(i).a) << i; // alpha bytes untouched
    }

    ColorKey nine[9];
    for (int i = 0; i < 9; ++i)
        nine[i] = ColorKey(ColorRGBAf(i / 8.0f, 0, 0, 1), 1.0f - i / 8.0f);
    gradient.SetColorKeys(nine, 9);
    EXPECT_EQ(8, gradient.GetNumColorKeys());
    // The earliest key left is i = 7, at time 0.125, which quantises to 8192. Its red of 7/8 gives
    // 223.
    EXPECT_EQ(8192, gradient.GetColorTime(0)); // the ninth key (time 0) was dropped before sorting
    EXPECT_EQ(223, gradient.GetKey(0).r);

    // A single key becomes a constant colour over 0 to 1.
    ColorKey one(ColorRGBAf(0, 1, 0, 1), 0.7f);
    gradient.SetColorKeys(&one, 1);
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    EXPECT_EQ(0, gradient.GetColorTime(0));
    EXPECT_EQ(65535, gradient.GetColorTime(1));
    // The mask drops the alpha byte, which belongs to the alpha keys. Red is the lowest byte, so
    // 0x00FF00 is pure green.
    EXPECT_EQ(0x00FF00u, gradient.Evaluate(0.2f).GetUInt32() & 0xFFFFFFu);
}

TEST(Gradient, ConstantColorEvaluatesWhite)
{
    GradientNEW gradient;
    gradient.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), gradient.GetConstantColor());
    // The constant colour is kept apart from the keys, and Evaluate works from the keys, which
    // still hold the default white.
    EXPECT_EQ(0xFFFFFFFFu, gradient.Evaluate(0.5f).GetUInt32());
}

TEST(Gradient, PackedBlendIsTheChannelFloor)
{
    // A fixed seed makes the sequence repeatable, with the unsigned arithmetic wrapping at 32
    // bits.
    UInt32 state = 12345;
    for (int i = 0; i < 20000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        UInt32 c0 = state;
        state = state * 1664525u + 1013904223u;
        UInt32 c1 = state;
        // The modulus is 257 so that weight 256 occurs too, where the blend must return c1
        // exactly.
        UInt32 w = (state >> 7) % 257;
        ASSERT_EQ(ReferenceBlend(c0, c1, w), BlendPackedColors(c0, c1, w))
            << std::hex << c0 << " " << c1 << " " << w;
    }
}

TEST(Gradient, OptimizedFormMergesTimesAndFollowsTheGradient)
{
    GradientNEW gradient;
    ColorKey colors[] = {ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 1, 0, 1), 0.5f),
                         ColorKey(ColorRGBAf(0, 0, 1, 1), 1.0f)};
    AlphaKey alphas[] = {AlphaKey(0.0f, 0.0f), AlphaKey(1.0f, 0.25f), AlphaKey(0.2f, 1.0f)};
    // Times 0, 0.5, 1 and 0, 0.25, 1 share both ends, so their union has four entries rather than
    // six.
    gradient.SetKeys(colors, 3, alphas, 3);
    OptimizedGradient optimized;
    gradient.InitializeOptimized(optimized);
    ASSERT_EQ(4u, optimized.count);
    const UInt32 times[] = {0, 16384, 32768, 65535};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(times[k], optimized.times[k]);
        EXPECT_EQ(gradient.Evaluate(times[k] / 65535.0f).GetUInt32(), optimized.colors[k]);
    }
    // Entry k holds the reciprocal of the interval from key k - 1 to key k: 1024 + 1 for a length
    // of 16384, and 512 + 1 for 32767 below.
    EXPECT_EQ(0x01000000u / 16384 + 1, optimized.rcp[1]);
    EXPECT_EQ(0x01000000u / 32767 + 1, optimized.rcp[3]);
    // Between the merged keys the optimised form is within a unit per channel of the full one.
    for (float t = 0.0f; t <= 1.0f; t += 0.01f)
    {
        ColorRGBA32 full = gradient.Evaluate(t);
        ColorRGBA32 fast(optimized.Evaluate(t));
        // A unit of slack is needed because a merged key, such as the colour at 16384, is itself a
        // floored blend, and blending from it rounds a second time.
        EXPECT_NEAR(full.r, fast.r, 1) << t;
        EXPECT_NEAR(full.g, fast.g, 1) << t;
        EXPECT_NEAR(full.b, fast.b, 1) << t;
    }
    // Positions outside 0 to 1 take the colour of the nearest end key.
    EXPECT_EQ(optimized.colors[0], optimized.Evaluate(-1.0f));
    EXPECT_EQ(optimized.colors[3], optimized.Evaluate(2.0f));
}

TEST(Gradient, TransferOrderAndValidatedCounts)
{
    GradientNEW gradient;
    GradientRecordingTransfer writer;
    // The writer reports that it is not reading, so the counts in the gradient stay as they are.
    // All eight slots of each array are transferred, however many keys are in use.
    gradient.Transfer(writer);
    std::vector<std::string> expected;
    for (const char* prefix : {"key", "ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            expected.push_back(prefix + std::to_string(i));
    expected.push_back("m_NumColorKeys");
    expected.push_back("m_NumAlphaKeys");
    expected.push_back("<align>");
    EXPECT_EQ(expected, writer.names);

    struct Case
    {
        UInt8 loaded;  // count read from the file
        int validated; // count after reading
    };
    // Counts are forced into 2 to 8 on reading: 0 and 1 rise to 2, 200 drops to 8 and 5 is kept.
    const Case cases[] = {{0, 2}, {1, 2}, {5, 5}, {200, 8}};
    for (const Case& c : cases)
    {
        GradientNEW loaded;
        GradientRecordingTransfer reader;
        reader.reading = true;
        reader.countsToRead = c.loaded;
        loaded.Transfer(reader);
        EXPECT_EQ(c.validated, loaded.GetNumColorKeys()) << (int)c.loaded;
        EXPECT_EQ(c.validated, loaded.GetNumAlphaKeys()) << (int)c.loaded;
        // The result is not compared; the call runs the key lookup with the validated counts.
        loaded.Evaluate(0.5f);
    }
}

// Through the streamed writer and reader, in both byte orders: the colour words keep their
// memory order r, g, b, a while the times follow the file's byte order.
TEST(Gradient, StreamedRoundTripKeepsColourBytesInEitherByteOrder)
{
    GradientNEW gradient;
    ColorKey colors[] = {ColorKey(ColorRGBAf(1, 0.5f, 0, 1), 0.0f), ColorKey(ColorRGBAf(0, 0, 1, 1), 0.75f),
                         ColorKey(ColorRGBAf(0, 1, 0, 1), 1.0f)};
    AlphaKey alphas[] = {AlphaKey(0.25f, 0.0f), AlphaKey(1.0f, 1.0f)};
    gradient.SetKeys(colors, 3, alphas, 2);
    // The last byte is alpha key 0 (0.25 gives 64), stored in the same word as colour key 0.
    const UInt8 key0[4] = {255, 128, 0, 64};

    // The template argument selects swapped byte order. The fields take 32 + 32 + 2 = 66 bytes,
    // and the final alignment pads them to 68.
    const dynamic_array<UInt8> plain = WriteStreamed<false>(gradient);
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(gradient);
    // 8 colour words, 16 times, 2 counts, aligned to 4.
    ASSERT_EQ(68u, plain.size());
    ASSERT_EQ(68u, swapped.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(key0[i], plain[i]) << i;
        EXPECT_EQ(key0[i], swapped[i]) << i;
    }
    // ctime1 (0.75 -> 49151 = 0xBFFF) is the second time, at byte 34.
    EXPECT_EQ(0xFF, plain[34]);
    // The plain stream puts the low byte of 0xBFFF first and the swapped stream the high byte.
    EXPECT_EQ(0xBF, swapped[34]);

    GradientNEW fromPlain, fromSwapped;
    ASSERT_FALSE(ReadStreamed<false>(fromPlain, plain).failed);
    ASSERT_FALSE(ReadStreamed<true>(fromSwapped, swapped).failed);
    for (float t : {0.0f, 0.3f, 0.75f, 0.9f, 1.0f})
    {
        // Stored keys are integers, so a round trip loses nothing and the evaluated colours must
        // be equal, not merely close.
        EXPECT_EQ(gradient.Evaluate(t), fromPlain.Evaluate(t)) << t;
        EXPECT_EQ(gradient.Evaluate(t), fromSwapped.Evaluate(t)) << t;
    }
}
