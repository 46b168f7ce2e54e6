/*
 * Exercises a byte stream between one writer and one reader, as a fixed ring shared by two threads
 * and as a growable buffer that is filled first and read later through a view. The writer places
 * items, then submits them; the reader consumes them in the same order with the same sizes and
 * alignments, then releases the room. Nothing in the stream describes an inline item, so both
 * sides must make matching calls. The single-threaded tests pin down layout and growth, while the
 * threaded ones stress waiting, wrapping and wake-ups under a watchdog or with counted sleeps.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/Threads/JobQueueTestFixture.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

namespace
{
// Reads a word at a byte offset from the start of the storage, whatever the read and write
// positions are. The offset is not checked against the size.
UInt32 WordAt(const ThreadedStreamBuffer& buffer, UInt32 offset)
{
    UInt32 value;
    memcpy(&value, buffer.GetBuffer() + offset, sizeof(value));
    return value;
}

// Clamping the largest int gives back the upper limit itself, which is the number of bytes
// allocated rather than written.
int AllocatedSize(const ThreadedStreamBuffer& buffer)
{
    return buffer.ClampToBufferSize(INT_MAX);
}

// The same pseudo-random sequence on both sides: the reader checks every byte against it.
struct XorShift
{
    UInt64 state;
    // The seed must not be zero: shifts and XORs of zero stay zero, and every draw would be the
    // same.
    explicit XorShift(UInt64 seed)
        : state(seed)
    {
    }
    UInt64 Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// One item of the two-thread stream, drawn from the shape sequence.
struct ItemShape
{
    UInt32 size;      // bytes
    UInt32 alignment; // 4, 8 or 16
    bool streamed;    // a streaming block rather than an inline item
};
ItemShape NextShape(XorShift& shapes)
{
    // One draw decides the whole shape from separate bits, so both sides stay in step with one
    // call per item. The low 6 bits are all zero in about one of 64 draws, which makes a streamed
    // block of 0 to 39999 bytes; other items have 1 to 2048 bytes. The remainder 0, 1 or 2 shifts
    // 4 to an alignment of 4, 8 or 16.
    const UInt64 r = shapes.Next();
    ItemShape shape;
    shape.streamed = (r & 63) == 0;
    shape.alignment = 4u << ((r >> 6) % 3);
    shape.size = shape.streamed ? (UInt32)((r >> 8) % 40000) : (UInt32)(1 + (r >> 8) % 2048);
    return shape;
}

// Uses one draw for each 8 bytes begun, so 12 bytes take two draws and drop half of the second.
// Writer and reader must therefore fill with the same sizes, not just the same total.
void FillBytes(XorShift& content, char* out, UInt32 size)
{
    for (UInt32 i = 0; i < size; i += 8)
    {
        const UInt64 value = content.Next();
        // The last piece is cut to what is left, so nothing is written past the size; inline items
        // are filled directly in the ring, where the next bytes are not theirs.
        memcpy(out + i, &value, size - i < 8 ? size - i : 8);
    }
}

// A running checksum over the bytes that passed (FNV-1a, 64-bit).
struct Checksum
{
    UInt64 value = 1469598103934665603ull;
    // The cast to UInt8 keeps a negative char from being sign-extended and changing the upper bits
    // too. The value depends on the order of the bytes but not on how they are split between
    // calls.
    void Add(const char* bytes, UInt32 size)
    {
        for (UInt32 i = 0; i < size; ++i)
            value = (value ^ (UInt8)bytes[i]) * 1099511628211ull;
    }
};

struct StreamSource
{
    const char* bytes;
    UInt32 size;
    UInt32 offset;
    UInt32 pieceSize; // what each callback hands over, less than the chunk
};
// Hands over the smallest of what is left, the piece size and the chunk, and returns whether more
// is to come. With 3000 bytes in pieces of 700, the fifth call writes 200, reaches the end and
// returns false.
bool WriteFromSource(void* destination, UInt32 chunkSize, UInt32* written, void* userData)
{
    StreamSource* source = static_cast<StreamSource*>(userData);
    UInt32 n = source->size - source->offset;
    if (n > source->pieceSize)
        n = source->pieceSize;
    if (n > chunkSize)
        n = chunkSize;
    memcpy(destination, source->bytes + source->offset, n);
    source->offset += n;
    *written = n;
    return source->offset < source->size;
}

struct StreamSink
{
    std::vector<char> bytes;
    std::vector<UInt32> sizes;
};
// Joins the pieces into one run of bytes and also keeps the size of each call, so that a test can
// check both the content and where it was divided.
void ReadIntoSink(const void* data, UInt32 size, void* userData)
{
    StreamSink* sink = static_cast<StreamSink*>(userData);
    sink->bytes.insert(sink->bytes.end(), static_cast<const char*>(data),
                       static_cast<const char*>(data) + size);
    sink->sizes.push_back(size);
}
} // namespace

TEST(ThreadedStreamBuffer, ItemThatDoesNotFitWrapsToTheStartForBothSides)
{
    // Three values of 4 bytes leave the positions at 12 of 16, with too little room behind them
    // for the next item.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 16);
    for (UInt32 i = 0; i < 3; ++i)
        buffer.WriteValueType<UInt32>(10 + i);
    buffer.WriteSubmitData();
    for (UInt32 i = 0; i < 3; ++i)
        EXPECT_EQ(buffer.ReadValueType<UInt32>(), 10 + i);
    // Both sides run on this thread, so the room has to be released before the write below wraps
    // onto it; a writer waiting for room here would have nobody to free it.
    buffer.ReadReleaseData();
    EXPECT_FALSE(buffer.HasDataToRead());

    // 8 bytes at position 12 would end at 20: both sides skip the last 4 bytes.
    void* written = buffer.GetWriteDataPointer(8, 4);
    EXPECT_EQ(written, buffer.GetBuffer());
    const UInt64 value = 0x0123456789abcdefull;
    memcpy(written, &value, 8);
    buffer.WriteSubmitData();
    EXPECT_TRUE(buffer.HasDataToRead());
    const void* read = buffer.GetReadDataPointer(8, 4);
    EXPECT_EQ(read, buffer.GetBuffer());
    EXPECT_EQ(memcmp(read, &value, 8), 0);
    buffer.ReadReleaseData();
    EXPECT_FALSE(buffer.HasDataToRead());
}

TEST(ThreadedStreamBuffer, ItemsArePlacedAlignedAndPadded)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    struct Case
    {
        UInt32 size;      // bytes of the item
        UInt32 alignment; // asked for
        UInt32 offset;    // where it must land
        UInt32 endAfter;  // writer position afterwards
    };
    // The rows build on each other, each starting where the last one ended. From 4, an item of 5
    // bytes takes 8 and ends at 12; the next is raised from 12 to 16 and takes 16, ending at 32.
    // The last goes from 52 up to 64 and ends at 128.
    const Case cases[] = {
        {1, 1, 0, 4},                    // every item takes a multiple of 4
        {5, 4, 4, 12},  {4, 16, 16, 32}, // raised to 16, padded to 16
        {9, 8, 32, 48}, {3, 4, 48, 52},  {8, 64, 64, 128},
    };
    for (const Case& c : cases)
    {
        char* pointer = static_cast<char*>(buffer.GetWriteDataPointer(c.size, c.alignment));
        EXPECT_EQ(pointer - buffer.GetBuffer(), (ptrdiff_t)c.offset) << c.size << "/" << c.alignment;
        EXPECT_EQ(buffer.GetCurrentSize(), c.endAfter);
    }
    // The offsets above are relative to the start, so they only mean aligned addresses if the
    // storage itself is aligned as strictly as the largest request.
    EXPECT_EQ((uintptr_t)buffer.GetBuffer() % 64, 0u);
}

TEST(ThreadedStreamBuffer, HasDataToReadOnlyAfterSubmit)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64);
    EXPECT_FALSE(buffer.HasDataToRead());
    buffer.WriteValueType<UInt32>(7);
    // The value is written but still private to the writer; only the submit makes it visible to
    // the reader.
    EXPECT_FALSE(buffer.HasDataToRead());
    buffer.WriteSubmitData();
    EXPECT_TRUE(buffer.HasDataToRead());
    EXPECT_EQ(buffer.ReadValueType<UInt32>(), 7u);
    // Reading alone moves the reader's position past the value. No release is needed for this
    // answer, only for the writer to get the room back.
    EXPECT_FALSE(buffer.HasDataToRead());
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsByTheStepOrTheItem)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    EXPECT_EQ(AllocatedSize(buffer), 0);
    buffer.WriteValueType<UInt32>(1);
    EXPECT_EQ(AllocatedSize(buffer), 8192);
    // The position is 4, so this ends at 8004 and still fits in 8192.
    buffer.GetWriteDataPointer(8000, 4);
    EXPECT_EQ(AllocatedSize(buffer), 8192);
    buffer.GetWriteDataPointer(10000, 4); // larger than the step: grows by the item
    EXPECT_EQ(AllocatedSize(buffer), 8192 + 10000);
    // The position is 18004 and the allocation 18192, so 200 bytes no longer fit. The item is
    // smaller than the step, so the step of 8192 is added.
    buffer.GetWriteDataPointer(200, 4);
    EXPECT_EQ(AllocatedSize(buffer), 8192 + 10000 + 8192);
    // An item whose alignment lifts it past the old end still fits after growing.
    ThreadedStreamBuffer aligned(ThreadedStreamBuffer::kModeGrowable, 0);
    // The second item starts at 8196 raised to 8256 and ends at 18256, while the two sizes add up
    // to only 18196. Growing by the bare item size would leave its end outside.
    aligned.GetWriteDataPointer(8196, 4);
    char* big = static_cast<char*>(aligned.GetWriteDataPointer(10000, 64));
    EXPECT_LE(big + 10000 - aligned.GetBuffer(), AllocatedSize(aligned));
    memset(big, 0xab, 10000);

    // Written once, read through a read-only view, then emptied keeping the storage.
    buffer.ResetGrowable();
    EXPECT_EQ(buffer.GetCurrentSize(), 0u);
    EXPECT_EQ(AllocatedSize(buffer), 8192 + 10000 + 8192);
    for (UInt32 i = 0; i < 100; ++i)
        buffer.WriteValueType<UInt64>(i * 3);
    ThreadedStreamBuffer view;
    // The view is given the 800 bytes written, not the whole allocation, so it runs out of data
    // exactly after the last value.
    view.CreateReadOnly(buffer.GetBuffer(), buffer.GetCurrentSize());
    EXPECT_TRUE(view.HasDataToRead());
    for (UInt32 i = 0; i < 100; ++i)
        EXPECT_EQ(view.ReadValueType<UInt64>(), i * 3);
    EXPECT_FALSE(view.HasDataToRead());
}

TEST(ThreadedStreamBuffer, StreamedBlockIsFramedInChunks)
{
    std::vector<char> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 7);
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    buffer.WriteStreamingData(data.data(), 10000, 4, 4096);

    // Size word, then 4096, 4096 and 1808 bytes, each followed by the frame word.
    EXPECT_EQ(WordAt(buffer, 0), 10000u);
    // All three sizes are multiples of 4, so each frame word follows its data without padding.
    // With the size word this makes 4 + 4100 + 4100 + 1812 = 10016 bytes.
    const UInt32 chunks[] = {4096, 4096, 1808};
    UInt32 offset = 4, done = 0;
    for (UInt32 chunk : chunks)
    {
        EXPECT_EQ(memcmp(buffer.GetBuffer() + offset, data.data() + done, chunk), 0);
        EXPECT_EQ(WordAt(buffer, offset + chunk), (UInt32)ThreadedStreamBuffer::kStreamFrameWord);
        offset += chunk + 4;
        done += chunk;
    }
    EXPECT_EQ(buffer.GetCurrentSize(), offset);

    ThreadedStreamBuffer view;
    view.CreateReadOnly(buffer.GetBuffer(), buffer.GetCurrentSize());
    std::vector<char> back(10000);
    // Size, alignment and chunk size must repeat the writer's, since the reader works out from
    // them where the frame words lie.
    view.ReadStreamingData(back.data(), 10000, 4, 4096);
    EXPECT_EQ(back, data);
    EXPECT_FALSE(view.HasDataToRead());
}

TEST(ThreadedStreamBuffer, CallbackStreamCarriesTheWrittenSizes)
{
    std::vector<char> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 13 + 1);
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    // The writer's callback hands over pieces of 700 bytes into chunks of 1024.
    StreamSource source = {data.data(), 3000, 0, 700};
    buffer.WriteStreamingData(WriteFromSource, &source, 16, 1024);
    buffer.WriteValueType<UInt32>(99); // what follows the block is still in step

    ThreadedStreamBuffer view;
    view.CreateReadOnly(buffer.GetBuffer(), buffer.GetCurrentSize());
    StreamSink sink;
    EXPECT_EQ(view.ReadStreamingData(ReadIntoSink, &sink, 16, 1024), 3000u);
    // Four pieces of 700 and one of 200 make the 3000 bytes. The reader's callback is given what
    // was written into each chunk, not the chunk size of 1024.
    EXPECT_EQ(sink.sizes, (std::vector<UInt32>{700, 700, 700, 700, 200}));
    EXPECT_EQ(sink.bytes, data);
    EXPECT_EQ(view.ReadValueType<UInt32>(), 99u);
}

// The reader takes the first chunk while the writer has not written the second.
TEST(ThreadedStreamBuffer, ReaderStartsOnAChunkBeforeTheNextIsWritten)
{
    // If chunks were published only at the end of the block, each side would wait for the other
    // forever; the watchdog turns that into a failure.
    TestWatchdog watchdog(30);
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1 << 16);
    std::atomic<int> chunksRead{0};

    struct Writer
    {
        std::atomic<int>* chunksRead;
        int calls;
    } writer = {&chunksRead, 0};
    std::thread producer(
        [&]
        {
            buffer.WriteStreamingData(
                [](void* destination, UInt32 chunkSize, UInt32* written, void* userData)
                {
                    Writer* w = static_cast<Writer*>(userData);
                    // The first call has returned by now, so its chunk must be readable although
                    // the block is unfinished.
                    if (w->calls == 1)
                    {
                        // Wait (bounded by the watchdog) until the reader has the first chunk.
                        while (w->chunksRead->load() == 0)
                            std::this_thread::yield();
                    }
                    memset(destination, w->calls, chunkSize);
                    *written = chunkSize;
                    // Calls 0, 1 and 2 fill their chunks with their own number, and the third
                    // returns false to end the block.
                    return ++w->calls < 3;
                },
                &writer, 4, 4096);
        });
    StreamSink sink;
    struct Reader
    {
        StreamSink* sink;
        std::atomic<int>* chunksRead;
    } reader = {&sink, &chunksRead};
    const UInt32 total = buffer.ReadStreamingData(
        [](const void* data, UInt32 size, void* userData)
        {
            Reader* r = static_cast<Reader*>(userData);
            ReadIntoSink(data, size, r->sink);
            // Counted after the data has been taken; this is what lets the writer's second call go
            // on.
            r->chunksRead->fetch_add(1);
        },
        &reader, 4, 4096);
    producer.join();
    EXPECT_EQ(total, 3u * 4096u);
    EXPECT_EQ(sink.sizes.size(), 3u);
    EXPECT_EQ(sink.bytes[4096 * 2], 2);
}

// 200 MB of mixed items and streamed blocks through a small ring: the reader checks every byte
// against the writer's sequence and both keep a running checksum. The small ring keeps each side
// waiting for the other, asleep or spinning.
TEST(ThreadedStreamBuffer, TwoHundredMegabytesArriveIntactAndInOrder)
{
    TestWatchdog watchdog(120);
    const UInt64 kTotalBytes = 200ull * 1000 * 1000;
    const UInt32 kBufferSize = 1 << 16;
    const UInt64 kSeed = 0x9e3779b97f4a7c15ull;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, kBufferSize);

    Checksum writerChecksum;
    // A plain variable is enough: the producer alone changes it, and this thread reads it only
    // after the join.
    UInt64 itemCount = 0;
    std::thread producer(
        [&]
        {
            // Shapes and content come from separate generators. The reader can then draw a shape
            // and check it before any content is drawn.
            XorShift shapes(kSeed), content(kSeed * 3);
            std::vector<char> block(40000);
            UInt64 sent = 0;
            while (sent < kTotalBytes)
            {
                const ItemShape shape = NextShape(shapes);
                // The size goes ahead of each item so that the reader notices at once when its own
                // shape sequence no longer matches.
                buffer.WriteValueType<UInt32>(shape.size);
                if (shape.streamed)
                {
                    FillBytes(content, block.data(), shape.size);
                    buffer.WriteStreamingData(block.data(), shape.size, shape.alignment, 4096);
                    writerChecksum.Add(block.data(), shape.size);
                }
                else
                {
                    // The bytes are produced in place in the ring. They must be complete before
                    // the next submit, which lets the reader at them.
                    char* out = static_cast<char*>(buffer.GetWriteDataPointer(shape.size, shape.alignment));
                    FillBytes(content, out, shape.size);
                    writerChecksum.Add(out, shape.size);
                }
                sent += shape.size;
                // Submitting in groups of 8 while the reader releases in groups of 4 keeps the two
                // positions from moving in step. Eight inline items with their size words take at
                // most 16416 bytes before alignment, well within the ring of 65536.
                if ((++itemCount & 7) == 0)
                    buffer.WriteSubmitData();
            }
            // No item can be mistaken for this mark, since the largest size is 39999.
            buffer.WriteValueType<UInt32>(0xFFFFFFFFu); // end of stream
            buffer.WriteSubmitData();
        });

    Checksum readerChecksum;
    XorShift shapes(kSeed), content(kSeed * 3);
    std::vector<char> expected(40000), block(40000);
    UInt64 received = 0, items = 0, mismatches = 0;
    for (;;)
    {
        const UInt32 size = buffer.ReadValueType<UInt32>();
        if (size == 0xFFFFFFFFu)
            break;
        const ItemShape shape = NextShape(shapes);
        if (size != shape.size)
        {
            ++mismatches;
            // Once the sizes differ, every later read would use wrong sizes and alignments, so
            // nothing after this point could be compared.
            break;
        }
        FillBytes(content, expected.data(), shape.size);
        const char* bytes;
        if (shape.streamed)
        {
            buffer.ReadStreamingData(block.data(), shape.size, shape.alignment, 4096);
            bytes = block.data();
        }
        else
            bytes = static_cast<const char*>(buffer.GetReadDataPointer(shape.size, shape.alignment));
        mismatches += memcmp(bytes, expected.data(), shape.size) != 0;
        // An inline item is still lying in the ring here, so it has to be compared and summed
        // before the release below lets the writer overwrite it.
        readerChecksum.Add(bytes, shape.size);
        received += shape.size;
        if ((++items & 3) == 0)
            buffer.ReadReleaseData();
    }
    // Covers the items since the last group of 4 and the end mark.
    buffer.ReadReleaseData();
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    // The producer stops after the item that reaches the total, so the last one usually carries it
    // past the mark.
    EXPECT_GE(received, kTotalBytes);
    EXPECT_EQ(items, itemCount);
    EXPECT_EQ(readerChecksum.value, writerChecksum.value);
}

TEST(ThreadedStreamBuffer, DestroyReturnsToTheEmptyState)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256);
    EXPECT_NE(buffer.GetBuffer(), nullptr);
    // An inline item may take up to half the ring: 128 of 256 bytes.
    EXPECT_EQ(buffer.GetMaxNonStreamSize(), 128u);
    EXPECT_EQ(buffer.ClampToBufferSize(-5), 0);
    EXPECT_EQ(buffer.ClampToBufferSize(100), 100);
    buffer.Destroy();
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(AllocatedSize(buffer), 0);
    EXPECT_FALSE(buffer.HasDataToRead());
    // Usable again.
    buffer.Create(ThreadedStreamBuffer::kModeThreaded, 32);
    buffer.WriteValueType<UInt32>(5);
    buffer.WriteSubmitData();
    EXPECT_EQ(buffer.ReadValueType<UInt32>(), 5u);
}

TEST(ThreadedStreamBuffer, AGrowableBufferThatCannotGrowDropsWritesAndSaysSo)
{
    ScopedErrorRecorder errors;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0);
    buffer.WriteValueType<UInt32>(0xAAAAAAAAu);
    buffer.WriteValueType<UInt32>(0xBBBBBBBBu);
    // A request of 2 GiB is refused with a null pointer, so a caller has to check the result
    // before copying.
    EXPECT_EQ(buffer.GetWriteDataPointer(0x80000000u, 4), nullptr);
    EXPECT_TRUE(buffer.HasWriteFailed());
    EXPECT_EQ(ScopedErrorRecorder::Errors().size(), 1u);
    // Later writes are dropped too, however small; what was written stays.
    EXPECT_EQ(buffer.GetWriteDataPointer(4, 4), nullptr);
    // This call returns nothing that tells of the drop; HasWriteFailed is how a caller finds out.
    buffer.WriteValueType<UInt32>(0xCCCCCCCCu);
    // Two words of 4 bytes: none of the failed writes moved the position.
    EXPECT_EQ(buffer.GetCurrentSize(), 8u);
    EXPECT_EQ(WordAt(buffer, 4), 0xBBBBBBBBu);

    // The reset clears the failure along with the content, so the next value lands at offset 0.
    buffer.ResetGrowable();
    EXPECT_FALSE(buffer.HasWriteFailed());
    buffer.WriteValueType<UInt32>(0xDDDDDDDDu);
    EXPECT_EQ(buffer.GetCurrentSize(), 4u);
    EXPECT_EQ(WordAt(buffer, 0), 0xDDDDDDDDu);
}

namespace
{
std::atomic<int> s_WriterWaits{0};
std::atomic<int> s_WriterWakes{0};
// Called with true when the writer starts to wait and with false when it goes on, so the two
// counts must agree in the end. It gets no user data, hence the counters at file scope, which the
// test sets back to zero.
void CountWriterWaits(bool waiting)
{
    (waiting ? s_WriterWaits : s_WriterWakes).fetch_add(1);
}
} // namespace

TEST(ThreadedStreamBuffer, EachSideAddsUpItsSleepsAndTheWriterReportsThem)
{
    // Holds 16 values of 4 bytes, while 64 are sent, so the writer cannot finish without the
    // reader releasing room.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64);
    buffer.SetWriterWaitCallback(CountWriterWaits);
    s_WriterWaits = 0;
    s_WriterWakes = 0;
    std::thread reader(
        [&]
        {
            // Waits for the first value, then lets the writer wait for room.
            EXPECT_EQ(buffer.ReadValueType<UInt32>(), 0u);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            for (UInt32 i = 1; i < 64; ++i)
            {
                EXPECT_EQ(buffer.ReadValueType<UInt32>(), i);
                buffer.ReadReleaseData();
            }
        });
    // Gives the reader time to run out of spinning and sleep before the first value comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (UInt32 i = 0; i < 64; ++i)
        buffer.WriteValueType<UInt32>(i);
    // The only explicit submit follows the loop, although the ring fills long before. The test
    // thus also relies on the writer publishing what it has when it must wait for room.
    buffer.WriteSubmitData();
    reader.join();
    EXPECT_GT(buffer.GetReaderWaitTime(), 0.0);
    EXPECT_GT(buffer.GetWriterWaitTime(), 0.0);
    EXPECT_GE(s_WriterWaits.load(), 1);
    EXPECT_EQ(s_WriterWaits.load(), s_WriterWakes.load());
    buffer.ResetWriterWaitTime();
    buffer.ResetReaderWaitTime();
    EXPECT_EQ(buffer.GetWriterWaitTime(), 0.0);
    EXPECT_EQ(buffer.GetReaderWaitTime(), 0.0);
}

// Two buffers carry a value back and forth, so that each side waits for the other on every round.
// The replies come after delays around the time a waiting side spins before it sleeps, so both
// the spinning and the sleeping path meet a publication that races the flag handshake. A lost
// wake-up hangs a round until the watchdog fails the test.
TEST(ThreadedStreamBuffer, RoundTripsThroughTwoBuffersNeverLoseAWakeUp)
{
    TestWatchdog watchdog(60);
    const UInt32 kRounds = 1500;
    ThreadedStreamBuffer there(ThreadedStreamBuffer::kModeThreaded, 256);
    ThreadedStreamBuffer back(ThreadedStreamBuffer::kModeThreaded, 256);
    auto delay = [](XorShift& random)
    {
        // A quarter of the draws give no delay. About 3 in 256 give 5 ms, which is some 18 of the
        // 1500 rounds on each side, and the rest give 0 to 399 microseconds.
        const UInt64 r = random.Next();
        if ((r & 3) == 0)
            return;
        // Now and then longer than any spin, also an instrumented one, so that both sides sleep.
        const auto length = (r & 0xFC) == 0xFC ? std::chrono::microseconds(5000)
                                               : std::chrono::microseconds((r >> 8) % 400);
        // Spins on the clock, because a sleep could last far longer than the few microseconds
        // asked for and miss the moment when the other side goes to sleep.
        const auto until = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < until)
        {
        }
    };
    std::thread echo(
        [&]
        {
            // A seed other than the main thread's, so that the delays of the two sides do not run
            // in parallel.
            XorShift random(7);
            for (UInt32 i = 0; i < kRounds; ++i)
            {
                const UInt32 value = there.ReadValueType<UInt32>();
                there.ReadReleaseData();
                delay(random);
                back.WriteValueType<UInt32>(value + 1);
                back.WriteSubmitData();
            }
        });
    XorShift random(11);
    UInt32 wrong = 0;
    for (UInt32 i = 0; i < kRounds; ++i)
    {
        there.WriteValueType<UInt32>(2 * i);
        there.WriteSubmitData();
        delay(random);
        // Round i sends 2i and must get 2i + 1 back, so a stale or repeated reply is noticed. Only
        // one value is under way at a time.
        wrong += back.ReadValueType<UInt32>() != 2 * i + 1;
        back.ReadReleaseData();
    }
    echo.join();
    EXPECT_EQ(wrong, 0u);
    // Shows that at least one reader really slept; otherwise the rounds would have tested only the
    // spinning path.
    EXPECT_GT(there.GetReaderWaitTime() + back.GetReaderWaitTime(), 0.0);
}
