/*
 * Turns per-vertex calls into buffered draws. Begin opens a chunk of mapped memory and resets the
 * current vertex, emitted vertices are written there, and Flush unmaps and draws them when the
 * chunk is full or at End. The memory comes from the device's dynamic VBO or from a vertex buffer
 * owned here, a choice fixed at construction. A non-null m_Write marks an open primitive, so after
 * a failed mapping vertices are dropped until a Begin succeeds.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>
#include <cstring>

namespace
{
const unsigned kStride = sizeof(DrawImmediate::ImmediateVert);
static_assert(sizeof(DrawImmediate::ImmediateVert) == 88, "an immediate vertex is 88 bytes");

// One stream of 88-byte vertices: position, normal, colour, four texture coordinates.
VertexChannelsInfo MakeImmediateLayout()
{
    VertexChannelsInfo info;
    memset(&info, 0, sizeof(info));
    // Each offset is the one before plus its floats at 4 bytes each: colour starts at 24 and takes
    // 16 bytes, so texture coordinates start at 40, and the last set ends at 76 + 12 = 88, the
    // stride. A change to ImmediateVert must be repeated here.
    const struct
    {
        ShaderChannel channel;
        UInt8 offset, dimension;
    } layout[] = {{kShaderChannelVertex, 0, 3},     {kShaderChannelNormal, 12, 3},
                  {kShaderChannelColor, 24, 4},     {kShaderChannelTexCoord0, 40, 3},
                  {kShaderChannelTexCoord1, 52, 3}, {kShaderChannelTexCoord2, 64, 3},
                  {kShaderChannelTexCoord3, 76, 3}};
    for (const auto& entry : layout)
    {
        ChannelInfo& channel = info.channels[entry.channel];
        channel.stream = 0;
        channel.offset = entry.offset;
        channel.format = kChannelFormatFloat;
        channel.dimension = entry.dimension;
    }
    return info;
}
} // namespace

// Vertices that complete no primitive are not counted: 10 quad vertices give 10 / 4 = 2. A
// triangle strip of 7 gives 5, and the guards keep short strips at 0 instead of a negative count.
int CountPrimitives(GfxPrimitiveType topology, int count)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        return count > 2 ? count - 2 : 0;
    case kPrimitiveQuads:
        return count / 4;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count > 1 ? count - 1 : 0;
    case kPrimitivePoints:
        return count;
    }
    return 0;
}

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device)
    , m_VertexFormat(ORVEX_NEW(MeshVertexFormat, kMemGfxDevice)(1, MakeImmediateLayout(), false))
    , m_VB(nullptr)
    , m_QuadIB(nullptr)
    , m_Write(nullptr)
    , m_Type(kPrimitiveTriangles)
    , m_Count(0)
    , m_UseDynamicVBO(gGraphicsCaps.immediateModeFlag)
{
    static_assert(offsetof(ImmediateVert, texCoords) == 40, "texture coordinates follow the colour");
    m_DefaultChannels.Bind(kShaderChannelVertex, 0);
    m_DefaultChannels.Bind(kShaderChannelColor, 1);
    m_DefaultChannels.Bind(kShaderChannelNormal, 2);
    for (int unit = 0; unit < 4; ++unit)
        m_DefaultChannels.Bind((ShaderChannel)(kShaderChannelTexCoord0 + unit), 4 + unit);
    // The strip carry copies the current vertex, so the reset comes first.
    ResetCurrentVertex();
    m_StripCarry = m_Current;
}

DrawImmediate::~DrawImmediate()
{
    ORVEX_DELETE(m_VertexFormat, kMemGfxDevice);
    if (m_VB != nullptr)
        m_Device.DeleteVertexBuffer(m_VB);
    if (m_QuadIB != nullptr)
        m_Device.DeleteIndexBuffer(m_QuadIB);
}

// With the pointers null the destructor deletes no device buffer, and with m_Write null an open
// primitive ends undrawn.
void DrawImmediate::AbandonBuffers()
{
    m_VB = nullptr;
    m_QuadIB = nullptr;
    m_Write = nullptr;
}

// The defaults are zeros and opaque white. Begin finishes with this reset, so attributes set
// before it are lost.
void DrawImmediate::ResetCurrentVertex()
{
    memset(static_cast<void*>(&m_Current), 0, sizeof(m_Current));
    m_Current.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

// Asks for a full chunk, 768 x 88 = 67584 bytes, since the final vertex count is not known yet. On
// failure m_Write is null, and Vertex and End then do nothing.
bool DrawImmediate::OpenChunk()
{
    void* write = nullptr;
    if (m_UseDynamicVBO)
    {
        void* unusedIndices = nullptr;
        if (!m_Device.GetDynamicVBO().GetChunk(kStride, kMaxVertices, 0, m_Type, &write, &unusedIndices))
            write = nullptr;
    }
    else if (m_VB != nullptr)
        write = m_Device.BeginWriteVertices(m_VB, 0, (unsigned long)kStride * kMaxVertices);
    m_Write = static_cast<ImmediateVert*>(write);
    m_Count = 0;
    return m_Write != nullptr;
}

void DrawImmediate::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (m_Write != nullptr)
        return;
    // The own buffer is made by the first Begin that needs it; if creation fails, the next Begin
    // tries again.
    if (!m_UseDynamicVBO && m_VB == nullptr)
    {
        m_VB = m_Device.CreateVertexBuffer();
        if (m_VB != nullptr)
            m_Device.UpdateVertexBuffer(m_VB, kGfxBufferModeDynamic, kGfxBufferLabelInternal,
                                        (unsigned long)kStride * kMaxVertices, nullptr, 0);
    }
    m_Channels = channels != nullptr ? *channels : m_DefaultChannels;
    // Set before OpenChunk, which passes the type to the dynamic VBO.
    m_Type = type;
    OpenChunk();
    ResetCurrentVertex();
}

void DrawImmediate::EndOfChunkVertex(int count, float x, float y, float z)
{
    // Vertex writes the position only to the chunk, so it is stored here before m_Current is
    // copied as a whole.
    m_Current.vertex = Vector3f(x, y, z);
    if (count < kMaxVertices)
    {
        if (m_Type == kPrimitiveTriangleStrip)
            m_StripCarry = m_Current;
        return;
    }
    // 768 divides by 2, 3 and 4, so separate lines, triangles and quads are whole at the break. A
    // full strip chunk draws 766 triangles; as that is even, the next chunk starts with the same
    // winding, which an odd chunk size would flip.
    Flush();
    if (!OpenChunk())
        return;
    if (m_Type == kPrimitiveTriangleStrip)
    {
        // The strip goes on from its last edge.
        m_Write[0] = m_StripCarry;
        m_Write[1] = m_Current;
        m_Count = 2;
    }
}

void DrawImmediate::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit] = Vector3f(x, y, z);
}

void DrawImmediate::End()
{
    if (m_Write != nullptr)
        Flush();
}

void DrawImmediate::Invalidate()
{
    ResetCurrentVertex();
}

VertexDeclaration* DrawImmediate::GetDeclaration()
{
    return m_VertexFormat->GetVertexDeclaration(m_Device, m_Channels.m_SourceMap);
}

// A quad chunk starts at vertex 0 of the buffer, so one fixed pattern serves them all, and a
// shorter chunk uses just its front part.
IndexBuffer* DrawImmediate::GetQuadIndexBuffer()
{
    if (m_QuadIB != nullptr)
        return m_QuadIB;
    m_QuadIB = m_Device.CreateIndexBuffer();
    if (m_QuadIB == nullptr)
        return nullptr;
    dynamic_array<UInt16> indices(kMemTempAlloc);
    indices.resize_uninitialized(kQuadIndexCount);
    for (int q = 0; q < kQuadIndexCount / 6; ++q)
    {
        const UInt16 v = (UInt16)(q * 4);
        UInt16* out = &indices[(size_t)q * 6];
        // Quad 1 has v = 4 and gives the triangles 5, 6, 4 and 6, 7, 4.
        out[0] = v + 1;
        out[1] = v + 2;
        out[2] = v;
        out[3] = v + 2;
        out[4] = v + 3;
        out[5] = v;
    }
    m_Device.UpdateIndexBuffer(m_QuadIB, kGfxBufferModeStatic, kGfxBufferLabelInternal, kQuadIndexCount * 2,
                               indices.data(), 0);
    return m_QuadIB;
}

void DrawImmediate::Flush()
{
    const int primitives = CountPrimitives(m_Type, m_Count);
    VertexDeclaration* declaration = GetDeclaration();
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        // Released even when there is nothing to draw, so that a Begin without vertices does not
        // leave the chunk open.
        vbo.ReleaseChunk((unsigned)m_Count, 0);
        if (primitives > 0)
            vbo.DrawChunk(m_Channels, declaration);
    }
    else
    {
        m_Device.EndWriteVertices(m_VB, (unsigned long)m_Count * kStride);
        if (primitives > 0)
        {
            VertexStreamSource stream;
            stream.buffer = m_VB;
            stream.stride = kStride;
            DrawBuffersRange range;
            memset(&range, 0, sizeof(range));
            range.vertexCount = (UInt32)m_Count;
            IndexBuffer* indices = nullptr;
            if (m_Type == kPrimitiveQuads && !gGraphicsCaps.hasNativeQuad)
            {
                indices = GetQuadIndexBuffer();
                range.topology = kPrimitiveTriangles;
                // 10 vertices give 10 / 4 * 6 = 12 indices, and the last 2 vertices are not drawn.
                range.indexCount = (UInt32)(m_Count / 4 * 6);
            }
            else
                range.topology = m_Type;
            // The topology differs from m_Type only for converted quads. Without their index
            // buffer the draw is skipped, since the quad corners would otherwise be read as plain
            // triangles.
            if (range.topology == m_Type || indices != nullptr)
                m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, m_Channels);
        }
    }
    m_Write = nullptr;
    m_Count = 0;
}
