// Plug-ins attached to the peer: their order, their life-cycle and the hooks the peer's paths call.
#include "PeerTestSupport.h"

#include "RakNet/Sources/PluginInterface2.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

using namespace RakNet;

namespace
{
// Counts the calls of each hook by name. The lock is there because the peer can call hooks from
// its own threads while a test reads the counts. Update is not counted; it adds the tag to a list
// owned by the caller, if one was given.
class RecordingPlugin : public PluginInterface2
{
  public:
    explicit RecordingPlugin(int tag = 0, std::vector<int>* order = nullptr) : tag(tag), order(order) {}
    int Count(const std::string& hook)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A hook that was never called gets a fresh entry of 0 here, so asking for it is valid.
        return calls[hook];
    }
    void OnAttach() override { Note("attach"); }
    void OnDetach() override { Note("detach"); }
    void Update() override
    {
        if (order != nullptr)
            order->push_back(tag);
    }
    PluginReceiveResult OnReceive(Packet*) override
    {
        Note("receive");
        // Lets the packet go on to the caller; otherwise WaitFor would not see the messages it
        // waits for.
        return RR_CONTINUE_PROCESSING;
    }
    void OnRakPeerStartup() override { Note("startup"); }
    void OnRakPeerShutdown() override { Note("shutdown"); }
    void OnClosedConnection(SystemAddress, RakNetGUID, PI2_LostConnectionReason) override { Note("closed"); }
    void OnNewConnection(SystemAddress, RakNetGUID, bool) override { Note("new"); }
    void OnFailedConnectionAttempt(SystemAddress, PI2_FailedConnectionAttemptReason) override { Note("failed"); }
    void OnDirectSocketSend(const char*, const BitSize_t, SystemAddress) override { Note("socketSend"); }
    void OnDirectSocketReceive(const char*, const BitSize_t, SystemAddress) override { Note("socketReceive"); }
    void OnInternalPacket(InternalPacket*, unsigned, SystemAddress, uint64_t, int) override { Note("internal"); }
    void OnAck(unsigned int, SystemAddress, uint64_t) override { Note("ack"); }
    void OnPushBackPacket(const char*, const BitSize_t, SystemAddress) override { Note("pushBack"); }

  private:
    void Note(const char* hook)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls[hook];
    }
    int tag;
    std::vector<int>* order;
    std::mutex mutex;
    std::map<std::string, int> calls;
};
} // namespace

TEST(PeerPluginTests, DetachMovesTheLastIntoTheFreedPlace)
{
    RakPeer peer;
    std::vector<int> order;
    RecordingPlugin one(1, &order), two(2, &order), three(3, &order);
    ASSERT_TRUE(PeerTest::Start(peer, 1));
    peer.AttachPlugin(&one);
    peer.AttachPlugin(&two);
    peer.AttachPlugin(&three);
    // Attaching a plug-in twice has no effect: the attach count stays 1 and the list below holds
    // tag 1 once.
    peer.AttachPlugin(&one);
    EXPECT_EQ(one.Count("attach"), 1);
    EXPECT_EQ(one.GetRakPeerInterface(), &peer);
    // Receive runs every plug-in's Update in list order.
    EXPECT_EQ(peer.Receive(), nullptr);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    peer.DetachPlugin(&one);
    // Detaching again, or detaching null, is ignored and triggers no second OnDetach.
    peer.DetachPlugin(&one);
    peer.DetachPlugin(nullptr);
    EXPECT_EQ(one.Count("detach"), 1);
    EXPECT_EQ(one.GetRakPeerInterface(), nullptr);
    order.clear();
    EXPECT_EQ(peer.Receive(), nullptr);
    // From {1, 2, 3}, the last entry, 3, takes the place of 1, giving {3, 2}. Update order is
    // therefore not attach order once something has been detached.
    EXPECT_EQ(order, (std::vector<int>{3, 2}));
    // The plug-ins are declared after the peer and so die first; they are detached while they
    // still exist.
    peer.DetachPlugin(&two);
    peer.DetachPlugin(&three);
}

TEST(PeerPluginTests, PeerPathsCallEveryHook)
{
    RakPeer client, server;
    RecordingPlugin watcher;
    // Attached before the client starts, as the startup hook would otherwise have passed already.
    client.AttachPlugin(&watcher);
    ASSERT_TRUE(PeerTest::Start(server, 1));
    server.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(PeerTest::Start(client, 1));
    EXPECT_EQ(watcher.Count("startup"), 1);
    ASSERT_TRUE(PeerTest::Connect(client, server));
    EXPECT_EQ(watcher.Count("new"), 1);

    const char message[] = {(char)ID_USER_PACKET_ENUM, 'x'};
    server.Send(message, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                AddressOrGUID(client.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0)), false);
    Packet* p = PeerTest::WaitFor(client, ID_USER_PACKET_ENUM);
    ASSERT_NE(p, nullptr);
    client.DeallocatePacket(p);
    RakSleep(100);
    // The packet's content does not matter; handing it back is what makes the peer call the
    // push-back hook.
    client.PushBackPacket(client.AllocatePacket(1), false);
    client.CloseConnection(server.GetInternalID(UNASSIGNED_SYSTEM_ADDRESS, 0), true);
    // A port nobody listens on: the attempt fails after its retries.
    RakPeer closed;
    ASSERT_TRUE(PeerTest::Start(closed, 1));
    // The port is read while the peer is running, then freed by the shutdown, which leaves a
    // number that was valid a moment ago but has no listener.
    const unsigned short nobody = PeerTest::PortOf(closed);
    closed.Shutdown(0);
    // Two attempts 50 ms apart, so the failure arrives well within the 3 seconds that WaitFor
    // allows.
    ASSERT_TRUE(client.Connect("127.0.0.1", nobody, nullptr, 0, 0, 2, 50));
    client.DeallocatePacket(PeerTest::WaitFor(client, ID_CONNECTION_ATTEMPT_FAILED));
    client.Shutdown(0);
    EXPECT_EQ(watcher.Count("shutdown"), 1);
    // These counts depend on timing and resends, so they are only required to be above zero,
    // unlike the exact counts for startup, new and shutdown.
    for (const char* hook : {"receive", "closed", "failed", "socketSend", "socketReceive", "internal", "ack",
                             "pushBack"})
        EXPECT_GT(watcher.Count(hook), 0) << hook;
    client.DetachPlugin(&watcher);
}
