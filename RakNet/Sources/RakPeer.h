/*
 * Joins the user's threads, the socket readers and a single worker in one object, mostly through
 * queues. What a reader takes off a socket becomes a RecvFromStruct in bufferedPackets; the worker
 * passes it to ProcessNetworkPacket, which separates offline messages from those of a connection,
 * and the resulting packets wait in receivedPackets for Receive. The other way, SendBuffered fills
 * a BufferedCommandStruct for bufferedCommands, and SendImmediate hands data to a slot's
 * reliability layer. Slots are read under remoteSystemMutex, while sockets and statistics are
 * asked of the worker and waited for.
 */
#pragma once

// The transport's peer: bound sockets, one slot a connection with its reliability layer, the update
// thread that drives them and one receive thread a socket.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/DS_Queue.h"
#include "RakNet/Sources/DS_ThreadsafeAllocatingQueue.h"
#include "RakNet/Sources/RPCMap.h"
#include "RakNet/Sources/RSACrypt.h"
#include "RakNet/Sources/Rand.h"
#include "RakNet/Sources/RakPeerInterface.h"
#include "RakNet/Sources/RakNetStatistics.h"
#include "RakNet/Sources/RakString.h"
#include "RakNet/Sources/ReliabilityLayer.h"
#include "RakNet/Sources/SignaledEvent.h"
#include "RakNet/Sources/SimpleMutex.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

// Declared outside the namespace on purpose: inside it, the name would mean a different type. The
// class holds only pointers to it, so the full definition is needed just where a tree is built,
// used or deleted.
class HuffmanEncodingTree;

namespace RakNet
{
class PluginInterface2;

// A const at namespace scope has internal linkage by default; extern makes all sources that
// include this share one definition.
extern const unsigned char OFFLINE_MESSAGE_DATA_ID[16];
const unsigned char RAKNET_PROTOCOL_VERSION = 11;
// Sizes ownAddresses, localIPText, localIPBinary and each slot's internalAddresses, so one index
// range, 0 to 9, fits all four arrays.
const int MAXIMUM_NUMBER_OF_INTERNAL_IDS = 10;

class RakPeer : public RakPeerInterface
{
  public:
    RakPeer();
    ~RakPeer() override;
    // A copy would share the raw pointers to the slots, the lookup table and the queued records,
    // and both objects would count as their owner. The mutex and atomic members can't be copied
    // either.
    RakPeer(const RakPeer&) = delete;
    RakPeer& operator=(const RakPeer&) = delete;

    // Default arguments are taken from the static type of the pointer, not from the override that
    // runs. The defaults here and in the methods below must therefore match those of
    // RakPeerInterface, or the same call would act differently through the two types.
    bool Startup(unsigned short maxConnections, int threadSleepTimer, SocketDescriptor* socketDescriptors,
                 unsigned socketDescriptorCount, int threadPriority = -99999) override;
    void InitializeSecurity(const char* pubKeyE, const char* pubKeyN, const char* privKeyP,
                            const char* privKeyQ) override;
    void DisableSecurity() override;
    void AddToSecurityExceptionList(const char* ip) override;
    void RemoveFromSecurityExceptionList(const char* ip) override;
    bool IsInSecurityExceptionList(const char* ip) override;
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override;
    unsigned short GetMaximumIncomingConnections() const override;
    unsigned short NumberOfConnections() const override;
    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override;
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) override;
    // The defaults come to 12 requests 500 ms apart, about 6 seconds of trying. The call doesn't
    // wait for the outcome: the attempt is queued, and its result arrives later as a packet.
    bool Connect(const char* host, unsigned short remotePort, const char* passwordData, int passwordDataLength,
                 unsigned connectionSocketIndex = 0, unsigned sendConnectionAttemptCount = 12,
                 unsigned timeBetweenSendConnectionAttemptsMS = 500, unsigned long long timeoutTime = 0) override;
    bool ConnectWithSocket(const char* host, unsigned short remotePort, const char* passwordData,
                           int passwordDataLength, RakNetSmartPtr<RakNetSocket> socket,
                           unsigned sendConnectionAttemptCount = 12,
                           unsigned timeBetweenSendConnectionAttemptsMS = 500,
                           unsigned long long timeoutTime = 0) override;
    void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0,
                  PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) override;
    bool IsActive() const override;
    bool GetConnectionList(SystemAddress* remoteSystems, unsigned short* numberOfSystems) const override;
    uint32_t GetNextSendReceipt() override;
    uint32_t IncrementNextSendReceipt() override;

    // The length counts bytes here, while SendBits and what lies behind it count bits: 10 bytes
    // are sent on as 80 bits. Since 0 is the answer for a refused send, it can't be a real
    // receipt, which leaves it free as the default of forceReceiptNumber.
    uint32_t Send(const char* data, const int length, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast,
                  uint32_t forceReceiptNumber = 0) override;
    void SendLoopback(const char* data, const int length) override;
    uint32_t Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                  char orderingChannel, const AddressOrGUID systemIdentifier, bool broadcast,
                  uint32_t forceReceiptNumber = 0) override;
    uint32_t SendList(const char** data, const int* lengths, const int numParameters, PacketPriority priority,
                      PacketReliability reliability, char orderingChannel, const AddressOrGUID systemIdentifier,
                      bool broadcast, uint32_t forceReceiptNumber = 0) override;
    Packet* Receive() override;
    Packet* ReceiveIgnoreRPC() override;
    // Takes back the packets that Receive, ReceiveIgnoreRPC and AllocatePacket hand out. The
    // caller must return each one exactly once and must not delete it, because packet and data
    // were allocated by the peer.
    void DeallocatePacket(Packet* packet) override;
    unsigned short GetMaximumNumberOfPeers() const override;

    void RegisterAsRemoteProcedureCall(const char* uniqueID,
                                       void (*functionPointer)(RPCParameters*)) override;
    void RegisterClassMemberRPC(const char* uniqueID, const RPCMemberFunction& function) override;
    void UnregisterAsRemoteProcedureCall(const char* uniqueID) override;
    // The length is in bits: 3 bytes of parameters are 24. The stamp is passed by pointer so that
    // a call without one differs from a call stamped 0.
    bool RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, const AddressOrGUID systemIdentifier,
             bool broadcast, Time* includedTimestamp, NetworkID networkID,
             BitStream* replyFromTarget) override;
    bool RPC(const char* uniqueID, const char* data, BitSize_t bitLength, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, const AddressOrGUID systemIdentifier,
             bool broadcast, Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget,
             unsigned char proxyType, SystemAddress proxyTarget) override;
    bool RPC(const char* uniqueID, const BitStream* bitStream, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, const AddressOrGUID systemIdentifier,
             bool broadcast, Time* includedTimestamp, NetworkID networkID,
             BitStream* replyFromTarget) override;
    bool RPC(const char* uniqueID, const BitStream* bitStream, PacketPriority priority,
             PacketReliability reliability, char orderingChannel, const AddressOrGUID systemIdentifier,
             bool broadcast, Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget,
             unsigned char proxyType, SystemAddress proxyTarget) override;
    const char* HandleRPCPacket(const char* data, int length, SystemAddress sender) override;
    void HandleRPCReplyPacket(const char* data, int length, SystemAddress sender) override;
    void SetNetworkIDManager(NetworkIDManager* manager) override;
    NetworkIDManager* GetNetworkIDManager() const override;

    void CloseConnection(const SystemAddress target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel = 0,
                         PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) override;
    void CancelConnectionAttempt(const SystemAddress target) override;
    bool IsConnectionAttemptPending(const SystemAddress systemAddress) override;
    bool IsConnected(const AddressOrGUID systemIdentifier, bool includeInProgress = false,
                     bool includeDisconnecting = false) override;
    int GetIndexFromSystemAddress(const SystemAddress systemAddress) const override;
    SystemAddress GetSystemAddressFromIndex(int index) override;
    RakNetGUID GetGUIDFromIndex(int index) override;
    void GetSystemList(DataStructures::List<SystemAddress>& addresses,
                       DataStructures::List<RakNetGUID>& guids) override;
    void AddToBanList(const char* IP, unsigned long long milliseconds = 0) override;
    void RemoveFromBanList(const char* IP) override;
    void ClearBanList() override;
    bool IsBanned(const char* IP) override;
    void SetLimitIPConnectionFrequency(bool b) override;
    bool Ping(const char* host, unsigned short remotePort, bool onlyReplyOnAcceptingConnections,
              unsigned connectionSocketIndex = 0) override;
    void Ping(const SystemAddress target) override;
    // AveragePing answers -1 for an empty ring, but to the user -1 means a system without a slot
    // and 65535 means nothing measured yet, so the helper's result can't be passed on unchanged.
    // With 40 and 60 in the ring and the third entry empty, the mean is (40 + 60) / 2 = 50.
    int GetAveragePing(const AddressOrGUID systemIdentifier) override;
    int GetLastPing(const AddressOrGUID systemIdentifier) const override;
    int GetLowestPing(const AddressOrGUID systemIdentifier) const override;
    void SetOccasionalPing(bool doPing) override;
    void SetOfflinePingResponse(const char* data, const unsigned int length) override;
    void GetOfflinePingResponse(char** data, unsigned int* length) override;
    SystemAddress GetInternalID(const SystemAddress systemAddress = UNASSIGNED_SYSTEM_ADDRESS,
                                const int index = 0) const override;
    SystemAddress GetExternalID(const SystemAddress target) const override;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress input) const override;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID input) const override;
    void SetTimeoutTime(unsigned long long timeMS, const SystemAddress target) override;
    unsigned long long GetTimeoutTime(const SystemAddress target) override;
    int GetMTUSize(const SystemAddress target) const override;
    const char* GetLocalIP(unsigned int index) override;
    void ChangeSystemAddress(RakNetGUID guid, SystemAddress systemAddress) override;
    RakNetSmartPtr<RakNetSocket> GetSocket(const SystemAddress target) override;
    void GetSockets(DataStructures::List<RakNetSmartPtr<RakNetSocket>>& sockets) override;
    bool AdvertiseSystem(const char* host, unsigned short remotePort, const char* data, int dataLength,
                         unsigned connectionSocketIndex = 0) override;
    void SendTTL(const char* host, unsigned short remotePort, int ttl, unsigned connectionSocketIndex = 0) override;
    void AttachPlugin(PluginInterface2* plugin) override;
    void DetachPlugin(PluginInterface2* plugin) override;
    // With pushAtHead the packet is the next one Receive returns; otherwise it comes after those
    // already waiting.
    void PushBackPacket(Packet* packet, bool pushAtHead) override;
    Packet* AllocatePacket(unsigned dataSize) override;
    void WriteOutOfBandHeader(BitStream* bitStream, unsigned char header) override;
    void SetUserUpdateThread(void (*userUpdateThreadPtr)(RakPeerInterface*, void*),
                             void* userUpdateThreadData) override;
    unsigned int GetReceiveBufferSize() override;
    const char* GetRPCString(const char* data, const BitSize_t bitSize, const SystemAddress sender) override;
    bool SendOutOfBand(const char* host, unsigned short remotePort, unsigned char header, const char* data,
                       unsigned int dataLength, unsigned connectionSocketIndex = 0) override;

    void AllowConnectionResponseIPMigration(bool allow) override;
    void SetSplitMessageProgressInterval(int interval) override;
    int GetSplitMessageProgressInterval() const override;
    void SetUnreliableTimeout(TimeMS timeoutMS) override;
    void SetPerConnectionOutgoingBandwidthLimit(unsigned maxBitsPerSecond) override;
    void ApplyNetworkSimulator(float packetloss, unsigned short minExtraPing,
                               unsigned short extraPingVariance) override;
    bool IsNetworkSimulatorActive() override;
    void SetRouterInterface(RouterInterface* routerInterface) override;
    void RemoveRouterInterface(RouterInterface* routerInterface) override;
    unsigned int GetNumberOfAddresses() override;
    bool IsLocalIP(const char* ip) override;
    // With a null rns the result points at staticStatistics, which the next such call on any peer
    // overwrites. A caller that keeps figures or asks from several threads needs a record of its
    // own.
    RakNetStatistics* GetStatistics(const SystemAddress systemAddress, RakNetStatistics* rns = nullptr) override;
    bool GetStatistics(const int index, RakNetStatistics* rns) override;
    void SetCompileFrequencyTable(bool doCompile) override;
    // An array parameter is a plain pointer to the compiler, so the size isn't checked: the caller
    // must provide 256 entries, one for each byte value.
    bool GetOutgoingFrequencyTable(unsigned int outputFrequencyTable[256]) override;
    // Huffman codes follow from the frequencies, so the input layer here must be built from the
    // same table as the output layer of the sender. With different tables the bits decode to other
    // bytes.
    bool GenerateCompressionLayer(unsigned int inputFrequencyTable[256], bool inputLayer) override;
    bool DeleteCompressionLayer(bool inputLayer) override;
    float GetCompressionRatio() const override;
    float GetDecompressionRatio() const override;
    // Filled by GetStatistics without a record; shared by every peer.
    static RakNetStatistics staticStatistics;

    RakNetGUID GetMyGUID() const { return ownGUID; }
    // The mean of a ping ring's entries from the first up to the first empty one; -1 when empty.
    static int AveragePing(const unsigned short* measuredPings, int count);
    // The remote clock minus ours, from the pong of the lowest ping; 0 without a measurement.
    int64_t GetBestClockDifferential(const SystemAddress& sa) const;
    // Tests run two peers in one process: this moves the clock this peer puts on the wire (pings,
    // pongs) by offsetMs, as if its host's clock differed.
    void SetClockOffsetForTests(int64_t offsetMs) { clockOffsetMs = offsetMs; }
    // Sockets and slots for tests and the fuzzer: the descriptor of socket index (-1 when none).
    int GetSocketDescriptor(unsigned index) const;
    // One update cycle; the update thread calls it.
    bool RunUpdateCycle();
    // One datagram read at timeRead (µs): offline messages first, then the sender's connection. Safe
    // to call from another thread (a fuzzer's); the update thread calls it for every datagram read.
    void ProcessNetworkPacket(const SystemAddress systemAddress, const char* data, const int length,
                              RakNetSmartPtr<RakNetSocket> rakNetSocket, TimeUS timeRead);
    // True when the datagram was an offline message (handled or dropped).
    bool ProcessOfflineNetworkPacket(const SystemAddress systemAddress, const char* data, const int length,
                                     RakNetSmartPtr<RakNetSocket> rakNetSocket, bool* isOfflineMessage,
                                     TimeUS timeRead);

    // One connection slot. It is told free or taken by inUse rather than by being allocated, so it
    // can serve several connections in turn. The initial values below are set only when the slot
    // is constructed; whoever takes it again has to reset what the last connection left.
    struct RemoteSystemStruct
    {
        // The three disconnect modes mark a slot on its way out, and those from
        // MODE_CONNECTION_REQUESTED to MODE_ENCRYPTION_PENDING one still shaking hands. A test for
        // an established connection must therefore compare with MODE_CONNECTED, not merely rule
        // out MODE_IDLE.
        enum ConnectMode
        {
            MODE_IDLE,
            MODE_DISCONNECT_SOON,
            MODE_DISCONNECT_SOON_SILENTLY,
            MODE_DISCONNECT_WHEN_ACKED,
            MODE_CONNECTION_REQUESTED,
            MODE_ANSWERING_REQUEST,
            MODE_SENDER_UNVERIFIED,
            MODE_ENCRYPTION_PENDING,
            MODE_CONNECTED
        };
        struct PingEntry
        {
            // In milliseconds; 65535 marks an entry without a measurement, so a real ping can be
            // at most 65534.
            unsigned short measuredPing = 65535;
            // Signed, because the remote clock may be behind ours. If it reads 5000 at the moment
            // ours reads 1000, the value is 4000; the other way round it is -4000.
            int64_t clockDifferential = 0;
        };
        bool inUse = false;
        SystemAddress address;
        SystemAddress externalAddress;
        SystemAddress internalAddresses[MAXIMUM_NUMBER_OF_INTERNAL_IDS];
        ReliabilityLayer reliabilityLayer;
        bool initiatedHere = false;
        PingEntry pingHistory[5];
        // The position the next measurement goes to, from 0 to 4. It wraps, so the sixth
        // measurement replaces the first.
        int pingHistoryNext = 0;
        // Starts at the largest value the type holds, so that the first real measurement is lower
        // and takes its place.
        unsigned short lowestPing = 65535;
        Time pingDue = 0;
        Time reliableSentAt = 0;
        Time connectedAt = 0;
        unsigned char connectionKey[16] = {};
        // Tells whether connectionKey holds a key. The bytes can't tell it themselves, since any
        // 16 bytes are a possible key.
        bool connectionKeySet = false;
        // The numbers by which this remote system knows its procedures, so that a call can carry a
        // one-byte index instead of the name. Each remote system numbers its own, hence one map a
        // slot, apart from localRPCMap.
        RPCMap remoteRPCMap;
        RakNetGUID guid;
        int MTUSize = 576;
        unsigned short lobbyPort = 0;
        // A counted reference: the socket object stays alive for this slot even after the peer's
        // own list lets go of it.
        RakNetSmartPtr<RakNetSocket> socket;
        ConnectMode connectMode = MODE_IDLE;
        // The layer's figures as the update thread last copied them for a GetStatistics call.
        RakNetStatistics statistics = {};
    };

  private:
    // A link in a hash chain of remoteSystemLookup. Addresses with the same hash hang on one chain
    // through next, and index is the position of the slot in remoteSystemList.
    struct RemoteSystemIndex
    {
        unsigned int index;
        RemoteSystemIndex* next;
    };
    // An attempt to connect that is still waiting for an answer. It is a heap record owned by
    // requestedConnectionQueue until RemoveRequestedConnection or ClearRequestedConnectionList
    // deletes it.
    struct RequestedConnectionStruct
    {
        SystemAddress target;
        Time nextRequestTime = 0;
        unsigned char requestsMade = 0;
        // A copy of the password, because requests are repeated after Connect has returned, when
        // the caller's buffer may be gone.
        char outgoingPassword[256] = {};
        unsigned char outgoingPasswordLength = 0;
        int socketIndex = 0;
        unsigned int attemptCount = 0;
        unsigned int attemptIntervalMs = 0;
        TimeMS timeoutTime = 0;
        RakNetSmartPtr<RakNetSocket> socket;
        int action = 1;
    };
    // One record type for four commands; the command field says which of the others count. Sends
    // and closings share a single queue, which keeps them in the order they were asked for.
    struct BufferedCommandStruct
    {
        enum
        {
            COMMAND_SEND,
            COMMAND_CLOSE_CONNECTION,
            COMMAND_GET_SOCKET,
            COMMAND_CHANGE_SYSTEM_ADDRESS
        };
        // Bits, not bytes, so the last byte may be partly used: 13 bits occupy 2 bytes.
        BitSize_t numberOfBits = 0;
        PacketPriority priority = HIGH_PRIORITY;
        PacketReliability reliability = RELIABLE;
        char orderingChannel = 0;
        AddressOrGUID target;
        bool broadcast = false;
        // Travels with the message so that a notification and the change of the slot's mode that
        // belongs to it are carried out together on the update thread.
        RemoteSystemStruct::ConnectMode connectionMode = RemoteSystemStruct::MODE_IDLE;
        // The struct has no destructor, so this memory isn't released with the record. Whoever
        // takes a command off the queue, or empties the queue, has to deal with it.
        char* data = nullptr;
        uint32_t receipt = 0;
        int command = COMMAND_SEND;
    };
    // One datagram on its way from a receive thread to the update thread. Only the first bytesRead
    // bytes of data mean anything; the array has no initializer and the rest is indeterminate.
    struct RecvFromStruct
    {
        char data[1492];
        int bytesRead = 0;
        SystemAddress sender;
        // Taken when the datagram is read, so that the time it then waits in bufferedPackets isn't
        // counted as time on the network.
        TimeUS timeRead = 0;
        int socketDescriptor = -1;
        unsigned short lobbyPort = 0;
    };
    struct BanStruct
    {
        char IP[16];
        Time timeout;
    };
    struct RecvFromParameters;
    // The answer to COMMAND_GET_SOCKET. A list, since the same command serves the socket of one
    // target and the sockets of the whole peer.
    struct SocketQueryOutput
    {
        DataStructures::List<RakNetSmartPtr<RakNetSocket>> sockets;
    };

    // Static because pthread_create takes a plain function; the object has to come in through the
    // argument. The peer must therefore outlive its threads.
    static void* UpdateNetworkLoop(void* arguments);
    static void* RecvFromLoop(void* arguments);
    void ClearBufferedCommands();
    void ClearBufferedPackets();
    void ClearRequestedConnectionList();
    void DropSockets();
    // A thread waiting in a blocking read doesn't notice that stopped has changed. It has to be
    // woken first, and receiveThreadRunning drops to 0 once the last one has left.
    void WakeReceiveThreads();

    // Slot lookups; the hash chains belong to the update thread.
    unsigned int RemoteSystemLookupHashIndex(const SystemAddress& sa) const;
    // A hash narrows the search to one chain; the addresses along it must still be compared in
    // full, as different ones can share a hash.
    int GetRemoteSystemIndex(const SystemAddress& sa) const;
    // The chain a slot hangs on depends on its address. When the address changes, the old one must
    // be dereferenced and the new one referenced, or a lookup by the new address would search the
    // wrong chain.
    void ReferenceRemoteSystem(const SystemAddress& sa, unsigned int remoteSystemListIndex);
    void DereferenceRemoteSystem(const SystemAddress& sa);
    // The flag calledFromNetworkThread says whether the hash chains may be used. A user's thread
    // must pass false, because the update thread can relink a chain while it is being walked.
    RemoteSystemStruct* GetRemoteSystemFromSystemAddress(const SystemAddress& sa, bool calledFromNetworkThread,
                                                         bool onlyActive) const;
    // The hash table is keyed by address, so it is no help here: a GUID has to be searched for
    // among the slots themselves.
    RemoteSystemStruct* GetRemoteSystemFromGUID(const RakNetGUID& guid, bool onlyActive) const;
    RemoteSystemStruct* GetRemoteSystem(const AddressOrGUID& target, bool calledFromNetworkThread,
                                        bool onlyActive) const;
    int GetIndexFromSystemAddress(const SystemAddress& sa, bool calledFromNetworkThread) const;
    int GetSystemIndexFromGuid(const RakNetGUID& guid) const;
    bool AllowIncomingConnections() const;
    // Slot index when it is in range, active and connected; else null.
    const RemoteSystemStruct* ConnectedSlotAt(int index) const;
    // The clock this peer puts on the wire.
    Time PeerTime() const { return GetTime() + (Time)clockOffsetMs.load(); }
    // The address changes its meaning with broadcast: without it, sa is the receiver; with it, sa
    // is the one system to leave out. An unassigned address is thus useless for a single send but
    // fine for a broadcast, where it leaves out nobody.
    bool ValidSendTarget(const SystemAddress& sa, bool broadcast) const;
    // Asks the update thread for the target's socket (all sockets for an undefined target).
    void QuerySockets(const AddressOrGUID& target, DataStructures::List<RakNetSmartPtr<RakNetSocket>>& out);
    // Writes one call record (prefix, stamp, id, name or index, flags, parameters).
    void WriteRPCRecord(BitStream* out, const char* uniqueID, unsigned char remoteIndex, const char* data,
                        BitSize_t bitLength, const Time* includedTimestamp, const NetworkID& networkID,
                        bool wantReply, unsigned char proxyType, const SystemAddress& proxyTarget) const;

    // Takes both an index and a socket, because Connect names one of the peer's sockets by number
    // and ConnectWithSocket brings its own.
    bool SendConnectionRequest(const char* host, unsigned short remotePort, const char* passwordData,
                               int passwordDataLength, int connectionSocketIndex, unsigned int attemptCount,
                               unsigned int attemptIntervalMs, TimeMS timeoutTime,
                               RakNetSmartPtr<RakNetSocket> socket);
    // Takes a slot for a new connection and enters its address in the lookup. The out parameter
    // reports the case that limitIPConnectionFrequency is about, an address that connected a short
    // time ago, separately from the returned pointer.
    RemoteSystemStruct* AssignSystemAddressToRemoteSystemList(const SystemAddress& sa,
                                                              RemoteSystemStruct::ConnectMode connectionMode,
                                                              RakNetSmartPtr<RakNetSocket> incomingSocket,
                                                              bool* thisIPConnectedRecently,
                                                              const SystemAddress& bindingAddress,
                                                              int incomingMTU, const RakNetGUID& guid,
                                                              unsigned short lobbyPort);
    void ParseConnectionRequestPacket(RemoteSystemStruct* remoteSystem, const SystemAddress& sa,
                                      const char* data, int byteSize);
    // Second step of accepting a connection: ParseConnectionRequestPacket has looked at the
    // request, and SendConnectionRequestAccepted answers it. AESKey counts only with setAESKey, as
    // a connection without security has no key.
    void OnConnectionRequest(RemoteSystemStruct* remoteSystem, const unsigned char* AESKey, bool setAESKey);
    void SendConnectionRequestAccepted(RemoteSystemStruct* remoteSystem);
    void SecuredConnectionResponse(const SystemAddress& sa);
    void SecuredConnectionConfirmation(RemoteSystemStruct* remoteSystem, const char* data);
    void HandleSecuredConnectionConfirmation(RemoteSystemStruct* remoteSystem, const char* data);
    void GenerateSYNCookieRandomNumber();
    // Computes the cookie from the address and a random value alone, so the peer needn't remember
    // whom it sent one to: when a cookie comes back, it is computed again and compared.
    void MakeSYNCookie(const SystemAddress& sa, const unsigned char random[20], unsigned char cookie[20]) const;
    // The two times come from different clocks: sendPingTime is our own stamp sent back to us,
    // sendPongTime the remote system's. The ping is therefore the present time minus sendPingTime:
    // sent at 1000 and handled at 1080, it is 80 ms. The present must be read with PeerTime as
    // well, or clockOffsetMs would slip into the result.
    void OnConnectedPong(Time sendPingTime, Time sendPongTime, RemoteSystemStruct* remoteSystem);
    void HandleConnectionAccepted(RemoteSystemStruct* remoteSystem, unsigned int slotIndex, unsigned char* data,
                                  BitSize_t bits);
    void HandleNewIncomingConnection(RemoteSystemStruct* remoteSystem, unsigned char* data, BitSize_t bits);

    // Goes straight to the socket, without a slot or its reliability layer. Such a datagram can be
    // lost unnoticed, which is why connection requests are repeated.
    void SendOffline(RakNetSmartPtr<RakNetSocket> socket, const char* data, int length,
                     const SystemAddress& target);
    int SocketIndexFor(unsigned userSocketIndex) const;
    uint32_t SendBits(const char* data, BitSize_t bits, PacketPriority priority, PacketReliability reliability,
                      char orderingChannel, const AddressOrGUID& target, bool broadcast, uint32_t receipt);
    // Removes and deletes the queued attempt to reach target; false when there was none.
    bool RemoveRequestedConnection(const SystemAddress& target);
    void SendBuffered(const char* data, BitSize_t numberOfBitsToSend, PacketPriority priority,
                      PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                      bool broadcast, RemoteSystemStruct::ConnectMode connectionMode, uint32_t receipt);
    // For the update thread, which owns the reliability layers; other threads go through
    // SendBuffered. The data isn't const because useCallerDataAllocation lets the layer keep the
    // caller's buffer instead of copying it.
    bool SendImmediate(char* data, BitSize_t numberOfBitsToSend, PacketPriority priority,
                       PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                       bool broadcast, bool useCallerDataAllocation, TimeUS currentTime, uint32_t receipt);
    void SendImmediate(const BitStream& stream, PacketReliability reliability, const SystemAddress& target,
                       TimeUS currentTime);
    // Here and in the two methods below, performImmediate chooses the path: true sends at once and
    // belongs to the update thread, false goes through the command queue and suits the other
    // threads.
    void PingInternal(const SystemAddress& target, bool performImmediate, PacketReliability reliability);
    // Marks the slot instead of freeing it, since the notification still has to leave through the
    // slot's layer.
    void NotifyAndFlagForShutdown(const SystemAddress& sa, bool performImmediate,
                                  unsigned char orderingChannel,
                                  PacketPriority disconnectionNotificationPriority);
    void CloseConnectionInternal(const AddressOrGUID& target, bool sendDisconnectionNotification,
                                 bool performImmediate, unsigned char orderingChannel,
                                 PacketPriority disconnectionNotificationPriority);
    bool IsLoopbackAddress(const AddressOrGUID& target, bool matchPort) const;
    SystemAddress GetLoopbackAddress() const;
    void AddPacketToProducer(Packet* p);
    // A message of the slot's sender over data, which the packet then owns; false (data still the
    // caller's) when memory runs out.
    bool DeliverMessage(RemoteSystemStruct* remoteSystem, int systemIndex, unsigned char* data, BitSize_t bits);
    // Gets the address, GUID and index as arguments rather than a slot, so it also works where no
    // slot exists, as after a failed attempt to connect.
    void DeliverNotification(unsigned char id, const SystemAddress& sa, const RakNetGUID& guid,
                             int systemIndex, unsigned short lobbyPort);
    // With null data the packet gets a buffer of dataSize bytes; otherwise it takes over the
    // buffer given, which saves a copy of a received message.
    Packet* AllocPacket(unsigned dataSize, unsigned char* data = nullptr);
    void ResetSendReceipt();

    // Starts true: a peer that was constructed but not started counts as stopped.
    std::atomic<bool> stopped{true};
    // Kept apart from stopped because a request to stop and the end of the thread are two moments;
    // the slots may not be freed between them.
    std::atomic<bool> updateThreadRunning{false};
    // Receive threads still running; a count because each socket has its own.
    std::atomic<int> receiveThreadRunning{0};
    std::atomic<bool> occasionalPing{false};
    std::atomic<unsigned short> maximumNumberOfPeers{0};
    // At most this many slots go to connections opened by others. With 10 slots and a limit of 8,
    // 2 remain for connections this peer opens itself.
    std::atomic<unsigned short> maximumIncomingConnections{0};
    BitStream offlinePingResponse;
    SimpleMutex offlinePingResponseMutex;
    SystemAddress ownAddresses[MAXIMUM_NUMBER_OF_INTERNAL_IDS];
    // Passwords travel in clear (the protocol); they are never logged and compared in constant time.
    char incomingPassword[256] = {};
    // One byte, so a password has at most 255 bytes. The int length of SetIncomingPassword must be
    // limited before it is stored here, as 256 would turn into 0.
    unsigned char incomingPasswordLength = 0;
    SimpleMutex incomingPasswordMutex;
    // An array whose positions are the indexes the user sees, so a slot must not move while it is
    // connected.
    RemoteSystemStruct* remoteSystemList = nullptr;
    RemoteSystemIndex** remoteSystemLookup = nullptr;
    // Guards the slots and the plug-in list against the user's threads: the update thread holds it
    // for a whole cycle, and no reference to a slot leaves it.
    mutable std::recursive_mutex remoteSystemMutex;
    DataStructures::List<BanStruct*> banList;
    SimpleMutex banListMutex;
    // Plug-ins are attached by the user and not owned here.
    DataStructures::List<PluginInterface2*> messageHandlerList;
    DataStructures::Queue<RequestedConnectionStruct*> requestedConnectionQueue;
    SimpleMutex requestedConnectionQueueMutex;
    // The queue hands out its items from a pool of its own, so each must go back to the queue it
    // came from once it has been used.
    DataStructures::ThreadsafeAllocatingQueue<BufferedCommandStruct> bufferedCommands;
    DataStructures::ThreadsafeAllocatingQueue<RecvFromStruct> bufferedPackets;
    DataStructures::List<RakString> securityExceptionList;
    SimpleMutex securityExceptionMutex;
    // Registered on the user's thread, named by the logger on the update thread.
    RPCMap localRPCMap;
    SimpleMutex localRPCMapMutex;
    NetworkIDManager* networkIDManager = nullptr;
    // The blocking-reply state: set while an RPC call waits, on the user's thread.
    std::atomic<bool> awaitingRPCReply{false};
    // There is one such state a peer, so only one call at a time can wait for a reply.
    BitStream* replyStream = nullptr;
    SystemAddress replySender;
    bool replyBroadcast = false;
    DataStructures::ThreadsafeAllocatingQueue<SocketQueryOutput> socketQueryOutput;
    std::atomic<int64_t> clockOffsetMs{0};
    int initialMTUSize = 576;
    int startupSleepTime = 0;
    DataStructures::List<RakNetSmartPtr<RakNetSocket>> sockets;
    TimeMS peerTimeoutTime = 10000;
    RakNetGUID ownGUID;
    unsigned int perConnectionOutgoingBandwidthLimit = 0;
    RSACrypt rsacrypt;
    // The server key a client pinned (exponent and modulus, least significant word first).
    uint32_t serverPublicExponent = 0;
    // 16 words of 32 bits make up the 512-bit modulus.
    uint32_t serverPublicModulus[16] = {};
    bool serverKeyPinned = false;
    bool ownKeysGenerated = false;
    bool securityEnabled = false;
    Time synCookieExpiry = 0;
    unsigned char synCookieRandom[20] = {};
    // The random value before the last change. A client may still hold a cookie made with it;
    // without this copy, handshakes under way at a change would fail.
    unsigned char synCookieRandomPrevious[20] = {};
    std::atomic<bool> allowConnectionResponseIPMigration{false};
    SystemAddress ownExternalID;
    int splitMessageProgressInterval = 0;
    TimeMS unreliableTimeout = 1000;
    // GetLocalIP returns a bare pointer, so the text needs storage that outlives the call; it is
    // valid no longer than the peer.
    char localIPText[MAXIMUM_NUMBER_OF_INTERNAL_IDS][16] = {};
    unsigned int localIPBinary[MAXIMUM_NUMBER_OF_INTERNAL_IDS] = {};
    // The function and its argument belong together. Both are set and read under userUpdateMutex,
    // so that the update thread can't call a new function with the old argument.
    void (*userUpdateCallback)(RakPeerInterface*, void*) = nullptr;
    void* userUpdateData = nullptr;
    std::mutex userUpdateMutex;
    // Cuts the update thread's sleep short, so that new work needn't wait until the sleep time has
    // passed.
    SignaledEvent wakeEvent;
    std::atomic<bool> limitIPConnectionFrequency{false};
    // Packets are allocated on the update thread and freed on the user's, so both sides take this
    // lock.
    SimpleMutex packetAllocationMutex;
    DataStructures::Queue<Packet*> receivedPackets;
    SimpleMutex receivedPacketsMutex;
    // Starts at 1, since Send returns 0 for a message it refused.
    uint32_t nextSendReceipt = 1;
    SimpleMutex nextSendReceiptMutex;
    // Statistics are copied on the update thread when asked: the layers' trackers are its own.
    bool RefreshStatistics();
    // Runs on the update thread. A request made on that same thread, from a plug-in for example,
    // must not wait for this answer, as it would block the thread that gives it; updateThreadId
    // lets the two cases be told apart.
    void AnswerStatisticsRequest();
    void CopySlotStatistics();
    // Set while the update thread runs (0 otherwise).
    std::atomic<pthread_t> updateThreadId{0};
    std::mutex statisticsMutex;
    std::condition_variable statisticsAnswered;
    // A request takes the next number and waits until statisticsAnswers has reached it: the fifth
    // waits for 5. The counters are needed beside the condition variable, which may wake a thread
    // without cause, and one answer can satisfy several requests at once.
    uint64_t statisticsRequests = 0;
    uint64_t statisticsAnswers = 0;
    // Compression: counted and coded on the update thread, changed only while stopped.
    HuffmanEncodingTree* inputTree = nullptr;
    HuffmanEncodingTree* outputTree = nullptr;
    // One counter for each byte value, increased only while compileFrequencyTable is set.
    unsigned int outgoingFrequencyTable[256] = {};
    bool compileFrequencyTable = false;
    // Atomic because the update thread counts while the ratio methods may read from a user's
    // thread.
    std::atomic<uint32_t> rawBytesSent{0};
    std::atomic<uint32_t> compressedBytesSent{0};
    std::atomic<uint32_t> rawBytesReceived{0};
    std::atomic<uint32_t> compressedBytesReceived{0};
    RouterInterface* router = nullptr;
    // Decodes a received message with the input tree in place; false when nothing is left of it.
    bool DecompressMessage(unsigned char** data, BitSize_t* bits);
    // The layers' generator; one a peer, so that peers on other threads share no state.
    RakNetRandom rnr;
};
} // namespace RakNet
