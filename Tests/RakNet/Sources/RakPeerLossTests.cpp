#include "RakNet/Sources/RakPeer.h"

#include "RakNet/Sources/BitStream.h"
#include "Tests/RakNet/Sources/LossyRelay.h"
#include "Tests/RakNet/Sources/PeerTestSupport.h"

#include <gtest/gtest.h>

using namespace RakNet;
using namespace PeerTest;

namespace
{
const unsigned kMessageBytes = 100;

TEST(RakPeerLossTests, OrderedMessagesOnThreeChannelsArriveOnceInOrderThroughALossyRelay)
{
    RakPeer server, client;
    server.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(Start(server, 2));
    ASSERT_TRUE(Start(client, 2));
    TransportTest::LossyRelay relay;
    relay.Start(SystemAddress("127.0.0.1", PortOf(client)), SystemAddress("127.0.0.1", PortOf(server)));
    ASSERT_TRUE(client.Connect("127.0.0.1", relay.PortFacingA(), nullptr, 0, 0, 12, 100));
    Packet* p = WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED, 5000);
    ASSERT_NE(nullptr, p);
    const SystemAddress to = p->senderAddress;
    client.DeallocatePacket(p);

    // The layer resends a message whose loss shows no gap only after its fixed one-second time-out,
    // and holds at most 512 messages in flight, so at one loss in ten a few thousand take seconds.
    const int count = 4000;
    const int channels = 3;
    for (int i = 0; i < count; ++i)
    {
        BitStream bs;
        bs.Write((unsigned char)ID_USER_PACKET_ENUM);
        bs.Write((unsigned char)(i % channels));
        bs.Write((uint32_t)(i / channels));
        bs.PadWithZeroToByteLength(kMessageBytes);
        ASSERT_NE(0u, client.Send(&bs, HIGH_PRIORITY, RELIABLE_ORDERED, (char)(i % channels), to, false));
    }
    uint32_t next[channels] = {};
    int received = 0;
    for (Time end = GetTime() + 18000; received < count && GetTime() < end;)
    {
        p = server.Receive();
        if (p == nullptr)
        {
            RakSleep(1);
            continue;
        }
        if (p->data[0] == ID_USER_PACKET_ENUM)
        {
            ASSERT_EQ(kMessageBytes, p->length);
            const unsigned channel = p->data[1];
            ASSERT_LT(channel, (unsigned)channels);
            BitStream in(p->data, p->length, false);
            in.IgnoreBytes(2);
            uint32_t sequence = 0;
            ASSERT_TRUE(in.Read(sequence));
            ASSERT_EQ(next[channel], sequence) << "channel " << channel;
            ++next[channel];
            ++received;
        }
        server.DeallocatePacket(p);
    }
    EXPECT_EQ(count, received);
    // Nothing arrives twice after the last one.
    RakSleep(100);
    while ((p = server.Receive()) != nullptr)
    {
        EXPECT_NE(ID_USER_PACKET_ENUM, p->data[0]);
        server.DeallocatePacket(p);
    }
    client.Shutdown(0);
    server.Shutdown(0);
}
} // namespace
