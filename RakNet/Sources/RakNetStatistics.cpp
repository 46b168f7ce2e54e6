/*
 * Sums the traffic figures of several connections and prints one set of figures as text. The sum
 * covers the metrics and the per-priority send buffers, which is how the peer builds one answer
 * for all its connections. The text is written in two steps: one formatted block chosen by
 * verbosity, then the limit lines, appended after measuring what the block left in the buffer.
 * Nothing is allocated, and the caller owns the buffer.
 */
#include "RakNet/Sources/RakNetStatistics.h"

#include "RakNet/Sources/GetTime.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace RakNet
{
// Start time, limits, resend figures and packet losses keep the left side's values. A sum over
// connections that begins as a copy of the first one therefore shows the first one's elapsed time
// and losses.
RakNetStatistics& RakNetStatistics::operator+=(const RakNetStatistics& other)
{
    for (int i = 0; i < RNS_PER_SECOND_METRICS_COUNT; ++i)
    {
        valueOverLastSecond[i] += other.valueOverLastSecond[i];
        runningTotal[i] += other.runningTotal[i];
    }
    for (int i = 0; i < 4; ++i)
    {
        messageInSendBuffer[i] += other.messageInSendBuffer[i];
        bytesInSendBuffer[i] += other.bytesInSendBuffer[i];
    }
    return *this;
}

// The figures are read without a lock, so s should be a copy that no other thread is updating,
// such as the record GetStatistics fills.
void StatisticsToString(const RakNetStatistics* s, char* buffer, size_t bufferLength, int verbosityLevel)
{
    // With no room even for the terminator nothing can be written.
    if (buffer == nullptr || bufferLength == 0)
        return;
    if (s == nullptr)
    {
        snprintf(buffer, bufferLength, "stats is a NULL pointer in statsToString\n");
        return;
    }
    // Both times are microseconds, and the division drops the fraction: 2,500,000 elapsed
    // microseconds print as 2 seconds.
    const uint64_t elapsed = (GetTimeUS() - s->connectionStartTime) / 1000000;
    const uint64_t* last = s->valueOverLastSecond;
    const uint64_t* total = s->runningTotal;
    // snprintf returns the length the whole text would have had, which can exceed the buffer. The
    // value is therefore tested for its sign and never used as a position.
    int written;
    if (verbosityLevel == 0)
        written =
            snprintf(buffer, bufferLength,
                     "Bytes per second sent     %" PRIu64 "\n"
                     "Bytes per second received %" PRIu64 "\n"
                     "Current packetloss        %.0f%%\n",
                     last[ACTUAL_BYTES_SENT], last[ACTUAL_BYTES_RECEIVED], s->packetlossLastSecond * 100.0f);
    else if (verbosityLevel == 1)
        written =
            snprintf(buffer, bufferLength,
                     "Actual bytes per second sent       %" PRIu64 "\n"
                     "Actual bytes per second received   %" PRIu64 "\n"
                     "Message bytes per second queued    %" PRIu64 "\n"
                     "Total actual bytes sent            %" PRIu64 "\n"
                     "Total actual bytes received        %" PRIu64 "\n"
                     "Total message bytes queued         %" PRIu64 "\n"
                     "Current packetloss                 %.0f%%\n"
                     "Average packetloss                 %.0f%%\n"
                     "Elapsed connection time in seconds %" PRIu64 "\n",
                     last[ACTUAL_BYTES_SENT], last[ACTUAL_BYTES_RECEIVED], last[USER_MESSAGE_BYTES_PUSHED],
                     total[ACTUAL_BYTES_SENT], total[ACTUAL_BYTES_RECEIVED], total[USER_MESSAGE_BYTES_PUSHED],
                     s->packetlossLastSecond * 100.0f, s->packetlossTotal * 100.0f, elapsed);
    else
        written = snprintf(
            buffer, bufferLength,
            "Actual bytes per second sent         %" PRIu64 "\n"
            "Actual bytes per second received     %" PRIu64 "\n"
            "Message bytes per second sent        %" PRIu64 "\n"
            "Message bytes per second resent      %" PRIu64 "\n"
            "Message bytes per second queued      %" PRIu64 "\n"
            "Message bytes per second processed   %" PRIu64 "\n"
            "Message bytes per second ignored     %" PRIu64 "\n"
            "Total bytes sent                     %" PRIu64 "\n"
            "Total bytes received                 %" PRIu64 "\n"
            "Total message bytes sent             %" PRIu64 "\n"
            "Total message bytes resent           %" PRIu64 "\n"
            "Total message bytes queued           %" PRIu64 "\n"
            "Total message bytes received         %" PRIu64 "\n"
            "Total message bytes ignored          %" PRIu64 "\n"
            "Messages in send buffer, by priority %i,%i,%i,%i\n"
            "Bytes in send buffer, by priority    %i,%i,%i,%i\n"
            "Messages in resend buffer            %i\n"
            "Bytes in resend buffer               %" PRIu64 "\n"
            "Current packetloss                   %.0f%%\n"
            "Average packetloss                   %.0f%%\n"
            "Elapsed connection time in seconds   %" PRIu64 "\n",
            last[ACTUAL_BYTES_SENT], last[ACTUAL_BYTES_RECEIVED], last[USER_MESSAGE_BYTES_SENT],
            last[USER_MESSAGE_BYTES_RESENT], last[USER_MESSAGE_BYTES_PUSHED],
            last[USER_MESSAGE_BYTES_RECEIVED_PROCESSED], last[USER_MESSAGE_BYTES_RECEIVED_IGNORED],
            total[ACTUAL_BYTES_SENT], total[ACTUAL_BYTES_RECEIVED], total[USER_MESSAGE_BYTES_SENT],
            total[USER_MESSAGE_BYTES_RESENT], total[USER_MESSAGE_BYTES_PUSHED],
            total[USER_MESSAGE_BYTES_RECEIVED_PROCESSED], total[USER_MESSAGE_BYTES_RECEIVED_IGNORED],
            (int)s->messageInSendBuffer[0], (int)s->messageInSendBuffer[1], (int)s->messageInSendBuffer[2],
            (int)s->messageInSendBuffer[3], (int)(unsigned int)s->bytesInSendBuffer[0],
            (int)(unsigned int)s->bytesInSendBuffer[1], (int)(unsigned int)s->bytesInSendBuffer[2],
            (int)(unsigned int)s->bytesInSendBuffer[3], (int)s->messagesInResendBuffer,
            s->bytesInResendBuffer, s->packetlossLastSecond * 100.0f, s->packetlossTotal * 100.0f, elapsed);
    // Level 0 ends without the limit lines. A negative result means that formatting failed, so the
    // buffer may hold no text to append to.
    if (verbosityLevel < 1 || written < 0)
        return;
    // The limits' lines, each formatted alone and appended in the room that remains.
    const float sent = (float)last[ACTUAL_BYTES_SENT];
    const uint64_t limits[2] = {s->BPSLimitByCongestionControl, s->BPSLimitByOutgoingBandwidthLimit};
    const char* const formats[2] = {"Send capacity                    %" PRIu64 " (%.0f%%)\n",
                                    "Send limit                       %" PRIu64 " (%.0f%%)\n"};
    for (int i = 0; i < 2; ++i)
    {
        // Zero stands for no limit; skipping it also keeps the percentage below from dividing by
        // zero.
        if (limits[i] == 0)
            continue;
        char line[128];
        // The percentage is the share of the limit used in the last second: 5000 bytes sent under
        // a limit of 20000 print as 25%.
        snprintf(line, sizeof(line), formats[i], limits[i], (double)(sent * 100.0f / (float)limits[i]));
        // The length is measured again for each line, because the first limit line may just have
        // been added and the main block may have been cut.
        const size_t used = strlen(buffer);
        // Appending needs room for at least one character and the terminator. A buffer of 100 that
        // already holds 99 characters is left as it is.
        if (used + 1 < bufferLength)
            snprintf(buffer + used, bufferLength - used, "%s", line);
    }
}
} // namespace RakNet
