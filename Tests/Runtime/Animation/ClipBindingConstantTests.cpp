/*
 * Checks the stored form of a clip's curve bindings and the number of curves a binding stands for.
 * A constant is written to a little-endian stream, then read back directly, from a byte-swapped
 * twin, or through a type tree, and the records are compared field by field. The stream is two
 * arrays in a row, bindings and then object references, each led by a four-byte count. A binding
 * takes 24 bytes there, and the tests depend on that size and field order.
 */
#include "Runtime/Animation/AnimationClipBindingConstant.h"

#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/ByteReverse.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using OrvexEngine::Animation::AnimationClipBindingConstant;
using OrvexEngine::Animation::GenericBinding;

// Starts from a zeroed record, so isPPtrCurve stays 0 unless a test sets it afterwards.
GenericBinding Binding(UInt32 path, UInt32 attribute, UInt16 classID, int script = 0, UInt8 custom = 0)
{
    GenericBinding binding = {};
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = classID;
    binding.script = PPtr<Object>(script);
    binding.customType = custom;
    return binding;
}

// Scripts are compared by instance ID, the other fields by value.
bool Same(const GenericBinding& a, const GenericBinding& b)
{
    return a.path == b.path && a.attribute == b.attribute && a.script.GetInstanceID() == b.script.GetInstanceID() &&
           a.classID == b.classID && a.customType == b.customType && a.isPPtrCurve == b.isPPtrCurve;
}

TEST(ClipBindingConstantTests, ARotationBindingStreamsTwentyFourBytes)
{
    AnimationClipBindingConstant empty;
    // Two empty arrays leave just their counts, 4 + 4 bytes.
    EXPECT_EQ(8u, WriteStreamed<false>(empty).size());

    AnimationClipBindingConstant constant;
    constant.genericBindings.push_back(Binding(0x11223344, 2, 4));
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(constant);
    ASSERT_EQ(4u + 24u + 4u, bytes.size());
    // The path comes lowest byte first, then the attribute, twelve zero bytes for the null script,
    // the class ID in two bytes, and one byte each for customType and isPPtrCurve.
    const UInt8 expected[24] = {0x44, 0x33, 0x22, 0x11, 2, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, bytes.data() + 4, 24));
}

TEST(ClipBindingConstantTests, BothReadersRestoreTheRecordsInPlace)
{
    AnimationClipBindingConstant written;
    written.genericBindings.push_back(Binding(1, 1, 4));
    written.genericBindings.push_back(Binding(2, 0xCAFEF00D, 95, 0, 8));
    written.genericBindings.push_back(Binding(3, 7, 114, 42));
    written.genericBindings[2].isPPtrCurve = 1;
    written.pptrCurveMapping.push_back(PPtr<Object>(17));
    // The stream has 92 bytes: a count, three records of 24, a second count and one reference of 4
    // + 8. The layout below must list these widths exactly, or the fields after a mistake would be
    // reversed wrongly.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    // The reversed twin: every multi-byte field of the stream turned around.
    const dynamic_array<UInt8> reversed =
        ReverseFields(bytes, FieldLayout().Add(4).Add({4, 4, 4, 8, 2, 1, 1}, 3).Add(4).Add({4, 8}));

    for (int swapped = 0; swapped < 2; ++swapped)
    {
        AnimationClipBindingConstant read;
        // A record already in the array must be replaced and not added to, so the size afterwards
        // is 3 and not 4.
        read.genericBindings.push_back(Binding(9, 9, 9)); // read over
        const StreamedReadResult result = swapped ? ReadStreamed<true>(read, reversed) : ReadStreamed<false>(read, bytes);
        EXPECT_FALSE(result.failed);
        // Ending exactly at the stream's size shows that no field was skipped or read twice.
        EXPECT_EQ(bytes.size(), result.end);
        ASSERT_EQ(3u, read.genericBindings.size());
        EXPECT_EQ(3u, read.genericBindings.capacity());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Same(written.genericBindings[i], read.genericBindings[i])) << swapped << " " << i;
        ASSERT_EQ(1u, read.pptrCurveMapping.size());
        EXPECT_EQ(17, read.pptrCurveMapping[0].GetInstanceID());
    }

    // A count the bytes cannot hold fails before anything is resized.
    dynamic_array<UInt8> hostile = bytes;
    // These are the two low bytes of the first count, which turns 3 into 65535. That many records
    // would need about 1.5 million bytes, and the stream has 92.
    hostile[0] = 0xFF;
    hostile[1] = 0xFF;
    AnimationClipBindingConstant read;
    LogCapture log;
    EXPECT_TRUE(ReadStreamed<false>(read, hostile).failed);
    EXPECT_EQ(0u, read.genericBindings.size());
}

TEST(ClipBindingConstantTests, TheTypeTreeDescribesAndReadsTheRecords)
{
    AnimationClipBindingConstant written;
    written.genericBindings.push_back(Binding(5, 2, 4));
    written.genericBindings.push_back(Binding(6, 1, 224, 3, 1));
    written.pptrCurveMapping.push_back(PPtr<Object>(8));
    TypeTree tree;
    BuildTypeTree(written, tree);
    std::string dump;
    tree.DebugPrint(dump);
    EXPECT_NE(std::string::npos, dump.find("genericBindings Type:vector")) << dump;
    // 24 is the sum of the fields, 4 + 4 + 12 + 2 + 1 + 1, so the tree states the same size as the
    // stream.
    EXPECT_NE(std::string::npos, dump.find("data Type:GenericBinding ByteSize:24")) << dump;
    EXPECT_NE(std::string::npos, dump.find("classID Type:UInt16 ByteSize:2")) << dump;
    EXPECT_NE(std::string::npos, dump.find("isPPtrCurve Type:UInt8 ByteSize:1")) << dump;

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    AnimationClipBindingConstant read;
    // This reader follows the type tree, so tree and bytes have to come from the same constant.
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    ASSERT_EQ(2u, read.genericBindings.size());
    // The second record is the telling one, with a script and a custom type that are not zero.
    EXPECT_TRUE(Same(written.genericBindings[1], read.genericBindings[1]));
    ASSERT_EQ(1u, read.pptrCurveMapping.size());
    EXPECT_EQ(8, read.pptrCurveMapping[0].GetInstanceID());
}

TEST(ClipBindingConstantTests, BindingsCoverTheirCurves)
{
    struct Case
    {
        UInt16 classID;
        UInt32 attribute;
        int curves;
    };
    // Class ID, attribute and expected curves. The attribute has a meaning only together with the
    // class: 2 gives four curves on class 4 but one on class 95.
    const Case cases[] = {{4, 1, 3}, {4, 2, 4}, {4, 3, 3}, {4, 7, 1}, {95, 2, 1}, {114, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.curves, OrvexEngine::Animation::GetCurveCountForBinding(Binding(0, c.attribute, c.classID)))
            << c.classID << " " << c.attribute;
}
} // namespace
