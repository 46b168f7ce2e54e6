/*
 * Checks a renderer's default state and how it stores lightmap indices, using a stub renderer and
 * the error log captured by the fixture. Each index case starts from a fresh renderer and an empty
 * log, so one case cannot affect the next.
 */
#include "Runtime/Camera/BaseRenderer.h"

#include "Tests/Runtime/Camera/StubRenderer.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

namespace
{
class BaseRendererTest : public ErrorRecordingTest
{
};

TEST_F(BaseRendererTest, LightmapIndicesAreCheckedWithoutADirtyFlag)
{
    struct Case
    {
        int index;
        int stored; // what GetLightmapIndexInt answers
        bool error;
    };
    // 255 and -1 both read back as -1 without complaint, 300 and -5 read back as -1 with an error,
    // and 7 is kept.
    const Case cases[] = {{7, 7, false}, {255, -1, false}, {-1, -1, false}, {300, -1, true}, {-5, -1, true}};
    for (const Case& c : cases)
    {
        s_Errors.clear();
        StubRenderer renderer;
        // A new renderer starts with both flags set, so they are cleared first; otherwise the
        // check after the call could not tell whether it had set one.
        renderer.m_TransformDirty = false;
        renderer.m_BoundsDirty = false;
        renderer.SetLightmapIndexIntNoDirty(c.index, kDynamicLightmap);
        EXPECT_EQ(c.stored, renderer.GetLightmapIndexInt(kDynamicLightmap)) << c.index;
        EXPECT_EQ(-1, renderer.GetLightmapIndexInt(kStaticLightmap));
        EXPECT_FALSE(renderer.m_TransformDirty || renderer.m_BoundsDirty);
        ASSERT_EQ(c.error ? 1u : 0u, s_Errors.size()) << c.index;
        if (c.error)
        {
            EXPECT_EQ("Lightmap index must be less than 255", s_Errors[0]);
        }
    }
}

TEST_F(BaseRendererTest, Defaults)
{
    StubRenderer renderer;
    EXPECT_EQ(Vector4f(1, 1, 0, 0), renderer.m_LightmapTilingOffset);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), renderer.m_LightmapTilingOffsetDynamic);
    EXPECT_EQ(0x80008000u, renderer.m_GlobalLayeringData);
    EXPECT_EQ(1, renderer.m_CastShadows);
    EXPECT_EQ(1, renderer.m_ReceiveShadows);
    EXPECT_FALSE(renderer.m_IsVisibleInScene);
    EXPECT_TRUE(renderer.m_TransformDirty && renderer.m_BoundsDirty);
    EXPECT_EQ(3, renderer.GetSubsetIndex(3));
    EXPECT_EQ(0.0f, renderer.GetSortingFudge());
    renderer.RendererBecameVisible();
    EXPECT_TRUE(renderer.IsVisibleInScene());
    renderer.RendererBecameInvisible();
    EXPECT_FALSE(renderer.IsVisibleInScene());
}
} // namespace
