#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
NetworkViewID Scene(uint32_t number, uint32_t prefix)
{
    NetworkViewID id;
    id.SetSceneID(number);
    id.ReplaceLevelPrefix(prefix);
    return id;
}

NetworkViewID Allocated(uint32_t number)
{
    NetworkViewID id;
    id.SetAllocatedID(number);
    return id;
}

// The stream's first bits as a big-endian number.
uint32_t LeadingBits(const RakNet::BitStream& stream)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < stream.GetNumberOfBytesUsed(); ++i)
        value = (value << 8) | stream.GetData()[i];
    return value;
}

std::vector<std::string> s_ViewIDLog;
void CaptureViewIDLog(const std::string& message, const std::string&, int)
{
    s_ViewIDLog.push_back(message);
}
} // namespace

TEST(NetworkViewIDTests, WritesEachFormAndReadsItBack)
{
    struct Case
    {
        NetworkViewID id;
        unsigned bits; // the form's length
        uint32_t code; // its bits, first bit highest
    };
    const Case cases[] = {
        {Scene(1023, 15), 16, 0x3FFF},
        {Scene(700, 3), 16, 0x0EF2},
        {Allocated(1), 16, 0x4040},
        {NetworkViewID(), 16, 0x4000},
        {Allocated(16383), 16, 0x7FFF},
        {Allocated(16384), 32, 0xA0080000},
        {Scene(1024, 0), 32, 0x80000004},
        {Scene(5, 16), 32, 0x82000140},
        {Scene(16383, 32767), 32, 0x9FFFFFFF},
        {Allocated(536870911), 32, 0xBFFFFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString());
        RakNet::BitStream stream;
        ASSERT_TRUE(c.id.Write(stream));
        EXPECT_EQ(c.bits, stream.GetNumberOfBitsUsed());
        EXPECT_EQ(c.code, LeadingBits(stream));
        NetworkViewID read = Scene(9, 9);
        EXPECT_TRUE(read.Read(stream));
        EXPECT_EQ(c.id, read);
        EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    }
}

TEST(NetworkViewIDTests, IDsWithoutAWireFormAreRefusedAndLogged)
{
    RegisterLogCallback(CaptureViewIDLog, true);
    s_ViewIDLog.clear();
    for (const NetworkViewID& id : {Scene(1, 40000), Scene(16384, 0), Allocated(536870912)})
    {
        RakNet::BitStream stream;
        EXPECT_FALSE(id.Write(stream));
        EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());
    }
    RegisterLogCallback(nullptr, true);
    ASSERT_EQ(3u, s_ViewIDLog.size());
    EXPECT_NE(std::string::npos, s_ViewIDLog[0].find("SceneID: 1 Level Prefix: 40000"));
}

TEST(NetworkViewIDTests, ShortStreamsFailWithTheEmptyID)
{
    // 15 bits of a 16-bit form.
    RakNet::BitStream shortForm;
    Scene(3, 1).Write(shortForm);
    shortForm.SetWriteOffset(15);
    NetworkViewID id = Scene(3, 1);
    EXPECT_FALSE(id.Read(shortForm));
    EXPECT_TRUE(id.IsNone());

    // A long form with 29 bits after its two length bits.
    RakNet::BitStream longForm;
    Allocated(20000).Write(longForm);
    longForm.SetWriteOffset(31);
    id = Scene(3, 1);
    EXPECT_FALSE(id.Read(longForm));
    EXPECT_TRUE(id.IsNone());
}

TEST(NetworkViewIDTests, ReservedFormConsumesOnlyItsHeader)
{
    struct Case
    {
        bool typeBit;       // 1 allocated, 0 scene
        unsigned following; // bits after the two length bits
        bool succeeds;
    };
    const Case cases[] = {{true, 62, true}, {false, 62, true}, {true, 61, false}};
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        stream.Write1();
        stream.Write1();
        stream.Write(c.typeBit);
        for (unsigned i = 1; i < c.following; ++i)
            stream.Write1();
        NetworkViewID id = Scene(3, 1);
        EXPECT_EQ(c.succeeds, id.Read(stream));
        if (c.succeeds)
        {
            EXPECT_EQ(0u, id.GetIDNumber());
            EXPECT_EQ(0u, id.GetLevelPrefix());
            EXPECT_EQ(c.typeBit ? 0u : 1u, id.GetType());
            EXPECT_EQ(3u, stream.GetReadOffset());
        }
        else
            EXPECT_TRUE(id.IsNone());
    }
}

TEST(NetworkViewIDTests, TextAndOrder)
{
    EXPECT_EQ("SceneID: 7 Level Prefix: 3", Scene(7, 3).ToString());
    EXPECT_EQ("AllocatedID: 9", Allocated(9).ToString());
    // Number first, then prefix, then type.
    EXPECT_LT(Scene(1, 9), Allocated(2));
    EXPECT_LT(Scene(2, 1), Scene(2, 3));
    EXPECT_LT(Allocated(2), Scene(2, 0));
    EXPECT_NE(Allocated(2), Scene(2, 0));
}

TEST(NetworkViewIDTests, ServerBatchesHandOutConsecutiveNumbers)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, -1);
    EXPECT_TRUE(allocator.AllocateViewID().IsNone());
    allocator.FeedAvailableBatchOnServer(allocator.AllocateBatch(0));
    allocator.FeedAvailableBatchOnServer(allocator.AllocateBatch(0));
    for (uint32_t expected = 1; expected < 100; ++expected)
    {
        const NetworkViewID id = allocator.AllocateViewID();
        ASSERT_EQ(Allocated(expected), id);
        // Batch 0 leaves the list with its last number.
        if (expected == 49)
        {
            EXPECT_EQ(1u, allocator.GetAvailableBatches().size());
        }
    }
    EXPECT_TRUE(allocator.GetAvailableBatches().empty());
    EXPECT_TRUE(allocator.AllocateViewID().IsNone());
}

TEST(NetworkViewIDTests, BatchRequestsLiftTheFreeIDsToTheMinimum)
{
    struct Case
    {
        int freeIDs;   // in the free list
        int requested; // batches pending
        int expected;
    };
    const Case cases[] = {{0, 0, 2}, {30, 0, 2}, {100, 0, 0}, {30, 1, 1}, {0, 2, 0}, {99, 0, 1}};
    for (const Case& c : cases)
    {
        // Whole batches of 50 fed, the surplus handed out.
        NetworkViewIDAllocator allocator;
        allocator.Clear(50, 100, 0, -1);
        for (int i = 0; i < c.freeIDs; i += 50)
            allocator.FeedAvailableBatchOnServer(1 + i / 50);
        for (int i = c.freeIDs; i % 50 != 0; ++i)
            allocator.AllocateViewID();
        allocator.SetRequestedBatches(c.requested);
        EXPECT_EQ(c.expected, allocator.ShouldRequestMoreBatches()) << c.freeIDs << " free, " << c.requested;
    }
}

TEST(NetworkViewIDTests, OwnersOnServerAndClient)
{
    NetworkViewIDAllocator server;
    server.Clear(50, 100, 0, -1);
    server.AllocateBatch(0);
    server.AllocateBatch(3);
    EXPECT_EQ(3, server.FindOwner(Allocated(75)));
    EXPECT_EQ(0, server.FindOwner(Allocated(10)));
    EXPECT_EQ(-1, server.FindOwner(Allocated(120)));
    EXPECT_EQ(0, server.FindOwner(Scene(120, 2)));

    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 5);
    EXPECT_EQ(-1, client.FindOwner(Allocated(210)));
    client.FeedAvailableBatchOnClient(4);
    EXPECT_EQ(5, client.FindOwner(Allocated(210)));
    EXPECT_EQ(0, client.FindOwner(Allocated(60)));
    EXPECT_EQ(Allocated(200), client.AllocateViewID());
}
