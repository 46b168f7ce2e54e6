#include "RakNet/Sources/CCRakNetUDT.h"

namespace RakNet
{
namespace
{
const char kCCRakNetUDTFile[] = "RakNet/Sources/CCRakNetUDT";
const double kMaxSendInterval = 500.0;
const double kMaxCongestionWindow = 512.0;
const double kMinCongestionWindow = 2.0;
// Round-trip samples that close a rate-control block.
const unsigned kBlockSamples = 33;
} // namespace

const double CCRakNetUDT::UNSET_TIME_US = -1.0;
const CCTimeType CCRakNetUDT::SYN;

CCRakNetUDT::CCRakNetUDT()
    : MAXIMUM_MTU_INCLUDING_UDP_HEADER(0)
{
    Init(0, 0);
}

void CCRakNetUDT::Init(CCTimeType, uint32_t maxDatagramPayload)
{
    SND = 1000000.0 / 3600.0;
    CWND = kMinCongestionWindow;
    RTT = UNSET_TIME_US;
    for (BytesPerMicrosecond& rate : packetArrivalHistory)
        rate = 0.0;
    packetArrivalHistoryWriteCount = 0;
    packetArrivalHistoryWriteIndex = 0;
    lastPacketArrivalTime = 0;
    AS = 0.0;
    isInSlowStart = true;
    nextDatagramSequenceNumber = 0;
    oldestUnsentAck = 0;
    MAXIMUM_MTU_INCLUDING_UDP_HEADER = maxDatagramPayload;
    expectedNextSequenceNumber = 0;
    bytesCanSendThisTick = 0;
    nextCongestionControlBlock = 0;
    hadPacketlossThisBlock = false;
    pingsLastInterval.Clear(kCCRakNetUDTFile, __LINE__);
    nextSYNUpdate = 0;
}

void CCRakNetUDT::SetNextSYNUpdate(CCTimeType currentTime)
{
    nextSYNUpdate += SYN;
    if (nextSYNUpdate < currentTime)
        nextSYNUpdate = currentTime + SYN;
}

int CCRakNetUDT::GetRetransmissionBandwidth(CCTimeType curTime, CCTimeType timeSinceLastTick,
                                            uint32_t unacknowledgedBytes, bool isContinuousSend)
{
    if (isInSlowStart)
        return (int)(CWND * MAXIMUM_MTU_INCLUDING_UDP_HEADER);
    return GetTransmissionBandwidth(curTime, timeSinceLastTick, unacknowledgedBytes, isContinuousSend);
}

int CCRakNetUDT::GetTransmissionBandwidth(CCTimeType, CCTimeType timeSinceLastTick,
                                          uint32_t unacknowledgedBytes, bool isContinuousSend)
{
    if (isInSlowStart)
        return (int)(CWND * MAXIMUM_MTU_INCLUDING_UDP_HEADER - (double)unacknowledgedBytes);
    // Credit does not accumulate; debt does.
    if (bytesCanSendThisTick > 0)
        bytesCanSendThisTick = 0;
    if (!isContinuousSend && timeSinceLastTick > 100000)
        timeSinceLastTick = 100000;
    bytesCanSendThisTick = (int32_t)((double)timeSinceLastTick * (1.0 / SND) + (double)bytesCanSendThisTick);
    return bytesCanSendThisTick > 0 ? bytesCanSendThisTick : 0;
}

bool CCRakNetUDT::ShouldSendACKs(CCTimeType curTime, CCTimeType estimatedTimeToNextTick)
{
    // The round trip is never measured, so acknowledgements always leave at the next update.
    if (RTT == UNSET_TIME_US)
        return true;
    return curTime >= oldestUnsentAck + SYN;
}

DatagramSequenceNumberType CCRakNetUDT::GetNextDatagramSequenceNumber()
{
    DatagramSequenceNumberType number = nextDatagramSequenceNumber;
    ++nextDatagramSequenceNumber;
    return number;
}

void CCRakNetUDT::OnSendBytes(CCTimeType, uint32_t numBytes)
{
    if (!isInSlowStart)
        bytesCanSendThisTick -= (int32_t)numBytes;
}

bool CCRakNetUDT::OnGotPacket(DatagramSequenceNumberType datagramSequenceNumber, bool isContinuousSend,
                              CCTimeType curTime, uint32_t sizeInBytes, uint32_t* skippedMessageCount)
{
    if (datagramSequenceNumber == expectedNextSequenceNumber)
    {
        *skippedMessageCount = 0;
        expectedNextSequenceNumber = datagramSequenceNumber + (uint32_t)1;
    }
    else if (GreaterThan(datagramSequenceNumber, expectedNextSequenceNumber))
    {
        uint32_t skipped = (datagramSequenceNumber - (uint32_t)expectedNextSequenceNumber).val;
        if (skipped > 1000)
        {
            // Far ahead: dropped, and nothing changes.
            if (skipped > 50000)
                return false;
            skipped = 1000;
        }
        *skippedMessageCount = skipped;
        expectedNextSequenceNumber = datagramSequenceNumber + (uint32_t)1;
    }
    else
        *skippedMessageCount = 0;

    if (curTime > lastPacketArrivalTime)
    {
        const CCTimeType interval = curTime - lastPacketArrivalTime;
        if (isContinuousSend)
        {
            packetArrivalHistory[packetArrivalHistoryWriteIndex] = (double)sizeInBytes / (double)interval;
            packetArrivalHistoryWriteIndex =
                (packetArrivalHistoryWriteIndex + 1) & (CC_RAKNET_UDT_PACKET_HISTORY_LENGTH - 1);
            ++packetArrivalHistoryWriteCount;
        }
        lastPacketArrivalTime = curTime;
    }
    return true;
}

void CCRakNetUDT::OnResend(CCTimeType)
{
    if (isInSlowStart)
    {
        if (AS != 0.0)
            EndSlowStart();
        return;
    }
    if (!hadPacketlossThisBlock)
    {
        IncreaseTimeBetweenSends();
        hadPacketlossThisBlock = true;
    }
}

void CCRakNetUDT::OnNAK(CCTimeType curTime, DatagramSequenceNumberType)
{
    OnResend(curTime);
}

void CCRakNetUDT::EndSlowStart()
{
    isInSlowStart = false;
    SND = 1.0 / AS;
    CapMinSnd();
}

void CCRakNetUDT::CapMinSnd()
{
    if (SND > kMaxSendInterval)
        SND = kMaxSendInterval;
}

void CCRakNetUDT::IncreaseTimeBetweenSends()
{
    const double k = ((SND + 1.0) * (SND + 1.0)) / 251001.0;
    SND *= 1.04 - 0.02 * k;
    CapMinSnd();
}

void CCRakNetUDT::DecreaseTimeBetweenSends()
{
    const double k = ((SND + 1.0) * (SND + 1.0)) / 251001.0;
    SND *= 0.99 - 0.01 * k;
}

void CCRakNetUDT::OnAck(CCTimeType curTime, CCTimeType rtt, bool hasBAndAS, BytesPerMicrosecond,
                        BytesPerMicrosecond _AS, double totalUserDataBytesAcked, bool isContinuousSend,
                        DatagramSequenceNumberType sequenceNumber)
{
    if (hasBAndAS)
        AS = _AS;
    if (oldestUnsentAck == 0)
        oldestUnsentAck = curTime;
    if (isInSlowStart)
    {
        nextCongestionControlBlock = nextDatagramSequenceNumber;
        UpdateWindowSizeAndAckOnAckPreSlowStart(totalUserDataBytesAcked);
    }
    else
        UpdateWindowSizeAndAckOnAckPerSyn(curTime, rtt, isContinuousSend, sequenceNumber);
}

void CCRakNetUDT::UpdateWindowSizeAndAckOnAckPreSlowStart(double totalUserDataBytesAcked)
{
    CWND = totalUserDataBytesAcked / (double)MAXIMUM_MTU_INCLUDING_UDP_HEADER;
    if (CWND >= kMaxCongestionWindow)
    {
        CWND = kMaxCongestionWindow;
        if (AS != 0.0)
            EndSlowStart();
    }
    if (CWND < kMinCongestionWindow)
        CWND = kMinCongestionWindow;
}

void CCRakNetUDT::UpdateWindowSizeAndAckOnAckPerSyn(CCTimeType, CCTimeType rtt, bool isContinuousSend,
                                                    DatagramSequenceNumberType sequenceNumber)
{
    if (!isContinuousSend)
    {
        nextCongestionControlBlock = nextDatagramSequenceNumber;
        pingsLastInterval.Clear(kCCRakNetUDTFile, __LINE__);
        return;
    }
    pingsLastInterval.Push(rtt, kCCRakNetUDTFile, __LINE__);
    if (pingsLastInterval.Size() > kBlockSamples)
        pingsLastInterval.Pop();
    if (GreaterThan(sequenceNumber, nextCongestionControlBlock) &&
        (sequenceNumber - (uint32_t)nextCongestionControlBlock).val >= kBlockSamples &&
        pingsLastInterval.Size() == kBlockSamples)
    {
        // The sum of the successive differences is the last sample less the first.
        const double slope = (double)pingsLastInterval[kBlockSamples - 1] - (double)pingsLastInterval[0];
        double sum = 0.0;
        for (unsigned i = 0; i < kBlockSamples; ++i)
            sum += (double)pingsLastInterval[i];
        const double average = sum / kBlockSamples;
        if (hadPacketlossThisBlock)
        {
        }
        else if (slope < -0.1 * average)
        {
        }
        else if (slope > 0.1 * average)
            IncreaseTimeBetweenSends();
        else
            DecreaseTimeBetweenSends();
        pingsLastInterval.Clear(kCCRakNetUDTFile, __LINE__);
        hadPacketlossThisBlock = false;
        nextCongestionControlBlock = nextDatagramSequenceNumber;
    }
}

void CCRakNetUDT::OnSendAckGetBAndAS(CCTimeType curTime, bool* hasBAndAS, BytesPerMicrosecond* _B,
                                     BytesPerMicrosecond* _AS)
{
    if (curTime > SYN)
    {
        *_B = 0;
        *_AS = ReceiverCalculateDataArrivalRate(curTime);
        *hasBAndAS = *_AS != 0.0;
    }
    else
        *hasBAndAS = false;
}

void CCRakNetUDT::OnSendAck(CCTimeType, uint32_t)
{
    oldestUnsentAck = 0;
}

CCTimeType CCRakNetUDT::GetRTOForRetransmission() const
{
    return 1000000;
}

uint64_t CCRakNetUDT::GetBytesPerSecondLimitByCongestionControl() const
{
    if (isInSlowStart)
        return 0;
    return (uint64_t)(1000000.0 / SND);
}

BytesPerMicrosecond CCRakNetUDT::ReceiverCalculateDataArrivalRate(CCTimeType) const
{
    if (packetArrivalHistoryWriteCount < CC_RAKNET_UDT_PACKET_HISTORY_LENGTH)
        return 0.0;
    const BytesPerMicrosecond median =
        CalculateListMedianRecursive(packetArrivalHistory, CC_RAKNET_UDT_PACKET_HISTORY_LENGTH, 0, 0);
    const BytesPerMicrosecond oneEighth = 0.125 * median;
    const BytesPerMicrosecond eightTimes = 8.0 * median;
    double sum = 0.0;
    int count = 0;
    for (const BytesPerMicrosecond rate : packetArrivalHistory)
    {
        if (rate >= oneEighth && rate < eightTimes)
        {
            sum += rate;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

BytesPerMicrosecond CCRakNetUDT::CalculateListMedianRecursive(const BytesPerMicrosecond inputList[],
                                                              int inputListLength, int lessThanSum,
                                                              int greaterThanSum)
{
    BytesPerMicrosecond lessThanMedian[CC_RAKNET_UDT_PACKET_HISTORY_LENGTH];
    BytesPerMicrosecond greaterThanMedian[CC_RAKNET_UDT_PACKET_HISTORY_LENGTH];
    int lessThanMedianListLength = 0;
    int greaterThanMedianListLength = 0;
    const BytesPerMicrosecond median = inputList[0];
    // Equal values are spread over both lists by the parity of their position.
    for (int i = 1; i < inputListLength; ++i)
    {
        if (inputList[i] < median || ((i & 1) == 0 && inputList[i] == median))
            lessThanMedian[lessThanMedianListLength++] = inputList[i];
        else
            greaterThanMedian[greaterThanMedianListLength++] = inputList[i];
    }
    const int lower = lessThanMedianListLength + lessThanSum;
    const int upper = greaterThanMedianListLength + greaterThanSum;
    if (lower == upper + 1 || lower == upper - 1)
        return median;
    if (lower < upper)
    {
        // The median lies above the pivot.
        if (greaterThanMedianListLength == 0)
            return median;
        return CalculateListMedianRecursive(greaterThanMedian, greaterThanMedianListLength,
                                            lessThanSum + lessThanMedianListLength + 1, greaterThanSum);
    }
    if (lessThanMedianListLength == 0)
        return median;
    return CalculateListMedianRecursive(lessThanMedian, lessThanMedianListLength, lessThanSum,
                                        greaterThanSum + greaterThanMedianListLength + 1);
}

bool CCRakNetUDT::GreaterThan(DatagramSequenceNumberType a, DatagramSequenceNumberType b)
{
    const DatagramSequenceNumberType halfSpan = DatagramSequenceNumberType((uint32_t)16777215) / (uint32_t)2;
    return b != a && (b - (uint32_t)a).val > halfSpan.val;
}

bool CCRakNetUDT::LessThan(DatagramSequenceNumberType a, DatagramSequenceNumberType b)
{
    const DatagramSequenceNumberType halfSpan = DatagramSequenceNumberType((uint32_t)16777215) / (uint32_t)2;
    return b != a && (b - (uint32_t)a).val < halfSpan.val;
}
} // namespace RakNet
