/*
 * Drives network managers over loopback UDP through start-up, admission, group filters and
 * disconnection, and round-trips their stored settings. Servers start on port 0 and the clients
 * are given the port read back with GetPort, so no fixed number can collide with another program.
 * Connect returns before the connection is up: both ends must be updated by Pump, which is why
 * tests wait for IsClient, and often for the server's connection count, before they check anything
 * that depends on it. Refusals are recognised by return codes and by lines in the captured log.
 */
#include "Runtime/Network/NetworkManager.h"

#include "RakNet/Sources/RakPeerInterface.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using nettest::WasLogged;

class NetworkManagerTests : public nettest::NetworkManagerTest
{
};

// A UDP socket on 127.0.0.1 that never answers; its port, the socket kept open by the caller.
int SilentSocket(unsigned short& port)
{
    // Being bound matters: datagrams to an unbound port can be answered with an unreachable error,
    // whereas here they vanish and the sender has to time out.
    const int descriptor = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    // The port was left at zero for the system to choose, so it has to be read back, in network
    // byte order.
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return descriptor;
}

TEST_F(NetworkManagerTests, DefaultsAndTheStoredFieldsRoundTrip)
{
    NetworkManager& manager = NewManager();
    EXPECT_EQ(15.0f, manager.GetSendRate());
    EXPECT_EQ(100, manager.GetMinimumAllocatableViewIDs());
    EXPECT_EQ(50005, manager.GetFacilitatorAddress(false).port);
    EXPECT_EQ(10737, manager.GetConnTesterAddress().port);
    EXPECT_EQ(10746, manager.GetProxyAddress().port);
    EXPECT_EQ(0, manager.GetPeerType());
    // A server is player 0 and clients count from 1, so -1 marks a manager outside a session.
    EXPECT_EQ(-1, manager.GetPlayerID());
    EXPECT_TRUE(manager.GetMessageQueueRunning());

    // Neither 3 nor the 30 below is what a new manager from the fixture has (2 and 15), so a field
    // missing from the transfer would show.
    manager.SetDebugLevel(3);
    manager.SetSendRate(30.0f);
    NetworkManager::AssetToPrefab prefabs;
    // No object with ID 42 is needed, since only the stored instance ID is compared.
    prefabs[OrvexGUID(1, 2, 3, 4)] = PPtr<Orvex::GameObject>(42);
    manager.SetAssetToPrefab(prefabs);
    dynamic_array<UInt8> bytes = WriteStreamed<false>(manager);
    NetworkManager& copy = NewManager();
    const StreamedReadResult read = ReadStreamed<false>(copy, bytes);
    EXPECT_FALSE(read.failed);
    // The reader has to stop exactly where the writer did; a field handled on one side alone would
    // move the end.
    EXPECT_EQ(bytes.size(), read.end);
    copy.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(3, copy.GetDebugLevel());
    EXPECT_EQ(30.0f, copy.GetSendRate());
    ASSERT_EQ(1u, copy.GetAssetToPrefab().size());
    EXPECT_EQ(42, copy.GetAssetToPrefab().begin()->second.GetInstanceID());
    // The reverse map has to mirror the loaded one, with the prefab as key and the GUID as value.
    ASSERT_EQ(1u, copy.GetPrefabToAsset().size());
    EXPECT_TRUE(copy.GetPrefabToAsset().begin()->second == OrvexGUID(1, 2, 3, 4));
}

TEST_F(NetworkManagerTests, AServerStartsOnceAndASecondOnItsPortIsRefused)
{
    NetworkManager& server = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    EXPECT_TRUE(server.IsServer());
    EXPECT_EQ(0, server.GetPlayerID());
    // One bit for each of the 32 groups: all are open for sending on a new server.
    EXPECT_EQ(0xFFFFFFFFu, server.GetSendingEnabled());
    EXPECT_TRUE(WasLogged("Running as server. Player ID is 0."));
    const int port = server.GetPort();
    ASSERT_NE(0, port);

    NetworkManager& second = NewManager();
    // The first server still holds the port. The failure must leave second idle, as the same
    // manager is started again below.
    EXPECT_EQ(-2, second.InitializeServer(4, port, false));
    EXPECT_TRUE(WasLogged("Failed to initialize network interface. Is the listen port already in use?"));
    EXPECT_EQ(0, second.GetPeerType());
    // With NAT but no facilitator configured: refused, nothing left running.
    EXPECT_EQ(-2, second.InitializeServer(4, 0, true));
    EXPECT_TRUE(WasLogged("Failed to connect to NAT facilitator"));
    EXPECT_FALSE(second.GetPeer()->IsActive());
    EXPECT_EQ(0, second.GetPeerType());
}

// Player numbers and init slots behave differently: the second client becomes player 2, but takes
// slot 0 again once the first has left it.
TEST_F(NetworkManagerTests, ClientsAreAdmittedAndALaterOneReusesTheFreedInitSlot)
{
    NetworkManager& server = NewManager();
    // At 50 IDs a batch, 120 needs three batches, since two would hold only 100.
    server.SetMinimumAllocatableViewIDs(120);
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkManager& client = NewManager();
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPort(), 0, ""));
    // Connect has only begun the handshake, so the manager is neither client nor server yet.
    EXPECT_EQ(0, client.GetPeerType());
    // The two ends reach this state in separate updates, and values from both are read next.
    ASSERT_TRUE(Pump({&server, &client}, [&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    EXPECT_EQ(1, client.GetPlayerID());
    EXPECT_EQ(1, client.GetConnectionCount());
    EXPECT_TRUE(WasLogged("Set player ID to 1"));
    EXPECT_TRUE(WasLogged("Allocated 3 batches of size 50 for player 1"));
    EXPECT_EQ(3u, client.GetNetworkViewIDAllocator().GetAvailableBatches().size());
    EXPECT_EQ(50, client.GetNetworkViewIDAllocator().GetBatchSize());
    ASSERT_EQ(1u, server.GetPlayerAddresses().size());
    EXPECT_EQ(0, server.GetPlayerAddresses()[0].initIndex);
    EXPECT_EQ(client.GetPort(), server.GetPort(1));
    EXPECT_EQ("127.0.0.1", server.GetIPAddress(1));
    // For a player who is not connected the lookups give an empty string and zero.
    EXPECT_EQ("", server.GetIPAddress(7));
    EXPECT_EQ(0, server.GetPort(7));
    EXPECT_EQ(client.GetGUID(), server.GetGUID(1));
    // -1 sets the limit to the present number of connections, here 1. The next client can still
    // join below because this one leaves first.
    server.SetMaxConnections(-1);
    EXPECT_EQ(1, server.GetMaxConnections());

    client.Disconnect(200);
    EXPECT_EQ(0, client.GetPeerType());
    ASSERT_TRUE(Pump({&server}, [&] { return server.GetConnectionCount() == 0; }));
    EXPECT_FALSE(server.GetUsedInitIndices()[0]);

    NetworkManager& next = NewManager();
    ASSERT_EQ(0, next.Connect("127.0.0.1", server.GetPort(), 0, ""));
    ASSERT_TRUE(Pump({&server, &next}, [&] { return next.IsClient(); }));
    EXPECT_EQ(2, next.GetPlayerID());
    ASSERT_EQ(1u, server.GetPlayerAddresses().size());
    EXPECT_EQ(0, server.GetPlayerAddresses()[0].initIndex);
}

TEST_F(NetworkManagerTests, ServerShutDownEndsTheClientsConnection)
{
    NetworkManager& server = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkManager& client = NewManager();
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPort(), 0, ""));
    ASSERT_TRUE(Pump({&server, &client}, [&] { return client.IsClient(); }));
    server.Disconnect(200);
    // The server gets no further update, so whatever tells the client must have left during
    // Disconnect.
    ASSERT_TRUE(Pump({&client}, [&] { return !client.IsClient(); }));
    EXPECT_EQ(0, client.GetConnectionCount());
    EXPECT_TRUE(WasLogged("The server has disconnected from the client. Most likely the server has shut down."));
}

TEST_F(NetworkManagerTests, HostListsEmptyOrSilent)
{
    NetworkManager& client = NewManager();
    // An empty list is refused at once by return code, while hosts that do not answer are accepted
    // with 0 and fail later through the log.
    EXPECT_EQ(-4, client.Connect(std::vector<std::string>(), 1, 0, ""));
    EXPECT_TRUE(WasLogged("Empty host IP list given in Connect\n"));

    unsigned short port = 0;
    const int silent = SilentSocket(port);
    EXPECT_EQ(0, client.Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.1"}, port, 0, "secret"));
    // Waits longer than the default five seconds, to leave room for the manager's own time-out.
    EXPECT_TRUE(Pump({&client}, [] { return WasLogged("no response"); }, 7000));
    EXPECT_TRUE(WasLogged("Unable to connect internally to NAT target(s), no response."));
    close(silent);
    // The password given to Connect must not turn up in any captured line, failure messages
    // included.
    for (const std::string& line : nettest::Logged())
        EXPECT_EQ(std::string::npos, line.find("secret")) << line;
}

TEST_F(NetworkManagerTests, AHostListConnectsToTheFirstServerThatAnswers)
{
    NetworkManager& server = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkManager& client = NewManager();
    // Both entries lead to the same server, so a pong for either one is enough to connect.
    EXPECT_EQ(0, client.Connect(std::vector<std::string>{"127.0.0.1", "127.0.0.1"}, server.GetPort(), 0, ""));
    ASSERT_TRUE(Pump({&server, &client}, [&] { return client.IsClient(); }));
    EXPECT_TRUE(WasLogged("Received pong from 127.0.0.1"));
}

TEST_F(NetworkManagerTests, GroupsGateSendingAndReceiving)
{
    NetworkManager& server = NewManager();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkManager& client = NewManager();
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPort(), 0, ""));
    ASSERT_TRUE(Pump({&server, &client}, [&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    // The setters take a player number but the checks take an address, which exists only once
    // player 1 has been admitted.
    const RakNet::SystemAddress player = server.GetSystemAddressFromIndex(1);
    server.SetReceivingGroupEnabled(1, 3, false);
    EXPECT_FALSE(server.MayReceiveFromPlayer(player, 3));
    // Group 4 shows that closing group 3 left its neighbour alone.
    EXPECT_TRUE(server.MayReceiveFromPlayer(player, 4));
    server.SetSendingGroupEnabled(1, 35, false); // group numbers keep their low five bits
    // 35 is 32 + 3, and its low five bits give 3, so the call above closed group 3.
    EXPECT_FALSE(server.MaySendToPlayer(player, 3));
    // Without a player number the group is closed for the whole manager, which MaySend reports.
    server.SetSendingGroupEnabled(2, false);
    EXPECT_FALSE(server.MaySend(2));
    EXPECT_TRUE(server.MaySend(1));
    server.SetReceivingGroupEnabled(9, 1, true);
    EXPECT_TRUE(WasLogged("SetReceivingEnabled failed because the player is not connected."));
    server.SetSendingGroupEnabled(9, 1, true);
    EXPECT_TRUE(WasLogged("SetSendingEnabled failed because the player is not connected."));
    server.CloseConnection(9, true);
    EXPECT_TRUE(WasLogged("Couldn't close connection because the player is not connected."));
}

// The pair as two processes: the child hosts, the parent joins; bounded by an alarm in each.
TEST_F(NetworkManagerTests, TwoProcessesOnTheLoopback)
{
    // Carries the port from child to parent; the parent's blocking read also tells it that the
    // server is up.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    // Forks before either process starts a peer: only the calling thread exists in the child, so a
    // running peer would lose its network thread there.
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        // Ends a hung child by signal, so the parent's waitpid cannot block forever.
        alarm(30);
        close(ready[0]);
        NetworkManager& server = NewManager();
        // _exit skips the fixture's teardown and the test reporting, which belong to the parent.
        // The codes 2, 3 and 4 tell which step failed.
        if (server.InitializeServer(4, 0, false) != 0)
            _exit(2);
        const unsigned short port = (unsigned short)server.GetPort();
        if (write(ready[1], &port, sizeof(port)) != (ssize_t)sizeof(port))
            _exit(3);
        const bool admitted = Pump({&server}, [&] { return server.GetConnectionCount() == 1; }, 20000);
        // Without the check of admitted, a server that nobody joined would have a count of 0 and
        // pass at once.
        const bool left = admitted && Pump({&server}, [&] { return server.GetConnectionCount() == 0; }, 20000);
        _exit(left ? 0 : 4);
    }
    // While the parent held its own write end open, the read below would block instead of
    // returning 0 if the child died before writing.
    close(ready[1]);
    unsigned short port = 0;
    const bool gotPort = read(ready[0], &port, sizeof(port)) == (ssize_t)sizeof(port);
    close(ready[0]);
    bool joined = false;
    if (gotPort)
    {
        NetworkManager& taken = NewManager();
        // The port now belongs to another process, so the clash is also tested without shared
        // state.
        EXPECT_EQ(-2, taken.InitializeServer(4, port, false));
        NetworkManager& client = NewManager();
        EXPECT_EQ(0, client.Connect("127.0.0.1", port, 0, ""));
        joined = Pump({&client}, [&] { return client.IsClient(); }, 20000);
        EXPECT_EQ(1, client.GetPlayerID());
        // The child is waiting for this departure before it exits with 0.
        client.Disconnect(200);
    }
    else
        kill(child, SIGKILL);
    int status = 0;
    // Reaps the child before the remaining checks, so a failed join leaves no process behind.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(joined);
    // False if a signal ended the child, be it the alarm or the kill; the exit code means
    // something only after this check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
} // namespace
