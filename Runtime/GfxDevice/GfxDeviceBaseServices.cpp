// The services the device base builds from the device's own operations: buffer accounting,
// drawing with the caller's indices, the all-white colour stream, dynamic batching, vertex-light
// values, immediate shapes and geometry jobs.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The one open batch. Batching runs on the thread that draws, one batch at a time.
struct DynamicBatchingState
{
    UInt64 startTime;
    ChannelAssigns channels;
    UInt32 availableChannels;
    UInt32 stride;
    VertexDeclaration* declaration;
    UInt32 maxVertices;
    UInt32 maxIndices;
    GfxPrimitiveType topology;
    UInt8* vertexWrite;
    UInt16* indexWrite;
    UInt32 verticesWritten;
    UInt32 indicesWritten;
    UInt32 meshesBatched;
    bool active;
};
DynamicBatchingState s_Batch;

// Smallest power of two at or above value; the value itself when it already is one. 0 when
// that would not fit in 32 bits.
UInt64 NextPowerOfTwo(UInt64 value)
{
    UInt64 result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

template <class F> void ForEachBuffer(const GfxBufferListNode* head, F f)
{
    if (head == nullptr)
        return;
    // Oldest first: walk backwards from the head.
    for (const GfxBufferListNode* node = head->GetPrev(); node != head; node = node->GetPrev())
        f(*static_cast<const GfxBuffer*>(node));
}

int CountBuffers(const GfxBufferListNode* head, const GfxBufferLabel* label)
{
    int count = 0;
    ForEachBuffer(head,
                  [&](const GfxBuffer& buffer)
                  {
                      if (label == nullptr || buffer.GetLabel() == *label)
                          ++count;
                  });
    return count;
}

UInt64 SumBufferBytes(const GfxBufferListNode* head, const GfxBufferLabel* label)
{
    UInt64 bytes = 0;
    ForEachBuffer(head,
                  [&](const GfxBuffer& buffer)
                  {
                      if (label == nullptr || buffer.GetLabel() == *label)
                          bytes += buffer.GetBufferSize();
                  });
    return bytes;
}

// Primitives drawn from an index count.
UInt32 PrimitiveCount(GfxPrimitiveType topology, UInt32 indices)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
    case kPrimitiveQuads: // converted to triangles
        return indices / 3;
    case kPrimitiveTriangleStrip:
        return indices > 2 ? indices - 2 : 0;
    case kPrimitiveLines:
        return indices / 2;
    case kPrimitiveLineStrip:
        return indices > 1 ? indices - 1 : 0;
    case kPrimitivePoints:
        return indices;
    }
    return 0;
}
} // namespace

// Buffer lists.

void GfxDevice::OnCreateIndexBuffer(IndexBuffer* buffer)
{
    m_IndexBufferList->InsertAfter(*buffer);
}

void GfxDevice::OnDeleteIndexBuffer(IndexBuffer* buffer)
{
    buffer->Unlink();
}

void GfxDevice::OnCreateVertexBuffer(VertexBuffer* buffer)
{
    m_VertexBufferList->InsertAfter(*buffer);
}

void GfxDevice::OnDeleteVertexBuffer(VertexBuffer* buffer)
{
    buffer->Unlink();
}

int GfxDevice::GetTotalVBOCount() const
{
    return CountBuffers(m_IndexBufferList, nullptr) + CountBuffers(m_VertexBufferList, nullptr);
}

int GfxDevice::GetTotalIndexBufferCount(GfxBufferLabel label) const
{
    return CountBuffers(m_IndexBufferList, &label);
}

int GfxDevice::GetTotalVertexBufferCount(GfxBufferLabel label) const
{
    return CountBuffers(m_VertexBufferList, &label);
}

UInt64 GfxDevice::GetTotalVBOBytes() const
{
    return SumBufferBytes(m_IndexBufferList, nullptr) + SumBufferBytes(m_VertexBufferList, nullptr);
}

UInt64 GfxDevice::GetTotalIndexBufferBytes(GfxBufferLabel label) const
{
    return SumBufferBytes(m_IndexBufferList, &label);
}

UInt64 GfxDevice::GetTotalVertexBufferBytes(GfxBufferLabel label) const
{
    return SumBufferBytes(m_VertexBufferList, &label);
}

// Custom indices and the all-white stream.

IndexBuffer* GfxDevice::AcquireCustomIndexBuffer(unsigned long bytes)
{
    if (m_CustomIndexBuffer == nullptr)
    {
        m_CustomIndexBuffer = CreateIndexBuffer();
        if (m_CustomIndexBuffer == nullptr)
            return nullptr;
    }
    const UInt64 size = NextPowerOfTwo(bytes);
    // Stored buffer sizes are 32-bit: a request rounded past that cannot be met.
    if (size > std::numeric_limits<UInt32>::max())
    {
        ErrorString(Format("Could not create custom index buffer of size %ld", (long)size));
        return nullptr;
    }
    if (m_CustomIndexBuffer->GetBufferSize() < size)
        UpdateIndexBuffer(m_CustomIndexBuffer, kGfxBufferModeDynamic, kGfxBufferLabelInternal,
                          (unsigned long)size, nullptr, 0);
    if (m_CustomIndexBuffer->GetBufferSize() < size)
    {
        ErrorString(Format("Could not create custom index buffer of size %ld", (long)size));
        return nullptr;
    }
    return m_CustomIndexBuffer;
}

void GfxDevice::DrawBuffersCustomIndices(const unsigned short* indices, unsigned int indexCount,
                                         GfxPrimitiveType topology, const VertexStreamSource* streams,
                                         unsigned long streamCount, unsigned int firstVertex,
                                         unsigned int vertexCount, VertexDeclaration* declaration,
                                         const ChannelAssigns& channels)
{
    const unsigned long bytes = (unsigned long)indexCount * sizeof(UInt16);
    IndexBuffer* buffer = AcquireCustomIndexBuffer(bytes);
    if (buffer == nullptr)
        return;
    void* write = BeginWriteIndices(buffer, 0, bytes);
    if (write == nullptr)
    {
        ErrorString("Failed to lock custom index buffer");
        return;
    }
    memcpy(write, indices, bytes);
    EndWriteIndices(buffer, bytes);
    DrawBuffersRange range;
    range.topology = topology;
    range.firstIndexByte = 0;
    range.indexCount = indexCount;
    range.baseVertex = 0;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    DrawBuffers(buffer, streams, (int)streamCount, &range, 1, declaration, channels);
}

VertexStreamSource GfxDevice::GetAllWhiteVertexStream(unsigned long vertexCount)
{
    if (m_AllWhiteVertexBuffer == nullptr)
        m_AllWhiteVertexBuffer = CreateVertexBuffer();
    VertexStreamSource stream;
    stream.buffer = m_AllWhiteVertexBuffer;
    stream.stride = 4;
    if (m_AllWhiteVertexBuffer == nullptr)
        return stream;
    if (m_AllWhiteVertexBuffer->GetBufferSize() < 4ull * vertexCount)
    {
        const UInt64 bytes = 4 * NextPowerOfTwo(vertexCount);
        if (bytes > std::numeric_limits<UInt32>::max())
            return stream;
        void* block = ORVEX_MALLOC_NULL(kMemTempAlloc, (size_t)bytes);
        if (block == nullptr)
            return stream;
        memset(block, 0xFF, (size_t)bytes);
        UpdateVertexBuffer(m_AllWhiteVertexBuffer, kGfxBufferModeStatic, kGfxBufferLabelInternal,
                           (unsigned long)bytes, block, 0);
        ORVEX_FREE(kMemTempAlloc, block);
    }
    return stream;
}

// Dynamic batching.

bool GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, unsigned int availableChannels,
                                     unsigned int stride, VertexDeclaration* declaration,
                                     unsigned long maxVertices, unsigned long maxIndices,
                                     GfxPrimitiveType topology)
{
    Assert(!s_Batch.active);
    s_Batch.startTime = machtime::GetAbsoluteTime();
    s_Batch.channels = channels;
    s_Batch.availableChannels = availableChannels;
    s_Batch.stride = stride;
    s_Batch.declaration = declaration;
    s_Batch.maxVertices = (UInt32)maxVertices;
    s_Batch.maxIndices = topology == kPrimitiveQuads ? (UInt32)(maxIndices / 4 * 6) : (UInt32)maxIndices;
    s_Batch.topology = topology;
    s_Batch.verticesWritten = 0;
    s_Batch.indicesWritten = 0;
    s_Batch.meshesBatched = 0;
    void* vertices = nullptr;
    void* indices = nullptr;
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    s_Batch.active = GetDynamicVBO().GetChunk(stride, s_Batch.maxVertices, s_Batch.maxIndices, chunkTopology,
                                              &vertices, &indices);
    s_Batch.vertexWrite = static_cast<UInt8*>(vertices);
    s_Batch.indexWrite = static_cast<UInt16*>(indices);
    return s_Batch.active;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                 unsigned int firstVertex, unsigned int vertexCount,
                                 const unsigned short* indices, unsigned int indexCount,
                                 GfxTransformVerticesFlags flags)
{
    Assert(s_Batch.active);
    if (!s_Batch.active)
        return;
    int written;
    if (s_Batch.topology == kPrimitiveQuads)
    {
        // Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d).
        const unsigned quads = indexCount / 4;
        dynamic_array<UInt16> triangles(kMemTempAlloc);
        triangles.resize_uninitialized((size_t)quads * 6);
        for (unsigned q = 0; q < quads; ++q)
        {
            const UInt16* quad = indices + q * 4;
            UInt16* out = &triangles[(size_t)q * 6];
            out[0] = quad[0];
            out[1] = quad[1];
            out[2] = quad[2];
            out[3] = quad[0];
            out[4] = quad[2];
            out[5] = quad[3];
        }
        written = TransformIndices(s_Batch.indexWrite, triangles.data(), 0, quads * 6, firstVertex,
                                   s_Batch.verticesWritten, false);
    }
    else
    {
        written = TransformIndices(s_Batch.indexWrite, indices, 0, indexCount, firstVertex,
                                   s_Batch.verticesWritten, s_Batch.topology == kPrimitiveTriangleStrip);
    }
    TransformVertices(s_Batch.vertexWrite, matrix, vertices, firstVertex, vertexCount,
                      s_Batch.availableChannels, flags);
    s_Batch.vertexWrite += (size_t)vertexCount * s_Batch.stride;
    s_Batch.indexWrite += written;
    s_Batch.verticesWritten += vertexCount;
    s_Batch.indicesWritten += (UInt32)written;
    ++s_Batch.meshesBatched;
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices,
                                   unsigned int vertexCount, const unsigned short* indices,
                                   unsigned int indexCount, ColorRGBA32 color)
{
    Assert(s_Batch.active);
    if (!s_Batch.active)
        return;
    TransformSprite(s_Batch.vertexWrite, s_Batch.indexWrite, s_Batch.availableChannels, matrix, vertices,
                    vertexCount, indices, indexCount, color, s_Batch.verticesWritten);
    s_Batch.vertexWrite += (size_t)vertexCount * s_Batch.stride;
    s_Batch.indexWrite += indexCount;
    s_Batch.verticesWritten += vertexCount;
    s_Batch.indicesWritten += indexCount;
    ++s_Batch.meshesBatched;
}

void GfxDevice::DynamicBatchBillboards(const Billboard* const* billboards, int count, float* words,
                                       int wordCount)
{
    Assert(s_Batch.active);
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    if (!s_Batch.active || hooks.transformBillboards == nullptr)
        return;
    int vertices = 0, indices = 0, taken = 0;
    hooks.transformBillboards(billboards, count, words, wordCount, s_Batch.vertexWrite, s_Batch.indexWrite,
                              (int)s_Batch.verticesWritten, vertices, indices, taken);
    s_Batch.vertexWrite += (size_t)vertices * s_Batch.stride;
    s_Batch.indexWrite += indices;
    s_Batch.verticesWritten += (UInt32)vertices;
    s_Batch.indicesWritten += (UInt32)indices;
    s_Batch.meshesBatched += (UInt32)taken;
}

void GfxDevice::EndDynamicBatching(TransformType type)
{
    Assert(s_Batch.active);
    if (!s_Batch.active)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(s_Batch.verticesWritten, s_Batch.indicesWritten);
    SetWorldMatrixAndType(Matrix4x4f::CreateIdentity(), type);
    vbo.DrawChunk(s_Batch.channels, s_Batch.declaration);
    const UInt64 elapsed = machtime::GetAbsoluteTime() - s_Batch.startTime;
    m_Stats.AddDynamicBatch(s_Batch.meshesBatched, PrimitiveCount(s_Batch.topology, s_Batch.indicesWritten),
                            s_Batch.verticesWritten, elapsed);
    s_Batch.active = false;
}

// Vertex lights.

void GfxDevice::SetupVertexLightParams(int index, const GfxVertexLight& light)
{
    Assert(index >= 0 && index < kMaxSupportedVertexLights);
    if (index < 0 || index >= kMaxSupportedVertexLights)
        return;
    const Matrix4x4f& view = m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
    const Vector3f position(light.position[0], light.position[1], light.position[2]);
    Vector4f viewPosition;
    if (light.type == kLightDirectional)
        viewPosition = Vector4f(-view.MultiplyVector3(position), 0.0f);
    else
        viewPosition = Vector4f(view.MultiplyPoint3(position), 1.0f);

    Vector4f spotDirection(0.0f, 0.0f, 1.0f, 0.0f);
    float attenX = -1.0f;
    float attenY = 1.0f;
    if (light.spotAngle > 0.0f)
    {
        const Vector3f direction(light.spotDirection[0], light.spotDirection[1], light.spotDirection[2]);
        spotDirection = Vector4f(-view.MultiplyVector3(direction), 0.0f);
        const float halfAngle = light.spotAngle / 360.0f * 2.0f * kPI;
        const float cosOuter = std::cos(halfAngle * 0.5f);
        const float difference = std::cos(halfAngle * 0.25f) - cosOuter;
        attenX = cosOuter;
        attenY = difference != 0.0f ? 1.0f / difference : 1.0f;
    }

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    values.SetVectorParam(BuiltinShaderVectorParam(kShaderVecLightColor0 + index),
                          Vector4f(light.color[0], light.color[1], light.color[2], light.color[3]));
    values.SetVectorParam(BuiltinShaderVectorParam(kShaderVecLightPosition0 + index), viewPosition);
    values.SetVectorParam(BuiltinShaderVectorParam(kShaderVecSpotDirection0 + index), spotDirection);
    values.SetVectorParam(BuiltinShaderVectorParam(kShaderVecLightAtten0 + index),
                          Vector4f(attenX, attenY, light.quadAtten, light.range * light.range));
}

// Immediate shapes.

namespace
{
// The twenty corners of a regular dodecahedron of unit radius, in rings of five.
const float kDodecahedronCorners[20][3] = {
    {0.607f, 0.0f, 0.795f},      {0.188f, 0.577f, 0.795f},    {-0.491f, 0.357f, 0.795f},
    {-0.491f, -0.357f, 0.795f},  {0.188f, -0.577f, 0.795f},   {0.982f, 0.0f, 0.188f},
    {0.304f, 0.934f, 0.188f},    {-0.795f, 0.577f, 0.188f},   {-0.795f, -0.577f, 0.188f},
    {0.304f, -0.934f, 0.188f},   {0.795f, 0.577f, -0.188f},   {-0.304f, 0.934f, -0.188f},
    {-0.982f, 0.0f, -0.188f},    {-0.304f, -0.934f, -0.188f}, {0.795f, -0.577f, -0.188f},
    {0.491f, 0.357f, -0.795f},   {-0.188f, 0.577f, -0.795f},  {-0.607f, 0.0f, -0.795f},
    {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f},
};

// The twelve pentagonal faces as corner indices, each in order around the face.
const int kDodecahedronFaces[12][5] = {
    {0, 1, 2, 3, 4},     {0, 5, 10, 6, 1},    {1, 6, 11, 7, 2},    {2, 7, 12, 8, 3},
    {3, 8, 13, 9, 4},    {4, 9, 14, 5, 0},    {15, 10, 5, 14, 19}, {16, 11, 6, 10, 15},
    {17, 12, 7, 11, 16}, {18, 13, 8, 12, 17}, {19, 14, 9, 13, 18}, {19, 18, 17, 16, 15},
};

// The six faces of the unit cube as corner signs, four corners each.
const float kCubeFaces[6][4][3] = {
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     // +z
    {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, // -z
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     // +y
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, // -y
    {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     // +x
    {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, // -x
};
} // namespace

void GfxDevice::ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape)
{
    switch (shape)
    {
    case kShapeCube:
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const auto& face : kCubeFaces)
            for (const auto& corner : face)
                ImmediateVertex(x + corner[0] * size, y + corner[1] * size, z + corner[2] * size);
        ImmediateEnd();
        break;
    case kShapeDodecahedron:
    {
        const float radius = 1.258408f * size;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const auto& face : kDodecahedronFaces)
        {
            // A fan of three triangles from the face's first corner.
            for (int t = 1; t <= 3; ++t)
            {
                const int corners[3] = {face[0], face[t], face[t + 1]};
                for (int c : corners)
                {
                    const float* d = kDodecahedronCorners[c];
                    ImmediateVertex(x + d[0] * radius, y + d[1] * radius, z + d[2] * radius);
                }
            }
        }
        ImmediateEnd();
        break;
    }
    default:
        ErrorString("Unknown ImmediateShape");
        break;
    }
}

// Geometry jobs.

void GfxDevice::ScheduleGeometryJobs(void (*jobFunction)(void*), const GeometryJobInstruction* instructions,
                                     unsigned int count)
{
    m_GeometryJobs.ScheduleGeometryJobs(*this, jobFunction, instructions, count, false);
}

void GfxDevice::SyncGeometryJob(UniqueSmallID id)
{
    if (!m_GeometryJobIDs.Exists(id))
        return;
    m_GeometryJobIDs.DestroyID(id);
    m_GeometryJobs.SyncGeometryJob(*this, id & UniqueIDGenerator::kIndexMask);
}

void GfxDevice::EndGeometryJobFrame()
{
    m_GeometryJobs.EndGeometryJobFrame(*this);
    m_GeometryJobIDs.DestroyAllIndices();
}
