// The peer's settings, its statistics and the Huffman compression of every message.
#include "PeerTestSupport.h"

#include "RakNet/Sources/RakNetStatistics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace RakNet;

namespace
{
// Weights that favour lower-case text, so that a sentence compresses.
void TextFrequencies(unsigned int table[256])
{
    // Each byte value keeps a weight of at least 1, so bytes outside the favoured text can still
    // be encoded, though with longer codes than letters at 1000 or the space at 2000.
    for (int i = 0; i < 256; ++i)
        table[i] = 1;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = 1000;
    table[' '] = 2000;
}
} // namespace

TEST(PeerSettingsTests, SettingsAreStoredAndLocalAddressesAnswer)
{
    RakPeer peer;
    peer.SetMaximumIncomingConnections(3);
    EXPECT_EQ(peer.GetMaximumIncomingConnections(), 3);
    peer.SetSplitMessageProgressInterval(7);
    EXPECT_EQ(peer.GetSplitMessageProgressInterval(), 7);
    EXPECT_FALSE(peer.IsNetworkSimulatorActive());
    EXPECT_TRUE(peer.IsLocalIP("127.0.0.1"));
    EXPECT_FALSE(peer.IsLocalIP(nullptr));
    EXPECT_FALSE(peer.IsLocalIP(""));
    // An address from a block reserved for documentation, which no real interface should have.
    EXPECT_FALSE(peer.IsLocalIP("192.0.2.77"));
    const unsigned n = peer.GetNumberOfAddresses();
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(peer.IsLocalIP(peer.GetLocalIP(0)));
    EXPECT_EQ(peer.GetLocalIP(10), nullptr);

    // Settings survive a start and a stop; the start lowers the incoming limit to the slots.
    ASSERT_TRUE(PeerTest::Start(peer, 2));
    // Startup was given 2 connection slots, so the limit of 3 set above is lowered to 2.
    EXPECT_EQ(peer.GetMaximumIncomingConnections(), 2);
    EXPECT_EQ(peer.GetSplitMessageProgressInterval(), 7);
    peer.Shutdown(0);
    EXPECT_EQ(peer.GetSplitMessageProgressInterval(), 7);
}

TEST(PeerSettingsTests, CompressionRoundTripsAndIsFixedWhileRunning)
{
    unsigned int table[256];
    TextFrequencies(table);
    RakPeer client, server;
    // Both peers build both directions from the same table. The Huffman codes follow from the
    // weights, so differing tables would make one side decode the other's bytes wrongly.
    for (RakPeer* p : {&client, &server})
    {
        ASSERT_TRUE(p->GenerateCompressionLayer(table, true));
        ASSERT_TRUE(p->GenerateCompressionLayer(table, false));
    }
    client.SetCompileFrequencyTable(true);
    ASSERT_TRUE(PeerTest::Start(server, 2));
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(PeerTest::Start(client, 1));
    // Before any traffic the ratios are 0, not the result of a division by zero.
    EXPECT_EQ(client.GetCompressionRatio(), 0.0f);
    EXPECT_EQ(server.GetDecompressionRatio(), 0.0f);
    unsigned int dummy[256];
    // While the peer runs, its compression layers can be neither replaced nor removed, and the
    // frequency table cannot be read.
    EXPECT_FALSE(client.GenerateCompressionLayer(table, true));
    EXPECT_FALSE(client.DeleteCompressionLayer(true));
    EXPECT_FALSE(client.GetOutgoingFrequencyTable(dummy));
    ASSERT_TRUE(PeerTest::Connect(client, server));

    std::string text(1, (char)ID_USER_PACKET_ENUM);
    text += "the quick brown fox jumps over the lazy dog and the cat sat on the mat";
    // Enough text that it outweighs the binary handshake, which these weights lengthen.
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_NE(client.Send(text.data(), (int)text.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                              AddressOrGUID(server.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0)), false),
                  0u);
        Packet* p = PeerTest::WaitFor(server, ID_USER_PACKET_ENUM);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string((const char*)p->data, p->length), text);
        // Huffman output seldom ends on a byte boundary, so the exact bit length shows that no
        // padding bits were taken for data.
        EXPECT_EQ(p->bitSize, text.size() * 8);
        server.DeallocatePacket(p);
    }
    const float ratio = client.GetCompressionRatio();
    EXPECT_GT(ratio, 0.0f);
    // Below 1 means that fewer bytes left than were handed in; the server's ratio is the reverse
    // view and so lies above 1.
    EXPECT_LT(ratio, 1.0f);
    EXPECT_GT(server.GetDecompressionRatio(), 1.0f);

    client.Shutdown(0);
    unsigned int counted[256];
    ASSERT_TRUE(client.GetOutgoingFrequencyTable(counted));
    // The sentence holds one 'q' and is sent 100 times, so the count is at least 100; other
    // traffic may add more.
    EXPECT_GE(counted[(unsigned char)'q'], 100u);
    EXPECT_TRUE(client.DeleteCompressionLayer(false));
    // Zeroed by the next start.
    ASSERT_TRUE(PeerTest::Start(client, 1));
    EXPECT_EQ(client.GetCompressionRatio(), 0.0f);
    client.Shutdown(0);
    ASSERT_TRUE(client.GetOutgoingFrequencyTable(counted));
    EXPECT_EQ(counted[(unsigned char)'q'], 0u);
}

TEST(PeerSettingsTests, StatisticsPerConnectionAndSummed)
{
    RakPeer server, a, b;
    RakNetStatistics record;
    // A peer that has not started answers with null or false instead of failing.
    EXPECT_EQ(server.GetStatistics(SystemAddress("127.0.0.1", 1), &record), nullptr);
    EXPECT_FALSE(server.GetStatistics(0, &record));
    ASSERT_TRUE(PeerTest::Start(server, 2));
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(PeerTest::Start(a, 1));
    ASSERT_TRUE(PeerTest::Start(b, 1));
    ASSERT_TRUE(PeerTest::Connect(a, server));
    ASSERT_TRUE(PeerTest::Connect(b, server));
    // Two connections have the indexes 0 and 1, so 2 is out of range. The form that takes an index
    // also refuses a null record.
    EXPECT_FALSE(server.GetStatistics(2, &record));
    EXPECT_FALSE(server.GetStatistics(0, nullptr));

    // Traffic settles once the first pings are measured; three tries cover a late one.
    bool matched = false;
    for (int attempt = 0; attempt < 3 && !matched; ++attempt)
    {
        RakSleep(300);
        RakNetStatistics first, second;
        ASSERT_TRUE(server.GetStatistics(0, &first));
        ASSERT_TRUE(server.GetStatistics(1, &second));
        RakNetStatistics* sum = server.GetStatistics(UNASSIGNED_SYSTEM_ADDRESS, nullptr);
        // Without a record to fill, the sum goes into one shared static object, which the next
        // such call may overwrite.
        ASSERT_EQ(sum, &RakPeer::staticStatistics);
        matched = true;
        // The three readings are taken one after another, so a datagram arriving between them
        // makes the totals differ; that counts as a failed try, not a failed test.
        for (int m = 0; m < RNS_PER_SECOND_METRICS_COUNT; ++m)
            matched = matched && sum->runningTotal[m] == first.runningTotal[m] + second.runningTotal[m];
        if (matched)
        {
            // Start time and total packet loss are not summed: they are those of the first
            // connection.
            EXPECT_EQ(sum->connectionStartTime, first.connectionStartTime);
            EXPECT_NE(first.connectionStartTime, second.connectionStartTime);
            EXPECT_GT(first.runningTotal[ACTUAL_BYTES_RECEIVED], 0u);
            EXPECT_EQ(sum->packetlossTotal, first.packetlossTotal);
        }
    }
    EXPECT_TRUE(matched);

    // Asked from the user's callback on the update thread, the answer comes at once.
    static std::atomic<int> answered;
    answered = 0;
    server.SetUserUpdateThread(
        [](RakPeerInterface* peer, void*) {
            RakNetStatistics r;
            // 0 means not asked yet, 1 a successful answer and 2 a refusal. The callback runs
            // repeatedly, and this check makes it ask just once.
            if (answered == 0)
                answered = peer->GetStatistics(1, &r) ? 1 : 2;
        },
        nullptr);
    // Waits at most about 200 times 5 ms, one second, so a callback that never answers fails the
    // check below instead of hanging the test.
    for (int i = 0; i < 200 && answered == 0; ++i)
        RakSleep(5);
    server.SetUserUpdateThread(nullptr, nullptr);
    EXPECT_EQ(answered, 1);

    RakNetStatistics byAddress;
    // On the loopback address the port that a bound is also the one the server sees, so it
    // identifies a's connection. When a record is supplied, the same pointer comes back.
    const SystemAddress aAddress = a.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0);
    ASSERT_EQ(server.GetStatistics(SystemAddress("127.0.0.1", aAddress.port), &byAddress), &byAddress);
    EXPECT_GT(byAddress.runningTotal[ACTUAL_BYTES_SENT], 0u);
}
