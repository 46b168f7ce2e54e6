#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Bubbles of this many bytes per class; the pool rounds them to whole pages.
const int s_PoolSize = 65536;

MemoryPool* s_MeshPool = nullptr;
MemoryPool* s_SortedMeshPool = nullptr;

MemoryPool* MakePool(const char* name, int blockSize)
{
    return ORVEX_NEW(MemoryPool, kMemPoolAlloc)(true, name, blockSize, s_PoolSize, kMemPoolAlloc, 16);
}

// Made on first use where the runtime initialisation has not run (tests, benchmarks).
MemoryPool& MeshPool()
{
    if (s_MeshPool == nullptr)
        s_MeshPool = MakePool("MeshIntermediateRenderer", (int)sizeof(MeshIntermediateRenderer));
    return *s_MeshPool;
}

MemoryPool& SortedMeshPool()
{
    if (s_SortedMeshPool == nullptr)
        s_SortedMeshPool = MakePool("MeshIntermediateRendererWithDistanceSortingOrder",
                                    (int)sizeof(MeshIntermediateRendererWithDistanceSortingOrder));
    return *s_SortedMeshPool;
}

void StaticInitializeIntermediateRenderers()
{
    MeshPool();
    SortedMeshPool();
}

void StaticDestroyIntermediateRenderers()
{
    ORVEX_DELETE(s_MeshPool, kMemPoolAlloc);
    s_MeshPool = nullptr;
    ORVEX_DELETE(s_SortedMeshPool, kMemPoolAlloc);
    s_SortedMeshPool = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_IntermediateRendererPools(StaticInitializeIntermediateRenderers,
                                                                StaticDestroyIntermediateRenderers);

IntermediateRenderers& TargetList(Camera* camera)
{
    return camera != nullptr ? camera->GetIntermediateRenderers() : GetScene().GetIntermediateRenderers();
}

AABB MeshBounds(const Mesh* mesh)
{
    return mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
}
} // namespace

// Base ---------------------------------------------------------------------------------------------

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate)
    , m_UserNode(this)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_UserNode.RemoveFromList();
    m_IsVisibleInScene = false;
    m_CustomProperties = nullptr;
    m_Properties.Clear();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds,
                                      PPtr<Orvex::Material> material, int layer, int castShadows,
                                      bool receiveShadows)
{
    m_Material = material;
    m_Layer = (unsigned)layer < 32u ? layer : 0;
    m_CastShadows = (UInt8)castShadows;
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = (int)ComputeTransformType(matrix, Vector3f::epsilon);
    m_TransformInfo.localAABB = localBounds;
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_Properties = block;
    m_Properties.ComputeHash();
    m_CustomProperties = &m_Properties;
}

// Meshes -------------------------------------------------------------------------------------------

void* MeshIntermediateRenderer::operator new(size_t) noexcept
{
    return MeshPool().Allocate();
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    MeshPool().Deallocate(block);
}

void* MeshIntermediateRendererWithDistanceSortingOrder::operator new(size_t) noexcept
{
    return SortedMeshPool().Allocate();
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* block)
{
    SortedMeshPool().Deallocate(block);
}

void MeshIntermediateRenderer::SetMesh(Mesh* mesh, int submeshIndex)
{
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        m_UserNode.RemoveFromList();
        mesh->AddIntermediateUser(m_UserNode);
        if (submeshIndex < 0 || submeshIndex >= mesh->GetSubMeshCount())
            submeshIndex = 0;
    }
    m_SubMeshIndex = submeshIndex;
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Orvex::Material> material, int layer, int castShadows,
                                          bool receiveShadows, int submeshIndex)
{
    SetMesh(mesh, submeshIndex);
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRendererWithDistanceSortingOrder::Initialize(
    const Matrix4x4f& matrix, Mesh* mesh, UInt16 sortingOrder, const AABB& localBounds,
    PPtr<Orvex::Material> material, int layer, int castShadows, bool receiveShadows, int submeshIndex)
{
    m_SortingOrder = sortingOrder;
    MeshIntermediateRenderer::Initialize(matrix, mesh, localBounds, material, layer, castShadows,
                                         receiveShadows, submeshIndex);
}

void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex, 0);
}

void MeshIntermediateRenderer::RenderMultiple(const RenderMultipleMeshData& data,
                                              const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels);
}

// Submission ---------------------------------------------------------------------------------------

BaseRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Orvex::Material> material, int layer, int castShadows,
                                          bool receiveShadows, int submeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows,
                         submeshIndex);
    TargetList(camera).Add(renderer);
    return renderer;
}

BaseRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                          PPtr<Orvex::Material> material, int layer, int castShadows,
                                          bool receiveShadows, int submeshIndex, Camera* camera)
{
    return AddMeshIntermediateRenderer(matrix, mesh, MeshBounds(mesh), material, layer, castShadows,
                                       receiveShadows, submeshIndex, camera);
}

BaseRenderer* AddMeshIntermediateRendererWithDistanceSortOrder(const Matrix4x4f& matrix, Mesh* mesh,
                                                               UInt16 sortingOrder, const AABB& localBounds,
                                                               PPtr<Orvex::Material> material, int layer,
                                                               int castShadows, bool receiveShadows,
                                                               int submeshIndex, Camera* camera)
{
    MeshIntermediateRendererWithDistanceSortingOrder* renderer =
        new MeshIntermediateRendererWithDistanceSortingOrder();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, mesh, sortingOrder, localBounds, material, layer, castShadows,
                         receiveShadows, submeshIndex);
    TargetList(camera).Add(renderer);
    return renderer;
}

BaseRenderer* AddMeshIntermediateRendererWithDistanceSortOrder(const Matrix4x4f& matrix, Mesh* mesh,
                                                               UInt16 sortingOrder,
                                                               PPtr<Orvex::Material> material, int layer,
                                                               int castShadows, bool receiveShadows,
                                                               int submeshIndex, Camera* camera)
{
    return AddMeshIntermediateRendererWithDistanceSortOrder(matrix, mesh, sortingOrder, MeshBounds(mesh),
                                                            material, layer, castShadows, receiveShadows,
                                                            submeshIndex, camera);
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    TargetList(camera).Add(renderer);
}
