#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstring>
#include <xmmintrin.h>

class GfxDevice;
class IndexBuffer;
class MeshVertexFormat;
class VertexBuffer;
class VertexDeclaration;

// Primitives drawn from count vertices or indices of a topology (quads count 4 per primitive).
int CountPrimitives(GfxPrimitiveType topology, int count);

// The device's builder of immediate-mode geometry: begin a primitive, set the attributes of the
// current vertex, emit vertices, end. Vertices go straight into mapped buffer memory and are drawn
// every 768 vertices, a triangle strip carrying its last two vertices into the next chunk. One
// thread, the one that drives the device.
class DrawImmediate
{
  public:
    enum
    {
        kMaxVertices = 768,
        kQuadIndexCount = 1152, // 192 quads
    };

    // 88 bytes: position, normal, RGBA colour, four 3-component texture coordinates.
    struct ImmediateVert
    {
        Vector3f vertex;
        Vector3f normal;
        ColorRGBAf color;
        Vector3f texCoords[4];
    };

    explicit DrawImmediate(GfxDevice& device);
    ~DrawImmediate();
    DrawImmediate(const DrawImmediate&) = delete;
    DrawImmediate& operator=(const DrawImmediate&) = delete;

    // Ignored while a primitive is open.
    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    // Ignored without an open primitive. Inline: the device's immediate calls run it per vertex.
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z) { m_Current.normal = Vector3f(x, y, z); }
    void Color(float r, float g, float b, float a) { m_Current.color = ColorRGBAf(r, g, b, a); }
    // Units outside 0 to 3 are ignored.
    void TexCoord(int unit, float x, float y, float z);
    // Stored straight from registers in the pieces CopyTexCoords reads.
    void TexCoordAll(float x, float y, float z)
    {
        float* d = &m_Current.texCoords[0].x;
        _mm_storel_pi(reinterpret_cast<__m64*>(d), _mm_setr_ps(x, y, 0.0f, 0.0f));
        _mm_storeu_ps(d + 2, _mm_setr_ps(z, x, y, z));
        _mm_storeu_ps(d + 6, _mm_setr_ps(x, y, z, x));
        _mm_storel_pi(reinterpret_cast<__m64*>(d + 10), _mm_setr_ps(y, z, 0.0f, 0.0f));
    }
    void End();
    // Resets the current vertex.
    void Invalidate();
    // Forgets the device buffers without deleting them: for a device already being torn down.
    void AbandonBuffers();

    bool IsOpen() const { return m_Write != nullptr; }
    GfxPrimitiveType GetPrimitiveType() const { return m_Type; }

  private:
    // The 48 bytes of texture coordinates at byte 40 of a vertex, in pieces of 8, 16, 16 and 8
    // bytes: at the cache-line-aligned current vertex none of them crosses a line.
    static void CopyTexCoords(void* dest, const void* source)
    {
        UInt8* d = static_cast<UInt8*>(dest);
        const UInt8* s = static_cast<const UInt8*>(source);
        memcpy(d, s, 8);
        memcpy(d + 8, s + 8, 16);
        memcpy(d + 24, s + 24, 16);
        memcpy(d + 40, s + 40, 8);
    }
    // The 767th vertex of a strip and the chunk's last vertex, at the given position.
    void EndOfChunkVertex(int count, float x, float y, float z);
    void ResetCurrentVertex();
    bool OpenChunk();
    void Flush();
    VertexDeclaration* GetDeclaration();
    IndexBuffer* GetQuadIndexBuffer();

    GfxDevice& m_Device;
    ChannelAssigns m_Channels;
    ChannelAssigns m_DefaultChannels;
    MeshVertexFormat* m_VertexFormat; // owned, kMemGfxDevice
    VertexBuffer* m_VB;
    IndexBuffer* m_QuadIB;
    ImmediateVert* m_Write;
    // Cache-line aligned, and its attributes stored and read back in the same pieces: a load that
    // spans two stores, or two lines, cannot take the stored values and waits every vertex.
    alignas(64) ImmediateVert m_Current;
    ImmediateVert m_StripCarry;
    GfxPrimitiveType m_Type;
    int m_Count;
    bool m_UseDynamicVBO;
};

inline void DrawImmediate::Vertex(float x, float y, float z)
{
    ImmediateVert* const write = m_Write;
    if (write == nullptr)
        return;
    // The count stays in a register: reading it back right after storing it would stall.
    const int count = m_Count + 1;
    // The position goes from the arguments straight to the chunk; the current vertex takes it
    // only where it is read again, at a chunk's end.
    ImmediateVert& dest = write[count - 1];
    dest.vertex = Vector3f(x, y, z);
    dest.normal = m_Current.normal;
    dest.color = m_Current.color;
    CopyTexCoords(dest.texCoords, m_Current.texCoords);
    m_Count = count;
    if (count >= kMaxVertices - 1)
        EndOfChunkVertex(count, x, y, z);
}
