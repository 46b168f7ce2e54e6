// Objects instantiated and destroyed on every peer, the view-ID batches behind them and the payload
// checks, with a server and clients on 127.0.0.1.

#include "Runtime/Network/NetworkInstantiate.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Tests/Runtime/Network/NetworkViewFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using nettest::Logged;
using nettest::WasLogged;

// Any fixed value serves as long as it differs from the (9, 9, 9, 9) used below as the asset that
// no manager knows.
const OrvexGUID kPrefabAsset(1, 2, 3, 4);

// Adds a three-level prefab, managers that map an asset GUID to it, and helpers that read view IDs
// back from the clones. All peers live in one process and write to one captured log, so the tests
// empty it between steps to tell which step produced a line.
class NetworkInstantiateTests : public nettest::NetworkViewTest
{
  protected:
    // Root, child and grandchild, a view on each and a script on the root; known to every manager
    // as the asset kPrefabAsset.
    Orvex::GameObject& Prefab()
    {
        // parent trails one step behind, so each object hangs under the one before it: Ship, then
        // Turret, then Barrel. root is set on the first pass, while parent is still null.
        Orvex::GameObject* parent = nullptr;
        Orvex::GameObject* root = nullptr;
        for (const char* name : {"Ship", "Turret", "Barrel"})
        {
            Orvex::GameObject& gameObject = NewGameObject();
            gameObject.SetName(name);
            std::string error;
            // The error text is not read; a view that failed to attach would show later as an ID
            // count other than three.
            AddComponent(gameObject, NetworkView::GetClassIDStatic(), nullptr, &error);
            if (parent != nullptr)
                gameObject.QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
            else
                root = &gameObject;
            parent = &gameObject;
        }
        AddScript(*root, "InstantiateSample");
        return *root;
    }

    // A payload names its prefab by asset GUID, so each peer needs this mapping, both to
    // instantiate the prefab and to find it when another peer's payload arrives.
    NetworkManager& NewPeer(Orvex::GameObject& prefab)
    {
        NetworkManager& manager = NewManager();
        NetworkManager::AssetToPrefab map;
        map[kPrefabAsset] = PPtr<Orvex::GameObject>(&prefab);
        manager.SetAssetToPrefab(map);
        return manager;
    }

    // Keeps the order in which CollectNetworkViews yields the views, so comparing two results
    // checks positions as well as values. A null object gives an empty list, which makes a missing
    // clone fail the comparison instead of crashing.
    static std::vector<NetworkViewID> IDsOf(Orvex::GameObject* gameObject)
    {
        std::vector<NetworkView*> views;
        if (gameObject != nullptr)
            CollectNetworkViews(*gameObject, views);
        std::vector<NetworkViewID> ids;
        for (NetworkView* view : views)
            ids.push_back(view->GetViewID());
        return ids;
    }

    // The clone that manager's lists hold for the ID, or null.
    static Orvex::GameObject* CloneWith(NetworkManager& manager, const NetworkViewID& id)
    {
        // Clones of several peers exist side by side with equal IDs; searching the manager's own
        // list is what tells the server's copy from a client's.
        for (NetworkView* view : manager.GetAllViews())
            if (view->GetViewID() == id)
                return view->GetGameObjectPtr();
        return nullptr;
    }

    // Updates the server, the client and the managers in others until the client is admitted or
    // five seconds pass. Peers that are already connected belong in others, since nothing else
    // updates them during the wait. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    void Join(NetworkManager& server, NetworkManager& client, std::initializer_list<NetworkManager*> others = {})
    {
        ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPort(), 0, ""));
        std::vector<NetworkManager*> all(others);
        all.push_back(&server);
        all.push_back(&client);
        const RakNet::Time end = RakNet::GetTime() + 5000;
        while (!client.IsClient() && RakNet::GetTime() < end)
        {
            for (NetworkManager* manager : all)
                manager->NetworkUpdate();
            RakSleep(2);
        }
        ASSERT_TRUE(client.IsClient());
    }
};

// Follows one clone through its life: made by a client, copied to the server, replayed to a late
// joiner, dropped from the buffer, kept when a non-owner tries to destroy it, and destroyed by its
// owner. The join order matters, because it makes first player 1 and late player 2.
TEST_F(NetworkInstantiateTests, AClientsInstanceReachesEveryPeerAndLateJoinersUntilRemoved)
{
    Orvex::GameObject& prefab = Prefab();
    NetworkManager& server = NewPeer(prefab);
    NetworkManager& first = NewPeer(prefab);
    NetworkManager& late = NewPeer(prefab);
    NetworkManager& later = NewPeer(prefab);
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    Join(server, first);
    Take();

    // With several managers in one process, this slot decides which one is current, so it is
    // switched to the acting peer before each client's call.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &first);
    Object* made = first.Instantiate(prefab, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(nullptr, made);
    const std::vector<NetworkViewID> ids = IDsOf(static_cast<Orvex::GameObject*>(made));
    ASSERT_EQ(3u, ids.size());
    // IDs are dealt in batches of 50 and this client's first batch starts at 50, so the three
    // views take 50, 51 and 52.
    EXPECT_EQ("AllocatedID: 50", ids[0].ToString());
    EXPECT_EQ(ids[0].GetIDNumber() + 1, ids[1].GetIDNumber());
    EXPECT_EQ(ids[0].GetIDNumber() + 2, ids[2].GetIDNumber());
    EXPECT_EQ("instantiated Ship(Clone) from 1", Take());
    EXPECT_EQ(Vector3f(1, 2, 3), static_cast<Orvex::GameObject*>(made)->QueryComponent<Transform>()->GetPosition());

    ASSERT_TRUE(Pump({&server, &first}, [&] { return CloneWith(server, ids[0]) != nullptr; }));
    EXPECT_EQ(ids, IDsOf(CloneWith(server, ids[0])));
    // The server's copy reports 1 as well: the number is the player who instantiated, not the peer
    // on which the clone is made.
    EXPECT_EQ("instantiated Ship(Clone) from 1", Take());
    // Buffered under its first ID, by its caller.
    ASSERT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_EQ(ids[0], server.GetRPCBuffer()[0].viewID);
    EXPECT_EQ(1, server.GetRPCBuffer()[0].sender);

    // A late joiner gets it from the buffer once it is a client.
    Join(server, late, {&first});
    // Being a client does not yet mean that the buffered call has been handled, so the clone is
    // awaited separately.
    ASSERT_TRUE(Pump({&server, &first, &late}, [&] { return CloneWith(late, ids[0]) != nullptr; }));
    EXPECT_EQ(ids, IDsOf(CloneWith(late, ids[0])));
    EXPECT_TRUE(WasLogged("Added RPC '__RPCNetworkInstantiate' to buffer."));

    Logged().clear();
    // Player -1, an unset view ID and all 32 group bits together are expected to match the one
    // buffered call, although player 1 sent it.
    server.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    EXPECT_TRUE(WasLogged("1 RPC function were removed with RemoveRPC"));
    Join(server, later, {&first, &late});
    // An absence cannot be waited for, so the condition stays false and the pump simply runs its
    // 300 ms; the false result is ignored.
    Pump({&server, &first, &late, &later}, [] { return false; }, 300);
    EXPECT_EQ(nullptr, CloneWith(later, ids[0]));

    // Another client's destroy is refused by the server: the object stays there and with its owner.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &late);
    Logged().clear();
    late.DestroyDelayed(ids[0]);
    Pump({&server, &first, &late, &later},
         [] { return WasLogged("Refused the Network.Destroy of view ID 'AllocatedID: 50' from player 2, which does "
                               "not own it."); });
    EXPECT_TRUE(WasLogged("Refused the Network.Destroy of view ID 'AllocatedID: 50' from player 2, which does not own it."));
    // Gives a wrongly forwarded destroy another 100 ms to arrive before the clones are looked up.
    Pump({&server, &first, &late, &later}, [] { return false; }, 100);
    EXPECT_NE(nullptr, CloneWith(server, ids[0]));
    EXPECT_NE(nullptr, CloneWith(first, ids[0]));

    // Destroyed by its owner, it goes everywhere.
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &first);
    first.DestroyDelayed(ids[0]);
    // The owner's copy is gone before any update runs; the other peers lose theirs once the
    // message reaches them.
    EXPECT_EQ(nullptr, CloneWith(first, ids[0]));
    ASSERT_TRUE(Pump({&server, &first, &late, &later},
                     [&] { return CloneWith(server, ids[0]) == nullptr && CloneWith(late, ids[0]) == nullptr; }));
}

// Runs the failure cases one after another on a single server. The steps depend on their order, as
// payload is edited and reused from one to the next.
TEST_F(NetworkInstantiateTests, PayloadsAndBatchesAreChecked)
{
    Orvex::GameObject& prefab = Prefab();
    NetworkManager& server = NewPeer(prefab);
    Logged().clear();
    EXPECT_EQ(nullptr, server.Instantiate(prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    EXPECT_TRUE(WasLogged("Failed Network.Instantiate because we are not connected."));
    ASSERT_EQ(0, server.InitializeServer(4, 0, false));
    SetManagerPtrInContext(ManagerContext::kNetworkManager, &server);
    // A live object that is missing from the asset map: without a GUID, other peers could not be
    // told what to clone.
    Orvex::GameObject& stranger = NewGameObject();
    stranger.SetName("Stranger");
    EXPECT_EQ(nullptr, server.Instantiate(stranger, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0));
    EXPECT_TRUE(WasLogged("The object Stranger must be a prefab in the project view."));

    // A count beyond what the bits hold is refused before anything is stored.
    InstantiatePayload payload;
    payload.asset = kPrefabAsset;
    RakNet::BitStream stream;
    // With no view IDs the payload ends in its 32-bit ID count, so copying all but the last 32
    // bits leaves room for a forged one.
    ASSERT_TRUE(WriteInstantiatePayload(stream, payload));
    RakNet::BitStream forged;
    forged.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed() - 32, true);
    // Claims 2,147,483,647 IDs while a single 32-bit word follows. The reader has to hold the
    // count against the bits that are left before it sizes the list.
    forged.Write(0x7FFFFFFFu);
    forged.Write(0u);
    InstantiatePayload read;
    EXPECT_FALSE(ReadInstantiatePayload(forged, read));
    EXPECT_TRUE(read.viewIDs.empty());

    // Two IDs for three views: the first two are assigned and the mismatch logged.
    payload.viewIDs.resize(2);
    payload.viewIDs[0].SetAllocatedID(7);
    payload.viewIDs[1].SetAllocatedID(8);
    // 255 selects the object itself, which is why the result can be cast to GameObject below; 9 is
    // treated as a real index and rejected.
    payload.componentIndex = 255;
    RakNet::BitStream two;
    ASSERT_TRUE(WriteInstantiatePayload(two, payload));
    Logged().clear();
    // Calls the receiving half directly, so odd payloads can be tried without a peer to send them.
    Object* clone = server.NetworkInstantiateImpl(two, RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0);
    ASSERT_NE(nullptr, clone);
    const std::vector<NetworkViewID> ids = IDsOf(static_cast<Orvex::GameObject*>(clone));
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(7u, ids[0].GetIDNumber());
    EXPECT_EQ(8u, ids[1].GetIDNumber());
    // A short list does not undo the clone: the view left over stays without an ID.
    EXPECT_TRUE(ids[2].IsNone());
    EXPECT_TRUE(WasLogged("Network.Instantiate received non-matching number of view id's as contained in prefab"));

    // A component index past the object's components, and an unknown asset.
    payload.componentIndex = 9;
    // Each case writes to a fresh stream, because a BitStream appends what is written and keeps
    // its read position.
    RakNet::BitStream outOfBounds;
    ASSERT_TRUE(WriteInstantiatePayload(outOfBounds, payload));
    EXPECT_EQ(nullptr, server.NetworkInstantiateImpl(outOfBounds, RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0));
    EXPECT_TRUE(WasLogged("Network.Instantiate component index is out of bounds."));
    payload.asset = OrvexGUID(9, 9, 9, 9);
    RakNet::BitStream unknown;
    ASSERT_TRUE(WriteInstantiatePayload(unknown, payload));
    // componentIndex is still 9, yet the asset message is expected: the prefab has to be found
    // before a component can be picked from its clone.
    EXPECT_EQ(nullptr, server.NetworkInstantiateImpl(unknown, RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0));
    EXPECT_TRUE(WasLogged("failed because the asset couldn't be found in the project"));

    // Scene IDs: the next after the highest, and a taken one fixed.
    NetworkViewID scene = server.AllocateSceneViewID();
    EXPECT_TRUE(scene.IsSceneID());
    NetworkView& view = NewView(server, 7, 0, false);
    // Numbering continues from the highest ID in use, 7, and does not fill the gaps below it.
    EXPECT_EQ(8u, server.AllocateSceneViewID().GetIDNumber());
    NetworkView& other = NewView(server, 2, 0, false);
    // other asks for 7, which view already holds, and is given 8. The 8 returned just before was
    // never put on a view, so it is still free.
    EXPECT_EQ(8u, server.ValidateSceneViewID(other, view.GetViewID()).GetIDNumber());
    EXPECT_TRUE(WasLogged("Fixing invalid scene view ID"));
    // A view's own ID is no clash. The previous call only returned 8 without assigning it, so
    // other still has 2 and keeps it.
    EXPECT_EQ(2u, server.ValidateSceneViewID(other, other.GetViewID()).GetIDNumber());

    // The server deals its own batches; a client names only itself when destroying.
    EXPECT_FALSE(server.AllocateViewID().IsNone());
    // Player 5 never joined and owns nothing, so the call ends in a log line.
    server.DestroyPlayerObjects(5);
    EXPECT_TRUE(WasLogged("No objects for the given player ID were deleted 5"));
}
} // namespace
