#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cstring>

#include <string>
#include <vector>

namespace
{
// A record whose fields land wherever the lead-in puts them.
struct Record
{
    std::vector<UInt8> leadIn;
    SInt64 wide = 0;
    std::string text;
    std::vector<SInt32> numbers;
    float last = 0.0f;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (UInt8& byte : leadIn)
            transfer.Transfer(byte, "byte");
        TRANSFER(wide);
        TRANSFER(text);
        TRANSFER(numbers);
        TRANSFER(last);
    }
};

Record MakeRecord(size_t leadIn, size_t textLength)
{
    Record record;
    record.leadIn.assign(leadIn, 0xAB);
    record.wide = 0x0102030405060708LL;
    for (size_t i = 0; i < textLength; ++i)
        record.text.push_back((char)('a' + i % 26));
    for (SInt32 i = 0; i < 70; ++i)
        record.numbers.push_back(i * 1000 + 7);
    record.last = 2.5f;
    return record;
}

// Writes into the block writer the way cloning does; answers the written length.
size_t WriteBlocks(Record& record, BlockMemoryCacheWriter& blocks)
{
    StreamedBinaryWrite<false> writer;
    CachedWriter& cache = writer.Init(kTransferSkipObjectLinks, BuildTargetSelection::NoTarget());
    cache.InitWrite(blocks);
    record.Transfer(writer);
    EXPECT_TRUE(cache.CompleteWriting());
    return cache.GetPosition();
}

class CachedStreamTest : public RegisteredClassesTest
{
};

TEST_F(CachedStreamTest, ValuesAcrossBlockEndsRoundTripThroughReusedBlocks)
{
    struct Case
    {
        size_t leadIn;     // bytes before the 8-byte value: 252 puts it across the first block end
        size_t textLength; // a text longer than a block spans two or three of them
    };
    // Texts of 1 to 16 bytes take the short inline copies, inside a block and across its end.
    const Case cases[] = {{0, 0},  {252, 3}, {255, 300}, {256, 600}, {1, 20}, {0, 1},
                          {2, 2},  {5, 7},   {3, 8},     {0, 15},    {1, 16}, {236, 12}};

    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.leadIn);
        Record source = MakeRecord(c.leadIn, c.textLength);
        const size_t length = WriteBlocks(source, blocks);
        // Written length: lead-in, wide, aligned string, int array, float.
        const size_t textEnd = c.leadIn + 8 + 4 + c.textLength;
        EXPECT_EQ(((textEnd + 3) & ~(size_t)3) + 4 + 70 * 4 + 4, length);
        EXPECT_EQ(length, blocks.GetFileLength());
        EXPECT_EQ(length / 256 + 1, blocks.GetBlockCount());
        EXPECT_EQ(0, blocks.GetLockCount());

        MemoryCacherReadBlocks source2(blocks.GetCacheBlocks(), blocks.GetFileLength(),
                                       blocks.GetCacheSize());
        StreamedBinaryRead<false> reader;
        reader.Init(0x10004000, nullptr, kMemBaseObject).InitRead(source2, 0, length);
        Record copy;
        copy.leadIn.resize(c.leadIn);
        copy.Transfer(reader);
        reader.GetCachedReader().End();

        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(source.leadIn, copy.leadIn);
        EXPECT_EQ(source.wide, copy.wide);
        EXPECT_EQ(source.text, copy.text);
        EXPECT_EQ(source.numbers, copy.numbers);
        EXPECT_EQ(source.last, copy.last);
    }
    EXPECT_TRUE(s_Errors.empty());
}

struct OneByte
{
    UInt8 one = 9;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(one);
        transfer.Align();
    }
};

TEST_F(CachedStreamTest, AlignPadsWithZerosOverUsedBlocksAndTheReaderSkipsThePadding)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    Record dirty = MakeRecord(300, 0); // leaves 0xAB in the blocks
    WriteBlocks(dirty, blocks);

    // 255 bytes, then a 1-byte text: the padding runs past the first block end.
    StreamedBinaryWrite<false> writer;
    CachedWriter& cache = writer.Init(kTransferSkipObjectLinks, BuildTargetSelection::NoTarget());
    cache.InitWrite(blocks);
    for (int i = 0; i < 255; ++i)
    {
        UInt8 byte = 1;
        writer.Transfer(byte, "byte");
    }
    writer.Align();
    std::string text("x");
    writer.Transfer(text, "text"); // count at 256, 'x' at 260, padded to 264
    SInt32 after = 77;
    writer.Transfer(after, "after");
    ASSERT_TRUE(cache.CompleteWriting());
    ASSERT_EQ(268u, cache.GetPosition());

    UInt8** data = blocks.GetCacheBlocks();
    EXPECT_EQ(0, data[0][255]);
    EXPECT_EQ('x', data[1][4]);
    EXPECT_EQ(0, data[1][5] | data[1][6] | data[1][7]);

    // The memory array writer pads the same way.
    OneByte oneByte;
    const dynamic_array<UInt8> plain = WriteStreamed<false>(oneByte);
    ASSERT_EQ(4u, plain.size());
    EXPECT_EQ(0, plain[1] | plain[2] | plain[3]);

    MemoryCacherReadBlocks source(blocks.GetCacheBlocks(), blocks.GetFileLength(), blocks.GetCacheSize());
    StreamedBinaryRead<false> reader;
    reader.Init(0, nullptr, kMemDefault).InitRead(source, 0, cache.GetPosition());
    UInt8 first = 0;
    reader.Transfer(first, "byte");
    reader.Align();
    EXPECT_EQ(4u, reader.GetCachedReader().GetPosition());
    std::vector<UInt8> skipped(251);
    reader.ReadDirect(skipped.data(), skipped.size());
    reader.Align();
    std::string textCopy;
    SInt32 afterCopy = 0;
    reader.Transfer(textCopy, "text");
    reader.Transfer(afterCopy, "after");
    EXPECT_EQ("x", textCopy);
    EXPECT_EQ(77, afterCopy);
    EXPECT_EQ(268u, reader.GetCachedReader().GetPosition());
    EXPECT_FALSE(reader.HasFailed());
}

TEST_F(CachedStreamTest, ReadingPastTheGivenSizeLogsOnceThenReadsZerosAcrossABlockEnd)
{
    struct Case
    {
        size_t leadIn; // 252: the 8-byte value runs from the first block into the second
        size_t size;   // bytes the reader is given
    };
    // The value cut at the block end; the text's count larger than what is left.
    const Case cases[] = {{252, 256}, {0, 520}};
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        s_Errors.clear();
        Record source = MakeRecord(c.leadIn, 600);
        WriteBlocks(source, blocks);
        MemoryCacherReadBlocks cacher(blocks.GetCacheBlocks(), blocks.GetFileLength(), blocks.GetCacheSize());
        StreamedBinaryRead<false> reader;
        reader.Init(0, nullptr, kMemDefault).InitRead(cacher, 0, c.size);
        Record copy;
        copy.leadIn.resize(c.leadIn);
        copy.last = -1.0f;
        copy.Transfer(reader);
        reader.GetCachedReader().End();
        EXPECT_TRUE(reader.HasFailed());
        EXPECT_EQ(0.0f, copy.last);
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(
            "The file 'none' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]",
            s_Errors[0]);
    }

    // The cached reader alone: a read that would pass the end gives zeros and stays failed.
    s_Errors.clear();
    MemoryCacherReadBlocks cacher(blocks.GetCacheBlocks(), blocks.GetFileLength(), blocks.GetCacheSize());
    CachedReader cache;
    cache.InitRead(cacher, 250, 10);
    UInt8 bytes[8] = {};
    cache.Read(bytes, 4);
    EXPECT_EQ(blocks.GetCacheBlocks()[0][253], bytes[3]);
    EXPECT_FALSE(cache.IsOutOfBounds());
    memset(bytes, 0xEE, sizeof(bytes));
    cache.Read(bytes, 8);
    EXPECT_TRUE(cache.IsOutOfBounds());
    EXPECT_EQ(254u, cache.GetPosition());
    EXPECT_EQ(0, bytes[0] | bytes[7]);
    memset(bytes, 0xEE, sizeof(bytes));
    cache.Read(bytes, 6);
    EXPECT_EQ(0, bytes[0] | bytes[5]);
    EXPECT_EQ(1u, s_Errors.size());
    cache.End();

    // Nothing written: no blocks to read; a 0-byte read is fine, anything more fails.
    MemoryCacherReadBlocks empty(nullptr, 0, 256);
    cache.InitRead(empty, 0, 0);
    cache.Read(bytes, 0);
    EXPECT_FALSE(cache.IsOutOfBounds());
    cache.Read(bytes, 1);
    EXPECT_TRUE(cache.IsOutOfBounds());
    cache.End();
}
} // namespace
