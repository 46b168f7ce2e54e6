// Objects made and destroyed on every peer at once, and the view-ID batches that name their views.

#include "Runtime/Network/NetworkInstantiate.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Both directions in one: the packer's mode decides.
void SerializeInstantiatePayload(BitstreamPacker& packer, InstantiatePayload& payload, unsigned int& count)
{
    // The order of these calls is the message layout. Reading and writing share it, so a field
    // added here lands at the same position on both sides. The count goes last, directly before
    // the IDs, which the two callers handle themselves.
    packer.Serialize(payload.group);
    for (UInt32& word : payload.asset.data)
        packer.Serialize(word);
    packer.Serialize(payload.componentIndex);
    packer.Serialize(payload.position);
    packer.Serialize(payload.rotation);
    packer.Serialize(count);
}
} // namespace

// Fills the payload from the stream's current read position and returns false when the message is
// cut short or its count cannot be true. After a false return the payload may be partly filled, so
// callers drop it.
bool ReadInstantiatePayload(RakNet::BitStream& stream, InstantiatePayload& payload)
{
    BitstreamPacker packer(stream, true);
    unsigned int count = 0;
    SerializeInstantiatePayload(packer, payload, count);
    // The shortest ID is 16 bits: a larger count cannot be in the message.
    if (!packer.HasNoErrorOccurred() || count > stream.GetNumberOfUnreadBits() / 16)
        return false;
    // The count is bounded by now: with 40 unread bits it can be at most 40 / 16 = 2, so a corrupt
    // number cannot make this line allocate a huge array. The entries are placeholders that the
    // loop overwrites.
    payload.viewIDs.assign(count, NetworkViewID());
    for (NetworkViewID& id : payload.viewIDs)
        packer.Serialize(id);
    // Tested a second time because the bound assumed the shortest IDs. Longer ones can still run
    // out of bits inside the loop.
    return packer.HasNoErrorOccurred();
}

// The count is taken from viewIDs here, so a caller only has to fill the vector. The payload is
// not const because the packer takes the same references for reading and for writing.
bool WriteInstantiatePayload(RakNet::BitStream& stream, InstantiatePayload& payload)
{
    BitstreamPacker packer(stream, false);
    unsigned int count = (unsigned int)payload.viewIDs.size();
    SerializeInstantiatePayload(packer, payload, count);
    for (NetworkViewID& id : payload.viewIDs)
        packer.Serialize(id);
    return packer.HasNoErrorOccurred();
}

// Appends views depth first: an object's own in component order, then those of each child in turn.
// Instantiate walks the prefab this way and NetworkInstantiateImpl walks the clone, and the two
// match IDs to views purely by position. The order must therefore depend on nothing but the
// hierarchy. The vector is not cleared first.
void CollectNetworkViews(Orvex::GameObject& gameObject, std::vector<NetworkView*>& views)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == NetworkView::GetClassIDStatic())
            views.push_back(static_cast<NetworkView*>(gameObject.GetComponentPtrAtIndex(i)));
    // Children are reached through the Transform, so an object without one ends the walk here with
    // its own views already added.
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectNetworkViews(*child, views);
}

namespace
{
// Lets callers treat a game object and a component alike: the first gives itself, the second the
// object it sits on. Null and every other kind of object give null, which callers must test.
Orvex::GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The casts below are static and check nothing themselves, so the class ID has to prove the
    // type first. Derived classes pass too, which lets any kind of component through the second
    // test.
    const int classID = object->GetClassID();
    if (Object::IsDerivedFromClassID(classID, Orvex::GameObject::GetClassIDStatic()))
        return static_cast<Orvex::GameObject*>(object);
    if (Object::IsDerivedFromClassID(classID, Orvex::Component::GetClassIDStatic()))
        return static_cast<Orvex::Component*>(object)->GetGameObjectPtr();
    return nullptr;
}

// Finds the component by identity, not by type, so two components of the same class keep distinct
// indices. 255 means not found, the same value that stands for the whole game object in a payload.
int ComponentIndexOf(Orvex::GameObject& gameObject, Object* component)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentPtrAtIndex(i) == component)
            return i;
    return 255;
}

// Each game object's scripts in component order, then its children.
void CallNetworkInstantiate(Orvex::GameObject& gameObject, const RakNet::SystemAddress& sender, uint64_t timestamp,
                            NetworkManager* manager)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // This exact class test is what makes the static cast below valid.
        if (gameObject.GetComponentClassIDAtIndex(i) != VudiDoverezor::GetClassIDStatic())
            continue;
        VudiDoverezor& script = static_cast<VudiDoverezor&>(gameObject.GetComponentAtIndex(i));
        if (script.GetInstance() == nullptr)
        {
            ErrorStringObject(Format("Network instantiated object, %s, has a missing script component attached",
                                     gameObject.GetName()),
                              &gameObject);
            continue;
        }
        // The callback is optional: a script that does not define it is passed over without a
        // message.
        const ScriptingMethodMono method = script.GetMethod(kNetworkInstantiate);
        if (method.method == nullptr)
            continue;
        // No arguments travel with this callback, so the unpacking gets an empty stream. Sender
        // and timestamp are handed over beside it.
        RakNet::BitStream empty;
        UnpackAndInvokeRPCMethod(script, method, empty, sender, NetworkViewID(), timestamp, &script, manager);
    }
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CallNetworkInstantiate(*child, sender, timestamp, manager);
}

// Shared by the request for a batch and the reply to it. Both go reliably and in order on channel
// 0, to one target. No reply stream is given, so the call does not block: the batch comes back as
// a separate RPC.
bool SendBatchRPC(RakNet::RakPeerInterface* peer, const char* name, const RakNet::BitStream* payload,
                  const RakNet::SystemAddress& target)
{
    return peer->RPC(name, payload, HIGH_PRIORITY, RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(target), false, nullptr,
                     RakNet::UNASSIGNED_NETWORK_ID, nullptr);
}

// The call's argument bits, read in place.
#define ORVEX_PARAMETERS_STREAM(stream, parameters)                                                          \
    RakNet::BitStream stream((parameters)->data, ((parameters)->bitCount + 7) / 8, false);                   \
    stream.SetWriteOffset((parameters)->bitCount)
} // namespace

// The receiving peer finds the handler by its name, so these strings must stay identical to the
// ones used where the calls are sent.
void NetworkManager::RegisterEngineRPCs()
{
    RegisterRPC("__RPCNetworkInstantiate", RPCNetworkInstantiate);
    RegisterRPC("__RPCRequestViewIDBatch", RPCRequestViewIDBatch);
    RegisterRPC("__RPCReceiveViewIDBatch", RPCReceiveViewIDBatch);
    RegisterRPC("__RPCNetworkDestroy", RPCNetworkDestroy);
}

// Writes one payload, sends it, then builds the local object by reading the same bits back through
// NetworkInstantiateImpl. The caller's copy is thus made by the same steps as the remote ones.
// Returns null if the peer is disconnected, the prefab is unusable or the payload cannot be
// written or applied.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    unsigned group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError(nullptr, "Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Orvex::GameObject* gameObject = GameObjectOf(&prefab);
    if (gameObject == nullptr)
    {
        NetworkError(nullptr, "The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // A pointer means nothing on another peer, so the prefab travels as its asset identifier. The
    // table is keyed by game object, which is why a component was first resolved to its owner.
    PrefabToAsset::const_iterator asset = m_PrefabToAsset.find(PPtr<Orvex::GameObject>(gameObject));
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError(nullptr, "The object %s must be a prefab in the project view.", gameObject->GetName());
        return nullptr;
    }
    InstantiatePayload payload;
    payload.group = group;
    payload.asset = asset->second;
    // Records which part of the prefab the caller passed, so the matching part of the clone is
    // returned. The third component travels as 2, the game object itself as 255.
    payload.componentIndex = (unsigned char)(gameObject == &prefab ? 255 : ComponentIndexOf(*gameObject, &prefab));
    payload.position = position;
    payload.rotation = rotation;
    std::vector<NetworkView*> views;
    CollectNetworkViews(*gameObject, views);
    payload.viewIDs.reserve(views.size());
    // One ID for each view, in collection order. The receiver gives the first ID to the first view
    // it collects, and so on.
    for (size_t i = 0; i < views.size(); ++i)
        payload.viewIDs.push_back(AllocateViewID());

    RakNet::BitStream stream;
    if (!WriteInstantiatePayload(stream, payload))
        return nullptr;
    // A prefab without views is allowed. It has no element 0 to read, so a default ID is used for
    // the call.
    const NetworkViewID first = payload.viewIDs.empty() ? NetworkViewID() : payload.viewIDs[0];
    PerformRPC("__RPCNetworkInstantiate", 6, stream, first, group);
    // The payload has to be parsed from its first bit, wherever sending left the read position.
    stream.SetReadOffset(0);
    return NetworkInstantiateImpl(stream, GetPlayerAddress(), GetTimestamp());
}

// The common path of a local Instantiate and a received one: look up the prefab, clone it, name
// the views, wake the clone, then call its scripts. The result is the clone of whatever the index
// selected, a component or the game object. It is null if the payload, asset or index is unusable.
Object* NetworkManager::NetworkInstantiateImpl(RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                                               uint64_t timestamp)
{
    InstantiatePayload payload;
    if (!ReadInstantiatePayload(stream, payload))
    {
        NetworkError(nullptr, "Network.Instantiate received a malformed payload");
        return nullptr;
    }
    AssetToPrefab::const_iterator found = m_AssetToPrefab.find(payload.asset);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr,
                     "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    // An entry can be present and still yield no object, so this is tested apart from the failed
    // lookup.
    Orvex::GameObject* prefab = found->second;
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // The index comes from the message and is checked against this peer's own prefab. With three
    // components, 0 to 2 are accepted, 3 is refused, and 255 skips the block and clones the game
    // object.
    if (payload.componentIndex != 255)
    {
        if ((int)payload.componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(payload.componentIndex);
    }

    // The table carries the cloned set from InstantiateObject to AwakeAndActivateClonedObjects.
    // Everything between the two calls happens before the clones wake, which is the time to set up
    // their views.
    TempRemapTable remap;
    Object* clone = InstantiateObject(*source, payload.position, payload.rotation, remap);
    Orvex::GameObject* cloneObject = GameObjectOf(clone);
    if (cloneObject == nullptr)
        return clone;
    std::vector<NetworkView*> views;
    CollectNetworkViews(*cloneObject, views);
    // Guards both arrays when the prefabs differ between peers. With three views and two IDs, two
    // are assigned and the third view gets none from the message; with two views and three IDs,
    // the last ID is unused. The mismatch is reported, but the object is still woken.
    const size_t assigned = std::min(views.size(), payload.viewIDs.size());
    for (NetworkView* view : views)
        view->m_Manager = this; // the clones join this manager's lists when they wake
    for (size_t i = 0; i < assigned; ++i)
        views[i]->SetViewID(payload.viewIDs[i]);
    if (views.size() != payload.viewIDs.size())
        NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Waking must follow the manager and ID assignments above, and the script callback must follow
    // waking. A callback can then rely on awake objects whose views already carry their network
    // IDs.
    AwakeAndActivateClonedObjects(remap);
    CallNetworkInstantiate(*cloneObject, sender, timestamp, this);
    return clone;
}

// Reads the message three times: here to check group and ownership, in NetworkInstantiateImpl to
// build the object, and once more as raw bits for the relay. Nothing is created until the checks
// have passed.
void NetworkManager::RPCNetworkInstantiate(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = FromPeer(parameters->peer);
    if (manager == nullptr)
        return;
    // The byte length is rounded up and the write offset then set to the exact bit count. For 13
    // bits that is (13 + 7) / 8 = 2 bytes, with reading stopped at bit 13 so the padding is not
    // taken for data.
    ORVEX_PARAMETERS_STREAM(stream, parameters);
    InstantiatePayload payload;
    if (!ReadInstantiatePayload(stream, payload))
    {
        NetworkError(nullptr, "Network.Instantiate received a malformed payload");
        return;
    }
    // Each group is one bit of the sender's mask: group 3 tests 1 << 3 = 8. A sender without a row
    // in the player table is dropped here as well, so row is valid below.
    PlayerTable* row = manager->GetPlayerEntry(parameters->sender);
    if (row == nullptr || (row->mayReceiveGroups & (1u << (payload.group & 31))) == 0)
    {
        NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A client only instantiates with IDs it was given, and only the server instantiates for clients.
    if (manager->IsClient() && parameters->sender != manager->m_ServerAddress)
        return;
    // All IDs are checked before anything is built, so one foreign ID refuses the whole message
    // and leaves no partial object. A payload with no IDs has nothing to check and passes.
    if (manager->IsServer())
    {
        for (const NetworkViewID& id : payload.viewIDs)
        {
            if (!manager->WasViewIdAllocatedByPlayer(id, row->playerIndex))
            {
                NetworkError(nullptr, "Network.Instantiate from player %d was refused: view ID %s is not its own",
                             row->playerIndex, id.ToString().c_str());
                return;
            }
        }
    }
    // The checking pass used up the stream, and NetworkInstantiateImpl parses it again from the
    // start.
    stream.SetReadOffset(0);
    manager->NetworkInstantiateImpl(stream, parameters->sender, parameters->timestamp);
    // Buffered under its first ID, so that removing that object's calls removes it.
    stream.SetReadOffset(0);
    const NetworkViewID first = payload.viewIDs.empty() ? NetworkViewID() : payload.viewIDs[0];
    manager->PeformRPCRelayAll(parameters->name, 6, first, payload.group, parameters->timestamp, parameters->sender,
                               stream);
}

// Tops up the supply first, then takes one ID from what is at hand. The server creates its batches
// on the spot. A client only sends requests and does not wait, so this call is served from batches
// that arrived earlier. If there are none, an error is logged and the none ID is returned.
NetworkViewID NetworkManager::AllocateViewID()
{
    const int wanted = m_NetworkViewIDAllocator.ShouldRequestMoreBatches();
    if (IsClient())
    {
        // New requests are added to those still outstanding: 1 pending and 2 wanted make 3.
        // RPCReceiveViewIDBatch takes one off for each batch that arrives.
        m_NetworkViewIDAllocator.SetRequestedBatches(m_NetworkViewIDAllocator.GetRequestedBatches() + wanted);
        RakNet::BitStream empty;
        for (int i = 0; i < wanted; ++i)
            if (!SendBatchRPC(m_Peer, "__RPCRequestViewIDBatch", &empty, m_ServerAddress))
                ErrorString("Failed to request view id batch");
    }
    else
    {
        // A batch is always allocated to a player number. Here it is the server's own, while
        // RPCRequestViewIDBatch uses the number of the client that asked.
        for (int i = 0; i < wanted; ++i)
            m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(m_NetworkViewIDAllocator.AllocateBatch(m_PlayerID));
    }
    const NetworkViewID id = m_NetworkViewIDAllocator.AllocateViewID();
    if (id.IsNone())
        ErrorString("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                    "increase the minimum client NetworkViewID count.");
    NetworkInfo(nullptr, "Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

// The server's half of the exchange begun in AllocateViewID: one request yields one batch. The
// batch is recorded under the requester's player index, the number by which the instantiate and
// destroy handlers later judge whether an ID is the sender's own.
void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = FromPeer(parameters->peer);
    if (manager == nullptr || !manager->IsServer())
        return;
    PlayerTable* row = manager->GetPlayerEntry(parameters->sender);
    // A row can exist while its index is still -1. A batch given out then would belong to no real
    // player, so that case is refused like a missing row.
    if (row == nullptr || row->playerIndex == -1)
    {
        NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = manager->m_NetworkViewIDAllocator.AllocateBatch(row->playerIndex);
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    // The packer needs a reference it can write through, which the const batch cannot give. The
    // type also matches the unsigned int that the receiver reads.
    unsigned int index = batch;
    packer.Serialize(index);
    if (SendBatchRPC(manager->m_Peer, "__RPCReceiveViewIDBatch", &stream, parameters->sender))
        NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", (int)batch,
                   manager->m_NetworkViewIDAllocator.GetBatchSize(), row->playerIndex);
    else
        NetworkError(nullptr, "Failed to send RPC batch to client!");
}

// The client's half: takes the batch index and makes its IDs available to later AllocateViewID
// calls.
void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = FromPeer(parameters->peer);
    if (manager == nullptr)
        return;
    ORVEX_PARAMETERS_STREAM(stream, parameters);
    BitstreamPacker packer(stream, true);
    unsigned int batch = 0;
    packer.Serialize(batch);
    // Only a client accepts batches, and only from its server, because the server is the one that
    // records which player each batch belongs to.
    if (!packer.HasNoErrorOccurred() || !manager->IsClient() || parameters->sender != manager->m_ServerAddress)
    {
        NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    NetworkViewIDAllocator& allocator = manager->m_NetworkViewIDAllocator;
    allocator.FeedAvailableBatchOnClient(batch);
    // The clamp keeps the count from going negative: a batch arriving with nothing outstanding
    // would give 0 - 1 = -1, which is stored as 0.
    allocator.SetRequestedBatches(std::max(allocator.GetRequestedBatches() - 1, 0));
}

// Returns one more than the highest scene number in use: 2, 5 and 7 give 8, and gaps are not
// refilled. With no scene views the result is 1, so 0 is not handed out. Nothing is reserved, so a
// second call returns the same number until a listed view has taken the first.
NetworkViewID NetworkManager::AllocateSceneViewID()
{
    uint32_t highest = 0;
    for (NetworkView* view : m_AllSources)
        if (view->GetViewID().IsSceneID())
            highest = std::max(highest, view->GetViewID().GetIDNumber());
    NetworkViewID id;
    id.SetSceneID(highest + 1);
    return id;
}

// Keeps the ID if it is a nonzero scene ID that no other listed view holds, and otherwise returns
// a fresh one. The view itself is left out of the comparison, so checking an ID it already has
// does not count as a duplicate. The view is not changed: the caller has to apply the result.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView& view, const NetworkViewID& id)
{
    bool taken = false;
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        for (NetworkView* other : *list)
            taken = taken || (other != &view && other->GetViewID() == id);
    if (id.IsSceneID() && id.GetIDNumber() != 0 && !taken)
        return id;
    ErrorString(Format("Fixing invalid scene view ID %s", id.ToString().c_str()));
    return AllocateSceneViewID();
}

// Destroys the local object first, then tells the others. An ID with no view here stops at the
// error, and nothing is sent.
void NetworkManager::DestroyDelayed(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        LogString(Format("Destroying object with view ID '%s'", viewID.ToString().c_str()));
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the view goes with its object.
    const uint32_t group = (uint32_t)view->GetGroup();
    DestroyObjectHighLevel(view->GetGameObjectPtr());
    // This stream is a member and outlives the call, so the reset keeps bits of an earlier message
    // out of this one.
    m_Stream.Reset();
    if (!viewID.Write(m_Stream))
        return;
    // A client tells only the server, which is player 0, and RPCNetworkDestroy there checks
    // ownership and passes the message on. The server addresses the other peers directly.
    if (IsClient())
    {
        if (PlayerTable* server = GetPlayerEntry(0))
            PerformRPCSpecificTarget("__RPCNetworkDestroy", server, m_Stream, group);
    }
    else
        BroadcastRPC("__RPCNetworkDestroy", &m_Stream, HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, nullptr, group);
}

// Applies a destroy sent by another peer and, on the server, forwards it. Messages from an
// unexpected sender are dropped silently, while a foreign view ID is reported.
void NetworkManager::RPCNetworkDestroy(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = FromPeer(parameters->peer);
    if (manager == nullptr)
        return;
    ORVEX_PARAMETERS_STREAM(stream, parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkError(nullptr, "Network destroy received without a view ID");
        return;
    }
    // A client takes destroys from its server only; a server from its clients, and from each only
    // for the views that client's IDs name: another player's objects or the scene's stay.
    const PlayerTable* from = manager->IsClient() ? nullptr : manager->GetPlayerEntry(parameters->sender);
    if (manager->IsClient() ? parameters->sender != manager->m_ServerAddress : from == nullptr)
        return;
    // From here a null row means this peer is a client following its server, so ownership is not
    // tested. On the server the row exists and the ID must come from that player's batches.
    if (from != nullptr && !manager->WasViewIdAllocatedByPlayer(viewID, from->playerIndex))
    {
        NetworkError(nullptr, "Refused the Network.Destroy of view ID '%s' from player %d, which does not own it.",
                     viewID.ToString().c_str(), from->playerIndex);
        return;
    }
    NetworkLog(nullptr, "Network destroying view ID '%s'", viewID.ToString().c_str());
    // Stays 0 when the view is not found. The server still forwards the message in that case, so a
    // peer that does hold the object can act on it.
    uint32_t group = 0;
    if (NetworkView* view = manager->ViewIDToNetworkView(viewID))
    {
        group = (uint32_t)view->GetGroup();
        DestroyObjectHighLevel(view->GetGameObjectPtr());
    }
    else
        NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    if (manager->IsServer())
    {
        // Reading the ID moved the read position, so the stream is rewound before the same bits
        // are sent on. The sender's address goes along because that client already destroyed its
        // object in DestroyDelayed.
        stream.SetReadOffset(0);
        manager->BroadcastRPC(parameters->name, &stream, HIGH_PRIORITY, parameters->sender, nullptr, group);
    }
}

// Ownership follows the ID, not the object: a view belongs to the player whose batch its ID came
// from. The server may name any player, a client only itself, which matches what RPCNetworkDestroy
// on the server would accept.
void NetworkManager::DestroyPlayerObjects(int player)
{
    if (IsClient() && player != m_PlayerID)
    {
        NetworkError(nullptr, "A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NetworkInfo(nullptr, "Destroying objects belonging to player %d", player);
    // The IDs first: each destruction changes the lists.
    std::vector<NetworkViewID> owned;
    for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
        for (NetworkView* view : *list)
            if (WasViewIdAllocatedByPlayer(view->GetViewID(), player))
                owned.push_back(view->GetViewID());
    // Each ID takes the full path of DestroyDelayed, so every object found is destroyed here and
    // announced in a message of its own.
    for (const NetworkViewID& id : owned)
        DestroyDelayed(id);
    if (owned.empty())
        LogString(Format("No objects for the given player ID were deleted %d", player));
}
