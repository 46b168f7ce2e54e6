/*
 * Checks the two stored forms of an avatar constant: the single relocatable block made by CopyBlob
 * and the serialized stream, native, byte-reversed or read through a type tree. ConstantStream
 * lets a bare constant go through the transfer code, and AvatarBlobBytes turns a tree into bytes,
 * so whole trees can be compared with one equality. The later tests change a constant, a type tree
 * version or the stream itself before reading, and look at what the upgrade steps and the load
 * check make of it.
 */
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarTransfer.h"
#include "Runtime/kinetra/memory/BlobSize.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationClipFixture.h"
#include "Tests/Runtime/Animation/AvatarTestConstants.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>
#include <functional>

namespace
{
using kinetra::animation::AvatarConstant;
using AvatarLayoutTests = AnimationClipTest;
using AvatarBlobTests = AnimationClipTest;

UInt32 WordAt(const UInt8* bytes, size_t at)
{
    // Copied rather than cast, because the offset need not be aligned for a word. The caller keeps
    // at + 4 within the buffer.
    UInt32 word;
    memcpy(&word, bytes + at, 4);
    return word;
}

// An avatar constant as the root of a stream, read into an allocator of its own (the avatar's
// transfer without the object around it).
struct ConstantStream
{
    // Holds what a read creates, so the tree lives only as long as this object.
    kinetra::memory::ChainedAllocator allocator{4096};
    // Null before a read. For writing it may point to a constant owned by another allocator, as in
    // most tests here.
    AvatarConstant* root = nullptr;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Must be set before the root is transferred, since this is how the allocator reaches the
        // transfer code of the constant.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        if (root == nullptr)
            root = new (allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
        root->Transfer(transfer);
    }
};

TEST_F(AvatarBlobTests, ATwoNodeSkeletonAndTheEmptyConstantLayOutAsStored)
{
    EXPECT_EQ(160u, AvatarBlobBytes(AvatarConstant()).size());

    kinetra::memory::ChainedAllocator allocator(4096);
    AvatarConstant constant;
    // Two nodes and no axes. The block grows from 160 to 216 bytes: 32 for the skeleton, 2 * 8 for
    // the nodes and 2 * 4 for the IDs.
    constant.m_AvatarSkeleton = kinetra::skeleton::CreateSkeleton(2, 0, allocator);
    constant.m_AvatarSkeleton->m_ID[1] = 0xabcd;
    // An empty array with a link left in its source is written as no array.
    constant.m_SkeletonNameIDArray = constant.m_AvatarSkeleton->m_ID.Get();
    const std::vector<UInt8> bytes = AvatarBlobBytes(constant);
    ASSERT_EQ(216u, bytes.size());
    const UInt8 root[8] = {0xa0, 0, 0, 0, 0, 0, 0, 0};
    // A link is stored as a distance from its own position, in 8 bytes. The first one sits at 0
    // and holds 0xa0 = 160, where the skeleton starts.
    EXPECT_EQ(0, memcmp(root, bytes.data(), 8));
    EXPECT_EQ(0u, WordAt(bytes.data(), 28)); // the name IDs
    EXPECT_EQ(2u, WordAt(bytes.data(), 160));
    // Distances again: 164 + 28 = 192 is the first node, and 172 + 36 = 208 the first ID, which
    // puts ID 1 at 212.
    EXPECT_EQ(28u, WordAt(bytes.data(), 164));
    EXPECT_EQ(36u, WordAt(bytes.data(), 172));
    EXPECT_EQ(0u, WordAt(bytes.data(), 180));          // no axes
    EXPECT_EQ(0xffffffffu, WordAt(bytes.data(), 192)); // node 0's parent
    EXPECT_EQ(0xabcdu, WordAt(bytes.data(), 212));

    // The measured blocks of the structures that are measured.
    EXPECT_EQ(160u, BlobSize::Measure(constant));
    kinetra::human::Human human;
    EXPECT_EQ(432u, BlobSize::Measure(human));
    kinetra::skeleton::Skeleton skeleton;
    EXPECT_EQ(32u, BlobSize::Measure(skeleton));
    kinetra::skeleton::SkeletonPose pose;
    EXPECT_EQ(12u, BlobSize::Measure(pose));
}

TEST_F(AvatarBlobTests, AHumanoidCopyIsAUsableTreeInOneBlock)
{
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    kinetra::memory::ChainedAllocator allocator(4096);
    size_t size = 0;
    const AvatarConstant* copy = kinetra::animation::CopyBlob(*made.constant, allocator, size);
    ASSERT_NE(nullptr, copy);
    const UInt8* start = reinterpret_cast<const UInt8*>(copy);
    const UInt8* human = reinterpret_cast<const UInt8*>(copy->m_Human.Get());
    ASSERT_GT(human, start);
    // The alignment is that of the offset within the block, not of the address.
    EXPECT_EQ(0u, (size_t)(human - start) % 16);
    // What the skipped bytes before the human hold: nothing.
    for (const UInt8* p = human - 1; p > start && *p == 0 && (size_t)(human - p) < 16; --p)
        EXPECT_EQ(0, *p);
    EXPECT_LE((size_t)(reinterpret_cast<const UInt8*>(copy->m_HumanSkeletonReverseIndexArray.Get()) - start),
              size);
    EXPECT_EQ(made.constant->m_Human->m_Skeleton->m_Count, copy->m_Human->m_Skeleton->m_Count);
    // The fixture stores 12 - j % 3 for finger bone j of the left hand, so entry 0 is 12.
    EXPECT_EQ(12, copy->m_Human->m_LeftHand->m_HandBoneIndex[0]);
    EXPECT_EQ(1.25f, copy->m_Human->m_Scale);
    for (UInt32 i = 0; i < copy->m_HumanSkeletonIndexCount; ++i)
        EXPECT_EQ(made.constant->m_HumanSkeletonIndexArray[i], copy->m_HumanSkeletonIndexArray[i]);
    // A copy of the copy is the same bytes.
    EXPECT_EQ(AvatarBlobBytes(*made.constant), AvatarBlobBytes(*copy));
}

TEST_F(AvatarLayoutTests, ASkeletonStreamsItsCountTwiceAndEmptyArraysAsACount)
{
    ConstantStream stream;
    stream.root = new (stream.allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
    stream.root->m_AvatarSkeleton = kinetra::skeleton::CreateSkeleton(2, 0, stream.allocator);
    stream.root->m_AvatarSkeleton->m_ID[0] = 7;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(stream);
    // In order: the node count, a parent and an axes index of -1 for each of the two nodes, the
    // count again before the IDs, the IDs 7 and 0, and an axes count of 0.
    const UInt32 skeleton[] = {2, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 2, 7, 0, 0};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(skeleton[i], WordAt(bytes.data(), 4 * i)) << i;

    ConstantStream read;
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    // Structures and arrays differ here: a null structure comes back as a default one, an empty
    // array stays null with count 0.
    EXPECT_FALSE(read.root->m_AvatarSkeletonPose.IsNull()); // null links were written as defaults
    EXPECT_FALSE(read.root->m_Human.IsNull());
    EXPECT_TRUE(read.root->m_SkeletonNameIDArray.IsNull());
    EXPECT_EQ(0u, read.root->m_SkeletonNameIDCount);
    EXPECT_EQ(bytes.size() % 4, 0u);
}

TEST_F(AvatarLayoutTests, AHumanoidWithHandsReadsBackNativeAndByteReversed)
{
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    ConstantStream source;
    source.root = made.constant;
    // Null links are written as default structures: the read trees are whole, and alike.
    ConstantStream native;
    ASSERT_FALSE(ReadStreamed<false>(native, WriteStreamed<false>(source)).failed);
    // Taken from the tree that was read, not from the source, whose null links have no counterpart
    // after reading. All later reads must give these bytes.
    const std::vector<UInt8> expected = AvatarBlobBytes(*native.root);
    EXPECT_FALSE(native.root->m_RootMotionSkeleton.IsNull());
    EXPECT_EQ(made.constant->m_HumanSkeletonIndexCount, native.root->m_HumanSkeletonIndexCount);
    EXPECT_EQ(15, native.root->m_Human->m_RightHand->m_HandBoneIndex[0]);
    // Writing the read tree once more shows that the defaults filled in by the first pass are
    // stable.
    ConstantStream again;
    again.root = native.root;
    ConstantStream reread;
    ASSERT_FALSE(ReadStreamed<false>(reread, WriteStreamed<false>(again)).failed);
    EXPECT_EQ(expected, AvatarBlobBytes(*reread.root));

    ConstantStream swapped;
    // The template argument selects reversed byte order and has to be the same for writing and
    // reading.
    ASSERT_FALSE(ReadStreamed<true>(swapped, WriteStreamed<true>(source)).failed);
    EXPECT_EQ(expected, AvatarBlobBytes(*swapped.root));
    EXPECT_TRUE(swapped.root->m_Human->m_HasRightHand);

    // The type tree reads the same stream.
    TypeTree tree;
    BuildTypeTree(source, tree);
    ConstantStream safe;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    ASSERT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(expected, AvatarBlobBytes(*safe.root));
}

// The constant written, then read through its type tree as data of an older version.
bool ReadAtVersion(AvatarConstant& constant, int version, ConstantStream& read)
{
    ConstantStream source;
    source.root = &constant;
    TypeTree tree;
    BuildTypeTree(source, tree);
    // Only the version in the tree changes; the bytes keep the current layout. A caller therefore
    // empties the arrays that the older version lacked before calling.
    const_cast<TypeTreeNode&>(tree.Root().GetNode()).m_Version = (UInt16)version;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    return ReadSafe(read, tree, bytes.data(), bytes.size());
}

TEST_F(AvatarLayoutTests, OlderVersionsGainTheirMissingArrays)
{
    // Version 2: the reverse index of the human skeleton.
    {
        TestAvatarConstant made(TestAvatarConstant::kHumanoid);
        // Human node 3 gets no avatar node, so the rebuilt reverse array must have -1 at 3, while
        // 4 still leads to 4.
        made.constant->m_HumanSkeletonIndexArray[3] = -1;
        made.constant->m_HumanSkeletonReverseIndexCount = 0;
        ConstantStream read;
        ASSERT_TRUE(ReadAtVersion(*made.constant, 2, read));
        const AvatarConstant& c = *read.root;
        ASSERT_EQ(c.m_AvatarSkeleton->m_Count, c.m_HumanSkeletonReverseIndexCount);
        for (UInt32 k = 0; k < c.m_HumanSkeletonReverseIndexCount; ++k)
        {
            // The two arrays must be inverse: if entry k holds i, then entry i of the forward
            // array holds k. The value -1 means that no human node uses avatar node k.
            const SInt32 i = c.m_HumanSkeletonReverseIndexArray[k];
            if (i != -1)
            {
                EXPECT_EQ((SInt32)k, c.m_HumanSkeletonIndexArray[i]) << k;
            }
        }
        EXPECT_EQ(-1, c.m_HumanSkeletonReverseIndexArray[3]);
        EXPECT_EQ(4, c.m_HumanSkeletonReverseIndexArray[4]);
    }
    // Version 1: the root-motion chain is the whole avatar skeleton, node i to node i.
    {
        TestAvatarConstant made(TestAvatarConstant::kRig);
        // The rig is made with a chain of two nodes; clearing it makes the three nodes found below
        // a result of the upgrade.
        made.constant->m_RootMotionSkeleton = nullptr;
        made.constant->m_RootMotionSkeletonIndexCount = 0;
        // A marker on the last node, to see that the pose is carried over along with the skeleton.
        made.constant->m_AvatarSkeletonPose->m_X[2].t.y = 5;
        ConstantStream read;
        ASSERT_TRUE(ReadAtVersion(*made.constant, 1, read));
        const AvatarConstant& c = *read.root;
        ASSERT_EQ(3u, c.m_RootMotionSkeleton->m_Count);
        EXPECT_EQ(102u, c.m_RootMotionSkeleton->m_ID[2]);
        EXPECT_EQ(5.0f, c.m_RootMotionSkeletonPose->m_X[2].t.y);
        ASSERT_EQ(3u, c.m_RootMotionSkeletonIndexCount);
        for (SInt32 i = 0; i < 3; ++i)
            EXPECT_EQ(i, c.m_RootMotionSkeletonIndexArray[i]);
    }
}

TEST_F(AvatarLayoutTests, TheTableOfStringsKeepsTheFirstOfTwoEqualKeys)
{
    Avatar* avatar = New<Avatar>("Rig");
    TestAvatarConstant made(TestAvatarConstant::kRig);
    avatar->SetAsset(made.constant, {{5, "b"}, {1, "a"}});
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*avatar);
    // The table closes the stream: count 2, then (1, "a") and (5, "b"), each string padded.
    const UInt32 table[] = {2, 1, 1, 'a', 5, 1, 'b'};
    const size_t at = bytes.size() - sizeof(table);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(table[i], WordAt(bytes.data(), at + 4 * i)) << i;
    dynamic_array<UInt8> twice(kMemTempAlloc);
    twice.assign(bytes.begin(), bytes.end());
    const UInt32 one = 1;
    // Word 4 of the table, at byte 16, is the second key, 5. Overwriting it gives two entries with
    // key 1, of which "a" comes first and is kept.
    memcpy(twice.data() + at + 16, &one, 4); // "b" stored under key 1 as well
    Avatar* read = New<Avatar>();
    ASSERT_FALSE(ReadStreamed<false>(*read, twice).failed);
    ASSERT_EQ(1u, read->GetTOS().size());
    EXPECT_EQ("a", read->GetTOS().at(1));
    EXPECT_TRUE(read->IsValid());
    EXPECT_TRUE(read->HasRootMotion());
}

TEST_F(AvatarLayoutTests, AHostileIndexLeavesTheAvatarNotValid)
{
    struct Case
    {
        const char* name;
        std::function<void(AvatarConstant&)> spoil;
    };
    // Each row breaks one rule of an otherwise good humanoid: a parent precedes its child, an
    // index stays within the array it points into, and a pose is as long as its skeleton. The -7
    // shows that a negative index is not accepted merely for being negative, as -1 is for no node.
    const Case cases[] = {
        {"parent after its child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 5; }},
        {"axes outside the skeleton",
         [](AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[2].m_AxesId = 99; }},
        {"human bone outside", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 16; }},
        {"finger bone outside", [](AvatarConstant& c) { c.m_Human->m_RightHand->m_HandBoneIndex[4] = -7; }},
        {"collider outside", [](AvatarConstant& c) { c.m_Human->m_ColliderIndex[1] = 1000; }},
        {"human index outside", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 40; }},
        {"reverse index outside", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[1] = 40; }},
        {"root motion outside", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 16; }},
        {"pose shorter", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 3; }},
    };
    for (const Case& c : cases)
    {
        TestAvatarConstant made(TestAvatarConstant::kHumanoid);
        c.spoil(*made.constant);
        Avatar* avatar = New<Avatar>("Spoilt");
        avatar->SetAsset(made.constant, {});
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(*avatar);
        // Created after the write, so the message it finds comes from the read.
        LogCapture log;
        Avatar* read = New<Avatar>("Spoilt");
        ReadStreamed<false>(*read, bytes);
        EXPECT_FALSE(read->IsValid()) << c.name;
        EXPECT_TRUE(log.Contains("The avatar 'Spoilt'")) << c.name;
    }

    // Stored counts larger than the stream: refused before anything is allocated.
    TestAvatarConstant made(TestAvatarConstant::kHumanoid);
    Avatar* avatar = New<Avatar>("Cut");
    avatar->SetAsset(made.constant, {});
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*avatar);
    Avatar* read = New<Avatar>("Cut");
    LogCapture log;
    // The third argument cuts the input to half its length. The read must report failure and leave
    // no valid avatar.
    EXPECT_TRUE(ReadStreamed<false>(*read, bytes, bytes.size() / 2).failed);
    EXPECT_FALSE(read->IsValid());

    // Version-2 data whose human index points past the avatar skeleton: the upgrade writes
    // nothing there, the load check refuses it.
    TestAvatarConstant old(TestAvatarConstant::kHumanoid);
    // 1 << 20 is 1048576, far beyond the nodes of the small humanoid, and would be used as a
    // position in the reverse array.
    old.constant->m_HumanSkeletonIndexArray[2] = 1 << 20;
    Avatar* stored = New<Avatar>("Old");
    stored->SetAsset(old.constant, {});
    TypeTree tree;
    BuildTypeTree(*stored, tree);
    const dynamic_array<UInt8> oldBytes = WriteStreamed<false>(*stored);
    // The constant is a member of the avatar here, so the version is set on the child named
    // m_Avatar and not on the root as in ReadAtVersion.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        if (strcmp(it.Name(), "m_Avatar") == 0)
            const_cast<TypeTreeNode&>(it.GetNode()).m_Version = 2;
    Avatar* upgraded = New<Avatar>("Old");
    ReadSafe(*upgraded, tree, oldBytes.data(), oldBytes.size());
    EXPECT_FALSE(upgraded->IsValid());
}
} // namespace
