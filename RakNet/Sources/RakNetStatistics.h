#pragma once

// The traffic figures of one connection, kept by its reliability layer, and their text form.
#include <cstddef>
#include <cstdint>

namespace RakNet
{
enum RNSPerSecondMetrics
{
    // Message bytes queued for sending by the user.
    USER_MESSAGE_BYTES_PUSHED,
    USER_MESSAGE_BYTES_SENT,
    USER_MESSAGE_BYTES_RESENT,
    USER_MESSAGE_BYTES_RECEIVED_PROCESSED,
    USER_MESSAGE_BYTES_RECEIVED_IGNORED,
    // Bytes actually sent and received in datagrams.
    ACTUAL_BYTES_SENT,
    ACTUAL_BYTES_RECEIVED,
    RNS_PER_SECOND_METRICS_COUNT
};

// Copied and summed field by field: its stored layout is the 32-bit one, which this compiler's
// alignment of 64-bit fields does not reproduce.
struct RakNetStatistics
{
    uint64_t valueOverLastSecond[RNS_PER_SECOND_METRICS_COUNT];
    uint64_t runningTotal[RNS_PER_SECOND_METRICS_COUNT];
    // Microseconds on the transport's clock.
    uint64_t connectionStartTime;
    // Bytes a second; 0 when none.
    uint64_t BPSLimitByCongestionControl;
    bool isLimitedByCongestionControl;
    uint64_t BPSLimitByOutgoingBandwidthLimit;
    bool isLimitedByOutgoingBandwidthLimit;
    unsigned int messageInSendBuffer[4];
    double bytesInSendBuffer[4];
    unsigned int messagesInResendBuffer;
    uint64_t bytesInResendBuffer;
    float packetlossLastSecond;
    float packetlossTotal;

    // Adds the metrics and the per-priority figures; the rest stays this record's.
    RakNetStatistics& operator+=(const RakNetStatistics& other);
};

// Verbosity 0, 1 or anything else; cut to bufferLength and terminated.
void StatisticsToString(const RakNetStatistics* s, char* buffer, size_t bufferLength, int verbosityLevel);
} // namespace RakNet
