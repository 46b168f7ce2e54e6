#pragma once
// The canvas benchmarks' quads and hand-written batch: one quad per element on a grid over the
// screen, and the same quads transformed by the canvas's matrix and coloured in a plain loop into
// one buffer, one glBufferData and one glDrawElements with one program.
#include "Benchmarks/UI/UIBenchmarkSupport.h"
#include "Runtime/TextRendering/UIVertex.h"

#include <GL/glew.h>

#include <vector>

namespace canvashand
{
// One quad per element on a grid over a width x height screen, a pixel apart, relative to the
// canvas centre.
inline std::vector<UI::UIVertex> GridQuad(int index, int count, int width, int height)
{
    const int columns = count <= 1000 ? 40 : 125;
    const int rows = (count + columns - 1) / columns;
    const float w = (float)width / columns, h = (float)height / rows;
    const float x0 = (index % columns) * w - width * 0.5f, y0 = (index / columns) * h - height * 0.5f;
    const float x1 = x0 + w - 1.0f, y1 = y0 + h - 1.0f;
    std::vector<UI::UIVertex> quad(4);
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
    for (int i = 0; i < 4; ++i)
    {
        quad[i] = UI::UIVertex();
        quad[i].position = Vector3f(xs[i], ys[i], 0.0f);
        quad[i].color = ColorRGBA32(255, 255, 255, 255);
        quad[i].uv0 = Vector2f(i < 2 ? 0.0f : 1.0f, (i == 1 || i == 2) ? 1.0f : 0.0f);
    }
    return quad;
}

// The peer's program (positions through the projection, texture times colour), buffers and
// texture.
struct HandBatch
{
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0, peerTexture = 0;
    std::vector<UI::UIVertex> batch;
    std::vector<UInt16> indices;
};

inline void MakeHandBatch(HandBatch& f)
{
    f.program = UIBenchmark::LinkPeerTextureProgram();
    glGenBuffers(1, &f.vertexBuffer);
    glGenBuffers(1, &f.indexBuffer);
    f.peerTexture = UIBenchmark::MakePeerGreenTexture();
}

// The quads transformed by translate and coloured into one buffer, one upload, one draw with the
// peer program begun; the caller ends the draw.
inline void DrawHandBatch(HandBatch& f, const std::vector<std::vector<UI::UIVertex>>& quads,
                          const Matrix4x4f& translate, const Matrix4x4f& projection)
{
    const size_t count = quads.size();
    const ColorRGBAf colour(1.0f, 1.0f, 1.0f, 1.0f);
    f.batch.resize(count * 4);
    f.indices.resize(count * 6);
    UI::UIVertex* out = f.batch.data();
    for (size_t q = 0; q < count; ++q)
        for (int v = 0; v < 4; ++v, ++out)
        {
            const UI::UIVertex& in = quads[q][(size_t)v];
            *out = in;
            out->position = translate.MultiplyPoint3(in.position);
            // The renderer's colour (white) times the vertex's, as bytes.
            out->color = ColorRGBA32((UInt8)(in.color.r / 255.0f * colour.r * 255.0f + 0.5f),
                                     (UInt8)(in.color.g / 255.0f * colour.g * 255.0f + 0.5f),
                                     (UInt8)(in.color.b / 255.0f * colour.b * 255.0f + 0.5f),
                                     (UInt8)(in.color.a / 255.0f * colour.a * 255.0f + 0.5f));
        }
    for (size_t q = 0; q < count; ++q)
    {
        const UInt16 b = (UInt16)(q * 4);
        UInt16* w = &f.indices[q * 6];
        w[0] = b;
        w[1] = (UInt16)(b + 1);
        w[2] = (UInt16)(b + 2);
        w[3] = (UInt16)(b + 2);
        w[4] = (UInt16)(b + 3);
        w[5] = b;
    }
    UIBenchmark::BeginPeerDraw(f.program, projection.GetPtr(), f.peerTexture);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(f.batch.size() * sizeof(UI::UIVertex)), f.batch.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(f.indices.size() * 2), f.indices.data(),
                 GL_STREAM_DRAW);
    UIBenchmark::DrawPeerTriangles(sizeof(UI::UIVertex), 24, 28, f.indices.size());
}
} // namespace canvashand
