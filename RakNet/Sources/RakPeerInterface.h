#pragma once

// The peer as its plug-ins and the multiplayer layer see it; RakPeer implements it.
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/PacketPriority.h"
#include "RakNet/Sources/RPCNode.h"
#include "RakNet/Sources/RakNetSmartPtr.h"
#include "RakNet/Sources/RakNetSocket.h"
#include "RakNet/Sources/RakNetTypes.h"

#include <cstdint>

namespace RakNet
{
class BitStream;
class NetworkIDManager;
class PluginInterface2;
class RouterInterface;
struct RakNetStatistics;

class RakPeerInterface
{
  public:
    virtual ~RakPeerInterface() {}

    // Start-up and shut-down. Priority -99999 means the platform's default.
    virtual bool Startup(unsigned short maxConnections, int threadSleepTimer,
                         SocketDescriptor* socketDescriptors, unsigned socketDescriptorCount,
                         int threadPriority = -99999) = 0;
    // Null exponent/modulus/primes make a key pair of this peer's own. A client that asks for security
    // must pin the server's public key (exponent and modulus). The handshake obfuscates a connection:
    // 512-bit textbook RSA and a checksum that is not a MAC are no strong protection.
    virtual void InitializeSecurity(const char* pubKeyE, const char* pubKeyN, const char* privKeyP,
                                    const char* privKeyQ) = 0;
    virtual void DisableSecurity() = 0;
    virtual void AddToSecurityExceptionList(const char* ip) = 0;
    virtual void RemoveFromSecurityExceptionList(const char* ip) = 0;
    virtual bool IsInSecurityExceptionList(const char* ip) = 0;
    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;
    virtual unsigned short NumberOfConnections() const = 0;
    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    virtual void GetIncomingPassword(char* passwordData, int* passwordDataLength) = 0;
    virtual bool Connect(const char* host, unsigned short remotePort, const char* passwordData,
                         int passwordDataLength, unsigned connectionSocketIndex = 0,
                         unsigned sendConnectionAttemptCount = 12, unsigned timeBetweenSendConnectionAttemptsMS = 500,
                         unsigned long long timeoutTime = 0) = 0;
    virtual bool ConnectWithSocket(const char* host, unsigned short remotePort, const char* passwordData,
                                   int passwordDataLength, RakNetSmartPtr<RakNetSocket> socket,
                                   unsigned sendConnectionAttemptCount = 12,
                                   unsigned timeBetweenSendConnectionAttemptsMS = 500,
                                   unsigned long long timeoutTime = 0) = 0;
    virtual void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual bool IsActive() const = 0;
    virtual bool GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const = 0;
    virtual uint32_t GetNextSendReceipt() = 0;
    virtual uint32_t IncrementNextSendReceipt() = 0;

    // Sending and receiving. A receipt number (non-zero) when the send was queued, 0 when refused.
    virtual uint32_t Send(const char* data, const int length, PacketPriority priority,
                          PacketReliability reliability, char orderingChannel,
                          const AddressOrGUID systemIdentifier, bool broadcast,
                          uint32_t forceReceiptNumber = 0) = 0;
    virtual void SendLoopback(const char* data, const int length) = 0;
    virtual uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                          char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast,
                          uint32_t forceReceiptNumber = 0) = 0;
    virtual uint32_t SendList(const char** data, const int* lengths, const int numParameters,
                              PacketPriority priority, PacketReliability reliability, char orderingChannel,
                              const AddressOrGUID systemIdentifier, bool broadcast,
                              uint32_t forceReceiptNumber = 0) = 0;
    virtual Packet* Receive() = 0;
    virtual Packet* ReceiveIgnoreRPC() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    virtual unsigned short GetMaximumNumberOfPeers() const = 0;

    // Remote procedures by name. A name already registered keeps its first function.
    virtual void RegisterAsRemoteProcedureCall(const char* uniqueID,
                                               void (*functionPointer)(RPCParameters*)) = 0;
    // A member procedure, called on the object a call's network ID names (MakeMemberRPC).
    virtual void RegisterClassMemberRPC(const char* uniqueID, const RPCMemberFunction& function) = 0;
    virtual void UnregisterAsRemoteProcedureCall(const char* uniqueID) = 0;
    // Calls uniqueID (at most 256 characters) on the target, or on every other system with
    // broadcast. A timestamp travels converted to the receiver's clock; with replyFromTarget the
    // call waits for the procedure's reply, which is appended there. False when nothing was sent,
    // or when the target was lost while waiting.
    virtual bool RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel,
                     const AddressOrGUID systemIdentifier, bool broadcast, Time* includedTimestamp,
                     NetworkID networkID, BitStream* replyFromTarget) = 0;
    // The same behind a relay's prefix: proxyType (133, or 134 followed by proxyTarget) when
    // proxyTarget is assigned.
    virtual bool RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel,
                     const AddressOrGUID systemIdentifier, bool broadcast, Time* includedTimestamp,
                     NetworkID networkID, BitStream* replyFromTarget, unsigned char proxyType,
                     SystemAddress proxyTarget) = 0;
    virtual bool RPC(const char* uniqueID, const BitStream* bitStream, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel,
                     const AddressOrGUID systemIdentifier, bool broadcast, Time* includedTimestamp,
                     NetworkID networkID, BitStream* replyFromTarget) = 0;
    virtual bool RPC(const char* uniqueID, const BitStream* bitStream, PacketPriority priority,
                     PacketReliability reliability, char orderingChannel,
                     const AddressOrGUID systemIdentifier, bool broadcast, Time* includedTimestamp,
                     NetworkID networkID, BitStream* replyFromTarget, unsigned char proxyType,
                     SystemAddress proxyTarget) = 0;
    // Runs one received call message; null, or the text of what was wrong with it.
    virtual const char* HandleRPCPacket(const char* data, int length, SystemAddress sender) = 0;
    // Takes a reply for a call that waits.
    virtual void HandleRPCReplyPacket(const char* data, int length, SystemAddress sender) = 0;
    // The manager member calls find their objects in; it is given this peer's GUID.
    virtual void SetNetworkIDManager(NetworkIDManager* manager) = 0;
    virtual NetworkIDManager* GetNetworkIDManager() const = 0;

    // Connections.
    virtual void CloseConnection(const SystemAddress target, bool sendDisconnectionNotification,
                                 unsigned char orderingChannel = 0,
                                 PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual void CancelConnectionAttempt(const SystemAddress target) = 0;
    virtual bool IsConnectionAttemptPending(const SystemAddress systemAddress) = 0;
    virtual bool IsConnected(const AddressOrGUID systemIdentifier, bool includeInProgress = false,
                             bool includeDisconnecting = false) = 0;
    virtual int GetIndexFromSystemAddress(const SystemAddress systemAddress) const = 0;
    // A connected slot's address or GUID; unassigned otherwise.
    virtual SystemAddress GetSystemAddressFromIndex(int index) = 0;
    virtual RakNetGUID GetGUIDFromIndex(int index) = 0;
    virtual void GetSystemList(DataStructures::List<SystemAddress>& addresses,
                               DataStructures::List<RakNetGUID>& guids) = 0;
    virtual void AddToBanList(const char* IP, unsigned long long milliseconds = 0) = 0;
    virtual void RemoveFromBanList(const char* IP) = 0;
    virtual void ClearBanList() = 0;
    virtual bool IsBanned(const char* IP) = 0;
    virtual void SetLimitIPConnectionFrequency(bool b) = 0;
    virtual bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
                      unsigned connectionSocketIndex = 0) = 0;
    virtual void Ping(const SystemAddress target) = 0;
    // Milliseconds; -1 for a system without a slot, 65535 while nothing was measured.
    virtual int GetAveragePing(const AddressOrGUID systemIdentifier) = 0;
    virtual int GetLastPing(const AddressOrGUID systemIdentifier) const = 0;
    virtual int GetLowestPing(const AddressOrGUID systemIdentifier) const = 0;
    virtual void SetOccasionalPing(bool doPing) = 0;
    // A response of 400 bytes or more is refused: the pongs carrying it would be dropped.
    virtual void SetOfflinePingResponse(const char* data, const unsigned int length) = 0;
    virtual void GetOfflinePingResponse(char** data, unsigned int* length) = 0;
    // The peer's own address at index (for an unassigned address), or the remote system's.
    virtual SystemAddress GetInternalID(const SystemAddress systemAddress = UNASSIGNED_SYSTEM_ADDRESS,
                                        const int index = 0) const = 0;
    // The address under which the remote system sees this peer.
    virtual SystemAddress GetExternalID(const SystemAddress target) const = 0;
    // A copy: the slot it comes from may change on the update thread.
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress input) const = 0;
    virtual SystemAddress GetSystemAddressFromGuid(const RakNetGUID input) const = 0;
    virtual void SetTimeoutTime(unsigned long long timeMS, const SystemAddress target) = 0;
    virtual unsigned long long GetTimeoutTime(const SystemAddress target) = 0;
    virtual int GetMTUSize(const SystemAddress target) const = 0;
    // This host's address index (0 to 9) as text; null beyond.
    virtual const char* GetLocalIP(unsigned int index) = 0;
    virtual void ChangeSystemAddress(RakNetGUID guid, SystemAddress systemAddress) = 0;
    // The socket of the target's slot, or null; asked of the update thread, so a stopped peer
    // answers null.
    virtual RakNetSmartPtr<RakNetSocket> GetSocket(const SystemAddress target) = 0;
    virtual void GetSockets(DataStructures::List<RakNetSmartPtr<RakNetSocket>>& sockets) = 0;
    virtual bool AdvertiseSystem(const char* host, unsigned short remotePort, const char* data, int dataLength,
                                 unsigned connectionSocketIndex = 0) = 0;
    virtual void SendTTL(const char* host, unsigned short remotePort, int ttl,
                         unsigned connectionSocketIndex = 0) = 0;
    virtual void AttachPlugin(PluginInterface2* plugin) = 0;
    virtual void DetachPlugin(PluginInterface2* plugin) = 0;
    virtual void PushBackPacket(Packet* packet, bool pushAtHead) = 0;
    virtual Packet* AllocatePacket(unsigned dataSize) = 0;
    virtual void WriteOutOfBandHeader(BitStream* bitStream, unsigned char header) = 0;
    virtual void SetUserUpdateThread(void (*userUpdateThreadPtr)(RakPeerInterface*, void*),
                                     void* userUpdateThreadData) = 0;
    virtual unsigned int GetReceiveBufferSize() = 0;
    // The name of the procedure a call message invokes.
    virtual const char* GetRPCString(const char* data, const BitSize_t bitSize,
                                     const SystemAddress sender) = 0;
    virtual bool SendOutOfBand(const char* host, unsigned short remotePort, unsigned char header,
                               const char* data, unsigned int dataLength,
                               unsigned connectionSocketIndex = 0) = 0;

    virtual void AllowConnectionResponseIPMigration(bool allow) = 0;
    virtual void SetSplitMessageProgressInterval(int interval) = 0;
    virtual int GetSplitMessageProgressInterval() const = 0;
    virtual void SetUnreliableTimeout(TimeMS timeoutMS) = 0;
    virtual void SetPerConnectionOutgoingBandwidthLimit(unsigned maxBitsPerSecond) = 0;
    virtual void ApplyNetworkSimulator(float packetloss, unsigned short minExtraPing,
                                       unsigned short extraPingVariance) = 0;
    virtual bool IsNetworkSimulatorActive() = 0;
    virtual void SetRouterInterface(RouterInterface* routerInterface) = 0;
    virtual void RemoveRouterInterface(RouterInterface* routerInterface) = 0;
    virtual unsigned int GetNumberOfAddresses() = 0;
    virtual bool IsLocalIP(const char* ip) = 0;
    // Null record: the process-wide staticStatistics. Null when there is no such connection.
    virtual RakNetStatistics* GetStatistics(const SystemAddress systemAddress,
                                            RakNetStatistics* rns = nullptr) = 0;
    virtual bool GetStatistics(const int index, RakNetStatistics* rns) = 0;
    virtual void SetCompileFrequencyTable(bool doCompile) = 0;
    virtual bool GetOutgoingFrequencyTable(unsigned int outputFrequencyTable[256]) = 0;
    virtual bool GenerateCompressionLayer(unsigned int inputFrequencyTable[256], bool inputLayer) = 0;
    virtual bool DeleteCompressionLayer(bool inputLayer) = 0;
    virtual float GetCompressionRatio() const = 0;
    virtual float GetDecompressionRatio() const = 0;
};
} // namespace RakNet
