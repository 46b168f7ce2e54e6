/*
 * Pins down how vertex data is laid out, converted, cleared, byte-swapped, remapped and stored.
 * Resize turns a channel mask, a split into streams and the channel formats into offsets, strides
 * and a buffer, and most tests compare those numbers or bytes with values worked out by hand. The
 * conversion tests instead wrap small arrays as one-channel layouts, so that
 * CopyVertexDataChannels handles one pair of formats at a time. Logged errors collect in s_Errors,
 * which is checked for the expected message or for silence. The transfer tests write a valid
 * block, then alter it or build older ones by hand and read them back.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// A channel's bit is its number in the shader channel enumeration, so these masks can be combined
// and compared directly with GetChannelMask.
const UInt32 kVDPosition = 1u << kShaderChannelVertex;
const UInt32 kVDNormal = 1u << kShaderChannelNormal;
const UInt32 kVDColor = 1u << kShaderChannelColor;
const UInt32 kVDUV = 1u << kShaderChannelTexCoord0;
const UInt32 kVDTangent = 1u << kShaderChannelTangent;

class VertexDataTest : public ErrorRecordingTest
{
};

// A one-stream layout of one channel in the given format over caller bytes.
VertexDataInfo VDSingle(void* data, unsigned count, ShaderChannel channel, UInt8 format, UInt8 dimension)
{
    // The layout refers to the caller's array without copying it: conversions read from and write
    // to that memory, so the array must outlive the info.
    VertexDataInfo info;
    info.SetAsSingleChannel(data, count, channel, ChannelFormatDimension{format, dimension});
    return info;
}

TEST_F(VertexDataTest, DefaultLayoutPacksEveryChannelInOneStream)
{
    VertexData data;
    data.Resize(2, kShaderChannelsAll, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(76, data.GetStream(0).stride);
    // Position and normal take 12 bytes each, the colour 4, four texture coordinate sets 8 each
    // and the tangent 16, which adds up to the stride of 76.
    const UInt8 offsets[kShaderChannelCount] = {0, 12, 24, 28, 36, 44, 52, 60};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        EXPECT_EQ(offsets[c], data.GetChannel(c).offset) << c;
        EXPECT_EQ(0, data.GetChannel(c).stream) << c;
    }
    EXPECT_EQ(1, data.GetActiveStreamCount());
    // Two vertices of 76 bytes, with no padding at the end.
    EXPECT_EQ(152u, data.GetDataSize());
    EXPECT_EQ(0u, (uintptr_t)data.GetDataPtr() % 32);
    EXPECT_EQ(2, data.GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(4, data.GetChannel(kShaderChannelColor).dimension);
    // The size is for one component, so a colour of four components takes 4 bytes.
    EXPECT_EQ(1, GetChannelFormatSize(kChannelFormatColor));
}

TEST_F(VertexDataTest, StreamsStartOnSixteenByteBoundaries)
{
    VertexData hotCold;
    hotCold.Resize(10, kVDPosition | kVDNormal | kVDTangent | kVDColor | kVDUV, 0,
                   VertexLayouts::kVertexStreamsSkinnedHotColdSplit, VertexLayouts::kVertexChannelsDefault);
    // Stream 0 holds position, normal and tangent: 12 + 12 + 16 = 40. Stream 1 holds colour and
    // texture coordinates: 4 + 8 = 12.
    EXPECT_EQ(40, hotCold.GetStream(0).stride);
    EXPECT_EQ(0u, hotCold.GetStream(0).offset);
    EXPECT_EQ(12, hotCold.GetStream(1).stride);
    // 10 x 40 = 400 is already a multiple of 16, so no gap is added. The second stream ends at 400
    // + 10 x 12 = 520, which is not rounded up.
    EXPECT_EQ(400u, hotCold.GetStream(1).offset);
    EXPECT_EQ(520u, hotCold.GetDataSize());
    // A channel that is not present has no stream and reports -1.
    EXPECT_EQ(-1, hotCold.GetStreamIndex(kShaderChannelTexCoord3));
    EXPECT_EQ(1, hotCold.GetStreamIndex(kShaderChannelColor));

    // Stream 0 ends at byte 100 (25 float positions): stream 1 starts at 112.
    VertexData split;
    const VertexStreamsLayout streams = {{kVDPosition & ~0u, kVDColor, 0, 0}};
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    // A single float makes the position stride 4, chosen so that 25 vertices end off a 16-byte
    // boundary.
    layout.channels[kShaderChannelVertex].dimension = 1;
    split.Resize(25, kVDPosition | kVDColor, 0, streams, layout);
    EXPECT_EQ(112u, split.GetStream(1).offset);
    // 112 + 25 x 4 = 212: the gap between streams counts towards the size, but the last stream is
    // not padded.
    EXPECT_EQ(212u, split.GetDataSize());

    EXPECT_EQ(0, VertexDataInfo().GetActiveStreamCount());
}

TEST_F(VertexDataTest, ResizeKeepsSurvivingChannelsAndFreesAtZero)
{
    VertexData data;
    data.Resize(3, kVDPosition, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    const float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    memcpy(data.GetDataPtr(), positions, sizeof(positions));
    // Same layout, more vertices: the old bytes stay where they are.
    data.Resize(5, 0, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(0, memcmp(data.GetDataPtr(), positions, sizeof(positions)));
    // A new channel moves every surviving channel to its new place.
    data.Resize(5, kVDUV, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    // The mask passed to Resize adds channels to those already present, so the position stays
    // beside the new coordinates: 12 + 8 = 20.
    EXPECT_EQ(20, data.GetStream(0).stride);
    float moved[3];
    // Vertex 2 now starts at byte 40 instead of 24. Its position must still be 7, 8, 9, so the
    // copy has to go vertex by vertex and not as one block.
    memcpy(moved, data.GetDataPtr() + 20 * 2, sizeof(moved));
    EXPECT_EQ(7.0f, moved[0]);
    EXPECT_EQ(9.0f, moved[2]);
    data.Resize(0, 0, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    EXPECT_EQ(nullptr, data.GetDataPtr());
    // Only the buffer goes at zero vertices. The channels and the stride remain, so a later Resize
    // can grow the same layout again.
    EXPECT_EQ(kVDPosition | kVDUV, data.GetChannelMask());
    EXPECT_EQ(20, data.GetStream(0).stride);
    // A layout beyond a 32-bit size holds nothing rather than a truncated buffer.
    data.Resize(0x7FFFFFFFu, kShaderChannelsAll, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    // 0x7FFFFFFF vertices of 76 bytes need about 163 thousand million bytes, far beyond 32 bits.
    // The vertex count drops to zero too, so no caller sees a count without a buffer behind it.
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_EQ(0u, data.GetVertexCount());
    EXPECT_EQ(0u, data.GetDataSize());
}

TEST_F(VertexDataTest, FormatConversionsFollowTheirRounding)
{
    struct Case
    {
        float value;  // float source component
        UInt8 format; // destination format
        int expected; // stored byte (signed for the byte format)
    };
    // Colours clamp to 0..1 and scale by 255, so 0.5 gives 127.5 and rounds to 128. Signed bytes
    // clamp to -1..1 and scale by 127, so -1 gives -127 and not -128. Halves round away from zero:
    // 63.5 gives 64. For -0.004 the product is -0.508, which rounds to -1, where truncation would
    // give 0.
    const Case cases[] = {
        {1.5f, kChannelFormatColor, 255},  {-0.2f, kChannelFormatColor, 0},
        {0.5f, kChannelFormatColor, 128},  {-1.0f, kChannelFormatByte, -127},
        {-0.004f, kChannelFormatByte, -1}, {0.5f, kChannelFormatByte, 64},
        {2.0f, kChannelFormatByte, 127},
    };
    for (const Case& c : cases)
    {
        float source[1] = {c.value};
        // Filled with 0xAA so that a zero in the second byte can only come from the conversion.
        // The destination has two components and the source one.
        UInt8 out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        VertexDataInfo src = VDSingle(source, 1, kShaderChannelTexCoord0, kChannelFormatFloat, 1);
        VertexDataInfo dst = VDSingle(out, 1, kShaderChannelTexCoord0, c.format, 2);
        CopyVertexDataChannels(1, kVDUV, src, dst);
        // The byte format is signed, so the stored byte goes through SInt8 first; otherwise -127
        // would read as 129.
        EXPECT_EQ(c.expected, c.format == kChannelFormatByte ? (int)(SInt8)out[0] : (int)out[0]) << c.value;
        EXPECT_EQ(0, out[1]) << "the extra component is zeroed";
    }
    // Back to float: colour / 255, byte x 0.007874016, half with its specials.
    UInt8 color[1] = {51};
    // The nines show that both floats are written: 51 / 255 = 0.2 in the first and zero in the
    // component that the source lacks.
    float f[2] = {9, 9};
    VertexDataInfo fromColor = VDSingle(color, 1, kShaderChannelColor, kChannelFormatColor, 1);
    VertexDataInfo toFloat = VDSingle(f, 1, kShaderChannelColor, kChannelFormatFloat, 2);
    CopyVertexDataChannels(1, kVDColor, fromColor, toFloat);
    EXPECT_FLOAT_EQ(0.2f, f[0]);
    EXPECT_EQ(0.0f, f[1]);
    // In order: one, the smallest subnormal (2 to the power -24), both infinities and a NaN.
    const UInt16 halves[5] = {0x3C00, 0x0001, 0x7C00, 0xFC00, 0x7E00};
    float widened[5];
    VertexDataInfo half =
        VDSingle(const_cast<UInt16*>(halves), 5, kShaderChannelVertex, kChannelFormatFloat16, 1);
    VertexDataInfo wide = VDSingle(widened, 5, kShaderChannelVertex, kChannelFormatFloat, 1);
    CopyVertexDataChannels(5, kVDPosition, half, wide);
    EXPECT_EQ(1.0f, widened[0]);
    EXPECT_EQ(std::ldexp(1.0f, -24), widened[1]);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), widened[2]);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), widened[3]);
    EXPECT_TRUE(std::isnan(widened[4]));
    EXPECT_TRUE(s_Errors.empty());
}

// Three- and four-component halves go through the vector conversion (the last vertex of three
// through the scalar one): every special value gives the bits a single half gives, and the
// destination's extra component is zeroed.
TEST_F(VertexDataTest, HalfVectorsConvertLikeSingleHalves)
{
    // Both zeros, subnormals of either sign, the smallest normal, the largest finite values, the
    // infinities, two NaNs with different bits and an ordinary value near one third.
    const UInt16 halves[12] = {0x0000, 0x8000, 0x0001, 0x83FF, 0x0400, 0x7BFF,
                               0xFBFF, 0x7C00, 0xFC00, 0x7E01, 0xFFFF, 0x3555};
    float single[12];
    VertexDataInfo one =
        VDSingle(const_cast<UInt16*>(halves), 12, kShaderChannelVertex, kChannelFormatFloat16, 1);
    VertexDataInfo ones = VDSingle(single, 12, kShaderChannelVertex, kChannelFormatFloat, 1);
    // Converting one component at a time gives the reference that the vector results are compared
    // with.
    CopyVertexDataChannels(12, kVDPosition, one, ones);
    for (UInt8 dimension = 3; dimension <= 4; ++dimension)
    {
        // The same twelve halves make four vertices of three or three of four. Written as four
        // floats a vertex, they need at most 16 floats.
        const unsigned count = 12 / dimension;
        float out[16];
        for (float& f : out)
            f = 9.0f;
        VertexDataInfo half = VDSingle(const_cast<UInt16*>(halves), count, kShaderChannelNormal,
                                       kChannelFormatFloat16, dimension);
        // Four float components: with three halves the fourth is zeroed.
        VertexDataInfo wide = VDSingle(out, count, kShaderChannelNormal, kChannelFormatFloat, 4);
        CopyVertexDataChannels(count, kVDNormal, half, wide);
        for (unsigned v = 0; v < count; ++v)
        {
            for (unsigned c = 0; c < dimension; ++c)
            {
                // Compared as bits, because a NaN is unequal to itself and -0 equals +0 as floats,
                // so a float comparison would reject the first and miss a lost sign in the second.
                EXPECT_EQ(0, memcmp(&single[v * dimension + c], &out[v * 4 + c], 4))
                    << "half " << std::hex << halves[v * dimension + c];
            }
            if (dimension == 3)
            {
                EXPECT_EQ(0.0f, out[v * 4 + 3]);
            }
        }
    }
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(VertexDataTest, UnsupportedPairsLogOncePerChannelAndLeaveTheDestination)
{
    float source[6] = {1, 2, 3, 4, 5, 6};
    UInt16 out[6] = {7, 7, 7, 7, 7, 7};
    VertexDataInfo src = VDSingle(source, 3, kShaderChannelNormal, kChannelFormatFloat, 2);
    // Floats can be widened from halves, as tested above, but not narrowed to them.
    VertexDataInfo dst = VDSingle(out, 3, kShaderChannelNormal, kChannelFormatFloat16, 2);
    CopyVertexDataChannels(3, kVDNormal, src, dst);
    // Three vertices of two components give a single message, so the refusal is reported for the
    // channel and not for each value.
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Unsupported conversion of vertex formats", s_Errors[0]);
    EXPECT_EQ(7, out[5]);
}

TEST_F(VertexDataTest, ClearingGivesWhiteColoursAndZeros)
{
    VertexData data;
    data.Resize(2, kVDPosition | kVDColor, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    // A fill that is neither 0 nor 0xFF tells cleared bytes from untouched ones.
    memset(data.GetDataPtr(), 0x55, data.GetDataSize());
    ClearVertexDataChannels(1, 1, kVDPosition | kVDColor, data);
    // The stride is 12 + 4 = 16, so vertex 1 starts at byte 16, with its colour in the last four
    // bytes.
    const UInt8* second = data.GetDataPtr() + 16;
    for (int b = 0; b < 12; ++b)
        EXPECT_EQ(0, second[b]);
    // A cleared colour is opaque white, alpha included, not zero like the other channels.
    for (int b = 12; b < 16; ++b)
        EXPECT_EQ(0xFF, second[b]);
    EXPECT_EQ(0x55, data.GetDataPtr()[0]); // vertex 0 untouched
}

TEST_F(VertexDataTest, SwapEndianessReversesMultiByteComponentsOfTheSwappedChannels)
{
    VertexData data;
    data.Resize(1, kVDPosition | kVDColor, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    const UInt8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    memcpy(data.GetDataPtr(), bytes, sizeof(bytes));
    data.SwapEndianess();
    // Each of the three floats is reversed within its own four bytes. The colour's components are
    // single bytes, so 13 to 16 keep their order.
    const UInt8 expected[16] = {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13, 14, 15, 16};
    EXPECT_EQ(0, memcmp(expected, data.GetDataPtr(), sizeof(expected)));
    // A half texture coordinate set 2 is swapped like the other sets.
    VertexChannelsLayout halfLayout = VertexLayouts::kVertexChannelsDefault;
    halfLayout.channels[kShaderChannelTexCoord2] = {kChannelFormatFloat16, 2};
    VertexData half;
    half.Resize(1, 1u << kShaderChannelTexCoord2, 0, VertexLayouts::kVertexStreamsDefault, halfLayout);
    memcpy(half.GetDataPtr(), bytes, 4);
    half.SwapEndianess();
    // Two halves are swapped as pairs of bytes; reversing all four bytes as one word would give 4,
    // 3, 2, 1.
    const UInt8 halfExpected[4] = {2, 1, 4, 3};
    EXPECT_EQ(0, memcmp(halfExpected, half.GetDataPtr(), 4));
}

TEST_F(VertexDataTest, RemapBuildsNewVerticesFromOldOnes)
{
    VertexData data;
    data.Resize(3, kVDPosition, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    const float positions[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    memcpy(data.GetDataPtr(), positions, sizeof(positions));
    // Entry i names the old vertex that new vertex i copies, so the result starts with old
    // vertices 2 and 0. As a vertex can be read after its own slot is overwritten, the sources
    // must come from the old contents. Index 9 lies outside the three vertices.
    const unsigned remap[3] = {2, 0, 9};
    RemapVertexDataChannels(remap, 3, data);
    // Only the first two vertices are compared; the third came from the bad index, for which just
    // the message is checked.
    float out[6];
    memcpy(out, data.GetDataPtr(), sizeof(out));
    EXPECT_EQ(2.0f, out[0]);
    EXPECT_EQ(0.0f, out[3]);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Index out of range in RemapVertexDataChannels()", s_Errors[0]);
}

// Stored vertex data from the streamed writer, then the record list or sizes altered in place.
class VertexDataTransferTest : public VertexDataTest
{
  protected:
    static dynamic_array<UInt8> WriteTwoVertices()
    {
        VertexData data;
        data.Resize(2, kVDPosition | kVDColor, 0, VertexLayouts::kVertexStreamsDefault,
                    VertexLayouts::kVertexChannelsDefault);
        // Each byte holds its own position, 0 to 31, so a shifted or shortened read shows up in
        // the values.
        for (unsigned b = 0; b < data.GetDataSize(); ++b)
            data.GetDataPtr()[b] = (UInt8)b;
        return WriteStreamed<false>(data);
    }
    // Bytes: mask (4), count (4), record count (4), 8 records (32), size (4), data.
    static constexpr size_t kRecordsAt = 12;
    // The byte size follows the eight records of 4 bytes, at 12 + 32 = 44, and the data starts at
    // 48.
    static constexpr size_t kSizeAt = 12 + 32;
};

TEST_F(VertexDataTransferTest, WrittenDataReadsBackTheSame)
{
    const dynamic_array<UInt8> bytes = WriteTwoVertices();
    // 44 + 4 + 32 = 80 bytes: two vertices of 16 bytes follow the size.
    ASSERT_EQ(kSizeAt + 4 + 32, bytes.size());
    VertexData read;
    const StreamedReadResult result = ReadStreamed<false>(read, bytes);
    EXPECT_FALSE(result.failed);
    // The read must end exactly at the last byte, or whatever is stored next would be read from
    // the wrong place.
    EXPECT_EQ(bytes.size(), result.end);
    EXPECT_EQ(kVDPosition | kVDColor, read.GetChannelMask());
    EXPECT_EQ(16, read.GetStream(0).stride);
    EXPECT_EQ(32u, read.GetDataSize());
    EXPECT_EQ(31, read.GetDataPtr()[31]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(VertexDataTransferTest, OlderRecordListsConvert)
{
    // No records: the six-channel mask 0x3F becomes 0x9F in the default formats.
    VertexData legacy;
    dynamic_array<UInt8> empty(kMemTempAlloc);
    const UInt32 header[4] = {0x3F, 0, 0, 0}; // mask, no vertices, no records, no bytes
    empty.assign(reinterpret_cast<const UInt8*>(header),
                 reinterpret_cast<const UInt8*>(header) + sizeof(header));
    ReadStreamed<false>(legacy, empty);
    // Bits 0 to 4 keep their places and bit 5, the old tangent, moves to bit 7: 0x1F + 0x80 =
    // 0x9F.
    EXPECT_EQ(0x9Fu, legacy.GetChannelMask());
    EXPECT_EQ(kChannelFormatColor, legacy.GetChannel(kShaderChannelColor).format);
    EXPECT_EQ(4, legacy.GetChannel(kShaderChannelColor).dimension);

    // Six records: the sixth is the tangent and a colour record of dimension 1 reads as 4.
    dynamic_array<UInt8> six(kMemTempAlloc);
    // Mask, one vertex and six records. The mask has only position and colour, so the tangent
    // expected below comes from the sixth record and not from the mask.
    const UInt32 sixHeader[3] = {0x05, 1, 6};
    six.assign(reinterpret_cast<const UInt8*>(sixHeader), reinterpret_cast<const UInt8*>(sixHeader) + 12);
    // Each record is stream, offset, format, dimension, and dimension 0 means the channel is
    // absent. The position fills bytes 0 to 11, the colour starts at 12 and the tangent at 16, so
    // the stride is 16 + 16 = 32.
    const UInt8 records[6][4] = {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 12, 2, 1},
                                 {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 16, 0, 4}};
    six.insert(six.end(), &records[0][0], &records[0][0] + 24);
    const UInt32 size = 32;
    six.insert(six.end(), reinterpret_cast<const UInt8*>(&size), reinterpret_cast<const UInt8*>(&size) + 4);
    six.resize_initialized(six.size() + 32, 0);
    VertexData converted;
    const StreamedReadResult result = ReadStreamed<false>(converted, six);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(kVDPosition | kVDColor | kVDTangent, converted.GetChannelMask());
    EXPECT_EQ(4, converted.GetChannel(kShaderChannelColor).dimension);
    EXPECT_EQ(4, converted.GetChannel(kShaderChannelTangent).dimension);
    EXPECT_EQ(32, converted.GetStream(0).stride);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(VertexDataTransferTest, CorruptRecordsAndSizesLeaveAnEmptyVertexData)
{
    struct Case
    {
        size_t at;    // byte offset of the altered word or byte
        UInt32 value; // its new value
        bool word;    // a 32-bit word, else one byte
        const char* what;
    };
    // The first case alters record 1 and the next two record 0. The size case claims 33 bytes
    // where two vertices of 16 need 32. In the last, 0x40000000 x 16 is 2 to the power 34, which
    // wraps to 0 in 32 bits, so the size has to be worked out in wider arithmetic.
    const Case cases[] = {
        {kRecordsAt + 4 + 3, 5, false, "a dimension above 4"},
        {kRecordsAt + 2, 4, false, "a format above 3"},
        {kRecordsAt + 0, 4, false, "a stream above 3"},
        {kSizeAt, 33, true, "a size the layout does not give"},
        {4, 0x40000000u, true, "a vertex count whose layout exceeds the bytes"},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        dynamic_array<UInt8> bytes = WriteTwoVertices();
        if (c.word)
            memcpy(&bytes[c.at], &c.value, 4);
        else
            bytes[c.at] = (UInt8)c.value;
        VertexData read;
        ReadStreamed<false>(read, bytes);
        // Nothing of a rejected block is kept: buffer, channels and count are all empty, so no
        // later code meets a layout that its bytes do not back.
        EXPECT_EQ(nullptr, read.GetDataPtr()) << c.what;
        EXPECT_EQ(0u, read.GetChannelMask()) << c.what;
        EXPECT_EQ(0u, read.GetVertexCount()) << c.what;
        ASSERT_FALSE(s_Errors.empty()) << c.what;
        EXPECT_EQ("Corrupt vertex data", s_Errors.back()) << c.what;
    }
    // Another record count: its own message and no channels, the bytes still read.
    s_Errors.clear();
    dynamic_array<UInt8> bytes = WriteTwoVertices();
    const UInt32 seven = 7;
    // The record count is the word just before the records, at byte 8. Seven is neither the
    // current eight nor one of the older forms, none or six.
    memcpy(&bytes[kRecordsAt - 4], &seven, 4);
    VertexData read;
    ReadStreamed<false>(read, bytes);
    ASSERT_FALSE(s_Errors.empty());
    EXPECT_EQ("Unknown shader channel count", s_Errors[0]);
    EXPECT_EQ(0u, read.GetChannelMask());
}

TEST_F(VertexDataTest, ChannelKeysCompareTheirBytes)
{
    // The braces zero every field, so the two keys start out equal and neither is less than the
    // other.
    VertexChannelsInfo a{}, b{};
    EXPECT_FALSE(a < b);
    b.channels[7].dimension = 1;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // The first differing byte decides. This one in channel 0 comes before the dimension set in
    // b's channel 7, so a now sorts after b.
    a.channels[0].stream = 1;
    EXPECT_FALSE(a < b);
    // Bit 6 lies outside the six old channels and is dropped, so the result is the same as for
    // 0x3F alone.
    EXPECT_EQ(0x9Fu, ConvertLegacyShaderChannelMask(0x3F | 0x40));
}
} // namespace
