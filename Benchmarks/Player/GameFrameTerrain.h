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

#include <GL/glew.h>

#include <cmath>
#include <string>
#include <vector>

namespace gameterrain
{
const int kResolution = 257;

inline const char* UnlitGlsl()
{
    return "#version 120\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(0.4, 0.6, 0.3, 1.0); }\n"
           "#endif\n";
}

template <class T> T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

// The terrain's shaders by the names it asks for, one object each; false when one does not parse.
inline bool RegisterTerrainShaders(ScriptMapper& mapper)
{
    for (const char* name : {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
                             "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Diffuse"})
    {
        Shader& shader = ProduceObject<Shader>();
        if (!shader.SetScript(
                std::string("Shader \"Bench/Terrain\" { SubShader { Pass { Program \"vp\" { SubProgram { "
                            "\"!!GLSL") +
                UnlitGlsl() + "\" } } } } }"))
            return false;
        mapper.AddBuiltinShader(name, PPtr<Shader>(&shader));
    }
    return true;
}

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
    struct Patch
    {
        GLuint vertexBuffer;
        int mask;
    };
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
        std::vector<unsigned char> vertices(289 * 32);
        dynamic_array<QuadTreeNode>& nodes = renderer->GetNodes();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const QuadTreeNode& node = nodes[i];
            if (node.visibility != kNodeVisible || !IntersectAABBFrustumFull(node.worldBounds, planes))
                continue;
            heightmap.FillPatchVertices(reinterpret_cast<Vector3f*>(vertices.data()), 32,
                                        reinterpret_cast<Vector3f*>(vertices.data() + 12), 32,
                                        reinterpret_cast<Vector2f*>(vertices.data() + 24), 32, node.x, node.z,
                                        node.level, renderer);
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)vertices.size(), vertices.data(), GL_STATIC_DRAW);
            raw->patches.push_back({buffer, node.edgeMask & 15});
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    renders.SetCurrentCameraID(previous);
    for (int mask = 0; mask < 16; ++mask)
    {
        unsigned count = 0;
        const UInt16* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, count);
        std::vector<UInt16> list;
        Destripify(strip, (int)count, list);
        glGenBuffers(1, &raw->indexBuffers[mask]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw->indexBuffers[mask]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(list.size() * sizeof(UInt16)), list.data(),
                     GL_STATIC_DRAW);
        raw->indexCounts[mask] = (GLsizei)list.size();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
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
    for (const RawTerrain::Patch& patch : raw.patches)
    {
        glBindBuffer(GL_ARRAY_BUFFER, patch.vertexBuffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (const void*)0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.indexBuffers[patch.mask]);
        glDrawElements(GL_TRIANGLES, raw.indexCounts[patch.mask], GL_UNSIGNED_SHORT, (const void*)0);
    }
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
