#pragma once

// The geometry asset: vertices in one shared layout, a 16-bit index buffer cut into submeshes,
// skinning data and blend shapes. The data lives in a reference-counted SharedMeshData that other
// threads may hold while an edit works on a private copy; every change is told to the users.
// The device half here is the least the draw code needs (buffers made on first use).

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/IntermediateUsers.h"
#include "Runtime/Dynamics/CollisionMeshData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Mesh/MeshBlendShape.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <vector>

class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;
class MeshVertexFormat;
class MessageIdentifier;

struct SubMesh
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    UInt32 firstByte = 0; // into the index buffer
    UInt32 indexCount = 0;
    UInt32 firstVertex = 0; // smallest index used
    UInt32 vertexCount = 0; // largest - smallest + 1
    UInt32 trianglesFirstByte = 0;
    UInt32 trianglesIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A mesh's submesh list, under the geometry label.
typedef std::vector<SubMesh, stl_allocator<SubMesh, kMemGeometryId>> SubMeshList;

// What a draw of the mesh binds.
struct MeshBuffers
{
    VertexBuffer* vertexBuffer; // the first stream's; null: never uploaded
    VertexStreamSource vertexStreams[kMaxVertexStreams];
    int vertexStreamCount;
    IndexBuffer* indexBuffer;
    VertexDeclaration* vertexDecl;
};

// Mode bits of SetIndicesComplex and SetIndexData.
enum
{
    kMeshIndices16 = 1,            // the indices are 16-bit, else 32-bit
    kMeshIndicesScript = 4,        // the script-facing call
    kMeshIndicesDontCheck = 8,     // neither checked nor copied; the range is only sized
    kMeshIndicesWholeRange = 0x10, // the first submesh spans every vertex with the mesh's bounds
    kMeshIndicesDontBound = 0x20,  // no bounds and no bounds message
};

class Mesh;

// The smallest and largest of count 16-bit indices (0xFFFF and 0 when count is 0).
void GetIndexRange16(const UInt16* indices, size_t count, UInt16& lo, UInt16& hi);

// A user's link in a mesh's user list; unlinks itself when destroyed.
class MeshUserNode
{
  public:
    explicit MeshUserNode(Object* user)
        : m_User(user)
    {
    }
    ~MeshUserNode() { RemoveFromList(); }
    MeshUserNode(const MeshUserNode&) = delete;
    MeshUserNode& operator=(const MeshUserNode&) = delete;
    void RemoveFromList();
    bool IsInList() const { return m_Prev != nullptr; }
    Object* GetUser() const { return m_User; }

  private:
    friend class Mesh;
    Object* m_User;
    MeshUserNode* m_Prev = nullptr; // null while unlinked
    MeshUserNode* m_Next = nullptr;
};

class Mesh : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Mesh, NamedObject, 43)
    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    // The byte-swapped write stays the object's: it writes nothing.
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override
    {
        Object::VirtualRedirectTransfer(transfer);
    }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Sharing.
    SharedMeshData* AcquireSharedMeshData();
    void UnshareMeshData();
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    VertexData& GetVertexDataForEdit() { return m_SharedData->m_VertexData; }

    // Users.
    void AddObjectUser(MeshUserNode& node);
    void AddIntermediateUser(IntermediateUserNode& node) { m_IntermediateUsers.AddUser(node); }
    void NotifyObjectUsers(const MessageIdentifier& message);

    // Vertices.
    unsigned GetVertexCount() const { return GetVertexData().GetVertexCount(); }
    UInt32 GetAvailableChannels() const { return GetVertexData().GetChannelMask(); }
    bool IsAvailable(ShaderChannel channel) const { return GetVertexData().HasChannel(channel); }
    bool HasVertexData() const { return GetVertexData().GetDataPtr() != nullptr; }
    void ResizeVertices(unsigned vertexCount, UInt32 shaderChannels);
    void ResizeVertices(unsigned vertexCount, UInt32 shaderChannels, UInt32 formatChannels,
                        const VertexChannelsLayout& channels);
    void ResizeVertices(unsigned vertexCount, UInt32 shaderChannels, UInt32 formatChannels,
                        const VertexChannelsLayout& channels, const VertexStreamsLayout& streams);
    VertexStreamsLayout CalculateStreamsLayout() const;
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvIndex, const Vector2f* uv, size_t count);
    void SetUv(int uvIndex, const float* uv, int dimension, size_t count);
    void SetColors(const ColorRGBA32* colors, size_t count);
    void SetColors(const ColorRGBAf* colors, size_t count);
    void ExtractVertexArray(Vector3f* out) const;
    void ExtractNormalArray(Vector3f* out) const;
    void ExtractTangentArray(Vector4f* out) const;
    void ExtractUvArray(int uvIndex, float* out, int dimension) const;
    void ExtractColorArray(ColorRGBA32* out) const;
    void ExtractColorArray(ColorRGBAf* out) const;
    bool SetVertexData(const void* data, size_t elementSize, size_t count, size_t destOffset, int stream);
    bool GetVertexData(void* data, size_t elementSize, size_t count, int stream) const;
    bool CheckVertexDataStream(int stream, size_t elementSize, const char* function) const;
    void CreateDefaultFormatChannel(ShaderChannel channel);
    void CreateCustomFormatChannel(ShaderChannel channel, VertexChannelFormat format, int dimension);
    void RemoveChannel(ShaderChannel channel);
    void InitChannelsToDefaultValues(unsigned firstVertex, unsigned count, UInt32 channels);
    void SetChannelsDirty(UInt32 channels, bool indicesDirty);
    bool GetVertexColorsSwizzled() const { return m_VertexColorsSwizzled; }

    // Indices and submeshes.
    bool SetIndices(const UInt32* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology);
    bool SetIndices(const UInt16* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology);
    bool SetIndicesComplex(const void* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology,
                           int mode);
    void SetIndexData(unsigned submesh, unsigned count, const void* indices, GfxPrimitiveType topology,
                      int mode);
    void SetSubMeshCount(unsigned count, bool recalculateBounds = true);
    int GetSubMeshCount() const { return (int)m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(int index) const { return m_SubMeshes[(size_t)index]; }
    const UInt16* GetSubMeshBuffer16(int submesh) const;
    unsigned GetTotalIndexCount() const { return (unsigned)(m_SharedData->m_IndexBuffer.size() / 2); }
    const UInt16* GetIndexBuffer16() const
    {
        return reinterpret_cast<const UInt16*>(m_SharedData->m_IndexBuffer.data());
    }
    unsigned GetIndexCount() const { return GetTotalIndexCount(); }
    // For a writer that sized its ranges with kMeshIndicesDontCheck; valid until the next resize.
    UInt16* GetIndexBuffer16ForEdit()
    {
        return reinterpret_cast<UInt16*>(m_SharedData->m_IndexBuffer.data());
    }
    void UpdateSubMeshVertexRange(unsigned submesh);
    UInt32 GetTopologyMask() const;
    bool HasTopology(GfxPrimitiveType topology) const { return (GetTopologyMask() & (1u << topology)) != 0; }
    unsigned GetPrimitiveCount() const;
    unsigned CalculateTriangleCount() const;
    void ByteSwapIndices();
    bool ValidateVertexCount(unsigned vertexCount, const UInt16* indices, unsigned count) const;
    enum AppendResult
    {
        kAppendOk = 0,
        kAppendBadSubmesh = 1,
        kAppendLinesOrPoints = 2,
    };
    void GetTriangles(std::vector<UInt32>& list) const;
    void GetTriangles(std::vector<UInt32>& list, unsigned submesh) const;
    void AppendTriangles(std::vector<UInt32>& list, unsigned submesh) const;
    static AppendResult AppendTriangles(std::vector<UInt32>& list, unsigned submesh,
                                        const SubMeshList& subMeshes, const SharedMeshData& data);
    void GetIndices(std::vector<UInt32>& list, unsigned submesh) const;
    bool ExtractTriangle(unsigned triangle, UInt32 out[3]) const;
    static void QuadsToTriangles(const UInt16* quads, unsigned count, std::vector<UInt32>& list);

    // Bounds and whole-mesh operations.
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateBounds();
    void RecalculateSubmeshBounds(unsigned submesh);
    void SetBounds(const AABB& aabb);
    void SetBounds(unsigned submesh, const AABB& aabb);
    void RecalculateNormals();
    void Clear(bool keepVertexLayout);
    // This mesh becomes the source transformed by the matrix (bounds copied as they are).
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void SwapBlendShapeData(BlendShapeData& source);
    // The source's index buffer, sub-meshes and colour order; the caller flags the change.
    void CopyIndicesAndSubMeshes(const Mesh& source);
    // The owner's own copy of the mesh (the mesh itself when it already is one); without a mesh or its
    // vertex bytes, an empty mesh named after the owner.
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    BlendShapeData& GetBlendShapeDataForEdit() { return m_Shapes; }
    // The highest present texture-coordinate channel not above the given one, else -1.
    int GetPreferredTexCoordChannel(ShaderChannel channel) const;

    // Skinning data.
    const void* GetSkinInfluence(int bonesPerVertex)
    {
        return m_SharedData->m_Skin.GetSkinInfluence(bonesPerVertex);
    }
    bool SetBoneWeights(const BoneInfluence* influences, size_t count);
    void SetBindposes(const Matrix4x4f* matrices, size_t count);
    bool VerifyBoneIndices(int boneCount);
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void ClearSkinCache();
    int GetMaxBoneIndex() const { return m_MaxBoneIndex; }

    CollisionMeshData& GetCollisionMesh() { return m_CollisionMesh; }
    // The physics shapes made from the mesh, built on first use.
    PhysicsModuleMesh* GetSharedPxMesh() { return m_CollisionMesh.GetSharedNxMesh(*this); }
    PhysicsModuleMesh* GetSharedPxConvexMesh() { return m_CollisionMesh.GetSharedNxConvexMesh(*this); }
    void RebuildCollisionTriangles() { m_CollisionMesh.VertexDataHasChanged(); }
    bool CanAccessFromScript() const { return m_IsReadable; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    int GetOwner() const { return m_Owner; }
    // The small ID renderers sort by; 0 before the mesh is woken.
    UInt32 GetMeshIDSmall() const { return m_InternalMeshID; }

    // As stored.
    UInt8 m_MeshCompression = 0;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    UInt32 m_MeshUsageFlags = 0; // 2: prepare the convex shape, 4: the triangle shape
    dynamic_array<UInt32> m_BoneNameHashes{kMemGeometry};
    UInt32 m_RootBoneNameHash = 0;
    UInt8 m_BufferMode = 0;  // 0 static, 1 dynamic
    UInt8 m_BufferLabel = 0; // 1: text

    // Device half.
    // What the device holds of the mesh.
    struct UploadedData
    {
        IndexBuffer* indexBuffer = nullptr;
        VertexBuffer* vertexBuffers[kMaxVertexStreams] = {};
        UInt32 vertexStrides[kMaxVertexStreams] = {}; // 0 where no buffer
        UploadedData() = default;
        UploadedData(const UploadedData&) = delete;
        UploadedData& operator=(const UploadedData&) = delete;
        ~UploadedData() { Unload(); }
        void Unload();
        void UnloadVertexStream(int stream);
        void UnloadIndexBuffer();
        size_t GetRuntimeMemorySize() const;
    };
    // Brings the device buffers up to date when a change is pending.
    void CreateMesh();
    // Uploads, then frees the bytes of a mesh that is not readable and has no bone weights.
    void UploadMeshData(bool noLongerReadable);
    // Converts channels the device cannot take to float, laid out again in place.
    void UpdateVertexFormat();
    void SwizzleVertexColorsIfNeeded(bool swapBytes);
    void UnswizzleVertexColors(bool swapBytes);
    void UnloadFromGfxDevice();
    // Exchanges the device buffers with a holder, to be filled on the next upload. A mesh about to
    // be destroyed hands its buffers to an empty holder, and its successor takes them from there:
    // a mesh rebuilt as a new object each frame then writes into its predecessor's buffers rather
    // than the device creating and clearing new ones. The holder frees what it still has.
    void AdoptUploadedBuffers(UploadedData& buffers);
    void ReloadToGfxDevice();
    void CheckIfBuffersLost() {}
    void MarkDynamic();
    bool IsSuitableSizeForDynamicBatching() const;
    VertexBuffer* QueryGpuSkinSourceBuffer(int bonesPerVertex);
    void InvalidateGpuSkinSourceBuffers();
    // A quad submesh draws from its triangle range, and with tessellation a strip one does.
    DrawBuffersRange GetSubMeshDrawBuffersRange(int index, bool tessellationActive) const;
    const VertexBufferData& GetVertexBufferData() const;
    // The uploaded streams, the additional mesh's after them and the device's white colours when
    // it needs them; empty before the first upload.
    void GetMeshBuffers(MeshBuffers& buffers, UInt32 shaderChannels, const Mesh* additionalStreams = nullptr);
    // Uploads pending changes of a readable mesh first, as a draw would.
    bool HasVertexBufferForRendering()
    {
        if (m_IsReadable || m_KeepVertices)
            CreateMesh();
        return m_Uploaded.vertexBuffers[0] != nullptr;
    }
    const UploadedData& GetUploadedData() const { return m_Uploaded; }
    const MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }

  private:
    friend class CompressedMesh;
    template <class TransferFunction> void TransferRawForm(TransferFunction& transfer);
    template <class TransferFunction> void TransferCompressedForm(TransferFunction& transfer);
    void LoadOldVertexArrays(SafeBinaryRead& transfer);
    // Outside data is checked once after every read: each fault is logged and its part dropped, so
    // that the rest stays drawable.
    void ValidateLoadedData();
    void RecalculateBoundsInternal();
    // allVertices: the box of every vertex, when already known.
    void RecalculateSubmeshBoundsInternal(unsigned submesh, const MinMaxAABB* allVertices = nullptr);
    void NotifyBoundsChanged();
    // Makes the channel float x dimension (counted as added) and copies values into it.
    void SetChannel(ShaderChannel channel, VertexChannelFormat format, int dimension, const void* data,
                    size_t count, const char* name, bool throughChannelsDirty);
    void ExtractChannel(ShaderChannel channel, VertexChannelFormat format, int dimension, void* out) const;
    void ResizeChannelInPlace(UInt32 add, UInt32 remove, const VertexChannelsLayout& layout);
    bool GetPositions(const UInt8*& data, int& stride) const;

    SharedMeshData* m_SharedData;
    SubMeshList m_SubMeshes;
    BlendShapeData m_Shapes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    SInt32 m_MaxBoneIndex;
    AABB m_LocalAABB;
    CollisionMeshData m_CollisionMesh;
    MeshUserNode m_ObjectUsers; // sentinel of the users' ring
    IntermediateUsers m_IntermediateUsers;
    int m_Owner = 0;
    bool m_IsReadable = true;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_VertexColorsSwizzled = false;
    UInt32 m_InternalMeshID = 0;

    mutable VertexBufferData m_VertexBufferData;
    UploadedData m_Uploaded;
    MeshVertexFormat* m_VertexFormat = nullptr; // shared, owned by the format manager
    VertexBuffer* m_GpuSkinSource[3] = {};      // 4, 2 and 1 bones per vertex
    bool m_WarnedAdditionalStreams = false;
};

// Appends the triangle lists of the strip and quad submeshes and records their ranges.
void ConvertSubMeshesToTriangles(SubMeshList& subMeshes, dynamic_array<UInt16>& indices);

// The sub-mesh a draw uses: an index past the last, or negative, takes the last.
inline int ClampSubMeshIndex(const Mesh& mesh, int index)
{
    const unsigned last = (unsigned)(mesh.GetSubMeshCount() - 1);
    return (unsigned)index > last ? (int)last : index;
}

// Bounds of each bone's bind-pose space over the vertices it influences (two corners per vertex
// when blend shapes move it).
void ComputeBoneBindPoseAABB(const Matrix4x4f* bindPoses, size_t boneCount, const UInt8* positions,
                             int stride, const BoneInfluence* influences, unsigned vertexCount,
                             const dynamic_array<BlendShapeVertex>& blendShapeVertices, MinMaxAABB* boxes);

// Installs the mesh class's registration for the engine's class table.
void InstallMeshClass();
