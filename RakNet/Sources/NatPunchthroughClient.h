#pragma once

// A plug-in that opens a direct UDP path to a peer behind a NAT with the help of a facilitator both
// are connected to: the facilitator says when to start and where to send, both sides send small
// out-of-band datagrams to the other's internal addresses and predicted external ports until one
// gets through, confirm the path both ways and report success or failure as a packet at the head
// of the peer's receive queue. Everything runs on the thread that calls the peer's Receive.
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/PluginInterface2.h"
#include "RakNet/Sources/RakNetTypes.h"
#include "RakNet/Sources/RakString.h"

namespace RakNet
{
class PacketLogger;

struct PunchthroughConfiguration
{
    TimeMS internalAttemptInterval = 15;
    TimeMS externalAttemptInterval = 50;
    int sendsPerInternalAddress = 2;
    int sendsPerExternalPort = 8;
    int waitAfterInternal = 30;
    int predictivePortRange = 2;
    int waitBetweenPorts = 100;
    int waitAfterAllAttempts = 100;
    // At most 10; 0 or less skips the internal phase.
    int internalAddressesToCheck = 5;
    bool retryOnFailure = false;
};

class NatPunchthroughDebugInterface
{
  public:
    virtual ~NatPunchthroughDebugInterface() {}
    virtual void OnClientMessage(const char* msg) = 0;
};

class NatPunchthroughDebugInterface_Printf : public NatPunchthroughDebugInterface
{
  public:
    void OnClientMessage(const char* msg) override;
};

class NatPunchthroughDebugInterface_PacketLogger : public NatPunchthroughDebugInterface
{
  public:
    void OnClientMessage(const char* msg) override;
    PacketLogger* pl = nullptr;
};

class NatPunchthroughClient : public PluginInterface2
{
  public:
    static const int kMaxInternalIds = 10;

    NatPunchthroughClient();
    ~NatPunchthroughClient() override;

    // False when the peer is not connected to the facilitator, or already has (or is making or
    // closing) a connection to the destination.
    bool OpenNAT(RakNetGUID destination, SystemAddress facilitator);
    // The facilitator whose start and port messages this client accepts: OpenNAT names it; a peer
    // that only answers (a server others punch through to) names the one it connected to here.
    void SetFacilitator(SystemAddress facilitator) { sp.facilitator = facilitator; }
    void SetDebugInterface(NatPunchthroughDebugInterface* i) { debugInterface = i; }
    PunchthroughConfiguration* GetPunchthroughConfiguration() { return &pc; }

    unsigned short GetUPNPExternalPort() const { return mostRecentExternalPort; }
    unsigned short GetUPNPInternalPort() const;
    RakString GetUPNPInternalAddress() const;

    void OnAttach() override;
    void OnDetach() override;
    void OnRakPeerShutdown() override;
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnNewConnection(SystemAddress systemAddress, RakNetGUID rakNetGUID, bool isIncoming) override;
    void OnClosedConnection(SystemAddress systemAddress, RakNetGUID rakNetGUID,
                            PI2_LostConnectionReason lostConnectionReason) override;

    void Clear();

    // The running attempt (nextActionTime 0: none).
    struct SendPing
    {
        enum TestMode
        {
            TESTING_INTERNAL_IPS,
            WAITING_FOR_INTERNAL_IPS_RESPONSE,
            TESTING_EXTERNAL_IPS_FROM_FACILITATOR_PORT,
            WAITING_AFTER_ALL_ATTEMPTS,
            PUNCHING_FIXED_PORT,
        };
        SendPing();
        TimeMS nextActionTime = 0;
        SystemAddress targetAddress;
        SystemAddress facilitator;
        SystemAddress internalIds[kMaxInternalIds];
        RakNetGUID targetGuid;
        bool weAreSender = false;
        int attemptCount = 0;
        int retryCount = 0;
        int punchingFixedPortAttempts = 0;
        uint16_t sessionId = 0;
        TestMode testMode = TESTING_INTERNAL_IPS;
    };
    const SendPing& GetAttempt() const { return sp; }

    struct AddrAndGuid
    {
        SystemAddress addr;
        RakNetGUID guid;
    };

  protected:
    void SendPunchthrough(RakNetGUID destination, SystemAddress facilitator);
    void OnConnectAtTime(Packet* packet);
    void OnGetMostRecentPort(Packet* packet);
    void OnFailureNotification(Packet* packet);
    void OnPunchthroughFailure();
    void OnReadyForNextPunchthrough();
    void SendOutOfBand(SystemAddress address, unsigned char oobId);
    void SendTTL(SystemAddress address);
    void PushSuccess();
    void PushFailure();
    void PushResult(unsigned char id, SystemAddress address, RakNetGUID guid);
    bool RemoveFromFailureQueue();
    bool IsInFailureQueue(RakNetGUID guid) const;
    // Connected, not pending or closing.
    bool IsConnectedTo(SystemAddress address) const;
    // Whether the packet came from the facilitator this client knows and is connected to.
    bool IsFromFacilitator(const Packet* packet) const;
    void Debug(const char* format, ...);

    unsigned short mostRecentExternalPort = 0;
    SendPing sp;
    PunchthroughConfiguration pc;
    NatPunchthroughDebugInterface* debugInterface = nullptr;
    DataStructures::List<AddrAndGuid> failedAttemptList;
};
} // namespace RakNet
