#include "Runtime/Serialize/BlobWrite.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An int and a pointer to a float: 12 bytes in memory.
struct Root
{
    SInt32 value = 0;
    OffsetPtr<float> pointer;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(value);
        TRANSFER(pointer);
    }
};

std::vector<UInt8> Bytes(const BlobWrite::container& blob)
{
    return std::vector<UInt8>(blob.begin(), blob.end());
}

template <class T> BlobWrite::container Write(T& root, int platform, int flags, bool share = false)
{
    BlobWrite::container blob(kMemTempAlloc);
    BlobWrite writer(blob, flags, platform);
    writer.SetReduceCopy(share);
    writer.Transfer(root, "Base");
    return blob;
}

TEST(BlobWriteTest, TheRootOfAnIntAndAPointerToAFloatInEachTargetForm)
{
    struct Case
    {
        int platform;               // build target
        int flags;                  // instruction flags
        bool null;                  // the pointer has no target
        std::vector<UInt8> bytes;   // the blob
    };
    const std::vector<Case> cases = {
        // The player's own form: one 8-byte distance 12 - 4, the float at 12.
        {-2, 0, false, {0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {-2, 0, true, {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A 64-bit target: the same 8-byte slot, big-endian when swapping.
        {24, 0, false, {0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {24, kTransferSwapBytes, false, {0, 0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0, 8, 0x3F, 0x80, 0x00, 0x00}},
        // A 32-bit target: a 4-byte slot, the rest of the block padding.
        {9, 0, false, {0x2A, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        {9, kTransferSwapBytes, false, {0, 0, 0, 0x2A, 0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0x3F, 0x80, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        float target = 1.0f;
        Root root;
        root.value = 42;
        root.pointer = c.null ? nullptr : &target;
        EXPECT_EQ(c.bytes, Bytes(Write(root, c.platform, c.flags))) << "platform " << c.platform << " flags " << c.flags;
    }
}

// A small tree: a fixed array, a pointer to a structure with its own array, a null pointer.
struct Leaf
{
    UInt32 count = 0;
    OffsetPtr<SInt32> values;
    bool flag = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(count);
        OffsetPtrArrayTransfer<SInt32> valuesProxy(values, count);
        transfer.Transfer(valuesProxy, "values");
        TRANSFER(flag);
    }
};

struct Tree
{
    SInt32 fixed[3] = {7, 8, 9};
    OffsetPtr<Leaf> leaf;
    OffsetPtr<Leaf> none;
    UInt8 tail = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        StaticArrayTransfer<SInt32, 3> fixedProxy(fixed);
        transfer.Transfer(fixedProxy, "fixed");
        TRANSFER(leaf);
        TRANSFER(none);
        TRANSFER(tail);
    }
};

TEST(BlobWriteTest, ACopiedTreeReadsInPlaceAndStaysValidWhenItsBytesMove)
{
    SInt32 values[4] = {-1, 2, -3, 4};
    Leaf leaf;
    leaf.count = 4;
    leaf.values = values;
    leaf.flag = true;
    Tree tree;
    tree.leaf = &leaf;
    tree.tail = 5;

    size_t size = 0;
    Tree* copy = CopyBlob(tree, kMemAnimation, size);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0u, (uintptr_t)copy % 16);
    // The tree, then the leaf, then its values, each at its alignment.
    EXPECT_EQ(sizeof(Tree) + sizeof(Leaf) + sizeof(values), size);

    // The same bytes somewhere else hold the same tree.
    std::vector<UInt8> moved((const UInt8*)copy, (const UInt8*)copy + size);
    for (const Tree* blob : {(const Tree*)copy, (const Tree*)moved.data()})
    {
        const UInt8* begin = (const UInt8*)blob;
        EXPECT_EQ(8, blob->fixed[1]);
        EXPECT_EQ(5, blob->tail);
        EXPECT_TRUE(blob->none.IsNull());
        ASSERT_FALSE(blob->leaf.IsNull());
        const Leaf* copiedLeaf = blob->leaf.Get();
        EXPECT_EQ(begin + sizeof(Tree), (const UInt8*)copiedLeaf);
        EXPECT_TRUE(copiedLeaf->flag);
        ASSERT_EQ(4u, copiedLeaf->count);
        EXPECT_EQ(begin + sizeof(Tree) + sizeof(Leaf), (const UInt8*)copiedLeaf->values.Get());
        EXPECT_EQ(-3, copiedLeaf->values[2]);
    }
    ORVEX_FREE(kMemAnimation, copy);
}

// Two counted arrays behind one structure.
struct Pair
{
    UInt32 firstCount = 0;
    OffsetPtr<float> first;
    UInt32 secondCount = 0;
    OffsetPtr<float> second;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstCount);
        OffsetPtrArrayTransfer<float> firstProxy(first, firstCount);
        transfer.Transfer(firstProxy, "first");
        TRANSFER(secondCount);
        OffsetPtrArrayTransfer<float> secondProxy(second, secondCount);
        transfer.Transfer(secondProxy, "second");
    }
};

TEST(BlobWriteTest, SharingPointsIdenticalArraysAtOneCopy)
{
    float a[3] = {1, 2, 3};
    float b[3] = {1, 2, 3};
    Pair both;
    both.firstCount = both.secondCount = 3;
    both.first = a;
    both.second = b;
    Pair one;
    one.firstCount = 3;
    one.first = a;

    const BlobWrite::container single = Write(one, -2, 0, true);
    const BlobWrite::container shared = Write(both, -2, 0, true);
    const BlobWrite::container unshared = Write(both, -2, 0, false);
    EXPECT_EQ(single.size(), shared.size());
    EXPECT_EQ(single.size() + sizeof(b), unshared.size());

    const Pair* blob = (const Pair*)shared.data();
    EXPECT_EQ(blob->first.Get(), blob->second.Get());
    EXPECT_EQ(3.0f, blob->second[2]);
}

TEST(BlobWriteTest, SharingNeverPointsPastTheCutBufferOrIntoTheRewrittenSlot)
{
    // The second array's bytes start where the first array's do and run on into its own copy: a
    // search that ignored the cut would point it there, past the end of the shortened buffer.
    float a[2] = {1, 1};
    float b[4] = {1, 1, 1, 1};
    Pair pair;
    pair.firstCount = 2;
    pair.first = a;
    pair.secondCount = 4;
    pair.second = b;
    const BlobWrite::container blob = Write(pair, -2, 0, true);

    const Pair* root = (const Pair*)blob.data();
    const UInt8* end = blob.data() + blob.size();
    ASSERT_FALSE(root->second.IsNull());
    EXPECT_LE((const UInt8*)(root->second.Get() + 4), end);
    const UInt8* slot = (const UInt8*)&root->second;
    EXPECT_FALSE((const UInt8*)root->second.Get() < slot + 8 && slot < (const UInt8*)(root->second.Get() + 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1.0f, root->second[i]);
}

// A target aligned to 16 is placed at a multiple of 16 and its pointer points there exactly.
struct alignas(16) Wide
{
    float x = 0, y = 0, z = 0, w = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
        TRANSFER(z);
        TRANSFER(w);
    }
};

struct WideRoot
{
    SInt32 value = 0;
    OffsetPtr<Wide> wide;
    UInt8 tail = 0;
    SInt32 after = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(value);
        TRANSFER(wide);
        TRANSFER(tail);
        TRANSFER(after);
    }
};

TEST(BlobWriteTest, APointerToASixteenByteAlignedTargetPointsAtItsAlignedPlace)
{
    Wide wide;
    wide.w = 4;
    WideRoot root;
    root.wide = &wide;
    root.tail = 1;
    root.after = 3;
    const BlobWrite::container blob = Write(root, -2, 0);
    ASSERT_EQ(sizeof(WideRoot), 20u); // 4 + 8 + 1, padded to 4, + 4
    EXPECT_EQ(32u + sizeof(Wide), blob.size());
    const WideRoot* copy = (const WideRoot*)blob.data();
    EXPECT_EQ(blob.data() + 32, (const UInt8*)copy->wide.Get());
    EXPECT_EQ(4.0f, copy->wide->w);
    EXPECT_EQ(1, copy->tail);
    EXPECT_EQ(3, copy->after);
}
} // namespace
