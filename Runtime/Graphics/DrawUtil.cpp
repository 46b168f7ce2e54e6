/*
 * Turns a mesh, text mesh, sprite or bare vertex count into draw calls on the current GfxDevice.
 * Meshes draw from the buffers they hand out: DrawMesh sets the matrices, DrawMeshRaw fetches the
 * buffers and DrawMeshBuffersRaw issues one range. Text meshes and sprites are instead written
 * into a chunk of the device's dynamic vertex buffer, in the fixed order get, fill, release, draw.
 * Procedural draws bind no geometry and check device capabilities first. The one piece of state
 * kept here is the camera matrix callback, which only the DrawMesh path consults.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
// Null until SetCurrentCameraMatrixFunc is called, and null again if that is given null; DrawMesh
// then keeps the device's present view.
DrawUtil::CurrentCameraMatrixFunc s_CurrentCameraMatrix = nullptr;

// Either stage being active is enough. The answer picks which draw range DrawMeshBuffersRaw asks
// the mesh for.
bool IsTessellating(GfxDevice& device)
{
    return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
}

// The declaration of the used channels of the default layout's format for the mask.
VertexDeclaration* GetDefaultDeclaration(GfxDevice& device, UInt32 channelMask, UInt32 usedChannels)
{
    return GetMeshVertexFormatManager().GetDefault(channelMask)->GetVertexDeclaration(device, usedChannels);
}

// Chunk indices are read from client memory: one past the chunk's vertices would read beyond it.
bool IndicesWithin(const UInt16* indices, unsigned count, unsigned vertexCount)
{
    // An empty list passes without indices being read, so a count of 0 may come with a null
    // pointer. With 4 vertices, index 3 passes and index 4 rejects the whole draw.
    for (unsigned i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
        {
            ErrorString("Mesh indices lie outside its vertices; nothing is drawn");
            return false;
        }
    return true;
}

// Adds one call and the given vertices to the frame statistics, or nothing while they are not
// collecting. In this file only the procedural draws report through it.
void CountDraw(GfxDevice& device, int vertices)
{
    GfxDeviceStats& stats = device.GetFrameStats();
    if (!stats.IsCollecting())
        return;
    GfxDeviceStats::DrawStats& draw = stats.GetDrawStats();
    ++draw.calls;
    draw.verts += (UInt32)vertices;
}

void DrawMeshWithTransform(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix,
                           int transformType, int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    // Held by value, because both device matrices are overwritten below and must be put back after
    // the draw.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f worldToCamera;
    // With no callback, or one that returns false, worldToCamera is never used and the view
    // already on the device stays.
    if (s_CurrentCameraMatrix != nullptr && s_CurrentCameraMatrix(worldToCamera))
        device.SetViewMatrix(worldToCamera);
    SetupObjectMatrix(matrix, transformType);
    // The -1 case has to be caught here: passed on to DrawMeshRaw it would be clamped and draw
    // just the last sub-mesh.
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawUtil::DrawMeshRaw(channels, mesh, i, 0);
    }
    else
        DrawUtil::DrawMeshRaw(channels, mesh, subMeshIndex, 0);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
} // namespace

void DrawUtil::SetCurrentCameraMatrixFunc(CurrentCameraMatrixFunc function)
{
    s_CurrentCameraMatrix = function;
}

void DrawUtil::DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh,
                                  const ChannelAssigns& channels, int subMeshIndex, int rendererInstanceID)
{
    // A mesh without sub-meshes has nothing to draw.
    if (mesh.GetSubMeshCount() == 0)
        return;
    // Clamping needs at least one sub-mesh to land on, hence the count check before it.
    const int index = ClampSubMeshIndex(mesh, subMeshIndex);
    GfxDevice& device = GetGfxDevice();
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(index, IsTessellating(device));
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                       buffers.vertexDecl, channels);
}

void DrawUtil::DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subMeshIndex,
                           int rendererInstanceID, const Mesh* additionalStreams)
{
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, channels.GetSourceMap(), additionalStreams);
    // A mesh that yields no index buffer or no vertex streams is skipped silently, without an
    // error.
    if (buffers.indexBuffer == nullptr || buffers.vertexStreamCount == 0)
        return;
    DrawMeshBuffersRaw(buffers, mesh, channels, subMeshIndex, rendererInstanceID);
}

void DrawUtil::DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                        const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    // The matrix was built from a position and a rotation alone, so it can be declared free of
    // scale.
    DrawMeshWithTransform(channels, mesh, matrix, kTransformTypeNoScale, subMeshIndex);
}

void DrawUtil::DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix,
                        int subMeshIndex)
{
    DrawMeshWithTransform(channels, mesh, matrix, kTransformTypeUniformScale, subMeshIndex);
}

void DrawUtil::DrawTextMeshRaw(const ChannelAssigns& channels, Mesh& mesh, UInt32 channelMask)
{
    // The stride comes from channelMask and not from the mesh, so the vertex data must already be
    // laid out that way. The size test below guards the copy: a stride of 24 with 10 vertices
    // needs 240 bytes in the mesh's buffer. The product is taken in size_t so that it does not
    // wrap at 32 bits.
    const int stride = CalculateVertexSize(channelMask, VertexLayouts::kVertexChannelsDefault);
    const VertexBufferData& data = mesh.GetVertexBufferData();
    const unsigned vertexCount = (unsigned)data.vertexCount;
    const unsigned indexCount = mesh.GetIndexCount();
    // The mesh's vertices must hold at least that layout's bytes.
    if (stride <= 0 || (size_t)stride * vertexCount > (size_t)data.bufferSize ||
        !IndicesWithin(mesh.GetIndexBuffer16(), indexCount, vertexCount))
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // On failure there is no memory to fill, so the function leaves before any copy or release.
    if (!vbo.GetChunk((unsigned)stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return;
    memcpy(vertices, data.buffer, (size_t)stride * vertexCount);
    if (indexCount > 0)
        memcpy(indices, mesh.GetIndexBuffer16(), indexCount * sizeof(UInt16));
    // The chunk is released with the counts actually written, and only then drawn; vertices and
    // indices must not be written after this point.
    vbo.ReleaseChunk(vertexCount, indexCount);
    vbo.DrawChunk(channels, GetDefaultDeclaration(device, channelMask, channelMask));
}

ColorRGBA32 DrawUtil::SpriteColorToBytes(const ColorRGBAf& color, bool swapRedBlue)
{
    const auto toByte = [](float v)
    {
        // Clamping comes first, since converting a float outside the range of UInt8 is undefined.
        // 0.5 gives 127.5 + 0.5 = 128; 1.0 gives 255.5, truncated to 255; 1.2 is clamped and also
        // gives 255.
        const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return (UInt8)(clamped * 255.0f + 0.5f);
    };
    const UInt8 r = toByte(color.r), g = toByte(color.g), b = toByte(color.b), a = toByte(color.a);
    return swapRedBlue ? ColorRGBA32(b, g, r, a) : ColorRGBA32(r, g, b, a);
}

ORVEX_READS_SPRITE_FROM_BELOW void DrawUtil::DrawSpriteRaw(const ChannelAssigns& channels,
                                                           const Sprite& sprite, const ColorRGBAf& color)
{
    const SpriteRenderData& data = sprite.GetRenderData();
    if (data.indices.empty() ||
        !IndicesWithin(data.indices.data(), (unsigned)data.indices.size(), (unsigned)data.vertices.size()))
        return;
    // The channels written per vertex follow from the binding. This mask fixes both the stride and
    // what TransformSprite writes, so the two must use the same value.
    const UInt32 mask = CalculateSpriteChannelMask(channels);
    const int stride = CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const unsigned vertexCount = (unsigned)data.vertices.size();
    const unsigned indexCount = (unsigned)data.indices.size();
    if (!vbo.GetChunk((unsigned)stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return;
    const ColorRGBA32 bytes = SpriteColorToBytes(color, gGraphicsCaps.needsToSwizzleVertexColors);
    // The identity matrix leaves the vertices in the sprite's own space; placing the sprite is
    // left to the matrices already on the device.
    TransformSprite(static_cast<UInt8*>(vertices), static_cast<UInt16*>(indices), mask, &Matrix4x4f::identity,
                    data.vertices.data(), vertexCount, data.indices.data(), indexCount, bytes, 0);
    vbo.ReleaseChunk(vertexCount, indexCount);
    vbo.DrawChunk(channels, GetDefaultDeclaration(device, mask, channels.GetSourceMap()));
}

void DrawUtil::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // Counts of 0 and 1 pass even without instancing support; only a real instanced draw is
    // refused.
    if (instanceCount >= 2 && !gGraphicsCaps.hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    // Counted as one call with the vertices of every instance: 3 vertices in 10 instances add 30.
    CountDraw(device, vertexCount * instanceCount);
}

void DrawUtil::DrawProceduralIndirect(GfxPrimitiveType topology, const ComputeBuffer* buffer,
                                      unsigned argsOffset)
{
    if (!gGraphicsCaps.hasInstancing || !gGraphicsCaps.hasComputeShaders)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    // The null test must come first, as the handle is read through the pointer.
    if (buffer == nullptr || !buffer->GetBufferHandle().IsValid())
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, buffer->GetBufferHandle(), argsOffset);
    // The vertex count lies in the argument buffer and is not known here, so the draw adds a call
    // but no vertices.
    CountDraw(device, 0);
}
