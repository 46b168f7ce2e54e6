#include "Runtime/Network/NetworkManager.h"

#include "RakNet/Sources/BitStream.h"
#include "Tests/Runtime/Network/NetworkManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using nettest::WasLogged;

struct RoutedCall
{
    NetworkManager* manager;
    int value;
    bool managerWasClient;
};
std::vector<RoutedCall> g_RoutedCalls;

void RecordRoutedCall(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = NetworkManager::FromPeer(parameters->peer);
    RakNet::BitStream stream(parameters->data, (parameters->bitCount + 7) / 8, false);
    int value = 0;
    stream.Read(value);
    g_RoutedCalls.push_back({manager, value, manager != nullptr && manager->IsClient()});
}

// The server forwards to everyone but the caller and buffers the call, as a view's handler does.
void RelayRoutedCall(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = NetworkManager::FromPeer(parameters->peer);
    RakNet::BitStream stream(parameters->data, (parameters->bitCount + 7) / 8, false);
    if (manager != nullptr && manager->IsServer())
    {
        NetworkViewID id;
        id.SetAllocatedID(51);
        manager->PeformRPCRelayAll(parameters->name, 1 | 4, id, 0, parameters->timestamp, parameters->sender, stream);
    }
    RecordRoutedCall(parameters);
}

class RPCRoutingTests : public nettest::NetworkManagerTest
{
  protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        g_RoutedCalls.clear();
    }
    NetworkManager& NewPeer()
    {
        NetworkManager& manager = NewManager();
        manager.RegisterRPC("Probe", RecordRoutedCall);
        manager.RegisterRPC("RelayedProbe", RelayRoutedCall);
        return manager;
    }
    void Join(NetworkManager& server, NetworkManager& client, std::initializer_list<NetworkManager*> others = {})
    {
        ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPort(), 0, ""));
        const size_t count = server.GetPlayers().size() + 1;
        ASSERT_TRUE(Pump({&server, &client}, [&] { return client.IsClient() && server.GetPlayers().size() == count; }));
        for (NetworkManager* other : others)
            other->NetworkUpdate();
    }
    static int CountFor(NetworkManager& manager)
    {
        int count = 0;
        for (const RoutedCall& received : g_RoutedCalls)
            count += received.manager == &manager;
        return count;
    }
    static void Payload(RakNet::BitStream& stream, int value) { stream.Write(value); }
};

TEST_F(RPCRoutingTests, BufferedCallsReachLateJoinersUntilRemoved)
{
    NetworkManager& server = NewPeer();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkViewID id;
    id.SetSceneID(5);
    RakNet::BitStream first;
    Payload(first, 11);
    RakNet::BitStream second;
    Payload(second, 12);
    server.PerformRPC("Probe", 2 | 4, first, id, 0);
    server.PerformRPC("Probe", 2 | 4, second, id, 3);
    server.PerformRPC("Probe", 2, second, id, 0); // not buffered
    ASSERT_EQ(2u, server.GetRPCBuffer().size());
    EXPECT_TRUE(WasLogged("Added RPC 'Probe' to buffer."));

    NetworkManager& late = NewPeer();
    Join(server, late);
    ASSERT_TRUE(Pump({&server, &late}, [&] { return CountFor(late) == 2; }));
    // In order of addition, after the client's admission.
    EXPECT_EQ(11, g_RoutedCalls[0].value);
    EXPECT_EQ(12, g_RoutedCalls[1].value);
    EXPECT_TRUE(g_RoutedCalls[0].managerWasClient);

    // Only sender 0's group-3 call goes; then all.
    server.RemoveRPCs(0, NetworkViewID(), 1u << 3);
    ASSERT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_EQ(0u, server.GetRPCBuffer()[0].group);
    server.RemoveRPCs(-1, NetworkViewID(), ~0u);
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    EXPECT_TRUE(WasLogged("1 RPC function were removed with RemoveRPC"));

    NetworkManager& later = NewPeer();
    Join(server, later);
    Pump({&server, &later}, [&] { return false; }, 300);
    EXPECT_EQ(0, CountFor(later));
}

TEST_F(RPCRoutingTests, ARelayedCallSkipsItsCallerAndOnlyTheCallerRemovesItsCalls)
{
    NetworkManager& server = NewPeer();
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    NetworkManager& one = NewPeer();
    NetworkManager& two = NewPeer();
    Join(server, one);
    Join(server, two, {&one});
    RakNet::BitStream payload;
    Payload(payload, 7);
    one.PerformRPC("RelayedProbe", 1, payload, NetworkViewID(), 0);
    ASSERT_TRUE(Pump({&server, &one, &two}, [&] { return CountFor(two) == 1 && CountFor(server) == 1; }));
    Pump({&server, &one, &two}, [&] { return false; }, 200);
    EXPECT_EQ(0, CountFor(one));
    EXPECT_EQ(7, g_RoutedCalls.back().value);
    ASSERT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_EQ(one.GetPlayerID(), server.GetRPCBuffer()[0].sender);

    // Player two cannot remove player one's calls by naming it.
    two.RemoveRPCs(one.GetPlayerID(), NetworkViewID(), ~0u);
    ASSERT_TRUE(Pump({&server, &two}, [&] { return WasLogged("only its own are removed"); }));
    EXPECT_EQ(1u, server.GetRPCBuffer().size());
    one.RemoveRPCs(one.GetPlayerID(), NetworkViewID(), ~0u);
    ASSERT_TRUE(Pump({&server, &one}, [&] { return server.GetRPCBuffer().empty(); }));

    // A specific target, and a relay to a player who is not there.
    PlayerTable* target = server.GetPlayerEntry(two.GetPlayerID());
    ASSERT_NE(nullptr, target);
    RakNet::BitStream direct;
    Payload(direct, 9);
    server.PerformRPCSpecificTarget("Probe", target, direct, 0);
    ASSERT_TRUE(Pump({&server, &two}, [&] { return CountFor(two) == 2; }));
    EXPECT_EQ(9, g_RoutedCalls.back().value);
    server.PerformRPCRelaySpecific("Probe", &direct, 42);
    EXPECT_TRUE(WasLogged("Couldn't relay RPC call 'Probe' because the player 42 is not connected"));
}
} // namespace
