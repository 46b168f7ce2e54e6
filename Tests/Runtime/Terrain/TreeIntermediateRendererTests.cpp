// The tree intermediate renderers of LOD trees: billboards batched in runs the dynamic batcher
// takes, the layer they report, and the wind a LOD renderer asks for.
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Terrain/WindZone.h"
#include "Tests/Runtime/Terrain/LODTreeFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps what each billboard batch asks of the device and draws nothing.
class BillboardRunDevice : public RecordingGfxDevice
{
  public:
    // Answers true so that the caller goes on to send the run, and notes the vertex and index
    // maxima it announced.
    bool BeginDynamicBatching(const ChannelAssigns&, unsigned int, unsigned int, VertexDeclaration*,
                              unsigned long maxVertices, unsigned long maxIndices, GfxPrimitiveType) override
    {
        vertices.push_back(maxVertices);
        indices.push_back(maxIndices);
        return true;
    }
    void DynamicBatchBillboards(const Billboard* const*, int, float* words, int wordCount) override
    {
        // The words are copied, because the buffer belongs to the caller and is read after the
        // call has returned.
        runs.push_back(std::vector<float>(words, words + wordCount));
    }
    void EndDynamicBatching(TransformType) override {}
    void SetMaterialProperties(const MaterialPropertyBlock& block) override
    {
        // A hash is enough to tell later which block was set, without keeping the block.
        blocks.push_back(block.GetHash());
    }

    // These two lists and runs are parallel: entry r of each describes the same run, as one begin
    // call goes with one draw call.
    std::vector<unsigned long> vertices, indices;
    std::vector<std::vector<float>> runs; // eight words an instance
    std::vector<UInt32> blocks;
};

class TreeIntermediateRendererTests : public LODTreeTest
{
  protected:
    // One level of a mesh part, then the billboard.
    Orvex::GameObject& TwoLevels(MeshRenderer*& part)
    {
        // Assigned before the level list is built, because the list reads it. The reference also
        // hands the part back to the caller.
        part = &MeshPart(Vector3f(0, 0, 0));
        return LODPrefab({{part}, {&BillboardPart(NewBillboardAsset(&BillboardMaterial()))}});
    }
    // Returns the first billboard node of the renderer, or null when it has none, so callers check
    // the result before use.
    static BillboardTreeInstanceRenderer* FirstBillboard(const TreeRenderer& renderer)
    {
        for (const Orvex::SceneNode& node : renderer.GetLODTreeNodes())
            if (BillboardTreeInstanceRenderer* billboard = RendererOf<BillboardTreeInstanceRenderer>(node))
                return billboard;
        return nullptr;
    }
};

// Feeds one billboard renderer with many instances and checks how they are cut into runs, using a
// device that records instead of drawing.
TEST_F(TreeIntermediateRendererTests, BillboardRunsStayBelowTheDynamicBatchLimits)
{
    TerrainData& data = SampleData();
    MeshRenderer* part = nullptr;
    TreeRenderer renderer(Plant(data, TwoLevels(part), {Vector2f(0.5f, 0.5f), Vector2f(0.25f, 0.75f)}),
                          Vector3f(0, 0, 0));
    BillboardTreeInstanceRenderer* billboard = FirstBillboard(renderer);
    ASSERT_NE(nullptr, billboard);
    ASSERT_NE(nullptr, billboard->GetMesh());
    // The run sizes expected below rest on this quad of 4 vertices and 6 indices.
    ASSERT_EQ(4u, billboard->GetMesh()->GetVertexCount());
    ASSERT_EQ(6u, billboard->GetMesh()->GetTotalIndexCount());
    billboard->UpdateWind();
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    // The declaration is made (and kept) by the real device.
    BillboardBatchManager::GetBillboardVertexDeclaration(channels.GetSourceMap());
    // A run of 5,333 quads has 21,332 vertices and 31,998 indices. Of 6,000 items that leaves 667
    // for a second run, while 3 items fit in one.
    struct Case
    {
        int items;
        std::vector<int> runs;
    } cases[] = {
        {6000, {5333, 667}}, // one more quad would bring a run to 32,004 indices
        {3, {3}},
    };
    for (const Case& c : cases)
    {
        std::vector<BatchInstanceData> items((size_t)c.items);
        for (int i = 0; i < c.items; ++i)
        {
            // The items differ in x alone, which equals their number. The first word of a run
            // therefore tells which item it starts with.
            items[(size_t)i].xform.SetTranslate(Vector3f((float)i, 0.5f, 2.0f));
            items[(size_t)i].renderer = billboard;
            items[(size_t)i].subsetIndex = 0;
            items[(size_t)i].xformType = 0;
        }
        // A new device for each case, so that its lists start empty.
        BillboardRunDevice device;
        GfxDevice* real = &GetGfxDevice();
        SetGfxDevice(&device);
        const RenderMultipleMeshData batch = {items.data(), c.items, true};
        billboard->RenderMultiple(batch, channels);
        // The real device is restored before the checks. A failing ASSERT leaves the test at once,
        // and the global device would otherwise still point at the local one after its
        // destruction.
        SetGfxDevice(real);

        ASSERT_EQ(c.runs.size(), device.runs.size()) << c.items;
        int first = 0;
        for (size_t r = 0; r < c.runs.size(); ++r)
        {
            // For the second run of the large case this means 667 × 4 = 2,668 vertices, and 667 ×
            // 6 = 4,002 indices below.
            EXPECT_EQ((unsigned long)c.runs[r] * 4, device.vertices[r]);
            EXPECT_EQ((unsigned long)c.runs[r] * 6, device.indices[r]);
            ASSERT_EQ((size_t)c.runs[r] * 8, device.runs[r].size());
            // Each run starts with its first item: at its matrix's translation, with the tree's
            // scales, rotation and wind phase.
            const std::vector<float>& words = device.runs[r];
            // Of an instance's eight words, 0 to 2 are the position and 4 to 7 are the width
            // scale, height scale, rotation and wind phase. Word 3 is not checked.
            EXPECT_EQ((std::vector<float>{(float)first, 0.5f, 2.0f}),
                      std::vector<float>(words.begin(), words.begin() + 3));
            EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 0.0f, 0.0f}),
                      std::vector<float>(words.begin() + 4, words.begin() + 8));
            // Moves to the first item of the next run: 0, then 5333 in the large case.
            first += c.runs[r];
        }
        // The manager's common block once: the renderer has no block of its own.
        EXPECT_EQ(std::vector<UInt32>{GetBillboardBatchManager().GetCameraProperties().GetHash()},
                  device.blocks);
    }
}

// A camera 2 m from a tree sees its billboard level alone: the billboard draws by itself with the
// tree's scales and rotation as "_InstanceData", here turned into its colour.
TEST_F(TreeIntermediateRendererTests, ABillboardTreeDrawnAloneGetsItsTreesInstanceData)
{
    // The vertex program spreads the quad 8 units wide and high so that it covers the middle of
    // the view. The fragment program writes width and height times 0.25 and the rotation plus 0.5
    // as red, green and blue.
    Shader& shader = Produce<Shader>();
    shader.SetScript("Shader \"Instance Colour\" { SubShader { Pass { Cull Off Program \"vp\" { SubProgram { "
                     "\"!!GLSL#version 120\n"
                     "uniform vec4 _InstanceData;\n"
                     "#ifdef VERTEX\n"
                     "void main() {\n"
                     "  vec3 at = gl_Vertex.xyz + vec3((gl_MultiTexCoord0.x - 0.5) * 8.0, "
                     "gl_MultiTexCoord0.y * 8.0, 0.0);\n"
                     "  gl_Position = gl_ModelViewProjectionMatrix * vec4(at, 1.0); }\n"
                     "#endif\n"
                     "#ifdef FRAGMENT\n"
                     "void main() { gl_FragColor = vec4(_InstanceData.x * 0.25, _InstanceData.y * 0.25,"
                     " _InstanceData.z + 0.5, 1.0); }\n"
                     "#endif\n"
                     "\" } } } } }");
    ASSERT_TRUE(shader.IsSupported());
    TerrainData& data = SampleData();
    MeshRenderer& part = MeshPart(Vector3f(0, 0, 0));
    BillboardAsset& asset = NewBillboardAsset(Orvex::Material::CreateMaterial(shader, 0));
    Plant(data, LODPrefab({{&part}, {&BillboardPart(asset)}}), {Vector2f(0.5f, 0.5f)});
    // Set after planting but before the terrain is created and rendered, so the draw sees the
    // turned tree.
    data.GetTreeDatabase().GetInstances()[0].rotation = 0.25f;
    Terrain& terrain = NewTerrain(data, Vector3f(0, 0, 0));
    terrain.m_DrawHeightmap = false;
    Camera& camera = NewCamera(Vector3f(16, 1, 14));
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.Render();
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    // Four bytes a pixel in rows of 64, so pixel (32, 32) starts at byte (32 × 64 + 32) × 4 =
    // 8,320.
    const unsigned char* middle = &pixels[((size_t)32 * 64 + 32) * 4];
    // Width 1, height 2, rotation 0.25: (0.25, 0.5, 0.75).
    EXPECT_NEAR(64, middle[0], 2);
    // On a scale of 255 the three values are 63.75, 127.5 and 191.25. The tolerance of 2 allows
    // for rounding.
    EXPECT_NEAR(128, middle[1], 2);
    EXPECT_NEAR(191, middle[2], 2);
}

// One tree renderer is rendered with several layers in turn, and its nodes have to follow the
// layer of the latest call.
TEST_F(TreeIntermediateRendererTests, TreeRenderersReportTheLayerTheirTreeRendererDrawsWith)
{
    TerrainData& data = SampleData();
    MeshRenderer* part = nullptr;
    TreeRenderer renderer(Plant(data, TwoLevels(part), {Vector2f(0.5f, 0.5f)}), Vector3f(0, 0, 0));
    Camera& camera = NewCamera(Vector3f(16, 1, 10));
    // The mask has the single bit 1 << layer, so layer 9 gives 512 and layer 31 the top bit, which
    // needs an unsigned type. Layer 9 comes back at the end to show that no earlier value sticks.
    const struct
    {
        int layer;
        UInt32 mask;
    } cases[] = {{9, 512u}, {0, 1u}, {31, 0x80000000u}, {9, 512u}};
    for (const auto& c : cases)
    {
        renderer.Render(camera, {}, 100, 50, 5, 50, c.layer);
        // One tree gives two nodes, for its mesh part and its billboard.
        ASSERT_EQ(2u, renderer.GetLODTreeNodes().size());
        for (const Orvex::SceneNode& node : renderer.GetLODTreeNodes())
        {
            EXPECT_EQ(c.layer, node.layer);
            EXPECT_EQ(c.mask, RendererOf<TreeIntermediateRenderer>(node)->GetLayerMask()) << c.layer;
        }
    }
    // The queue is emptied while the local tree renderer still exists, since the camera is not
    // destroyed with it.
    camera.GetIntermediateRenderers().Clear();
}

// Three renderers share one LOD level and one tree, but differ in material: with wind, without the
// wind property, and with no material at all.
TEST_F(TreeIntermediateRendererTests, OnlyALODRendererWhoseMaterialHasWindAsksForIt)
{
    TerrainData& data = SampleData();
    SpeedTreeWindAsset& wind = Produce<SpeedTreeWindAsset>();
    MeshRenderer& windy = MeshPart(Vector3f(0, 0, 0), 2.0f, &wind);
    MeshRenderer& calm = MeshPart(Vector3f(0, 0, 0)); // "_WindQuality" absent
    MeshRenderer& bare = MeshPart(Vector3f(0, 0, 0));
    TreeDatabase& trees = Plant(data, LODPrefab({{&windy, &calm, &bare}}), {Vector2f(0.5f, 0.5f)});
    // Emptied after the kind was accepted (which takes no renderer without materials).
    bare.SetMaterialCount(0);
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    const dynamic_array<Orvex::SceneNode>& nodes = renderer.GetLODTreeNodes();
    ASSERT_EQ(3u, nodes.size());
    ASSERT_EQ(1u, renderer.GetLODTreeInstanceData().size());
    // The address matters here: a renderer that has wind must hand out this very block of its
    // tree, not an equal one.
    const MaterialPropertyBlock* block = &renderer.GetLODTreeInstanceData()[0].meshLODProperties;
    // The tick count is shared by the three and read after each update. The windy renderer raises
    // it to 1, and the other two leave it there.
    struct
    {
        bool noWind;
        const MaterialPropertyBlock* custom;
        int ticks; // after its update
    } expected[] = {{false, block, 1}, {true, nullptr, 1}, {true, nullptr, 1}};
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        LODTreeInstanceRenderer& tree = *RendererOf<LODTreeInstanceRenderer>(nodes[i]);
        EXPECT_EQ(0, tree.GetWindIndex()); // the tree has a record; the flag decides
        EXPECT_EQ(expected[i].noWind, tree.HasNoWind()) << i;
        // Runs before the checks below, which look at what the update chose as custom properties
        // and whether it asked for wind.
        tree.UpdateWind();
        EXPECT_EQ(expected[i].custom, tree.GetCustomProperties()) << i;
        EXPECT_EQ(expected[i].ticks, renderer.GetWindTickCount()) << i;
        // No zone blows: no wind data, so each stays batchable.
        EXPECT_FALSE(tree.UsesWind());
        EXPECT_TRUE(tree.AllowsBatching());
    }
    EXPECT_EQ(0, RendererOf<LODTreeInstanceRenderer>(nodes[2])->GetMaterialCount());
}

// Counterpart of the test above: the same kind of windy part, now with a zone blowing, gets wind
// data and can no longer be batched.
TEST_F(TreeIntermediateRendererTests, ALODRendererUnderADirectionalZoneDrawsItsWindAndLeavesBatching)
{
    Orvex::GameObject& owner = CreateGameObject("Wind", "Transform", "WindZone", nullptr);
    owner.QueryComponent<WindZone>()->m_WindMain = 0.5f; // directional by default
    TerrainData& data = SampleData();
    SpeedTreeWindAsset& wind = Produce<SpeedTreeWindAsset>();
    MeshRenderer& windy = MeshPart(Vector3f(0, 0, 0), 2.0f, &wind);
    TreeDatabase& trees = Plant(data, LODPrefab({{&windy}}), {Vector2f(0.5f, 0.5f)});
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    ASSERT_EQ(1u, renderer.GetLODTreeNodes().size());
    LODTreeInstanceRenderer& tree = *RendererOf<LODTreeInstanceRenderer>(renderer.GetLODTreeNodes()[0]);
    tree.UpdateWind();
    EXPECT_TRUE(tree.UsesWind());
    EXPECT_FALSE(tree.AllowsBatching());
    const MaterialPropertyBlock* block = tree.GetCustomProperties();
    // An assertion, because the block is dereferenced below. The same goes for the float lookup,
    // which gives null when the property is absent.
    ASSERT_EQ(&renderer.GetLODTreeInstanceData()[0].meshLODProperties, block);
    Glintwork::FastPropertyName enabled;
    enabled.Init("_WindEnabled");
    ASSERT_NE(nullptr, block->FindFloat(enabled));
    EXPECT_EQ(1.0f, *block->FindFloat(enabled));
    // The manager is shared by the whole process, so a count of 1 also means that no other
    // simulation is present.
    EXPECT_EQ(1u, SpeedTreeWindManager::GetInstance().GetGlobalSimulationCount());
}
} // namespace
