/*
 * Runs real peers over the loopback address and checks closing, lookups, pings, bans, misbehaviour
 * and cancelled attempts. The fixture starts one server with four slots, and the tests add clients
 * to it or talk to it through a raw socket. Some results arrive from another thread, so the tests
 * wait in loops with a deadline, or ask WaitFor for a packet within a time limit. A packet taken
 * from a peer goes back through DeallocatePacket of that same peer.
 */
#include "RakNet/Sources/RakPeer.h"

#include "RakNet/Sources/ReliabilityLayer.h"
#include "Tests/RakNet/Sources/PeerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace RakNet;
using namespace PeerTest;

namespace
{
class ConnectionManagementTests : public ::testing::Test
{
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a started
    // server.
    void SetUp() override
    {
        server.SetMaximumIncomingConnections(4);
        ASSERT_TRUE(Start(server, 4));
    }
    // Uses the port the server really got, so it is meaningful only once SetUp has started it.
    SystemAddress ServerAddress() const { return SystemAddress("127.0.0.1", PortOf(server)); }
    // A started client connected to the server.
    RakPeer& AddClient()
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a later
        // client makes the vector grow.
        clients.emplace_back(new RakPeer());
        RakPeer& c = *clients.back();
        // EXPECT is used since the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(Start(c, 2));
        EXPECT_TRUE(Connect(c, server));
        return c;
    }
    RakPeer server;
    // Declared after the server, so the clients are destroyed first, while the server still
    // exists.
    std::vector<std::unique_ptr<RakPeer>> clients;
};

TEST_F(ConnectionManagementTests, ClosingWithoutNoticeIsLocalAndWithNoticeTellsTheOtherSide)
{
    RakPeer& quiet = AddClient();
    quiet.CloseConnection(ServerAddress(), false);
    // Delivered at once: the local user's only event of a local close.
    Packet* lost = WaitFor(quiet, ID_CONNECTION_LOST, 0);
    ASSERT_NE(nullptr, lost);
    EXPECT_EQ(ServerAddress(), lost->senderAddress);
    EXPECT_EQ(server.GetMyGUID(), lost->senderGUID);
    quiet.DeallocatePacket(lost);
    // The event comes at once but the slot is freed later, so the count is polled. The one second
    // limit turns a slot that never goes away into a failure instead of a hang.
    const Time end = GetTime() + 1000;
    while (quiet.NumberOfConnections() != 0 && GetTime() < end)
        RakSleep(5);
    EXPECT_EQ(0, quiet.NumberOfConnections());
    // Proving that nothing arrives takes a real wait: 300 ms without a notification counts as
    // silence.
    EXPECT_EQ(nullptr, WaitFor(server, ID_DISCONNECTION_NOTIFICATION, 300));

    RakPeer& polite = AddClient();
    polite.CloseConnection(ServerAddress(), true);
    Packet* told = WaitFor(server, ID_DISCONNECTION_NOTIFICATION);
    ASSERT_NE(nullptr, told);
    EXPECT_EQ(polite.GetMyGUID(), told->senderGUID);
    server.DeallocatePacket(told);
    Packet* closed = WaitFor(polite, ID_DISCONNECTION_NOTIFICATION);
    EXPECT_NE(nullptr, closed);
    polite.DeallocatePacket(closed);
    // A close with notice ends in ID_DISCONNECTION_NOTIFICATION on both sides. The closing side
    // must not get ID_CONNECTION_LOST as well, which is reserved here for the close without
    // notice.
    EXPECT_EQ(nullptr, WaitFor(polite, ID_CONNECTION_LOST, 0));
    EXPECT_FALSE(polite.IsConnected(ServerAddress()));
}

TEST_F(ConnectionManagementTests, ListsCountsAndLookupsAgree)
{
    for (int i = 0; i < 3; ++i)
        AddClient();
    EXPECT_EQ(3, server.NumberOfConnections());
    EXPECT_EQ(4, server.GetMaximumNumberOfPeers());
    SystemAddress one[1];
    // The count is read as the capacity of the array and then overwritten with the total, so it
    // must be set again before another call.
    unsigned short count = 1;
    ASSERT_TRUE(server.GetConnectionList(one, &count));
    EXPECT_EQ(3, count) << "the count is of all connections, beyond the capacity given";
    count = 0;
    // Without an array the call only counts.
    ASSERT_TRUE(server.GetConnectionList(nullptr, &count));
    EXPECT_EQ(3, count);

    DataStructures::List<SystemAddress> addresses;
    DataStructures::List<RakNetGUID> guids;
    server.GetSystemList(addresses, guids);
    ASSERT_EQ(3u, addresses.Size());
    ASSERT_EQ(3u, guids.Size());
    // Both listings must start with the same system, as the later checks use the position in one
    // list to find its partner in the other.
    EXPECT_EQ(one[0], addresses[0]);
    for (unsigned i = 0; i < 3; ++i)
    {
        // The index is a slot number of the server and need not equal the position i in the lists.
        const int index = server.GetIndexFromSystemAddress(addresses[i]);
        ASSERT_GE(index, 0);
        EXPECT_EQ(addresses[i], server.GetSystemAddressFromIndex(index));
        EXPECT_EQ(guids[i], server.GetGUIDFromIndex(index));
        EXPECT_EQ(guids[i], server.GetGuidFromSystemAddress(addresses[i]));
        EXPECT_EQ(addresses[i], server.GetSystemAddressFromGuid(guids[i]));
        EXPECT_TRUE(server.IsConnected(guids[i]));
        // An address without a connection yields 576, which is also the lower bound for a
        // connected one.
        EXPECT_EQ(576, server.GetMTUSize(UNASSIGNED_SYSTEM_ADDRESS));
        EXPECT_GE(server.GetMTUSize(addresses[i]), 576);
    }
    EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, server.GetSystemAddressFromIndex(-1));
    // With four slots the valid indices are 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, server.GetSystemAddressFromIndex(4));
    EXPECT_EQ(UNASSIGNED_RAKNET_GUID, server.GetGUIDFromIndex(99));
    // The unassigned address stands for the peer itself when a GUID is asked for, while an unknown
    // address gives the unassigned GUID.
    EXPECT_EQ(server.GetMyGUID(), server.GetGuidFromSystemAddress(UNASSIGNED_SYSTEM_ADDRESS));
    EXPECT_EQ(ServerAddress(), server.GetSystemAddressFromGuid(server.GetMyGUID()));
    EXPECT_EQ(UNASSIGNED_RAKNET_GUID, server.GetGuidFromSystemAddress(SystemAddress("10.9.9.9", 1)));
    EXPECT_TRUE(server.IsConnected(ServerAddress())) << "a peer is connected to itself";
    EXPECT_FALSE(server.IsConnected(SystemAddress("10.9.9.9", 1)));

    // Internal addresses: ten of them, no more.
    const SystemAddress client = addresses[0];
    // Nothing translates ports on loopback, so the client's own port and the one seen from outside
    // agree.
    EXPECT_EQ(clients[0]->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0).port,
              clients[0]->GetExternalID(ServerAddress()).port);
    EXPECT_NE(UNASSIGNED_SYSTEM_ADDRESS, server.GetInternalID(client, 0));
    // Valid indices run from 0 to 9. The value 10 tests the edge, the others a negative and a far
    // index.
    for (int index : {10, -1, 1000})
    {
        EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, server.GetInternalID(client, index)) << index;
        EXPECT_EQ(UNASSIGNED_SYSTEM_ADDRESS, server.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, index)) << index;
    }
    EXPECT_EQ(nullptr, server.GetLocalIP(10));
    EXPECT_NE(nullptr, server.GetLocalIP(0));

    // Time-outs: one slot's, or the peer's and every slot's.
    server.SetTimeoutTime(4000, client);
    EXPECT_EQ(4000u, server.GetTimeoutTime(client));
    EXPECT_EQ(10000u, server.GetTimeoutTime(UNASSIGNED_SYSTEM_ADDRESS));
    server.SetTimeoutTime(6000, UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_EQ(6000u, server.GetTimeoutTime(client));

    // Sockets come from the update thread.
    DataStructures::List<RakNetSmartPtr<RakNetSocket>> sockets;
    server.GetSockets(sockets);
    ASSERT_EQ(1u, sockets.Size());
    // The server has one socket for all its connections, so the list, the descriptor and the
    // client's lookup must lead to the same handle.
    EXPECT_EQ(server.GetSocketDescriptor(0), sockets[0]->handle);
    RakNetSmartPtr<RakNetSocket> s = server.GetSocket(client);
    ASSERT_FALSE(s.IsNull());
    EXPECT_EQ(sockets[0]->handle, s->handle);
    EXPECT_TRUE(server.GetSocket(SystemAddress("10.9.9.9", 1)).IsNull());
}

// The average is a whole number: 10, 20, 30, 40 and 51 add up to 151, and 151 / 5 gives 30. In the
// last case the empty second entry ends the sum, so the 90s behind it do not count and 7 remains.
// A ring that starts empty has no average and gives -1.
TEST_F(ConnectionManagementTests, PingsAverageFromTheFirstEntryToTheFirstEmptyOne)
{
    struct Case
    {
        unsigned short pings[5]; // the ring, 65535 for an empty entry
        int average;             // what GetAveragePing answers
    } cases[] = {
        {{40, 60, 65535, 65535, 65535}, 50},
        {{65535, 65535, 65535, 65535, 65535}, -1},
        {{10, 20, 30, 40, 51}, 30},
        {{7, 65535, 90, 90, 90}, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.average, RakPeer::AveragePing(c.pings, 5));

    RakPeer& client = AddClient();
    // An unknown address gives -1, which differs from the 65535 of a connection that has no ping
    // yet.
    EXPECT_EQ(-1, client.GetAveragePing(SystemAddress("10.9.9.9", 1)));
    EXPECT_EQ(-1, client.GetLastPing(SystemAddress("10.9.9.9", 1)));
    EXPECT_EQ(-1, client.GetLowestPing(SystemAddress("10.9.9.9", 1)));
    client.SetOccasionalPing(true);
    client.Ping(ServerAddress());
    const Time end = GetTime() + 3000;
    while (client.GetLastPing(ServerAddress()) == 65535 && GetTime() < end)
        RakSleep(5);
    // The bound also fails if the loop ran out of time with 65535 still in place.
    EXPECT_LT(client.GetLastPing(ServerAddress()), 1000);
    EXPECT_LE(client.GetLowestPing(ServerAddress()), client.GetLastPing(ServerAddress()));
    EXPECT_GE(client.GetAveragePing(server.GetMyGUID()), 0);
}

TEST_F(ConnectionManagementTests, BansMatchByPrefixExpireAndIgnoreLongTexts)
{
    server.AddToBanList("10.0.*");
    // This text has 16 characters, one more than the longest dotted IPv4 address. It is ignored,
    // so not even the identical text counts as banned below.
    server.AddToBanList("192.168.100.100.");
    server.AddToBanList("172.16.0.1", 1000);
    struct Case
    {
        const char* ip; // the address asked about
        bool banned;    // whether IsBanned holds
    } cases[] = {
        {"10.0.1.2", true},   {"10.0.", false},       {"10.1.0.1", false},
        {"172.16.0.1", true}, {"172.16.0.10", false}, {"192.168.100.100.", false},
        {"", false},          {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.banned, server.IsBanned(c.ip)) << (c.ip ? c.ip : "null");
    RakSleep(1100);
    EXPECT_FALSE(server.IsBanned("172.16.0.1")) << "a 1,000 ms ban expires";
    // The same text has now been added three times, with and without a time limit, and a single
    // removal must lift it.
    server.AddToBanList("10.0.*", 1000);
    server.AddToBanList("10.0.*");
    server.RemoveFromBanList("10.0.*");
    EXPECT_FALSE(server.IsBanned("10.0.1.2"));
    server.AddToBanList("127.0.0.1");
    server.ClearBanList();
    EXPECT_FALSE(server.IsBanned("127.0.0.1"));

    server.AddToSecurityExceptionList("10.1.*");
    server.AddToSecurityExceptionList("10.1.*");
    server.AddToSecurityExceptionList("10.2.0.1");
    EXPECT_TRUE(server.IsInSecurityExceptionList("10.1.4.4"));
    EXPECT_TRUE(server.IsInSecurityExceptionList("10.2.0.1"));
    EXPECT_FALSE(server.IsInSecurityExceptionList("10.3.0.1"));
    // Every entry that matches goes, duplicates too.
    server.RemoveFromSecurityExceptionList("10.1.4.4");
    EXPECT_FALSE(server.IsInSecurityExceptionList("10.1.4.4"));
    EXPECT_TRUE(server.IsInSecurityExceptionList("10.2.0.1"));
    // Null clears the whole list.
    server.RemoveFromSecurityExceptionList(nullptr);
    EXPECT_FALSE(server.IsInSecurityExceptionList("10.2.0.1"));
}

TEST_F(ConnectionManagementTests, AnUnverifiedSendersMisbehaviourClosesItsSlotWithoutABan)
{
    static const unsigned char kIdentifier[16] = {0x00, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0xFE,
                                                  0xFD, 0xFD, 0xFD, 0xFD, 0x12, 0x34, 0x56, 0x78};
    // The request is built by hand: the message id, the protocol version, eight bytes at offset 2
    // and the identifier at offset 10. That fills 26 bytes, and the rest of the 548 stays zero.
    std::vector<unsigned char> request(548, 0);
    request[0] = ID_OPEN_CONNECTION_REQUEST;
    request[1] = RAKNET_PROTOCOL_VERSION;
    memset(&request[2], 0x42, 8);
    memcpy(&request[10], kIdentifier, 16);
    RawSocket raw;
    raw.SendTo(PortOf(server), request);
    std::vector<unsigned char> reply = raw.Receive();
    ASSERT_FALSE(reply.empty());
    ASSERT_EQ(ID_OPEN_CONNECTION_REPLY, reply[0]);
    // The reply alone already occupies a slot, before any connection request has come through it.
    EXPECT_EQ(1, server.NumberOfConnections()) << "the unverified slot";

    // A message other than a connection request, through a reliability layer as a client has.
    ReliabilityLayer layer;
    layer.Reset(true, 548);
    DataStructures::List<PluginInterface2*> plugins;
    SystemAddress to = ServerAddress();
    unsigned char message[4] = {ID_USER_PACKET_ENUM, 1, 2, 3};
    TimeUS now = GetTimeUS();
    // The length is in bits, so 32 covers the four bytes.
    layer.Send((char*)message, 32, HIGH_PRIORITY, RELIABLE, 0, true, 548, now, 0);
    // The layer sends through the raw socket's descriptor, so the message comes from the same port
    // as the request and the server finds the slot. Each update moves the time passed in by 20 ms
    // without sleeping.
    for (int i = 0; i < 3; ++i)
        layer.Update(raw.fd, to, 548, now += 20000, 0, plugins, nullptr, 0);
    const Time end = GetTime() + 2000;
    while (server.NumberOfConnections() != 0 && GetTime() < end)
        RakSleep(5);
    EXPECT_EQ(0, server.NumberOfConnections());
    EXPECT_FALSE(server.IsBanned("127.0.0.1"));
    // Not banned: a new request is answered (after the acknowledgement of the message).
    raw.SendTo(PortOf(server), request);
    // Other datagrams are skipped, but a ban ends the loop too, so the check below reports it. An
    // empty reply means nothing more came.
    do
        reply = raw.Receive();
    while (!reply.empty() && reply[0] != ID_OPEN_CONNECTION_REPLY && reply[0] != ID_CONNECTION_BANNED);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(ID_OPEN_CONNECTION_REPLY, reply[0]);
}

TEST_F(ConnectionManagementTests, ACancelledAttemptIsForgotten)
{
    RakPeer client;
    ASSERT_TRUE(Start(client, 2));
    RawSocket silent;
    // The socket never answers, so the attempt stays pending. Three tries 100 ms apart would be
    // over well within the 600 ms waited at the end, so the silence there shows that the cancelled
    // attempt reports no failure.
    ASSERT_TRUE(client.Connect("127.0.0.1", silent.port, nullptr, 0, 0, 3, 100));
    const SystemAddress target("127.0.0.1", silent.port);
    EXPECT_TRUE(client.IsConnectionAttemptPending(target));
    // The second argument decides whether an attempt in progress counts as connected.
    EXPECT_TRUE(client.IsConnected(target, true, false));
    EXPECT_FALSE(client.IsConnected(target, false, false));
    client.CancelConnectionAttempt(target);
    EXPECT_FALSE(client.IsConnectionAttemptPending(target));
    EXPECT_EQ(nullptr, WaitFor(client, ID_CONNECTION_ATTEMPT_FAILED, 600));
}
} // namespace
