/*
 * Provides a fixture in which a mesh tree and its imposter can be told apart by colour, green
 * against red. SetUp registers the red shader under the name that the Bark script gives as its
 * dependency. SquarePrefab then puts a new Bark material on a square mesh, and Kind wraps the
 * prefab as a prototype for the tree database. SetUp has to run before SquarePrefab, which
 * dereferences m_Bark.
 */
#pragma once

// Terrains with mesh trees: a persistent prefab of a unit square (x -0.5 to 0.5, y 0 to 1) whose
// material draws in one colour and whose "BillboardShader" draws the imposter red.

#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Tests/Runtime/Terrain/TerrainGLFixture.h"

class TreeImposterTest : public TerrainGLTest
{
  protected:
    void SetUp() override
    {
        TerrainGLTest::SetUp();
        Shader& imposter = Produce<Shader>();
        imposter.SetScript("Shader \"Tree Imposter\" { SubShader { Pass { Cull Off Color (1,0,0,1) } } }");
        m_Mapper->AddBuiltinShader("Tree Imposter", PPtr<Shader>(&imposter));
        m_Bark = &Produce<Shader>();
        // Culling is off in both shaders, so the flat square shows from either side.
        m_Bark->SetScript("Shader \"Bark\" { SubShader { Pass { Cull Off Color (0,1,0,1) } } Dependency "
                          "\"BillboardShader\" = \"Tree Imposter\" }");
    }
    Orvex::GameObject& SquarePrefab()
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f corners[4] = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0),
                                     Vector3f(0.5f, 0, 0)};
        mesh.SetVertices(corners, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go =
            CreateGameObject("Square Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(Orvex::Material::CreateMaterial(*m_Bark, 0)), 0);
        // The tree database refuses prefabs that are not persistent.
        go.SetIsPersistent(true);
        return go;
    }
    static TreePrototype Kind(Orvex::GameObject* prefab)
    {
        TreePrototype prototype;
        prototype.prefab = PPtr<Orvex::GameObject>(prefab);
        return prototype;
    }

    Shader* m_Bark = nullptr;
};
