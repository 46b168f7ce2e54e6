#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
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

// A small object: its fields fall anywhere relative to the block ends.
struct Piece
{
    SInt32 id = 0;
    bool flag = false;
    std::string text;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(id);
        TRANSFER(flag);
        transfer.Align();
        TRANSFER(text);
    }
};

TEST_F(CachedStreamTest, ReadersOverConsecutiveRangesCrossBlockEndsOnBothSources)
{
    // Pieces of 12 to 36 bytes back to back, each read by its own reader over its own range, as
    // a file's objects are: starts, ends, counts and texts land on every kind of block offset.
    std::vector<Piece> pieces(90);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    std::vector<size_t> offsets;
    {
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            pieces[i].id = (SInt32)(i * 1001);
            pieces[i].flag = i % 3 == 0;
            pieces[i].text.assign((i * 7) % 23, (char)('a' + i % 26));
            offsets.push_back(writer.GetCachedWriter().GetPosition());
            pieces[i].Transfer(writer);
        }
        offsets.push_back(writer.GetCachedWriter().GetPosition());
        writer.GetCachedWriter().CompleteWriting();
    }
    ASSERT_GT(bytes.size(), 5u * 256u);
    std::vector<UInt8*> blockPointers;
    for (size_t at = 0; at < bytes.size(); at += 256)
        blockPointers.push_back(bytes.data() + at);

    MemoryCacheReader memory(bytes);
    MemoryCacherReadBlocks blocks(blockPointers.data(), bytes.size(), 256);
    for (CacheReaderBase* source : {(CacheReaderBase*)&memory, (CacheReaderBase*)&blocks})
    {
        SCOPED_TRACE(source->GetPathName());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            SCOPED_TRACE(i);
            StreamedBinaryRead<false> reader;
            reader.Init(0, nullptr, kMemDefault).InitRead(*source, offsets[i], offsets[i + 1] - offsets[i]);
            Piece copy;
            copy.text = "stale";
            copy.Transfer(reader);
            EXPECT_EQ(offsets[i + 1], reader.GetCachedReader().End());
            EXPECT_FALSE(reader.HasFailed());
            EXPECT_EQ(pieces[i].id, copy.id);
            EXPECT_EQ(pieces[i].flag, copy.flag);
            EXPECT_EQ(pieces[i].text, copy.text);
        }
    }
    EXPECT_EQ(0, memory.GetLockCount());
    EXPECT_TRUE(s_Errors.empty());

    // A range one byte short of a piece whose text ends it: the count is refused, the text kept.
    size_t shortPiece = pieces.size();
    for (size_t i = 0; i < pieces.size() && shortPiece == pieces.size(); ++i)
        if (!pieces[i].text.empty() && pieces[i].text.size() % 4 == 0)
            shortPiece = i;
    ASSERT_LT(shortPiece, pieces.size());
    StreamedBinaryRead<false> reader;
    reader.Init(0, nullptr, kMemDefault)
        .InitRead(memory, offsets[shortPiece], offsets[shortPiece + 1] - offsets[shortPiece] - 1);
    Piece copy;
    copy.text = "kept";
    copy.Transfer(reader);
    reader.GetCachedReader().End();
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(pieces[shortPiece].id, copy.id);
    EXPECT_EQ("kept", copy.text);
    EXPECT_EQ(1u, s_Errors.size());
    EXPECT_EQ(0, memory.GetLockCount());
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
