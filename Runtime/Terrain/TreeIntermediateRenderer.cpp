/*
 * Draws single placed trees as nodes of the camera's culling, in three forms: legacy meshes, mesh
 * levels of LOD trees, and billboards. The tree renderer creates the objects and refreshes their
 * fade or wind; Render or RenderMultiple then sends property blocks and meshes to the device.
 * Meshes, material lists and wind blocks are held by pointer and belong to others, so these
 * objects must not be used after their sources go. Tree data is looked up by instance index at
 * draw time instead of being copied.
 */
#include "Runtime/Terrain/TreeIntermediateRenderer.h"

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Network/ForwardLinearAllocator.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <typeinfo>

namespace
{
// One dynamic batch takes at most this many vertices and indices.
const unsigned kTreeBillboardRunMaxVertices = 65535;
const unsigned kTreeBillboardRunMaxIndices = 32000;

// True when the first material's saved "_WindQuality" is absent or 0, or there is no such material.
bool MaterialHasNoWind(const Orvex::Material* material)
{
    // No material counts as no wind, so the wind updates below then pass index -1 and no wind is
    // ticked for that tree.
    if (material == nullptr)
        return true;
    Glintwork::FastPropertyName windQuality;
    windQuality.Init("_WindQuality");
    const OrvexPropertySheet::FloatMap& floats = material->GetSavedProperties().m_Floats;
    const OrvexPropertySheet::FloatMap::const_iterator found = floats.find(windQuality);
    return found == floats.end() || found->second == 0.0f;
}

// The class is final: a type test stands for the cast, once per batched item.
const BillboardTreeInstanceRenderer* AsBillboardTree(const BaseRenderer* renderer)
{
    return renderer != nullptr && typeid(*renderer) == typeid(BillboardTreeInstanceRenderer)
               ? static_cast<const BillboardTreeInstanceRenderer*>(renderer)
               : nullptr;
}

Orvex::Material* ResolveTreeMaterial(const PPtr<Orvex::Material>& reference)
{
    // ID 0 is the null reference and is answered without a lookup. The dynamic cast gives null
    // when the ID belongs to an object of another class, so callers need one null test for both
    // cases.
    if (reference.GetInstanceID() == 0)
        return nullptr;
    return dynamic_cast<Orvex::Material*>((Object*)PPtr<Object>(reference.GetInstanceID()));
}
} // namespace

// Base -------------------------------------------------------------------------------------------------

ForwardLinearAllocator* TreeIntermediateRenderer::s_Allocator = nullptr;

// Because this operator is noexcept, a new expression that gets null from it skips the constructor
// and yields null itself. Code that creates a renderer therefore sets s_Allocator first and tests
// the result.
void* TreeIntermediateRenderer::operator new(size_t size) noexcept
{
    // Matrix members want 16 bytes.
    return s_Allocator != nullptr ? s_Allocator->allocate(size, 16) : nullptr;
}

// The destructor has already run when this is called. The block stays occupied until the rewind,
// so deleting one renderer makes no room for another.
void TreeIntermediateRenderer::operator delete(void*)
{
    // Released with the allocator's rewind.
}

TreeIntermediateRenderer::TreeIntermediateRenderer(Kind kind, TreeRenderer& owner, int instanceIndex)
    : m_Kind(kind)
    , m_TreeRenderer(owner)
    , m_InstanceIndex(instanceIndex)
{
}

int TreeIntermediateRenderer::GetLayer() const
{
    return m_TreeRenderer.GetLastLayer();
}

// Usage 0 means the tree takes no probes and stays that way. Otherwise an offset of 100 gives
// instance 7 the baked probe 107 and usage 2; an offset of -1 sets usage 1 and clears the index,
// except at creation, where the usage copied from the source is kept.
void TreeIntermediateRenderer::ApplyLightProbeRule(int offset, bool atCreation)
{
    if (m_LightProbeUsage == 0)
        return;
    if (offset == -1)
    {
        if (atCreation)
            return;
        m_LightProbeUsage = 1;
        m_LightProbeIndex = -1;
        return;
    }
    m_LightProbeUsage = 2;
    m_LightProbeIndex = offset + m_InstanceIndex;
}

// The index is checked against the list as it is now, since trees may have been removed after this
// renderer was made. The result points into the list's storage, so it must not be kept across a
// change to that list.
const TreeInstance* TreeIntermediateRenderer::GetTree() const
{
    const TreeDatabase* database = m_TreeRenderer.GetDatabase();
    if (database == nullptr || m_InstanceIndex < 0 ||
        (size_t)m_InstanceIndex >= database->GetInstances().size())
        return nullptr;
    return &database->GetInstances()[(size_t)m_InstanceIndex];
}

void TreeIntermediateRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subsetIndex, 0);
}

// Legacy trees -------------------------------------------------------------------------------------------

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, Mesh* mesh,
                                                       const dynamic_array<Orvex::Material*>& materials,
                                                       const Matrix4x4f& matrix, const AABB& localBounds)
    : TreeIntermediateRenderer(kLegacyTreeRenderer, owner, instanceIndex)
    , m_Materials(&materials)
{
    // No material is passed, because GetMaterial answers from the prototype's list. That list is
    // held by address, so the prototype record must stay in place while this renderer is in use.
    MeshIntermediateRenderer::Initialize(matrix, mesh, localBounds, PPtr<Orvex::Material>(), 0, 1, true, 0);
    m_CustomProperties = &m_Properties;
}

PPtr<Orvex::Material> LegacyTreeInstanceRenderer::GetMaterial(int index) const
{
    // An index outside the list gives an empty reference; a mesh may have more subsets than the
    // prototype has materials.
    if (index < 0 || index >= (int)m_Materials->size())
        return PPtr<Orvex::Material>();
    return PPtr<Orvex::Material>((*m_Materials)[(size_t)index]);
}

// A tree in the middle of its cross-fade neither casts nor receives shadows; both flags return
// once the fade value reaches 1.
void LegacyTreeInstanceRenderer::Update(bool fullyFadedIn)
{
    m_CastShadows = fullyFadedIn ? 1 : 0;
    m_ReceiveShadows = fullyFadedIn ? 1 : 0;
}

// LOD trees ----------------------------------------------------------------------------------------------

LODTreeInstanceRenderer::LODTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex, MeshRenderer& source,
                                                 const Matrix4x4f& matrix, int windIndex)
    : TreeIntermediateRenderer(kLODTreeRenderer, owner, instanceIndex)
    , m_Materials(&source.GetMaterialArray())
    , m_WindIndex(windIndex)
    , m_UseWind(false)
    , m_NoWind(true)
{
    // Probe usage is copied before the creator calls ApplyLightProbeRule, which reads it: a source
    // with usage 0 stays without probes whatever the offset.
    m_LightProbeUsage = source.m_LightProbeUsage;
    m_ReflectionProbeUsage = source.m_ReflectionProbeUsage;
    Mesh* mesh = dynamic_cast<Mesh*>((Object*)PPtr<Object>(source.GetSharedMesh().GetInstanceID()));
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    MeshIntermediateRenderer::Initialize(matrix, mesh, bounds, PPtr<Orvex::Material>(), 0,
                                         source.m_CastShadows, source.m_ReceiveShadows != 0, 0);
    // Decided once, from the first material alone. The count is tested first so that element 0 of
    // an empty array is not read.
    m_NoWind = source.GetMaterialCount() == 0 ||
               MaterialHasNoWind(ResolveTreeMaterial(source.GetMaterialArray()[0]));
}

PPtr<Orvex::Material> LODTreeInstanceRenderer::GetMaterial(int index) const
{
    if (index < 0 || index >= (int)m_Materials->size())
        return PPtr<Orvex::Material>();
    return (*m_Materials)[(size_t)index];
}

// Index -1 makes ComputeWindProperties return no block and no wind, which leaves the renderer free
// to batch. Otherwise the block belongs to the tree's wind record and is only pointed at here; the
// cast is needed because the member is not const.
void LODTreeInstanceRenderer::UpdateWind()
{
    const TreeRenderer::WindProperties wind =
        m_TreeRenderer.ComputeWindProperties(m_NoWind ? -1 : m_WindIndex, false);
    m_CustomProperties = const_cast<MaterialPropertyBlock*>(wind.block);
    m_UseWind = wind.hasWind;
}

// Billboard trees ----------------------------------------------------------------------------------------

BillboardTreeInstanceRenderer::BillboardTreeInstanceRenderer(TreeRenderer& owner, int instanceIndex,
                                                             int windIndex, int billboardAsset,
                                                             bool useLightProbes)
    : TreeIntermediateRenderer(kBillboardTreeRenderer, owner, instanceIndex)
    , m_BillboardAsset(billboardAsset)
    , m_WindIndex(windIndex)
    , m_WindPhase(0.0f)
    , m_NoWind(true)
{
    m_LightProbeUsage = useLightProbes ? 1 : 0;
    // Until the first UpdateWind the billboard draws with the manager's shared camera block, so
    // the pointer is valid from the start.
    m_CustomProperties =
        const_cast<MaterialPropertyBlock*>(&GetBillboardBatchManager().GetCameraProperties());
}

// A null mesh takes the else branch: the node leaves the list it is linked in, and the cleared
// pointer makes Render return early. The wind flag is worked out again because the new material
// may differ in its saved wind setting.
void BillboardTreeInstanceRenderer::UpdateMaterialAndMesh(Orvex::Material* material, Mesh* mesh)
{
    if (mesh != nullptr)
        SetMesh(mesh, 0);
    else
    {
        m_UserNode.RemoveFromList();
        m_Mesh = nullptr;
    }
    m_Material = PPtr<Orvex::Material>(material);
    m_NoWind = MaterialHasNoWind(material);
}

void BillboardTreeInstanceRenderer::UpdateWind()
{
    const TreeRenderer::WindProperties wind =
        m_TreeRenderer.ComputeWindProperties(m_NoWind ? -1 : m_WindIndex, true);
    // Without wind the block falls back to the shared camera properties, and the phase becomes 0.
    const MaterialPropertyBlock* block =
        wind.block != nullptr ? wind.block : &GetBillboardBatchManager().GetCameraProperties();
    m_CustomProperties = const_cast<MaterialPropertyBlock*>(block);
    m_WindPhase = wind.phase;
}

// Blocks are set from general to specific: the camera's values, then the tree's wind block if it
// is a different one, then the instance vector. The vector holds width scale, height scale,
// rotation and wind phase; a tree no longer in the list draws with 1, 1, 0 and its last phase.
void BillboardTreeInstanceRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    BillboardBatchManager& manager = GetBillboardBatchManager();
    const MaterialPropertyBlock& common = manager.GetCameraProperties();
    device.SetMaterialProperties(common);
    if (m_CustomProperties != nullptr && m_CustomProperties != &common)
        device.SetMaterialProperties(*m_CustomProperties);
    const TreeInstance* tree = GetTree();
    MaterialPropertyBlock instance;
    instance.SetMemoryLabel(kMemTempAlloc);
    instance.AddPropertyVector(
        manager.GetInstanceDataName(),
        tree != nullptr ? Vector4f(tree->widthScale, tree->heightScale, tree->rotation, m_WindPhase)
                        : Vector4f(1.0f, 1.0f, 0.0f, m_WindPhase));
    instance.ComputeHash();
    device.SetMaterialProperties(instance);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subsetIndex, 0);
}

void BillboardTreeInstanceRenderer::RenderMultiple(const RenderMultipleMeshData& data,
                                                   const ChannelAssigns& channels)
{
    const BatchInstanceData* instances = data.instances;
    const int count = data.count;
    if (instances == nullptr || count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    BillboardBatchManager& manager = GetBillboardBatchManager();
    const MaterialPropertyBlock& common = manager.GetCameraProperties();
    device.SetMaterialProperties(common);
    // One property set serves the whole call, taken from the first item. Values that differ
    // between trees travel through AddBatchInstance instead.
    const BaseRenderer* first = instances[0].renderer;
    if (first != nullptr && first->m_CustomProperties != nullptr && first->m_CustomProperties != &common)
        device.SetMaterialProperties(*first->m_CustomProperties);

    // One pass: an item that would take the run past a limit ends it and heads the next one,
    // whose batch takes that item's material. A run headed by anything else draws nothing.
    bool running = false; // a run has items
    bool open = false;    // its batch began
    unsigned vertices = 0, indices = 0;
    const Mesh* countedMesh = nullptr;
    unsigned meshVertices = 0, meshIndices = 0;
    for (int i = 0; i < count; ++i)
    {
        const BillboardTreeInstanceRenderer* renderer = AsBillboardTree(instances[i].renderer);
        const Mesh* mesh = renderer != nullptr ? renderer->m_Mesh : nullptr;
        // Billboards of one asset share one mesh: its counts are asked once.
        if (mesh != countedMesh)
        {
            countedMesh = mesh;
            meshVertices = mesh != nullptr ? mesh->GetVertexCount() : 0;
            meshIndices = mesh != nullptr ? mesh->GetTotalIndexCount() : 0;
        }
        // With 65,000 vertices counted, a mesh of 600 would make 65,600, above 65,535, so the run
        // ends first. The test needs a started run, so a mesh too large by itself still gets a run
        // of its own.
        if (running && (vertices + meshVertices > kTreeBillboardRunMaxVertices ||
                        indices + meshIndices > kTreeBillboardRunMaxIndices))
        {
            if (open)
                manager.EndBatchAndSubmit();
            running = open = false;
            vertices = indices = 0;
        }
        if (!running)
        {
            running = true;
            open = renderer != nullptr &&
                   manager.BeginBatch(ResolveTreeMaterial(renderer->m_Material), channels);
        }
        // Skipped items are counted too, so a run may be split earlier than its drawn contents
        // require, but not later.
        vertices += meshVertices;
        indices += meshIndices;
        if (!open || renderer == nullptr)
            continue;
        const TreeInstance* tree = renderer->GetTree();
        if (tree == nullptr)
            continue;
        // Elements 12 to 14 are the translation of the column-major matrix; scale and rotation
        // come from the tree instance.
        const Matrix4x4f& xform = instances[i].xform;
        manager.AddBatchInstance(PPtr<BillboardAsset>(renderer->m_BillboardAsset),
                                 Vector3f(xform[12], xform[13], xform[14]), tree->widthScale,
                                 tree->heightScale, tree->rotation, renderer->m_WindPhase);
    }
    // The loop submits a run only when a later item ends it, so the last one is closed here.
    if (open)
        manager.EndBatchAndSubmit();
}
