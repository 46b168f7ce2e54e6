/*
 * Checks the frame statistics record on its own, with no graphics device involved. The tests store
 * screen parameters, add batching figures before and during collection, and copy parts of one
 * record into another. Steps within a test build on what earlier steps stored, so they can't be
 * reordered freely. Expected totals are worked out by hand from the arguments passed in.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <gtest/gtest.h>

namespace
{
TEST(GfxDeviceStats, ScreenParamsKeepNegativeArgumentsAndCountSamplesAtLeastOnce)
{
    GfxDeviceStats stats;
    EXPECT_EQ(64 * 64 * 12, stats.GetScreenBytes());
    stats.SetScreenParams(800, 600, -1, -1, -1, -1);
    EXPECT_EQ(800, stats.GetScreenWidth());
    EXPECT_EQ(600, stats.GetScreenHeight());
    EXPECT_EQ(800 * 600 * 12, stats.GetScreenBytes());

    struct Case
    {
        int back, front, depth, samples; // arguments after width 100, height 10
        int bytes;                       // expected screen bytes
    };
    const Case cases[] = {
        {4, 4, 4, 0, 100 * 10 * 12},             // 0 samples count as 1
        {-1, -1, -1, 4, 100 * 10 * (4 * 8 + 4)}, // the stored bytes per pixel stay
        {2, 1, 0, -1, 100 * 10 * (4 * 2 + 1)},   // the stored 4 samples stay
    };
    for (const Case& c : cases)
    {
        // The rows share one object, so an argument of -1 picks up what an earlier row stored.
        // Back and depth bytes are multiplied by the sample count while front bytes are added
        // once: the last row gives 4 * (2 + 0) + 1 = 9 bytes per pixel, or 9000 for 100 by 10.
        stats.SetScreenParams(100, 10, c.back, c.front, c.depth, c.samples);
        EXPECT_EQ(c.bytes, stats.GetScreenBytes());
    }
}

TEST(GfxDeviceStats, BatchingCountsOnlyWhileCollectingSetPassAlways)
{
    GfxDeviceStats stats;
    stats.ResetFrame();
    stats.AddBatchingStats(10, 20, 3);
    stats.AddStaticBatchStats(5, 6, 2);
    stats.AddDynamicBatch(2, 4, 8, 100);
    stats.AddSetPassStat();
    EXPECT_EQ(0u, stats.GetDrawStats().dynamicBatches);
    EXPECT_EQ(0u, stats.GetDrawStats().staticBatches);
    EXPECT_EQ(1u, stats.GetDrawStats().setPassCalls);

    stats.BeginFrameStats();
    EXPECT_TRUE(stats.IsCollecting());
    stats.AddBatchingStats(10, 20, 3);
    stats.AddStaticBatchStats(5, 6, 2);
    // This tick value sets bit 0 and bit 32, so the low and high halves must both read 1. The call
    // also adds to the figures from AddBatchingStats: 3 + 2 calls, 10 + 4 triangles and 20 + 8
    // vertices.
    stats.AddDynamicBatch(2, 4, 8, 0x100000001ull);
    stats.EndClientFrameStats();
    EXPECT_FALSE(stats.IsCollecting());
    const GfxDeviceStats::DrawStats& draw = stats.GetDrawStats();
    EXPECT_EQ(2u, draw.dynamicBatches);
    EXPECT_EQ(5u, draw.dynamicBatchedCalls);
    EXPECT_EQ(14u, draw.dynamicBatchedTris);
    EXPECT_EQ(28u, draw.dynamicBatchedVerts);
    EXPECT_EQ(1u, draw.staticBatches);
    EXPECT_EQ(2u, draw.staticBatchedCalls);
    EXPECT_EQ(5u, draw.staticBatchedTris);
    EXPECT_EQ(6u, draw.staticBatchedVerts);
    EXPECT_EQ(1u, draw.dynamicBatchingTicksLow);
    EXPECT_EQ(1u, draw.dynamicBatchingTicksHigh);
    EXPECT_GE(stats.GetClientFrameTime(), 0.0f);

    stats.ResetFrame();
    EXPECT_EQ(0u, stats.GetDrawStats().setPassCalls);
    EXPECT_EQ(0u, stats.GetDrawStats().GetDynamicBatchingTicks());
}

TEST(GfxDeviceStats, CopiesTakeTheirPartsOnly)
{
    GfxDeviceStats live;
    live.ResetFrame();
    live.AddSetPassStat();
    live.GetClientStats().counters[0] = 7;
    GfxDeviceStats saved;
    saved.ResetFrame();
    saved.CopyAllDrawStats(live);
    EXPECT_EQ(1u, saved.GetDrawStats().setPassCalls);
    EXPECT_EQ(0u, saved.GetClientStats().counters[0]);
    saved.CopyClientStats(live);
    EXPECT_EQ(7u, saved.GetClientStats().counters[0]);
    saved.ResetClientStats();
    EXPECT_EQ(0u, saved.GetClientStats().counters[0]);
    EXPECT_EQ(1u, saved.GetDrawStats().setPassCalls);
}
} // namespace
