/*
 * Keeps an observed component in step across the network and carries script RPCs addressed to its
 * view. Send sorts the players into those due an update and those due a first full state, Pack
 * writes the header and state through RunSerializer, and SendTo delivers the result directly or
 * through the proxy; Unpack runs the same serializer choice for reading. With reliable delta
 * synchronization, m_LastPackState and m_LastUnpackState are the bases of the next delta and must
 * advance together on both ends. m_Scope and m_InitState are indexed by a player's initIndex.
 * Outgoing RPCs pass ManagerForRPC first, and NetworkViewRPCCallScript reads them back in the
 * order they were written.
 */
#include "Runtime/Network/NetworkView.h"

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/PackStateSpecialized.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

ORVEX_IMPLEMENT_OBJECT_CLASS(NetworkView, "NetworkView", false)

void RegisterClass_NetworkViewReal()
{
    RegisterInitializeClassCallback(NetworkView::GetClassIDStatic(), NetworkView::RegisterClass,
                                    NetworkView::InitializeClass, nullptr, nullptr);
}

NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    // An IPv4 part of 0 marks the owner as unknown, the same value SetViewID and
    // ClearInitStateAndOwner use.
    m_OwnerAddress.binaryAddress = 0;
}

NetworkView::~NetworkView()
{
    DetachFromManager();
}

// Run by both MainThreadCleanup and the destructor; clearing the pointer makes the second call do
// nothing.
void NetworkView::DetachFromManager()
{
    if (m_Manager != nullptr)
        m_Manager->RemoveNetworkView(*this);
    m_Manager = nullptr;
}

void NetworkView::MainThreadCleanup()
{
    DetachFromManager();
    Super::MainThreadCleanup();
}

// One template serves all the transfer types listed below, reading and writing alike, so a change
// to a field's name or place here affects both directions at once.
template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}

// A virtual function cannot be a template, so each transfer type needs its own overload that leads
// into Transfer.
#define ORVEX_NETWORK_VIEW_REDIRECT(TransferType)                                                            \
    void NetworkView::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NETWORK_VIEW_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NETWORK_VIEW_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NETWORK_VIEW_REDIRECT(RemapPPtrTransfer)
ORVEX_NETWORK_VIEW_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NETWORK_VIEW_REDIRECT(SafeBinaryRead)
ORVEX_NETWORK_VIEW_REDIRECT(ProxyTransfer)
ORVEX_NETWORK_VIEW_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_NETWORK_VIEW_REDIRECT

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_Manager == nullptr)
        m_Manager = GetNetworkManagerPtr();
    if (m_Manager != nullptr)
        m_Manager->AddAllNetworkView(*this);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        SetupSceneViewID();
    if ((mode & 1) != 0 && m_ViewID.IsSceneID() && m_Manager != nullptr)
    {
        // The ID changes in place here, without SetViewID, so the manager's view index has to be
        // marked dirty by hand.
        m_ViewID.ReplaceLevelPrefix((uint32_t)m_Manager->GetLevelPrefix());
        m_Manager->m_ViewIndexDirty = true;
    }
}

void NetworkView::Reset()
{
    Super::Reset();
    // Fills in an empty observed reference and leaves an existing one alone. Without a game object
    // it stays null, which RunSerializer accepts.
    if (GetObserved() == nullptr)
        SetObserved(GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr);
}

void NetworkView::AddToManager()
{
    if (m_Manager == nullptr)
        m_Manager = GetNetworkManagerPtr();
    if (m_Manager == nullptr)
        return;
    // Views with synchronization off are registered too, but through a separate call. The choice
    // is made once, at this moment, from the current m_StateSynchronization.
    if (m_StateSynchronization != kStateSyncOff)
        m_Manager->AddNetworkView(*this);
    else
        m_Manager->AddNonSyncNetworkView(*this);
}

// Leaves the sync lists but keeps m_Manager, unlike DetachFromManager, so the view can be added
// again later.
void NetworkView::RemoveFromManager()
{
    if (m_Manager != nullptr)
        m_Manager->RemoveSyncLists(*this);
}

Orvex::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Orvex::Component* component)
{
    m_Observed = PPtr<Orvex::Component>(component);
}

void NetworkView::SetGroup(int group)
{
    // A value outside the range, such as -1 or 32, logs an error and leaves the previous group in
    // place.
    if (group < 0 || group >= 32)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
               id.ToString().c_str());
    NetworkManager* manager = m_Manager != nullptr ? m_Manager : GetNetworkManagerPtr();
    // Starts from the unassigned address and then zeroes its IPv4 part, so an owner that is not
    // found below reads as unknown. An ID allocated here belongs to this peer; for other IDs only
    // a server can look the owner up, so on a client the owner stays unknown.
    m_OwnerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_OwnerAddress.binaryAddress = 0;
    if (manager != nullptr)
    {
        if (manager->WasViewIdAllocatedByMe(id))
            m_OwnerAddress = manager->GetPlayerAddress();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetSystemAddressFromIndex(manager->GetNetworkViewIDOwner(id));
        // Grows the scope table to cover the init indices in use, with new slots in scope.
        // Existing slots keep their value and the table does not shrink: with 2 slots and 5
        // indices in use, slots 2 to 4 are added as true.
        if (m_Scope.size() < manager->GetUsedInitIndices().size())
            m_Scope.resize(manager->GetUsedInitIndices().size(), true);
    }
    m_ViewID = id;
    if (m_Manager != nullptr)
        m_Manager->m_ViewIndexDirty = true;
}

static const char* ScopeText(bool inScope)
{
    return inScope ? "in" : "out of";
}

void NetworkView::SetScope(int initIndex, bool inScope)
{
    // A negative index means the player has no init index yet, so there is no slot to set.
    if (initIndex < 0)
        return;
    if ((size_t)initIndex < m_Scope.size())
    {
        m_Scope[(size_t)initIndex] = inScope;
        NetworkInfo(this, "Scope index %d is now %s scope for %s", initIndex, ScopeText(inScope),
                    m_ViewID.ToString().c_str());
        return;
    }
    // New slots are in scope until a script says otherwise.
    m_Scope.resize((size_t)initIndex + 1, true);
    // Setting index 4 to false in a table of one slot adds slots 1 to 3 as in scope and slot 4 as
    // out of scope.
    m_Scope[(size_t)initIndex] = inScope;
    NetworkInfo(this, "New scope index %d is now %s scope for %s", initIndex, ScopeText(inScope),
                m_ViewID.ToString().c_str());
}

// Not a pure query: asking about an index past the end creates its slot, in scope, through
// SetScope.
bool NetworkView::CheckScope(int initIndex)
{
    if (initIndex < 0)
        return false;
    if ((size_t)initIndex >= m_Scope.size())
    {
        SetScope(initIndex, true);
        return true;
    }
    return m_Scope[(size_t)initIndex];
}

bool NetworkView::SetPlayerScope(int playerIndex, bool inScope)
{
    PlayerTable* player = m_Manager != nullptr ? m_Manager->GetPlayerEntry(playerIndex) : nullptr;
    // Scripts name players by index while the scope table goes by initIndex, so the player's entry
    // translates one into the other; -1 there means none has been given out.
    if (player == nullptr || player->initIndex == -1)
    {
        NetworkError(this, "Player index %d not found when setting scope in network view %s", playerIndex,
                     m_ViewID.ToString().c_str());
        return false;
    }
    SetScope(player->initIndex, inScope);
    return true;
}

void NetworkView::SetInitState(int initIndex, bool sent)
{
    if (initIndex < 0)
        return;
    if ((size_t)initIndex < m_InitState.size())
    {
        m_InitState[(size_t)initIndex] = sent;
        NetworkInfo(this, "Initial state being sent to index %d", initIndex);
    }
    else if (sent)
    {
        // The table grows only for true. A false past the end needs no slot, because
        // GetInitStateStatus already answers false for it.
        m_InitState.resize((size_t)initIndex + 1, false);
        m_InitState[(size_t)initIndex] = true;
    }
}

bool NetworkView::GetInitStateStatus(int initIndex) const
{
    return initIndex >= 0 && (size_t)initIndex < m_InitState.size() && m_InitState[(size_t)initIndex];
}

void NetworkView::ClearInitStateAndOwner()
{
    // With the table empty, each player counts as not yet served, so the next Send gives those it
    // selects a full state again.
    m_InitState.clear();
    m_OwnerAddress.binaryAddress = 0;
}

// The physics and animation classes live above this library: known by their fixed class IDs.
static const int kRigidbodyClassID = 54;
static const int kAnimationClassID = 111;

NetworkView::Serializer NetworkView::ChooseSerializer(Object*& observed) const
{
    observed = GetObserved();
    if (observed == nullptr)
        return kSerializeNone;
    // observed is already set at this point, so the caller can name the class even when the answer
    // is kSerializeUnsupported. Derived classes match as well as the exact ones.
    const int classID = observed->GetClassID();
    if (Object::IsDerivedFromClassID(classID, kRigidbodyClassID))
        return kSerializeRigidbody;
    if (Object::IsDerivedFromClassID(classID, Transform::GetClassIDStatic()))
        return kSerializeTransform;
    if (Object::IsDerivedFromClassID(classID, kAnimationClassID))
        return kSerializeAnimation;
    if (Object::IsDerivedFromClassID(classID, VudiDoverezor::GetClassIDStatic()))
        return kSerializeScript;
    return kSerializeUnsupported;
}

bool NetworkView::RunSerializer(BitstreamPacker& packer, const NetworkMessageInfo& info, bool reading)
{
    Object* observed = nullptr;
    switch (ChooseSerializer(observed))
    {
    case kSerializeRigidbody:
        // The cast rests on the class ID test in ChooseSerializer. reinterpret_cast adjusts no
        // pointer, so Object has to sit at the start of the target class; the same holds for
        // Animation below.
        return SerializeRigidbody(*reinterpret_cast<Rigidbody*>(observed), packer);
    case kSerializeTransform:
        // Transform has separate functions for the two directions; the other serializers learn the
        // direction from the packer, which was created with the reading flag.
        return reading ? UnpackTransform(*static_cast<Transform*>(observed), packer)
                       : PackTransform(*static_cast<Transform*>(observed), packer);
    case kSerializeAnimation:
        return SerializeAnimation(*reinterpret_cast<Animation*>(observed), packer);
    case kSerializeScript:
        return SerializeMono(*static_cast<VudiDoverezor*>(observed), packer, info);
    // Nothing observed is normal when sending, so it passes in silence; when receiving it means a
    // peer still sends state for it, which is logged.
    case kSerializeNone:
        if (reading)
            LogString("Receiving state for an object whose network view exists but the observed object no longer "
                      "exists");
        return false;
    case kSerializeUnsupported:
        if (reading)
            ErrorString("Network View synchronization error. Received packet but the observed class is not "
                        "supported as a synchronization type");
        else
            NetworkError(this,
                         "Network View synchronization of  %s is not supported. Pack the state manually from a "
                         "script.",
                         observed->GetClassName().c_str());
        return false;
    }
    return false;
}

// Gives two answers: the return value says whether the state differs and is worth sending as an
// update, and m_PackWroteState says whether a state was written at all, which is what the initial
// send goes by.
bool NetworkView::Pack(RakNet::BitStream& stream, BitstreamPacker::State* newState, const UInt8* previous,
                       int previousSize, unsigned char messageId)
{
    // The stream is the manager's and is reused between packs, so the previous message is dropped
    // first.
    stream.Reset();
    // On a client behind the proxy, the proxy's marker comes first. After it follow the timestamp
    // marker, the time, the message ID, the view ID and the state; RakNet expects ID_TIMESTAMP and
    // its time ahead of the real message ID.
    if (m_Manager != nullptr && m_Manager->IsClient() && m_Manager->GetUseProxy())
        stream.Write((unsigned char)kMsgProxyToServer);
    stream.Write((unsigned char)ID_TIMESTAMP);
    stream.Write((unsigned long long)(m_Manager != nullptr ? m_Manager->GetTimestamp() : 0));
    stream.Write(messageId);
    // Cleared before the first early return, so a failed view ID write cannot leave the previous
    // call's true behind.
    m_PackWroteState = false;
    if (!m_ViewID.Write(stream))
        return false;
    BitstreamPacker packer(stream, newState, previous, previousSize, false);
    NetworkMessageInfo info;
    // There is no sender or receive time while packing, so both fields hold -1.
    info.timestamp = -1.0;
    info.sender = -1;
    info.viewID = m_ViewID;
    Object* observed = nullptr;
    // Relies on the enum's order: kSerializeNone and kSerializeUnsupported must stay below
    // kSerializeTransform, and the working serializers at or above it.
    const bool supported = ChooseSerializer(observed) >= kSerializeTransform;
    RunSerializer(packer, info, false);
    // Nothing observed, or a class without a serializer: no state to send.
    m_PackWroteState = supported && packer.HasNoErrorOccurred();
    return m_PackWroteState && packer.IsDifferent();
}

// Uses m_Manager and its peer without testing them; Send has checked both before it gets here.
bool NetworkView::SendTo(const PlayerTable& player, RakNet::BitStream& stream, int reliability, bool initial)
{
    RakNet::RakPeerInterface* peer = m_Manager->GetPeer();
    const PacketReliability mode = (PacketReliability)reliability;
    if (!player.relayed)
    {
        const bool sent = peer->Send(&stream, HIGH_PRIORITY, mode, 0, RakNet::AddressOrGUID(player.playerAddress),
                                     false) != 0;
        if (!sent)
            NetworkError(this, initial ? "Failed to send initial update" : "Failed to send state update");
        return sent;
    }
    // Through the proxy: the destination's address inverted and its port big-endian ahead of the message.
    RakNet::BitStream relay;
    // With the first address byte 10 and port 25000 (0x61A8), the marker is followed by 0xF5,
    // three more inverted bytes, 0x61, 0xA8, and then the complete packed message.
    relay.Write((unsigned char)kMsgProxyToClient);
    const unsigned char* address = reinterpret_cast<const unsigned char*>(&player.playerAddress.binaryAddress);
    for (int i = 0; i < 4; ++i)
        relay.Write((unsigned char)~address[i]);
    relay.Write((unsigned char)(player.playerAddress.port >> 8));
    relay.Write((unsigned char)(player.playerAddress.port & 0xFF));
    relay.Write(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
    NetworkLog(this,
               initial ? "Sending initial state relay message through proxy, destination is %s"
                       : "Sending state update relay message through proxy, destination is %s",
               player.playerAddress.ToString(true));
    // The packet goes to the proxy's address; the player's own address travels inside it.
    const bool sent =
        peer->Send(&relay, HIGH_PRIORITY, mode, 0, RakNet::AddressOrGUID(m_Manager->GetProxyAddress()), false) != 0;
    if (!sent)
        NetworkError(this, initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
    return sent;
}

void NetworkView::Send(const RakNet::SystemAddress& target, bool broadcast)
{
    if (m_Manager == nullptr || m_Manager->GetPeer() == nullptr)
        return;
    // Both lists belong to the manager and are reused between calls. They hold pointers into the
    // player table, so the table must not change until the sending below is done.
    std::vector<const PlayerTable*>& updates = m_Manager->m_SendUpdateList;
    std::vector<const PlayerTable*>& initials = m_Manager->m_SendInitialList;
    updates.clear();
    initials.clear();
    const bool client = m_Manager->IsClient();
    for (const PlayerTable& player : m_Manager->GetPlayers())
    {
        // In a broadcast the target is the one player left out; otherwise it is the one player
        // wanted.
        const bool addressed = broadcast ? player.playerAddress != target : player.playerAddress == target;
        // On a client neither the target nor the group test applies, so each listed player goes on
        // to the scope tests.
        if (!client && !(addressed && m_Manager->MaySendToPlayer(player.playerAddress, m_Group)))
            continue;
        if (player.initIndex < 0)
            continue;
        // A player beyond the scope table is given a slot and counts as in scope.
        if ((size_t)player.initIndex >= m_Scope.size())
            SetScope(player.initIndex, true);
        else if (!m_Scope[(size_t)player.initIndex])
            continue;
        if (GetInitStateStatus(player.initIndex))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            // Marks the player as served, so the next Send puts it on the update list.
            SetInitState(player.initIndex, true);
        }
    }
    RakNet::BitStream& stream = m_Manager->m_SendStream;
    const bool delta = m_StateSynchronization == kStateSyncReliableDelta;
    if (!updates.empty())
    {
        BitstreamPacker::State state;
        bool changed;
        if (delta)
        {
            state.reserve(m_LastPackState.size());
            // Written against the last state sent. The new state is collected apart from
            // m_LastPackState, so an unchanged result leaves the base as it was.
            changed = Pack(stream, &state, m_LastPackState.data(), (int)m_LastPackState.size(), kMsgStateDelta);
        }
        else
            changed = Pack(stream, nullptr, nullptr, 0, kMsgStateDelta);
        if (changed)
        {
            // Each delta builds on the one before it, so none may be lost or arrive out of order.
            // Without delta the message carries a state packed against no earlier one, so a later
            // message makes up for a lost one and late arrivals can be dropped.
            for (const PlayerTable* player : updates)
                SendTo(*player, stream, delta ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED, false);
            NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       m_ViewID.ToString().c_str());
            // Only a sent state is the base of the next delta: the receivers never saw the others.
            if (delta)
                m_LastPackState.swap(state);
        }
    }
    if (!initials.empty())
    {
        BitstreamPacker::State state;
        // Packed again, although updates may have just gone out, because a new receiver has no
        // base: no previous state is passed. This reuses the same stream, which the updates no
        // longer need.
        Pack(stream, delta ? &state : nullptr, nullptr, 0, kMsgStateFull);
        // The initial state goes out whatever changed, as long as a state was written.
        if (m_PackWroteState)
        {
            for (const PlayerTable* player : initials)
                SendTo(*player, stream, RELIABLE_ORDERED, true);
        }
        NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                   broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        if (delta)
            m_LastPackState.swap(state);
    }
}

void NetworkView::Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, unsigned char messageId)
{
    // The message does not tell whether its state is delta-coded: kMsgStateDelta is used for both
    // kinds. The receiver goes by its own setting, so both ends must have the same
    // m_StateSynchronization.
    const bool delta = m_StateSynchronization == kStateSyncReliableDelta;
    if (messageId == kMsgStateFull)
    {
        m_HasReceivedInitialState = true;
        // A full state was packed against no previous one, so the old base is dropped to read it
        // the same way.
        m_LastUnpackState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        // A delta cannot be read without the base it was made against, so updates are refused
        // until a full state has arrived.
        NetworkError(this,
                     "Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                     "message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    BitstreamPacker::State state;
    BitstreamPacker packer(stream, nullptr, nullptr, 0, true);
    if (delta)
    {
        state.reserve(m_LastUnpackState.size());
        // The packer reads against the last received state and collects the new one in a separate
        // buffer, as the two must not overlap during the read.
        packer.Init(stream, &state, m_LastUnpackState.data(), (int)m_LastUnpackState.size(), true);
    }
    RunSerializer(packer, info, true);
    NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // Advances the base just as Send does: after a full state A, the first delta is read against A
    // and yields B, and the second is read against B.
    if (delta)
        m_LastUnpackState.swap(state);
}

void NetworkView::InitializeClass()
{
    RegisterMonoRPC(&NetworkView::RegisterRPC);
}

void NetworkView::RegisterRPC(const char* name)
{
    // All script RPC names share one handler, which tells them apart by parameters->name.
    NetworkManager::RegisterScriptRPC(name, NetworkViewRPCCallScript);
}

// The common gate for both kinds of outgoing call. Null means do not send, and the reason, if
// there is one to tell, has already been logged here. A non-null result also assures the callers
// that GetGameObject() has an object to return.
NetworkManager* NetworkView::ManagerForRPC(const std::string& name)
{
    NetworkManager* manager = m_Manager != nullptr ? m_Manager : GetNetworkManagerPtr();
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    if (manager == nullptr || manager->GetPeerType() == kDisconnected)
    {
        ErrorStringObject("Can't send RPC function since no connection was started.", this);
        return nullptr;
    }
    if (!manager->MaySend(m_Group))
    {
        NetworkInfo(this, "RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return nullptr;
    }
    return manager;
}

void NetworkView::RPCCall(const std::string& name, int mode, MonoArray* arguments)
{
    NetworkManager* manager = ManagerForRPC(name);
    if (manager == nullptr)
        return;
    // Copied: the local call may destroy this view.
    const NetworkViewID viewID = m_ViewID;
    const int group = m_Group;
    RakNet::BitStream stream;
    if (!viewID.Write(stream))
        return;
    // Three bits of the mode travel with the call, of which the low two select the kind of target.
    // Mode 6 is sent as binary 110, and 6 & 3 is 2, so the call below also runs locally.
    const unsigned char modeBits = (unsigned char)(mode & 7);
    stream.WriteBits(&modeBits, 3, true);
    // Marks the end of the view ID and mode bits, so the local call can start reading at the
    // arguments.
    const RakNet::BitSize_t argumentsStart = stream.GetNumberOfBitsUsed();
    if (!PackRPCParameters(GetGameObject(), name.c_str(), stream, arguments, this))
        return;
    if ((mode & 3) == 2)
    {
        // The local call reads its arguments back from the very bits that will be sent, so it sees
        // what a remote receiver would.
        stream.SetReadOffset(argumentsStart);
        UnpackAndInvokeRPCMethod(GetGameObject(), name.c_str(), stream, manager->GetPlayerAddress(), viewID,
                                 manager->GetTimestamp(), this, manager);
        // Rewinds past the header as well, since the message is handed on whole. From here on the
        // view's members are not used.
        stream.SetReadOffset(0);
    }
    manager->PerformRPC(name, mode, stream, viewID, (uint32_t)group);
}

void NetworkView::RPCCallSpecificTarget(const std::string& name, int playerIndex, MonoArray* arguments)
{
    NetworkManager* manager = ManagerForRPC(name);
    if (manager == nullptr)
        return;
    RakNet::BitStream stream;
    if (!m_ViewID.Write(stream))
        return;
    // Mode 3 marks a call for one player. One more bit follows it: 0 for a direct call, or 1 for a
    // relay, with the player's index as 32 bits after it. The arguments come last in both cases.
    const unsigned char modeBits = 3;
    stream.WriteBits(&modeBits, 3, true);
    PlayerTable* target = manager->GetPlayerEntry(playerIndex);
    if (target != nullptr)
        stream.Write0();
    else if (manager->IsClient())
    {
        // The server relays it to the player.
        stream.Write1();
        stream.Write((int32_t)playerIndex);
        // A client that does not know the player addresses the call to its entry 0, the server,
        // which finds the index in the message.
        target = manager->GetPlayerEntry(0);
    }
    else
    {
        ErrorStringObject("Can't send RPC function because the target is not connected to the server.", this);
        return;
    }
    // The arguments are packed after the target is settled, because the relay bit and index must
    // precede them; if packing fails, nothing is sent.
    if (PackRPCParameters(GetGameObject(), name.c_str(), stream, arguments, this))
        manager->PerformRPCSpecificTarget(name.c_str(), target, stream, (uint32_t)m_Group);
}

void NetworkViewRPCCallScript(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = NetworkManager::FromPeer(parameters->peer);
    if (manager == nullptr || parameters->data == nullptr)
        return;
    // Rounds the bits up to whole bytes, so 13 bits make 2 bytes. The last argument tells the
    // stream not to copy, so it reads directly from the caller's data.
    RakNet::BitStream stream(parameters->data, (parameters->bitCount + 7) / 8, false);
    // Cuts the stream back to the exact bit count; otherwise the padding, 3 bits in the case of
    // 13, would count as unread data.
    stream.SetWriteOffset(parameters->bitCount);
    NetworkViewID viewID;
    unsigned char mode = 0;
    if (!viewID.Read(stream) || !stream.ReadBits(&mode, 3, true))
    {
        NetworkError(nullptr, "Received RPC '%s' too short for its header", parameters->name);
        return;
    }
    NetworkLog(nullptr, "Received RPC '%s'- mode %d - sender %s", parameters->name, mode & 3,
               parameters->sender.ToString(true));
    if ((mode & 3) == 3)
    {
        bool relay = false;
        // Reading the bit also consumes it. When it is 0, control falls through to the ordinary
        // invocation below with the arguments next in the stream.
        if (stream.GetNumberOfUnreadBits() > 0 && stream.Read(relay) && relay)
        {
            int32_t target = 0;
            if (!stream.Read(target))
                return;
            NetworkLog(nullptr, "Relay RPC to specifc target - player ID %s", std::to_string(target).c_str());
            // Only the server relays, and only for its own clients.
            if (!manager->IsServer() || manager->GetPlayerEntry(parameters->sender) == nullptr)
            {
                NetworkError(nullptr, "Relay request for RPC '%s' from %s ignored: only a server relays its clients' calls",
                             parameters->name, parameters->sender.ToString(true));
                return;
            }
            // Rebuilds the message as a direct call: same view ID and mode, a 0 in place of the
            // relay bit and index, then the arguments. The target thus handles it without relaying
            // again.
            RakNet::BitStream relayed;
            viewID.Write(relayed);
            relayed.WriteBits(&mode, 3, true);
            relayed.Write0();
            const RakNet::BitSize_t rest = stream.GetNumberOfUnreadBits();
            if (rest > 0)
            {
                std::vector<unsigned char> bits((rest + 7) / 8);
                // Read and written with the same alignment flag, so a partial last byte passes
                // through unchanged.
                stream.ReadBits(bits.data(), rest, false);
                relayed.WriteBits(bits.data(), rest, false);
            }
            manager->PerformRPCRelaySpecific(parameters->name, &relayed, target);
            return;
        }
    }
    // The view is needed only from here on, where the call runs locally; the relay to a single
    // player above works without one.
    NetworkView* view = manager->ViewIDToNetworkView(viewID);
    if (view == nullptr || view->GetGameObjectPtr() == nullptr)
    {
        NetworkWarning(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                       parameters->name, viewID.ToString().c_str());
        return;
    }
    if (!manager->MayReceiveFromPlayer(parameters->sender, view->GetGroup()))
    {
        NetworkInfo(nullptr, "RPC %s is ignored since the group of the network view is disabled.", parameters->name);
        return;
    }
    // Remembers where the arguments begin; for mode 3 this lies after the relay bit consumed
    // above.
    const RakNet::BitSize_t argumentsStart = stream.GetReadOffset();
    stream.SetReadOffset(0);
    // Relays the whole message, header included, before the local call. The order matters: it
    // reads the view's group, and the script method may destroy the view.
    manager->PeformRPCRelayAll(parameters->name, mode, viewID, (uint32_t)view->GetGroup(), parameters->timestamp,
                               parameters->sender, stream);
    stream.SetReadOffset(argumentsStart);
    UnpackAndInvokeRPCMethod(view->GetGameObject(), parameters->name, stream, parameters->sender, viewID,
                             parameters->timestamp, view, manager);
}
