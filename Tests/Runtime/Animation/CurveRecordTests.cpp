/*
 * Pins down the serialized form of the animation curve records: field order, padding, byte counts
 * and the type tree of a packed curve. Records are written to a byte stream and measured, searched
 * or read back, in the written byte order and with the fields reversed. The expected sizes are
 * spelled out as sums in stream order, so a changed field shows which term is off.
 */
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "Tests/Runtime/Animation/ByteReverse.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
template <class Record> size_t StreamedSize(Record& record)
{
    return WriteStreamed<false>(record).size();
}

TEST(CurveRecordTests, RecordsStreamCurveFirstAndPadTheirStrings)
{
    AnimationClipQuaternionCurve empty;
    // Key count, two wrap modes and path length, 4 bytes each.
    EXPECT_EQ(16u, StreamedSize(empty));

    AnimationClipQuaternionCurve rotation;
    rotation.path = "a";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 0, 0, 1)));
    // A quaternion key is 4 bytes of time plus value and two slopes of 16 each, 52 in all. The
    // path takes its length, one character and three bytes of padding to a multiple of 4.
    EXPECT_EQ(4u + 52u + 8u + 4u + 1u + 3u, StreamedSize(rotation));
    AnimationClipVector3Curve position;
    position.path = "a";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 2, 3)));
    EXPECT_EQ(4u + 40u + 8u + 8u, StreamedSize(position));

    // A float curve: the curve, then attribute before path, class and script.
    AnimationClipFloatCurve property;
    property.path = "p";
    property.attribute = "attr";
    property.classID = 23;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(property);
    // The keyless curve ends at byte 12. The attribute's length follows, its text at 16, the
    // path's length at 20 and its text at 24.
    ASSERT_EQ(12u + 8u + 8u + 4u + 12u, bytes.size());
    EXPECT_EQ(0, memcmp("attr", bytes.data() + 16, 4));
    EXPECT_EQ('p', bytes[24]);

    // An object-reference key: 16 bytes in the stream, 8 in memory.
    AnimationClipPPtrCurve references;
    references.curve = {PPtrKeyframe{1, PPtr<Object>(7)}};
    EXPECT_EQ(8u, sizeof(PPtrKeyframe));
    EXPECT_EQ(4u + 16u + 4u + 4u + 4u + 12u, StreamedSize(references));
}

TEST(CurveRecordTests, APackedCurveHasNoBitSizeForItsValues)
{
    AnimationClipQuaternionCurve rotation;
    rotation.path = "x";
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(rotation);
    TypeTree tree;
    BuildTypeTree(compressed, tree);
    std::string dump;
    tree.DebugPrint(dump);
    const size_t values = dump.find("m_Values Type:PackedBitVector");
    const size_t slopes = dump.find("m_Slopes Type:PackedBitVector");
    // Both names must be found before the text is sliced, because substr throws on a start of
    // npos. The slice also relies on the values being printed before the slopes.
    ASSERT_NE(std::string::npos, values) << dump;
    ASSERT_NE(std::string::npos, slopes) << dump;
    EXPECT_EQ(std::string::npos, dump.substr(values, slopes - values).find("m_BitSize")) << dump;
    EXPECT_NE(std::string::npos, dump.substr(slopes).find("m_BitSize")) << dump;
}

TEST(CurveRecordTests, ReadCurvesEvaluateAsFreshOnesInBothByteOrders)
{
    AnimationClipVector3Curve written;
    written.path = "Arm";
    written.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    written.curve.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(2, 4, 6)));
    written.curve.SetPostInfinity(2); // loop
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    // The 4-byte fields are the key count, ten floats for each of two keys, and the two wrap
    // modes; then comes the path length. The three characters and the padding byte are single
    // bytes, so they keep their order.
    const dynamic_array<UInt8> reversed =
        ReverseFields(bytes, FieldLayout().Add(4, 1 + 2 * 10 + 2).Add(4).Add(1, 3 + 1));

    for (int swapped = 0; swapped < 2; ++swapped)
    {
        // Read over a curve whose cache holds another segment.
        AnimationClipVector3Curve read;
        read.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(9, 9, 9)));
        read.curve.AddKey(KeyframeTpl<Vector3f>(5, Vector3f(9, 9, 9)));
        // Fills the cache with the segment from 0 to 5. All the times tested below fall inside it,
        // so a cache that survived the read would answer 9. Time 1.5 is past the last key read and
        // also tests the loop mode.
        read.curve.Evaluate(2.5f);
        const StreamedReadResult result = swapped ? ReadStreamed<true>(read, reversed) : ReadStreamed<false>(read, bytes);
        ASSERT_FALSE(result.failed);
        EXPECT_EQ("Arm", read.path);
        ASSERT_EQ(2, read.curve.GetKeyCount());
        for (float t : {0.25f, 0.5f, 1.5f})
            EXPECT_EQ(written.curve.Evaluate(t).y, read.curve.Evaluate(t).y) << swapped << " " << t;
    }
}
} // namespace
