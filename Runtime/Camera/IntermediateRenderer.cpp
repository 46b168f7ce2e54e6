/*
 * Turns mesh and sprite draws submitted from code into short-lived renderer objects and hands them
 * to a camera's or the scene's list. The submission functions take one path: allocate from the
 * class's pool, bind the asset, store material, layer, matrix and bounds, then queue. The list
 * copies layer and bounds when the renderer is added and deletes the renderer when cleared, which
 * returns its block to the pool. In between, Render draws the asset, or nothing if the asset has
 * been deleted meanwhile. The pools are shared by the whole file and outlive the single renderers.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Bubbles of this many bytes per class; the pool rounds them to whole pages.
const int s_PoolSize = 65536;

// One pool per concrete class, since a pool hands out blocks of the single size it was made with.
// Null until first use or runtime initialisation, and null again after cleanup.
MemoryPool* s_MeshPool = nullptr;
MemoryPool* s_SortedMeshPool = nullptr;
MemoryPool* s_SpritePool = nullptr;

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

// Separate from the mesh pool because the sorted class adds a field, and the mesh pool's blocks
// are sized for the base class alone.
MemoryPool& SortedMeshPool()
{
    if (s_SortedMeshPool == nullptr)
        s_SortedMeshPool = MakePool("MeshIntermediateRendererWithDistanceSortingOrder",
                                    (int)sizeof(MeshIntermediateRendererWithDistanceSortingOrder));
    return *s_SortedMeshPool;
}

MemoryPool& SpritePool()
{
    if (s_SpritePool == nullptr)
        s_SpritePool = MakePool("SpriteIntermediateRenderer", (int)sizeof(SpriteIntermediateRenderer));
    return *s_SpritePool;
}

// Calling the accessors is enough to create the pools; one that already exists is kept, so running
// this after an early first use does no harm.
void StaticInitializeIntermediateRenderers()
{
    MeshPool();
    SortedMeshPool();
    SpritePool();
}

// Renderers have to be deleted before this runs: a later delete would go through the accessor,
// which makes a new pool, and hand that pool a block it never gave out. Resetting each pointer to
// null lets a later initialisation build the pools again.
void StaticDestroyIntermediateRenderers()
{
    ORVEX_DELETE(s_MeshPool, kMemPoolAlloc);
    s_MeshPool = nullptr;
    ORVEX_DELETE(s_SortedMeshPool, kMemPoolAlloc);
    s_SortedMeshPool = nullptr;
    ORVEX_DELETE(s_SpritePool, kMemPoolAlloc);
    s_SpritePool = nullptr;
}

// Constructing this static object registers the pair of functions; nothing else in the file calls
// them.
RegisterRuntimeInitializeAndCleanup s_IntermediateRendererPools(StaticInitializeIntermediateRenderers,
                                                                StaticDestroyIntermediateRenderers);

IntermediateRenderers& TargetList(Camera* camera)
{
    return camera != nullptr ? camera->GetIntermediateRenderers() : GetScene().GetIntermediateRenderers();
}

// Loaded when needed; null when the reference names nothing or no 2D texture.
const Texture2D* ResolveSpriteTexture(const PPtr<Texture2D>& reference)
{
    // Instance ID 0 means the reference is empty, so the lookup is skipped.
    const int id = reference.GetInstanceID();
    if (id == 0)
        return nullptr;
    // Resolved as a plain Object so that the class can be checked before the cast; an object of
    // another class gives null instead of being read as a Texture2D.
    Object* object = PPtr<Object>(id);
    return object != nullptr &&
                   Object::IsDerivedFromClassID(object->GetClassID(), Texture2D::GetClassIDStatic())
               ? static_cast<const Texture2D*>(object)
               : nullptr;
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
    // The node is a member of this object, so it must leave the asset's list before its memory
    // goes back to the pool; otherwise the asset would still reach it when notifying its users.
    m_UserNode.RemoveFromList();
    m_IsVisibleInScene = false;
    // This may point at m_Properties, so it is dropped before the block is cleared.
    m_CustomProperties = nullptr;
    m_Properties.Clear();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds,
                                      PPtr<Orvex::Material> material, int layer, int castShadows,
                                      bool receiveShadows)
{
    m_Material = material;
    // The unsigned cast checks both ends at once: -1 becomes 4294967295 and fails the test like 32
    // does, so both give layer 0, while 31 is kept.
    m_Layer = (unsigned)layer < 32u ? layer : 0;
    m_CastShadows = (UInt8)castShadows;
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = (int)ComputeTransformType(matrix, Vector3f::epsilon);
    m_TransformInfo.localAABB = localBounds;
    // The world box is derived once from the submitted local box and matrix; UpdateTransformInfo
    // is empty for these renderers, so a changed matrix needs another Initialize.
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

// The block is copied, so the caller may pass a temporary. The hash is taken after the copy so
// that it describes the renderer's own contents.
void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_Properties = block;
    m_Properties.ComputeHash();
    m_CustomProperties = &m_Properties;
}

// Meshes -------------------------------------------------------------------------------------------

void* MeshIntermediateRenderer::operator new(size_t) noexcept
{
    // The requested size is ignored, so a derived class with more data needs its own pair of
    // operators and its own pool, as the sorted variant has.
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
        // Leaving the old list first lets a renderer be initialised again with another mesh. Being
        // in the mesh's list is what brings OnAssetDeleted here, which clears m_Mesh.
        m_UserNode.RemoveFromList();
        mesh->AddIntermediateUser(m_UserNode);
        if (submeshIndex < 0 || submeshIndex >= mesh->GetSubMeshCount())
            submeshIndex = 0;
    }
    // With three submeshes, 2 is kept while 3 and -1 become 0. Without a mesh the index is stored
    // unchecked, which does not matter to Render since it returns early.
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

// The subset argument is ignored: the submesh was fixed at submission. Custom properties are set
// only if a block was given through SetPropertyBlock.
void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex, 0);
}

// Works from the batch data alone and reads none of this renderer's own members, so its property
// block is not applied here.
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
    // The class's operator new is noexcept, so when it returns null the constructor is skipped and
    // the expression yields null; the caller then gets null and nothing is queued.
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows,
                         submeshIndex);
    // Queued last because the list copies the layer and world box on adding; values set afterwards
    // would not reach its nodes and boxes. The list now owns the renderer, and the returned
    // pointer is valid only until the list is cleared.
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

// The list takes ownership and will delete the renderer, so it must be non-null, allocated with
// new and already initialised, as its layer and bounds are read right here.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    TargetList(camera).Add(renderer);
}

// Sprites ------------------------------------------------------------------------------------------

void* SpriteIntermediateRenderer::operator new(size_t) noexcept
{
    return SpritePool().Allocate();
}

void SpriteIntermediateRenderer::operator delete(void* block)
{
    SpritePool().Deallocate(block);
}

ORVEX_READS_SPRITE_FROM_BELOW void
SpriteIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds,
                                       PPtr<Orvex::Material> material, int layer, const ColorRGBA32& colour)
{
    m_Sprite = sprite;
    if (sprite != nullptr)
    {
        m_UserNode.RemoveFromList();
        sprite->AddIntermediateUser(m_UserNode);
    }
    // Bytes 0 to 255 become floats 0 to 1: 255 gives 1.0, 51 gives 0.2.
    m_Color = ColorRGBAf(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
    // A reference to nothing loadable falls back to the built-in sprite material.
    Orvex::Material* resolved = material;
    if (resolved == nullptr)
    {
        // If there is no default material either, the reference gets ID 0 and stays empty.
        Orvex::Material* fallback = SpriteRenderer::GetDefaultSpriteMaterial();
        material = PPtr<Orvex::Material>(fallback != nullptr ? fallback->GetInstanceID() : 0);
    }
    MaterialPropertyBlock properties;
    const Texture2D* texture =
        sprite != nullptr ? ResolveSpriteTexture(sprite->GetRenderData().texture) : nullptr;
    // The texture travels in the property block, not in the material, so sprites with different
    // textures can share one material.
    SpriteRenderer::SetupMaterialPropertyBlock(properties, texture);
    SetPropertyBlock(properties);
    // Runs after the fallback so that the material stored is the one that was settled on; 0 and
    // false turn shadow casting and receiving off.
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, 0, false);
}

ORVEX_READS_SPRITE_FROM_BELOW void SpriteIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    // Null when submitted without a sprite or when the sprite was deleted after being queued.
    if (m_Sprite == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawSpriteRaw(channels, *m_Sprite, m_Color);
}

ORVEX_READS_SPRITE_FROM_BELOW BaseRenderer*
AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds,
                              PPtr<Orvex::Material> material, int layer, const ColorRGBA32& colour,
                              Camera* camera)
{
    SpriteIntermediateRenderer* renderer = new SpriteIntermediateRenderer();
    if (renderer == nullptr)
        return nullptr;
    renderer->Initialize(matrix, sprite, localBounds, material, layer, colour);
    TargetList(camera).Add(renderer);
    return renderer;
}

ORVEX_READS_SPRITE_FROM_BELOW BaseRenderer*
AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, PPtr<Orvex::Material> material,
                              int layer, const ColorRGBA32& colour, Camera* camera)
{
    const AABB bounds =
        sprite != nullptr ? sprite->GetBounds(Vector2f(0.0f, 0.0f)) : AABB(Vector3f::zero, Vector3f::zero);
    return AddSpriteIntermediateRenderer(matrix, sprite, bounds, material, layer, colour, camera);
}
