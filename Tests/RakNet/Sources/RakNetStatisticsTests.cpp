/*
 * Checks the text that StatisticsToString prints at each verbosity and how operator+= merges two
 * statistics. The tests start from a zeroed structure and set only the fields they look at, so a
 * changed line count points to the printing itself.
 */
#include "RakNet/Sources/RakNetStatistics.h"

#include "RakNet/Sources/GetTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace RakNet;

namespace
{
RakNetStatistics Empty()
{
    RakNetStatistics s;
    memset(&s, 0, sizeof(s));
    s.connectionStartTime = GetTimeUS();
    return s;
}

// Counts line ends, so a last line without one would not be counted.
int Lines(const char* text)
{
    return (int)std::count(text, text + strlen(text), '\n');
}
} // namespace

TEST(RakNetStatisticsTests, EachVerbosityPrintsItsLinesAndTheLimitsAddTheirs)
{
    char text[4096];
    StatisticsToString(nullptr, text, sizeof(text), 2);
    EXPECT_STREQ(text, "stats is a NULL pointer in statsToString\n");
    RakNetStatistics s = Empty();
    s.packetlossLastSecond = 0.25f;
    const int expectedLines[3] = {3, 9, 21};
    for (int verbosity = 0; verbosity < 3; ++verbosity)
    {
        StatisticsToString(&s, text, sizeof(text), verbosity);
        EXPECT_EQ(Lines(text), expectedLines[verbosity]) << verbosity;
    }
    StatisticsToString(&s, text, sizeof(text), 0);
    EXPECT_NE(std::string(text).find("Current packetloss        25%\n"), std::string::npos);

    s.valueOverLastSecond[ACTUAL_BYTES_SENT] = 5000;
    // 5000 of 20000 bytes is the 25% looked for below, and a limit that is set adds one line: 9
    // become 10.
    s.BPSLimitByCongestionControl = 20000;
    StatisticsToString(&s, text, sizeof(text), 1);
    EXPECT_EQ(Lines(text), 10);
    EXPECT_NE(std::string(text).find("Send capacity                    20000 (25%)\n"), std::string::npos);
    // The second limit gives 5000 of 10000, or 50%. With both set, verbosity 2 grows from 21 lines
    // to 23.
    s.BPSLimitByOutgoingBandwidthLimit = 10000;
    StatisticsToString(&s, text, sizeof(text), 2);
    EXPECT_EQ(Lines(text), 23);
    EXPECT_NE(std::string(text).find("Send limit                       10000 (50%)\n"), std::string::npos);

    // The text is cut to fit: 19 characters and the terminator fill the 20 bytes.
    char small[20];
    StatisticsToString(&s, small, sizeof(small), 2);
    EXPECT_EQ(strlen(small), 19u);
}

TEST(RakNetStatisticsTests, SummingAddsTheMetricsAndKeepsTheFirstStart)
{
    RakNetStatistics a = Empty();
    RakNetStatistics b = Empty();
    a.connectionStartTime = 100;
    b.connectionStartTime = 900;
    a.runningTotal[ACTUAL_BYTES_RECEIVED] = 5;
    b.runningTotal[ACTUAL_BYTES_RECEIVED] = 7;
    b.valueOverLastSecond[USER_MESSAGE_BYTES_SENT] = 3;
    b.messageInSendBuffer[2] = 4;
    b.bytesInSendBuffer[3] = 1.5;
    b.packetlossTotal = 0.5f;
    a += b;
    EXPECT_EQ(a.connectionStartTime, 100u);
    EXPECT_EQ(a.runningTotal[ACTUAL_BYTES_RECEIVED], 12u);
    EXPECT_EQ(a.valueOverLastSecond[USER_MESSAGE_BYTES_SENT], 3u);
    EXPECT_EQ(a.messageInSendBuffer[2], 4u);
    EXPECT_EQ(a.bytesInSendBuffer[3], 1.5);
    // Packet loss is a ratio and is not added up: b's 0.5 leaves a at 0.
    EXPECT_EQ(a.packetlossTotal, 0.0f);
}
