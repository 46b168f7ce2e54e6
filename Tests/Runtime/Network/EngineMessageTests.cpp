#include "Runtime/Network/NetworkManager.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using nettest::WasLogged;

class EngineMessageTests : public nettest::NetworkManagerTest
{
  protected:
    // Hands the bytes to the manager as a packet from the address.
    typedef std::vector<unsigned char> Bytes;
    static Bytes Of(const RakNet::BitStream& stream)
    {
        return Bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }
    static void Deliver(NetworkManager& manager, const RakNet::SystemAddress& from, Bytes data, uint64_t guid = 7)
    {
        RakNet::Packet packet = {};
        packet.senderAddress = from;
        packet.senderGUID = RakNet::RakNetGUID(guid);
        packet.data = data.data();
        packet.length = (uint32_t)data.size();
        packet.bitSize = packet.length * 8;
        manager.SetPacketForProcessing(&packet);
        manager.ProcessPacket(data.empty() ? 0 : data[0]);
        manager.SetPacketForProcessing(nullptr);
    }
    static Bytes ClientInit(int playerID, unsigned batchSize, unsigned count, unsigned written)
    {
        RakNet::BitStream stream;
        stream.Write((unsigned char)kMsgClientInit);
        stream.Write(1);
        stream.Write(0);
        stream.Write(playerID);
        stream.Write(batchSize);
        stream.Write(count);
        for (unsigned i = 0; i < written; ++i)
            stream.Write(i);
        return Of(stream);
    }
    static Bytes InitRequest()
    {
        RakNet::BitStream stream;
        stream.Write((unsigned char)kMsgInitRequest);
        stream.Write(1);
        return Of(stream);
    }
    static Bytes Only(unsigned char id)
    {
        RakNet::BitStream stream;
        stream.Write(id);
        return Of(stream);
    }

    const RakNet::SystemAddress m_Server{"127.0.0.1", 40001};
    const RakNet::SystemAddress m_Stranger{"127.0.0.1", 40002};
};

TEST_F(EngineMessageTests, AClientTakesItsIndexOnlyFromTheServerItAsked)
{
    NetworkManager& client = NewManager();
    // Not yet asked anyone: refused.
    Deliver(client, m_Server, ClientInit(5, 50, 2, 2));
    EXPECT_EQ(0, client.GetPeerType());
    // The transport's accept names the server; a 129 from anyone else changes nothing.
    Deliver(client, m_Server, Only(ID_CONNECTION_REQUEST_ACCEPTED));
    EXPECT_EQ(m_Server, client.GetServerAddress());
    Deliver(client, m_Stranger, ClientInit(5, 50, 2, 2));
    EXPECT_EQ(0, client.GetPeerType());
    EXPECT_EQ(-1, client.GetPlayerID());

    // A batch size of 0 would divide by zero in the allocator's owner look-up.
    Deliver(client, m_Server, ClientInit(5, 0, 2, 2));
    EXPECT_EQ(0, client.GetPeerType());
    // A count far beyond the message is cut to the batches it holds.
    Deliver(client, m_Server, ClientInit(5, 50, 0x7FFFFFFF, 3));
    ASSERT_EQ(2, client.GetPeerType());
    EXPECT_EQ(5, client.GetPlayerID());
    EXPECT_EQ(3u, client.GetNetworkViewIDAllocator().GetAvailableBatches().size());
    EXPECT_TRUE(WasLogged("Set player ID to 5"));
    // Once admitted, a second 129 is refused.
    Deliver(client, m_Server, ClientInit(9, 50, 1, 1));
    EXPECT_EQ(5, client.GetPlayerID());
    EXPECT_EQ(1, client.GetConnectionCount());
}

TEST_F(EngineMessageTests, ARepeatedInitRequestMakesNoSecondPlayer)
{
    NetworkManager& server = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    Deliver(server, m_Stranger, InitRequest());
    Deliver(server, m_Stranger, InitRequest());
    ASSERT_EQ(1, server.GetConnectionCount());
    EXPECT_EQ(1, server.GetPlayerAddresses()[0].playerIndex);
    EXPECT_EQ("7", server.GetGUID(1));
    // The table's player leaves; one that was never there is reported.
    Deliver(server, m_Stranger, Only(ID_DISCONNECTION_NOTIFICATION));
    EXPECT_EQ(0, server.GetConnectionCount());
    Deliver(server, m_Stranger, Only(ID_CONNECTION_LOST));
    EXPECT_TRUE(WasLogged("A client which was not in the connected player list disconnected. ???"));
    // The next player takes the next index and the freed slot.
    Deliver(server, m_Server, InitRequest());
    ASSERT_EQ(1, server.GetConnectionCount());
    EXPECT_EQ(2, server.GetPlayerAddresses()[0].playerIndex);
    EXPECT_EQ(0, server.GetPlayerAddresses()[0].initIndex);
}

TEST_F(EngineMessageTests, ShortMessagesAreDroppedWithAnError)
{
    NetworkManager& server = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkManager& client = NewManager();
    Deliver(client, m_Server, Only(ID_CONNECTION_REQUEST_ACCEPTED));
    struct Case
    {
        NetworkManager* to;
        unsigned char id;
        int extraBytes;
    };
    const Case cases[] = {
        {&server, kMsgInitRequest, 2}, {&client, kMsgClientInit, 9}, {&server, kMsgRemoveRPCs, 3},
        {&server, kMsgStateDelta, 0},  {&client, kMsgStateFull, 1},  {&server, kMsgProxyRelay, 0},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        stream.Write(c.id);
        for (int i = 0; i < c.extraBytes; ++i)
            stream.Write((unsigned char)0);
        nettest::Logged().clear();
        Deliver(*c.to, m_Server, Of(stream));
        EXPECT_FALSE(nettest::Logged().empty()) << (int)c.id;
    }
    EXPECT_EQ(0, server.GetConnectionCount());
    EXPECT_EQ(0, client.GetPeerType());
}

TEST_F(EngineMessageTests, ConnectionFailuresAreSaid)
{
    NetworkManager& client = NewManager();
    const struct
    {
        unsigned char id;
        const char* text;
    } cases[] = {
        {ID_CONNECTION_ATTEMPT_FAILED, "Are you sure the server can be connected to?"},
        {ID_ALREADY_CONNECTED, "because this system is already connected"},
        {ID_NO_FREE_INCOMING_CONNECTIONS, "is not accepting new connections."},
        {ID_RSA_PUBLIC_KEY_MISMATCH, "We preset an RSA public key"},
        {ID_CONNECTION_BANNED, "We are banned from the system we attempted to connect to."},
        {ID_INVALID_PASSWORD, "did not set the correct password."},
        {ID_MODIFIED_PACKET, "A packet has been tampered with in transit."},
        {200, "Unhandled message 200 from 127.0.0.1:40002"},
    };
    for (const auto& c : cases)
    {
        Deliver(client, m_Stranger, Only(c.id));
        EXPECT_TRUE(WasLogged(c.text)) << (int)c.id;
    }
    // The NAT messages name their target; a short one is dropped.
    RakNet::BitStream notConnected;
    notConnected.Write((unsigned char)ID_NAT_TARGET_NOT_CONNECTED);
    notConnected.Write(RakNet::RakNetGUID(99));
    Deliver(client, m_Stranger, Of(notConnected));
    EXPECT_TRUE(WasLogged("NAT target 99 not connected to NAT facilitator 127.0.0.1:40002"));
    RakNet::BitStream failed;
    failed.Write((unsigned char)ID_NAT_PUNCHTHROUGH_FAILED);
    failed.Write(true);
    Deliver(client, m_Stranger, Of(failed));
    EXPECT_TRUE(WasLogged("Initiating NAT punchthrough attempt to target 7 failed"));
    Deliver(client, m_Stranger, Only(ID_NAT_CONNECTION_TO_TARGET_LOST));
    EXPECT_TRUE(WasLogged("Malformed NAT message 71"));
    // A pong while no host list waits only logs.
    Deliver(client, m_Stranger, Only(ID_PONG));
    EXPECT_TRUE(WasLogged("Received pong from 127.0.0.1:40002"));
    EXPECT_EQ(0, client.GetPeerType());
}
} // namespace
