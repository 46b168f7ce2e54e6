#pragma once
// The game frame's terrain: one 257 x 257 heightmap of rolling hills under the scene, drawn unlit
// as the terrain frame benchmark draws it, and the hand-made GL side as that benchmark's peer
// draws it: vertex buffers prebuilt for the patches the terrain's cull keeps and the 16 index
// buffers of the edge masks, per patch glBindBuffer, glVertexAttribPointer and glDrawElements.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Benchmarks/RenderLoops/GlslByHand.h"
#include "Benchmarks/Terrain/TerrainHandDrawing.h"

#include <GL/glew.h>

#include <cmath>
#include <string>
#include <vector>

namespace gameterrain
{
const int kResolution = 257;

using terrainhand::UnlitGlsl;

template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

using terrainhand::RegisterTerrainShaders;

// Rolling hills over 200 x 20 x 200, from 40 below the camera and 10 ahead of it.
inline TerrainData& MakeTerrainData()
{
    TerrainData& data = ProduceObject<TerrainData>();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(kResolution);
    heightmap.SetSize(Vector3f(200.0f, 20.0f, 200.0f));
    std::vector<float> heights((size_t)kResolution * kResolution);
    for (int z = 0; z < kResolution; ++z)
        for (int x = 0; x < kResolution; ++x)
            heights[(size_t)z * kResolution + x] = 0.5f +
                                                   0.25f * std::sin(x * 0.084f) * std::cos(z * 0.068f) +
                                                   0.1f * std::sin((x + 2 * z) * 0.36f);
    heightmap.SetHeights(0, 0, kResolution, kResolution, heights.data(), false);
    return data;
}

inline Orvex::GameObject& MakeTerrain(TerrainData& data)
{
    Orvex::GameObject& go = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    go.QueryComponentTransform()->SetPosition(Vector3f(-100.0f, -40.0f, 10.0f));
    static_cast<Terrain&>(go.GetComponentAtIndex(1)).SetTerrainData(PPtr<TerrainData>(&data));
    return go;
}

struct RawTerrain
{
    GLuint program = 0;
    GLuint indexBuffers[16] = {};
    GLsizei indexCounts[16] = {};
    using Patch = terrainhand::Patch;
    std::vector<Patch> patches;
    Matrix4x4f projection, view;

    RawTerrain() = default;
    RawTerrain(const RawTerrain&) = delete;
    RawTerrain& operator=(const RawTerrain&) = delete;
    ~RawTerrain()
    {
        for (const Patch& patch : patches)
            glDeleteBuffers(1, &patch.vertexBuffer);
        glDeleteBuffers(16, indexBuffers);
        glDeleteProgram(program);
    }
};

// The patches the terrain's cull keeps for the camera, each one's vertices as the terrain fills them.
inline RawTerrain* PrepareRawTerrain(Camera& camera, Terrain& terrain)
{
    RenderManager& renders = GetRenderManager();
    const int previous = renders.GetCurrentCameraID();
    renders.SetCurrentCameraID(camera.GetInstanceID());
    GetITerrainManager()->CullAllTerrains((int)camera.GetCullingMask());
    TerrainRenderer* renderer = terrain.GetTerrainRendererDontCreate();
    RawTerrain* raw = new RawTerrain;
    raw->program = CompileGlslByHand(UnlitGlsl());
    raw->projection = camera.GetProjectionMatrix();
    // The patches' vertices are in the terrain's space.
    raw->view = camera.GetWorldToCameraMatrix() *
                terrain.GetGameObject().QueryComponentTransform()->GetLocalToWorldMatrix();
    if (renderer != nullptr)
    {
        Heightmap& heightmap = terrain.GetTerrainData()->GetHeightmap();
        Plane planes[6];
        ExtractProjectionPlanes(raw->projection * camera.GetWorldToCameraMatrix(), planes);
        std::vector<unsigned char> vertices;
        dynamic_array<QuadTreeNode>& nodes = renderer->GetNodes();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const QuadTreeNode& node = nodes[i];
            if (node.visibility != kNodeVisible || !IntersectAABBFrustumFull(node.worldBounds, planes))
                continue;
            raw->patches.push_back(
                {terrainhand::MakePatchVertexBuffer(heightmap, node, renderer, vertices), node.edgeMask & 15});
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    renders.SetCurrentCameraID(previous);
    terrainhand::MakeEdgeMaskIndexBuffers(raw->indexBuffers, raw->indexCounts);
    return raw;
}

// Into the bound target over the scene's depth.
inline void DrawRawTerrain(const RawTerrain& raw)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glUseProgram(raw.program);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixf(raw.projection.GetPtr());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(raw.view.GetPtr());
    glEnableVertexAttribArray(0);
    terrainhand::DrawPatches(raw.patches, raw.indexBuffers, raw.indexCounts);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
} // namespace gameterrain
