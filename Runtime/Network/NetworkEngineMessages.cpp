// The transport messages the network manager handles and the engine's own messages: admission of
// a client, the client's player index, disconnections, groups and state updates. Every field is
// read only when the stream still holds it; a short message is dropped with an error.
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/NatPunchthroughClient.h"
#include "RakNet/Sources/PacketPriority.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{
// Sent by both sides in their init messages. The receiver has to read it even where it does not
// use it, because the fields behind it follow directly in the stream.
const int kProtocolVersion = 1;
// The relay header: 135 and the relayed sender's address (4 + 2 bytes).
const unsigned kRelayHeaderBytes = 7;

const char* SenderText(const RakNet::Packet* packet)
{
    return packet->senderAddress.ToString(true);
}

uint32_t GroupBit(int group)
{
    // The mask keeps the shift within 0 to 31, where it is defined for a 32-bit value; group 33
    // therefore shares bit 1 with group 1.
    return 1u << (group & 31);
}
} // namespace

// Loads the received packet into m_Stream, which is also the buffer for outgoing messages, so a
// handler must finish reading before it writes an answer. The read position is at the message id,
// which most callers skip with IgnoreBits(8).
void NetworkManager::ResetStreamFromPacket()
{
    m_Stream.Reset();
    m_Stream.Write(reinterpret_cast<const char*>(m_Packet->data), m_Packet->length);
    m_Stream.ResetReadPointer();
}

bool NetworkManager::SendEngineMessage(const RakNet::SystemAddress& target)
{
    // One ordered reliable channel keeps engine messages in the order they were sent. A result of
    // true means the peer accepted the message for sending, not that it arrived.
    return m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, RakNet::AddressOrGUID(target), false) != 0;
}

void NetworkManager::ConnectionFailed(int id)
{
    SendToAllNetworkViews(kConnectionAttemptFailed, id);
}

// Takes the id from the caller rather than from the packet's first byte, which can be ID_TIMESTAMP
// in front of a state update; MsgStateUpdate unwraps that itself.
void NetworkManager::ProcessPacket(unsigned char id)
{
    if (m_Packet == nullptr)
        return;
    const RakNet::SystemAddress sender = m_Packet->senderAddress;
    switch (id)
    {
    case ID_PING:
        break;
    case ID_RPC:
        // Executed here rather than inside the receive, so that the engine sees them in order.
        if (const char* error = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(m_Packet->data),
                                                        (int)m_Packet->length, sender))
            NetworkError(nullptr, "%s", error);
        break;
    case ID_CONNECTION_REQUEST_ACCEPTED:
        // An accepted connection can be one of three things, told apart by the sender: the
        // facilitator, a server's own proxy, or the host or proxy this client asked to join. The
        // order matters, as the last case takes whatever is left.
        if (IsFacilitator(sender))
        {
            NetworkInfo(nullptr, "Connected to facilitator at %s\n", SenderText(m_Packet));
            if (m_UseNat && !IsServer())
            {
                NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_ServerGUID.ToString(),
                            SenderText(m_Packet));
                // Only asks for the punch-through. The game connection is opened later by
                // MsgPunchthroughSucceeded, and a failure comes back as one of the NAT messages
                // below.
                m_NatPunchthrough->OpenNAT(m_ServerGUID, sender);
            }
            break;
        }
        if (IsServer() && sender == m_ProxyAddress)
        {
            if (!m_UseProxy)
            {
                ErrorString("Connected to proxy server but proxy support not enabled.");
                break;
            }
            m_Stream.Reset();
            m_Stream.Write((unsigned char)kMsgProxyServerInit);
            m_Stream.Write((int)1);
            if (SendEngineMessage(sender))
                NetworkInfo(nullptr, "Sending init req. to proxy server at %s", SenderText(m_Packet));
            else
                ErrorString("Failed to send server init to proxy server.");
            break;
        }
        m_Stream.Reset();
        // Through a proxy the connected peer is not the game server, so the request has to name
        // the server's address and carry its password for the proxy to use.
        if (m_UseProxy && sender == m_ProxyAddress)
        {
            m_Stream.Write((unsigned char)kMsgProxyInitRequest);
            m_Stream.Write((int)1);
            m_Stream.Write(m_ServerAddress);
            // A bool takes one bit in the stream. It tells the reader whether a length and
            // password bytes follow, so all later fields shift with it and must be read in exactly
            // this order.
            m_Stream.Write(!m_ServerPassword.empty());
            if (!m_ServerPassword.empty())
            {
                m_Stream.Write((unsigned int)m_ServerPassword.size());
                m_Stream.Write(m_ServerPassword.data(), (unsigned int)m_ServerPassword.size());
            }
            m_Stream.Write(m_UseNat);
            m_Stream.Write((int)kProtocolVersion);
            NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString(true));
        }
        else
        {
            m_Stream.Write((unsigned char)kMsgInitRequest);
            m_Stream.Write((int)kProtocolVersion);
            // Recorded for a direct connection because MsgClientInit accepts the admission only
            // from this address.
            m_ServerAddress = sender;
        }
        if (!SendEngineMessage(sender))
            ErrorString("Failed to send client init to server.");
        NetworkInfo(nullptr, "Connected to %s\n", SenderText(m_Packet));
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
    {
        char text[256];
        snprintf(text, sizeof(text),
                 "The connection request to %s failed. Are you sure the server can be connected to?",
                 SenderText(m_Packet));
        ErrorString(text);
        ConnectionFailed(id);
        break;
    }
    case ID_ALREADY_CONNECTED:
        NetworkError(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     SenderText(m_Packet));
        ConnectionFailed(id);
        break;
    case ID_NEW_INCOMING_CONNECTION:
        // The zero test keeps an unset tester address from being matched against a sender. The
        // same guard appears in the disconnection case below.
        if (m_ConnTester != nullptr && m_ConnTesterAddress.binaryAddress != 0 && sender == m_ConnTesterAddress)
        {
            // The tester reached this server: the public address can be connected to.
            m_ConnTester->ReportTestSucceeded();
            m_ConnTesterStatus = m_ConnTester->GetStatus();
        }
        else if (!IsServer())
        {
            // A peer that is not hosting refuses incoming connections, so that no unexpected peer
            // stays linked to a client.
            m_Peer->CloseConnection(sender, true, 0, LOW_PRIORITY);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        else
            NetworkInfo(nullptr, "New connection established (%s)", SenderText(m_Packet));
        break;
    case ID_NO_FREE_INCOMING_CONNECTIONS:
        ErrorString("The system we attempted to connect to is not accepting new connections.");
        ConnectionFailed(id);
        break;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
        // These departures are expected: the servers left behind by a redirect and the connection
        // tester. They are filtered first so that they do not reach the client handling at the
        // end.
        if ((IsServer() && ((m_OldMasterServerAddress.binaryAddress != 0 && sender == m_OldMasterServerAddress) ||
                            (m_OldFacilitatorAddress.binaryAddress != 0 && sender == m_OldFacilitatorAddress))) ||
            (m_ConnTesterAddress.binaryAddress != 0 && sender == m_ConnTesterAddress))
            break;
        if (IsFacilitator(sender))
        {
            // A client is done with the facilitator after the punch-through, whereas a server
            // stays reachable through it and therefore reconnects.
            if (!IsServer())
                break;
            if (m_Peer->Connect(sender.ToString(false), sender.port, nullptr, 0, 0, kNetworkConnectAttempts,
                                kNetworkConnectAttemptGapMs))
                LogString("Connection lost to NAT facilitator, reconnecting.\n");
            else
            {
                char text[160];
                snprintf(text, sizeof(text), "Failed to reconnect to NAT facilitator at %s\n", SenderText(m_Packet));
                ErrorString(text);
            }
            break;
        }
        if (IsFromProxy(sender))
        {
            NetworkLog(nullptr, "Lost connection to proxy server at %s", SenderText(m_Packet));
            // For a proxied client, losing the proxy is losing its server, and it is announced as
            // such. A server merely logs the loss here.
            if (IsClient())
                SendToAllNetworkViews(kDisconnectedFromServer, id);
            break;
        }
        // With the special senders ruled out, what remains is a client leaving this server or the
        // server leaving this client.
        if (IsServer())
        {
            NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                        GetIndexFromSystemAddress(sender), SenderText(m_Packet));
            MsgClientDidDisconnect(sender);
        }
        else
        {
            LogString("The server has disconnected from the client. Most likely the server has shut down.");
            ClientConnectionDisconnected(id);
        }
        break;
    case ID_RSA_PUBLIC_KEY_MISMATCH:
        ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
        ConnectionFailed(id);
        break;
    case ID_CONNECTION_BANNED:
        ErrorString("We are banned from the system we attempted to connect to.");
        ConnectionFailed(id);
        break;
    case ID_INVALID_PASSWORD:
        if (m_UseProxy && sender == m_ProxyAddress)
            ErrorString("The proxy server is using a password and has refused our connection because we did not set "
                        "it correctly.");
        else
            ErrorString("The remote system is using a password and has refused our connection because we did not "
                        "set the correct password.");
        ConnectionFailed(id);
        break;
    case ID_MODIFIED_PACKET:
        ErrorString("A packet has been tampered with in transit.");
        break;
    case ID_PONG:
    {
        char text[128];
        snprintf(text, sizeof(text), "Received pong from %s", SenderText(m_Packet));
        LogString(text);
        // Only an answer from a host the list pinged may pick the server.
        if (m_PingingHosts && std::find(m_PingedHosts.begin(), m_PingedHosts.end(), sender) != m_PingedHosts.end())
        {
            // Cleared before connecting, so that pongs from the other pinged hosts do not start
            // further connections; the first answer wins.
            m_PingingHosts = false;
            m_PingedHosts.clear();
            // A copy, so that the argument is not the member that belongs to the connection state
            // Connect works on.
            const std::string password = m_ServerPassword;
            Connect(sender.ToString(false), sender.port, password);
        }
        break;
    }
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        ResetStreamFromPacket();
        m_Stream.IgnoreBits(8);
        RakNet::RakNetGUID target;
        // A short message is dropped without reporting a failed connection, since the target it
        // names is unknown.
        if (!m_Stream.Read(target))
        {
            NetworkError(nullptr, "Malformed NAT message %d from %s", (int)id, SenderText(m_Packet));
            break;
        }
        char text[192];
        if (id == ID_NAT_TARGET_NOT_CONNECTED)
            snprintf(text, sizeof(text), "NAT target %s not connected to NAT facilitator %s\n", target.ToString(),
                     SenderText(m_Packet));
        else
            snprintf(text, sizeof(text), "Connection to target %s lost\n", target.ToString());
        ErrorString(text);
        ConnectionFailed(id);
        break;
    }
    case ID_NAT_PUNCHTHROUGH_FAILED:
    {
        ResetStreamFromPacket();
        m_Stream.IgnoreBits(8);
        bool initiator = false;
        if (!m_Stream.Read(initiator))
        {
            NetworkError(nullptr, "Malformed NAT message %d from %s", (int)id, SenderText(m_Packet));
            break;
        }
        char text[160];
        snprintf(text, sizeof(text),
                 initiator ? "Initiating NAT punchthrough attempt to target %s failed\n"
                           : "Receiving NAT punchthrough attempt from target %s failed\n",
                 m_Packet->senderGUID.ToString());
        ErrorString(text);
        // The side that was merely approached had no connection attempt of its own, so only the
        // initiator announces a failure.
        if (initiator)
            ConnectionFailed(id);
        break;
    }
    case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        MsgPunchthroughSucceeded();
        break;
    case kMsgProxyRelay:
        MsgProxyRelay();
        break;
    case kMsgProxyServerInit:
        MsgProxyServerInit();
        break;
    case kMsgStateDelta:
    case kMsgStateFull:
        // The id is left unread here, because MsgStateUpdate starts with it and handles a
        // timestamp in front of it.
        ResetStreamFromPacket();
        MsgStateUpdate(sender);
        break;
    case kMsgClientInit:
        MsgClientInit();
        break;
    case kMsgRemoveRPCs:
        MsgRemoveRPCs();
        break;
    case kMsgInitRequest:
        if (!IsServer())
        {
            NetworkError(nullptr, "Unhandled message %d from %s", (int)id, SenderText(m_Packet));
            break;
        }
        // A second request from an admitted address would make a second row for one connection.
        if (GetPlayerEntry(sender) != nullptr)
            break;
        ResetStreamFromPacket();
        m_Stream.IgnoreBits(8);
        // The unassigned address marks a direct client, whose own address is then taken from the
        // packet. The stream stands at the protocol version, where MsgNewConnection begins to
        // read.
        MsgNewConnection(RakNet::UNASSIGNED_SYSTEM_ADDRESS);
        break;
    default:
        NetworkError(nullptr, "Unhandled message %d from %s", (int)id, SenderText(m_Packet));
        break;
    }
}

void NetworkManager::MsgPunchthroughSucceeded()
{
    // The initiator flag is in byte 1, so two bytes are needed before it may be read.
    if (m_Packet->length < 2)
    {
        NetworkError(nullptr, "Malformed NAT message %d from %s", (int)ID_NAT_PUNCHTHROUGH_SUCCEEDED,
                     SenderText(m_Packet));
        return;
    }
    // Only the punch-through this client asked for may pick the server it connects to.
    const bool initiator = m_Packet->data[1] != 0;
    // Everything else that reports success, such as a client punching through to this server, is
    // just logged; the other side then opens the connection.
    if (!initiator || IsServer() || m_ServerGUID == RakNet::UNASSIGNED_RAKNET_GUID ||
        m_Packet->senderGUID != m_ServerGUID)
    {
        NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", SenderText(m_Packet));
        return;
    }
    NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", SenderText(m_Packet));
    // The address that the punch-through opened replaces the earlier one, and the Connect below
    // goes to it. When that is accepted, ProcessPacket sends the init request.
    m_ServerAddress = m_Packet->senderAddress;
    if (!m_Peer->Connect(m_ServerAddress.ToString(false), m_ServerAddress.port,
                         m_ServerPassword.empty() ? nullptr : m_ServerPassword.data(), (int)m_ServerPassword.size(),
                         0, kNetworkConnectAttempts, kNetworkConnectAttemptGapMs))
        ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                    "existing connections.");
}

void NetworkManager::MsgProxyRelay()
{
    // Only a server that uses the proxy takes relayed messages, and only from that proxy while it
    // is connected: anyone else could speak as any client address.
    if (!IsServer() || !IsFromProxy(m_Packet->senderAddress) ||
        !m_Peer->IsConnected(RakNet::AddressOrGUID(m_ProxyAddress)))
    {
        NetworkError(nullptr, "Unhandled message %d from %s", (int)kMsgProxyRelay, SenderText(m_Packet));
        return;
    }
    // Seven header bytes plus at least one for the inner message id, which is read at index 7.
    if (m_Packet->length < kRelayHeaderBytes + 1)
    {
        NetworkError(nullptr, "Malformed relayed message from %s", SenderText(m_Packet));
        return;
    }
    ResetStreamFromPacket();
    m_Stream.IgnoreBits(8);
    RakNet::SystemAddress relayed;
    // Leaves the stream at the inner message's first byte, which the cases below count on. The
    // length check above guarantees that the address is there.
    m_Stream.Read(relayed);
    unsigned char inner = m_Packet->data[kRelayHeaderBytes];
    if (inner == ID_TIMESTAMP)
    {
        // An inner timestamp takes one id byte and eight bytes of time, so the real id is at index
        // 7 + 9 = 16 and the packet must have at least 17 bytes.
        if (m_Packet->length < kRelayHeaderBytes + 10)
        {
            NetworkError(nullptr, "Malformed relayed message from %s", SenderText(m_Packet));
            return;
        }
        inner = m_Packet->data[kRelayHeaderBytes + 9];
    }
    switch (inner)
    {
    case ID_RPC:
        // The RPC is handed over without its relay header and with the client's address, so it is
        // executed as if that client had sent it directly.
        if (const char* error =
                m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(m_Packet->data) + kRelayHeaderBytes,
                                        (int)(m_Packet->length - kRelayHeaderBytes), relayed))
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
        break;
    case ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                    GetIndexFromSystemAddress(relayed), relayed.ToString(true));
        // Uses the overload with an address, because the packet's own sender is the proxy and not
        // the client that left.
        MsgClientDidDisconnect(relayed);
        break;
    case kMsgStateDelta:
    case kMsgStateFull:
        NetworkLog(nullptr, "State update from client %s, through proxy", relayed.ToString(true));
        // No reset before this call: the stream already stands at the inner id, and starting over
        // would read the relay header as a state update.
        MsgStateUpdate(relayed);
        break;
    case kMsgInitRequest:
    {
        // The same rule as for a direct request: an address that already has a row is not admitted
        // twice.
        if (GetPlayerEntry(relayed) != nullptr)
            break;
        // Skips the inner id. Two integers follow: the proxy's version, read here, and the
        // client's protocol version, which MsgNewConnection reads next.
        m_Stream.IgnoreBits(8);
        int proxyVersion = 0;
        if (!m_Stream.Read(proxyVersion))
        {
            NetworkError(nullptr, "Malformed relayed message from %s", SenderText(m_Packet));
            break;
        }
        NetworkLog(nullptr, "Proxy version %d", proxyVersion);
        MsgNewConnection(relayed);
        break;
    }
    default:
        NetworkError(nullptr, "Unhandled relayed message %d from %s", (int)inner, relayed.ToString(true));
        break;
    }
}

void NetworkManager::MsgProxyServerInit()
{
    // Stops any other peer from setting the relay port: the answer counts only on a server and
    // only from its proxy.
    if (!IsServer() || !IsFromProxy(m_Packet->senderAddress))
    {
        NetworkError(nullptr, "Unhandled message %d from %s", (int)kMsgProxyServerInit, SenderText(m_Packet));
        return;
    }
    ResetStreamFromPacket();
    m_Stream.IgnoreBits(8);
    int version = 0;
    unsigned short relayPort = 0;
    if (!m_Stream.Read(version) || !m_Stream.Read(relayPort))
    {
        NetworkError(nullptr, "Malformed proxy answer from %s", SenderText(m_Packet));
        return;
    }
    NetworkLog(nullptr, "Proxy version %d", version);
    // Port 0 is the proxy's way of saying that it has none to offer. Both outcomes raise
    // kServerInitialized, with -2 for a working relay and -1 for none.
    if (relayPort != 0)
    {
        m_RelayPort = relayPort;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.",
                   (unsigned)relayPort);
        SendToAllNetworkViews(kServerInitialized, -2);
    }
    else
    {
        NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAllNetworkViews(kServerInitialized, -1);
    }
}

// Hands out the lowest free slot, or a new one at the end: with slots used, free, used it returns
// 1, and with all three used it returns 3. MsgClientDidDisconnect frees a slot by clearing its
// flag.
int NetworkManager::GetValidInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
    {
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            // The slot's last player may have been sent state: the new one needs its initial state.
            for (NetworkView* view : m_AllSources)
                view->SetInitState((int)i, false);
            return (int)i;
        }
    }
    m_UsedInitIndices.push_back(true);
    return (int)m_UsedInitIndices.size() - 1;
}

// Admits a client: gives it a player index and an init slot, adds its row, then sends its identity
// and view ID batches, followed by the buffered RPCs. The caller must leave m_Stream at the
// protocol version and must have checked that the address has no row yet.
void NetworkManager::MsgNewConnection(const RakNet::SystemAddress& proxiedSender)
{
    int version = 0;
    if (!m_Stream.Read(version))
    {
        NetworkError(nullptr, "Malformed connection request from %s", SenderText(m_Packet));
        return;
    }
    // Player indices keep counting up when somebody leaves, so a late reference to a departed
    // player does not hit a new one. The init slot, in contrast, is reused.
    m_HighestPlayerID += 1;
    const int playerIndex = m_HighestPlayerID;
    NetworkLog(nullptr, "Network protocol version %d connected", version);
    // The request has been read completely, so the stream can now be reused for the answer.
    m_Stream.Reset();

    PlayerTable row;
    row.playerIndex = playerIndex;
    row.initIndex = GetValidInitIndex();
    row.guid = m_Packet->senderGUID.ToString();
    if (proxiedSender == RakNet::UNASSIGNED_SYSTEM_ADDRESS)
        row.playerAddress = m_Packet->senderAddress;
    else
    {
        row.playerAddress = proxiedSender;
        row.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", proxiedSender.ToString(true));
        // A proxied client's answer carries this extra header in front of the normal init message,
        // naming the client it is meant for.
        m_Stream.Write((unsigned char)kMsgProxyToClient);
        m_Stream.Write(proxiedSender);
    }
    // The row has to be in the table before the lookup further down and before kPlayerConnected
    // handlers run.
    m_Players.push_back(row);

    const int batchSize = m_NetworkViewIDAllocator.GetBatchSize();
    // Rounds up, so the client gets at least the minimum: with batches of 50, a minimum of 100
    // gives 99 / 50 + 1 = 2 batches and 101 gives 3.
    const int batchCount = (m_MinimumViewIDs - 1) / batchSize + 1;
    // MsgClientInit reads these fields in exactly this order and with these widths; a change here
    // needs the same change there.
    m_Stream.Write((unsigned char)kMsgClientInit);
    m_Stream.Write((int)kProtocolVersion);
    m_Stream.Write((int)m_PlayerID);
    m_Stream.Write((int)playerIndex);
    m_Stream.Write((unsigned int)batchSize);
    m_Stream.Write((unsigned int)batchCount);
    for (int i = 0; i < batchCount; ++i)
        m_Stream.Write((unsigned int)m_NetworkViewIDAllocator.AllocateBatch(playerIndex));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", batchCount, batchSize, playerIndex);
    // Sent to the packet's sender, which for a proxied client is the proxy and not
    // row.playerAddress.
    if (SendEngineMessage(m_Packet->senderAddress))
        NetworkInfo(nullptr, "Sent initalization to player %d", playerIndex);
    else
        ErrorString("Failed to send initialization message to new client");
    // Looks the entry up in the table, since row is only the local copy that was pushed. The
    // buffered calls are sent before the handlers of kPlayerConnected can send anything of their
    // own.
    if (PlayerTable* admitted = GetPlayerEntry(playerIndex))
        SendRPCBuffer(*admitted);
    SendToAllNetworkViews(kPlayerConnected, playerIndex);
}

void NetworkManager::MsgClientInit()
{
    // Only the server this client asked, and only before it was admitted: anyone else could
    // otherwise hand this peer a player index and view IDs.
    const RakNet::SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // IsClient turns true at the end of this method, so a second initialization is refused. An
    // unassigned server address means that this peer has not asked to join anyone.
    if (IsServer() || IsClient() || m_ServerAddress == RakNet::UNASSIGNED_SYSTEM_ADDRESS ||
        !(m_Packet->senderAddress == expected))
    {
        NetworkError(nullptr, "Ignored client initialization from %s", SenderText(m_Packet));
        return;
    }
    ResetStreamFromPacket();
    m_Stream.IgnoreBits(8);
    int version = 0;
    int serverIndex = 0;
    int playerID = 0;
    unsigned int batchSize = 0;
    unsigned int batchCount = 0;
    // The batch size goes to the allocator as an int, hence the upper limit, and zero would
    // describe batches without any IDs.
    if (!m_Stream.Read(version) || !m_Stream.Read(serverIndex) || !m_Stream.Read(playerID) ||
        !m_Stream.Read(batchSize) || !m_Stream.Read(batchCount) || batchSize == 0 || batchSize > INT_MAX)
    {
        NetworkError(nullptr, "Malformed client initialization from %s", SenderText(m_Packet));
        return;
    }
    // Each batch number takes 32 bits, so the count is cut to what the packet still holds: a claim
    // of 1000 with 96 bits left becomes 3, and the reads below cannot run out.
    batchCount = std::min<unsigned int>(batchCount, (unsigned int)(m_Stream.GetNumberOfUnreadBits() / 32));
    m_PlayerID = playerID;
    // Has to come before the loop, because the allocator is set up anew here and then fed with the
    // received batches.
    m_NetworkViewIDAllocator.Clear((int)batchSize, m_MinimumViewIDs, serverIndex, m_PlayerID);
    for (unsigned int i = 0; i < batchCount; ++i)
    {
        unsigned int batch = 0;
        m_Stream.Read(batch);
        m_NetworkViewIDAllocator.FeedAvailableBatchOnClient(batch);
    }
    PlayerTable row;
    row.playerIndex = serverIndex;
    row.initIndex = 0;
    // The client's table gets a row for the server under the address packets really come from, the
    // proxy's if one is used. MsgStateUpdate looks up its sender in this table and would ignore
    // updates without it.
    row.playerAddress = m_Packet->senderAddress;
    m_Players.push_back(row);
    m_PeerType = kClient;
    // All 32 group bits are set, so a new client may send in every group until
    // SetSendingGroupEnabled turns one off.
    m_SendingEnabled = 0xFFFFFFFFu;
    // From here on the proxy stands in for the server. The check at the top needed only to know
    // that a server address had been set.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Raised last, so that handlers already find the player ID, the view IDs, the server's row and
    // the client state in place.
    SendToAllNetworkViews(kConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", m_PlayerID);
}

// Expects m_Stream at the message id, for direct and relayed updates alike. The sender is passed
// in because for a relayed update it differs from the packet's sender.
void NetworkManager::MsgStateUpdate(const RakNet::SystemAddress& sender)
{
    // Stays -1 when the message carries no timestamp.
    double timestamp = -1.0;
    unsigned char id = 0;
    if (!m_Stream.Read(id))
        return;
    if (id == ID_TIMESTAMP)
    {
        unsigned long long time = 0;
        // The id read first was only the timestamp marker, so the real one behind the time is read
        // into the same variable.
        if (!m_Stream.Read(time) || !m_Stream.Read(id))
            return;
        // The time arrives in milliseconds and is kept in seconds: 2500 becomes 2.5.
        timestamp = time / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(m_Stream))
    {
        NetworkError(nullptr, "Malformed state update from %s", sender.ToString(true));
        return;
    }
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkWarning(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist",
                       viewID.ToString().c_str());
        return;
    }
    PlayerTable* row = GetPlayerEntry(sender);
    // An unknown sender is treated like a disabled group, so row is non-null from here on.
    if (row == nullptr || (row->mayReceiveGroups & GroupBit(view->GetGroup())) == 0)
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        // The owner's own state is the authoritative one, so an update that comes back for it must
        // not overwrite it. A zero address means no owner and skips the test.
        if (view->GetOwnerAddress().binaryAddress != 0 && view->GetOwnerAddress() == m_Peer->GetInternalID())
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const RakNet::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        // A client takes state from one address only, the proxy's when it connects through one.
        if (sender != server)
        {
            NetworkError(view, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString(true));
            return;
        }
    }
    else if (IsServer() && !(view->GetOwnerAddress() == sender))
    {
        // Only the owner may drive a view's state: any other player could move objects it does not own.
        NetworkError(view, "State update for view '%s' from %s, which does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), sender.ToString(true));
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    // The player index comes from the table row found by address, not from anything the message
    // claims.
    info.sender = row->playerIndex;
    info.viewID = viewID;
    // The stream now stands at the state data itself. The id goes along so that the view can tell
    // a delta from a full state.
    view->Unpack(m_Stream, info, id);
}

void NetworkManager::MsgRemoveRPCs()
{
    if (!IsServer())
        return;
    ResetStreamFromPacket();
    m_Stream.IgnoreBits(8);
    int player = 0;
    NetworkViewID viewID;
    unsigned int groupMask = 0;
    if (!m_Stream.Read(player) || !viewID.Read(m_Stream) || !m_Stream.Read(groupMask))
    {
        NetworkError(nullptr, "Malformed RPC removal from %s", SenderText(m_Packet));
        return;
    }
    // A client removes only its own calls, whatever player index it names.
    const int requester = GetIndexFromSystemAddress(m_Packet->senderAddress);
    // A negative index means that the sender has no row, so there is nothing of its own to remove.
    if (requester < 0)
        return;
    if (player != requester)
        NetworkError(nullptr, "Player %d asked to remove the RPCs of player %d; only its own are removed", requester,
                     player);
    RemoveRPCs(requester, viewID, groupMask);
}

// For direct clients, where the sender of the current packet is the one that left; relayed
// departures pass the address themselves.
void NetworkManager::MsgClientDidDisconnect()
{
    MsgClientDidDisconnect(m_Packet->senderAddress);
}

void NetworkManager::MsgClientDidDisconnect(const RakNet::SystemAddress& address)
{
    auto row = std::find_if(m_Players.begin(), m_Players.end(),
                            [&](const PlayerTable& entry) { return entry.playerAddress == address; });
    if (row == m_Players.end() || row->playerIndex == -1)
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The row stays in the table, marked as leaving, while the handlers of kPlayerDisconnected
    // run, so they can still look the player up.
    row->isDisconnected = true;
    // Both indices are copied because the iterator may no longer be valid after the handlers have
    // run.
    const int playerIndex = row->playerIndex;
    const int initIndex = row->initIndex;
    SendToAllNetworkViews(kPlayerDisconnected, playerIndex);
    // Freed after the handlers, so a player admitted meanwhile cannot be given the slot. The range
    // check covers a table of slots that is shorter than the row's index.
    if (initIndex >= 0 && (size_t)initIndex < m_UsedInitIndices.size())
        m_UsedInitIndices[(size_t)initIndex] = false;
    // A script's handler may have changed the table: find the row again.
    row = std::find_if(m_Players.begin(), m_Players.end(),
                       [&](const PlayerTable& entry) { return entry.playerAddress == address; });
    if (row != m_Players.end())
        m_Players.erase(row);
}

void NetworkManager::ClientConnectionDisconnected(int reason)
{
    // Announced before the state is cleared, so the handlers still see a client with its player
    // table.
    SendToAllNetworkViews(kDisconnectedFromServer, reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// An address without a row may send nothing; the answer is false rather than an error.
bool NetworkManager::MayReceiveFromPlayer(const RakNet::SystemAddress& address, int group)
{
    PlayerTable* row = GetPlayerEntry(address);
    return row != nullptr && (row->mayReceiveGroups & GroupBit(group)) != 0;
}

bool NetworkManager::MaySendToPlayer(const RakNet::SystemAddress& address, int group)
{
    PlayerTable* row = GetPlayerEntry(address);
    if (row == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                    address.ToString(true));
        return false;
    }
    // Concerns one receiver's mask. The mask for this peer's sending as a whole is a separate one,
    // tested by MaySend.
    return (row->maySendGroups & GroupBit(group)) != 0;
}

bool NetworkManager::MaySend(int group) const
{
    return (m_SendingEnabled & GroupBit(group)) != 0;
}

void NetworkManager::SetReceivingGroupEnabled(int player, int group, bool on)
{
    PlayerTable* row = GetPlayerEntry(player);
    if (row == nullptr)
    {
        ErrorString("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    // Turning off group 3 in a full mask leaves 0xFFFFFFF7; the other groups keep their setting.
    row->mayReceiveGroups = on ? row->mayReceiveGroups | GroupBit(group) : row->mayReceiveGroups & ~GroupBit(group);
}

// Switches a group for all receivers through m_SendingEnabled and leaves the per-player masks
// alone, so both settings exist side by side.
void NetworkManager::SetSendingGroupEnabled(int group, bool on)
{
    m_SendingEnabled = on ? m_SendingEnabled | GroupBit(group) : m_SendingEnabled & ~GroupBit(group);
}

// Changes one player's mask, which MaySendToPlayer tests. An unknown player is reported and
// nothing changes.
void NetworkManager::SetSendingGroupEnabled(int player, int group, bool on)
{
    PlayerTable* row = GetPlayerEntry(player);
    if (row == nullptr)
    {
        ErrorString("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    NetworkInfo(nullptr, on ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                group, player);
    row->maySendGroups = on ? row->maySendGroups | GroupBit(group) : row->maySendGroups & ~GroupBit(group);
}
