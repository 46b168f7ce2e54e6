/*
 * Checks the byte layout that GfxDeviceClient writes into its command ring and into a recorded
 * display list. Each test hands Exchange two callbacks: one issues client calls on the test
 * thread, the other takes the bytes back out of the ring on a second thread. The reads have to
 * mirror the writes in order, size and alignment, since the stream is decoded purely by position.
 * Data shared by both callbacks lives in the test body, which outlasts the joined reader.
 */
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GfxDevice/threaded/ThreadedTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// A threaded client without a worker: the test's own reader thread takes the worker's place
// on the real 8 MiB ring.
class CommandStreamTest : public ::testing::Test
{
  protected:
    void SetUp() override { m_Client = ORVEX_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, true); }
    void TearDown() override { ORVEX_DELETE(m_Client, kMemGfxDevice); }

    // Stays the main queue during a recording too, when GetCommandQueue returns a different
    // buffer.
    ThreadedStreamBuffer& Ring() { return *m_Client->GetMainQueue(); }
    // Runs read on a thread of its own while write runs here.
    void Exchange(const std::function<void()>& write, const std::function<void(ThreadedStreamBuffer&)>& read)
    {
        Watchdog watchdog(60);
        // Started before write runs, because a test may send more than the ring holds and then
        // needs its space released along the way.
        std::thread reader([&] { read(Ring()); });
        write();
        // Publishes whatever write left unsubmitted, such as a bare marker at the end; without it
        // the reader could wait for those bytes and join would not return.
        Ring().WriteSubmitData();
        reader.join();
    }

    GfxDeviceClient* m_Client = nullptr;
    // Spans SetUp and TearDown as well, while the one in Exchange covers a single exchange.
    Watchdog m_Watchdog{120};
};

std::vector<UInt8> Pattern(size_t size)
{
    std::vector<UInt8> data(size);
    // i * 7 alone repeats every 256 bytes and would make all 4096-byte chunks equal. Adding i /
    // 4096 shifts each chunk by one, so byte 0 is 0 and byte 4096 is 1, and neighbouring chunks
    // that change places are noticed.
    for (size_t i = 0; i < size; ++i)
        data[i] = (UInt8)(i * 7 + i / 4096);
    return data;
}

TEST_F(CommandStreamTest, AClearThatWouldPassTheRingsEndWrapsToTheStart)
{
    // After the filler 20 bytes remain; the id takes 4 and leaves 16, too few for the record.
    const UInt32 filler = kGfxCommandRingSize - 20; // the id fits, the 28-byte record does not
    const void* start = Ring().GetBuffer();
    Exchange(
        [&]
        {
            Ring().GetWriteDataPointer(filler, 4);
            m_Client->Clear(1, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), 1.0f, 3);
        },
        [&](ThreadedStreamBuffer& ring)
        {
            ring.GetReadDataPointer(filler, 4);
            // Gives back the filler's bytes, which include the start of the ring where the record
            // must go.
            ring.ReadReleaseData();
            EXPECT_EQ(ring.ReadValueType<UInt32>(4), (UInt32)kGfxCmd_Clear);
            const void* record = ring.GetReadDataPointer(sizeof(GfxCmdClear), 4);
            EXPECT_EQ(record, start);
            GfxCmdClear clear;
            memcpy(&clear, record, sizeof(clear));
            EXPECT_EQ(clear.flags, 1u);
            EXPECT_EQ(clear.color[1], 0.25f);
            EXPECT_EQ(clear.stencil, 3);
            ring.ReadReleaseData();
        });
}

TEST_F(CommandStreamTest, DataBlocksTakeTheFormTheirSizeAsks)
{
    const std::vector<UInt8> big = Pattern(5242880);
    const std::vector<UInt8> half = Pattern(4194304);
    const UInt8 six[6] = {1, 2, 3, 4, 5, 6};
    const UInt32 marker = 0xC0FFEEu;
    Exchange(
        [&]
        {
            m_Client->WriteBufferData(big.data(), (int)big.size(), false);
            m_Client->WriteBufferData(half.data(), (int)half.size(), false);
            m_Client->WriteBufferData(six, 6, false);
            Ring().WriteValueType(marker, 4);
            m_Client->WriteBufferData(big.data(), (int)big.size(), true);
            Ring().WriteValueType(marker, 4);
        },
        [&](ThreadedStreamBuffer& ring)
        {
            // Above half the ring: a length, then 4096-byte chunks each closed by 1234.
            EXPECT_EQ(ring.ReadValueType<UInt32>(4), 5242880u);
            int chunks = 0;
            bool same = true;
            for (size_t done = 0; done < big.size(); done += 4096, ++chunks)
            {
                same = same && memcmp(ring.GetReadDataPointer(4096, 4), big.data() + done, 4096) == 0;
                EXPECT_EQ(ring.ReadValueType<UInt32>(4), 1234u);
                // Releasing chunk by chunk frees the front of the ring for the next block. Length,
                // chunks and closing words end at 5248004, leaving 3140604 bytes, so the
                // 4194304-byte block has to start over at offset 0.
                ring.ReadReleaseData();
            }
            EXPECT_EQ(chunks, 1280);
            EXPECT_TRUE(same);
            // Half the ring exactly: one inline unit.
            EXPECT_EQ(memcmp(ring.GetReadDataPointer((UInt32)half.size(), 4), half.data(), half.size()), 0);
            ring.ReadReleaseData();
            // Six bytes take eight.
            const UInt8* block = static_cast<const UInt8*>(ring.GetReadDataPointer(6, 4));
            const UInt8* next = static_cast<const UInt8*>(ring.GetReadDataPointer(4, 4));
            EXPECT_EQ(next - block, 8);
            EXPECT_EQ(memcmp(block, six, 6), 0);
            // By pointer: one pointer unit, whatever the size.
            const UInt8* before = static_cast<const UInt8*>(ring.GetReadDataPointer(sizeof(void*), 4));
            const void* pointer;
            // Copied out because the unit is only 4-aligned: it follows 4194304 + 8 + 4 bytes, an
            // offset of 4194316, which is no multiple of 8.
            memcpy(&pointer, before, sizeof(pointer));
            EXPECT_EQ(pointer, big.data());
            EXPECT_EQ(ring.ReadValueType<UInt32>(4), marker);
            ring.ReadReleaseData();
        });
}

TEST_F(CommandStreamTest, InsideARecordingLargeBlocksStayInlineAndTheListEndsWithItsEndCommand)
{
    const std::vector<UInt8> big = Pattern(5242880);
    GfxDisplayList* list = nullptr;
    Exchange(
        [&]
        {
            ASSERT_TRUE(m_Client->BeginRecording());
            ThreadedStreamBuffer& recording = *m_Client->GetCommandQueue();
            ASSERT_NE(&recording, &Ring());
            m_Client->WriteBufferData(big.data(), (int)big.size(), false);
            // The exact size shows that neither a length nor chunk words were added.
            EXPECT_EQ(recording.GetCurrentSize(), 5242880u);
            EXPECT_EQ(memcmp(recording.GetBuffer(), big.data(), big.size()), 0);
            EXPECT_TRUE(m_Client->EndRecording(&list, OpaqueRecord<Glintwork::ShaderPassContext>()));
            EXPECT_EQ(m_Client->GetCommandQueue(), &Ring());
        },
        [&](ThreadedStreamBuffer& ring)
        {
            // The new list is called at once: its id and pointer, and no patch values.
            EXPECT_EQ(ring.ReadValueType<UInt32>(4), (UInt32)kGfxCmd_DisplayListCall);
            // Taken from the stream rather than from list, which the writing thread sets.
            ThreadedDisplayList* called = ring.ReadValueType<ThreadedDisplayList*>(4);
            ring.ReadReleaseData();
            ASSERT_NE(called, nullptr);
            EXPECT_EQ(called->GetCommandSize(), 5242880u + 4u);
            UInt32 last;
            memcpy(&last, called->GetCommandData() + 5242880, 4);
            EXPECT_EQ(last, (UInt32)kGfxCmd_DisplayListEnd);
            called->Release(); // as the worker does at the list's end
        });
    // A failed ASSERT inside a callback leaves only that callback, so list is checked again here.
    ASSERT_NE(list, nullptr);
    // The reader has been joined, so its Release is already counted and the one reference left is
    // the caller's.
    EXPECT_EQ(list->GetRefCount(), 1);
    list->Release();
}
} // namespace
