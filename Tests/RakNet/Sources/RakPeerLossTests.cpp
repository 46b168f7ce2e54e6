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

// Sends count reliable-ordered messages on three channels from a client through the relay to a
// server and checks each arrives once, in order on its channel, within the time given.
void SendThroughLossyRelay(int count, bool dropAcknowledgements, Time allowedMs)
{
    RakPeer server, client;
    server.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(Start(server, 2));
    ASSERT_TRUE(Start(client, 2));
    TransportTest::LossyRelay relay(dropAcknowledgements, (int)(allowedMs / 1000) + 5);
    relay.Start(SystemAddress("127.0.0.1", PortOf(client)), SystemAddress("127.0.0.1", PortOf(server)));
    ASSERT_TRUE(client.Connect("127.0.0.1", relay.PortFacingA(), nullptr, 0, 0, 12, 100));
    Packet* p = WaitFor(client, ID_CONNECTION_REQUEST_ACCEPTED, 5000);
    ASSERT_NE(nullptr, p);
    const SystemAddress to = p->senderAddress;
    client.DeallocatePacket(p);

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
    for (Time end = GetTime() + allowedMs; received < count && GetTime() < end;)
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

// Data lost, held back and resent: 20,000 messages, their acknowledgements whole.
TEST(RakPeerLossTests, TwentyThousandOrderedMessagesArriveOnceInOrderThroughALossyRelay)
{
    SendThroughLossyRelay(20000, false, 20000);
}

// Acknowledgements lost as well. The retransmission time-out is a fixed second (no round trip is
// ever measured) and at most 512 messages are in flight, so each lost acknowledgement holds the
// window for up to a second: a few thousand messages take seconds here.
TEST(RakPeerLossTests, OrderedMessagesArriveOnceInOrderWhenAcknowledgementsAreLostToo)
{
    SendThroughLossyRelay(4000, true, 18000);
}
} // namespace
