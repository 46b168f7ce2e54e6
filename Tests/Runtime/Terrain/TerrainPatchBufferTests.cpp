/*
 * Follows the vertex and index buffers behind terrain patches through their life: filled when a
 * patch is first drawn, kept while the view is steady, shared between materials, dropped on a
 * device unload and reused from a free list. The tests compare the renderer's fill count, its
 * nodes' buffers and the device's own buffer total, so that a leak or a needless refill shows up
 * as a number. The last two tests build a renderer directly, without a terrain or camera.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

namespace
{
class TerrainPatchBufferTests : public TerrainGLTest
{
  protected:
    static int DrawnNodes(TerrainRenderer& renderer)
    {
        // A node counts as drawn while it holds a vertex buffer, whatever its visibility says.
        int drawn = 0;
        for (const QuadTreeNode& node : renderer.GetNodes())
            drawn += node.vertexStream.buffer != nullptr ? 1 : 0;
        return drawn;
    }
};
} // namespace

TEST_F(TerrainPatchBufferTests, AfterAnUnloadTheNextFrameRemakesWhatItDrawsWithTheSamePixels)
{
    TerrainData& data = BumpyData(65, 32.0f, 2.0f, 9);
    Terrain& terrain = NewTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    terrain.m_HeightmapPixelError = 2.0f;
    Camera& camera = DownCamera(Vector3f(10.0f, 14.0f, 12.0f));
    GfxDevice& device = GetGfxDevice();
    // Taken before the first render, so that later totals can be read as this count plus the
    // terrain's patches.
    const int before = device.GetTotalVertexBufferCount(kGfxBufferLabelDefault);
    camera.Render();
    const std::vector<unsigned char> first = gltest::ReadPixels(64, 64);
    // The lookup does not create a renderer, so it has to follow the first render.
    TerrainRenderer& renderer = *RendererFor(terrain, camera);
    const int drawn = DrawnNodes(renderer);
    ASSERT_GT(drawn, 1);
    EXPECT_EQ(drawn, renderer.GetPatchFillCount());
    EXPECT_EQ(before + drawn, device.GetTotalVertexBufferCount(kGfxBufferLabelDefault));
    // A steady view fills nothing again.
    camera.Render();
    EXPECT_EQ(drawn, renderer.GetPatchFillCount());

    Manager().UnloadTerrainsFromGfxDevice();
    EXPECT_EQ(0, DrawnNodes(renderer));
    EXPECT_EQ(0u, renderer.GetFreeVertexBufferCount());
    EXPECT_EQ(before, device.GetTotalVertexBufferCount(kGfxBufferLabelDefault));
    Manager().ReloadTerrainsToGfxDevice();
    camera.Render();
    EXPECT_EQ(drawn, DrawnNodes(renderer));
    // The fill count runs on across the unload: one fill per patch before it and one after.
    EXPECT_EQ(2 * drawn, renderer.GetPatchFillCount());
    EXPECT_EQ(before + drawn, device.GetTotalVertexBufferCount(kGfxBufferLabelDefault));
    EXPECT_EQ(first, gltest::ReadPixels(64, 64));
}

TEST_F(TerrainPatchBufferTests, ThreeMaterialsOverOnePatchFillItsVertexBufferOnce)
{
    TerrainData& data = BumpyData(33, 32.0f, 2.0f, 5);
    // Three alphamaps: three pass materials.
    data.GetSplatDatabase().m_AlphaTextures.resize(3);
    Terrain& terrain = NewTerrain(data, Vector3f(0.0f, 0.0f, 0.0f));
    // 33 samples make 32 cells, two patches of 16 a side, so the tree has one level above the
    // finest. A limit of 1 forbids the split and leaves the root as the single patch.
    terrain.m_HeightmapMaximumLOD = 1;
    Camera& camera = DownCamera(Vector3f(16.0f, 30.0f, 16.0f));
    // The fixture's Cull clears the camera's intermediate renderers at its end, so the steps are
    // spelled out here to count them first: one patch times three materials.
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    Manager().CullAllTerrains((int)camera.GetCullingMask());
    EXPECT_EQ(3, camera.GetIntermediateRenderers().GetRendererCount());
    camera.GetIntermediateRenderers().Clear();
    camera.Render();
    TerrainRenderer& renderer = *RendererFor(terrain, camera);
    EXPECT_EQ(1, DrawnNodes(renderer));
    EXPECT_EQ(1, renderer.GetPatchFillCount());
    EXPECT_EQ((std::vector<int>{255, 255, 255}), Pixel(gltest::ReadPixels(64, 64), 32, 32));
}

TEST_F(TerrainPatchBufferTests, ThePatchLayoutAliasesTheSecondUVAndTheStripsListsBecomeIndexBuffers)
{
    StreamInfo streams[kMaxVertexStreams];
    ChannelInfo channels[kShaderChannelCount];
    TerrainRenderer::BuildPatchMeshStreams(streams, channels);
    // Position and normal take 12 bytes each and one UV pair 8, which makes 32. The second UV
    // reads the same bytes at offset 24 and adds nothing to the stride.
    EXPECT_EQ(32, streams[0].stride);
    EXPECT_EQ(27u, streams[0].channelMask);
    EXPECT_EQ(0, channels[kShaderChannelVertex].offset);
    EXPECT_EQ(12, channels[kShaderChannelNormal].offset);
    EXPECT_EQ(24, channels[kShaderChannelTexCoord0].offset);
    EXPECT_EQ(24, channels[kShaderChannelTexCoord1].offset);
    EXPECT_FALSE(channels[kShaderChannelColor].IsValid());

    TerrainData& data = BumpyData(33, 32.0f, 2.0f, 5);
    TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    unsigned plain = 0, stitched = 0;
    IndexBuffer* buffer = renderer.GetPatchIndexBuffer(15, &plain);
    EXPECT_NE(nullptr, buffer);
    EXPECT_EQ(1536u, plain);
    // Bits above the lowest four do not make another buffer: 31 finds the one made for 15.
    EXPECT_EQ(buffer, renderer.GetPatchIndexBuffer(31, &plain));
    renderer.GetPatchIndexBuffer(0, &stitched);
    EXPECT_EQ(1440u, stitched);
    unsigned vertices = 0;
    const VertexStreamSource stream = renderer.GetPatchVertexStream(0, 0, 0, &vertices);
    EXPECT_EQ(289u, vertices);
    EXPECT_EQ(32u, stream.stride);
    // Reclaiming puts the buffer on the free list instead of destroying it, so the next patch can
    // take it over.
    renderer.ReclaimPatchVertexBuffer(stream.buffer);
    EXPECT_EQ(1u, renderer.GetFreeVertexBufferCount());
    // The free buffer is used again.
    EXPECT_EQ(stream.buffer, renderer.GetPatchVertexStream(1, 0, 0, &vertices).buffer);
    EXPECT_EQ(0u, renderer.GetFreeVertexBufferCount());
}

TEST_F(TerrainPatchBufferTests, TheFinestPatchesExportAsNamedMeshesRowByRow)
{
    TerrainData& data = BumpyData(33, 32.0f, 2.0f, 5);
    // The mesh names are built from this name, so it is set before the export.
    data.SetName("Hills");
    TerrainRenderer renderer(0, PPtr<TerrainData>(&data), Vector3f(0, 0, 0));
    const std::vector<Mesh*> meshes = renderer.GetMeshPatches();
    ASSERT_EQ(4u, meshes.size());
    // The first number runs fastest. Each mesh has its own 17 × 17 vertices, so neighbouring
    // meshes repeat their shared border.
    const char* const names[4] = {"Hills[0][0]", "Hills[1][0]", "Hills[0][1]", "Hills[1][1]"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(names[i], meshes[i]->GetName());
        EXPECT_EQ(289u, meshes[i]->GetVertexCount());
        EXPECT_EQ(61, meshes[i]->GetHideFlags());
    }
}
