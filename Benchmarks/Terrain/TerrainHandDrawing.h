#pragma once
// The terrain benchmarks' hand-made GL side, shared by the terrain frame and the game frame: the
// unlit program, the terrain's shaders registered by the names it asks for, one prebuilt vertex
// buffer a patch as the terrain fills it, the 16 edge masks' index buffers, and the per-patch draw.
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace terrainhand
{
struct Patch
{
    GLuint vertexBuffer;
    int mask;
};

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

// One shader object per name (the registry keeps one name per shader); false when one does not parse.
inline bool RegisterTerrainShaders(ScriptMapper& mapper)
{
    for (const char* name :
         {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Diffuse"})
    {
        Shader& shader = *static_cast<Shader*>(
            Object::Produce(Shader::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        if (!shader.SetScript(std::string("Shader \"Bench/Terrain\" { SubShader { Pass { Program \"vp\" { SubProgram { "
                                          "\"!!GLSL") +
                              UnlitGlsl() + "\" } } } } }"))
            return false;
        mapper.AddBuiltinShader(name, PPtr<Shader>(&shader));
    }
    return true;
}

// A patch's vertices as the terrain fills them (position, normal, uv in 32 bytes), in a buffer of its own.
inline GLuint MakePatchVertexBuffer(Heightmap& heightmap, const QuadTreeNode& node, TerrainRenderer* renderer,
                                    std::vector<unsigned char>& scratch)
{
    scratch.resize(289 * 32);
    heightmap.FillPatchVertices(reinterpret_cast<Vector3f*>(scratch.data()), 32,
                                reinterpret_cast<Vector3f*>(scratch.data() + 12), 32,
                                reinterpret_cast<Vector2f*>(scratch.data() + 24), 32, node.x, node.z, node.level,
                                renderer);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)scratch.size(), scratch.data(), GL_STATIC_DRAW);
    return buffer;
}

// The 16 edge masks' strips as triangle lists.
inline void MakeEdgeMaskIndexBuffers(GLuint buffers[16], GLsizei counts[16])
{
    for (int mask = 0; mask < 16; ++mask)
    {
        unsigned count = 0;
        const UInt16* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, count);
        std::vector<UInt16> list;
        Destripify(strip, (int)count, list);
        glGenBuffers(1, &buffers[mask]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[mask]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(list.size() * sizeof(UInt16)), list.data(), GL_STATIC_DRAW);
        counts[mask] = (GLsizei)list.size();
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Per patch glBindBuffer, glVertexAttribPointer and glDrawElements, with attribute 0 enabled.
inline void DrawPatches(const std::vector<Patch>& patches, const GLuint indexBuffers[16], const GLsizei indexCounts[16])
{
    for (const Patch& patch : patches)
    {
        glBindBuffer(GL_ARRAY_BUFFER, patch.vertexBuffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, (const void*)0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[patch.mask]);
        glDrawElements(GL_TRIANGLES, indexCounts[patch.mask], GL_UNSIGNED_SHORT, (const void*)0);
    }
}
} // namespace terrainhand
