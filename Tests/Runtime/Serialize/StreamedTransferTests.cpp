/*
 * Checks the streamed binary format at two levels: the exact bytes a record is stored as, and the
 * block sources, cached reader and cached writer that move those bytes. The record tests pass a
 * value's Transfer to a real writer or reader through WriteStreamed and ReadStreamed, and one
 * compares the result with the hand-built table in MixedBytes. The remaining tests work on
 * CachedReader, CachedWriter and the cache blocks directly, over memory, a file or a resource
 * image. Logged errors pile up in a shared list, so a case that counts them has to start from an
 * empty one.
 */
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Tests/Runtime/Serialize/TransferTestTypes.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// MixedBytes spells out these same values by hand, so the two must change together. A text that
// does not pad to eight bytes would also move the list count away from offset 24, which a
// corruption case overwrites.
Mixed MakeMixed()
{
    Mixed m;
    m.number = 0x01020304;
    m.flag = true;
    m.value = 1.0f;
    m.text = "hello";
    m.list = {7, -1};
    m.table["a"] = 1;
    m.reference.SetInstanceID(42);
    return m;
}

// The stored bytes of MakeMixed; each entry is (value, width) so the swapped form reverses it.
std::vector<UInt8> MixedBytes(bool swap)
{
    // Keeps each number whole so that swapping can reverse it as a unit. Adding up the widths puts
    // the flag at offset 4, the text length at 12, the list count at 24 and the end at 64.
    struct Field
    {
        UInt64 value;
        int width; // 0: one raw byte of value
    };
    const Field fields[] = {
        {0x01020304, 4}, {1, 0},   {0, 0},   {0, 0},   {0, 0}, // int, bool, three bytes of padding
        {0x3F800000, 4},                                       // 1.0f
        {5, 4},          {'h', 0}, {'e', 0}, {'l', 0}, {'l', 0},        {'o', 0}, {0, 0},
        {0, 0},          {0, 0},   {2, 4},   {7, 4},   {0xFFFFFFFF, 4},                   // vector<int>
        {1, 4},          {1, 4},   {'a', 0}, {0, 0},   {0, 0},          {0, 0},   {1, 4}, // map<string,int>
        {42, 4},         {0, 8}, // PPtr: file ID, path ID
    };
    std::vector<UInt8> bytes;
    for (const Field& f : fields)
    {
        const int width = f.width == 0 ? 1 : f.width;
        for (int i = 0; i < width; ++i)
        {
            // Takes the low byte first, or the high byte first when swapped: 0x01020304 gives 04
            // 03 02 01 plain and 01 02 03 04 swapped. One-byte entries get a shift of 0 either
            // way, so characters and padding stay where they are.
            const int shift = swap ? (width - 1 - i) * 8 : i * 8;
            bytes.push_back((UInt8)(f.value >> shift));
        }
    }
    return bytes;
}

class StreamedTransferTest : public ErrorRecordingTest
{
};

TEST_F(StreamedTransferTest, MixedRecordHasItsExactLayoutAndRoundTripsInBothByteOrders)
{
    Mixed source = MakeMixed();
    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        // The byte order is a template argument, so the loop variable can only choose between two
        // instantiations.
        const dynamic_array<UInt8> bytes = swap ? WriteStreamed<true>(source) : WriteStreamed<false>(source);
        EXPECT_EQ(MixedBytes(swap), std::vector<UInt8>(bytes.begin(), bytes.end()));

        Mixed copy;
        const StreamedReadResult read =
            swap ? ReadStreamed<true>(copy, bytes) : ReadStreamed<false>(copy, bytes);
        EXPECT_FALSE(read.failed);
        // The reader has to stop exactly at the end. A skipped alignment step or a field of the
        // wrong width would leave it elsewhere even if the early fields matched.
        EXPECT_EQ(bytes.size(), read.end);
        EXPECT_EQ(source.number, copy.number);
        EXPECT_EQ(source.flag, copy.flag);
        EXPECT_EQ(source.value, copy.value);
        EXPECT_EQ(source.text, copy.text);
        EXPECT_EQ(source.list, copy.list);
        EXPECT_EQ(source.table, copy.table);
        EXPECT_EQ(42, copy.reference.GetInstanceID());

        // Any non-zero stored byte is a true bool.
        dynamic_array<UInt8> odd = bytes;
        // The flag follows the four-byte number, and a single byte has no order, so index 4 is
        // right in both forms.
        odd[4] = 0xFF;
        Mixed oddCopy;
        swap ? ReadStreamed<true>(oddCopy, odd) : ReadStreamed<false>(oddCopy, odd);
        EXPECT_TRUE(oddCopy.flag);
        // Looks at the byte in memory, because a bool holding a raw 0xFF could still test as true.
        // The reader has to store exactly 1.
        EXPECT_EQ(1, *(const UInt8*)&oddCopy.flag);
    }
    EXPECT_TRUE(s_Errors.empty());
}

// Has no type string because the streamed helpers only call Transfer. The two fields are stored
// back to back, the float at 0 and the wide integer at 4, with no padding between them.
struct Values
{
    float f = 0;
    SInt64 wide = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(f);
        TRANSFER(wide);
    }
};

TEST_F(StreamedTransferTest, SwappedKindReversesWholeValues)
{
    // This is 1.0f, 0x3F800000, with its low byte first, so the unswapped reader is the one that
    // must recover it.
    const UInt8 one[4] = {0x00, 0x00, 0x80, 0x3F};
    std::vector<UInt8> stored(one, one + 4);
    for (int i = 1; i <= 8; ++i)
        stored.push_back((UInt8)i);
    Values plain, swapped;
    ReadStreamed<false>(plain, stored.data(), stored.size());
    ReadStreamed<true>(swapped, stored.data(), stored.size());
    EXPECT_EQ(1.0f, plain.f);
    EXPECT_NE(1.0f, swapped.f);
    EXPECT_EQ(0x0807060504030201LL, plain.wide);
    // The swap covers all eight bytes at once. Swapping two four-byte halves separately would give
    // 0x0506070801020304 instead.
    EXPECT_EQ(0x0102030405060708LL, swapped.wide);
}

// Counts that the bytes left cannot hold are refused before anything is resized, once.
TEST_F(StreamedTransferTest, CorruptCountsAndTruncatedDataLogOnceAndReadZeros)
{
    Mixed source = MakeMixed();
    const dynamic_array<UInt8> good = WriteStreamed<false>(source);
    struct Case
    {
        const char* what;
        size_t offset; // where the damage goes: 12 the text length, 24 the list count
        SInt32 value;  // what is written there
        size_t size;   // bytes the reader is given
    };
    // For the list case, 36 of the 64 bytes follow the count. Thirteen elements need 52, although
    // 13 by itself is less than 36, so the check must multiply by the element size. The last case
    // writes the number's own value back, leaving the missing final byte as the only damage; it
    // cuts into the path ID of the reference.
    const Case cases[] = {
        {"negative text length", 12, -1, good.size()},
        {"text longer than the data", 12, 0x7FFFFFFF, good.size()},
        {"list beyond the data (count x 4)", 24, 13, good.size()},
        {"one byte short", 0, 0x01020304, good.size() - 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Errors.clear();
        dynamic_array<UInt8> bytes = good;
        memcpy(bytes.data() + c.offset, &c.value, 4);
        Mixed copy;
        // These starting values differ from both the good data and zero, so a field that was left
        // alone can be told from one that was overwritten.
        copy.list = {99};
        copy.reference.SetInstanceID(5);
        const StreamedReadResult read = ReadStreamed<false>(copy, bytes, c.size);
        EXPECT_TRUE(read.failed);
        // Transfer carries on with the later fields after the failure, so one entry shows that the
        // message is not repeated for each of them. It is an assertion because the next check
        // indexes the first entry.
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(MemoryStreamCorruptedMessage(), s_Errors[0]);
        if (c.offset == 24)
        {
            EXPECT_EQ(std::vector<SInt32>{99}, copy.list); // refused before the resize
        }
        EXPECT_EQ(5, copy.reference.GetInstanceID()); // nothing is resolved from zeros
    }
}

TEST_F(StreamedTransferTest, CachedReaderCrossesBlockEndsAndReadsWholeBlocksDirectly)
{
    dynamic_array<UInt8> data(kMemTempAlloc);
    for (int i = 0; i < 256 * 12; ++i)
        data.push_back((UInt8)(i * 7));
    MemoryCacheReader source(data);

    CachedReader reader;
    reader.InitRead(source, 0, data.size());
    UInt8 three[3];
    reader.SetPosition(255); // 1 byte before the boundary: 1 from block 0, 2 from block 1
    reader.Read(three, 3);
    EXPECT_EQ(0, memcmp(three, data.data() + 255, 3));
    EXPECT_EQ(258u, reader.GetPosition());

    std::vector<UInt8> big(256 * 10);
    // Position 256 is the start of block 1, and 2560 bytes are exactly blocks 1 to 10, so no
    // partial block is involved at either end.
    reader.SetPosition(256);
    reader.Read(big.data(), big.size());
    EXPECT_EQ(0, memcmp(big.data(), data.data() + 256, big.size()));
    EXPECT_EQ(256u * 11, reader.GetPosition());
    UInt8 next;
    // Position 2816 is the first byte of block 11. A small read right after the bulk one must find
    // that block and not a stale one.
    reader.Read(next);
    EXPECT_EQ(data[256 * 11], next);
    reader.End();
    // Checked after End, when the reader must have given back every block it locked.
    EXPECT_EQ(0, source.GetLockCount());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(StreamedTransferTest, MemoryBlockSourcesServeShortLastBlocks)
{
    dynamic_array<UInt8> data(kMemTempAlloc);
    for (int i = 0; i < 300; ++i)
        data.push_back((UInt8)i);
    MemoryCacheReader reader(data);
    UInt8* start = nullptr;
    UInt8* end = nullptr;
    // Blocks are 256 bytes, so block 1 begins at 256 and holds the remaining 300 - 256 = 44.
    reader.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(44, end - start);
    reader.UnlockCacheBlock(1);
    // Block 2 would begin at 512, past the data. The result is a null start, and the lock is still
    // paired with an unlock.
    reader.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(nullptr, start);
    reader.UnlockCacheBlock(2);

    // Three 256-byte blocks as an array of pointers: 250 + 20 copies 6 bytes then 14.
    UInt8* blocks[3] = {data.data(), data.data() + 44, data.data() + 100};
    // The blocks need not be adjacent in memory: here they overlap inside data, and logical
    // position 256 is found at data + 44. With a total of 600, the last block has 600 - 512 = 88
    // bytes.
    MemoryCacherReadBlocks blockSource(blocks, 600, 256);
    blockSource.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(88, end - start);
    UInt8 out[20];
    ReadFileCache(blockSource, out, 250, 20);
    EXPECT_EQ(0, memcmp(out, data.data() + 250, 6));
    EXPECT_EQ(0, memcmp(out + 6, data.data() + 44, 14));

    // The writer grows by blocks and is cut to the written size.
    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    CachedWriter writer;
    writer.InitWrite(sink);
    writer.Write(data.data(), 300);
    // Until CompleteWriting runs, the array's size is the allocated blocks, 2 x 256, and not the
    // number of bytes written.
    EXPECT_EQ(512u, written.size());
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(300u, written.size());
    EXPECT_EQ(300u, written.capacity());
    EXPECT_EQ(0, memcmp(written.data(), data.data(), 300));
    EXPECT_EQ(0, sink.GetLockCount());
}

class FileCacherReadTest : public FileSystemTest
{
};

TEST_F(FileCacherReadTest, FileBlocksAreReadAheadThroughTheReadThread)
{
    ScopedErrorRecorder errors;
    // Must run before the file is opened. The inner scope then destroys the file reader before the
    // manager is shut down.
    InitializeAsyncReadManager();
    std::string content(10000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = (char)(i * 13 + 1);
    const std::string path = Path("blocks.bin");
    WriteText(path, content);
    {
        FileCacherRead file(path, 7168);
        EXPECT_EQ(10000u, file.GetFileLength());
        UInt8* start = nullptr;
        UInt8* end = nullptr;
        file.LockCacheBlock(0, &start, &end);
        EXPECT_EQ(7168, end - start);
        EXPECT_EQ((UInt8)content[7167], start[7167]);
        file.UnlockCacheBlock(0);
        file.LockCacheBlock(1, &start, &end); // read ahead while block 0 was locked
        // The second block is cut at the file's end: 10000 - 7168 = 2832.
        EXPECT_EQ(2832, end - start);
        EXPECT_EQ((UInt8)content[9999], end[-1]);
        file.UnlockCacheBlock(1);
        file.LockCacheBlock(2, &start, &end); // past the end: empty
        EXPECT_EQ(start, end);
        file.UnlockCacheBlock(2);

        CachedReader reader;
        // Reuses the same source once the direct locks are released. This single read spans the
        // full block and the short one.
        reader.InitRead(file, 0, 10000);
        std::string all(10000, '\0');
        reader.Read(&all[0], all.size());
        reader.End();
        EXPECT_TRUE(content == all);
    }
    CleanupAsyncReadManager();
    EXPECT_EQ(std::vector<std::string>(), ScopedErrorRecorder::Errors());
}

// Arrays marked as resource-image data hold a count and an offset into the side file.
struct ImageBacked
{
    // Can end up pointing into the image instead of owning memory, so the image has to outlive it.
    dynamic_array<float> samples;
    SInt32 after = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(samples);
        TRANSFER(after);
    }
};

TEST_F(FileCacherReadTest, ArraysFromTheActiveResourceImageReferToItsMemory)
{
    ScopedErrorRecorder errors;
    const float image[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    WriteText(Path("data.resS"), std::string((const char*)image, sizeof(image)));
    ResourceImage resource(Path("data.resS"), false);
    ASSERT_EQ(16u, resource.GetSize());

    struct Case
    {
        SInt32 count;
        UInt32 offset;
        bool refers; // the array refers to the image
    };
    // The image has 16 bytes. Two floats at 8 end exactly at 16 and are accepted; three would end
    // at 20. One float at 2 is in range, but its offset is not a multiple of four.
    const Case cases[] = {{2, 8, true}, {3, 8, false}, {1, 2, false}};
    for (const Case& c : cases)
    {
        ScopedErrorRecorder::Errors().clear();
        const SInt32 stream[3] = {c.count, (SInt32)c.offset, 77};
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.assign((const UInt8*)stream, (const UInt8*)stream + sizeof(stream));
        MemoryCacheReader source(bytes);
        StreamedBinaryRead<false> reader;
        CachedReader& cache = reader.Init(0, nullptr, kMemTempAlloc);
        cache.InitRead(source, 0, bytes.size());
        // Set before Transfer, since it decides whether the next array is read as a count and an
        // offset or as elements in the stream.
        cache.SetActiveResourceImage(&resource);
        ImageBacked value;
        value.Transfer(reader);
        cache.End();
        EXPECT_EQ(nullptr, cache.GetActiveResourceImage()); // one container only
        if (c.refers)
        {
            ASSERT_EQ(2u, value.samples.size());
            EXPECT_FALSE(value.samples.owns_data());
            EXPECT_EQ(3.0f, value.samples[0]);
            // The array took only its count and offset from the stream, so the next four bytes are
            // this field.
            EXPECT_EQ(77, value.after);
        }
        else
        {
            EXPECT_TRUE(value.samples.empty());
            EXPECT_EQ(1u, ScopedErrorRecorder::Errors().size());
        }
    }
}
} // namespace
