#pragma once

// Terrains with LOD trees: prefabs whose LOD group lists quad mesh renderers (a bark material,
// optionally with SpeedTree wind) and a billboard renderer of a one-image quad billboard asset;
// a fresh billboard batch manager and wind manager per test.

#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeIntermediateRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Tests/Runtime/Terrain/TreeImposterFixture.h"

#include <vector>

class LODTreeTest : public TreeImposterTest
{
  protected:
    void SetUp() override
    {
        TreeImposterTest::SetUp();
        DestroyBillboardBatchManager();
        InitializeSpeedTreeWindManager();
    }
    void TearDown() override
    {
        DestroySpeedTreeWindManager();
        DestroyBillboardBatchManager();
        TreeImposterTest::TearDown();
    }

    // A unit quad (x -0.5 to 0.5, y 0 to 1) at a local position with one bark material, whose
    // saved "_WindQuality" is windQuality; a tree component naming wind when it is given.
    MeshRenderer& MeshPart(const Vector3f& at, float windQuality = 0.0f, SpeedTreeWindAsset* wind = nullptr)
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f corners[4] = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                     Vector3f(0.5f, 0, 0)};
        mesh.SetVertices(corners, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go =
            wind != nullptr
                ? CreateGameObject("Part", "Transform", "MeshFilter", "MeshRenderer", "Tree", nullptr)
                : CreateGameObject("Part", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.QueryComponentTransform()->SetLocalPosition(at);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        Orvex::Material* material = Orvex::Material::CreateMaterial(*m_Bark, 0);
        if (windQuality != 0.0f)
            material->GetWritableSavedProperties().m_Floats[Name("_WindQuality")] = windQuality;
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
        if (wind != nullptr)
            go.QueryComponent<Tree>()->SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(wind));
        return renderer;
    }
    // A quad billboard of one image; without a material the batch manager cannot batch it.
    static BillboardAsset& NewBillboardAsset(Orvex::Material* material)
    {
        BillboardAsset& asset = Produce<BillboardAsset>();
        Billboard& b = asset.GetBillboardForEdit();
        b.width = 2.0f;
        b.bottom = 0.0f;
        b.height = 4.0f;
        b.imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
        b.rotated.push_back(0);
        for (int v = 0; v < 4; ++v)
            b.vertices.push_back(Vector2f((float)(v % 2), (float)(v / 2)));
        const UInt16 quad[6] = {0, 1, 2, 2, 1, 3};
        b.indices.assign(quad, quad + 6);
        b.material = PPtr<Orvex::Material>(material);
        return asset;
    }
    static BillboardRenderer& BillboardPart(BillboardAsset& asset)
    {
        Orvex::GameObject& go = CreateGameObject("Billboard", "Transform", "BillboardRenderer", nullptr);
        BillboardRenderer& renderer = *go.QueryComponent<BillboardRenderer>();
        renderer.SetBillboard(PPtr<BillboardAsset>(&asset));
        return renderer;
    }
    Orvex::Material& BillboardMaterial() { return *Orvex::Material::CreateMaterial(*m_Bark, 0); }
    // A persistent prefab whose LOD group lists these renderers per level, each level shown down
    // to half the screen height of the one before.
    static Orvex::GameObject& LODPrefab(const std::vector<std::vector<Renderer*>>& levels)
    {
        Orvex::GameObject& root = CreateGameObject("LOD Tree", "Transform", "LODGroup", nullptr);
        root.SetIsPersistent(true);
        LODGroup::LODArray lods(levels.size());
        float height = 0.6f;
        for (size_t i = 0; i < levels.size(); ++i, height *= 0.5f)
        {
            lods[i].screenRelativeHeight = height;
            for (Renderer* renderer : levels[i])
                lods[i].renderers.push_back(LODGroup::LODRenderer{PPtr<Renderer>(renderer)});
        }
        root.QueryComponent<LODGroup>()->SetLODArray(lods);
        return root;
    }
    // One kind of that prefab, its trees at these normalised positions (heights 0).
    TreeDatabase& Plant(TerrainData& data, Orvex::GameObject& prefab, const std::vector<Vector2f>& at)
    {
        TreeDatabase& trees = data.GetTreeDatabase();
        trees.SetTreePrototypes({Kind(&prefab)});
        std::vector<TreeInstance> instances(at.size());
        for (size_t i = 0; i < at.size(); ++i)
        {
            instances[i].position = Vector3f(at[i].x, 0.0f, at[i].y);
            instances[i].widthScale = 1.0f + (float)i;
            instances[i].heightScale = 2.0f;
            instances[i].rotation = 0.25f * (float)i;
        }
        trees.GetInstances() = instances;
        return trees;
    }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
    template <class T> static T* RendererOf(const Orvex::SceneNode& node)
    {
        return dynamic_cast<T*>(node.renderer);
    }
};
