// One state-send pass of a server's 1,000 network views, each observing a transform that moves
// between two poses from pass to pass, to 8 clients connected over the loopback; beside the same
// delta states, packed beforehand, handed to the peer's Send for every client. Both sides send
// reliably ordered; the clients' queues are emptied outside the timing.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "RakNet/Sources/RakSleep.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const int kViewCount = 1000;
const int kClientCount = 8;

void Quiet(const std::string&, const std::string&, int) {}

// Holds the server, its clients and the views for both benchmarks. The vectors views, transforms
// and packed run parallel: entry i of each belongs to the same game object.
struct LoopbackGame
{
    NetworkManager* server = nullptr;
    std::vector<NetworkManager*> clients;
    std::vector<NetworkView*> views;
    std::vector<Transform*> transforms;
    std::vector<std::unique_ptr<RakNet::BitStream>> packed; // one delta state a view
    int pose = 0;

    static NetworkManager* NewManager()
    {
        return static_cast<NetworkManager*>(
            Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    }

    LoopbackGame()
    {
        BaseObjectManager::StaticInitialize();
        InstallNetworkClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        RegisterLogCallback(Quiet, false);
        SetNetworkBindAddress("127.0.0.1");
        server = NewManager();
        // Only the server goes into the manager context, although the clients are managers in the
        // same process.
        SetManagerPtrInContext(ManagerContext::kNetworkManager, server);
        if (server->InitializeServer(kClientCount, 0, false) != 0)
            abort();
        for (int i = 0; i < kClientCount; ++i)
        {
            NetworkManager* client = NewManager();
            // The port is asked of the server, so the server has to be initialized before any
            // client connects.
            if (client->Connect("127.0.0.1", server->GetPort(), 0, "") != 0)
                abort();
            clients.push_back(client);
        }
        // Server and clients share this thread, so all of them are updated in turn until the
        // connections stand. Both ends must agree: the server counts every client and every client
        // reports itself connected. After 20 seconds the setup gives up.
        const RakNet::Time end = RakNet::GetTime() + 20000;
        while (server->GetConnectionCount() < kClientCount || !AllClients())
        {
            if (RakNet::GetTime() > end)
                abort();
            server->NetworkUpdate();
            for (NetworkManager* client : clients)
                client->NetworkUpdate();
            RakSleep(1);
        }
        for (int i = 0; i < kViewCount; ++i)
        {
            Orvex::GameObject& gameObject = CreateGameObject("View", "Transform", "NetworkView", nullptr);
            NetworkView& view = *gameObject.QueryComponent<NetworkView>();
            Transform& transform = *gameObject.QueryComponent<Transform>();
            view.SetObserved(&transform);
            // Rejoins the lists by its mode, reliable delta.
            view.SetEnabled(false);
            view.SetEnabled(true);
            NetworkViewID id;
            // Scene IDs count from 1, so no view gets ID 0.
            id.SetSceneID((uint32_t)(i + 1));
            view.SetViewID(id);
            views.push_back(&view);
            transforms.push_back(&transform);
        }
        // Each view's state moving from one pose to the other, as a pass sends it.
        for (int i = 0; i < kViewCount; ++i)
        {
            // The first Pack has no earlier state to compare with; its output is thrown away and
            // only the state it records is kept. The second packs the moved transform against that
            // state, and its stream is the one stored. For view 10, x goes from 5.0 to 5.1.
            Move(i, 0);
            BitstreamPacker::State first, second;
            RakNet::BitStream scratch;
            views[i]->Pack(scratch, &first, nullptr, 0, kMsgStateDelta);
            Move(i, 1);
            packed.emplace_back(new RakNet::BitStream());
            views[i]->Pack(*packed.back(), &second, first.data(), (int)first.size(), kMsgStateDelta);
        }
        // The initial states go out in the first pass.
        server->SendViewStates();
        Drain();
    }

    bool AllClients() const
    {
        for (NetworkManager* client : clients)
            if (!client->IsClient())
                return false;
        return true;
    }

    // Only x depends on the pose, by 0.1, while y and z stay fixed.
    void Move(int i, int to)
    {
        transforms[(size_t)i]->SetLocalPosition(Vector3f(0.5f * (float)i + 0.1f * (float)to, 1.0f, -2.0f));
    }

    // What reached the clients, read off their peers without the engine's processing.
    void Drain()
    {
        RakSleep(1);
        for (NetworkManager* client : clients)
            while (RakNet::Packet* packet = client->GetPeer()->Receive())
                client->GetPeer()->DeallocatePacket(packet);
    }
};

LoopbackGame& Game()
{
    static LoopbackGame game;
    return game;
}

void BM_SendPass(benchmark::State& state)
{
    LoopbackGame& game = Game();
    for (auto _ : state)
    {
        // Switches between 0 and 1. The pose lives in the shared game, so the alternation carries
        // on when the benchmark function is called again.
        game.pose ^= 1;
        // Moving the transforms is part of the timed pass; only the drain is left out.
        for (int i = 0; i < kViewCount; ++i)
            game.Move(i, game.pose);
        game.server->SendViewStates();
        state.PauseTiming();
        game.Drain();
        state.ResumeTiming();
    }
    // An item is one view's state for one client, 8,000 in a pass. The peer benchmark counts the
    // same way.
    state.SetItemsProcessed(state.iterations() * kViewCount * kClientCount);
}
BENCHMARK(BM_SendPass)->Name("NetworkSendState/Orvex")->Unit(benchmark::kMicrosecond);

// The lower bound for a pass: no transform is read and no state compared, and the stored streams
// are sent again unchanged each time.
void BM_PeerSend(benchmark::State& state)
{
    LoopbackGame& game = Game();
    RakNet::RakPeerInterface* peer = game.server->GetPeer();
    const std::vector<PlayerTable>& players = game.server->GetPlayers();
    for (auto _ : state)
    {
        // Makes one Send call per view and client, addressed to that player alone because the
        // broadcast flag is false. All go out on ordering channel 0.
        for (const std::unique_ptr<RakNet::BitStream>& stream : game.packed)
            for (const PlayerTable& player : players)
                peer->Send(stream.get(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(player.playerAddress),
                           false);
        // Without emptying the queues, undelivered packets would pile up from pass to pass and
        // weigh on later timings.
        state.PauseTiming();
        game.Drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kViewCount * kClientCount);
}
BENCHMARK(BM_PeerSend)->Name("NetworkSendState/PeerSend")->Unit(benchmark::kMicrosecond);
} // namespace
