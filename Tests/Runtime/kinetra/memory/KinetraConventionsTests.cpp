/*
 * Pins down the low-level rules the runtime builds on: record sizes and field offsets, allocator
 * limits, null handling, quaternion and transform maths, and the edges of the bitset. The tests
 * share no state. Sizes are compared between memory, BlobSize and BlobWrite, because a stored
 * record is used in place. The last test joins these rules: it writes a small character to a blob,
 * copies it to two addresses, evaluates both copies and compares the bytes.
 */
#include "Runtime/kinetra/memory/Allocator.h"

#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/BlendTree.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/animation/Damp.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/generic/bitset.h"
#include "Runtime/kinetra/human/Hand.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanPose.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/BlobSize.h"
#include "Runtime/kinetra/skeleton/Skeleton.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace kinetra;
using math::float4;
using test::ExpectNear;

// The size BlobWrite gives a record whose links are all null: exactly its own block.
template <class T> size_t WrittenSize(int platform)
{
    // A default record has null links, so no linked block follows it and the blob's length is the
    // record's own size.
    T record;
    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, platform);
    writer.Transfer(record, "Base");
    return blob.size();
}

TEST(KinetraConventionsTests, BlobSizeMeasuresTheBlockBlobWriteWritesForEveryRecord)
{
    struct Case
    {
        const char* record;
        size_t measured;   // BlobSize, the player's own form
        size_t written;    // what BlobWrite lays out for target -2
        size_t size;       // the in-memory record
        size_t expected;   // the stored layout's size
        size_t measured32; // BlobSize with 4-byte links
    };
// Naming the type once keeps the label, the measured sizes and sizeof in a row about the same
// record.
#define RECORD(T, bytes)                                                                                     \
    {                                                                                                        \
#T, BlobSize::Measure(*std::make_unique <T>()), WrittenSize < T>(-2), sizeof(T), bytes,              \
            BlobSize::Measure(*std::make_unique <T>(), 9)                                                    \
    }
    // Rows 0, 1 and 9 are read by position after the loop, so a new row belongs after those.
    const Case cases[] = {
        RECORD(skeleton::Skeleton, 32),
        RECORD(skeleton::SkeletonPose, 12),
        RECORD(skeleton::Node, 8),
        RECORD(skeleton::SkeletonMask, 12),
        RECORD(skeleton::SkeletonMaskElement, 8),
        RECORD(ValueArrayConstant, 12),
        RECORD(ValueConstant, 16),
        RECORD(ValueArray, 72),
        RECORD(ValueArrayMask, 72),
        RECORD(math::Axes, 96),
        RECORD(math::Limit, 32),
        RECORD(math::xform, 48),
        RECORD(math::float4, 16),
        RECORD(dynamics::ScalDamp, 8),
        RECORD(dynamics::VectorDamp, 32),
        RECORD(animation::Clip, 64),
        RECORD(animation::StreamedClip, 16),
        RECORD(animation::DenseClip, 28),
        RECORD(animation::ConstantClip, 12),
        RECORD(human::HumanPose, 960),
        RECORD(human::HumanGoal, 96),
        RECORD(hand::HandPose, 144),
        RECORD(hand::Hand, 60),
        RECORD(human::Human, 432),
        RECORD(human::Handle, 64),
        RECORD(math::Collider, 80),
        RECORD(animation::ClipMuscleConstant, 1728),
        RECORD(animation::ValueDelta, 8),
        RECORD(animation::MotionOutput, 496),
        RECORD(animation::BlendTreeConstant, 12),
        RECORD(animation::BlendTreeNodeConstant, 64),
        RECORD(animation::Blend1dDataConstant, 12),
        RECORD(animation::Blend2dDataConstant, 60),
        RECORD(animation::BlendDirectDataConstant, 16),
        RECORD(animation::MotionNeighborList, 12),
        RECORD(statemachine::ConditionConstant, 16),
        RECORD(statemachine::TransitionConstant, 52),
        RECORD(statemachine::LeafInfoConstant, 16),
        RECORD(statemachine::StateConstant, 72),
        RECORD(statemachine::SelectorTransitionConstant, 16),
        RECORD(statemachine::SelectorStateConstant, 20),
        RECORD(statemachine::StateMachineConstant, 44),
        RECORD(animation::LayerConstant, 40),
        RECORD(animation::ControllerConstant, 40),
        RECORD(animation::AvatarConstant, 160),
    };
#undef RECORD
    for (const Case& c : cases)
    {
        // The size in memory has to equal the stored size too, since a loaded blob is cast to the
        // record rather than parsed.
        EXPECT_EQ(c.expected, c.size) << c.record;
        EXPECT_EQ(c.expected, c.measured) << c.record;
        EXPECT_EQ(c.expected, c.written) << c.record;
    }
    // With 4-byte links the records shrink to the 32-bit layout.
    EXPECT_EQ(20u, cases[0].measured32);
    // A link shrinks from 8 to 4 bytes. The pose has one, 12 - 4 = 8; the skeleton above has
    // three, 32 - 12 = 20.
    EXPECT_EQ(8u, cases[1].measured32);
    // Axes holds no link, so its size is the same in both layouts.
    EXPECT_EQ(96u, cases[9].measured32);
}

TEST(KinetraConventionsTests, FieldOffsetsAreThoseOfTheStoredLayouts)
{
    EXPECT_EQ(8u, sizeof(OffsetPtr<float4>));
    // The 8-byte link needs just 4-byte alignment, so it can follow a 4-byte count directly. With
    // 8-byte alignment m_Node would move from 4 to 8 and the offsets after it would shift.
    EXPECT_EQ(4u, alignof(OffsetPtr<float4>));
    EXPECT_EQ(4u, offsetof(skeleton::Skeleton, m_Node));
    EXPECT_EQ(12u, offsetof(skeleton::Skeleton, m_ID));
    EXPECT_EQ(20u, offsetof(skeleton::Skeleton, m_AxesCount));
    EXPECT_EQ(24u, offsetof(skeleton::Skeleton, m_AxesArray));
    EXPECT_EQ(4u, offsetof(skeleton::SkeletonPose, m_X));
    EXPECT_EQ(4u, offsetof(ValueArrayConstant, m_ValueArray));
    // The limit's 32 bytes end at 80, where m_Length begins.
    EXPECT_EQ(48u, offsetof(math::Axes, m_Limit));
    EXPECT_EQ(80u, offsetof(math::Axes, m_Length));
    EXPECT_EQ(84u, offsetof(math::Axes, m_Type));
    EXPECT_EQ(60u, offsetof(ValueArray, m_ScaleCount));

    // The three clips are embedded back to back: 16 bytes of streamed clip, 28 of dense clip up to
    // 44, 12 of constant clip up to 56, and 8 more complete the 64.
    EXPECT_EQ(16u, offsetof(animation::Clip, m_DenseClip));
    EXPECT_EQ(44u, offsetof(animation::Clip, m_ConstantClip));
    EXPECT_EQ(56u, offsetof(animation::Clip, m_Binding));
    EXPECT_EQ(20u, offsetof(animation::DenseClip, m_SampleArray));
    EXPECT_EQ(12u, offsetof(animation::StreamedClip, curveCount));
    // Four goals of 96 bytes fill 80 to 464, then two hands of 144 bytes reach 608 and 752. A
    // change to either record moves whatever follows it.
    EXPECT_EQ(80u, offsetof(human::HumanPose, m_GoalArray));
    EXPECT_EQ(464u, offsetof(human::HumanPose, m_LeftHandPose));
    EXPECT_EQ(608u, offsetof(human::HumanPose, m_RightHandPose));
    EXPECT_EQ(752u, offsetof(human::HumanPose, m_DoFArray));
    EXPECT_EQ(64u, offsetof(human::HumanGoal, m_HintT));
    EXPECT_EQ(80u, offsetof(human::HumanGoal, m_HintWeightT));
    EXPECT_EQ(128u, offsetof(hand::HandPose, m_Override));
    EXPECT_EQ(140u, offsetof(hand::HandPose, m_Grab));
    EXPECT_EQ(48u, offsetof(human::Human, m_Skeleton));
    EXPECT_EQ(84u, offsetof(human::Human, m_Handles));
    EXPECT_EQ(96u, offsetof(human::Human, m_ColliderArray));
    // Three arrays of 24 four-byte entries follow one another, 96 bytes each: 104, 200, 296, and
    // m_Scale at 392.
    EXPECT_EQ(104u, offsetof(human::Human, m_HumanBoneIndex));
    EXPECT_EQ(200u, offsetof(human::Human, m_HumanBoneMass));
    EXPECT_EQ(296u, offsetof(human::Human, m_ColliderIndex));
    EXPECT_EQ(392u, offsetof(human::Human, m_Scale));
    EXPECT_EQ(420u, offsetof(human::Human, m_FeetSpacing));
    EXPECT_EQ(424u, offsetof(human::Human, m_HasLeftHand));
    EXPECT_EQ(52u, offsetof(human::Handle, m_ID));
    EXPECT_EQ(64u, offsetof(math::Collider, m_MinLimitX));
}

TEST(KinetraConventionsTests, InPlaceAllocatorRoundsUpAndRefusesWhatPassesTheEnd)
{
    // The 16-byte alignment makes the expected offsets below independent of where the stack places
    // the buffer.
    alignas(16) UInt8 buffer[64];
    memory::InPlaceAllocator allocator(buffer, sizeof(buffer));
    EXPECT_EQ(buffer, allocator.Allocate(1, 1));
    // The first piece ends at 1, which rounds up to 4 for this one; it ends at 12, so the next
    // starts at 16.
    EXPECT_EQ(buffer + 4, allocator.Allocate(8, 4));
    EXPECT_EQ(buffer + 16, allocator.Allocate(16, 16));
    // The used size includes the padding: 1 + 3 + 8 + 4 + 16 = 32.
    EXPECT_EQ(32u, allocator.GetUsed());
    EXPECT_EQ(nullptr, allocator.Allocate(33, 1));
    EXPECT_EQ(32u, allocator.GetUsed()); // a refusal takes nothing
    EXPECT_EQ(buffer + 32, allocator.Allocate(2, 1));
    // The previous piece ends at 34, so this one starts at 48 and ends exactly at 64, which must
    // still succeed.
    EXPECT_EQ(buffer + 48, allocator.Allocate(16, 16));
    EXPECT_EQ(nullptr, allocator.Allocate(1, 16));
    // With the buffer full, 64 plus the largest size_t wraps to 63 and would seem to fit, so the
    // end check cannot rely on that sum.
    EXPECT_EQ(nullptr, allocator.Allocate((size_t)-1, 1)); // no wrap around
}

// The sizing pass serves real, separate, aligned memory (the set-up writes into it), pieces larger
// than a whole region included, and measures what the same run takes from a buffer.
TEST(KinetraConventionsTests, SizingAllocatorServesWritablePiecesAndMeasuresTheBlock)
{
    struct Request
    {
        size_t size, align;
    };
    // Mixes a request for 0 bytes, alignments from 1 to 64 and two very large pieces between small
    // ones.
    const Request requests[] = {{1, 1},      {24, 8}, {0, 4}, {100, 16},   {7, 2},  {3, 64},
                                {40000, 16}, {12, 4}, {5, 1}, {200000, 8}, {16, 16}};
    memory::SizingAllocator sizing;
    std::vector<std::pair<UInt8*, size_t>> pieces;
    for (const Request& r : requests)
    {
        UInt8* p = (UInt8*)sizing.Allocate(r.size, r.align);
        ASSERT_NE(nullptr, p) << r.size;
        EXPECT_EQ(0u, (uintptr_t)p % r.align) << r.size;
        // Fills the piece with its own number, 1 to 11, so that an overlap shows up as a foreign
        // value.
        memset(p, (int)(pieces.size() + 1), r.size);
        pieces.push_back({p, r.size});
    }
    // Runs after the last allocation, so a piece overwritten by a later one is caught as well.
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        // An empty vector's data may be null, which memcmp must not be given even for 0 bytes.
        const std::vector<UInt8> expected(pieces[i].second + 1, (UInt8)(i + 1));
        EXPECT_EQ(0, memcmp(expected.data(), pieces[i].first, pieces[i].second))
            << "piece " << i << " was overwritten";
    }

    // The 64 spare bytes leave room to round the start up to a multiple of 64.
    std::vector<UInt8> storage(sizing.GetSize() + 64);
    // Adds 63 and clears the low six bits: an address ending in 0x10 moves to one ending in 0x40,
    // and an aligned one stays.
    UInt8* buffer = (UInt8*)(((uintptr_t)storage.data() + 63) & ~(uintptr_t)63);
    // The buffer gets exactly the measured size. A measure that is too small makes a request below
    // fail, and one that is too large fails the comparison of used sizes.
    memory::InPlaceAllocator inPlace(buffer, sizing.GetSize());
    for (const Request& r : requests)
        ASSERT_NE(nullptr, inPlace.Allocate(r.size, r.align)) << r.size;
    EXPECT_EQ(inPlace.GetUsed(), sizing.GetSize());
    // The strictest alignment among the requests, from the 3-byte piece; the buffer has to start
    // at such an address for the measure to hold.
    EXPECT_EQ(64u, sizing.GetAlign());
    EXPECT_EQ(nullptr, sizing.Allocate((size_t)-1, 1)); // no wrap around
}

TEST(KinetraConventionsTests, KinetraAllocatorGivesLabelledAlignedBlocks)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    for (size_t align : {1, 4, 16})
    {
        void* block = allocator.Allocate(40, align);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, (uintptr_t)block % align);
        // Writes the whole block to show that its 40 bytes are usable.
        memset(block, 0xAB, 40);
        allocator.Deallocate(block);
    }
}

// Each Create, given every buffer shorter than what it needs, returns null and writes nothing past
// the buffer; given exactly what it needs, it succeeds.
TEST(KinetraConventionsTests, CreateOverAShortBufferReturnsNullAndLeavesTheGuardIntact)
{
    // Holds the inputs the cases need, apart from the short buffers under test.
    memory::KinetraAllocator heap(kMemAnimation);
    skeleton::Skeleton* model = skeleton::CreateSkeleton(10, 3, heap);
    const UInt32 types[5] = {kFloatType, kBoolType, kPositionType, kQuaternionType, kInt32Type};
    ValueArrayConstant* layout = CreateValueArrayConstant(types, 5, heap);
    const skeleton::SkeletonMaskElement elements[2];

    struct Case
    {
        const char* create;
        // The closures capture model and layout by reference, so both must live until the loop
        // below is done.
        std::function<bool(memory::Allocator&)> run; // true when it returned a record
    };
    const Case cases[] = {
        {"CreateSkeleton",
         [](memory::Allocator& a) { return skeleton::CreateSkeleton(10, 3, a) != nullptr; }},
        {"CreateSkeletonPose",
         [&](memory::Allocator& a) { return skeleton::CreateSkeletonPose(model, a) != nullptr; }},
        {"CreateSkeletonMask",
         [&](memory::Allocator& a) { return skeleton::CreateSkeletonMask(2, elements, a) != nullptr; }},
        {"CreateValueArrayConstant types",
         [&](memory::Allocator& a) { return CreateValueArrayConstant(types, 5, a) != nullptr; }},
        {"CreateValueArrayConstant",
         [](memory::Allocator& a) { return CreateValueArrayConstant(kFloatType, 4, a) != nullptr; }},
        {"CreateValueArrayConstantCopy",
         [&](memory::Allocator& a) { return CreateValueArrayConstantCopy(layout, 3, a) != nullptr; }},
        {"CreateValueArray", [&](memory::Allocator& a) { return CreateValueArray(layout, a) != nullptr; }},
        {"CreateValueArrayMask",
         [&](memory::Allocator& a) { return CreateValueArrayMask(layout, a) != nullptr; }},
    };
    const size_t kGuard = 32;
    for (const Case& c : cases)
    {
        alignas(16) UInt8 big[4096];
        memory::InPlaceAllocator measure(big, sizeof(big));
        ASSERT_TRUE(c.run(measure)) << c.create;
        // Measured by running the case in ample room, padding included.
        const size_t needed = measure.GetUsed();
        // Starts at 0 and includes the exact size, so a failure at any of the pieces a Create
        // allocates is reached.
        for (size_t size = 0; size <= needed; ++size)
        {
            alignas(16) UInt8 buffer[4096 + kGuard];
            memset(buffer, 0x5A, sizeof(buffer));
            // The allocator is told of just size bytes although the buffer is larger, so a write
            // past the limit lands in bytes the test can inspect.
            memory::InPlaceAllocator allocator(buffer, size);
            EXPECT_EQ(size == needed, c.run(allocator)) << c.create << " over " << size << " of " << needed;
            // Checks the 32 bytes after the limit. Bytes before it may have changed, as a Create
            // can take some pieces before one is refused.
            for (size_t i = size; i < size + kGuard; ++i)
                ASSERT_EQ(0x5A, buffer[i]) << c.create << " wrote past a buffer of " << size;
        }
    }
    // The shared inputs go last, after the final case has used them.
    DestroyValueArrayConstant(layout, heap);
    skeleton::DestroySkeleton(model, heap);
}

TEST(KinetraConventionsTests, DestroyAcceptsNull)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    // A Create can return null, so its result may go to the matching Destroy without a test.
    skeleton::DestroySkeleton(nullptr, allocator);
    skeleton::DestroySkeletonPose(nullptr, allocator);
    skeleton::DestroySkeletonMask(nullptr, allocator);
    DestroyValueArrayConstant(nullptr, allocator);
    DestroyValueArray(nullptr, allocator);
    DestroyValueArrayMask(nullptr, allocator);
}

TEST(KinetraConventionsTests, QuaternionHelpers)
{
    // The sine and cosine of 45 degrees, half the angle, so the quaternions below are quarter
    // turns.
    const float s = std::sqrt(0.5f);
    const float4 aboutZ(0, 0, s, s), aboutX(s, 0, 0, s);
    const float4 v(1, 2, 3, 0);
    // The product applies its second operand first.
    ExpectNear(math::quatMulVec(aboutZ, math::quatMulVec(aboutX, v)),
               math::quatMulVec(math::quatMul(aboutZ, aboutX), v), "product order", 1e-6f);
    // A quarter turn about z takes x to y and y to -x, so (1, 2, 3) becomes (-2, 1, 3).
    ExpectNear(float4(-2, 1, 3, 0), math::quatMulVec(aboutZ, v), "a quarter turn about z", 1e-6f);

    // A zero quaternion stays zero rather than becoming not-a-number; others become unit length.
    EXPECT_EQ(float4(0, 0, 0, 0), math::quatNormalize(float4(0, 0, 0, 0)));
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    ExpectNear(float4(0, 0.6f, 0, 0.8f), math::quatNormalize(float4(0, 3, 0, 4)), "normalise", 1e-6f);
    // Its squared length is 1e-6, so a cut-off that treats short quaternions as zero has to lie
    // below that.
    ExpectNear(float4(0, 0, 0, 1), math::quatNormalize(float4(0, 0, 0, 1e-3f)), "a short quaternion", 1e-6f);

    // A dot product of -0 negates the second operand too.
    const float4 aligned = math::quatAlign(float4(1, 1, 1, 1), float4(-0.0f, -0.0f, -0.0f, -0.0f));
    // Comparing with < 0 would miss this case, as -0 is not less than 0; the sign bit has to
    // decide. After the flip the components are +0.
    EXPECT_FALSE(std::signbit(aligned.x) || std::signbit(aligned.w));
    // The tolerance is 0 because aligning just changes signs and rounds nothing.
    ExpectNear(-aboutZ, math::quatAlign(-aboutZ, aboutZ), "opposite sides", 0);

    // Towards -q the rotation of q is kept, at any weight.
    for (float w : {0.0f, 0.25f, 0.5f, 1.0f})
        ExpectNear(aboutZ, math::quatLerp(aboutZ, -aboutZ, w), "lerp to -q at " + std::to_string(w), 1e-6f);
    // Weight 0 gives the identity rotation, not a zero quaternion.
    ExpectNear(float4(0, 0, 0, 1), math::quatWeight(aboutZ, 0), "weight 0", 1e-6f);
}

TEST(KinetraConventionsTests, TransformsComposeAndInvert)
{
    // The scale differs per axis, so scaling and rotating in the wrong order would change the
    // result.
    const math::xform a(float4(1, 2, 3, 0), math::quatNormalize(float4(0.2f, -0.3f, 0.1f, 1)),
                        float4(2, 0.5f, 1, 1));
    const math::xform b(float4(-1, 0.5f, 4, 0), math::quatNormalize(float4(-0.1f, 0.4f, 0.3f, 1)),
                        float4(1, 3, 0.25f, 1));
    // Undoing a after applying it must give back b in all three parts. The scale of a has no zero
    // component, since it has to be divided out again.
    const math::xform back = math::xformInvMul(a, math::xformMul(a, b));
    ExpectNear(b.t, back.t, "translation", 1e-5f);
    ExpectNear(b.q, back.q, "rotation", 1e-5f);
    ExpectNear(b.s, back.s, "scale", 1e-6f);
    const math::xform identity;
    ExpectNear(a.t, math::xformMul(a, identity).t, "times identity", 1e-6f);
}

TEST(KinetraConventionsTests, BitsetIgnoresIndicesPastItsSize)
{
    // 59 bits take two 32-bit words and leave five spare bits at the top of the second.
    bitset<59> bits;
    bits.set(0);
    bits.set(58);
    // This index and the next must be dropped, not stored in spare bits or written before the
    // array.
    bits.set(59);
    bits.set(-1);
    EXPECT_TRUE(bits.test(0));
    EXPECT_TRUE(bits.test(58));
    EXPECT_FALSE(bits.test(59));
    // Bit 63 lies inside the second word's storage but past the size, so it must read as false.
    EXPECT_FALSE(bits.test(63));
    EXPECT_FALSE(bits.test(-1));
    // Just bit 0 is set, so the write at -1 did not land in this word.
    EXPECT_EQ(1u, bits.word(0));
    EXPECT_EQ(1u << 26, bits.word(1)); // bit 58 is bit 26 of word 1, and nothing above it
    bits.set(58, false);
    EXPECT_FALSE(bits.test(58));
}

TEST(KinetraConventionsTests, BitsetSetAllAndAllCoverOnlyItsSize)
{
    bitset<59> bits;
    EXPECT_FALSE(bits.all());
    bits.setAll();
    EXPECT_EQ(~0u, bits.word(0));
    // 59 - 32 = 27 bits belong to the second word, and setAll leaves the spare ones clear.
    EXPECT_EQ((1u << 27) - 1u, bits.word(1));
    EXPECT_TRUE(bits.all());
    // word gives write access to the raw storage, so spare bits can become set; all must mask them
    // out of its comparison.
    bits.word(1) |= 1u << 31; // a stray bit past the size
    EXPECT_TRUE(bits.all());
    // The first and last valid bit of each word, where a wrong mask or word index would show.
    for (int missing : {0, 31, 32, 58})
    {
        bitset<59> one;
        one.setAll();
        one.set(missing, false);
        EXPECT_FALSE(one.all()) << missing;
    }
    bitset<64> whole; // no partial last word
    whole.setAll();
    // With 64 bits, a mask built as (1 << (size % 32)) - 1 would be 0 and drop the last word, so a
    // full last word needs its own handling.
    EXPECT_EQ(~0u, whole.word(1));
    EXPECT_TRUE(whole.all());
    whole.set(63, false);
    EXPECT_FALSE(whole.all());
}

// A skeleton with axes, its pose, a value layout, values and a mask behind one root.
struct Character
{
    // The record consists of five links, 40 bytes, and the data behind them lives in separate
    // blocks.
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_Pose;
    OffsetPtr<ValueArrayConstant> m_Layout;
    OffsetPtr<ValueArray> m_Values;
    OffsetPtr<ValueArrayMask> m_Mask;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Names the links for the blob writer; a link not listed here would not be followed.
        TRANSFER(m_Skeleton);
        TRANSFER(m_Pose);
        TRANSFER(m_Layout);
        TRANSFER(m_Values);
        TRANSFER(m_Mask);
    }
};

TEST(KinetraConventionsTests, ABlobCopiedToAnotherAlignedPlaceEvaluatesToIdenticalBytes)
{
    memory::KinetraAllocator allocator(kMemAnimation);
    const UInt32 kNodes = 10;
    skeleton::Skeleton* tree = skeleton::CreateSkeleton(kNodes, 2, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(tree, allocator);
    for (UInt32 i = 0; i < kNodes; ++i)
    {
        // Nodes 0 to 4 form a chain, with -1 as the parent of node 0. From 5 on the parent is
        // three back, so 5 hangs from 2 and 9 from 6. A parent always comes before its children.
        tree->m_Node[i].m_ParentId = (SInt32)i - 1 - (i > 4 ? 2 : 0);
        tree->m_ID[i] = 1000 + i;
        pose->m_X[i] =
            math::xform(float4(0.1f * i, 1, -0.2f, 0), math::quatNormalize(float4(0.05f * i, 0.1f, 0, 1)),
                        float4(1, 1 + 0.01f * i, 1, 1));
    }
    tree->m_Node[3].m_AxesId = 1;
    // A recognisable value, read back from the copies to show that the link to the axes array
    // still leads to the right record.
    tree->m_AxesArray[1].m_Length = 2.5f;
    const UInt32 types[3] = {kFloatType, kQuaternionType, kInt32Type}; // no bools, positions or scales
    Character live;
    live.m_Skeleton = tree;
    live.m_Pose = pose;
    live.m_Layout = CreateValueArrayConstant(types, 3, allocator);
    // The layout decides how many values of each kind there are, so it must exist before the
    // values and the mask.
    live.m_Values = CreateValueArray(live.m_Layout.Get(), allocator);
    live.m_Values->m_FloatValues[0] = 0.75f;
    live.m_Mask = CreateValueArrayMask(live.m_Layout.Get(), allocator);

    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite writer(blob, 0, BuildTargetSelection::kNoTargetPlatform);
    writer.Transfer(live, "Base");
    // Measure counts the root's own block and not the blocks its links lead to.
    EXPECT_EQ(sizeof(Character), BlobSize::Measure(live));

    // Two copies at different 16-aligned places, each made global in place.
    std::vector<float4> first(blob.size() / 16 + 1), second(blob.size() / 16 + 2);
    // The second place starts one float4, 16 bytes, into its vector, which has an extra element
    // for that. Both places keep the 16-byte alignment but differ in address.
    UInt8* places[2] = {(UInt8*)first.data(), (UInt8*)(second.data() + 1)};
    for (UInt8* place : places)
    {
        // Nothing is patched after the copy, so the links have to work relative to their own
        // position.
        memcpy(place, blob.data(), blob.size());
        Character* copy = (Character*)place;
        // Input and output are the same pose, so the local transforms are replaced by global ones.
        skeleton::SkeletonPoseComputeGlobal(copy->m_Skeleton.Get(), copy->m_Pose.Get(), copy->m_Pose.Get());
        EXPECT_EQ(0u, (uintptr_t)copy->m_Pose->m_X.Get() % 16);
        EXPECT_EQ(2.5f, copy->m_Skeleton->m_AxesArray[1].m_Length);
        EXPECT_EQ(0.75f, copy->m_Values->m_FloatValues[0]);
        EXPECT_EQ(1u, copy->m_Values->m_QuaternionCount);
        // Nothing wrote this value, so it shows that CreateValueArray starts a quaternion as the
        // identity.
        EXPECT_EQ(float4(0, 0, 0, 1), copy->m_Values->m_QuaternionValues[0]);
        // An empty kind keeps a zero link in the blob.
        SInt64 link = -1;
        // Copies the raw bytes because a link is aligned to 4, too little for a direct read of a
        // 64-bit integer. Starting from -1 ensures that the zero comes from the blob.
        memcpy(&link, (const UInt8*)copy->m_Values.Get() + offsetof(ValueArray, m_BoolValues), sizeof(link));
        EXPECT_EQ(0, link);
        EXPECT_TRUE(copy->m_Mask->m_PositionValues.IsNull());
    }
    // The live pose is made global after the blob was written. Done earlier, the blob would hold
    // global transforms, and the copies would apply the parents twice.
    skeleton::SkeletonPoseComputeGlobal(tree, pose, pose);
    // The whole blobs are compared, so an absolute address stored anywhere in them would make the
    // copies differ.
    EXPECT_EQ(0, memcmp(places[0], places[1], blob.size()));
    // The copies must also match the ordinary heap objects bit for bit, over 10 transforms of 48
    // bytes.
    EXPECT_EQ(
        0, memcmp(pose->m_X.Get(), ((Character*)places[0])->m_Pose->m_X.Get(), kNodes * sizeof(math::xform)));

    // The root is on the stack and owns nothing, so what its links lead to is destroyed piece by
    // piece, the layout after the values and mask made from it.
    DestroyValueArrayMask(live.m_Mask.Get(), allocator);
    DestroyValueArray(live.m_Values.Get(), allocator);
    DestroyValueArrayConstant(live.m_Layout.Get(), allocator);
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeleton(tree, allocator);
}
} // namespace
