// The manager's outside services on 127.0.0.1: doubles of the connection tester, the relay proxy
// and the NAT facilitator speak only their messages; the tester's clock is the test's own.
#include "Runtime/Network/ConnectionTester.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/NatPunchthroughClient.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using nettest::ServiceDouble;
using nettest::WasLogged;

// Lets a test choose the answer of the address check, which is installed as a plain function and
// cannot capture a local. SetUp sets it back to false.
bool g_Public = false;
bool TestPublicAddress()
{
    return g_Public;
}

class ConnectionTesterTests : public nettest::NetworkManagerTest
{
  protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        // The clock stands still unless a test moves it, so time outs can be tested without
        // waiting.
        nettest::TestNow() = 1000;
        g_Public = false;
        ConnectionTester::SetClock(nettest::TestClock);
        ConnectionTester::SetPublicAddressCheck(TestPublicAddress);
        // Has to come before a test makes its managers, which take their service hosts from here;
        // the tests then fill in just the ports of their doubles.
        SetNetworkServiceHosts("127.0.0.1", "127.0.0.1", "127.0.0.1");
    }
    void TearDown() override
    {
        // The base fixture is torn down while the test's clock and address check are still
        // installed. Both are static and would otherwise stay in place for later tests.
        NetworkManagerTest::TearDown();
        ConnectionTester::SetClock(nullptr);
        ConnectionTester::SetPublicAddressCheck(nullptr);
        SetNetworkServiceHosts("", "", "");
    }
    // Updates the manager and polls the doubles until done() holds.
    static bool PumpWith(NetworkManager& manager, std::initializer_list<ServiceDouble*> doubles,
                         const std::function<bool()>& done, unsigned timeoutMs = 5000)
    {
        // The doubles are polled inside the condition, before done() is asked, so done() sees what
        // their handlers have just changed. The result is false on a time out; a condition that is
        // never true therefore simply runs everything for the given time.
        return nettest::PumpManagers({&manager}, [&] {
            for (ServiceDouble* service : doubles)
                service->Poll();
            return done();
        }, timeoutMs);
    }
    // A tester that answers every detection request with the NAT type.
    static void AnswerNatType(ServiceDouble& tester, unsigned char type)
    {
        // The type is captured by value because this function returns before a packet arrives. The
        // tester is captured by reference and owns the handler, so it lives as long as the handler
        // does.
        tester.onPacket = [&tester, type](RakNet::Packet& p) {
            if (p.data[0] != ID_NAT_TYPE_DETECTION_REQUEST || p.length < 2 || p.data[1] == 0)
                return;
            // The answer is the message identifier followed by one byte with the type.
            RakNet::BitStream out;
            out.Write((unsigned char)ID_NAT_TYPE_DETECTION_RESULT);
            out.Write(type);
            tester.Send(out, p.senderAddress);
        };
    }
};

TEST_F(ConnectionTesterTests, TheTestersNatTypesMapToResults)
{
    // Types 0 to 4 each have their own result. 9 is not a known type and must end in -2, the
    // result for a failed test.
    const struct
    {
        unsigned char natType;
        int result;
    } cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {9, -2}};
    NetworkManager& manager = NewManager();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.natType);
        ServiceDouble tester;
        ASSERT_TRUE(tester.started);
        AnswerNatType(tester, c.natType);
        // From the second round on a result already stands. The new address must drop it, or the
        // unforced call below would return the old result instead of starting a test.
        manager.SetConnTesterAddress(tester.Address());
        // -1 means that a test is running; the result arrives during later updates.
        EXPECT_EQ(-1, manager.TestConnection(false, false));
        // Test type 1 is the NAT test, chosen here because the address check says the address is
        // not public; 0 means that no test is running.
        EXPECT_EQ(1, manager.GetConnectionTester()->GetTestType());
        ASSERT_TRUE(PumpWith(manager, {&tester}, [&] { return manager.GetConnTesterStatus() != -1; }));
        EXPECT_EQ(c.result, manager.GetConnTesterStatus());
        EXPECT_EQ(0, manager.GetConnectionTester()->GetTestType());
        // The result stands until a forced test.
        EXPECT_EQ(c.result, manager.TestConnection(false, false));
        // The tester's own peer is shut down once a result is in, so the next round starts it
        // afresh.
        EXPECT_FALSE(manager.GetConnectionTester()->GetPeer()->IsActive());
    }
    EXPECT_TRUE(WasLogged("Starting NAT connection test."));
    EXPECT_TRUE(WasLogged("Connection Tester returned invalid NAT type."));
}

TEST_F(ConnectionTesterTests, APublicAddressIsTestedThroughTheServersPort)
{
    g_Public = true;
    NetworkManager& manager = NewManager();
    ServiceDouble tester;
    manager.SetConnTesterAddress(tester.Address());
    // No server here: 4 at once, and the tester is not kept connected.
    EXPECT_EQ(4, manager.TestConnection(false, false));
    EXPECT_FALSE(manager.GetConnectionTester()->GetPeer()->IsActive());
    EXPECT_TRUE(WasLogged("Starting public address connection test."));

    // A server: the tester is asked to connect to its port and cannot (254).
    ASSERT_EQ(0, manager.InitializeServer(4, 0, false));
    int askedPort = -1;
    tester.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] != kTestMessageTestPort)
            return;
        // Reads the packet's bytes in place without copying them. The identifier byte is skipped,
        // then comes the port as an int.
        RakNet::BitStream in(p.data, p.length, false);
        in.IgnoreBytes(1);
        in.Read(askedPort);
        RakNet::BitStream out;
        out.Write((unsigned char)kTestMessageTestFailed);
        tester.Send(out, p.senderAddress);
    };
    // Forced, because the 4 from the first call still stands and would be returned again.
    EXPECT_EQ(-1, manager.TestConnection(false, true));
    // Type 2 is the public address test.
    EXPECT_EQ(2, manager.GetConnectionTester()->GetTestType());
    ASSERT_TRUE(PumpWith(manager, {&tester}, [&] { return manager.GetConnTesterStatus() != -1; }));
    EXPECT_EQ(3, manager.GetConnTesterStatus());
    // The tester must be told the port the server really listens on, not the 0 it was asked to
    // open.
    EXPECT_EQ(manager.GetPort(), askedPort);

    // The tester reaches the server: 2, through the manager's own peer.
    ServiceDouble reaching;
    manager.SetConnTesterAddress(reaching.Address());
    // No answer is sent here. The double connects to the server instead, and that incoming
    // connection alone must complete the test with result 2.
    reaching.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] == kTestMessageTestPort)
            reaching.peer.Connect("127.0.0.1", (unsigned short)manager.GetPort(), nullptr, 0);
    };
    EXPECT_EQ(-1, manager.TestConnection(false, true));
    ASSERT_TRUE(PumpWith(manager, {&reaching}, [&] { return manager.GetConnTesterStatus() != -1; }));
    EXPECT_EQ(2, manager.GetConnTesterStatus());
    EXPECT_EQ(0, manager.GetConnectionTester()->GetTestType());
}

TEST_F(ConnectionTesterTests, AFailedTestIsRetriedOnlyAfterItsTimeOut)
{
    NetworkManager& manager = NewManager();
    ServiceDouble tester;
    // The tester hangs up on the request: -2.
    tester.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] == ID_NAT_TYPE_DETECTION_REQUEST)
            tester.peer.CloseConnection(p.senderAddress, true);
    };
    // The double closes the connection with a notification, so the manager learns of it at once
    // instead of waiting for the connection to time out.
    manager.SetConnTesterAddress(tester.Address());
    EXPECT_EQ(-1, manager.TestConnection(true, false));
    ASSERT_TRUE(PumpWith(manager, {&tester}, [&] { return manager.GetConnTesterStatus() != -1; }));
    EXPECT_EQ(-2, manager.GetConnTesterStatus());
    EXPECT_TRUE(WasLogged("Disconnected from connection tester."));
    // An unforced call returns the stored failure and does not try again.
    EXPECT_EQ(-2, manager.TestConnection(true, false));
    // The test began at 1000. At 1060 even a forced call is refused, at 1061 it starts a new test,
    // so more than 60 seconds must have passed.
    nettest::TestNow() += 60;
    EXPECT_EQ(-2, manager.TestConnection(true, true));
    // Type 0 shows that the refused call started nothing behind the unchanged result.
    EXPECT_EQ(0, manager.GetConnectionTester()->GetTestType());
    nettest::TestNow() += 1;
    EXPECT_EQ(-1, manager.TestConnection(true, true));
    EXPECT_EQ(1, manager.GetConnectionTester()->GetTestType());

    // A tester that never answers: the test times out after 61 s, the result then -2.
    tester.onPacket = nullptr;
    ASSERT_TRUE(PumpWith(manager, {&tester}, [&] { return tester.Saw(ID_NAT_TYPE_DETECTION_REQUEST); }));
    // This test began at 1061, so the clock now reads 1121 and exactly 60 seconds have passed.
    // That is still within the limit; the next second ends the test.
    nettest::TestNow() += 60;
    // One direct update is enough, as the time out depends on the test's clock and not on network
    // traffic.
    manager.NetworkUpdate();
    EXPECT_EQ(-1, manager.GetConnTesterStatus());
    nettest::TestNow() += 1;
    manager.NetworkUpdate();
    EXPECT_EQ(-2, manager.GetConnTesterStatus());
    EXPECT_TRUE(WasLogged("Timeout during connection test"));
}

TEST_F(ConnectionTesterTests, OnlyTheTestersAnswersCount)
{
    NetworkManager& manager = NewManager();
    ServiceDouble tester;
    manager.SetConnTesterAddress(tester.Address());
    EXPECT_EQ(-1, manager.TestConnection(true, false));
    // The request has to be out before the stranger interferes, so that a real test is waiting for
    // its answer.
    ASSERT_TRUE(PumpWith(manager, {&tester}, [&] { return tester.Saw(ID_NAT_TYPE_DETECTION_REQUEST); }));
    // Another peer connects to the tester's own peer and sends a result and a 254.
    ServiceDouble stranger;
    RakNet::RakPeerInterface* testerPeer = manager.GetConnectionTester()->GetPeer();
    // Opens a slot for an incoming connection, without which the stranger could not reach this
    // peer.
    testerPeer->SetMaximumIncomingConnections(1);
    ASSERT_TRUE(stranger.peer.Connect("127.0.0.1", testerPeer->GetInternalID().port, nullptr, 0));
    bool sent = false;
    // Messages can be sent only once the connection is accepted. Both are well formed: from the
    // real tester, type 1 would give result 7 and the failure message result 3.
    stranger.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] != ID_CONNECTION_REQUEST_ACCEPTED)
            return;
        RakNet::BitStream result;
        result.Write((unsigned char)ID_NAT_TYPE_DETECTION_RESULT);
        result.Write((unsigned char)1);
        stranger.Send(result, p.senderAddress);
        RakNet::BitStream failed;
        failed.Write((unsigned char)kTestMessageTestFailed);
        stranger.Send(failed, p.senderAddress);
        sent = true;
    };
    ASSERT_TRUE(PumpWith(manager, {&tester, &stranger}, [&] { return sent; }));
    // The flag says just that the messages were sent. Another 300 ms of updates give them time to
    // arrive, and the false return is expected.
    PumpWith(manager, {&tester, &stranger}, [] { return false; }, 300);
    // The test must still be running, with neither message taken as its answer.
    EXPECT_EQ(-1, manager.GetConnTesterStatus());
    EXPECT_EQ(1, manager.GetConnectionTester()->GetTestType());
}

TEST_F(ConnectionTesterTests, ASecondPingWaitsForTheFirst)
{
    NetworkManager& manager = NewManager();
    Ping* first = new Ping("127.0.0.1");
    Ping* second = new Ping("127.0.0.1");
    manager.PingWrapper(first);
    manager.PingWrapper(second);
    // The first ping starts at once and does not count as queued; the second waits.
    EXPECT_EQ(1u, manager.GetPingQueueSize());
    // No manager is updated here, so the first ping finishes by itself while nothing can start the
    // second.
    ASSERT_TRUE(nettest::PumpManagers({}, [&] { return first->GetIsDone(); }));
    EXPECT_FALSE(second->GetIsDone());
    // The manager's update notices the finished ping and starts the next one in the queue.
    ASSERT_TRUE(nettest::PumpManagers({&manager}, [&] { return second->GetIsDone(); }));
    EXPECT_EQ(0u, manager.GetPingQueueSize());
    // The test holds its own references and gives them up through Release, not delete.
    first->Release();
    second->Release();
}

TEST_F(ConnectionTesterTests, AServerBehindTheProxyGetsItsRelayPortAndRelayedClients)
{
    ServiceDouble proxy;
    NetworkManager& server = NewManager();
    // The host was set in SetUp, so the double's port completes the address. This must happen
    // before InitializeServer, which contacts the proxy.
    server.GetProxyAddress().port = proxy.Address().port;
    server.SetUseProxy(true);
    const unsigned short relayPort = 4000;
    std::vector<unsigned char> toClient;
    // Plays the proxy: it grants a relay port when the server asks for one and keeps the bytes of
    // whatever the server wants passed to a client. They are copied because the packet does not
    // outlive the handler.
    proxy.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] == kMsgProxyServerInit)
        {
            RakNet::BitStream out;
            out.Write((unsigned char)kMsgProxyServerInit);
            out.Write((int)3);
            // The variable is an unsigned short, so two bytes are written. The width of each field
            // is part of the message format.
            out.Write(relayPort);
            proxy.Send(out, p.senderAddress);
        }
        else if (p.data[0] == kMsgProxyToClient)
            toClient.assign(p.data, p.data + p.length);
    };
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    ASSERT_TRUE(PumpWith(server, {&proxy}, [&] { return server.GetRelayPort() != 0; }));
    // Player -2 stands for the relay: the call gives the granted port, while GetPort() without an
    // argument gives the server's own.
    EXPECT_EQ(4000, server.GetPort(-2));
    EXPECT_EQ("127.0.0.1", server.GetIPAddress(-2));
    EXPECT_TRUE(WasLogged("Successfully initialized relay service from proxy server. Using port 4000."));
    EXPECT_TRUE(WasLogged("Proxy version 3"));

    // A relayed client asks to join: its row is relayed and its 129 goes back through the proxy.
    const RakNet::SystemAddress client("10.1.2.3", 5555);
    // A relayed message is an envelope, the relay identifier and the client's address, followed by
    // the client's message as it would have sent it directly.
    RakNet::BitStream relay;
    relay.Write((unsigned char)kMsgProxyRelay);
    relay.Write(client);
    relay.Write((unsigned char)kMsgInitRequest);
    relay.Write((int)3);
    relay.Write((int)1);
    proxy.Send(relay, RakNet::SystemAddress("127.0.0.1", (unsigned short)server.GetPort()));
    ASSERT_TRUE(PumpWith(server, {&proxy}, [&] { return !toClient.empty(); }));
    ASSERT_EQ(1, server.GetConnectionCount());
    EXPECT_TRUE(server.GetPlayers()[0].relayed);
    EXPECT_TRUE(server.GetPlayers()[0].playerAddress == client);
    // One byte for the identifier, four for the IP address and two for the port come before the
    // inner message, so its identifier is at index 7.
    ASSERT_GE(toClient.size(), 8u);
    RakNet::BitStream in(toClient.data(), (unsigned)toClient.size(), false);
    in.IgnoreBytes(1);
    RakNet::SystemAddress named;
    in.Read(named);
    EXPECT_TRUE(named == client);
    EXPECT_EQ(kMsgClientInit, toClient[7]);

    // The relayed client leaves.
    RakNet::BitStream leave;
    leave.Write((unsigned char)kMsgProxyRelay);
    leave.Write(client);
    leave.Write((unsigned char)ID_DISCONNECTION_NOTIFICATION);
    proxy.Send(leave, RakNet::SystemAddress("127.0.0.1", (unsigned short)server.GetPort()));
    ASSERT_TRUE(PumpWith(server, {&proxy}, [&] { return server.GetConnectionCount() == 0; }));

    // No free port: -1, the granted port kept.
    RakNet::BitStream init;
    init.Write((unsigned char)kMsgProxyServerInit);
    init.Write((int)3);
    init.Write((unsigned short)0);
    proxy.Send(init, RakNet::SystemAddress("127.0.0.1", (unsigned short)server.GetPort()));
    ASSERT_TRUE(PumpWith(server, {&proxy}, [&] {
        return WasLogged("Failed to initialize relay service from proxy server. No available ports reported.");
    }));
    EXPECT_EQ(4000, server.GetPort(-2));
}

TEST_F(ConnectionTesterTests, AClientBehindTheProxyAsksThroughItAndIsAdmittedByIt)
{
    ServiceDouble proxy;
    NetworkManager& client = NewManager();
    client.GetProxyAddress().port = proxy.Address().port;
    client.SetUseProxy(true);
    RakNet::SystemAddress named;
    std::string password;
    int version = 0;
    proxy.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] != kMsgProxyInitRequest)
            return;
        // The fields have to be read in the order they were written. A bool takes a single bit, so
        // one wrong step would shift all that follows.
        RakNet::BitStream in(p.data, p.length, false);
        in.IgnoreBytes(1);
        int one = 0;
        bool hasPassword = false, nat = true;
        unsigned int length = 0;
        in.Read(one);
        in.Read(named);
        in.Read(hasPassword);
        // The length is checked before the string is resized, and the characters are present just
        // when the bool before them is set.
        if (hasPassword && in.Read(length) && length < 64)
        {
            password.resize(length);
            in.Read(&password[0], length);
        }
        in.Read(nat);
        in.Read(version);
        // The server's admission, as the proxy relays it.
        RakNet::BitStream init;
        init.Write((unsigned char)kMsgClientInit);
        // The literal types set the field widths: each of these values travels as four bytes. The
        // third, 3, is the player ID checked below.
        init.Write(1);
        init.Write(0);
        init.Write(3);
        init.Write(50u);
        init.Write(1u);
        init.Write(0u);
        proxy.Send(init, p.senderAddress);
    };
    // The 0 says that the attempt has begun. The address is not contacted directly; it travels
    // inside the request to the proxy.
    ASSERT_EQ(0, client.Connect("10.9.8.7", 4444, 0, "pw"));
    EXPECT_TRUE(WasLogged("Sent connect request to proxy at 127.0.0.1"));
    ASSERT_TRUE(PumpWith(client, {&proxy}, [&] { return client.IsClient(); }));
    EXPECT_TRUE(named == RakNet::SystemAddress("10.9.8.7", 4444));
    EXPECT_EQ("pw", password);
    EXPECT_EQ(1, version);
    EXPECT_EQ(3, client.GetPlayerID());
    // Although another address was asked for, the client treats the proxy as its server from now
    // on, since all its traffic goes there.
    EXPECT_TRUE(client.GetServerAddress() == proxy.Address());
    // The password must not turn up in quotes in the log of the connect request.
    EXPECT_FALSE(WasLogged("pw\""));

    // Losing the proxy ends the connection for the scripts; the table stays.
    proxy.peer.CloseConnection(RakNet::SystemAddress("127.0.0.1", (unsigned short)client.GetPort()), true);
    ASSERT_TRUE(PumpWith(client, {&proxy}, [&] { return WasLogged("Lost connection to proxy server at"); }));
    // The lost connection is reported, but its entry remains in the table.
    EXPECT_EQ(1, client.GetConnectionCount());
}

TEST_F(ConnectionTesterTests, RelayedMessagesAreTakenOnlyFromTheProxy)
{
    ServiceDouble proxy, stranger;
    NetworkManager& server = NewManager();
    server.GetProxyAddress().port = proxy.Address().port;
    server.SetUseProxy(true);
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    const RakNet::SystemAddress self("127.0.0.1", (unsigned short)server.GetPort());
    // Shows that the server is connected to the proxy. This double has no handler and grants
    // nothing, so the relay port must still be 0 at the end.
    ASSERT_TRUE(PumpWith(server, {&proxy}, [&] { return proxy.Saw(kMsgProxyServerInit); }));
    // The stranger gets in as an ordinary client, so its messages do reach the server and can be
    // refused only because of who sent them.
    ASSERT_TRUE(stranger.peer.Connect("127.0.0.1", self.port, nullptr, 0));
    ASSERT_TRUE(PumpWith(server, {&stranger}, [&] { return stranger.Saw(ID_CONNECTION_REQUEST_ACCEPTED); }));

    // The same join request that is accepted from the proxy in the relay test above; here just the
    // sender differs.
    RakNet::BitStream relay;
    relay.Write((unsigned char)kMsgProxyRelay);
    relay.Write(RakNet::SystemAddress("10.1.2.3", 5555));
    relay.Write((unsigned char)kMsgInitRequest);
    relay.Write((int)3);
    relay.Write((int)1);
    stranger.Send(relay, self);
    RakNet::BitStream grant;
    grant.Write((unsigned char)kMsgProxyServerInit);
    grant.Write((int)1);
    grant.Write((unsigned short)4000);
    stranger.Send(grant, self);
    // From the proxy, but cut inside the header.
    RakNet::BitStream cut;
    cut.Write((unsigned char)kMsgProxyRelay);
    cut.Write((unsigned short)7);
    proxy.Send(cut, self);
    ASSERT_TRUE(PumpWith(server, {&proxy, &stranger}, [&] { return WasLogged("Malformed relayed message"); }));
    // The logged message answers the proxy's packet. The stranger's packets use another connection
    // and may come later, so updates go on for 200 ms before the checks.
    PumpWith(server, {&proxy, &stranger}, [] { return false; }, 200);
    EXPECT_EQ(0, server.GetConnectionCount());
    EXPECT_EQ(0, server.GetRelayPort());
    // The stranger's grant must not have put its own address in the proxy's place either.
    EXPECT_TRUE(server.GetProxyAddress() == proxy.Address());
}

TEST_F(ConnectionTesterTests, ConnectByGuidAsksTheFacilitatorAndAServerStaysAtIt)
{
    ServiceDouble facilitator;
    NetworkManager& server = NewManager();
    // Set before InitializeServer, whose last argument turns on NAT use and with it the connection
    // to the facilitator.
    server.GetFacilitatorAddress(false).port = facilitator.Address().port;
    ASSERT_EQ(0, server.InitializeServer(4, 0, true));
    EXPECT_TRUE(server.GetUseNat());
    ASSERT_TRUE(PumpWith(server, {&facilitator}, [&] { return facilitator.Saw(ID_NEW_INCOMING_CONNECTION); }));

    NetworkManager& client = NewManager();
    client.GetFacilitatorAddress(false).port = facilitator.Address().port;
    // No peer has this identifier, so the facilitator's double can only record that it was asked
    // for.
    const RakNet::RakNetGUID target(0x1234567890ull);
    RakNet::RakNetGUID named;
    // The identifier of the wanted peer follows directly after the message byte.
    facilitator.onPacket = [&](RakNet::Packet& p) {
        if (p.data[0] != ID_NAT_PUNCHTHROUGH_REQUEST)
            return;
        RakNet::BitStream in(p.data, p.length, false);
        in.IgnoreBytes(1);
        in.Read(named);
    };
    ASSERT_EQ(0, client.Connect(target, 0, "secret"));
    EXPECT_TRUE(client.GetServerGUID() == target);
    ASSERT_TRUE(PumpWith(client, {&facilitator}, [&] { return named == target; }));
    EXPECT_TRUE(WasLogged("Doing NAT punch through to " + std::string(target.ToString())));

    // A success not naming the server asked for moves nothing.
    RakNet::Packet forged = {};
    unsigned char bytes[] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1};
    forged.data = bytes;
    forged.length = 2;
    forged.senderAddress = RakNet::SystemAddress("127.0.0.1", 9);
    forged.senderGUID = RakNet::RakNetGUID(99);
    client.SetPacketForProcessing(&forged);
    client.ProcessPacket(ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    EXPECT_FALSE(client.GetServerAddress() == forged.senderAddress);
    // The one asked for: the client connects to the punched address.
    forged.senderGUID = target;
    // The manager still points at the same packet, so changing the sender's identifier is enough:
    // now it matches the target and the address is taken over.
    client.ProcessPacket(ID_NAT_PUNCHTHROUGH_SUCCEEDED);
    // Cleared because the packet is a local variable and must not be reached through the manager
    // later.
    client.SetPacketForProcessing(nullptr);
    EXPECT_TRUE(client.GetServerAddress() == forged.senderAddress);
    EXPECT_TRUE(WasLogged("Successfully performed NAT punchthrough to 127.0.0.1"));

    // Moving to another facilitator drops the old one, whose leaving the server then ignores.
    ServiceDouble next;
    server.SwapFacilitatorID(next.Address());
    EXPECT_TRUE(server.GetFacilitatorAddress(false) == next.Address());
    // Both doubles are polled: the old one has to receive the farewell while the server connects
    // to the new one.
    ASSERT_TRUE(PumpWith(server, {&facilitator, &next}, [&] { return facilitator.Saw(ID_DISCONNECTION_NOTIFICATION); }));
    // Leaving the old facilitator was intended, so the server keeps running and reports no lost
    // connection.
    EXPECT_TRUE(server.IsServer());
    EXPECT_FALSE(WasLogged("Connection lost to NAT facilitator"));

    // No facilitator configured: -2.
    SetNetworkServiceHosts("", "", "");
    NetworkManager& lost = NewManager();
    EXPECT_EQ(-2, lost.Connect(target, 0, ""));
    EXPECT_TRUE(WasLogged("Failed to connect to NAT facilitator at"));
}
} // namespace
