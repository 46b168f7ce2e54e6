/*
 * Runs ComputeBuffer against a test device that records each call as text, so the tests can
 * compare exactly what reaches the device and in which order. They follow a buffer through
 * creation, data transfers, counter copies, and the unload and reload of all buffers. Most of them
 * clear the recorded calls just before the step they check, so only that step's calls are
 * compared.
 */
#include "Runtime/Shaders/ComputeBuffer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/Runtime/Shaders/ComputeTestDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The device is handed over through SetGfxDevice and destroyed by DestroyGfxDevice, so m_Device
// must not be deleted here. Buffers are locals of the tests and die before TearDown, while there
// is still a device for their destructors to call.
class ComputeBufferTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_Device = ORVEX_NEW(ComputeTestDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
    }
    void TearDown() override { DestroyGfxDevice(); }

    // Reads the ID at the time of the call. An unloaded buffer has ID 0, so the text for a live
    // buffer has to be made before it is unloaded.
    std::string Id(const ComputeBuffer& buffer) const { return std::to_string(buffer.GetBufferHandle().m_ID); }

    ComputeTestDevice* m_Device = nullptr;
};

TEST_F(ComputeBufferTest, LifetimeCreatesAndDestroysTheDeviceBufferWithItsID)
{
    // Kept outside the block, because the ID is needed after the buffer is gone.
    UInt32 id;
    {
        ComputeBuffer buffer(4, 16, 3);
        id = buffer.GetBufferHandle().m_ID;
        EXPECT_NE(0u, id);
        EXPECT_EQ(4u, buffer.GetElementCount());
        EXPECT_EQ(16u, buffer.GetElementStride());
        EXPECT_EQ(std::vector<std::string>{"CreateComputeBuffer(" + std::to_string(id) + ",4,16,3)"},
                  m_Device->calls);
        // Drops the create call, so what is left after the block comes from the destructor alone.
        m_Device->calls.clear();
    }
    const std::string ids = std::to_string(id);
    // The device buffer is destroyed first and its ID is given back after that.
    EXPECT_EQ((std::vector<std::string>{"DestroyComputeBuffer(" + ids + ")", "FreeComputeBufferID(" + ids + ")"}),
              m_Device->calls);

    // Destroyed while unloaded: the device is called with ID 0, which it ignores.
    {
        ComputeBuffer buffer(1, 4, 0);
        buffer.UnloadFromGfxDevice();
        m_Device->calls.clear();
    }
    EXPECT_EQ((std::vector<std::string>{"DestroyComputeBuffer(0)", "FreeComputeBufferID(0)"}), m_Device->calls);
}

TEST_F(ComputeBufferTest, TransfersMoveWholeElementsWithinTheBuffer)
{
    ComputeBuffer buffer(4, 16, 0);
    ComputeBuffer flat(4, 0, 0);
    // As long as the largest request, so even a transfer that was not clamped would stay inside
    // this memory.
    std::vector<UInt8> bytes(100, 7);
    // The first buffer holds 4 * 16 = 64 bytes. 40 is cut to two whole elements, 32; 100 is
    // clamped to 64; 15 is less than one element and gives 0, yet the device is still called. Only
    // a request for 0 bytes makes no call. A stride of 0 gives 0 bytes and must not lead to a
    // division by zero.
    const struct
    {
        ComputeBuffer* buffer;
        unsigned long byteCount;
        const char* expected; // null: no device call
    } cases[] = {
        {&buffer, 40, "32"},  {&buffer, 100, "64"}, {&buffer, 64, "64"}, {&buffer, 15, "0"},
        {&buffer, 0, nullptr}, {&flat, 40, "0"},
    };
    for (const auto& c : cases)
    {
        // SetData and GetData follow the same size rules, so each case runs through both.
        for (int get = 0; get < 2; ++get)
        {
            m_Device->calls.clear();
            if (get)
                c.buffer->GetData(bytes.data(), c.byteCount);
            else
                c.buffer->SetData(bytes.data(), c.byteCount);
            std::vector<std::string> expected;
            if (c.expected != nullptr)
                expected.push_back(std::string(get ? "GetComputeBufferData(" : "SetComputeBufferData(") +
                                   Id(*c.buffer) + "," + c.expected + ")");
            EXPECT_EQ(expected, m_Device->calls) << c.byteCount;
        }
    }
    m_Device->calls.clear();
    buffer.SetData(nullptr, 16);
    buffer.GetData(nullptr, 16);
    EXPECT_TRUE(m_Device->calls.empty());
}

TEST_F(ComputeBufferTest, CountsAndStridesBeyond32BitsAreRefusedAndTheClampDoesNotWrap)
{
    // 2^16 elements of 2^16 bytes: a 32-bit product would be 0.
    ComputeBuffer big(0x10000, 0x10000, 0);
    std::vector<UInt8> bytes(64);
    m_Device->calls.clear();
    // 48 bytes are less than one element of 65536, so they round down to 0.
    big.SetData(bytes.data(), 48);
    EXPECT_EQ(std::vector<std::string>{"SetComputeBufferData(" + Id(big) + ",0)"}, m_Device->calls);

    ComputeBuffer huge(0x100000000ul, 4, 0);
    // 2^32 does not fit in 32 bits. The stride of 4 reads as 0 too, so the buffer is refused as a
    // whole and not just its count.
    EXPECT_EQ(0u, huge.GetElementCount());
    EXPECT_EQ(0u, huge.GetElementStride());
}

TEST_F(ComputeBufferTest, CopyCountNeedsACounterSourceAndTwoDeviceBuffers)
{
    // Either of the bits 2 and 4 is enough for a copy: 2, 4, 6 and 3 have one, while 0, 1 and 8
    // have none.
    for (unsigned flags : {0u, 1u, 8u, 2u, 4u, 6u, 3u})
    {
        ComputeBuffer source(4, 4, flags);
        ComputeBuffer destination(4, 4, 0);
        m_Device->calls.clear();
        ComputeBuffer::CopyCount(&source, &destination, 12);
        // The two calls with a null buffer must add nothing, so at most one call is expected in
        // all.
        ComputeBuffer::CopyCount(nullptr, &destination, 12);
        ComputeBuffer::CopyCount(&source, nullptr, 12);
        std::vector<std::string> expected;
        if (flags & 6u)
            expected.push_back("CopyComputeBufferCount(" + Id(source) + "," + Id(destination) + ",12)");
        EXPECT_EQ(expected, m_Device->calls) << flags;
        // With the destination unloaded, even a source with a counter makes no call.
        destination.UnloadFromGfxDevice();
        m_Device->calls.clear();
        ComputeBuffer::CopyCount(&source, &destination, 12);
        EXPECT_TRUE(m_Device->calls.empty());
    }
}

TEST_F(ComputeBufferTest, UnloadAndReloadAllWalkTheBuffersInCreationOrderWithoutTheirContents)
{
    std::unique_ptr<ComputeBuffer> a(new ComputeBuffer(2, 4, 2));
    std::unique_ptr<ComputeBuffer> b(new ComputeBuffer(3, 8, 0));
    std::unique_ptr<ComputeBuffer> c(new ComputeBuffer(1, 16, 4));
    // Removes the middle buffer, so the walks below also show that a destroyed buffer has left the
    // list and the order of the others holds.
    b.reset();
    // Read now, because unloading clears the handles.
    const UInt32 oldA = a->GetBufferHandle().m_ID, oldC = c->GetBufferHandle().m_ID;
    const UInt8 written[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    a->SetData(written, sizeof(written));

    m_Device->calls.clear();
    ComputeBuffer::UnloadAllFromGfxDevice();
    EXPECT_EQ((std::vector<std::string>{"DestroyComputeBuffer(" + std::to_string(oldA) + ")",
                                        "FreeComputeBufferID(" + std::to_string(oldA) + ")",
                                        "DestroyComputeBuffer(" + std::to_string(oldC) + ")",
                                        "FreeComputeBufferID(" + std::to_string(oldC) + ")"}),
              m_Device->calls);
    EXPECT_FALSE(a->GetBufferHandle().IsValid());
    UInt8 read[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    m_Device->calls.clear();
    // Without a device buffer the read returns early and leaves the caller's memory alone, so the
    // 9s stay.
    a->GetData(read, sizeof(read));
    a->SetData(written, sizeof(written));
    ComputeBuffer::CopyCount(a.get(), c.get(), 0);
    EXPECT_TRUE(m_Device->calls.empty());
    EXPECT_EQ(9, read[0]);

    ComputeBuffer::ReloadAllToGfxDevice();
    const UInt32 newA = a->GetBufferHandle().m_ID, newC = c->GetBufferHandle().m_ID;
    EXPECT_NE(oldA, newA);
    EXPECT_NE(oldC, newC);
    // IDs rise as they are handed out, so a smaller one for a shows that it was recreated before
    // c.
    EXPECT_LT(newA, newC);
    EXPECT_EQ((std::vector<std::string>{"CreateComputeBuffer(" + std::to_string(newA) + ",2,4,2)",
                                        "CreateComputeBuffer(" + std::to_string(newC) + ",1,16,4)"}),
              m_Device->calls);
    // Count, stride and flags survive; the contents do not.
    EXPECT_EQ(2u, a->GetElementCount());
    EXPECT_EQ(4u, a->GetElementStride());
    EXPECT_EQ(2u, a->GetTypeFlags());
    a->GetData(read, sizeof(read));
    // The first byte was 1 before the unload. 0 shows that the reload made a new buffer and did
    // not write the old data back.
    EXPECT_EQ(0, read[0]);
}
} // namespace
