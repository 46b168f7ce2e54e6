#pragma once

// The least of the mesh and the mesh renderer that batching and the drawing utilities read until
// the mesh subsystem exists: one interleaved vertex stream with its 16-bit indices in
// reference-counted shared data, sub-mesh records, device buffers made on first use, and the
// renderer's mesh, extra vertex streams and static batch index.

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"

class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

struct SubMesh
{
    GfxPrimitiveType topology;
    UInt32 firstByte; // into the index data
    UInt32 indexCount;
    UInt32 firstVertex;
    UInt32 vertexCount;
    // Every index lies within [firstVertex, firstVertex + vertexCount): a batch copies only that
    // range, so a mesh from a file whose indices leave it must not be batched.
    bool indicesInRange;
};

// What a draw of the mesh binds.
struct MeshBuffers
{
    VertexBuffer* vertexBuffer; // null: nothing to draw
    VertexStreamSource vertexStreams[VertexBufferData::kMaxVertexStreams];
    int vertexStreamCount;
    IndexBuffer* indexBuffer;
    VertexDeclaration* vertexDecl;
};

// The vertex bytes and indices; outlives the mesh while a device holds a reference.
class MeshSharedData : public SharedMeshData
{
  public:
    MeshSharedData()
        : m_Vertices(kMemVertexData)
        , m_Indices(kMemVertexData)
    {
    }
    dynamic_array<UInt8> m_Vertices;
    dynamic_array<UInt16> m_Indices;
};

class Mesh
{
  public:
    explicit Mesh(int instanceID = 0);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // One stream of vertexCount vertices of stride bytes with the given channels (stream 0).
    void SetVertexData(const VertexChannelsInfo& channels, UInt8 stride, const void* data, int vertexCount);
    void SetIndices(const UInt16* indices, int count);
    // False (with an error) for a range outside the index data or the vertices.
    bool AddSubMesh(GfxPrimitiveType topology, UInt32 firstIndex, UInt32 indexCount, UInt32 firstVertex,
                    UInt32 vertexCount);

    int GetInstanceID() const { return m_InstanceID; }
    int GetSubMeshCount() const { return (int)m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[(size_t)index]; }
    const UInt16* GetSubMeshBuffer16(int index) const;
    // Every index of the mesh, of all sub-meshes.
    const UInt16* GetIndexBuffer16() const { return m_Data->m_Indices.data(); }
    UInt32 GetIndexCount() const { return (UInt32)m_Data->m_Indices.size(); }
    DrawBuffersRange GetSubMeshDrawBuffersRange(int index, bool asPatches) const;
    UInt32 GetAvailableChannels() const;
    bool HasVertexData() const { return !m_Data->m_Vertices.empty(); }
    const VertexBufferData& GetVertexBufferData() const { return m_VertexData; }
    // The device buffers for the used channels (made on the current device on first use), with the
    // extra mesh's vertices as the second stream.
    void GetMeshBuffers(MeshBuffers& buffers, UInt32 usedChannels, const Mesh* additionalStreams = nullptr);
    // Whether the mesh has a vertex buffer to draw from (made on the current device on first use):
    // GetMeshBuffers without the declaration.
    bool HasVertexBufferForRendering() { return GetDeviceVertexBuffer() != nullptr; }
    // One more reference to the shared data, for the device to drop.
    SharedMeshData* AcquireSharedMeshData();

  private:
    VertexBuffer* GetDeviceVertexBuffer();
    void ReleaseDeviceBuffers();

    int m_InstanceID;
    MeshSharedData* m_Data;
    VertexBufferData m_VertexData;
    dynamic_array<SubMesh> m_SubMeshes;
    VertexBuffer* m_VB;
    IndexBuffer* m_IB;
};

class MeshRenderer : public BaseRenderer
{
  public:
    MeshRenderer() { m_RendererType = kRendererMesh; }
    void UpdateTransformInfo() override {}

    Mesh* GetMeshUsedForRendering() const { return m_Mesh; }
    Mesh* GetAdditionalVertexStreams() const { return m_AdditionalVertexStreams; }
    // The combined mesh's instance ID; 0 when not statically batched.
    int GetMeshStaticBatchIndex() const { return m_StaticBatchIndex; }

    Mesh* m_Mesh = nullptr;
    Mesh* m_AdditionalVertexStreams = nullptr;
    int m_StaticBatchIndex = 0;
};

// The sub-mesh a draw uses: an index past the last, or negative, takes the last.
inline int ClampSubMeshIndex(const Mesh& mesh, int index)
{
    const unsigned last = (unsigned)(mesh.GetSubMeshCount() - 1);
    return (unsigned)index > last ? (int)last : index;
}

// Builds a one-stream layout of the mask's channels, each from the source layout or, for the
// channels of defaultMask the source lacks, from the default layout; returns the stride.
int BuildSingleStreamChannelInfo(UInt32 channelMask, const VertexChannelsInfo& source, UInt32 defaultMask,
                                 const VertexChannelsInfo& defaultLayout, VertexChannelsInfo& out);
// Bytes per vertex of the mask's channels in the layout.
int CalculateVertexSize(UInt32 channelMask, const VertexChannelsInfo& layout);

namespace VertexLayouts
{
// Float position, normal, texture coordinates and tangent, a 32-bit colour, packed in channel order.
extern const VertexChannelsInfo kVertexChannelsDefault;
} // namespace VertexLayouts
