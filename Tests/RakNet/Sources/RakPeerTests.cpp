/*
 * Drives RakPeer through its life on loopback: starting and stopping, the connection handshake
 * with its refusals, encrypted connections, and sending and receiving. Two real peers face each
 * other in most tests; raw sockets and a socket override stand in where the datagrams themselves
 * matter. Each peer must be started before it can connect or send. Packets that Receive or WaitFor
 * hand out go back through DeallocatePacket of the same peer.
 */
#include "RakNet/Sources/RakPeer.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/PluginInterface2.h"
#include "RakNet/Sources/RSACrypt.h"
#include "RakNet/Sources/RakNetworkFactory.h"
#include "RakNet/Sources/SocketLayer.h"
#include "Tests/RakNet/Sources/PeerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace RakNet;
using namespace PeerTest;

namespace
{
// The bytes that mark an offline message. The tests place or expect them at offset 10 of a
// connection request, 2 of a version refusal, 1 of a reply and 9 of a ping.
const unsigned char kIdentifier[16] = {0x00, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0xFE,
                                       0xFD, 0xFD, 0xFD, 0xFD, 0x12, 0x34, 0x56, 0x78};

// Builds a request by hand: id, protocol, eight filler bytes, the identifier, then zeros up to
// length. The identifier ends at byte 25, so length must be at least 26.
std::vector<unsigned char> OpenConnectionRequest(unsigned char protocol, size_t length)
{
    std::vector<unsigned char> d(length, 0);
    d[0] = ID_OPEN_CONNECTION_REQUEST;
    d[1] = protocol;
    memset(&d[2], 0x42, 8);
    memcpy(&d[10], kIdentifier, 16);
    return d;
}

TEST(RakPeerStartupTests, RefusedStartsLeaveThePeerStopped)
{
    RakPeer peer;
    // Port 0 lets the system pick a free port, so a refusal below cannot come from a port in use.
    SocketDescriptor sd(0, "127.0.0.1");
    EXPECT_FALSE(peer.Startup(0, 0, &sd, 1));
    EXPECT_FALSE(peer.Startup(4, 0, nullptr, 1));
    EXPECT_FALSE(peer.Startup(4, 0, &sd, 0));
    EXPECT_FALSE(peer.IsActive());

    RakPeer holder;
    ASSERT_TRUE(Start(holder, 1));
    // The holder must stay alive through this attempt, since its socket is what occupies the port.
    SocketDescriptor taken(PortOf(holder), "127.0.0.1");
    EXPECT_FALSE(peer.Startup(4, 0, &taken, 1));
    EXPECT_FALSE(peer.IsActive());
}

TEST(RakPeerStartupTests, StartAndShutDownLeaveNoThreadOrSocket)
{
    // The tests compare thread counts with this starting value, because the process may have
    // threads of its own.
    const int threadsBefore = SettledThreadCount();
    RakPeer peer;
    // 50 is more than the 8 slots the peer starts with, so the limit reads back as 8.
    peer.SetMaximumIncomingConnections(50);
    ASSERT_TRUE(Start(peer, 8));
    EXPECT_TRUE(peer.IsActive());
    EXPECT_EQ(8, peer.GetMaximumNumberOfPeers());
    EXPECT_EQ(8, peer.GetMaximumIncomingConnections());
    const unsigned short port = PortOf(peer);
    EXPECT_NE(0, port);
    EXPECT_EQ(port, SocketLayer::GetLocalPort(peer.GetSocketDescriptor(0)));
    // A running peer has two threads of its own. The count is waited for rather than read once, as
    // threads need a moment to appear or end.
    EXPECT_EQ(threadsBefore + 2, ThreadCountReaching(threadsBefore + 2));

    SocketDescriptor sd(0, "127.0.0.1");
    // A running peer refuses another start and keeps the socket it has.
    EXPECT_FALSE(peer.Startup(8, 0, &sd, 1));
    EXPECT_EQ(port, PortOf(peer));

    peer.Shutdown(0);
    // Stopping a peer that is already stopped does nothing.
    peer.Shutdown(0);
    EXPECT_FALSE(peer.IsActive());
    EXPECT_EQ(threadsBefore, ThreadCountReaching(threadsBefore));
    EXPECT_FALSE(SocketLayer::IsPortInUse(port, "127.0.0.1"));

    // A new start keeps the identity.
    const RakNetGUID guid = peer.GetMyGUID();
    ASSERT_TRUE(Start(peer, 2));
    EXPECT_EQ(guid, peer.GetMyGUID());
    peer.Shutdown(0);
    EXPECT_EQ(threadsBefore, ThreadCountReaching(threadsBefore));
}

TEST(RakPeerStartupTests, FactoryMakesDistinctPeers)
{
    RakPeerInterface* a = RakNetworkFactory::GetRakPeerInterface();
    RakPeerInterface* b = RakNetworkFactory::GetRakPeerInterface();
    ASSERT_NE(nullptr, a);
    // Compares the identities, as two separate objects could still share one.
    EXPECT_NE(static_cast<RakPeer*>(a)->GetMyGUID(), static_cast<RakPeer*>(b)->GetMyGUID());
    RakNetworkFactory::DestroyRakPeerInterface(a);
    RakNetworkFactory::DestroyRakPeerInterface(b);
}

// Gives each test a started server with room for four incoming connections and a started client,
// not yet connected to each other.
struct RakPeerHandshakeTests : public ::testing::Test
{
    void SetUp() override
    {
        server.SetMaximumIncomingConnections(4);
        ASSERT_TRUE(Start(server, 6));
        ASSERT_TRUE(Start(client, 2));
    }
    RakPeer server;
    RakPeer client;
};

TEST_F(RakPeerHandshakeTests, PeersConnectAndAShutdownNotifiesTheOther)
{
    // Taken while both peers run, so the client's end should lower it by exactly the client's two
    // threads.
    const int threads = SettledThreadCount();
    ASSERT_TRUE(Connect(client, server));
    EXPECT_EQ(1, client.NumberOfConnections());
    EXPECT_EQ(1, server.NumberOfConnections());
    const SystemAddress serverAddress("127.0.0.1", PortOf(server));
    EXPECT_TRUE(client.IsConnected(serverAddress));
    EXPECT_EQ(server.GetMyGUID(), client.GetGuidFromSystemAddress(serverAddress));
    // The external id is the client's address as the server saw it. On loopback nothing rewrites
    // the port, so it equals the client's own.
    EXPECT_EQ(PortOf(client), client.GetExternalID(serverAddress).port);
    // A second attempt to a connected address is refused.
    EXPECT_FALSE(client.Connect("127.0.0.1", PortOf(server), nullptr, 0));

    // The 100 ms give the disconnection notification time to leave before the socket closes.
    client.Shutdown(100, 0, LOW_PRIORITY);
    Packet* p = WaitFor(server, ID_DISCONNECTION_NOTIFICATION);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(client.GetMyGUID(), p->senderGUID);
    server.DeallocatePacket(p);
    EXPECT_EQ(0, server.NumberOfConnections());
    EXPECT_EQ(threads - 2, ThreadCountReaching(threads - 2));
}

TEST_F(RakPeerHandshakeTests, PasswordsMustMatchWhole)
{
    server.SetIncomingPassword("secret", 6);
    char out[16];
    // Goes in as the size of the buffer and comes back as the length of the password.
    int length = sizeof(out);
    server.GetIncomingPassword(out, &length);
    EXPECT_EQ(6, length);
    EXPECT_EQ(0, memcmp(out, "secret", 6));

    // One character short, one too many, and none at all: a comparison over the shorter length
    // alone would let the first two through.
    for (const char* wrong : {"secre", "secret!", ""})
    {
        ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), wrong, (int)strlen(wrong))) << wrong;
        Packet* p = WaitFor(client, ID_INVALID_PASSWORD);
        EXPECT_NE(nullptr, p) << wrong;
        client.DeallocatePacket(p);
        // The client is restarted so that each password is tried without the remains of the
        // refused attempt.
        client.Shutdown(0);
        ASSERT_TRUE(Start(client, 2));
        RakSleep(50);
    }
    EXPECT_TRUE(Connect(client, server, "secret", 6));
}

TEST_F(RakPeerHandshakeTests, RefusalsReachTheRequester)
{
    // Banned.
    server.AddToBanList("127.0.0.*");
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    Packet* p = WaitFor(client, ID_CONNECTION_BANNED);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(server.GetMyGUID(), p->senderGUID);
    client.DeallocatePacket(p);
    // The refusal also ends the pending attempt, otherwise the next Connect to the same address
    // would be turned down as already queued.
    EXPECT_FALSE(client.IsConnectionAttemptPending(SystemAddress("127.0.0.1", PortOf(server))));
    // Lifted so that the next refusal can come only from the slot limit.
    server.RemoveFromBanList("127.0.0.*");

    // No free incoming slots.
    server.SetMaximumIncomingConnections(0);
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    p = WaitFor(client, ID_NO_FREE_INCOMING_CONNECTIONS);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(client.GetMyGUID(), p->senderGUID) << "the answer carries the requester's identity";
    client.DeallocatePacket(p);
}

TEST_F(RakPeerHandshakeTests, ASecondRequesterFromTheSameAddressWithin100msIsRefused)
{
    // Addresses of 127.0.0.1 itself are exempt, so the requesters bind another loopback address.
    server.SetLimitIPConnectionFrequency(true);
    RakPeer first, second;
    ASSERT_TRUE(Start(first, 1, "127.0.0.2"));
    ASSERT_TRUE(Start(second, 1, "127.0.0.2"));
    ASSERT_TRUE(first.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    Packet* p = WaitFor(first, ID_CONNECTION_REQUEST_ACCEPTED);
    ASSERT_NE(nullptr, p);
    first.DeallocatePacket(p);
    // Has to follow the first connection within 100 ms, so nothing slow may be put between the
    // two.
    ASSERT_TRUE(second.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    p = WaitFor(second, ID_IP_RECENTLY_CONNECTED, 1000);
    EXPECT_NE(nullptr, p);
    second.DeallocatePacket(p);
}

TEST_F(RakPeerHandshakeTests, ConnectionRequestsTryThreeMTUsThenFail)
{
    RawSocket recorder;
    // Shorter than the 60 ms between requests, so the loop keeps looking at both the recorder and
    // the client's own queue.
    recorder.SetTimeout(50);
    const Time start = GetTime();
    ASSERT_TRUE(client.Connect("127.0.0.1", recorder.port, nullptr, 0, 0, 12, 60));
    EXPECT_FALSE(client.Connect("127.0.0.1", recorder.port, nullptr, 0, 0, 12, 60)) << "already queued";
    std::vector<size_t> lengths;
    Packet* failed = nullptr;
    while (failed == nullptr && GetTime() - start < 3000)
    {
        std::vector<unsigned char> d = recorder.Receive();
        if (!d.empty())
        {
            EXPECT_EQ(ID_OPEN_CONNECTION_REQUEST, d[0]);
            EXPECT_EQ(11, d[1]);
            ASSERT_GE(d.size(), 32u);
            EXPECT_EQ(0, memcmp(&d[10], kIdentifier, 16));
            lengths.push_back(d.size());
        }
        // Any other packet is freed and failed is set back to null, or the loop would end on the
        // wrong message.
        if ((failed = client.Receive()) != nullptr && failed->data[0] != ID_CONNECTION_ATTEMPT_FAILED)
        {
            client.DeallocatePacket(failed);
            failed = nullptr;
        }
    }
    ASSERT_NE(nullptr, failed);
    EXPECT_EQ(recorder.port, failed->senderAddress.port);
    client.DeallocatePacket(failed);
    // Twelve attempts over three sizes give four at each size, and the thirteenth request stays at
    // the smallest.
    const std::vector<size_t> expected = {1464, 1464, 1464, 1464, 1172, 1172, 1172, 1172, 548, 548, 548, 548, 548};
    EXPECT_EQ(expected, lengths);
    // 13 requests 60 ms apart, failure at the 14th due time.
    EXPECT_GE(GetTime() - start, 13u * 60u - 20u);
}

TEST_F(RakPeerHandshakeTests, FewerThanThreeAttemptsStillStepThroughTheMTUs)
{
    RawSocket recorder;
    recorder.SetTimeout(50);
    ASSERT_TRUE(client.Connect("127.0.0.1", recorder.port, nullptr, 0, 0, 1, 40));
    std::vector<size_t> lengths;
    // With a time-out of 0 this only looks, so the loop can go back to reading the recorder.
    Packet* failed = WaitFor(client, ID_CONNECTION_ATTEMPT_FAILED, 0);
    for (Time end = GetTime() + 1000; failed == nullptr && GetTime() < end;)
    {
        std::vector<unsigned char> d = recorder.Receive();
        if (!d.empty())
            lengths.push_back(d.size());
        failed = WaitFor(client, ID_CONNECTION_ATTEMPT_FAILED, 0);
    }
    EXPECT_NE(nullptr, failed);
    client.DeallocatePacket(failed);
    // With an attempt count of 1, each request already moves to the next size: 1464, then 1172.
    // The failure comes before 548 is reached.
    EXPECT_EQ((std::vector<size_t>{1464, 1172}), lengths);
}

TEST_F(RakPeerHandshakeTests, RawOfflineAnswers)
{
    RawSocket raw;
    // Another protocol version: 24, 26 bytes.
    raw.SendTo(PortOf(server), OpenConnectionRequest(10, 548));
    std::vector<unsigned char> d = raw.Receive();
    // Id, version and identifier take 18 bytes, which leaves 8 more behind them.
    ASSERT_EQ(26u, d.size());
    EXPECT_EQ(ID_INCOMPATIBLE_PROTOCOL_VERSION, d[0]);
    EXPECT_EQ(11, d[1]);
    EXPECT_EQ(0, memcmp(&d[2], kIdentifier, 16));

    // A reply padded to the request; repeated while unverified, it takes no second slot.
    for (int i = 0; i < 2; ++i)
    {
        raw.SendTo(PortOf(server), OpenConnectionRequest(11, 548));
        d = raw.Receive();
        // The reply is as long as the request, so it tries the same datagram size in the other
        // direction.
        ASSERT_EQ(548u, d.size());
        EXPECT_EQ(ID_OPEN_CONNECTION_REPLY, d[0]);
        EXPECT_EQ(0, memcmp(&d[1], kIdentifier, 16));
    }
    // Junk from the unverified sender leaves it free to ask again.
    std::vector<unsigned char> junk(40, 0x40);
    raw.SendTo(PortOf(server), junk);
    // Lets the server take in the junk before the next request arrives.
    RakSleep(50);
    raw.SendTo(PortOf(server), OpenConnectionRequest(11, 548));
    d = raw.Receive();
    ASSERT_FALSE(d.empty());

    // Truncated and misplaced offline messages get no answer and break nothing.
    RawSocket other;
    for (size_t cut : {2u, 9u, 24u, 26u, 0u})
    {
        std::vector<unsigned char> ping(25, 0);
        ping[0] = ID_PING;
        // A cut of 0 stands for a ping of full length whose identifier sits one byte too early.
        // The other values change the length of a well-placed one: 24 is a byte short, 26 a byte
        // too long.
        memcpy(&ping[cut == 0 ? 8 : 9], kIdentifier, 16);
        if (cut != 0)
            ping.resize(cut);
        other.SendTo(PortOf(server), ping);
        EXPECT_TRUE(other.Receive().empty()) << cut;
    }
    // The same socket now sends a well-formed ping and is answered, which shows that the silence
    // before was due to the form of the messages.
    std::vector<unsigned char> ping(25, 0);
    ping[0] = ID_PING;
    memcpy(&ping[9], kIdentifier, 16);
    other.SendTo(PortOf(server), ping);
    d = other.Receive();
    ASSERT_EQ(33u, d.size());
    EXPECT_EQ(ID_PONG, d[0]);
}

TEST_F(RakPeerHandshakeTests, PingResponsesUpTo399BytesArrive)
{
    std::vector<char> response(400, 'r');
    server.SetOfflinePingResponse(response.data(), 399);
    // The refused call must leave the 399 bytes stored before it untouched.
    server.SetOfflinePingResponse(response.data(), 400);
    char* stored = nullptr;
    unsigned int storedLength = 0;
    server.GetOfflinePingResponse(&stored, &storedLength);
    EXPECT_EQ(399u, storedLength) << "400 bytes are refused";

    ASSERT_TRUE(client.Ping("127.0.0.1", PortOf(server), false));
    Packet* p = WaitFor(client, ID_PONG);
    ASSERT_NE(nullptr, p);
    // Nine bytes come before the response, so the whole is 408 bytes and its last 'r' is at index
    // 407.
    EXPECT_EQ(9u + 399u, p->length);
    EXPECT_EQ('r', p->data[9 + 398]);
    EXPECT_EQ(server.GetMyGUID(), p->senderGUID);
    client.DeallocatePacket(p);
    // The pinged peer gets a packet of its own for the ping.
    p = WaitFor(server, ID_PING);
    EXPECT_NE(nullptr, p);
    server.DeallocatePacket(p);

    // Only-when-open pings go unanswered by a full peer.
    server.SetMaximumIncomingConnections(0);
    ASSERT_TRUE(client.Ping("127.0.0.1", PortOf(server), true));
    // Passes by running into the time-out, so the 300 ms are always spent.
    EXPECT_EQ(nullptr, WaitFor(client, ID_PONG, 300));
}

TEST_F(RakPeerHandshakeTests, OutOfBandMessagesCarryTheUsersId)
{
    ASSERT_TRUE(client.AdvertiseSystem("127.0.0.1", PortOf(server), "hello", 5));
    Packet* p = WaitFor(server, ID_ADVERTISE_SYSTEM);
    ASSERT_NE(nullptr, p);
    // One id byte and the five of "hello".
    ASSERT_EQ(6u, p->length);
    EXPECT_EQ(0, memcmp(p->data + 1, "hello", 5));
    EXPECT_EQ(client.GetMyGUID(), p->senderGUID);
    server.DeallocatePacket(p);
    EXPECT_FALSE(client.SendOutOfBand("127.0.0.1", PortOf(server), 200, nullptr, 400));
    EXPECT_FALSE(client.SendOutOfBand("", PortOf(server), 200, "x", 1));
}

// Records every datagram the process sends and passes it on.
class RecordingSocketLayer : public SocketLayerOverride
{
  public:
    // Copies the datagram under the lock and sends it after letting go, so one thread's send does
    // not hold up another's. Any failure of the real send is reported as 1.
    int OverrideSendTo(int s, const char* data, int length, SystemAddress to) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sent.emplace_back(data, data + length);
        }
        return SocketLayer::SendTo_PC(s, data, length, to.binaryAddress, to.port) < 0 ? 1 : 0;
    }
    int OverrideRecvFrom(int, RakPeer*, char*, SystemAddress*, bool) override { return 0; }
    std::mutex mutex;
    std::vector<std::vector<unsigned char>> sent;
};

// Makes a fresh key pair and copies out its parts: the server is given the primes p and q, the
// client the exponent e and the modulus n.
struct ServerKey
{
    ServerKey()
    {
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a constructor.
        EXPECT_TRUE(rsa.generatePrivateKey(16));
        rsa.getPrivateP(p);
        rsa.getPrivateQ(q);
        rsa.getPublicModulus(n);
        e = rsa.getPublicExponent();
    }
    RSACrypt rsa;
    // The modulus is the product of the two primes and so needs twice the legs of each.
    big::Leg p[8], q[8], n[16], e;
};

TEST(RakPeerSecurityTests, APinnedKeyConnectsAndEncryptsEveryDatagram)
{
    ServerKey key;
    RakPeer server, client;
    server.InitializeSecurity(nullptr, nullptr, (const char*)key.p, (const char*)key.q);
    client.InitializeSecurity((const char*)&key.e, (const char*)key.n, nullptr, nullptr);
    server.SetMaximumIncomingConnections(2);
    RecordingSocketLayer recorder;
    // The override is shared by the whole process and points to a local, so it must come off
    // before this test returns.
    SocketLayer::Instance()->SetSocketLayerOverride(&recorder);
    ASSERT_TRUE(Start(server, 2));
    ASSERT_TRUE(Start(client, 2));
    // Kept and asserted further down, after the peers have stopped and the override is off.
    const bool connected = Connect(client, server);
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        // Drops the datagrams of the handshake, since only those sent over the finished connection
        // have to be encrypted.
        recorder.sent.clear();
    }
    // Its first letter doubles as the message id, which is why the server waits for 'p'.
    const char secret[] = "plaintext-marker-0123456789";
    for (int i = 0; connected && i < 20; ++i)
        client.Send(secret, sizeof(secret), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                    SystemAddress("127.0.0.1", PortOf(server)), false);
    Packet* p = nullptr;
    for (int i = 0; connected && i < 20; ++i)
    {
        p = WaitFor(server, (unsigned char)'p');
        if (p == nullptr)
            break;
        EXPECT_EQ(0, memcmp(p->data, secret, sizeof(secret)));
        server.DeallocatePacket(p);
    }
    // With both peers stopped no thread adds to the recorder any more, so the loop below reads it
    // without the lock.
    client.Shutdown(0);
    server.Shutdown(0);
    SocketLayer::Instance()->SetSocketLayerOverride(nullptr);
    ASSERT_TRUE(connected);
    EXPECT_NE(nullptr, p);
    ASSERT_FALSE(recorder.sent.empty());
    for (const auto& d : recorder.sent)
    {
        if (d.size() <= 2)
            continue; // the wake datagram of a shut-down
        // Encrypted datagrams are padded to whole 16-byte blocks.
        EXPECT_EQ(0u, d.size() % 16) << d.size();
        // Looks for the first nine characters, "plaintext", anywhere in the datagram.
        EXPECT_EQ(d.end(), std::search(d.begin(), d.end(), secret, secret + 9));
    }
}

TEST(RakPeerSecurityTests, AWrongOrMissingPinnedKeyRefuses)
{
    ServerKey key, other;
    RakPeer server, client, unpinned;
    server.InitializeSecurity(nullptr, nullptr, (const char*)key.p, (const char*)key.q);
    client.InitializeSecurity((const char*)&other.e, (const char*)other.n, nullptr, nullptr);
    // Turns security on without a key to compare with. Connect then refuses at once, while the
    // client with the wrong key learns of the mismatch only from the server's answer.
    unpinned.InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(Start(server, 2));
    ASSERT_TRUE(Start(client, 2));
    ASSERT_TRUE(Start(unpinned, 2));
    EXPECT_FALSE(unpinned.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", PortOf(server), nullptr, 0));
    Packet* p = WaitFor(client, ID_RSA_PUBLIC_KEY_MISMATCH);
    EXPECT_NE(nullptr, p);
    client.DeallocatePacket(p);
    EXPECT_FALSE(client.IsConnected(SystemAddress("127.0.0.1", PortOf(server))));
}

TEST(RakPeerSendReceiveTests, RefusedSendsReturnZero)
{
    RakPeer peer;
    const SystemAddress somewhere("127.0.0.1", 9);
    EXPECT_EQ(0u, peer.Send("x", 1, HIGH_PRIORITY, RELIABLE, 0, somewhere, false)) << "stopped";
    ASSERT_TRUE(Start(peer, 2));
    BitStream empty;
    EXPECT_EQ(0u, peer.Send("x", -1, HIGH_PRIORITY, RELIABLE, 0, somewhere, false));
    EXPECT_EQ(0u, peer.Send((const char*)nullptr, 1, HIGH_PRIORITY, RELIABLE, 0, somewhere, false));
    EXPECT_EQ(0u, peer.Send(&empty, HIGH_PRIORITY, RELIABLE, 0, somewhere, false));
    EXPECT_EQ(0u, peer.Send("x", 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_SYSTEM_ADDRESS, false));
    EXPECT_EQ(0u, peer.SendList(nullptr, nullptr, 1, HIGH_PRIORITY, RELIABLE, 0, somewhere, false));
    // Receipts count from 1; a refused send takes none.
    EXPECT_EQ(1u, peer.GetNextSendReceipt());
    // Nobody is connected at this address, yet the send is accepted and takes receipt 1. The five
    // refusals before it took none.
    EXPECT_EQ(1u, peer.Send("x", 1, HIGH_PRIORITY, RELIABLE, 0, somewhere, false));
    // Returns the value it had before the step.
    EXPECT_EQ(2u, peer.IncrementNextSendReceipt());
}

TEST(RakPeerSendReceiveTests, SendsToSelfArriveWithTheirReceipt)
{
    RakPeer peer;
    ASSERT_TRUE(Start(peer, 2));
    const SystemAddress self("127.0.0.1", PortOf(peer));
    const uint32_t receipt = peer.Send("abc", 3, HIGH_PRIORITY, RELIABLE_WITH_ACK_RECEIPT, 0, self, false);
    ASSERT_NE(0u, receipt);
    Packet* p = WaitFor(peer, 'a');
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(3u, p->length);
    EXPECT_EQ(peer.GetMyGUID(), p->senderGUID);
    // A message to oneself shows the peer's internal address as its sender, not the loopback
    // address it was sent to.
    EXPECT_EQ(peer.GetInternalID(), p->senderAddress);
    peer.DeallocatePacket(p);
    p = WaitFor(peer, ID_SND_RECEIPT_ACKED);
    ASSERT_NE(nullptr, p);
    // The id byte and the four bytes of the receipt number that Send returned.
    ASSERT_EQ(5u, p->length);
    uint32_t got;
    memcpy(&got, p->data + 1, 4);
    EXPECT_EQ(receipt, got);
    peer.DeallocatePacket(p);

    // The parts are joined into one message and an empty part adds nothing.
    const char* parts[] = {"de", "", "f"};
    const int lengths[] = {2, 0, 1};
    peer.SendList(parts, lengths, 3, HIGH_PRIORITY, RELIABLE, 0, AddressOrGUID(peer.GetMyGUID()), false);
    p = WaitFor(peer, 'd');
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(std::string("def"), std::string((const char*)p->data, p->length));
    peer.DeallocatePacket(p);
}

// Keeps messages of one id and counts the connection it was told about.
class KeepingPlugin : public PluginInterface2
{
  public:
    // Stopping the processing passes the packet to the plugin: Receive no longer returns it, and
    // whoever empties kept must free it through the peer.
    PluginReceiveResult OnReceive(Packet* packet) override
    {
        if (packet->data[0] != ID_USER_PACKET_ENUM)
            return RR_CONTINUE_PROCESSING;
        kept.push_back(packet);
        return RR_STOP_PROCESSING;
    }
    void OnNewConnection(SystemAddress, RakNetGUID guid, bool isIncoming) override
    {
        // One number tells direction and count apart: 10 means exactly one incoming connection and
        // no outgoing one.
        newConnections += isIncoming ? 10 : 1;
    }
    std::vector<Packet*> kept;
    int newConnections = 0;
};

TEST(RakPeerSendReceiveTests, TenThousandReliableOrderedMessagesArriveInOrder)
{
    RakPeer server, client;
    KeepingPlugin plugin;
    // Attached before the peers connect, otherwise it would miss the new connection.
    server.AttachPlugin(&plugin);
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(Start(server, 2));
    ASSERT_TRUE(Start(client, 2));
    ASSERT_TRUE(Connect(client, server));
    EXPECT_EQ(10, plugin.newConnections);
    const SystemAddress to("127.0.0.1", PortOf(server));
    const int count = 10000;
    for (int i = 0; i < count; ++i)
    {
        BitStream bs;
        // One above the id that the plugin keeps, so these messages reach Receive.
        bs.Write((unsigned char)(ID_USER_PACKET_ENUM + 1));
        bs.Write((uint32_t)i);
        ASSERT_NE(0u, client.Send(&bs, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false));
    }
    const unsigned char kept = ID_USER_PACKET_ENUM;
    // Sent last on the same ordered channel, so it cannot arrive before any of the numbered
    // messages.
    client.Send((const char*)&kept, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    int next = 0;
    for (Time end = GetTime() + 20000; next < count && GetTime() < end;)
    {
        Packet* p = server.Receive();
        if (p == nullptr)
        {
            RakSleep(1);
            continue;
        }
        if (p->data[0] == ID_USER_PACKET_ENUM + 1)
        {
            BitStream in(p->data, p->length, false);
            in.IgnoreBytes(1);
            uint32_t i = 0;
            ASSERT_TRUE(in.Read(i));
            // An exact match with the running number catches a lost, a repeated and an overtaking
            // message alike.
            ASSERT_EQ((uint32_t)next, i);
            ++next;
        }
        server.DeallocatePacket(p);
    }
    EXPECT_EQ(count, next);
    // Receive must go on being called, because it is what hands the message to the plugin.
    for (Time end = GetTime() + 2000; plugin.kept.empty() && GetTime() < end; RakSleep(1))
        EXPECT_EQ(nullptr, server.Receive()) << "the plugin keeps its message";
    ASSERT_EQ(1u, plugin.kept.size());
    server.DeallocatePacket(plugin.kept[0]);
    client.Shutdown(100, 0, LOW_PRIORITY);
    Packet* p = WaitFor(server, ID_DISCONNECTION_NOTIFICATION);
    EXPECT_NE(nullptr, p);
    server.DeallocatePacket(p);
    // The plugin is declared after the server and destroyed before it, so it has to be detached
    // here.
    server.DetachPlugin(&plugin);
}
} // namespace
