#include "RakNet/Sources/CCRakNetUDT.h"

#include <gtest/gtest.h>

using RakNet::CCRakNetUDT;
using RakNet::uint24_t;

namespace
{
// A controller after slow start: the remote rate is known and a loss ended it.
void EndSlowStart(CCRakNetUDT& cc, double arrivalRate)
{
    cc.OnAck(1, 0, true, 0, arrivalRate, 0, false, 0);
    cc.OnNAK(2, 0);
}
} // namespace

TEST(CongestionControlTests, SlowStartBudgetsWholeDatagramsAndRateControlChargesTicks)
{
    CCRakNetUDT cc;
    cc.Init(0, 1464);
    EXPECT_TRUE(cc.GetIsInSlowStart());
    EXPECT_EQ(cc.GetTransmissionBandwidth(0, 0, 1000, false), 1928);
    EXPECT_LE(cc.GetTransmissionBandwidth(0, 0, 3000, false), 0);
    EXPECT_EQ(cc.GetRetransmissionBandwidth(0, 0, 3000, false), 2928);
    EXPECT_EQ(cc.GetBytesPerSecondLimitByCongestionControl(), 0u);
    EXPECT_EQ(cc.GetRTOForRetransmission(), 1000000u);
    EXPECT_EQ(cc.GetRTT(), 0.0);
    EXPECT_TRUE(cc.ShouldSendACKs(0, 0));

    // A loss ends slow start once the remote rate is known: 0.01 bytes/us is 100 us a byte.
    EndSlowStart(cc, 0.01);
    EXPECT_FALSE(cc.GetIsInSlowStart());
    EXPECT_DOUBLE_EQ(cc.GetSendInterval(), 100.0);
    // A tick of 250 ms without continuous sending counts 100 ms.
    CCRakNetUDT paced;
    paced.Init(0, 1464);
    paced.OnAck(1, 0, true, 0, 1.0 / 100.0, 512 * 1464.0, false, 0);
    EXPECT_FALSE(paced.GetIsInSlowStart());
    EXPECT_DOUBLE_EQ(paced.GetSendInterval(), 100.0);
    EXPECT_EQ(paced.GetTransmissionBandwidth(0, 250000, 0, false), 1000);
    EXPECT_EQ(paced.GetTransmissionBandwidth(0, 250000, 0, true), 2500);
    // Debt carries over; credit does not.
    paced.OnSendBytes(0, 2600);
    EXPECT_EQ(paced.GetTransmissionBandwidth(0, 6000, 0, false), 0);
    EXPECT_EQ(paced.GetRetransmissionBandwidth(0, 6000, 0, false), 20);
    EXPECT_EQ(paced.GetBytesPerSecondLimitByCongestionControl(), 10000u);
}

TEST(CongestionControlTests, PeriodChangesStayInTheirBoundsAndLossCountsOncePerBlock)
{
    CCRakNetUDT cc;
    cc.Init(0, 1464);
    // A slow remote rate starts the period at its cap.
    EndSlowStart(cc, 0.0001);
    EXPECT_DOUBLE_EQ(cc.GetSendInterval(), 500.0);
    cc.OnNAK(3, 1);
    cc.OnResend(4);
    EXPECT_DOUBLE_EQ(cc.GetSendInterval(), 500.0);

    // Flat round trips over a block of 33 samples shorten the period by about 2 % at 500.
    CCRakNetUDT flat;
    flat.Init(0, 1464);
    flat.OnAck(1, 0, true, 0, 0.0001, 512 * 1464.0, false, 0);
    ASSERT_DOUBLE_EQ(flat.GetSendInterval(), 500.0);
    for (uint32_t i = 1; i <= 40; ++i)
        flat.OnAck(10 + i, 1000, false, 0, 0, 0, true, uint24_t(i));
    const double k = 501.0 * 501.0 / 251001.0;
    EXPECT_DOUBLE_EQ(flat.GetSendInterval(), 500.0 * (0.99 - 0.01 * k));
    EXPECT_NEAR(flat.GetSendInterval(), 490.0, 0.01);
}

TEST(CongestionControlTests, ReceivedNumbersCountSkipsAndRefuseFarJumps)
{
    CCRakNetUDT cc;
    cc.Init(0, 1464);
    uint32_t skipped = 99;
    EXPECT_TRUE(cc.OnGotPacket(0, false, 1, 100, &skipped));
    EXPECT_EQ(skipped, 0u);
    EXPECT_TRUE(cc.OnGotPacket(1 + 1001, false, 2, 100, &skipped));
    EXPECT_EQ(skipped, 1000u);
    EXPECT_FALSE(cc.OnGotPacket(1003 + 50001, false, 3, 100, &skipped));
    EXPECT_TRUE(cc.OnGotPacket(1003, false, 4, 100, &skipped));
    EXPECT_EQ(skipped, 0u);
    // An old number repeats: nothing skipped, the expectation stays.
    EXPECT_TRUE(cc.OnGotPacket(5, false, 5, 100, &skipped));
    EXPECT_EQ(skipped, 0u);
    EXPECT_TRUE(cc.OnGotPacket(1004, false, 6, 100, &skipped));
    EXPECT_EQ(skipped, 0u);

    EXPECT_TRUE(CCRakNetUDT::GreaterThan(0, 16777215));
    EXPECT_TRUE(CCRakNetUDT::LessThan(16777215, 0));
    EXPECT_FALSE(CCRakNetUDT::GreaterThan(7, 7));
    EXPECT_FALSE(CCRakNetUDT::LessThan(7, 7));
    EXPECT_TRUE(CCRakNetUDT::LessThan(1, 2));
}

TEST(CongestionControlTests, ArrivalRateNeedsSixtyFourContinuousArrivalsAndFiltersOutliers)
{
    CCRakNetUDT cc;
    cc.Init(0, 1464);
    uint32_t skipped;
    uint64_t now = 1000;
    for (uint32_t i = 0; i < 63; ++i)
    {
        now += 100;
        cc.OnGotPacket(i, true, now, 1000, &skipped);
    }
    EXPECT_EQ(cc.ReceiverCalculateDataArrivalRate(now), 0.0);
    bool has = true;
    double b, as;
    cc.OnSendAckGetBAndAS(20000, &has, &b, &as);
    EXPECT_FALSE(has);
    // The 64th: every rate is 10 bytes/us except one outlier a hundred times faster.
    now += 1;
    cc.OnGotPacket(63, true, now, 1000, &skipped);
    EXPECT_NEAR(cc.ReceiverCalculateDataArrivalRate(now), 10.0, 1e-9);
    cc.OnSendAckGetBAndAS(20000, &has, &b, &as);
    EXPECT_TRUE(has);
    EXPECT_NEAR(as, 10.0, 1e-9);
    cc.OnSendAckGetBAndAS(10000, &has, &b, &as);
    EXPECT_FALSE(has);
}
