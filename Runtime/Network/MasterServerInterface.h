#pragma once

// The client of an outside master server (class 155, manager slot 14): a server registers its game
// there and keeps the entry up to date over the network manager's peer; any peer asks for the
// games of one type over a peer of its own. Both speak the transport's lightweight-database
// requests. Main thread.

#include "RakNet/Sources/LightweightDatabaseClient.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <string>
#include <vector>

namespace RakNet
{
class RakPeerInterface;
}

// One game of a host list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

enum
{
    kMsgMasterServerRowID = 200,
    kMsgMasterServerRedirect = 201,
    kMsgMasterServerText = 202,
};

class MasterServerInterface : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155)
    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void MainThreadCleanup() override;
    void Reset() override {}
    void ThreadedCleanup() {}
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    void QueryHostList() { QueryHostList(m_GameType); }
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void UnregisterHost();
    void SendHostUpdate();

    // A packet from the master server's address (the network manager's peer hands them over).
    void ProcessPacket(RakNet::Packet* packet);
    void Disconnect();
    void ResetHostState();
    bool ResolveMasterServerAddress();

    RakNet::SystemAddress& GetMasterServerAddress() { return m_MasterServerAddress; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool on) { m_DedicatedServer = on; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsPendingRegistration() const { return m_PendingRegistration; }
    bool IsPendingQuery() const { return m_PendingQuery; }
    const std::string& GetGameType() const { return m_GameType; }
    RakNet::RakPeerInterface* GetPeer() { return m_Peer; }

  private:
    bool CheckConnection();
    bool PopulateUpdate(const std::string& gameName, const std::string& comment);
    void SendRowUpdate();
    void ReadHostList(RakNet::Packet* packet);
    void Redirect(RakNet::Packet* packet);

    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::LightweightDatabaseClient* m_UpdateClient = nullptr;
    bool m_PendingRegistration = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    int64_t m_LastUpdateTime = 0;
    RakNet::SystemAddress m_MasterServerAddress;
    unsigned char m_Version[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    RakNet::DatabaseCellUpdate m_HostUpdate[8];
    bool m_DedicatedServer = false;
    int64_t m_LastQueryTime = 0;
};

// The master server's host name (a setting, empty by default).
void SetMasterServerHost(const std::string& host);
void RegisterClass_MasterServerInterfaceReal();
