#pragma once

// The congestion controller of one connection: slow start with a window of whole datagrams, then
// rate control by a sending period in microseconds per byte, lengthened on loss or a rising
// round-trip trend and shortened while it is flat. The receiver side counts skipped datagram
// numbers and filters the arrival rate of the last 64 continuous arrivals. No I/O, no lock: the
// reliability layer calls it from the update thread.
#include "RakNet/Sources/DS_Queue.h"
#include "RakNet/Sources/RakNetTypes.h"

#include <cstdint>

namespace RakNet
{
typedef uint64_t CCTimeType;
typedef uint24_t DatagramSequenceNumberType;
typedef double BytesPerMicrosecond;
typedef double MicrosecondsPerByte;

class CCRakNetUDT
{
  public:
    enum
    {
        // The history of arrival rates; a power of two.
        CC_RAKNET_UDT_PACKET_HISTORY_LENGTH = 64,
        RTT_HISTORY_LENGTH = 64
    };
    // The synchronisation interval.
    static const CCTimeType SYN = 10000;

    CCRakNetUDT();

    void Init(CCTimeType curTime, uint32_t maxDatagramPayload);
    void Update(CCTimeType curTime, bool hasDataToSendOrResend) {}
    int GetRetransmissionBandwidth(CCTimeType curTime, CCTimeType timeSinceLastTick,
                                   uint32_t unacknowledgedBytes, bool isContinuousSend);
    int GetTransmissionBandwidth(CCTimeType curTime, CCTimeType timeSinceLastTick,
                                 uint32_t unacknowledgedBytes, bool isContinuousSend);
    bool ShouldSendACKs(CCTimeType curTime, CCTimeType estimatedTimeToNextTick);
    DatagramSequenceNumberType GetNextDatagramSequenceNumber();
    void OnSendBytes(CCTimeType curTime, uint32_t numBytes);
    void OnGotPacketPair(DatagramSequenceNumberType datagramSequenceNumber, uint32_t sizeInBytes,
                         CCTimeType curTime)
    {
    }
    // False: the datagram is too far ahead and must be dropped.
    bool OnGotPacket(DatagramSequenceNumberType datagramSequenceNumber, bool isContinuousSend,
                     CCTimeType curTime, uint32_t sizeInBytes, uint32_t* skippedMessageCount);
    void OnResend(CCTimeType curTime);
    void OnNAK(CCTimeType curTime, DatagramSequenceNumberType nakSequenceNumber);
    void OnAck(CCTimeType curTime, CCTimeType rtt, bool hasBAndAS, BytesPerMicrosecond _B,
               BytesPerMicrosecond _AS, double totalUserDataBytesAcked, bool isContinuousSend,
               DatagramSequenceNumberType sequenceNumber);
    void OnSendAckGetBAndAS(CCTimeType curTime, bool* hasBAndAS, BytesPerMicrosecond* _B,
                            BytesPerMicrosecond* _AS);
    void OnSendAck(CCTimeType curTime, uint32_t numBytes);
    void OnSendNACK(CCTimeType curTime, uint32_t numBytes) {}
    CCTimeType GetRTOForRetransmission() const;
    void SetMTU(uint32_t bytes) { MAXIMUM_MTU_INCLUDING_UDP_HEADER = bytes; }
    uint32_t GetMTU() const { return MAXIMUM_MTU_INCLUDING_UDP_HEADER; }
    BytesPerMicrosecond GetLocalReceiveRate(CCTimeType currentTime)
    {
        return ReceiverCalculateDataArrivalRate(currentTime);
    }
    double GetRTT() const { return RTT == UNSET_TIME_US ? 0.0 : RTT; }
    bool GetIsInSlowStart() const { return isInSlowStart; }
    uint32_t GetCWNDLimit() const { return (uint32_t)(CWND * MAXIMUM_MTU_INCLUDING_UDP_HEADER); }
    uint64_t GetBytesPerSecondLimitByCongestionControl() const;
    void SetNextSYNUpdate(CCTimeType currentTime);
    void PrintLowBandwidthWarning() {}
    BytesPerMicrosecond ReceiverCalculateDataArrivalRate(CCTimeType curTime) const;
    MicrosecondsPerByte GetSendInterval() const { return SND; }
    double GetCongestionWindow() const { return CWND; }

    // Wrap-aware order of 24-bit datagram numbers.
    static bool GreaterThan(DatagramSequenceNumberType a, DatagramSequenceNumberType b);
    static bool LessThan(DatagramSequenceNumberType a, DatagramSequenceNumberType b);

  private:
    static const double UNSET_TIME_US;

    void EndSlowStart();
    void CapMinSnd();
    void IncreaseTimeBetweenSends();
    void DecreaseTimeBetweenSends();
    void UpdateWindowSizeAndAckOnAckPreSlowStart(double totalUserDataBytesAcked);
    void UpdateWindowSizeAndAckOnAckPerSyn(CCTimeType curTime, CCTimeType rtt, bool isContinuousSend,
                                           DatagramSequenceNumberType sequenceNumber);
    static BytesPerMicrosecond CalculateListMedianRecursive(const BytesPerMicrosecond inputList[],
                                                            int inputListLength, int lessThanSum,
                                                            int greaterThanSum);

    // Microseconds per byte between sends once slow start has ended.
    MicrosecondsPerByte SND;
    // The slow-start window, in whole datagrams.
    double CWND;
    // Never measured: stays unset.
    double RTT;
    BytesPerMicrosecond packetArrivalHistory[CC_RAKNET_UDT_PACKET_HISTORY_LENGTH];
    uint32_t packetArrivalHistoryWriteCount;
    uint32_t packetArrivalHistoryWriteIndex;
    CCTimeType lastPacketArrivalTime;
    // The remote receiver's rate; 0 while unknown.
    BytesPerMicrosecond AS;
    bool isInSlowStart;
    DatagramSequenceNumberType nextDatagramSequenceNumber;
    CCTimeType oldestUnsentAck;
    uint32_t MAXIMUM_MTU_INCLUDING_UDP_HEADER;
    DatagramSequenceNumberType expectedNextSequenceNumber;
    int32_t bytesCanSendThisTick;
    DatagramSequenceNumberType nextCongestionControlBlock;
    bool hadPacketlossThisBlock;
    DataStructures::Queue<CCTimeType> pingsLastInterval;
    CCTimeType nextSYNUpdate;
};
} // namespace RakNet
