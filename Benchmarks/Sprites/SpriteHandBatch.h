#pragma once
// The sprite benchmarks' hand-written batches: each sprite's vertices moved by its instance's
// matrix and coloured in a plain loop into 2048-index chunks, one glBufferSubData and one
// glDrawElements a chunk with one program.
#include "Benchmarks/UI/UIBenchmarkSupport.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"

#include <GL/glew.h>

#include <cstddef>
#include <vector>

namespace spritehand
{
const size_t kChunkIndices = 2048;

// What the peer uploads per vertex.
struct HandVertex
{
    Vector3f position;
    ColorRGBA32 colour;
    Vector2f uv;
};

struct HandBatch
{
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0, peerTexture = 0;
    std::vector<HandVertex> chunk;
    std::vector<UInt16> chunkIndices;
};

inline void MakeHandBatch(HandBatch& f)
{
    f.program = UIBenchmark::LinkPeerTextureProgram();
    glGenBuffers(1, &f.vertexBuffer);
    glGenBuffers(1, &f.indexBuffer);
    // Room for the fullest chunk, reused with glBufferSubData.
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(kChunkIndices * sizeof(HandVertex)), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(kChunkIndices * 2), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    f.peerTexture = UIBenchmark::MakePeerGreenTexture();
}

// The sprite's vertices moved by each instance's matrix and coloured, in 2048-index chunks, drawn
// with the peer program begun; the caller ends the draw.
inline void DrawHandBatch(HandBatch& f, const Sprite& sprite, const std::vector<BatchInstanceData>& instances,
                          const Matrix4x4f& projection)
{
    const SpriteRenderData& data = sprite.GetRenderData();
    const size_t vertexCount = data.vertices.size(), indexCount = data.indices.size();
    const size_t perChunk = kChunkIndices / indexCount;
    const auto draw = [&](size_t sprites)
    {
        glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)(sprites * vertexCount * sizeof(HandVertex)),
                        f.chunk.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)(sprites * indexCount * 2),
                        f.chunkIndices.data());
        UIBenchmark::DrawPeerTriangles(sizeof(HandVertex), offsetof(HandVertex, colour),
                                       offsetof(HandVertex, uv), sprites * indexCount);
    };
    UIBenchmark::BeginPeerDraw(f.program, projection.GetPtr(), f.peerTexture);
    f.chunk.resize(perChunk * vertexCount);
    f.chunkIndices.resize(perChunk * indexCount);
    size_t inChunk = 0;
    for (const BatchInstanceData& instance : instances)
    {
        const SpriteRenderer& renderer = *static_cast<const SpriteRenderer*>(instance.renderer);
        const ColorRGBA32 colour = SpriteRenderer::GetDeviceColor(renderer.GetColor());
        HandVertex* out = &f.chunk[inChunk * vertexCount];
        for (size_t v = 0; v < vertexCount; ++v)
        {
            out[v].position = instance.xform.MultiplyPoint3(data.vertices[v].pos);
            out[v].colour = colour;
            out[v].uv = data.vertices[v].uv;
        }
        UInt16* indices = &f.chunkIndices[inChunk * indexCount];
        for (size_t k = 0; k < indexCount; ++k)
            indices[k] = (UInt16)(inChunk * vertexCount + data.indices[k]);
        if (++inChunk == perChunk)
        {
            draw(inChunk);
            inChunk = 0;
        }
    }
    if (inChunk > 0)
        draw(inChunk);
}
} // namespace spritehand
