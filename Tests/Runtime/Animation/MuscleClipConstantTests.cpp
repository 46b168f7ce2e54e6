/*
 * Checks how a muscle clip blob is written to a stream and read back, and which blobs are
 * accepted. BlobHolder plays the owner: its Transfer hands its allocator to the transfer, then
 * moves the size field and the blob. Most tests write a holder, change the bytes, the type tree or
 * the byte order, and read into a second holder with an allocator of its own. Byte offsets are
 * worked out from the stream's layout, so a change in the order or size of a field has to be
 * followed here. The last test skips the stream and spoils blobs in memory for MuscleClipIsValid.
 */
#include "Runtime/Animation/MuscleClipTransfer.h"

#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/ByteReverse.h"
#include "Tests/Runtime/Animation/MuscleClipTestBlob.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using kinetra::animation::ClipMuscleConstant;
using kinetra::memory::ChainedAllocator;

// A blob and its size field as a clip holds them, with its own chained allocator.
struct BlobHolder
{
    // The root and its arrays are allocated from here on a read, so the allocator must outlive any
    // use of root.
    ChainedAllocator allocator{4096};
    ClipMuscleConstant* root = nullptr;
    UInt32 size = 0;

    static const char* GetTypeString() { return "BlobHolder"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Set ahead of the blob, since a read needs the allocator as soon as it reaches the root.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
    }
};

// Copies four bytes in the machine's own order, whatever the alignment of the position. The caller
// keeps at + 4 within the data.
UInt32 WordAt(const dynamic_array<UInt8>& bytes, size_t at)
{
    UInt32 word;
    memcpy(&word, bytes.data() + at, 4);
    return word;
}

// Every field of a blob stream is a 32-bit word but the ten flags and their padding.
dynamic_array<UInt8> Reversed(const dynamic_array<UInt8>& bytes)
{
    // The last 12 bytes are the ten flags and two bytes of padding, which have no byte order. A
    // default stream of 1688 bytes is thus 419 words to reverse and 12 bytes to leave.
    return ReverseFields(bytes, FieldLayout().Add(4, (bytes.size() - 12) / 4).Add(1, 12));
}

// Fixes the layout of the smallest stream byte by byte: the size word, then 1684 bytes of blob.
// With no root to write, the defaults must still go out, and writing must not change the holder.
TEST(MuscleClipConstantTests, ADefaultBlobIsWrittenFromATemporary)
{
    BlobHolder holder;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(holder);
    ASSERT_EQ(4u + 1684u, bytes.size());
    EXPECT_EQ(0u, WordAt(bytes, 0));
    const size_t blob = 4;
    EXPECT_EQ(0x3f800000u, WordAt(bytes, blob + 1096)); // m_StopTime 1.0
    EXPECT_EQ(137u, WordAt(bytes, blob + 1116));
    // 137 entries of four bytes, each -1 and so all bits set: no muscle curve is bound.
    for (size_t i = 0; i < 548; ++i)
        ASSERT_EQ(0xFF, bytes[blob + 1120 + i]) << i;
    EXPECT_EQ(0u, WordAt(bytes, blob + 1668));
    // The flags and their padding, with just the eighth byte set by default.
    for (size_t i = 1672; i < 1684; ++i)
        EXPECT_EQ(i == 1679 ? 1 : 0, bytes[blob + i]) << i;
    // The empty clip: every count of its parts and of the binding table 0.
    for (size_t at = 1056; at < 1092; at += 4)
        EXPECT_EQ(0u, WordAt(bytes, blob + at)) << at;
    // The holder still has no blob, and its allocator nothing.
    EXPECT_EQ(nullptr, holder.root);
    EXPECT_EQ(nullptr, holder.allocator.GetHead());
}

TEST(MuscleClipConstantTests, NativeAndReversedStreamsReadIntoEqualBlobs)
{
    BlobHolder written;
    written.root = MakeTestMuscleClip(written.allocator);
    // Larger than this small blob needs, so that the reader can place everything in one block. The
    // field is written as it stands and not worked out from the blob.
    written.size = 2000;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    const dynamic_array<UInt8> reversed = Reversed(bytes);

    // Both byte orders must give the same blob in memory, so the second pass repeats every check
    // on the reversed stream.
    for (int swapped = 0; swapped < 2; ++swapped)
    {
        BlobHolder read;
        const StreamedReadResult result = swapped ? ReadStreamed<true>(read, reversed) : ReadStreamed<false>(read, bytes);
        ASSERT_FALSE(result.failed);
        // The read has to end exactly at the last byte, padding included. Stopping elsewhere would
        // shift whatever followed the blob.
        EXPECT_EQ(bytes.size(), result.end);
        EXPECT_EQ(2000u, read.size);
        ASSERT_NE(nullptr, read.root);
        // The stored size is reserved first: the root opens that block, every array follows in it.
        ASSERT_NE(nullptr, read.allocator.GetHead());
        EXPECT_EQ(2000u, read.allocator.GetHead()->capacity);
        EXPECT_EQ(read.allocator.GetHead()->data, (UInt8*)read.root);
        const UInt8* words = (const UInt8*)read.root->m_Clip->m_StreamedClip.data.Get();
        // Strictly greater, because the root itself takes the start of the block.
        EXPECT_GT(words, read.allocator.GetHead()->data);
        EXPECT_LT(words, read.allocator.GetHead()->data + 2000);
        const char* error = nullptr;
        EXPECT_TRUE(MuscleClipIsValid(*read.root, &error)) << error;
        // Word 6 is a float kept among integers. It has to be swapped as a word like its
        // neighbours and come back with the same bits.
        EXPECT_EQ(FloatWord(4.5f), read.root->m_Clip->m_StreamedClip.data[6]);
        ASSERT_EQ(1u, read.root->m_Clip->m_Binding->m_Count);
        EXPECT_EQ(0xA1B2C3D4u, read.root->m_Clip->m_Binding->m_ValueArray[0].m_ID);
        // Written again, it is the same stream.
        const dynamic_array<UInt8> again = WriteStreamed<false>(read);
        ASSERT_EQ(bytes.size(), again.size()) << swapped;
        EXPECT_EQ(0, memcmp(bytes.data(), again.data(), bytes.size())) << swapped;
    }
}

// The index array has a fixed 137 places but still stores a count, which may differ in the data.
// Reading must fill what it can, leave the rest at its default and find the next field in the
// right place.
TEST(MuscleClipConstantTests, FixedArraysKeepTheirCapacity)
{
    BlobHolder written;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    // The size word and the 1116 bytes of blob in front of the array's count.
    const size_t countAt = 4 + 1116;
    for (SInt32 count : {100, 140})
    {
        // The index array with count entries of 5: fewer leave the rest at -1, a surplus is skipped.
        dynamic_array<UInt8> edited(kMemTempAlloc);
        edited.assign(bytes.begin(), bytes.begin() + countAt);
        const UInt8* countBytes = (const UInt8*)&count;
        edited.insert(edited.end(), countBytes, countBytes + 4);
        for (SInt32 i = 0; i < count; ++i)
        {
            const SInt32 five = 5;
            edited.insert(edited.end(), (const UInt8*)&five, (const UInt8*)&five + 4);
        }
        // Goes on behind the old count and its 548 bytes of entries, so the fields after the array
        // are unchanged.
        edited.insert(edited.end(), bytes.begin() + countAt + 4 + 548, bytes.end());
        BlobHolder read;
        const StreamedReadResult result = ReadStreamed<false>(read, edited);
        ASSERT_FALSE(result.failed) << count;
        // With 140 entries the three surplus ones must still be consumed. Otherwise the delta
        // count would be read from a leftover 5.
        EXPECT_EQ(edited.size(), result.end) << count;
        for (int i = 0; i < 137; ++i)
            ASSERT_EQ(i < count ? 5 : -1, read.root->m_IndexArray[i]) << count << " " << i;
        // A flag from behind the array: it is true by default, and arrives so if the reader kept
        // its place.
        EXPECT_TRUE(read.root->m_KeepOriginalPositionY) << count;
    }
}

// A count that the remaining bytes cannot satisfy must fail the read, while an oversized size
// field does no harm because the space reserved for it is capped.
TEST(MuscleClipConstantTests, HostileCountsFailTheRead)
{
    BlobHolder written;
    written.root = MakeTestMuscleClip(written.allocator);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    // The word count of the streamed clip (right after the 1056 bytes of pose and transforms),
    // the index array's count and the delta count, each set beyond what the bytes can hold.
    const size_t wordCountAt = 4 + 1056;
    const size_t wordCount = 9;
    // Behind the count and its nine words come 60 bytes: the curve count, the dense part, the
    // constant part and the one binding with its count. That puts the floats at 1060 + 4 + 36 + 60
    // = 1160 and the index count 24 bytes further, at 1184.
    const size_t floatsAt = wordCountAt + 4 + wordCount * 4 + 4 + 24 + 8 + 4 + 4 + 16;
    const size_t indexCountAt = floatsAt + 24;
    const size_t deltaCountAt = indexCountAt + 4 + 548;
    // These two guard the sums above. If the layout moves, the test stops here instead of changing
    // unrelated bytes.
    ASSERT_EQ(137u, WordAt(bytes, indexCountAt));
    ASSERT_EQ(3u, WordAt(bytes, deltaCountAt));
    for (size_t at : {wordCountAt, indexCountAt, deltaCountAt})
        for (UInt32 hostile : {0x40000000u, 0xFFFFFFF0u})
        {
            dynamic_array<UInt8> edited(kMemTempAlloc);
            edited.assign(bytes.begin(), bytes.end());
            memcpy(edited.data() + at, &hostile, 4);
            BlobHolder read;
            LogCapture log;
            EXPECT_TRUE(ReadStreamed<false>(read, edited).failed) << at << " " << hostile;
        }
    // A hostile size field is only a capped reservation: the blob still reads.
    dynamic_array<UInt8> edited(kMemTempAlloc);
    edited.assign(bytes.begin(), bytes.end());
    const UInt32 huge = 0xFFFFFFF0u;
    memcpy(edited.data(), &huge, 4);
    BlobHolder read;
    EXPECT_FALSE(ReadStreamed<false>(read, edited).failed);
    EXPECT_EQ(kMuscleClipReserveCap, read.allocator.GetHead()->capacity);
}

// The type tree is built from the same Transfer as the stream. It must name the nodes as listed
// and be enough to read the native bytes back into an equal blob.
TEST(MuscleClipConstantTests, TheTypeTreeDescribesAndReadsTheBlob)
{
    BlobHolder written;
    written.root = MakeTestMuscleClip(written.allocator);
    written.size = 1234;
    TypeTree tree;
    BuildTypeTree(written, tree);
    std::string dump;
    tree.DebugPrint(dump);
    for (const char* node : {"m_MuscleClipSize Type:unsigned int ByteSize:4", "m_MuscleClip Type:ClipMuscleConstant",
                             "m_DeltaPose Type:HumanPose", "m_GoalArray Type:staticvector", "data Type:HumanGoal",
                             "m_LeftHandPose Type:HandPose", "m_StartX Type:xform", "t Type:float4",
                             "m_Clip Type:OffsetPtr", "data Type:Clip", "m_StreamedClip Type:StreamedClip",
                             "m_Binding Type:OffsetPtr", "data Type:ValueArrayConstant",
                             "m_ValueArray Type:vector", "data Type:ValueConstant", "m_IndexArray Type:staticvector",
                             "m_ValueArrayDelta Type:vector", "data Type:ValueDelta",
                             "m_HeightFromFeet Type:bool ByteSize:1 MetaFlag:16384"})
        EXPECT_NE(std::string::npos, dump.find(node)) << node << "\n" << dump;

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    BlobHolder read;
    ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(1234u, read.size);
    ASSERT_NE(nullptr, read.root);
    EXPECT_TRUE(read.root->m_LoopTime);
    // Comparing a second write covers every field that is transferred, without listing them.
    const dynamic_array<UInt8> again = WriteStreamed<false>(read);
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(0, memcmp(bytes.data(), again.data(), bytes.size()));
}

// The same bytes are read twice, and just the version in the tree changes. Stored are a false loop
// flag and a true loop blend: version 2 takes the flag as stored, version 1 replaces it with the
// loop blend.
TEST(MuscleClipConstantTests, VersionOneDataTakesTheLoopFlagFromTheLoopBlend)
{
    BlobHolder written;
    written.root = MakeTestMuscleClip(written.allocator);
    written.root->m_LoopTime = false;
    written.root->m_LoopBlend = true;
    TypeTree tree;
    BuildTypeTree(written, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(written);
    // The first child is the size field, so one step further leads to the blob.
    const TypeTreeIterator blob = tree.Root().Children().Next();
    ASSERT_STREQ("m_MuscleClip", blob.Name());
    EXPECT_EQ(2, blob->m_Version);
    for (int version : {2, 1})
    {
        // Changes the node in the tree itself, which the next ReadSafe then consults.
        const_cast<TypeTreeNode&>(blob.GetNode()).m_Version = (UInt16)version;
        BlobHolder read;
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(version == 1, read.root->m_LoopTime) << version;
        EXPECT_TRUE(read.root->m_LoopBlend);
    }
}

// Starts from a blob that passes and breaks one relation at a time, so each refusal can be put
// down to that single change.
TEST(MuscleClipConstantTests, ABlobThatDoesNotHoldTogetherIsRefused)
{
    ChainedAllocator allocator(4096);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*spoil)(ClipMuscleConstant&);
    };
    const Case cases[] = {
        {"index beyond the curves", [](ClipMuscleConstant& c) { c.m_IndexArray[9] = 3; }},
        {"index below -1", [](ClipMuscleConstant& c) { c.m_IndexArray[9] = -2; }},
        {"deltas short", [](ClipMuscleConstant& c) { c.m_ValueArrayDeltaCount = 2; }},
        {"dense samples short", [](ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_SampleArraySize = 1; }},
        {"dense samples long", [](ClipMuscleConstant& c) { c.m_Clip->m_DenseClip.m_FrameCount = 1; }},
        {"stream without sentinel", [](ClipMuscleConstant& c) { c.m_Clip->m_StreamedClip.dataSize = 7; }},
    };
    const char* error = nullptr;
    EXPECT_TRUE(MuscleClipIsValid(*MakeTestMuscleClip(allocator), &error));
    for (const Case& c : cases)
    {
        // A new blob for each case, so that the damage of one does not reach the next.
        ClipMuscleConstant* constant = MakeTestMuscleClip(allocator);
        c.spoil(*constant);
        // Cleared so that the message checked below comes from this case and not from an earlier
        // one.
        error = nullptr;
        EXPECT_FALSE(MuscleClipIsValid(*constant, &error)) << c.name;
        EXPECT_NE(nullptr, error) << c.name;
    }
}
} // namespace
