#pragma once

// The base of the peer's plug-ins: every event does nothing by default and a plug-in is detached
// (no peer) until the peer attaches it.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/PacketPriority.h"
#include "RakNet/Sources/RakNetTypes.h"

namespace RakNet
{
class RakPeerInterface;
struct InternalPacket;

// What OnReceive tells the peer to do with a packet.
enum PluginReceiveResult
{
    // Consumed: the peer frees it.
    RR_STOP_PROCESSING_AND_DEALLOCATE = 0,
    // Passed to the next plug-in and, after the last, to the user.
    RR_CONTINUE_PROCESSING,
    // Kept by the plug-in: neither freed nor passed on.
    RR_STOP_PROCESSING
};

enum PI2_LostConnectionReason
{
    LCR_CLOSED_BY_USER,
    LCR_DISCONNECTION_NOTIFICATION,
    LCR_CONNECTION_LOST
};

enum PI2_FailedConnectionAttemptReason
{
    FCAR_CONNECTION_ATTEMPT_FAILED,
    FCAR_ALREADY_CONNECTED,
    FCAR_NO_FREE_INCOMING_CONNECTIONS,
    FCAR_RSA_PUBLIC_KEY_MISMATCH,
    FCAR_CONNECTION_BANNED,
    FCAR_INVALID_PASSWORD,
    FCAR_INCOMPATIBLE_PROTOCOL,
    FCAR_IP_RECENTLY_CONNECTED
};

class PluginInterface2
{
  public:
    PluginInterface2();
    virtual ~PluginInterface2();

    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet* packet);
    virtual void OnRakPeerStartup() {}
    virtual void OnRakPeerShutdown() {}
    virtual void OnClosedConnection(SystemAddress systemAddress, RakNetGUID rakNetGUID,
                                    PI2_LostConnectionReason lostConnectionReason);
    virtual void OnNewConnection(SystemAddress systemAddress, RakNetGUID rakNetGUID, bool isIncoming);
    virtual void OnFailedConnectionAttempt(SystemAddress systemAddress,
                                           PI2_FailedConnectionAttemptReason failedConnectionAttemptReason);
    virtual void OnDirectSocketSend(const char* data, const BitSize_t bitsUsed,
                                    SystemAddress remoteSystemAddress);
    virtual void OnDirectSocketReceive(const char* data, const BitSize_t bitsUsed,
                                       SystemAddress remoteSystemAddress);
    virtual void OnReliabilityLayerPacketError(const char* errorMessage, const BitSize_t bitsUsed,
                                               SystemAddress remoteSystemAddress);
    virtual void OnInternalPacket(InternalPacket* internalPacket, unsigned frameNumber,
                                  SystemAddress remoteSystemAddress, uint64_t time, int isSend);
    virtual void OnAck(unsigned int messageNumber, SystemAddress remoteSystemAddress, uint64_t time);
    virtual void OnPushBackPacket(const char* data, const BitSize_t bitsUsed,
                                  SystemAddress remoteSystemAddress);

    // Null detaches.
    void SetRakPeerInterface(RakPeerInterface* ptr) { rakPeerInterface = ptr; }
    RakPeerInterface* GetRakPeerInterface() const { return rakPeerInterface; }

    // Through the attached peer; nothing (false, null) while detached.
    void SendUnified(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                     char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast);
    bool SendListUnified(const char** data, const int* lengths, const int numParameters,
                         PacketPriority priority, PacketReliability reliability, char orderingChannel,
                         const AddressOrGUID systemIdentifier, bool broadcast);
    Packet* AllocatePacketUnified(unsigned dataSize);
    void PushBackPacketUnified(Packet* packet, bool pushAtHead);
    void DeallocPacketUnified(Packet* packet);

  protected:
    RakPeerInterface* rakPeerInterface;
};
} // namespace RakNet
