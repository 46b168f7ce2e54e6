#pragma once

// The network manager (class 149, manager slot 13): owns the transport peer of a multiplayer game,
// starts a server or connects a client, keeps the table of connected players with their groups,
// pumps the peer's packets once a frame through the engine messages, and logs through four
// functions gated by its debug level.

#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/PacketPriority.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Utilities/OrvexGUID.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace RakNet
{
class RakPeerInterface;
class NatPunchthroughClient;
} // namespace RakNet
class ConnectionTester;
class Ping;
class Thread;
namespace Orvex
{
class GameObject;
}
class NetworkView;

// The engine's own messages, after the transport's.
enum
{
    kMsgStateDelta = 127,
    kMsgStateFull = 128,
    kMsgClientInit = 129,
    kMsgRemoveRPCs = 130,
    kMsgInitRequest = 131,
    kMsgProxyInitRequest = 132,
    kMsgProxyToServer = 133,
    kMsgProxyToClient = 134,
    kMsgProxyRelay = 135,
    kMsgProxyServerInit = 136,
};

// Every connect the manager makes: attempts and the gap between them.
const unsigned kNetworkConnectAttempts = 12;
const unsigned kNetworkConnectAttemptGapMs = 500;

enum
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

// One connected player: the server keeps one per client, a client one for the server.
struct PlayerTable
{
    int playerIndex = -1;
    int initIndex = -1;
    RakNet::SystemAddress playerAddress;
    uint32_t mayReceiveGroups = 0xFFFFFFFFu;
    uint32_t maySendGroups = 0xFFFFFFFFu;
    bool isDisconnected = false;
    bool relayed = false;
    std::string guid;
};

class NetworkManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)
    NetworkManager(MemLabelId label, ObjectCreationMode mode);
    ~NetworkManager() override;

    typedef std::map<OrvexGUID, PPtr<Orvex::GameObject>> AssetToPrefab;
    typedef std::map<PPtr<Orvex::GameObject>, OrvexGUID> PrefabToAsset;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override {}
    void ThreadedCleanup() {}
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void NetworkOnApplicationQuit() override;
    void NetworkUpdate() override;

    void SetAssetToPrefab(const AssetToPrefab& map);
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    const PrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // 0, or -2 when the peer cannot start.
    int InitializeServer(int connections, int listenPort, bool useNat);
    // 0, -2 when the peer cannot start or an outside service cannot be reached, -3 when the
    // transport refuses the attempt, -4 for an empty host list.
    int Connect(const std::vector<std::string>& hosts, int remotePort, int localPort, const std::string& password);
    int Connect(const std::string& host, int remotePort, int localPort, const std::string& password);
    int Connect(RakNet::RakNetGUID server, int localPort, const std::string& password);
    // The shared last step of every connect.
    int Connect(const std::string& host, int remotePort, const std::string& password);
    void Disconnect(int timeoutMs, bool resetParams = true);
    void CloseConnection(int playerIndex, bool sendNotification);

    void InitializeSecurity();
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword();
    bool IsPasswordProtected();

    void SetUseNat(bool on);
    bool GetUseNat() const { return m_UseNat; }
    void SetMaxConnections(int count);
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetDebugLevel() const { return m_DebugLevel; }
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    RakNet::RakPeerInterface* GetPeer() { return m_Peer; }

    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumAllocatableViewIDs(int count);

    // The services' addresses; the proxy's and the tester's as stored, the facilitator's resolved
    // from its host name first when resolve is set and its address is still 0.
    RakNet::SystemAddress& GetFacilitatorAddress(bool resolve);
    bool ResolveFacilitatorAddress();
    bool ResolveProxyAddress();
    RakNet::SystemAddress& GetProxyAddress() { return m_ProxyAddress; }
    const RakNet::SystemAddress& GetConnTesterAddress() const { return m_ConnTesterAddress; }
    // Moves to another facilitator: the old one's coming disconnection is then ignored.
    void SwapFacilitatorID(const RakNet::SystemAddress& newFacilitator);
    // A master server being replaced, whose disconnection is ignored.
    void SetOldMasterServerAddress(const RakNet::SystemAddress& address) { m_OldMasterServerAddress = address; }
    RakNet::NatPunchthroughClient& GetNatPunchthrough() { return *m_NatPunchthrough; }
    const RakNet::RakNetGUID& GetServerGUID() const { return m_ServerGUID; }
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // The connection test: the last result unless it is undetermined or force is set.
    void SetConnTesterAddress(const RakNet::SystemAddress& address);
    int TestConnection(bool natTest, bool force);
    ConnectionTester* GetConnectionTester() { return m_ConnTester; }
    int GetConnTesterStatus() const { return m_ConnTesterStatus; }
    // Runs an ICMP ping on the ping thread, one at a time; the others wait in the queue.
    void PingWrapper(Ping* ping);
    size_t GetPingQueueSize() const { return m_PingQueue.size(); }
    bool IsPingThreadRunning() const;
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool on) { m_UseProxy = on; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }

    int GetConnectionCount() const { return (int)m_Players.size(); }
    void GetConnections(int* out) const;
    std::vector<PlayerTable> GetPlayerAddresses() const { return m_Players; }
    std::string GetIPAddress();
    std::string GetIPAddress(int player);
    int GetPort();
    int GetPort(int player);
    std::string GetExternalIP();
    int GetExternalPort();
    std::string GetGUID();
    std::string GetGUID(int player);
    int GetLastPing(int player);
    int GetAveragePing(int player);
    double GetTime();
    uint64_t GetTimestamp();
    std::string GetStats(int player);
    RakNet::SystemAddress GetPlayerAddress();
    RakNet::SystemAddress GetSystemAddressFromIndex(int player) const;
    int GetIndexFromSystemAddress(const RakNet::SystemAddress& address) const;
    PlayerTable* GetPlayerEntry(int player);
    PlayerTable* GetPlayerEntry(const RakNet::SystemAddress& address);

    // Packet processing: the packet being handled is m_Packet.
    void ProcessPacket(unsigned char id);
    void SetPacketForProcessing(RakNet::Packet* packet) { m_Packet = packet; }
    void MsgNewConnection(const RakNet::SystemAddress& proxiedSender);
    void MsgClientInit();
    void MsgStateUpdate(const RakNet::SystemAddress& sender);
    void MsgRemoveRPCs();
    void MsgClientDidDisconnect(const RakNet::SystemAddress& address);
    void MsgClientDidDisconnect();
    void ClientConnectionDisconnected(int reason);
    int GetValidInitIndex();
    const std::vector<bool>& GetUsedInitIndices() const { return m_UsedInitIndices; }
    NetworkViewIDAllocator& GetNetworkViewIDAllocator() { return m_NetworkViewIDAllocator; }

    bool MayReceiveFromPlayer(const RakNet::SystemAddress& address, int group);
    bool MaySendToPlayer(const RakNet::SystemAddress& address, int group);
    bool MaySend(int group) const;
    void SetReceivingGroupEnabled(int player, int group, bool on);
    void SetSendingGroupEnabled(int group, bool on);
    void SetSendingGroupEnabled(int player, int group, bool on);
    uint32_t GetSendingEnabled() const { return m_SendingEnabled; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }

    // The view lists: a view is in the synchronised or the non-synchronised list while it is
    // enabled, and in the list of all views from its wake-up on; list order is send order.
    void AddNetworkView(NetworkView& view);
    void AddNonSyncNetworkView(NetworkView& view);
    void AddAllNetworkView(NetworkView& view);
    void RemoveSyncLists(NetworkView& view);
    void RemoveNetworkView(NetworkView& view);
    const std::vector<NetworkView*>& GetSyncViews() const { return m_Sources; }
    const std::vector<NetworkView*>& GetNonSyncViews() const { return m_NonSyncSources; }
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllSources; }
    // The first view with the ID among the synchronised, then the non-synchronised views; null,
    // with an error, for none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    NetworkViewID NetworkViewToViewID(NetworkView* view) const;
    bool WasViewIdAllocatedByMe(const NetworkViewID& id) const;
    bool WasViewIdAllocatedByPlayer(const NetworkViewID& id, int player) const;
    int GetNetworkViewIDOwner(const NetworkViewID& id) const;
    // The state-send pass of NetworkUpdate.
    void SendViewStates();
    const std::vector<PlayerTable>& GetPlayers() const { return m_Players; }

    // RPC routing (NetworkRPC.cpp). Mode: the low two bits pick the receivers (0 the server, 1
    // everyone but the caller, 2 everyone), the bit of value 4 buffers the call on the server.
    struct BufferedRPC
    {
        std::string name;
        NetworkViewID viewID;
        int sender = -1;
        uint32_t group = 0;
        std::vector<unsigned char> bytes; // the payload, whole bytes
        uint32_t bits = 0;
    };
    void PerformRPC(const std::string& name, int mode, RakNet::BitStream& payload, const NetworkViewID& viewID,
                    uint32_t group);
    void PerformRPCSpecificTarget(const char* name, PlayerTable* target, RakNet::BitStream& payload,
                                  uint32_t group);
    void BroadcastRPC(const char* name, const RakNet::BitStream* payload, PacketPriority priority,
                      const RakNet::SystemAddress& exclude, uint64_t* timestamp, uint32_t group);
    void PeformRPCRelayAll(const char* name, int mode, const NetworkViewID& viewID, uint32_t group,
                           uint64_t timestamp, const RakNet::SystemAddress& sender, RakNet::BitStream& payload);
    void PerformRPCRelaySpecific(const char* name, RakNet::BitStream* payload, int playerIndex);
    void AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                RakNet::BitStream& payload);
    void SendRPCBuffer(const PlayerTable& player);
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    void RegisterRPC(const char* name, void (*function)(RakNet::RPCParameters*));
    // A script RPC name: registered with every live manager and every one made later.
    static void RegisterScriptRPC(const char* name, void (*function)(RakNet::RPCParameters*));
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // The manager that owns a peer: a transport RPC handler knows only the peer.
    static NetworkManager* FromPeer(RakNet::RakPeerInterface* peer);

    // Network instantiation and destruction (NetworkInstantiate.cpp).
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, unsigned group);
    Object* NetworkInstantiateImpl(RakNet::BitStream& payload, const RakNet::SystemAddress& sender,
                                   uint64_t timestamp);
    static void RPCNetworkInstantiate(RakNet::RPCParameters* parameters);
    static void RPCRequestViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCNetworkDestroy(RakNet::RPCParameters* parameters);
    // The all-zero ID when none is free.
    NetworkViewID AllocateViewID();
    NetworkViewID AllocateSceneViewID();
    NetworkViewID ValidateSceneViewID(NetworkView& view, const NetworkViewID& id);
    void DestroyDelayed(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int player);

  private:
    friend class NetworkView;
    void RegisterEngineRPCs();
    void DetachAllViews();
    bool StartPeer(int maxConnections, int port);
    void ResetStreamFromPacket();
    bool SendEngineMessage(const RakNet::SystemAddress& target);
    void ConnectionFailed(int id);
    bool IsFacilitator(const RakNet::SystemAddress& address) const;
    bool IsFromProxy(const RakNet::SystemAddress& address) const;
    void AbandonServerStart();
    bool ConnectToService(const RakNet::SystemAddress& address, const std::string& password);
    void CreateConnectionTester();
    void MsgProxyRelay();
    void MsgProxyServerInit();
    void MsgPunchthroughSucceeded();
    void StartPingThread(Ping* ping);
    // Destroys the tester, releases the queued pings and waits for the ping thread.
    void ReleaseServices();

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumViewIDs = 100;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::Packet* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    RakNet::BitStream m_Stream;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword; // kept for a reconnection; never logged
    RakNet::RakNetGUID m_ServerGUID;
    std::vector<PlayerTable> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_NetworkViewIDAllocator;
    uint32_t m_SendingEnabled = 0;
    bool m_UseNat = false;
    RakNet::NatPunchthroughClient* m_NatPunchthrough = nullptr; // owned
    RakNet::SystemAddress m_FacilitatorAddress;
    bool m_PingingHosts = false;
    int64_t m_PingStartTime = 0;
    std::vector<RakNet::SystemAddress> m_PingedHosts; // only their pongs end a host-list connect
    RakNet::SystemAddress m_OldMasterServerAddress;
    RakNet::SystemAddress m_OldFacilitatorAddress;
    std::vector<bool> m_UsedInitIndices;
    ConnectionTester* m_ConnTester = nullptr; // owned
    int m_ConnTesterStatus = -1;
    RakNet::SystemAddress m_ConnTesterAddress;
    int m_MaxConnections = 0;
    Thread* m_PingThread = nullptr; // owned
    std::deque<Ping*> m_PingQueue;  // each retained
    RakNet::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;
    std::vector<NetworkView*> m_Sources;
    std::vector<NetworkView*> m_NonSyncSources;
    std::vector<NetworkView*> m_AllSources;
    std::map<NetworkViewID, NetworkView*> m_ViewIndex; // ViewIDToNetworkView's, rebuilt when dirty
    bool m_ViewIndexDirty = true;
    // Reused by every view's send in a pass.
    std::vector<const PlayerTable*> m_SendUpdateList;
    std::vector<const PlayerTable*> m_SendInitialList;
    RakNet::BitStream m_SendStream;
    std::vector<BufferedRPC> m_RPCBuffer;
};

// Level-gated logging through the engine log: errors and warnings at level 0 and above, info
// above 0, log at 2 and above.
void NetworkError(Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkWarning(Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkInfo(Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NetworkLog(Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));

int GetInternetReachability();

// Keeps the list FromPeer searches (NetworkRPC.cpp).
void RegisterLiveNetworkManager(NetworkManager* manager, bool live);

// The service host names (settings, empty by default).
void SetNetworkServiceHosts(const std::string& facilitator, const std::string& proxy, const std::string& tester);

// The local address the peer's socket binds; empty (every interface) by default.
void SetNetworkBindAddress(const std::string& address);
const std::string& GetNetworkBindAddress();

// Fills the network manager's class slot and the networking bindings' registrar slot.
void InstallNetworkClasses();
void RegisterClass_NetworkManagerReal();
void RegisterClass_NetworkViewReal();
// The networking script calls (NetworkingBindings.cpp).
void RegisterNetworkingBindings();
