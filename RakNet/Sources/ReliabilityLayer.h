#pragma once

// One connection's reliability layer: messages from the peer are queued by priority, split when
// they do not fit a datagram, packed into datagrams within the congestion controller's budget,
// numbered, acknowledged and resent; datagrams from the remote system are acknowledged, filtered
// for duplicates, reassembled and released in order or in sequence per channel. No lock: the
// peer's update thread alone calls it.
#include "RakNet/Sources/BitStream.h"
#include "RakNet/Sources/CCRakNetUDT.h"
#include "RakNet/Sources/DS_Heap.h"
#include "RakNet/Sources/DS_List.h"
#include "RakNet/Sources/DS_OrderedList.h"
#include "RakNet/Sources/DS_Queue.h"
#include "RakNet/Sources/DS_RangeList.h"
#include "RakNet/Sources/DataBlockEncryptor.h"
#include "RakNet/Sources/GetTime.h"
#include "RakNet/Sources/InternalPacket.h"
#include "RakNet/Sources/RakNetStatistics.h"

namespace RakNet
{
class PluginInterface2;
class RakNetRandom;

// The first bits of a connected datagram.
struct DatagramHeaderFormat
{
    // Larger than any of the three headers; used in size budgets only.
    static BitSize_t GetDataHeaderByteLength() { return 17; }
    void Serialize(BitStream* b) const;
    // Does not report short input: the caller checks isValid and the body.
    void Deserialize(BitStream* b);

    bool isValid = false;
    bool isAck = false;
    bool isNak = false;
    bool isPacketPair = false;
    bool hasArrivalRate = false;
    bool isContinuousSend = false;
    bool needsArrivalRate = false;
    // The low 32 bits of a microsecond time travel in a 64-bit field.
    uint64_t sourceTime = 0;
    float arrivalRate = 0.0f;
    uint24_t datagramNumber;
};

// Bytes over a sliding window of one second, with a running total.
class BPSTracker
{
  public:
    void Reset();
    void Push1(TimeUS time, uint64_t value);
    void ClearExpired1(TimeUS time);
    uint64_t GetBPS1(TimeUS time);
    uint64_t GetTotal1() const { return total1; }

  private:
    struct TimeAndValue2
    {
        uint64_t value1;
        TimeUS time;
    };
    DataStructures::Queue<TimeAndValue2> dataQueue;
    uint64_t lastSec1 = 0;
    uint64_t total1 = 0;
};

struct SplitPacketChannel
{
    TimeUS lastUpdateTime;
    DataStructures::List<InternalPacket*> splitPacketList;
    InternalPacket* firstPacket;
    // What every piece of the message must agree on.
    SplitPacketIndexType count;
    unsigned int pieceBytes;
    DataStructures::List<bool> received;
    size_t bytesHeld;
};

class ReliabilityLayer
{
  public:
    static const int NUMBER_OF_ORDERED_STREAMS = 32;
    static const unsigned int RESEND_BUFFER_ARRAY_LENGTH = 512;
    static const unsigned int RESEND_BUFFER_ARRAY_MASK = 511;

    ReliabilityLayer();
    ~ReliabilityLayer();
    ReliabilityLayer(const ReliabilityLayer&) = delete;
    ReliabilityLayer& operator=(const ReliabilityLayer&) = delete;

    void Reset(bool resetVariables, int MTUSize);
    void SetEncryptionKey(const unsigned char* key);
    void SetTimeoutTime(TimeMS time) { timeoutTime = time; }
    TimeMS GetTimeoutTime() const { return timeoutTime; }
    void SetUnreliableTimeout(TimeMS timeoutMS);
    void SetSplitMessageProgressInterval(int interval) { splitMessageProgressInterval = interval; }
    // Limits on what a remote system can make the layer hold.
    void SetSplitMessageLimits(unsigned int maxPieces, size_t maxBytes);
    void SetEarlyOrderedMessageLimit(unsigned int maxMessages) { maxEarlyOrderedMessages = maxMessages; }

    // Queues a message; false for one of no bits or when memory runs out. Without makeDataCopy the
    // layer takes the buffer, which came from the transport's hooks.
    bool Send(char* data, BitSize_t numberOfBitsToSend, PacketPriority priority,
              PacketReliability reliability, unsigned char orderingChannel, bool makeDataCopy, int MTUSize,
              TimeUS currentTime, uint32_t receipt);
    void Update(int s, SystemAddress& systemAddress, int MTUSize, TimeUS time, unsigned bitsPerSecondLimit,
                DataStructures::List<PluginInterface2*>& messageHandlerList, RakNetRandom* rnr,
                unsigned short remotePortRakNetWasStartedOn_PS3);
    // False when the datagram could not be decrypted or its acknowledgement body was malformed.
    bool HandleSocketReceiveFromConnectedPlayer(const char* buffer, unsigned int length,
                                                SystemAddress& systemAddress,
                                                DataStructures::List<PluginInterface2*>& messageHandlerList,
                                                int MTUSize, int s, RakNetRandom* rnr,
                                                unsigned short remotePortRakNetWasStartedOn_PS3,
                                                TimeUS timeRead);
    // The next message's length in bits, its payload handed to the caller (who frees it through the
    // hooks); 0 when none waits.
    BitSize_t Receive(unsigned char** data);

    bool IsOutgoingDataWaiting();
    bool IsResendQueueEmpty() const { return resendLinkedListHead == nullptr; }
    unsigned GetResendListDataSize() const { return statistics.messagesInResendBuffer; }
    bool AreAcksWaiting() { return acknowlegements.Size() > 0; }
    TimeUS GetAckPing() const { return ackPing; }
    bool AckTimeout(Time curTime);
    bool IsDeadConnection() const { return deadConnection; }
    void KillConnection() { deadConnection = true; }
    bool IsCheater() const { return false; }
    RakNetStatistics* GetStatistics(RakNetStatistics* rns);
    bool ResendBufferOverflow() const;
    void SendACKs(int s, SystemAddress& systemAddress, TimeUS time, RakNetRandom* rnr,
                  unsigned short remotePortRakNetWasStartedOn_PS3);

    // The message's header and payload; the bits added, padding included.
    BitSize_t WriteToBitStreamFromInternalPacket(BitStream* bitStream,
                                                 const InternalPacket* const internalPacket, TimeUS curTime);
    // The next message of a datagram, or null at its end or for a message that is cut short or
    // breaks a rule (no bytes, channel 32 or more, a split index not below its count).
    InternalPacket* CreateInternalPacketFromBitStream(BitStream* bitStream, TimeUS time);
    static void FreeInternalPacket(InternalPacket* internalPacket);
    static BitSize_t GetMessageHeaderLengthBits(const InternalPacket* const internalPacket);
    static BitSize_t GetMaxMessageHeaderLengthBits() { return 160; }
    int GetMaxDatagramSizeExcludingMessageHeaderBytes();
    BitSize_t GetMaxDatagramSizeExcludingMessageHeaderBits()
    {
        return 8 * (BitSize_t)GetMaxDatagramSizeExcludingMessageHeaderBytes();
    }
    // Wrap-aware, with a window of half the 24-bit space; waitingFor is the index the receiver awaits.
    static bool IsOlderOrderedPacket(OrderingIndexType newPacketOrderingIndex,
                                     OrderingIndexType waitingForPacketOrderingIndex);
    // The code sent for a reliability: the receipt forms travel as their plain forms.
    static unsigned char WireReliability(PacketReliability reliability);

    CCRakNetUDT congestionManager;
    DataBlockEncryptor encryptor;

  private:
    struct MessageNumberNode
    {
        MessageNumberType messageNumber;
        MessageNumberNode* next;
    };
    struct DatagramHistoryNode
    {
        MessageNumberNode* head;
    };

    void InitializeVariables();
    void FreeMemory(bool freeAllImmediately);
    void FreeThreadSafeMemory();
    uint64_t GetNextWeight(int priorityLevel);
    void SplitPacket(InternalPacket* internalPacket);
    void PushPacket(TimeUS time, InternalPacket* internalPacket, bool isReliable);
    void PushDatagram();
    void ClearPacketsAndDatagrams();
    // Encrypts the datagram in place when a key is set and counts its bytes; returns its length.
    unsigned int SealBitStream(BitStream* bitStream, RakNetRandom* rnr, TimeUS currentTime);
    void SendBitStream(int s, SystemAddress& systemAddress, BitStream* bitStream, RakNetRandom* rnr,
                       unsigned short remotePortRakNetWasStartedOn_PS3, TimeUS currentTime);
    void AddToUnreliableLinkedList(InternalPacket* internalPacket);
    void RemoveFromUnreliableLinkedList(InternalPacket* internalPacket);
    void InsertPacketIntoResendList(InternalPacket* internalPacket, bool modifyUnacknowledgedBytes);
    void RemoveFromList(InternalPacket* internalPacket, bool modifyUnacknowledgedBytes);
    void AddFirstToDatagramHistory(DatagramSequenceNumberType datagramNumber);
    void AddFirstToDatagramHistory(DatagramSequenceNumberType datagramNumber,
                                   MessageNumberType messageNumber);
    void AddSubsequentToDatagramHistory(MessageNumberType messageNumber);
    MessageNumberNode* GetMessageNumberNodeByDatagramIndex(DatagramSequenceNumberType index);
    void RemoveFromDatagramHistory(DatagramSequenceNumberType index);
    void RemovePacketFromResendListAndDeleteOlderReliableSequenced(
        const MessageNumberType messageNumber, TimeUS time, DataStructures::List<PluginInterface2*>& handlers,
        const SystemAddress& systemAddress);
    void SendAcknowledgementPacket(const DatagramSequenceNumberType messageNumber, TimeUS time);
    // Returns the completed message, or null while pieces are missing or when the piece breaks a rule.
    InternalPacket* InsertIntoSplitPacketList(InternalPacket* internalPacket, TimeUS time, bool& rejected);
    InternalPacket* BuildPacketFromSplitPacketList(SplitPacketChannel* channel, TimeUS time);
    void FreeSplitChannel(SplitPacketChannel* channel);
    void ExpireSplitChannels(TimeUS time);
    void AddToOrderingList(InternalPacket* internalPacket);
    void DeliverOrdered(InternalPacket* internalPacket);
    void ReportError(DataStructures::List<PluginInterface2*>& handlers, const char* text, BitSize_t bits,
                     const SystemAddress& address);
    // The overlap of a range with the datagram history window, as offsets from its oldest node.
    bool HistoryWindow(DatagramSequenceNumberType minIndex, DatagramSequenceNumberType maxIndex,
                       unsigned& first, unsigned& last);
    // Visits every datagram number of the ranges that the history holds; false, with the error, for a
    // reversed range.
    template <class Visit>
    bool VisitHistoryRanges(const DataStructures::RangeList<DatagramSequenceNumberType>& ranges,
                            const char* reversedError, DataStructures::List<PluginInterface2*>& handlers,
                            BitSize_t bits, const SystemAddress& address, Visit visit);
    void DeleteHistoryChain(MessageNumberNode* node);
    void IgnoreMessage(InternalPacket* internalPacket);
    void CountProcessed(const InternalPacket* internalPacket, TimeUS time);

    // Outgoing.
    DataStructures::Heap<uint64_t, InternalPacket*, false> outgoingPacketBuffer;
    uint64_t outgoingPacketBufferNextWeights[NUMBER_OF_PRIORITIES];
    InternalPacket* unreliableLinkedListHead;
    TimeUS unreliableTimeout;
    TimeUS timeToNextUnreliableCull;
    // Resending.
    InternalPacket* resendBuffer[RESEND_BUFFER_ARRAY_LENGTH];
    InternalPacket* resendLinkedListHead;
    MessageNumberType sendReliableMessageNumberIndex;
    uint64_t unacknowledgedBytes;
    // Per-update assembly.
    DataStructures::List<InternalPacket*> packetsToSendThisUpdate;
    DataStructures::List<bool> packetsToDeallocThisUpdate;
    DataStructures::List<unsigned int> packetsToSendThisUpdateDatagramBoundaries;
    DataStructures::List<bool> datagramsToSendThisUpdateIsPair;
    DataStructures::List<unsigned int> datagramSizesInBytes;
    BitSize_t datagramSizeSoFar;
    BitSize_t allDatagramSizesSoFar;
    BitStream updateBitStream;
    // Acknowledgement.
    DataStructures::Queue<DatagramHistoryNode> datagramHistory;
    DatagramSequenceNumberType datagramHistoryPopCount;
    DataStructures::RangeList<DatagramSequenceNumberType> acknowlegements;
    DataStructures::RangeList<DatagramSequenceNumberType> NAKs;
    DataStructures::RangeList<DatagramSequenceNumberType> incomingAcks;
    TimeUS remoteSystemTime;
    bool remoteSystemNeedsBAndAS;
    TimeUS ackPing;
    // Receiving.
    DataStructures::Queue<InternalPacket*> outputQueue;
    DataStructures::Queue<bool> hasReceivedPacketQueue;
    MessageNumberType receivedPacketsBaseIndex;
    bool resetReceivedPackets;
    OrderingIndexType orderedReadIndex[NUMBER_OF_ORDERED_STREAMS];
    OrderingIndexType sequencedReadIndex[NUMBER_OF_ORDERED_STREAMS];
    DataStructures::List<DataStructures::List<InternalPacket*>*> orderingList;
    DataStructures::List<SplitPacketChannel*> splitPacketChannelList;
    int splitMessageProgressInterval;
    unsigned int maxSplitPieces;
    size_t maxSplitBytes;
    size_t splitBytesHeld;
    unsigned int maxEarlyOrderedMessages;
    // Sending order.
    OrderingIndexType orderedWriteIndex[NUMBER_OF_ORDERED_STREAMS];
    OrderingIndexType sequencedWriteIndex[NUMBER_OF_ORDERED_STREAMS];
    SplitPacketIdType splitPacketId;
    uint24_t internalOrderIndex;
    // Connection health.
    TimeMS timeLastDatagramArrived;
    TimeMS timeoutTime;
    bool deadConnection;
    TimeUS lastUpdateTime;
    uint32_t receivePacketCount;
    // Statistics.
    RakNetStatistics statistics;
    BPSTracker bpsMetrics[RNS_PER_SECOND_METRICS_COUNT];
    double totalUserDataBytesAcked;
    bool bandwidthExceededStatistic;
    TimeUS timeOfLastContinualSend;
    bool freeThreadedMemoryOnNextUpdate;
};
} // namespace RakNet
