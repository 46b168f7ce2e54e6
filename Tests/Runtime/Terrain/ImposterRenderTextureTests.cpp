// The imposter atlas: its one-row layout, when a turning view renders it again, and what the
// imposter camera draws into its rectangles.
#include "Runtime/Terrain/ImposterRenderTexture.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Runtime/Terrain/TreeImposterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const float kDegree = 3.14159265f / 180.0f;

TEST(ImposterRenderTextureLayoutTests, OneRowOfTheClosestPowerOfTwoUpTo2048)
{
    struct Case
    {
        std::vector<float> ratios; // the kinds' aspect ratios
        int width;                 // the atlas width
    } cases[] = {
        {{0.5f, 1, 2}, 512},               // 643: 512 is nearer than 1024
        {std::vector<float>(8, 1), 2048},  // 2056
        {std::vector<float>(20, 1), 2048}, // 5140: 4096, clamped
        {{0.9f}, 256},                     // 231.4 rounds to 231: 256 nearer than 128
        {{0.25f}, 64},                     // 65: 64 and 128 are 1 and 63 away
    };
    for (const Case& c : cases)
    {
        std::vector<Rectf> areas;
        EXPECT_EQ(c.width, ImposterRenderTexture::CalculateLayout(c.ratios, areas)) << c.ratios.size();
        ASSERT_EQ(c.ratios.size(), areas.size());
    }
    // One texel of margin each side: units 128, 256 and 256 of 643.
    std::vector<Rectf> areas;
    ImposterRenderTexture::CalculateLayout({0.5f, 1, 2}, areas);
    EXPECT_FLOAT_EQ(1.0f / 512, areas[0].x);
    EXPECT_FLOAT_EQ(128.0f / 643 - 2.0f / 512, areas[0].width);
    EXPECT_FLOAT_EQ(1.0f / 512 + 128.0f / 643, areas[1].x);
    EXPECT_FLOAT_EQ(1.0f / 512 + 384.0f / 643, areas[2].x);
    EXPECT_EQ(0.0f, areas[2].y);
    EXPECT_EQ(1.0f, areas[2].height);
}

TEST(ImposterRenderTextureLayoutTests, OnlyATurnOfATenthOfADegreeRendersAgain)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float lastX, lastY, x, y; // degrees
        bool turned;
    } cases[] = {
        {0, 0, 0.05f, 0.05f, false},     {0, 0, 0.1f, 0, true}, {10, 20, 10, 20.1f, true},
        {359.95f, 0, 0.02f, 0, false}, // 0.07 across the wrap
        {0.02f, 90, 359.95f, 90, false}, {350, 0, 10, 0, true}, {inf, inf, 0, 0, true}, // never rendered
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.turned, ImposterRenderTexture::HasTurned(c.lastX * kDegree, c.lastY * kDegree,
                                                             c.x * kDegree, c.y * kDegree))
            << c.lastX << " " << c.lastY << " " << c.x << " " << c.y;
}

class ImposterRenderTextureTests : public TreeImposterTest
{
};

TEST_F(ImposterRenderTextureTests, TheCameraRendersEachKindIntoItsRectangleAndOnlyTurnsRenderAgain)
{
    TerrainData& data = SampleData();
    TreeDatabase& trees = data.GetTreeDatabase();
    // A square of ratio 0.95 and a kind without a prefab (ratio 1): 243.2 + 1 + 256 + 1 = 500.2.
    trees.SetTreePrototypes({Kind(&SquarePrefab()), Kind(nullptr)});
    ImposterRenderTexture atlas(trees);
    ASSERT_TRUE(atlas.IsSupported());
    ASSERT_NE(nullptr, atlas.GetTexture());
    EXPECT_EQ(512, atlas.GetTexture()->GetWidth());
    EXPECT_EQ(256, atlas.GetTexture()->GetHeight());
    EXPECT_EQ(61, atlas.GetTexture()->GetHideFlags());
    Camera& imposterCamera = *atlas.GetCamera();
    EXPECT_EQ(std::string("Imposter Camera"), imposterCamera.GetGameObject().GetName());
    EXPECT_EQ(61, imposterCamera.GetGameObject().GetHideFlags());
    EXPECT_EQ(0u, imposterCamera.GetCullingMask());
    EXPECT_FALSE(imposterCamera.GetEnabled());

    Camera& camera = NewCamera(Vector3f(0, 5, -10));
    Transform& view = *camera.GetGameObject().QueryComponentTransform();
    struct Step
    {
        Vector3f position; // of the rendering camera
        Vector3f euler;    // degrees
        int renders;       // renders so far
    } steps[] = {
        {Vector3f(0, 5, -10), Vector3f(0, 0, 0), 1}, // first: always
        {Vector3f(50, 9, 30), Vector3f(0, 0, 0), 1}, // moved, not turned
        {Vector3f(50, 9, 30), Vector3f(0.05f, 0.05f, 0), 1}, {Vector3f(50, 9, 30), Vector3f(0, 0.15f, 0), 2},
        {Vector3f(0, 0, 0), Vector3f(0.3f, 0.15f, 0), 3},
    };
    for (const Step& step : steps)
    {
        view.SetPosition(step.position);
        view.SetLocalEulerAngles(step.euler);
        EXPECT_FALSE(atlas.UpdateImposters(camera));
        EXPECT_EQ(step.renders, atlas.GetRenderCount());
    }

    // Looking straight along +z: the square fills the first rectangle red; the second kind draws
    // nothing and keeps the clear colour.
    view.SetLocalEulerAngles(Vector3f(0, 0, 0));
    atlas.UpdateImposters(camera);
    RenderTexture::SetActive(atlas.GetTexture());
    const std::vector<unsigned char> pixels = gltest::ReadPixels(512, 256);
    RenderTexture::SetActive(nullptr);
    auto at = [&pixels](int x, int y)
    {
        const unsigned char* p = &pixels[((size_t)y * 512 + (size_t)x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ((std::vector<int>{255, 0, 0}), at(124, 128));
    EXPECT_EQ((std::vector<int>{51, 51, 51}), at(380, 128));
    // The billboard basis is the imposter camera's.
    EXPECT_EQ(imposterCamera.GetCameraToWorldMatrix().Get(0, 0), atlas.GetCameraToWorld().Get(0, 0));
    float k1, k2;
    atlas.GetBillboardParams(k1, k2);
    EXPECT_FLOAT_EQ(0.0f, k1);
    EXPECT_FLOAT_EQ(0.1f, k2);
}
} // namespace
