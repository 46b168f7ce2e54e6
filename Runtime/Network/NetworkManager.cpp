/*
 * Runs the engine's networking session on one RakNet peer: it starts the peer as server or client,
 * pumps incoming packets from NetworkUpdate, sends view states at the send rate and tears the
 * session down. The connect calls only begin an attempt, so a return of 0 means it was started;
 * packets handled later complete it. Until then the target, password and NAT or proxy choice wait
 * in members that Disconnect largely resets. Views are held as raw pointers in three lists, so a
 * view must be removed before it dies, and the manager detaches them before it goes.
 */
#include "Runtime/Network/NetworkManager.h"

#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/MessageIdentifiers.h"
#include "RakNet/Sources/NatPunchthroughClient.h"
#include "RakNet/Sources/RakNetStatistics.h"
#include "RakNet/Sources/RakNetworkFactory.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "RakNet/Sources/RakSleep.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

ORVEX_IMPLEMENT_OBJECT_CLASS(NetworkManager, "NetworkManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(NetworkManager, kNetworkManager)

namespace
{
// The constructor and NetworkOnApplicationQuit pair these ports with address 0, which the code
// below reads as "not resolved yet".
const unsigned short kFacilitatorPort = 50005;
const unsigned short kConnTesterPort = 10737;
const unsigned short kProxyPort = 10746;
const int kPeerSleepMs = 1;
const int kPeerPriority = -99999;

struct ServiceHosts
{
    std::string facilitator;
    std::string proxy;
    std::string tester;
};
// Built on the first call, so static initialisation in another source file can't reach the hosts
// before they are constructed.
ServiceHosts& GetServiceHosts()
{
    static ServiceHosts hosts;
    return hosts;
}

// Without a manager the level is 0, which still lets errors and warnings through but holds back
// NetworkInfo and NetworkLog.
int CurrentDebugLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

// Text beyond 4095 characters is cut, since vsnprintf keeps room for the terminator. The file and
// line passed on are those of this helper, so the message text itself has to tell where it came
// from.
void LogFormatted(Object* object, int mode, const char* format, va_list args)
{
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    DebugStringToFile(buffer, 0, __FILE__, __LINE__, mode, object != nullptr ? object->GetInstanceID() : 0);
}

std::string& BindAddress()
{
    static std::string address;
    return address;
}

int64_t WallSeconds()
{
    return NetworkWallSeconds();
}

// Thread entry with the signature Thread::Run takes; the pointer is the Ping that StartPingThread
// handed over, kept alive until here by the Retain in PingWrapper.
void* PingThreadBody(void* ping)
{
    PingImpl(static_cast<Ping*>(ping));
    return nullptr;
}
} // namespace

// Each logs through the engine log while the manager's debug level lets it.
#define ORVEX_NETWORK_LOG_FUNCTION(Name, enabled, mode)                                                      \
    void Name(Object* object, const char* format, ...)                                                       \
    {                                                                                                        \
        const int level = CurrentDebugLevel();                                                               \
        if (!(enabled))                                                                                      \
            return;                                                                                          \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        LogFormatted(object, mode, format, args);                                                            \
        va_end(args);                                                                                        \
    }
// The level is compared per function: -1 silences all four, 0 lets errors and warnings out, 1 adds
// NetworkInfo and 2 adds NetworkLog.
ORVEX_NETWORK_LOG_FUNCTION(NetworkError, level >= 0, kLogModeError)
ORVEX_NETWORK_LOG_FUNCTION(NetworkWarning, level >= 0, kLogModeError)
ORVEX_NETWORK_LOG_FUNCTION(NetworkInfo, level > 0, kLogModeLog)
ORVEX_NETWORK_LOG_FUNCTION(NetworkLog, level >= 2, kLogModeLog)
#undef ORVEX_NETWORK_LOG_FUNCTION

int GetInternetReachability()
{
    return 2;
}

// StartPeer reads the address when it opens the socket, so a change takes effect at the next start
// and a running peer keeps its binding.
void SetNetworkBindAddress(const std::string& address)
{
    BindAddress() = address;
}

const std::string& GetNetworkBindAddress()
{
    return BindAddress();
}

// Replaces the three names together. They are read when a service address is resolved, so set them
// before the first NAT, proxy or connection test call.
void SetNetworkServiceHosts(const std::string& facilitator, const std::string& proxy, const std::string& tester)
{
    GetServiceHosts() = ServiceHosts{facilitator, proxy, tester};
}

NetworkManager::NetworkManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_FacilitatorAddress(0u, kFacilitatorPort)
    , m_ConnTesterAddress(0u, kConnTesterPort)
    , m_ProxyAddress(0u, kProxyPort)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_NatPunchthrough = new RakNet::NatPunchthroughClient();
    m_PingThread = new Thread();
    // Undone in the destructor with false.
    RegisterLiveNetworkManager(this, true);
    if (m_Peer != nullptr)
    {
        // Periodic pings to connected systems are what give GetLastPing a recent value to report.
        m_Peer->SetOccasionalPing(true);
        RegisterEngineRPCs();
    }
    // Brings the session members to their idle values, such as player ID -1 and sending disabled.
    // It comes after the peer is created so that the peer's password and security are reset too.
    Disconnect(0, true);
}

// The order matters: views lose their manager pointer first, then the ping work is stopped, then
// the plugin is detached while the peer still exists, and the plugin is deleted last because the
// peer must not hold a dangling pointer to it. After MainThreadCleanup the peer is already null
// and its part is skipped.
NetworkManager::~NetworkManager()
{
    DetachAllViews();
    RegisterLiveNetworkManager(this, false);
    ReleaseServices();
    if (m_Peer != nullptr)
    {
        m_Peer->DetachPlugin(m_NatPunchthrough);
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
    }
    delete m_NatPunchthrough;
    // A ping still running when the thread's wait gave up keeps the thread object.
    if (!m_PingThread->IsRunning())
        delete m_PingThread;
}

// Can run several times, at quit, at cleanup and in the destructor: it leaves a null tester and an
// empty queue, so a repeat finds nothing to free and the manager can still create both anew.
void NetworkManager::ReleaseServices()
{
    delete m_ConnTester;
    m_ConnTester = nullptr;
    // Queued pings own the reference taken in PingWrapper; it is given back here because they will
    // not be run.
    for (Ping* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    // A ping in progress gets at most kQuitWaitSeconds, so a slow reply can't hold up quitting. A
    // thread that has already ended is just joined.
    if (m_PingThread->IsRunning())
        m_PingThread->WaitForExit(false, Thread::kQuitWaitSeconds);
    else
        m_PingThread->WaitForExit(false);
}

void NetworkManager::MainThreadCleanup()
{
    DetachAllViews();
    ReleaseServices();
    if (m_Peer != nullptr)
    {
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(m_NatPunchthrough);
        // The plugin was detached directly, so the flag is cleared by hand. SetUseNat could not do
        // it later, as it returns at once when the peer is null.
        m_UseNat = false;
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        // StartPeer, NetworkUpdate and SetUseNat take a null peer to mean networking is gone, and
        // the destructor relies on it not to destroy the peer twice.
        m_Peer = nullptr;
    }
    Super::MainThreadCleanup();
}

void NetworkManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills just the asset-to-prefab map, so the reverse map is rebuilt here. Passing a
    // copy keeps the setter from assigning the member to itself.
    SetAssetToPrefab(AssetToPrefab(m_AssetToPrefab));
}

// Keeps both directions in step, so change the maps through this method. If two assets name the
// same prefab, the reverse map holds the asset visited last.
void NetworkManager::SetAssetToPrefab(const AssetToPrefab& map)
{
    m_AssetToPrefab = map;
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset[entry.second] = entry.first;
}

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    // The global manager part holds nothing but the object's.
    Object::Transfer(transfer);
    // These names and their order describe the stored data, so changing either affects what
    // existing data loads as. The reverse prefab map is left out because AwakeFromLoad derives it.
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

// A virtual method can't be a template, so each transfer type needs its own overload that forwards
// to Transfer; supporting another type takes another line below.
#define ORVEX_NETWORK_MANAGER_REDIRECT(TransferType)                                                         \
    void NetworkManager::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_NETWORK_MANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_NETWORK_MANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_NETWORK_MANAGER_REDIRECT(RemapPPtrTransfer)
ORVEX_NETWORK_MANAGER_REDIRECT(ProxyTransfer)
ORVEX_NETWORK_MANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_NETWORK_MANAGER_REDIRECT(SafeBinaryRead)
#undef ORVEX_NETWORK_MANAGER_REDIRECT

bool NetworkManager::StartPeer(int maxConnections, int port)
{
    if (m_Peer == nullptr)
        return false;
    // Port and connection count are narrowed to 16 bits, so callers must keep them in range:
    // InitializeServer checks its count and the clients pass 2. Port 0 leaves the choice of port
    // to the system.
    RakNet::SocketDescriptor socket((unsigned short)port, GetNetworkBindAddress().c_str());
    return m_Peer->Startup((unsigned short)maxConnections, kPeerSleepMs, &socket, 1, kPeerPriority);
}

// Returns 0 once the server runs, or has begun connecting to the proxy, and -2 on failure. The
// order is fixed: clear the old session, bind the port, set up player 0 and its view IDs, and then
// contact the outside services.
int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // False keeps the incoming password and security keys, which a script sets before it starts
    // the server.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // The upper limit leaves room for the two extra connections below: 65533 + 2 = 65535 still
    // fits the 16 bits StartPeer narrows to, while 65534 + 2 would wrap to 0.
    if (connections < 0 || connections > 0xFFFF - 2 || m_Peer == nullptr)
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    // Set before the port is bound: a client arriving the moment it is would be refused as if the
    // server were full.
    m_Peer->SetMaximumIncomingConnections((unsigned short)connections);
    // The two slots beyond the players leave room for the outgoing links to the facilitator and
    // the proxy. With 32 connections the peer gets 34 slots but accepts at most 32 incoming.
    if (!StartPeer(connections + 2, listenPort))
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    // The server is itself player 0, so the highest ID handed out so far is 0 as well.
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    // One bit per view group: sending starts enabled for all 32, where Disconnect had set them to
    // 0.
    m_SendingEnabled = 0xFFFFFFFFu;
    // The arguments are the batch size, the minimum of available IDs, the server's player ID and
    // the client's, which is -1 because this peer is no client.
    m_NetworkViewIDAllocator.Clear(50, m_MinimumViewIDs, 0, -1);
    // The server grants itself a batch owned by player 0, as no one else could hand it IDs.
    m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(m_NetworkViewIDAllocator.AllocateBatch(0));
    // Set before the services are contacted, because IsServer has to hold from here on. A failure
    // below undoes it through AbandonServerStart.
    m_PeerType = kServer;
    NetworkInfo(nullptr, "Running as server. Player ID is 0.");
    // A refused facilitator or proxy connection is a failed start: the script would otherwise wait
    // for an "OnServerInitialized" that never comes.
    if (m_UseNat && !m_Peer->IsConnected(RakNet::AddressOrGUID(m_FacilitatorAddress)))
    {
        ResolveFacilitatorAddress();
        if (!ConnectToService(m_FacilitatorAddress, std::string()))
        {
            NetworkError(nullptr, "Failed to connect to NAT facilitator\n");
            AbandonServerStart();
            return -2;
        }
    }
    if (m_UseNat)
        // Others punch through to this server: take their starts from the facilitator it is at.
        m_NatPunchthrough->SetFacilitator(m_FacilitatorAddress);
    if (!m_UseProxy)
    {
        // Without a proxy nothing more has to arrive, so the views hear of the start before this
        // call returns.
        SendToAllNetworkViews(kServerInitialized, m_PlayerID);
        return 0;
    }
    // The result can be ignored: an unresolved proxy keeps address 0, which ConnectToService
    // refuses.
    ResolveProxyAddress();
    if (!ConnectToService(m_ProxyAddress, m_ProxyPassword))
    {
        NetworkError(nullptr, "Failed to connect to proxy server at %s.", m_ProxyAddress.ToString(true));
        AbandonServerStart();
        return -2;
    }
    // "OnServerInitialized" follows the proxy's answer.
    return 0;
}

void NetworkManager::AbandonServerStart()
{
    // No script heard of the server yet: stop it without telling the views.
    m_PeerType = kDisconnected;
    // The type was set to disconnected first because Disconnect notifies the views if it still
    // sees a server or client. False keeps the password and security for another try.
    Disconnect(0, false);
}

// True means the request was sent off, not that a link exists. Address 0, left by a failed lookup,
// is refused here so callers needn't test for it, and an empty password goes out as null with
// length 0.
bool NetworkManager::ConnectToService(const RakNet::SystemAddress& address, const std::string& password)
{
    if (address.binaryAddress == 0)
        return false;
    return m_Peer->Connect(address.ToString(false), address.port, password.empty() ? nullptr : password.data(),
                           (int)password.size(), 0, kNetworkConnectAttempts, kNetworkConnectAttemptGapMs);
}

// Starts from a clean session, which also drops any incoming password and security set earlier.
// The peer gets two slots, enough for the server plus one service such as the proxy.
int NetworkManager::Connect(const std::string& host, int remotePort, int localPort, const std::string& password)
{
    Disconnect(200, true);
    if (!StartPeer(2, localPort))
    {
        NetworkError(nullptr, "Failed to initialize network connection before connecting.");
        return -2;
    }
    return Connect(host, remotePort, password);
}

// Needs a peer that is already started and resets no session state, so it can follow a start made
// elsewhere. Returns -2 if the proxy can't be contacted and -3 if the direct attempt is refused at
// once.
int NetworkManager::Connect(const std::string& host, int remotePort, const std::string& password)
{
    // A plain address is dialled directly or through the proxy, so the punchthrough plugin is
    // taken off.
    SetUseNat(false);
    if (m_UseProxy)
    {
        ResolveProxyAddress();
        if (!ConnectToService(m_ProxyAddress, m_ProxyPassword))
        {
            NetworkError(nullptr, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString(true));
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString(true));
        // With a proxy, the request above went to the proxy alone; the real target is merely
        // remembered here.
        m_ServerAddress = RakNet::SystemAddress(host.c_str(), (unsigned short)remotePort);
        // An empty password leaves the stored one in place, so one saved by the host-list Connect
        // is not lost.
        if (!password.empty())
            m_ServerPassword = password;
        NetworkInfo(nullptr, "Running as client. No player ID set yet.");
        return 0;
    }
    if (!m_Peer->Connect(host.c_str(), (unsigned short)remotePort, password.c_str(), (int)password.size(), 0,
                         kNetworkConnectAttempts, kNetworkConnectAttemptGapMs))
    {
        NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or too "
                              "many existing connections.");
        return -3;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Takes several possible addresses of one server and pings them instead of connecting, to learn
// which one answers. Returns -4 for an empty list; a single host needs no probing and goes
// straight to the normal connect.
int NetworkManager::Connect(const std::vector<std::string>& hosts, int remotePort, int localPort,
                            const std::string& password)
{
    if (hosts.empty())
    {
        NetworkError(nullptr, "Empty host IP list given in Connect\n");
        return -4;
    }
    if (hosts.size() == 1)
        return Connect(hosts[0], remotePort, localPort, password);
    // No connection is made in this call, so the password has to wait in the member.
    if (!password.empty())
        m_ServerPassword = password;
    m_PingedHosts.clear();
    for (const std::string& host : hosts)
    {
        if (host.empty())
            continue;
        // The peer is started at the first non-empty host and then shared by the rest. If it is
        // already active it is used as it is, and localPort has no effect.
        if (!m_Peer->IsActive() && !StartPeer(2, localPort))
        {
            NetworkError(nullptr, "Failed to initialize network connection before connecting.");
            return -2;
        }
        // False asks for a reply even from a server that isn't accepting connections, so an answer
        // shows that the address is reachable and not that there is room.
        m_Peer->Ping(host.c_str(), (unsigned short)remotePort, false);
        m_PingedHosts.push_back(RakNet::SystemAddress(host.c_str(), (unsigned short)remotePort));
        m_PingingHosts = true;
        // Restarted for each host, so the time limit in NetworkUpdate counts from the last ping
        // sent.
        m_PingStartTime = WallSeconds();
    }
    return 0;
}

// Reaches a server known by GUID through NAT: this call only dials the facilitator and stores
// which server is wanted.
int NetworkManager::Connect(RakNet::RakNetGUID server, int localPort, const std::string& password)
{
    // Disconnect leaves the NAT flag alone, so the plugin stays attached through the restart.
    SetUseNat(true);
    Disconnect(200, true);
    if (!StartPeer(2, localPort))
    {
        NetworkError(nullptr, "Failed to initialize network connection before connecting.");
        return -2;
    }
    ResolveFacilitatorAddress();
    if (!ConnectToService(m_FacilitatorAddress, std::string()))
    {
        NetworkError(nullptr, "Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString(true));
        return -2;
    }
    NetworkInfo(nullptr, "Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString(true));
    // Password and GUID are stored this late because the Disconnect above would have cleared them.
    if (!password.empty())
        m_ServerPassword = password;
    m_ServerGUID = server;
    return 0;
}

// Used both to end a session and to prepare a new one, so it must work when nothing is running.
// resetParams also drops the password and security; InitializeServer passes false to keep them.
void NetworkManager::Disconnect(int timeoutMs, bool resetParams)
{
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
    {
        masterServer->UnregisterHost();
        masterServer->Disconnect();
    }
    // Clamped because a negative timeout converted to unsigned would become a huge wait: -1 would
    // turn into 4294967295 ms.
    if (m_Peer != nullptr)
        m_Peer->Shutdown((unsigned)(timeoutMs < 0 ? 0 : timeoutMs), 0, LOW_PRIORITY);
    // Has to come before m_PeerType is reset below, since the type decides whether there was a
    // session to report. The views are told while the player table is still filled.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAllNetworkViews(kDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
    if (resetParams && m_Peer != nullptr)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue paused in the old session would otherwise keep the next one from receiving anything.
    m_MessageQueueRunning = true;
    m_SendingEnabled = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_ServerGUID = RakNet::UNASSIGNED_RAKNET_GUID;
    m_HighestPlayerID = 0;
    // -1 means no player ID yet; WasViewIdAllocatedByMe tests for it.
    m_PlayerID = -1;
    // Makes the first send due at once: at a rate of 15 the threshold is 1/15 - 1, about -0.93,
    // which the current time already exceeds.
    m_LastSendTime = -1.0f;
    m_PingingHosts = false;
    m_PingedHosts.clear();
    m_UsedInitIndices.clear();
    // Goes through the list of all views, so those that aren't synchronised forget their owner as
    // well.
    for (NetworkView* view : m_AllSources)
        view->ClearInitStateAndOwner();
    // Buffered calls belong to the ended session and must not carry over into the next.
    m_RPCBuffer.clear();
}

void NetworkManager::CloseConnection(int playerIndex, bool sendNotification)
{
    PlayerTable* player = GetPlayerEntry(playerIndex);
    if (player == nullptr)
    {
        NetworkError(nullptr, "Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(player->playerAddress, sendNotification, 0, LOW_PRIORITY);
}

void NetworkManager::NetworkOnApplicationQuit()
{
    InputManager* input = GetInputManagerPtr();
    // Does nothing while the input manager says the application isn't really quitting. With no
    // input manager to ask, the cleanup goes ahead.
    if (input != nullptr && !input->m_ShouldQuit)
        return;
    Disconnect(100, true);
    SetMinimumAllocatableViewIDs(100);
    SetUseNat(false);
    // Back to the unresolved state of the constructor, so a later session looks the services up
    // again.
    m_FacilitatorAddress = RakNet::SystemAddress(0u, kFacilitatorPort);
    m_ConnTesterAddress = RakNet::SystemAddress(0u, kConnTesterPort);
    // Also destroys the tester, which was built with the old address; the next test creates one
    // with the new.
    ReleaseServices();
    m_ConnTesterStatus = -1;
    m_MaxConnections = 0;
    m_ProxyAddress = RakNet::SystemAddress(0u, kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// The per-frame pump: checks the host-ping timeout, advances the tester and the ping queue,
// handles the waiting packets and then sends view states if they are due.
void NetworkManager::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    // While the queue is paused no packet is taken, so they stay in the peer until it resumes.
    m_Packet = m_MessageQueueRunning ? m_Peer->ReceiveIgnoreRPC() : nullptr;
    // Time is counted in whole seconds, so the wait ends when the difference reaches 6.
    if (m_PingingHosts && WallSeconds() - m_PingStartTime > 5)
    {
        m_PingingHosts = false;
        m_PingedHosts.clear();
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        SendToAllNetworkViews(kConnectionAttemptFailed, -5);
    }
    if (m_ConnTester != nullptr)
        m_ConnTesterStatus = m_ConnTester->Update();
    // One thread serves the pings in the order they were queued, so at most one is started per
    // update.
    if (!m_PingQueue.empty() && !m_PingThread->IsRunning())
    {
        Ping* ping = m_PingQueue.front();
        m_PingQueue.pop_front();
        StartPingThread(ping);
    }
    while (m_Packet != nullptr)
    {
        if (m_Packet->length > 0)
        {
            // A timestamped packet starts with the ID_TIMESTAMP byte and an 8-byte time, so the
            // real message ID sits at offset 1 + 8 = 9 and needs at least 10 bytes. A shorter one
            // keeps ID_TIMESTAMP as its ID.
            unsigned char id = m_Packet->data[0];
            if (id == ID_TIMESTAMP && m_Packet->length >= 10)
                id = m_Packet->data[9];
            // Packets from the master server are told apart by sender address alone and go to its
            // interface instead of the session's handler.
            MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
            if (masterServer != nullptr && m_Packet->senderAddress == masterServer->GetMasterServerAddress())
                masterServer->ProcessPacket(m_Packet);
            else
                ProcessPacket(id);
        }
        // The peer owns the packet's memory, so it goes back before the next is taken; clearing
        // the member leaves no pointer to freed data.
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = nullptr;
        // A handler may have paused the queue; the remaining packets then wait in the peer.
        if (!m_MessageQueueRunning)
            break;
        m_Packet = m_Peer->ReceiveIgnoreRPC();
    }
    const float now = (float)(RakNet::GetTimeMS() / 1000.0);
    // At a rate of 15, a send at 10.0 s makes the next one due after about 10.07 s. A long frame
    // still causes one send, not several to catch up. Testing the rate first also avoids dividing
    // by zero.
    if (m_Peer->IsActive() && m_Sendrate > 0.0f && now > 1.0f / m_Sendrate + m_LastSendTime && !m_Players.empty())
    {
        SendViewStates();
        m_LastSendTime = now;
    }
    // A zero sleep offers the processor to other threads, the peer's own among them.
    RakSleep(0);
}

// Acts only on a change, so the plugin isn't attached twice or detached without having been
// attached. The flag and the attachment stay in step.
void NetworkManager::SetUseNat(bool on)
{
    if (on == m_UseNat || m_Peer == nullptr)
        return;
    m_UseNat = on;
    if (on)
        m_Peer->AttachPlugin(m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(m_NatPunchthrough);
}

// Keys can only be set before the peer starts. Null arguments let RakNet generate them.
// InitializeServer keeps the setting, while a connect that begins with a full Disconnect drops it.
void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        ErrorString("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
}

// An empty password becomes null with length 0, which removes the protection.
void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), (int)password.size());
}

// Asks twice: a null buffer yields just the length, then a buffer of that size is filled. The
// length is carried explicitly, so a password containing zero bytes comes back whole.
std::string NetworkManager::GetIncomingPassword()
{
    int length = 0;
    m_Peer->GetIncomingPassword(nullptr, &length);
    if (length <= 0)
        return std::string();
    std::string password((size_t)length, '\0');
    m_Peer->GetIncomingPassword(&password[0], &length);
    password.resize((size_t)(length < 0 ? 0 : length));
    return password;
}

bool NetworkManager::IsPasswordProtected()
{
    int length = 0;
    m_Peer->GetIncomingPassword(nullptr, &length);
    return length != 0;
}

// -1 freezes the game at its present size: with 3 players the limit becomes 3 and newcomers are
// refused. Other negative counts become 0.
void NetworkManager::SetMaxConnections(int count)
{
    if (count == -1)
        count = (int)m_Players.size();
    if (count < 0)
        count = 0;
    m_Peer->SetMaximumIncomingConnections((unsigned short)count);
    m_MaxConnections = count;
}

void NetworkManager::SetMinimumAllocatableViewIDs(int count)
{
    // Stored as well as passed on, because InitializeServer clears the allocator again and takes
    // the minimum from this member. The other settings are handed back unchanged.
    m_MinimumViewIDs = count;
    m_NetworkViewIDAllocator.Clear(m_NetworkViewIDAllocator.GetBatchSize(), count,
                                   m_NetworkViewIDAllocator.GetServerPlayerID(),
                                   m_NetworkViewIDAllocator.GetClientPlayerID());
}

// Returns the member itself, so a caller can change it. With resolve false, or after a failed
// lookup, its address may still be 0.
RakNet::SystemAddress& NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveAddress(m_FacilitatorAddress, GetServiceHosts().facilitator.c_str(),
                       "Cannot resolve facilitator address, make sure you are connected to the internet before "
                       "connecting to a server with NAT punchthrough enabled");
    return m_FacilitatorAddress;
}

bool NetworkManager::ResolveFacilitatorAddress()
{
    return GetFacilitatorAddress(true).binaryAddress != 0;
}

bool NetworkManager::ResolveProxyAddress()
{
    return ResolveAddress(m_ProxyAddress, GetServiceHosts().proxy.c_str(),
                          "Cannot resolve proxy address, make sure you are connected to the internet before "
                          "connecting to a server through the proxy");
}

// The zero test keeps an unresolved facilitator from matching a sender whose address is unset.
bool NetworkManager::IsFacilitator(const RakNet::SystemAddress& address) const
{
    return m_FacilitatorAddress.binaryAddress != 0 && address == m_FacilitatorAddress;
}

bool NetworkManager::IsFromProxy(const RakNet::SystemAddress& address) const
{
    return m_UseProxy && m_ProxyAddress.binaryAddress != 0 && address == m_ProxyAddress;
}

// Changes the facilitator of a session in progress. A server also points its punchthrough plugin
// at the new one, since clients reach it there. If the peer wasn't connected to the old one, the
// address is just recorded for the next connect.
void NetworkManager::SwapFacilitatorID(const RakNet::SystemAddress& newFacilitator)
{
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = newFacilitator;
    if (m_UseNat && IsServer())
        m_NatPunchthrough->SetFacilitator(m_FacilitatorAddress);
    if (m_Peer->IsConnected(RakNet::AddressOrGUID(m_OldFacilitatorAddress)) &&
        !ConnectToService(m_FacilitatorAddress, std::string()))
        ErrorString("Internal problem connecting to new facilitator address");
}

// Made on first use and then kept, so later address changes must go through SetConnTesterAddress.
// A host lookup happens only while no address is set.
void NetworkManager::CreateConnectionTester()
{
    if (m_ConnTester != nullptr)
        return;
    if (m_ConnTesterAddress.binaryAddress == 0)
        ResolveAddress(m_ConnTesterAddress, GetServiceHosts().tester.c_str(),
                       "Cannot resolve connection tester address, you must be connected to the internet before "
                       "performing this or set the address to something accessible to you.");
    m_ConnTester = new ConnectionTester(m_ConnTesterAddress, *this);
}

void NetworkManager::SetConnTesterAddress(const RakNet::SystemAddress& address)
{
    m_ConnTesterAddress = address;
    // The address is stored first so that a newly made tester can use it without a lookup. The
    // SetAddress that follows is for a tester that already existed.
    CreateConnectionTester();
    m_ConnTester->SetAddress(address);
    // The old result belonged to another address; -1 makes the next TestConnection run afresh.
    m_ConnTesterStatus = -1;
}

// -1 means undecided. A finished result is returned again until force is set, while an undecided
// one calls RunTest again; NetworkUpdate refreshes the status in between.
int NetworkManager::TestConnection(bool natTest, bool force)
{
    if (m_ConnTesterStatus != -1 && !force)
        return m_ConnTesterStatus;
    CreateConnectionTester();
    m_ConnTesterStatus = m_ConnTester->RunTest(natTest);
    return m_ConnTesterStatus;
}

bool NetworkManager::IsPingThreadRunning() const
{
    return m_PingThread->IsRunning();
}

void NetworkManager::StartPingThread(Ping* ping)
{
    // The last ping's thread has ended: join it before running the next.
    m_PingThread->WaitForExit(false);
    m_PingThread->Run(PingThreadBody, ping);
}

// Holds a reference so the ping outlives its caller while it waits or runs. The queue is checked
// along with the thread: if the thread has just finished but others are waiting, a new ping must
// not overtake them.
void NetworkManager::PingWrapper(Ping* ping)
{
    ping->Retain();
    if (!m_PingThread->IsRunning() && m_PingQueue.empty())
        StartPingThread(ping);
    else
        m_PingQueue.push_back(ping);
}

// The caller must provide room for one int per player. The values are player indices, which
// needn't match positions in the table.
void NetworkManager::GetConnections(int* out) const
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        out[i] = m_Players[i].playerIndex;
}

std::string NetworkManager::GetIPAddress()
{
    if (!m_Peer->IsActive())
        return std::string();
    return m_Peer->GetInternalID().ToString(false);
}

std::string NetworkManager::GetIPAddress(int player)
{
    // On a server using a proxy, -2 stands for the relay instead of a player: the proxy's address
    // here, m_RelayPort in GetPort and the proxy's GUID in GetGUID.
    if (player == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? std::string(entry->playerAddress.ToString(false)) : std::string();
}

int NetworkManager::GetPort()
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

int NetworkManager::GetPort(int player)
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? entry->playerAddress.port : 0;
}

std::string NetworkManager::GetExternalIP()
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

int NetworkManager::GetExternalPort()
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).port;
}

std::string NetworkManager::GetGUID()
{
    // Given the unassigned address, RakNet returns this peer's own GUID.
    return m_Peer->GetGuidFromSystemAddress(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString();
}

std::string NetworkManager::GetGUID(int player)
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    PlayerTable* entry = GetPlayerEntry(player);
    return entry != nullptr ? entry->guid : std::string("0");
}

int NetworkManager::GetLastPing(int player)
{
    return m_Peer->GetLastPing(GetSystemAddressFromIndex(player));
}

int NetworkManager::GetAveragePing(int player)
{
    return m_Peer->GetLastPing(GetSystemAddressFromIndex(player));
}

double NetworkManager::GetTime()
{
    return (double)RakNet::GetTime() / 1000.0;
}

uint64_t NetworkManager::GetTimestamp()
{
    return RakNet::GetTime();
}

std::string NetworkManager::GetStats(int player)
{
    RakNet::SystemAddress address;
    std::string prefix;
    if (IsClient())
        address = m_ServerAddress;
    else if (IsServer() && player >= 0 && (size_t)player < m_Players.size())
    {
        address = m_Players[(size_t)player].playerAddress;
        char line[32];
        snprintf(line, sizeof(line), "Player %d\n", player);
        prefix = line;
    }
    else
        return std::string();
    RakNet::RakNetStatistics* statistics = m_Peer->GetStatistics(address);
    if (statistics == nullptr)
        return std::string();
    std::vector<char> buffer(8000, '\0');
    RakNet::StatisticsToString(statistics, buffer.data(), buffer.size(), 1);
    return prefix + buffer.data();
}

RakNet::SystemAddress NetworkManager::GetPlayerAddress()
{
    return m_Peer->GetInternalID();
}

// An unknown index gives the unassigned address, so callers such as GetLastPing pass on an address
// that matches no connection.
RakNet::SystemAddress NetworkManager::GetSystemAddressFromIndex(int player) const
{
    for (const PlayerTable& entry : m_Players)
    {
        if (entry.playerIndex == player)
            return entry.playerAddress;
    }
    return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
}

int NetworkManager::GetIndexFromSystemAddress(const RakNet::SystemAddress& address) const
{
    for (const PlayerTable& entry : m_Players)
    {
        if (entry.playerAddress == address)
            return entry.playerIndex;
    }
    return -1;
}

// The pointer leads into m_Players, so don't keep it across a change to the table. Null means no
// such player.
PlayerTable* NetworkManager::GetPlayerEntry(int player)
{
    for (PlayerTable& entry : m_Players)
    {
        if (entry.playerIndex == player)
            return &entry;
    }
    return nullptr;
}

PlayerTable* NetworkManager::GetPlayerEntry(const RakNet::SystemAddress& address)
{
    for (PlayerTable& entry : m_Players)
    {
        if (entry.playerAddress == address)
            return &entry;
    }
    return nullptr;
}

// Erasing keeps the order of the rest, on which lookups of a duplicate ID depend. A view not in
// the list is ignored.
static void Unlink(std::vector<NetworkView*>& list, NetworkView& view)
{
    std::vector<NetworkView*>::iterator found = std::find(list.begin(), list.end(), &view);
    if (found != list.end())
        list.erase(found);
}

// Leaving both lists first ensures a view is in at most one of them and appears once, even when
// added again.
void NetworkManager::AddNetworkView(NetworkView& view)
{
    RemoveSyncLists(view);
    m_Sources.push_back(&view);
    view.m_InSyncList = true;
    m_ViewIndexDirty = true;
}

void NetworkManager::AddNonSyncNetworkView(NetworkView& view)
{
    RemoveSyncLists(view);
    m_NonSyncSources.push_back(&view);
    view.m_InNonSyncList = true;
    m_ViewIndexDirty = true;
}

// This list is independent of the other two and isn't part of the ID index, so the index stays
// valid. Adding a view again moves it to the end.
void NetworkManager::AddAllNetworkView(NetworkView& view)
{
    if (view.m_InAllList)
        Unlink(m_AllSources, view);
    m_AllSources.push_back(&view);
    view.m_InAllList = true;
}

// The flags on the view tell which list to search, so a view in neither costs no scan.
void NetworkManager::RemoveSyncLists(NetworkView& view)
{
    if (view.m_InSyncList)
        Unlink(m_Sources, view);
    if (view.m_InNonSyncList)
        Unlink(m_NonSyncSources, view);
    view.m_InSyncList = view.m_InNonSyncList = false;
    m_ViewIndexDirty = true;
}

void NetworkManager::RemoveNetworkView(NetworkView& view)
{
    RemoveSyncLists(view);
    if (view.m_InAllList)
        Unlink(m_AllSources, view);
    view.m_InAllList = false;
}

// Clearing m_Manager as well keeps surviving views from calling into a manager that is going away.
// A view in two lists is simply reset twice.
void NetworkManager::DetachAllViews()
{
    for (std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources, &m_AllSources})
    {
        for (NetworkView* view : *list)
        {
            view->m_InSyncList = view->m_InNonSyncList = view->m_InAllList = false;
            view->m_Manager = nullptr;
        }
        list->clear();
    }
    m_ViewIndexDirty = true;
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    // Rebuilt after any change to the lists or a view's ID; the first view in list order wins.
    if (m_ViewIndexDirty)
    {
        // emplace leaves an existing key alone, which is what makes the first view win: if both
        // lists hold the same ID, the synchronised view is found. Assigning through [] would keep
        // the last.
        m_ViewIndex.clear();
        for (const std::vector<NetworkView*>* list : {&m_Sources, &m_NonSyncSources})
            for (NetworkView* view : *list)
                m_ViewIndex.emplace(view->GetViewID(), view);
        m_ViewIndexDirty = false;
    }
    // Views registered only in m_AllSources are not found. A miss is logged and gives null, which
    // callers must handle.
    std::map<NetworkViewID, NetworkView*>::const_iterator found = m_ViewIndex.find(id);
    if (found != m_ViewIndex.end())
        return found->second;
    char text[160];
    snprintf(text, sizeof(text), "View ID %s not found during lookup. Strange behaviour may occur",
             id.ToString().c_str());
    ErrorString(text);
    return nullptr;
}

NetworkViewID NetworkManager::NetworkViewToViewID(NetworkView* view) const
{
    return view != nullptr ? view->GetViewID() : NetworkViewID();
}

bool NetworkManager::WasViewIdAllocatedByMe(const NetworkViewID& id) const
{
    // The first test matters while no player ID is set: an owner reported as -1 would otherwise
    // equal m_PlayerID and count as ours.
    return m_PlayerID >= 0 && m_NetworkViewIDAllocator.FindOwner(id) == m_PlayerID;
}

bool NetworkManager::WasViewIdAllocatedByPlayer(const NetworkViewID& id, int player) const
{
    return m_NetworkViewIDAllocator.FindOwner(id) == player;
}

int NetworkManager::GetNetworkViewIDOwner(const NetworkViewID& id) const
{
    return m_NetworkViewIDAllocator.FindOwner(id);
}

void NetworkManager::SendViewStates()
{
    const RakNet::SystemAddress self = m_Peer->GetInternalID();
    // A script's serializer may enable or disable views: walk a copy of the list.
    std::vector<NetworkView*> views(m_Sources);
    for (NetworkView* view : views)
    {
        // The mask keeps the shift below 32, so group 33 shares the bit of group 1.
        if ((m_SendingEnabled & (1u << (view->GetGroup() & 31))) == 0)
            continue;
        if (IsClient())
        {
            // A client sends just the views it owns, and to the server alone. The server passes a
            // view on to everyone except its owner, who has the newer state.
            if (view->GetOwnerAddress() == self)
                view->Send(m_ServerAddress, false);
        }
        else
            view->SendToAllButOwner();
    }
}

void RegisterClass_NetworkManagerReal()
{
    RegisterInitializeClassCallback(NetworkManager::GetClassIDStatic(), NetworkManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

// Only stores the function pointers; the classes and bindings are registered when something calls
// through them, so this has to run first.
void InstallNetworkClasses()
{
    g_RegisterClassNetworkManager = RegisterClass_NetworkManagerReal;
    g_RegisterClassNetworkView = RegisterClass_NetworkViewReal;
    g_RegisterClassMasterServerInterface = RegisterClass_MasterServerInterfaceReal;
    g_RegisterNetworkingBindings = RegisterNetworkingBindings;
}
