// RPC routing: who receives a call, the server's relay of clients' calls, and the buffer of calls
// that players joining later receive.

#include "Runtime/Network/NetworkManager.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// The list holds plain pointers that it doesn't own, so a manager has to be taken out through
// RegisterLiveNetworkManager before it is destroyed; otherwise FromPeer and RegisterScriptRPC
// would follow a dangling pointer. As a function-local static, the list is built on first use and
// doesn't depend on the initialisation order of other files.
std::vector<NetworkManager*>& LiveManagers()
{
    static std::vector<NetworkManager*> managers;
    return managers;
}

// Kept for the life of the process, so that a manager registered later can be given the names that
// scripts declared before it existed.
struct ScriptRPCName
{
    std::string name;
    void (*function)(RakNet::RPCParameters*);
};
std::vector<ScriptRPCName>& ScriptRPCNames()
{
    static std::vector<ScriptRPCName> names;
    return names;
}

// Tests one group's bit in a 32-bit mask: with groups 0x5, group 2 passes (0x5 & 0x4) and group 1
// doesn't (0x5 & 0x2). The & 31 keeps the shift within the width of the type, so group 33 shares
// bit 1 with group 1.
bool Allows(uint32_t groups, uint32_t group)
{
    return (groups & (1u << (group & 31))) != 0;
}

// Every call goes high priority, reliable and ordered on channel 0; a relayed client through the
// proxy behind 134 and its address, a proxied client's call to the server behind 133.
bool SendRPCTo(RakNet::RakPeerInterface* peer, const char* name, const RakNet::BitStream* payload,
               PacketPriority priority, const RakNet::SystemAddress& target, RakNet::Time* timestamp)
{
    // The null reply pointer makes this a one-way call that doesn't wait for an answer. A null
    // timestamp sends the call without one.
    return peer->RPC(name, payload, priority, RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(target), false, timestamp,
                     RakNet::UNASSIGNED_NETWORK_ID, nullptr);
}

// The packet itself is addressed to the proxy; proxyTarget travels with it and names the system
// the call is finally meant for.
bool SendRPCThroughProxy(RakNet::RakPeerInterface* peer, const char* name, const RakNet::BitStream* payload,
                         PacketPriority priority, const RakNet::SystemAddress& proxy, unsigned char proxyType,
                         const RakNet::SystemAddress& proxyTarget, RakNet::Time* timestamp)
{
    return peer->RPC(name, payload, priority, RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(proxy), false, timestamp,
                     RakNet::UNASSIGNED_NETWORK_ID, nullptr, proxyType, proxyTarget);
}
} // namespace

// Adding a manager also replays the script names collected so far. RegisterRPC does nothing while
// the manager has no peer, so the peer must exist before this call for those names to take effect.
// Removing a manager that isn't listed changes nothing.
void RegisterLiveNetworkManager(NetworkManager* manager, bool live)
{
    std::vector<NetworkManager*>& managers = LiveManagers();
    if (live)
    {
        managers.push_back(manager);
        for (const ScriptRPCName& entry : ScriptRPCNames())
            manager->RegisterRPC(entry.name.c_str(), entry.function);
    }
    else
        managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
}

// A linear search, as few managers are expected to be compared by pointer alone. The result is
// null when no listed manager holds the peer, for instance once its manager has been taken off the
// list, so callers must check it.
NetworkManager* NetworkManager::FromPeer(RakNet::RakPeerInterface* peer)
{
    for (NetworkManager* manager : LiveManagers())
    {
        if (manager->m_Peer == peer)
            return manager;
    }
    return nullptr;
}

void NetworkManager::RegisterRPC(const char* name, void (*function)(RakNet::RPCParameters*))
{
    // Without a peer the name is dropped, not queued; only the names in ScriptRPCNames are offered
    // again later.
    if (m_Peer != nullptr)
        m_Peer->RegisterAsRemoteProcedureCall(name, function);
}

void NetworkManager::RegisterScriptRPC(const char* name, void (*function)(RakNet::RPCParameters*))
{
    std::vector<ScriptRPCName>& names = ScriptRPCNames();
    // The first function registered under a name stays: a repeated name returns here, even with a
    // different function, and no manager is touched.
    for (const ScriptRPCName& entry : names)
        if (entry.name == name)
            return;
    names.push_back({name, function});
    for (NetworkManager* manager : LiveManagers())
        manager->RegisterRPC(name, function);
}

// Sends a call made on this machine; nothing here runs it locally. A server sends straight to its
// players and looks only at the buffering bit of mode, so modes 2 and 6 broadcast alike and 6 also
// stores the call. A client sends to the server alone and uses neither mode nor viewID here. While
// disconnected, the call is dropped silently.
void NetworkManager::PerformRPC(const std::string& name, int mode, RakNet::BitStream& payload,
                                const NetworkViewID& viewID, uint32_t group)
{
    RakNet::Time timestamp = RakNet::GetTime();
    if (IsServer())
    {
        // The unassigned address stands for "exclude nobody".
        BroadcastRPC(name.c_str(), &payload, HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, &timestamp, group);
        NetworkInfo(nullptr, "Sent RPC call '%s' to all connected clients\n", name.c_str());
        // Stored under the server's own player ID, which is what RemoveRPCs later compares with
        // its player argument.
        if ((mode & 4) != 0)
            AddRPC(name, m_PlayerID, viewID, group, payload);
        return;
    }
    if (!IsClient())
        return;
    if (m_UseProxy)
    {
        PlayerTable* server = GetPlayerEntry(m_ServerAddress);
        if (server == nullptr)
            NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                        m_ServerAddress.ToString(true));
        else if (Allows(server->maySendGroups, group))
        {
            NetworkLog(nullptr, "Performing proxied RPC '%s' to server %s", name.c_str(), m_ServerAddress.ToString(true));
            if (!SendRPCThroughProxy(m_Peer, name.c_str(), &payload, HIGH_PRIORITY, m_ProxyAddress,
                                     (unsigned char)kMsgProxyToServer, m_ServerAddress, &timestamp))
                NetworkError(nullptr, "Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str());
            return;
        }
    }
    if (!SendRPCTo(m_Peer, name.c_str(), &payload, HIGH_PRIORITY, m_ServerAddress, &timestamp))
        NetworkError(nullptr, "Couldn't send RPC function '%s' to server\n", name.c_str());
}

void NetworkManager::BroadcastRPC(const char* name, const RakNet::BitStream* payload, PacketPriority priority,
                                  const RakNet::SystemAddress& exclude, uint64_t* timestamp, uint32_t group)
{
    // The transport takes a pointer to its own time type, so the value is copied. Whether the
    // caller passed null is tested again at each send, which keeps "no timestamp" distinct from a
    // time of 0.
    RakNet::Time time = timestamp != nullptr ? *timestamp : 0;
    for (const PlayerTable& player : m_Players)
    {
        // The mask is checked per player, so one broadcast can reach some players and skip others.
        // A failed send is logged and the loop goes on to the next player.
        if (player.playerAddress == exclude || !Allows(player.maySendGroups, group) || player.isDisconnected)
            continue;
        if (!player.relayed)
        {
            if (!SendRPCTo(m_Peer, name, payload, priority, player.playerAddress, timestamp != nullptr ? &time : nullptr))
                NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
        }
        else if (!SendRPCThroughProxy(m_Peer, name, payload, priority, m_ProxyAddress,
                                      (unsigned char)kMsgProxyToClient, player.playerAddress,
                                      timestamp != nullptr ? &time : nullptr))
            NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
    }
}

void NetworkManager::PerformRPCSpecificTarget(const char* name, PlayerTable* target, RakNet::BitStream& payload,
                                              uint32_t group)
{
    RakNet::Time timestamp = RakNet::GetTime();
    // The caller's row supplies only an address. The mask and the relayed flag are read from the
    // manager's own table, so a copied or outdated row still gets current settings, and a player
    // no longer in the table gets nothing.
    PlayerTable* row = target != nullptr ? GetPlayerEntry(target->playerAddress) : nullptr;
    if (row == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                    target != nullptr ? target->playerAddress.ToString(true) : "UNASSIGNED_SYSTEM_ADDRESS");
        return;
    }
    if (!Allows(row->maySendGroups, group))
        return;
    bool sent;
    // Three routes: a server reaches a relayed player through the proxy, a client using the proxy
    // addresses the server through it, and everything else goes directly to the row's address.
    if (IsServer() && row->relayed)
    {
        NetworkLog(nullptr, "Server sending specific target RPC '%s' to %s", name, row->playerAddress.ToString(true));
        sent = SendRPCThroughProxy(m_Peer, name, &payload, HIGH_PRIORITY, m_ProxyAddress,
                                   (unsigned char)kMsgProxyToClient, row->playerAddress, &timestamp);
    }
    else if (IsClient() && m_UseProxy)
    {
        NetworkLog(nullptr, "Client sending specific target RPC '%s' to %s", name, row->playerAddress.ToString(true));
        sent = SendRPCThroughProxy(m_Peer, name, &payload, HIGH_PRIORITY, m_ProxyAddress,
                                   (unsigned char)kMsgProxyToServer, m_ServerAddress, &timestamp);
    }
    else
        sent = SendRPCTo(m_Peer, name, &payload, HIGH_PRIORITY, row->playerAddress, &timestamp);
    if (!sent)
        NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
}

// Passes on a call that a client sent to the server. Mode 5 (4 + 1) is broadcast and then
// buffered; mode 4 has 0 in its low bits, so it is only buffered. The timestamp received is
// forwarded unchanged, so receivers get the time of the original call and not of the relay.
void NetworkManager::PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, uint32_t group,
                                       uint64_t timestamp, const RakNet::SystemAddress& sender,
                                       RakNet::BitStream& payload)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString(true));
    if (!IsServer())
        return;
    // Both modes leave out the sender, so the server doesn't echo a call back to the client that
    // made it.
    if ((mode & 3) == 1 || (mode & 3) == 2)
        BroadcastRPC(name, &payload, HIGH_PRIORITY, sender, &timestamp, group);
    // The buffer keeps the sender's player index, not its address, to match the player number
    // given to RemoveRPCs.
    if ((mode & 4) != 0)
        AddRPC(name, GetIndexFromSystemAddress(sender), viewID, group, payload);
}

// Forwards a call to one player, found by index. No group is passed, so no send mask is consulted,
// and the call is stamped with the time of the relay, unlike in PeformRPCRelayAll.
void NetworkManager::PerformRPCRelaySpecific(const char* name, RakNet::BitStream* payload, int playerIndex)
{
    PlayerTable* row = GetPlayerEntry(playerIndex);
    if (row == nullptr)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerIndex);
        return;
    }
    RakNet::Time timestamp = RakNet::GetTime();
    bool sent;
    if (row->relayed)
    {
        NetworkLog(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name,
                   row->playerAddress.ToString(true));
        sent = SendRPCThroughProxy(m_Peer, name, payload, HIGH_PRIORITY, m_ProxyAddress,
                                   (unsigned char)kMsgProxyToClient, row->playerAddress, &timestamp);
    }
    else
        sent = SendRPCTo(m_Peer, name, payload, HIGH_PRIORITY, row->playerAddress, &timestamp);
    if (!sent)
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                            RakNet::BitStream& payload)
{
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.sender = sender;
    entry.group = group;
    // The exact bit count is kept because a payload may end inside a byte: 13 bits take (13 + 7) /
    // 8 = 2 bytes, and the replay must write 13 bits, not 16. The count has to be set before the
    // next line, which uses it. The bytes are copied, so the caller may reuse its stream.
    entry.bits = (uint32_t)payload.GetNumberOfBitsUsed();
    entry.bytes.assign(payload.GetData(), payload.GetData() + (entry.bits + 7) / 8);
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name.c_str());
}

// Replays the buffer from oldest to newest. As each call goes reliable and ordered on one channel,
// the player receives them in the order they were stored.
void NetworkManager::SendRPCBuffer(const PlayerTable& player)
{
    // Entries hold no time of their own, so the whole replay carries the moment of sending, not
    // the moments of the original calls.
    RakNet::Time timestamp = RakNet::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        RakNet::BitStream stream;
        // The false says that the bits of a partial last byte sit at its high end, as the stream
        // they were copied from stores them. With true, the last 5 of 13 bits would be taken from
        // the wrong end of the byte.
        stream.WriteBits(entry.bytes.data(), entry.bits, false);
        if (!player.relayed)
        {
            if (!SendRPCTo(m_Peer, entry.name.c_str(), &stream, HIGH_PRIORITY, player.playerAddress, &timestamp))
                ErrorString("Couldn't send buffered RPCs to client");
        }
        else if (!SendRPCThroughProxy(m_Peer, entry.name.c_str(), &stream, HIGH_PRIORITY, m_ProxyAddress,
                                      (unsigned char)kMsgProxyToClient, player.playerAddress, &timestamp))
            ErrorString("Couldn't send buffered RPCs to proxied client");
    }
}

// Removes the buffered calls that match all three filters. Player -1 matches any sender and a
// default-constructed viewID any view, while groupMask has no wildcard: 0 removes nothing. Player
// 3 with no view and mask 0x2 removes player 3's calls in group 1. A client doesn't touch its own
// buffer but sends the request to the server.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        // m_Stream is a shared member, so it is emptied before the message is built. The receiver
        // has to read the fields in the order written here: type, player, view ID, mask.
        m_Stream.Reset();
        m_Stream.Write((unsigned char)kMsgRemoveRPCs);
        m_Stream.Write(player);
        // If the view ID can't be written, the half-built message is abandoned and nothing is
        // sent.
        if (!viewID.Write(m_Stream))
            return;
        m_Stream.Write(groupMask);
        if (SendEngineMessage(m_ServerAddress))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    const NetworkViewID none;
    int removed = 0;
    // The loop header doesn't advance the iterator: erase already returns the following entry, and
    // a further step would skip it.
    for (std::vector<BufferedRPC>::iterator entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        if (Allows(groupMask, entry->group) && (entry->viewID == viewID || viewID == none) &&
            (entry->sender == player || player == -1))
        {
            NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                        entry->name.c_str(), entry->viewID.ToString().c_str(), entry->sender, (int)entry->group);
            entry = m_RPCBuffer.erase(entry);
            ++removed;
        }
        else
            ++entry;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}
