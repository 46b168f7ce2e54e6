/*
 * Checks a ring of bytes that many threads write and one thread reads, first single-threaded for
 * its offsets, then under load. A writer reserves space, copies its bytes through the returned
 * handle in one or more pieces, and publishes with the last copy; the reader asks for the next
 * size and copies the payload out, which frees its space. A payload takes a four-byte length word
 * plus its bytes rounded up to four, and may straddle the buffer's end. A reservation that does
 * not fit returns null at once, so writers have to retry.
 */
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <cstring>
#include <vector>

TEST(MultiWriterSingleReaderAtomicCircularBuffer, PayloadsArePaddedAndNeverReachTheReadOffset)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    EXPECT_EQ(buffer.GetNextPayloadSize(), 0u);
    char out[64];
    EXPECT_FALSE(buffer.ReadNextPayload(out));

    // A 10-byte payload takes 16 bytes: the length word and 12.
    char* first = static_cast<char*>(buffer.ReserveSpaceForData(10));
    ASSERT_NE(first, nullptr);
    char* second = static_cast<char*>(buffer.ReserveSpaceForData(10));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second - first, 16);
    // Reserved only: nothing to read yet.
    EXPECT_EQ(buffer.GetNextPayloadSize(), 0u);

    // 28 more bytes end at 60; after that even an empty payload (4 bytes) would bring the
    // reserved offset round to the read offset 0.
    char* third = static_cast<char*>(buffer.ReserveSpaceForData(24));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third - first, 32);
    EXPECT_EQ(buffer.ReserveSpaceForData(0), nullptr); // 4 more would end exactly at the read offset
    // More than the whole buffer: this fails too, with null and not a wait.
    EXPECT_EQ(buffer.ReserveSpaceForData(100), nullptr);

    buffer.CopyDataAndMakeAvailableForRead(first, "0123456789", 0, 10);
    buffer.CopyDataToBuffer(second, "abcde", 0, 5);
    // The offset 5 counts within the payload, while the source pointer starts at the piece's own
    // first byte. This last piece publishes the payload.
    buffer.CopyDataAndMakeAvailableForRead(second, "fghij", 5, 5);
    buffer.CopyDataAndMakeAvailableForRead(third, "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 24);

    const char* expected[] = {"0123456789", "abcdefghij", "ABCDEFGHIJKLMNOPQRSTUVWX"};
    for (const char* text : expected)
    {
        const unsigned int length = (unsigned int)strlen(text);
        // The reader gets the requested length, 10, not the 12 bytes it occupies.
        ASSERT_EQ(buffer.GetNextPayloadSize(), length);
        ASSERT_TRUE(buffer.ReadNextPayload(out));
        EXPECT_EQ(memcmp(out, text, length), 0);
    }
    EXPECT_FALSE(buffer.ReadNextPayload(out));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, PayloadsWrapAtTheBufferEnd)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    char out[64];
    // Move the offsets to 48 so that the next payload straddles the end.
    void* filler = buffer.ReserveSpaceForData(44);
    ASSERT_NE(filler, nullptr);
    // Copying zero bytes still publishes the whole reservation; the 44 bytes read back are
    // unspecified and not checked.
    buffer.CopyDataAndMakeAvailableForRead(filler, nullptr, 0, 0);
    ASSERT_TRUE(buffer.ReadNextPayload(out));

    // The length word at 48, the bytes 52..63 then 0..7.
    char* handle = static_cast<char*>(buffer.ReserveSpaceForData(20));
    ASSERT_NE(handle, nullptr);
    // Twelve bytes fill 52 to 63 exactly, so the second piece, at payload offset 12, starts at
    // buffer offset 0.
    buffer.CopyDataToBuffer(handle, "0123456789ab", 0, 12);
    buffer.CopyDataAndMakeAvailableForRead(handle, "cdefghij", 12, 8);
    ASSERT_EQ(buffer.GetNextPayloadSize(), 20u);
    ASSERT_TRUE(buffer.ReadNextPayload(out));
    EXPECT_EQ(memcmp(out, "0123456789abcdefghij", 20), 0);

    // Writing from the wrapped part's start: a payload whose bytes begin at the buffer start.
    void* gap = buffer.ReserveSpaceForData(36); // 8 -> 48
    ASSERT_NE(gap, nullptr);
    buffer.CopyDataAndMakeAvailableForRead(gap, nullptr, 0, 0);
    ASSERT_TRUE(buffer.ReadNextPayload(out));
    void* filler2 = buffer.ReserveSpaceForData(8); // 48 -> 60
    ASSERT_NE(filler2, nullptr);
    buffer.CopyDataAndMakeAvailableForRead(filler2, nullptr, 0, 0);
    ASSERT_TRUE(buffer.ReadNextPayload(out));
    char* atEnd = static_cast<char*>(buffer.ReserveSpaceForData(4)); // length at 60, bytes at 0
    ASSERT_NE(atEnd, nullptr);
    buffer.CopyDataAndMakeAvailableForRead(atEnd, "wxyz", 0, 4);
    ASSERT_TRUE(buffer.ReadNextPayload(out));
    EXPECT_EQ(memcmp(out, "wxyz", 4), 0);
    EXPECT_EQ(buffer.GetNextPayloadSize(), 0u);
}

namespace
{
// Writers send (writer, sequence, pattern bytes) of varying lengths; one reader checks content
// and each writer's order.
struct BufferStress
{
    enum
    {
        kWriters = 4,
        kPayloadsPerWriter = 5000
    };
    // Small against the traffic, so that writers meet a full buffer and payloads wrap often: 20000
    // payloads of at least 12 bytes each make over 230 rounds.
    MultiWriterSingleReaderAtomicCircularBuffer buffer{1024};
};

// Passed to the thread by pointer, so it must live until the writer has been joined.
struct WriterArgs
{
    BufferStress* stress;
    unsigned int writer;
};

// Runs from 8 to 44: at least the two header words, and within the 64-byte arrays on both sides.
// The reader recomputes it from the sequence number. Steps of one byte go through every padding
// case.
unsigned int PayloadLength(unsigned int sequence)
{
    return 8 + sequence % 37;
}

void* WriterEntry(void* userData)
{
    WriterArgs* args = static_cast<WriterArgs*>(userData);
    unsigned char payload[64];
    for (unsigned int sequence = 0; sequence < BufferStress::kPayloadsPerWriter; ++sequence)
    {
        const unsigned int length = PayloadLength(sequence);
        memcpy(payload, &args->writer, 4);
        memcpy(payload + 4, &sequence, 4);
        // The pattern depends on the writer too, so mixed-up payloads show. It wraps at 256:
        // writer 2, sequence 300, byte 8 gives 310, stored as 54.
        for (unsigned int i = 8; i < length; ++i)
            payload[i] = (unsigned char)(sequence + i + args->writer);
        void* handle;
        // Null means full for now; yielding lets the reader free space. This ends only because the
        // test's own thread keeps reading.
        while ((handle = args->stress->buffer.ReserveSpaceForData(length)) == nullptr)
            sched_yield();
        // Two copies, as writers that fill a payload piece by piece do.
        args->stress->buffer.CopyDataToBuffer(handle, payload, 0, 8);
        // Needed even when nothing is left to copy: at sequence 0 or 37 the length is 8 and this
        // copies no bytes, but it is the call that publishes.
        args->stress->buffer.CopyDataAndMakeAvailableForRead(handle, payload + 8, 8, length - 8);
    }
    return nullptr;
}
} // namespace

TEST(MultiWriterSingleReaderAtomicCircularBuffer, ConcurrentWritersReachTheReaderIntactAndInOrder)
{
    BufferStress stress;
    Thread writers[BufferStress::kWriters];
    WriterArgs args[BufferStress::kWriters];
    for (unsigned int i = 0; i < BufferStress::kWriters; ++i)
    {
        args[i] = WriterArgs{&stress, i};
        writers[i].Run(WriterEntry, &args[i]);
    }

    // The sequence number expected next from each writer. Writers may interleave freely; order is
    // required within one writer.
    std::vector<unsigned int> next(BufferStress::kWriters, 0);
    int received = 0, bad = 0;
    unsigned char payload[64];
    while (received < BufferStress::kWriters * BufferStress::kPayloadsPerWriter)
    {
        const unsigned int length = stress.buffer.GetNextPayloadSize();
        // Zero can only mean that nothing is ready, since no writer sends fewer than 8 bytes.
        if (length == 0)
        {
            sched_yield();
            continue;
        }
        ASSERT_TRUE(stress.buffer.ReadNextPayload(payload));
        // Counted before the checks, so that a bad payload still brings the loop closer to its
        // end.
        ++received;
        unsigned int writer, sequence;
        memcpy(&writer, payload, 4);
        memcpy(&sequence, payload + 4, 4);
        // The writer number is tested first because it indexes next, and a corrupt one could lie
        // outside it.
        if (writer >= BufferStress::kWriters || sequence != next[writer] || length != PayloadLength(sequence))
        {
            ++bad;
            continue;
        }
        ++next[writer];
        for (unsigned int i = 8; i < length; ++i)
            bad += payload[i] != (unsigned char)(sequence + i + writer);
    }
    // Joined before stress and args, which the threads use, go out of scope.
    for (Thread& writer : writers)
        writer.WaitForExit(false);
    EXPECT_EQ(bad, 0);
    for (unsigned int count : next)
        EXPECT_EQ(count, unsigned(BufferStress::kPayloadsPerWriter));
    EXPECT_EQ(stress.buffer.GetNextPayloadSize(), 0u);
}
