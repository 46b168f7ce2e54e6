/*
 * Checks two steps in filling a CullResults: regrouping the culling planes into blocks of four,
 * one row per component, and sizing the visible index lists from the renderer counts. Each test
 * works on its own result on the stack, without a scene or a device.
 */
#include "Runtime/Camera/CullResults.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(CullResultsTest, PlanesRegroupFourAtATimeRepeatingTheLast)
{
    Plane planes[7];
    // The four components cover separate ranges, so a value in a wrong row or lane cannot match by
    // chance: plane 4 is (5, 14, 104, 1004).
    for (int i = 0; i < 7; ++i)
        planes[i] = Plane(1.0f + i, 10.0f + i, 100.0f + i, 1000.0f + i);
    CullResults results;
    SetCullingPlanes(results.sceneCullParameters, planes, 7);
    EXPECT_EQ(7, results.sceneCullParameters.cullingPlaneCount);
    const float* p = results.sceneCullParameters.optimizedPlanes;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    // Group g, component c, lane j at p[g * 16 + c * 4 + j]: planes (0, 1, 2, 3) and (4, 5, 6, 6).
    const int expected[2][4] = {{0, 1, 2, 3}, {4, 5, 6, 6}};
    for (int g = 0; g < 2; ++g)
        for (int j = 0; j < 4; ++j)
        {
            // Seven planes leave one lane over, which repeats plane 6: for g = 1, j = 3 its
            // normal.x, 7, is expected at p[19].
            const Plane& plane = planes[expected[g][j]];
            EXPECT_EQ(plane.normal.x, p[g * 16 + j]);
            EXPECT_EQ(plane.normal.y, p[g * 16 + 4 + j]);
            EXPECT_EQ(plane.normal.z, p[g * 16 + 8 + j]);
            EXPECT_EQ(plane.distance, p[g * 16 + 12 + j]);
        }
}

TEST(CullResultsTest, ANewResultIsEmptyAndInitSizesEachListByItsRenderers)
{
    CullResults results;
    EXPECT_FALSE(results.isValid);
    EXPECT_EQ(-1, results.replacementTag);
    EXPECT_EQ(nullptr, results.shadowCullData);
    EXPECT_EQ(nullptr, results.sceneCullingOutput.visibility);
    EXPECT_TRUE(results.occlusionQueryFence.IsEmpty());
    for (const IndexList& list : results.sceneCullingOutput.visible)
        EXPECT_EQ(nullptr, list.indices);

    // Zeroed, so the count set next is the only one that is not 0.
    RendererCullData renderers[kVisibleListCount] = {};
    renderers[kDynamicRenderers].rendererCount = 5;
    results.Init(nullptr, renderers);
    EXPECT_FALSE(results.sceneCullingOutput.useOcclusionCulling);
    const IndexList& dynamicList = results.sceneCullingOutput.visible[kDynamicRenderers];
    ASSERT_NE(nullptr, dynamicList.indices);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(dynamicList.indices) % 16);
    // The reserved size is the capacity, one slot per renderer; the size counts entries and stays
    // 0 until culling writes some.
    EXPECT_EQ(5, dynamicList.reservedSize);
    EXPECT_EQ(0, dynamicList.size);
    // An empty renderer list gets no buffer.
    EXPECT_EQ(nullptr, results.sceneCullingOutput.visible[kStaticRenderers].indices);
    EXPECT_EQ(0, results.sceneCullingOutput.visible[kStaticRenderers].reservedSize);
}
} // namespace
