/*
 * Draws two coloured quads through RenderMultipleMeshes, once with dynamic batching off and once
 * with it on, and compares both the pixels and the draw-call counts. SetUp builds the meshes,
 * renderers and channel bindings that Draw turns into instances, and Draw returns the pixels while
 * leaving its statistics in the device for the caller to read. A separate test sends one long
 * immediate-mode strip and checks that splitting it leaves no hole.
 */
#include "Runtime/GfxDevice/BatchRendering.h"

#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/GfxDevice/BatchTestRenderer.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

namespace
{
// Quads of 0.5 x 0.5 with a colour word per vertex, placed by their instance matrices.
class GfxDeviceGLBatchingTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        InstallVertexUtilities();
        const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        struct Vertex
        {
            float x, y, z;
            UInt8 rgba[4];
        };
        const UInt8 colors[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
        for (int m = 0; m < 2; ++m)
        {
            Vertex vertices[4] = {{0, 0, 0, {}}, {0.5f, 0, 0, {}}, {0.5f, 0.5f, 0, {}}, {0, 0.5f, 0, {}}};
            for (Vertex& v : vertices)
                memcpy(v.rgba, colors[m], 4);
            const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
            m_Meshes.push_back(NewTestMesh());
            SetTestMeshVertices(*m_Meshes.back(), channels, vertices, 4);
            m_Meshes.back()->SetIndices(indices, 6, 0, kPrimitiveTriangles);
            m_Renderers.emplace_back(new BatchTestRenderer());
            // The renderer gets a plain pointer, while m_Meshes keeps ownership, so the meshes
            // must outlive any Draw.
            m_Renderers.back()->m_Mesh = m_Meshes.back().get();
        }
        m_Channels.Bind(kShaderChannelVertex, 0);
        m_Channels.Bind(kShaderChannelColor, 1);
    }
    void TearDown() override
    {
        // The meshes are released while the device still exists, because the base TearDown
        // destroys it.
        m_Meshes.clear();
        GLTestFixture::TearDown();
    }
    std::vector<unsigned char> Draw(bool dynamicBatching)
    {
        m_Device->Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        BatchInstanceData instances[2];
        const Vector3f offsets[2] = {Vector3f(-0.75f, -0.75f, 0), Vector3f(0.25f, 0.1f, 0)};
        for (int i = 0; i < 2; ++i)
        {
            instances[i].xform.SetTranslate(offsets[i]);
            instances[i].renderer = m_Renderers[(size_t)i].get();
            instances[i].subsetIndex = 0;
            instances[i].xformType = 0;
        }
        // The counters restart after the clear and just before the rendering, so the figures read
        // after Draw returns belong to that one call.
        m_Device->ResetFrameStats();
        m_Device->GetFrameStats().BeginFrameStats();
        const RenderMultipleMeshData data = {instances, 2, dynamicBatching};
        RenderMultipleMeshes(data, m_Channels);
        return gltest::ReadPixels(64, 64);
    }

    std::vector<TestMeshPtr> m_Meshes;
    std::vector<std::unique_ptr<BatchTestRenderer>> m_Renderers;
    ChannelAssigns m_Channels;
};

TEST_F(GfxDeviceGLBatchingTest, DynamicBatchDrawsTheSamePixelsAsOneByOneInOneCall)
{
    const std::vector<unsigned char> single = Draw(false);
    EXPECT_EQ(2u, m_Device->GetFrameStats().GetDrawStats().calls);
    const std::vector<unsigned char> batched = Draw(true);
    EXPECT_EQ(1u, m_Device->GetFrameStats().GetDrawStats().calls);
    EXPECT_EQ(1u, m_Device->GetFrameStats().GetDrawStats().dynamicBatches);
    EXPECT_TRUE(single == batched);
    // Red at the first quad's centre (-0.5, -0.5), green at the second's (0.5, 0.35).
    const unsigned char* red = &batched[((size_t)16 * 64 + 16) * 4];
    // Clip space maps to pixels as (v + 1) * 32, so (0.5, 0.35) gives column 48 and row 43.2, read
    // as 43; four bytes per pixel turn that into the index.
    const unsigned char* green = &batched[((size_t)43 * 64 + 48) * 4];
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0}), std::vector<unsigned char>(red, red + 3));
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0}), std::vector<unsigned char>(green, green + 3));
}
// A band as one strip of 1000 vertices, two pixels per pair of vertices, the chunk seam (the
// 767th and 768th vertices) in the middle of the viewport: the second chunk goes on from the
// first's last edge, so no column of the band is missing.
TEST_F(GfxDeviceGLBatchingTest, LongImmediateStripIsTwoDrawsWithoutAGap)
{
    m_Device->ResetFrameStats();
    m_Device->GetFrameStats().BeginFrameStats();
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
    // The integer division gives both vertices of a pair the same x, and 1/16 of a unit is two
    // pixels of the 64. Vertices 766 and 767 both yield 383, hence x = 0, which is the boundary at
    // column 32.
    for (int i = 0; i < 1000; ++i)
        m_Device->ImmediateVertex((float)(i / 2 - 383) / 16.0f, i % 2 == 0 ? -0.5f : 0.5f, 0.0f);
    m_Device->ImmediateEnd();
    EXPECT_EQ(2u, m_Device->GetFrameStats().GetDrawStats().calls);
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(255, pixels[((size_t)32 * 64 + x) * 4]) << x;
}
} // namespace
