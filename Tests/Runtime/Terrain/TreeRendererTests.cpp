// The tree renderer: its distances and fade, what one render queues for its camera, the tree
// lights, and a terrain whose trees are all unusable.
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeIntermediateRenderer.h"
#include "Tests/Runtime/Terrain/TreeImposterFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class TreeRendererTests : public TreeImposterTest
{
  protected:
    static Vector4f Global(const char* name)
    {
        Glintwork::FastPropertyName property;
        property.Init(name);
        const auto& vectors = Glintwork::g_SharedPassContext->m_Properties.GetVectorMap();
        const auto found = vectors.find(property);
        return found != vectors.end() ? found->second : Vector4f(-1, -1, -1, -1);
    }
    // One square kind; a tree at the centre (16, 16) and 500 in a line from z 28.8 to 32 behind
    // it: two leaves, split across z.
    TreeDatabase& Forest(TerrainData& data)
    {
        TreeDatabase& trees = data.GetTreeDatabase();
        trees.SetTreePrototypes({Kind(&SquarePrefab())});
        std::vector<TreeInstance> instances(501);
        instances[0].position = Vector3f(0.5f, 0, 0.5f);
        for (int i = 1; i <= 500; ++i)
            instances[(size_t)i].position = Vector3f(0.5f, 0, 0.9f + 0.1f * (float)i / 500.0f);
        for (TreeInstance& tree : instances)
        {
            tree.color = ColorRGBA32(255, 255, 255, 255);
            tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
        }
        trees.GetInstances() = instances;
        return trees;
    }
};

TEST_F(TreeRendererTests, DistancesFadeMeshTreesIntoBillboards)
{
    TerrainData& data = SampleData();
    TreeRenderer renderer(Forest(data), Vector3f(0, 0, 0));
    struct Case
    {
        float tree, billboard, fade;        // as the terrain passes them
        float sqrTree, fadeLength, sqrMesh; // what the renderer keeps
    } cases[] = {
        {5000, 50, 5, 5000.0f * 5000.0f, 5, 55 * 55},
        {5000, 50, -1, 5000.0f * 5000.0f, 0, 50 * 50}, // no cross-fade
        {40, 50, 5, 40 * 40, 0, 40 * 40},              // billboards start beyond the trees: none
        {52, 50, 5, 52 * 52, 2, 52 * 52},              // the fade ends with the trees
    };
    for (const Case& c : cases)
    {
        renderer.ComputeDistances(c.tree, c.billboard, c.fade);
        EXPECT_EQ(c.fadeLength, renderer.GetCrossFadeLength());
        EXPECT_EQ(c.sqrMesh, renderer.GetSqrMeshTreeDistance());
    }
    renderer.ComputeDistances(5000, 50, 5);
    EXPECT_EQ(1.0f, renderer.FadeValue(30));
    EXPECT_EQ(1.0f, renderer.FadeValue(50));
    EXPECT_FLOAT_EQ(0.5f, renderer.FadeValue(52.5f));
    EXPECT_EQ(0.0f, renderer.FadeValue(55));
    renderer.ComputeDistances(5000, 50, -1);
    EXPECT_EQ(1.0f, renderer.FadeValue(54));
}

TEST_F(TreeRendererTests, ARenderQueuesMeshTreesBatchesAndTheTreeLights)
{
    TerrainData& data = SampleData();
    TreeRenderer renderer(Forest(data), Vector3f(0, 0, 0));
    ASSERT_NE(nullptr, renderer.GetBillboardMaterial());
    ASSERT_NE(nullptr, renderer.GetImposterRenderTexture());
    // Over the centre tree, looking along +z at the far leaf 12.3 m away.
    Camera& camera = NewCamera(Vector3f(16, 1, 16));
    Orvex::GameObject& lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    lightObject.QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(90, 0, 0));
    Light& light = *lightObject.QueryComponent<Light>();
    light.SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    light.SetIntensity(0.5f);
    for (const char* slot :
         {"_TerrainTreeLightColors1", "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"})
    {
        Glintwork::FastPropertyName property;
        property.Init(slot);
        Glintwork::g_SharedPassContext->m_Properties.SetVector(property, Vector4f(9, 9, 9, 9));
    }
    std::vector<Light*> lights{&light};
    // Mesh trees within 10 + 2 m, so the far row is one batch of billboards.
    renderer.Render(camera, lights, 100, 10, 2, 50, 0);

    EXPECT_EQ(std::vector<UInt32>{0}, std::vector<UInt32>(renderer.GetVisibleMeshTrees().begin(),
                                                          renderer.GetVisibleMeshTrees().end()));
    ASSERT_EQ(1u, renderer.GetRenderedBatches().size());
    // The batch is queued for the camera; the mesh tree is a scene node for its culling, drawn with
    // the kind's material copy and this frame's values, casting shadows only when fully faded in.
    EXPECT_EQ(1, camera.GetIntermediateRenderers().GetRendererCount());
    dynamic_array<Orvex::SceneNode, 16> nodes(kMemTempAlloc);
    dynamic_array<AABB, 16> bounds(kMemTempAlloc);
    renderer.CollectTreeRenderers(nodes, bounds);
    ASSERT_EQ(1u, nodes.size());
    ASSERT_EQ(1u, bounds.size());
    const LegacyTreeInstanceRenderer& tree = *static_cast<LegacyTreeInstanceRenderer*>(nodes[0].renderer);
    EXPECT_EQ(0, tree.GetInstanceIndex());
    ASSERT_EQ(1, tree.GetMaterialCount());
    EXPECT_EQ(data.GetTreeDatabase().GetPrototypes()[0].materials[0], (Orvex::Material*)tree.GetMaterial(0));
    EXPECT_NE(nullptr, tree.GetCustomProperties());
    EXPECT_EQ(1u, tree.GetLayerMask());
    // The square (x -0.5 to 0.5, y 0 to 1) at (16, 0, 16).
    EXPECT_EQ(Vector3f(16, 0.5f, 16), bounds[0].GetCenter());
    EXPECT_EQ(1, renderer.GetImposterRenderTexture()->GetRenderCount());

    const Vector4f colour = Global("_TerrainTreeLightColors0");
    EXPECT_FLOAT_EQ(0.5f, colour.x);
    EXPECT_FLOAT_EQ(0.25f, colour.y);
    EXPECT_FLOAT_EQ(0.125f, colour.z);
    // Towards the light: pitched 90 degrees it shines straight down.
    const Vector4f direction = Global("_TerrainTreeLightDirections0");
    EXPECT_NEAR(1.0f, direction.y, 1e-5f);
    EXPECT_EQ(0.0f, direction.w);
    for (const char* slot :
         {"_TerrainTreeLightColors1", "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"})
        EXPECT_EQ(Vector4f(0, 0, 0, 0), Global(slot)) << slot;
    // A second frame reuses the batch and does not render the atlas again.
    Mesh* batch = renderer.GetRenderedBatches()[0]->batchMeshes[0];
    renderer.Render(camera, lights, 100, 10, 2, 50, 0);
    EXPECT_EQ(batch, renderer.GetRenderedBatches()[0]->batchMeshes[0]);
    EXPECT_EQ(1, renderer.GetImposterRenderTexture()->GetRenderCount());
}

TEST_F(TreeRendererTests, ATerrainWhoseTreesAreAllUnusableDrawsNothing)
{
    TerrainData& data = SampleData();
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.SetTreePrototypes({Kind(nullptr), Kind(nullptr)});
    trees.GetInstances().resize(3);
    TreeRenderer renderer(trees, Vector3f(0, 0, 0));
    EXPECT_EQ(nullptr, renderer.GetDatabase());
    EXPECT_EQ(nullptr, renderer.GetSpatialTree());
    Camera& camera = NewCamera(Vector3f(16, 1, 16));
    renderer.Render(camera, {}, 100, 10, 2, 50, 0);
    EXPECT_EQ(0, camera.GetIntermediateRenderers().GetRendererCount());
    EXPECT_EQ(nullptr, renderer.GetImposterRenderTexture());
}

TEST_F(TreeRendererTests, TheTerrainsCullQueuesItsTreesForTheCamera)
{
    TerrainData& data = SampleData();
    Forest(data);
    Terrain& terrain = NewTerrain(data, Vector3f(0, 0, 0));
    terrain.m_TreeBillboardDistance = 10;
    terrain.m_TreeCrossFadeLength = 2;
    terrain.m_DrawHeightmap = false;
    Camera& camera = NewCamera(Vector3f(16, 1, 16));
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    Manager().CullAllTerrains((int)camera.GetCullingMask());
    EXPECT_EQ(1, camera.GetIntermediateRenderers().GetRendererCount());
    dynamic_array<Orvex::SceneNode, 16> nodes(kMemTempAlloc);
    dynamic_array<AABB, 16> bounds(kMemTempAlloc);
    Manager().CollectTreeRenderers(nodes, bounds);
    EXPECT_EQ(1u, nodes.size());
    camera.GetIntermediateRenderers().Clear();
    // Adding a tree reaches every camera's renderer: a billboard in the far row's leaf.
    TreeInstance tree = data.GetTreeDatabase().GetInstances()[5];
    tree.position.x += 0.001f;
    terrain.AddTreeInstance(tree);
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    TreeBinaryTree* far = terrain.GetRenderers()[0].treeRenderer->GetSpatialTree()->front.get();
    ASSERT_NE(nullptr, far);
    EXPECT_EQ(501u, far->instances.size());
}
// 2,000 squares on a 40 × 50 grid, seen from the south edge 2 m up, tilted down 15 degrees: the
// near ones are mesh trees (green), those past 10 m billboards textured from the atlas (red, the
// imposter colour); nothing else draws (no heightmap, black sky).
TEST_F(TreeRendererTests, AForestDrawsMeshTreesNearAndImposterBillboardsFar)
{
    Shader& billboard = Produce<Shader>();
    billboard.SetScript("Shader \"Hidden/TerrainEngine/BillboardTree\" {\n"
                        "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                        "  SubShader { Pass { Cull Off Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
                        "varying vec2 uv;\n"
                        "#ifdef VERTEX\n"
                        "uniform vec4 _TreeBillboardCameraRight;\n"
                        "uniform vec4 _TreeBillboardCameraUp;\n"
                        "void main() {\n"
                        "  vec3 at = gl_Vertex.xyz + _TreeBillboardCameraRight.xyz * gl_MultiTexCoord1.x"
                        " + _TreeBillboardCameraUp.xyz * gl_MultiTexCoord1.y;\n"
                        "  gl_Position = gl_ModelViewProjectionMatrix * vec4(at, 1.0);\n"
                        "  uv = vec2(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0); }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "uniform sampler2D _MainTex;\n"
                        "void main() { vec4 c = texture2D(_MainTex, uv); if (c.a < 0.5) discard;"
                        " gl_FragColor = vec4(c.rgb, 1.0); }\n"
                        "#endif\n"
                        "\" } } } }\n"
                        "}\n");
    m_Mapper->AddBuiltinShader("Hidden/TerrainEngine/BillboardTree", PPtr<Shader>(&billboard));
    TerrainData& data = SampleData();
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.SetTreePrototypes({Kind(&SquarePrefab())});
    std::vector<TreeInstance> forest;
    for (int z = 0; z < 50; ++z)
        for (int x = 0; x < 40; ++x)
        {
            TreeInstance tree;
            tree.position = Vector3f((x + 0.5f) / 40.0f, 0, (z + 0.5f) / 50.0f);
            tree.color = ColorRGBA32(255, 255, 255, 255);
            tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
            forest.push_back(tree);
        }
    trees.GetInstances() = forest;
    Terrain& terrain = NewTerrain(data, Vector3f(0, 0, 0));
    terrain.m_DrawHeightmap = false;
    terrain.m_TreeBillboardDistance = 10;
    terrain.m_TreeCrossFadeLength = 0;
    Camera& camera = NewCamera(Vector3f(16, 2, -1));
    camera.GetGameObject().QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(15, 0, 0));
    camera.SetFov(60.0f);
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera.Render();
    const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
    int green = 0, red = 0, other = 0, black = 0;
    int lowestRed = 64, highestGreen = -1; // rows from the bottom
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::vector<int> p = Pixel(read, x, y);
            if (p == std::vector<int>{0, 255, 0})
            {
                ++green;
                highestGreen = std::max(highestGreen, 63 - y);
            }
            else if (p[0] > 200 && p[1] < 60 && p[2] < 60)
            {
                ++red;
                lowestRed = std::min(lowestRed, 63 - y);
            }
            else if (p == std::vector<int>{0, 0, 0})
                ++black;
            else
                ++other;
        }
    // Near trees fill the bottom 40 rows, far ones the band above them (no billboard below a mesh
    // tree); the sky stays black. This run: 2588 green, 292 red, 1216 black.
    EXPECT_GT(green, 2000);
    EXPECT_GT(red, 200);
    EXPECT_GT(black, 1000);
    EXPECT_EQ(0, other);
    EXPECT_GE(lowestRed, highestGreen - 1);
    EXPECT_GT(Pixel(read, 32, 63)[1], 200); // the bottom row: a mesh tree
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    const TreeRenderer& renderer = *terrain.GetRenderers()[0].treeRenderer;
    EXPECT_GT(renderer.GetRenderedBatches().size(), 0u);
    EXPECT_GT(renderer.GetVisibleMeshTrees().size(), 0u);
    EXPECT_LT(renderer.GetVisibleMeshTrees().size(), 2000u);
}
} // namespace
