#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeIntermediateRenderer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const int kBillboardMeshHideFlags = 61;
// Vertex, colour, texcoord0 and texcoord1.
const UInt32 kBillboardChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                  (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);

struct BillboardVertex
{
    Vector3f position;
    UInt8 color[4];
    float u, halfSize;
    float offsetX, offsetY;
};
static_assert(sizeof(BillboardVertex) == 32, "billboard vertices are 32 bytes");

bool HasUsablePrototype(const TreeDatabase& database)
{
    for (const TreeDatabase::Prototype& record : database.GetPrototypes())
        if (record.treeType != TreeDatabase::kInvalidTree)
            return true;
    return false;
}

float HorizontalDistanceSquared(const AABB& box, const Vector3f& p)
{
    const float dx = std::max(std::fabs(p.x - box.GetCenter().x) - box.GetExtent().x, 0.0f);
    const float dz = std::max(std::fabs(p.z - box.GetCenter().z) - box.GetExtent().z, 0.0f);
    return dx * dx + dz * dz;
}

// The integer part of (c / 255) (l / 255) × 255 + 0.5, which is c l / 255 rounded: its
// fraction is never a half.
UInt8 BillboardColorByte(UInt8 color, UInt8 lightmap)
{
    return (UInt8)((2u * color * lightmap + 255u) / 510u);
}

Glintwork::FastPropertyName RendererPropertyName(const char* name)
{
    Glintwork::FastPropertyName property;
    property.Init(name);
    return property;
}

float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

Mesh* NewTreeMesh(const char* name)
{
    Mesh* mesh = dynamic_cast<Mesh*>(
        Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    mesh->SetHideFlags(kBillboardMeshHideFlags);
    if (name != nullptr)
        mesh->SetName(name);
    return mesh;
}

// A float mapped to an unsigned integer of the same order.
UInt32 OrderedBits(float key)
{
    UInt32 bits;
    std::memcpy(&bits, &key, sizeof(bits));
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Slots ordered by key, smallest first, equal keys in slot order: a stable radix sort of the
// four bytes, skipping a byte that every key shares (the high bytes of keys in a narrow range).
void SortSlotsByKey(const UInt32* keys, size_t count, UInt16* slots, UInt16* scratch)
{
    UInt32 histogram[4][256] = {};
    for (size_t j = 0; j < count; ++j)
    {
        const UInt32 key = keys[j];
        ++histogram[0][key & 255];
        ++histogram[1][(key >> 8) & 255];
        ++histogram[2][(key >> 16) & 255];
        ++histogram[3][key >> 24];
    }
    for (size_t j = 0; j < count; ++j)
        slots[j] = (UInt16)j;
    UInt16* from = slots;
    UInt16* to = scratch;
    for (int pass = 0; pass < 4; ++pass)
    {
        UInt32* buckets = histogram[pass];
        const int shift = pass * 8;
        if (count == 0 || buckets[(keys[0] >> shift) & 255] == count)
            continue;
        UInt32 sum = 0;
        for (int b = 0; b < 256; ++b)
        {
            const UInt32 start = sum;
            sum += buckets[b];
            buckets[b] = start;
        }
        for (size_t j = 0; j < count; ++j)
        {
            const UInt16 slot = from[j];
            to[buckets[(keys[slot] >> shift) & 255]++] = slot;
        }
        std::swap(from, to);
    }
    if (from != slots)
        std::memcpy(slots, from, count * sizeof(UInt16));
}

void WriteQuadIndices(const UInt16* slots, size_t count, UInt16* out)
{
    for (size_t k = 0; k < count; ++k)
    {
        const UInt16 base = (UInt16)((slots != nullptr ? slots[k] : k) * 4);
        out[0] = base;
        out[1] = (UInt16)(base + 1);
        out[2] = (UInt16)(base + 2);
        out[3] = (UInt16)(base + 2);
        out[4] = (UInt16)(base + 1);
        out[5] = (UInt16)(base + 3);
        out += 6;
    }
}
} // namespace

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& position)
    : m_Database(nullptr)
    , m_TerrainSize(0, 0, 0)
    , m_Position(0, 0, 0)
    , m_SqrTreeDistance(0)
    , m_CrossFadeLength(0)
    , m_SqrMeshTreeDistance(0)
    , m_LastLayer(-1)
    , m_VisibleMeshTrees(kMemTerrain)
    , m_RenderedBatches(kMemTerrain)
    , m_TemporaryDistances(kMemTerrain)
    , m_BillboardMaterial(nullptr)
    , m_DynamicBillboardMesh(nullptr)
    , m_RendererAllocator(8192, kMemTerrain)
    , m_LegacyTreeNodes(kMemTerrain)
    , m_LegacyTreeBounds(kMemTerrain)
    , m_InstanceToLegacyNode(kMemTerrain)
{
    if (!HasUsablePrototype(database))
        return;
    m_Database = &database;
    m_TerrainSize = database.GetOwner().GetHeightmap().GetSize();
    m_Position = position;
    m_ImposterRenderTexture.reset(new ImposterRenderTexture(database));
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        ErrorString(
            "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
            "shader in Graphics settings.");
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            shader = mapper->FindShader("Diffuse");
    }
    if (shader != nullptr)
        m_BillboardMaterial = Orvex::Material::CreateMaterial(*shader, kBillboardMeshHideFlags);
    BindImposterTexture();
    m_TreeBinaryTree = TreeBinaryTreeBuilder::Build(database, m_Position, m_TerrainSize, kMaxTreesPerLeaf);
    PopulateRenderers();
}

void TreeRenderer::PopulateRenderers()
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    // Every entry written (-1 without a renderer), so that none is ever read unset.
    m_InstanceToLegacyNode.resize_initialized(trees.size(), -1);
    for (size_t i = 0; i < trees.size(); ++i)
        CreateMeshTreeRendererForTree((int)i);
}

void TreeRenderer::CreateMeshTreeRendererForTree(int i)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)i];
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    if (tree.index < 0 || (size_t)tree.index >= records.size())
        return;
    const TreeDatabase::Prototype& record = records[(size_t)tree.index];
    Mesh* mesh = record.treeType == TreeDatabase::kLegacyTree
                     ? dynamic_cast<Mesh*>((Object*)PPtr<Object>(record.mesh.GetInstanceID()))
                     : nullptr;
    if (mesh == nullptr)
        return;
    Matrix4x4f matrix;
    matrix.SetTranslate(GetTreePosition(tree));
    // The bottom stays put and the box grows upward with the height scale.
    const AABB& local = mesh->GetBounds();
    const Vector3f& c = local.GetCenter();
    const Vector3f& e = local.GetExtent();
    const AABB bounds(Vector3f(c.x, c.y + (tree.heightScale - 1.0f) * e.y, c.z),
                      Vector3f(tree.widthScale * e.x, tree.heightScale * e.y, tree.widthScale * e.z));
    LegacyTreeInstanceRenderer::s_Allocator = &m_RendererAllocator;
    LegacyTreeInstanceRenderer* renderer =
        new LegacyTreeInstanceRenderer(*this, i, mesh, record.materials, matrix, bounds);
    LegacyTreeInstanceRenderer::s_Allocator = nullptr;
    if (renderer == nullptr)
        return;
    m_InstanceToLegacyNode[(size_t)i] = (int)m_LegacyTreeNodes.size();
    renderer->ApplyLightProbeRule(m_LightProbeIndexOffset, true);
    Orvex::SceneNode node = {};
    node.renderer = renderer;
    node.layer = renderer->GetLayer() & 31;
    node.occlusionObjectIndex = -1;
    m_LegacyTreeNodes.push_back(node);
    m_LegacyTreeBounds.push_back(renderer->GetTransformInfo().worldAABB);
}

void TreeRenderer::UpdateProbeIndex(int offset)
{
    if (offset == m_LightProbeIndexOffset)
        return;
    m_LightProbeIndexOffset = offset;
    for (Orvex::SceneNode& node : m_LegacyTreeNodes)
        static_cast<LegacyTreeInstanceRenderer*>(node.renderer)->ApplyLightProbeRule(offset, false);
}

void TreeRenderer::ClearRenderers()
{
    LegacyTreeInstanceRenderer::s_Allocator = &m_RendererAllocator;
    for (Orvex::SceneNode& node : m_LegacyTreeNodes)
        delete static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
    LegacyTreeInstanceRenderer::s_Allocator = nullptr;
    m_LegacyTreeNodes.clear_dealloc();
    m_LegacyTreeBounds.clear_dealloc();
    m_InstanceToLegacyNode.clear_dealloc();
    m_RendererAllocator.rewind();
}

void TreeRenderer::CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes,
                                        dynamic_array<AABB, 16>& bounds) const
{
    for (UInt32 instance : m_VisibleMeshTrees)
    {
        const int node = instance < m_InstanceToLegacyNode.size() ? m_InstanceToLegacyNode[instance] : -1;
        if (node < 0)
            continue;
        nodes.push_back(m_LegacyTreeNodes[(size_t)node]);
        bounds.push_back(m_LegacyTreeBounds[(size_t)node]);
    }
}

void TreeRenderer::BindImposterTexture()
{
    const Glintwork::FastPropertyName mainTex = RendererPropertyName("_MainTex");
    if (m_BillboardMaterial != nullptr && m_ImposterRenderTexture != nullptr &&
        m_BillboardMaterial->HasProperty(mainTex))
        m_BillboardMaterial->SetTexture(mainTex, (Texture*)m_ImposterRenderTexture->GetTexture());
}

void TreeRenderer::DestroyExtraBillboardMeshes()
{
    for (Mesh* mesh : m_ExtraBillboardMeshes)
        DestroySingleObject(mesh);
    m_ExtraBillboardMeshes.clear();
}

TreeRenderer::~TreeRenderer()
{
    ClearRenderers();
    DestroyExtraBillboardMeshes();
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        leaf->DestroyBatchMeshes();
    if (m_DynamicBillboardMesh != nullptr)
        DestroySingleObject(m_DynamicBillboardMesh);
    if (m_BillboardMaterial != nullptr)
        DestroySingleObject(m_BillboardMaterial);
    m_ImposterRenderTexture.reset();
    m_TreeBinaryTree.reset();
}

Vector3f TreeRenderer::GetTreePosition(const TreeInstance& instance) const
{
    return Vector3f(instance.position.x * m_TerrainSize.x, instance.position.y * m_TerrainSize.y,
                    instance.position.z * m_TerrainSize.z) +
           m_Position;
}

void TreeRenderer::ReloadTrees()
{
    ReloadTrees(kMaxTreesPerLeaf);
}

void TreeRenderer::ReloadTrees(int maxTreesPerLeaf)
{
    if (m_Database != nullptr)
    {
        m_TreeBinaryTree =
            TreeBinaryTreeBuilder::Build(*m_Database, m_Position, m_TerrainSize, maxTreesPerLeaf);
        m_RenderedBatches.clear();
    }
    m_VisibleMeshTrees.clear();
    m_RenderersDirty = true;
}

void TreeRenderer::RemoveTrees(const Vector3f&, float, int)
{
    ReloadTrees(kMaxTreesPerLeaf);
}

void TreeRenderer::InjectTree(const TreeInstance&)
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    m_InstanceToLegacyNode.push_back(-1);
    const TreeInstance& last = m_Database->GetInstances().back();
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    if (last.index < 0 || (size_t)last.index >= records.size())
        return;
    if (records[(size_t)last.index].treeType != TreeDatabase::kLegacyTree)
        return;
    if (m_TreeBinaryTree == nullptr ||
        !TreeBinaryTreeBuilder::AddLastTree(*m_TreeBinaryTree, m_Position, m_TerrainSize, kMaxTreesPerLeaf))
    {
        // The rebuild destroys every leaf with its batch meshes.
        m_RenderedBatches.clear();
        m_TreeBinaryTree =
            TreeBinaryTreeBuilder::Build(*m_Database, m_Position, m_TerrainSize, kMaxTreesPerLeaf);
    }
    CreateMeshTreeRendererForTree((int)m_Database->GetInstances().size() - 1);
}

void TreeRenderer::CleanupBillboardMeshes()
{
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        leaf->DestroyBatchMeshes();
    m_RenderedBatches.clear();
    if (m_DynamicBillboardMesh != nullptr)
        DestroySingleObject(m_DynamicBillboardMesh);
    m_DynamicBillboardMesh = nullptr;
}

void TreeRenderer::TraverseSpatialTree(const Plane planes[6], const Vector3f& camera,
                                       dynamic_array<UInt32>& billboards)
{
    if (m_Database == nullptr)
        return;
    m_TemporaryDistances.resize_initialized(m_Database->GetInstances().size(), 0.0f);
    dynamic_array<TreeBinaryTree*> previous(kMemTempAlloc);
    previous.swap(m_RenderedBatches);
    for (TreeBinaryTree* leaf : previous)
        if (leaf->batchState == 1)
            leaf->batchState = -1;
    m_VisibleMeshTrees.clear();
    RenderRecurse(m_TreeBinaryTree.get(), planes, billboards, camera);
    for (TreeBinaryTree* leaf : previous)
        if (leaf->batchState == -1)
            leaf->DestroyBatchMeshes();
}

void TreeRenderer::RenderRecurse(TreeBinaryTree* node, const Plane* planes, dynamic_array<UInt32>& billboards,
                                 const Vector3f& p)
{
    if (node == nullptr)
        return;
    const float d = HorizontalDistanceSquared(node->bounds, p);
    if (d > m_SqrTreeDistance)
        return;
    if (node->IsLeaf())
    {
        if (d > m_SqrMeshTreeDistance)
        {
            if (!IntersectAABBFrustumFull(node->bounds, planes))
                return;
            node->sortDirection = GetCameraCell(node->bounds, p);
            RenderBatch(*node, 0.0f);
            if (node->sortDirection != node->lastSortDirection)
            {
                node->lastSortDirection = node->sortDirection;
                RebuildBatchIndices(*node, node->sortDirection);
            }
            return;
        }
        const std::vector<TreeInstance>& trees = m_Database->GetInstances();
        for (UInt32 index : node->instances)
        {
            if (index >= trees.size())
                continue;
            const Vector3f q = GetTreePosition(trees[index]);
            const float dx = q.x - p.x, dz = q.z - p.z;
            const float dt = dx * dx + dz * dz;
            m_TemporaryDistances[index] = dt;
            if (dt >= m_SqrTreeDistance)
                continue;
            AABB box;
            if (dt >= m_SqrMeshTreeDistance &&
                GetTreeBox(*m_Database, index, m_Position, m_TerrainSize, box) &&
                IntersectAABBFrustumFull(box, planes))
                billboards.push_back(index);
            else
                m_VisibleMeshTrees.push_back(index);
        }
        return;
    }
    const float side = Dot(node->splitPlane.normal, p) + node->splitPlane.distance;
    if (side > 0)
    {
        RenderRecurse(node->back.get(), planes, billboards, p);
        RenderRecurse(node->front.get(), planes, billboards, p);
    }
    else
    {
        RenderRecurse(node->front.get(), planes, billboards, p);
        RenderRecurse(node->back.get(), planes, billboards, p);
    }
}

void TreeRenderer::RenderBatch(TreeBinaryTree& leaf, float)
{
    if (leaf.batchState == 0)
    {
        leaf.DestroyBatchMeshes();
        const size_t count = leaf.instances.size();
        for (size_t start = 0; start < count; start += kMaxBillboardsPerMesh)
        {
            Mesh* mesh = NewTreeMesh("tree billboard");
            if (mesh == nullptr)
                break;
            const size_t run = std::min(count - start, (size_t)kMaxBillboardsPerMesh);
            GenerateBillboardMesh(*mesh, leaf.instances.data() + start, run, false);
            leaf.batchMeshes.push_back(mesh);
        }
        leaf.lastSortDirection = -1;
    }
    leaf.batchState = 1;
    m_RenderedBatches.push_back(&leaf);
}

void TreeRenderer::RebuildBatchIndices(TreeBinaryTree& leaf, int cell)
{
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const Vector3f direction = kSortDirections[cell >= 0 && cell < 9 ? cell : 4];
    dynamic_array<UInt32> keys(kMemTempAlloc);
    dynamic_array<UInt16> slots(kMemTempAlloc), scratch(kMemTempAlloc), indices(kMemTempAlloc);
    for (size_t m = 0; m < leaf.batchMeshes.size(); ++m)
    {
        const size_t start = m * kMaxBillboardsPerMesh;
        const size_t run = std::min(leaf.instances.size() - start, (size_t)kMaxBillboardsPerMesh);
        indices.resize_uninitialized(run * 6);
        if (cell == 4)
            WriteQuadIndices(nullptr, run, indices.data());
        else
        {
            keys.resize_uninitialized(run);
            for (size_t j = 0; j < run; ++j)
            {
                const UInt32 instance = leaf.instances[start + j];
                keys[j] = instance < trees.size() ? OrderedBits(Dot(trees[instance].position, direction))
                                                  : OrderedBits(0.0f);
            }
            slots.resize_uninitialized(run);
            scratch.resize_uninitialized(run);
            SortSlotsByKey(keys.data(), run, slots.data(), scratch.data());
            WriteQuadIndices(slots.data(), run, indices.data());
        }
        leaf.batchMeshes[m]->SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0,
                                               kPrimitiveTriangles, kMeshIndices16 | kMeshIndicesWholeRange);
    }
}

void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const UInt32* list, size_t count, bool withIndices)
{
    if (count > (size_t)kMaxBillboardsPerMesh)
    {
        AssertString("A billboard mesh holds at most 16384 trees");
        count = kMaxBillboardsPerMesh;
    }
    mesh.ResizeVertices((unsigned)(count * 4), kBillboardChannels);
    VertexData& data = mesh.GetVertexDataForEdit();
    const bool packed = data.GetChannelStride(kShaderChannelVertex) == (int)sizeof(BillboardVertex) &&
                        data.GetChannel(kShaderChannelColor).offset == 12 &&
                        data.GetChannel(kShaderChannelTexCoord0).offset == 16 &&
                        data.GetChannel(kShaderChannelTexCoord1).offset == 24;
    if (!packed || (count > 0 && data.GetDataPtr() == nullptr))
    {
        AssertString("Billboard meshes need the 32-byte interleaved layout");
        return;
    }
    BillboardVertex* out = reinterpret_cast<BillboardVertex*>(data.GetDataPtr());
    const bool swizzled = mesh.GetVertexColorsSwizzled();
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    const std::vector<Rectf>* areas =
        m_ImposterRenderTexture != nullptr ? &m_ImposterRenderTexture->GetAreas() : nullptr;
    // Per kind, what every tree of it shares, before the tree's width and height scale it; a last
    // entry, all zero, collapses the trees whose kind has no record (so that slots stay put).
    struct Kind
    {
        float u0, u1, halfSize, bottom, top, halfWidth, centreY, extentY;
    };
    dynamic_array<Kind> kinds(records.size() + 1, Kind{}, kMemTempAlloc);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const TreeDatabase::Prototype& record = records[i];
        const Rectf r = areas != nullptr && i < areas->size() ? (*areas)[i] : Rectf(0, 0, 0, 0);
        const float side = std::max(record.treeWidth, record.treeHeight);
        const float pad = (side - record.treeHeight) * 0.5f;
        kinds[i] = Kind{r.x,
                        r.x + r.width,
                        0.5f * side,
                        -(record.treeHeight - record.treeVisibleHeight + pad),
                        record.treeVisibleHeight + pad,
                        0.5f * record.treeWidth,
                        record.treeVisibleHeight - 0.5f * record.treeHeight,
                        0.5f * record.treeHeight};
    }
    const size_t missing = records.size();
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    AABB first(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance* tree = list[k] < trees.size() ? &trees[list[k]] : nullptr;
        const bool known = tree != nullptr && tree->index >= 0 && (size_t)tree->index < records.size();
        const Kind& kind = kinds[known ? (size_t)tree->index : missing];
        const Vector3f q = tree != nullptr ? GetTreePosition(*tree) : m_Position;
        const float w = known ? tree->widthScale : 0.0f;
        const float h = known ? tree->heightScale : 0.0f;
        const float bottom = kind.bottom * h;
        const float top = kind.top * h;
        const float halfWidth = w * kind.halfWidth;
        const float halfSize = w * kind.halfSize;
        UInt8 rgba[4] = {255, 255, 255, 255};
        if (tree != nullptr)
        {
            rgba[0] = BillboardColorByte(tree->color.r, tree->lightmapColor.r);
            rgba[1] = BillboardColorByte(tree->color.g, tree->lightmapColor.g);
            rgba[2] = BillboardColorByte(tree->color.b, tree->lightmapColor.b);
            rgba[3] = BillboardColorByte(tree->color.a, tree->lightmapColor.a);
        }
        if (swizzled)
            std::swap(rgba[0], rgba[2]);
        BillboardVertex* quad = out + k * 4;
        for (int v = 0; v < 4; ++v)
        {
            quad[v].position = q;
            std::memcpy(quad[v].color, rgba, 4);
            quad[v].u = (v & 1) != 0 ? kind.u1 : kind.u0;
            quad[v].halfSize = v < 2 ? -halfSize : halfSize;
            quad[v].offsetX = (v & 1) != 0 ? halfWidth : -halfWidth;
            quad[v].offsetY = v < 2 ? bottom : top;
        }
        const Vector3f centre(q.x, q.y + kind.centreY * h, q.z);
        const Vector3f extent(halfWidth, kind.extentY * h, halfWidth);
        const Vector3f boxLo = centre - extent, boxHi = centre + extent;
        if (k == 0)
        {
            first = AABB(centre, extent);
            lo = boxLo;
            hi = boxHi;
        }
        else
        {
            lo = Vector3f(std::min(lo.x, boxLo.x), std::min(lo.y, boxLo.y), std::min(lo.z, boxLo.z));
            hi = Vector3f(std::max(hi.x, boxHi.x), std::max(hi.y, boxHi.y), std::max(hi.z, boxHi.z));
        }
    }
    // The first tree's box as it is; more trees enlarge it.
    const AABB bounds = count > 1 ? AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f) : first;
    mesh.SetBounds(bounds);
    mesh.SetChannelsDirty(kBillboardChannels, false);
    if (!withIndices)
        return;
    dynamic_array<UInt16> indices(kMemTempAlloc);
    indices.resize_uninitialized(count * 6);
    WriteQuadIndices(nullptr, count, indices.data());
    mesh.SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles,
                           kMeshIndices16 | kMeshIndicesWholeRange);
}

void TreeRenderer::SortBillboards(dynamic_array<UInt32>& billboards) const
{
    const dynamic_array<float>& distance = m_TemporaryDistances;
    std::stable_sort(billboards.begin(), billboards.end(),
                     [&distance](UInt32 a, UInt32 b)
                     {
                         const float da = a < distance.size() ? distance[a] : 0.0f;
                         const float db = b < distance.size() ? distance[b] : 0.0f;
                         return da > db;
                     });
}

void TreeRenderer::SubmitBillboards(Mesh& mesh, Camera& camera, int layer)
{
    if (m_BillboardMaterial == nullptr)
        return;
    BaseRenderer* renderer = AddMeshIntermediateRenderer(
        Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(m_BillboardMaterial), layer, 1, true, 0, &camera);
    if (IntermediateRenderer* queued = dynamic_cast<IntermediateRenderer*>(renderer))
        queued->SetPropertyBlock(m_PropertyBlock);
}

void TreeRenderer::UpdateShaderProps()
{
    if (m_ImposterRenderTexture == nullptr || !m_ImposterRenderTexture->IsSupported())
        return;
    const Matrix4x4f& m = m_ImposterRenderTexture->GetCameraToWorld();
    float k1, k2;
    m_ImposterRenderTexture->GetBillboardParams(k1, k2);
    m_PropertyBlock.Clear();
    m_PropertyBlock.AddPropertyVector(RendererPropertyName("_TreeBillboardCameraRight"),
                                      Vector4f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f));
    m_PropertyBlock.AddPropertyVector(RendererPropertyName("_TreeBillboardCameraUp"),
                                      Vector4f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), k2));
    m_PropertyBlock.AddPropertyVector(RendererPropertyName("_TreeBillboardCameraFront"),
                                      Vector4f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f));
    m_PropertyBlock.AddPropertyVector(
        RendererPropertyName("_TreeBillboardCameraPos"),
        Vector4f(m_CameraPosition.x, m_CameraPosition.y, m_CameraPosition.z, k1));
    m_PropertyBlock.AddPropertyVector(RendererPropertyName("_TreeBillboardDistances"),
                                      Vector4f(m_SqrTreeDistance, 0.0f, 0.0f, 0.0f));
}

void TreeRenderer::SetLightProperties(const std::vector<Light*>& lights)
{
    Glintwork::PropertySheet& globals = Glintwork::g_SharedPassContext->m_Properties;
    const size_t n = std::min(lights.size(), (size_t)4);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    char name[64];
    for (size_t i = 0; i < 4; ++i)
    {
        snprintf(name, sizeof(name), "_TerrainTreeLightColors%d", (int)i);
        const Glintwork::FastPropertyName colorName = RendererPropertyName(name);
        if (i >= n || lights[i] == nullptr)
        {
            globals.SetVector(colorName, Vector4f(0, 0, 0, 0));
            continue;
        }
        const Light& light = *lights[i];
        Vector3f direction(0, 0, 1);
        if (light.GetGameObjectPtr() != nullptr)
            if (const Transform* transform = light.GetGameObject().QueryComponentTransform())
                direction = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1));
        snprintf(name, sizeof(name), "_TerrainTreeLightDirections%d", (int)i);
        globals.SetVector(RendererPropertyName(name),
                          Vector4f(-direction.x, -direction.y, -direction.z, 0.0f));
        ColorRGBAf color = light.GetColor() * light.GetIntensity();
        if (linear)
            color =
                ColorRGBAf(GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a);
        globals.SetVector(colorName, Vector4f(color.r, color.g, color.b, color.a));
    }
}

void TreeRenderer::ComputeDistances(float t, float b, float f)
{
    float s, fade;
    if (m_ImposterRenderTexture != nullptr && m_ImposterRenderTexture->IsSupported())
    {
        s = std::min(t, b);
        fade = f < 0.0f ? 0.0f : std::min(t - s, f);
    }
    else
    {
        t = b;
        s = b;
        fade = 0.0f;
    }
    m_SqrTreeDistance = t * t;
    m_CrossFadeLength = fade;
    m_BillboardStart = s;
    m_SqrMeshTreeDistance = (s + fade) * (s + fade);
}

float TreeRenderer::FadeValue(float distance) const
{
    if (std::fabs(m_CrossFadeLength) <= 0.000001f)
        return 1.0f;
    const float x =
        std::min(std::max((m_BillboardStart + m_CrossFadeLength - distance) / m_CrossFadeLength, 0.0f), 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float treeDistance,
                          float billboardDistance, float crossFadeLength, int, int layer)
{
    if (m_Database == nullptr)
        return;
    DestroyExtraBillboardMeshes();
    if (m_RenderersDirty)
    {
        ClearRenderers();
        PopulateRenderers();
        m_RenderersDirty = false;
    }
    m_LastLayer = layer;
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    if (m_TreeBinaryTree == nullptr)
    {
        m_VisibleMeshTrees.clear_dealloc();
        return;
    }
    const bool available = RenderTexture::IsEnabled();
    if (m_ImposterRenderTexture == nullptr || m_ImposterRenderTexture->IsSupported() != available)
    {
        m_ImposterRenderTexture.reset(new ImposterRenderTexture(*m_Database));
        BindImposterTexture();
    }
    ComputeDistances(treeDistance, billboardDistance, crossFadeLength);
    const Transform* cameraTransform = camera.GetGameObject().QueryComponentTransform();
    m_CameraPosition = cameraTransform != nullptr ? cameraTransform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f forward = cameraTransform != nullptr
                                 ? cameraTransform->TransformDirection(Vector3f(0, 0, 1))
                                 : Vector3f(0, 0, 1);

    dynamic_array<UInt32> billboards(kMemTempAlloc);
    TraverseSpatialTree(planes, m_CameraPosition, billboards);
    SortBillboards(billboards);
    SetLightProperties(lights);

    const bool atlas = m_ImposterRenderTexture->IsSupported();
    if (atlas && m_ImposterRenderTexture->UpdateImposters(camera))
        BindImposterTexture();
    UpdateShaderProps();
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        for (Mesh* mesh : leaf->batchMeshes)
            SubmitBillboards(*mesh, camera, layer);
    if (atlas && !billboards.empty())
    {
        if (m_DynamicBillboardMesh == nullptr)
        {
            m_DynamicBillboardMesh = NewTreeMesh(nullptr);
            if (m_DynamicBillboardMesh != nullptr)
                m_DynamicBillboardMesh->MarkDynamic();
        }
        // The single billboards, far to near, in meshes of at most 16,384; the first is kept.
        for (size_t start = 0; m_DynamicBillboardMesh != nullptr && start < billboards.size();
             start += kMaxBillboardsPerMesh)
        {
            const size_t run = std::min(billboards.size() - start, (size_t)kMaxBillboardsPerMesh);
            Mesh* mesh = start == 0 ? m_DynamicBillboardMesh : NewTreeMesh(nullptr);
            if (mesh == nullptr)
                break;
            GenerateBillboardMesh(*mesh, billboards.data() + start, run, true);
            SubmitBillboards(*mesh, camera, layer);
            if (mesh != m_DynamicBillboardMesh)
                m_ExtraBillboardMeshes.push_back(mesh);
        }
    }
    RenderMeshTrees(forward, layer);
}

void TreeRenderer::RenderMeshTrees(const Vector3f& forward, int layer)
{
    const float time =
        GetTimeManagerPtr() != nullptr ? (float)GetTimeManager().GetTimeSinceLevelLoad() : 0.0f;
    float k1 = 0.0f, k2 = 1.0f;
    if (m_ImposterRenderTexture != nullptr && m_ImposterRenderTexture->IsSupported())
        m_ImposterRenderTexture->GetBillboardParams(k1, k2);
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    size_t kept = 0;
    for (UInt32 index : m_VisibleMeshTrees)
        if (index < m_TemporaryDistances.size() && m_SqrMeshTreeDistance > m_TemporaryDistances[index] &&
            index < m_InstanceToLegacyNode.size() && m_InstanceToLegacyNode[index] != -1)
            m_VisibleMeshTrees[kept++] = index;
    m_VisibleMeshTrees.resize_uninitialized(kept);

    const Glintwork::FastPropertyName bendName = RendererPropertyName("_TerrainEngineBendTree");
    const Glintwork::FastPropertyName colorName = RendererPropertyName("_TreeInstanceColor");
    const Glintwork::FastPropertyName scaleName = RendererPropertyName("_TreeInstanceScale");
    const Glintwork::FastPropertyName planeName = RendererPropertyName("_SquashPlaneNormal");
    const Glintwork::FastPropertyName squashName = RendererPropertyName("_SquashAmount");
    const Glintwork::FastPropertyName windName = RendererPropertyName("_Wind");
    MaterialPropertyBlock block;
    for (UInt32 index : m_VisibleMeshTrees)
    {
        if (index >= trees.size())
            continue;
        const TreeInstance& tree = trees[index];
        // A tree whose record is missing is skipped, never read.
        if (tree.index < 0 || (size_t)tree.index >= records.size())
            continue;
        const TreeDatabase::Prototype& record = records[(size_t)tree.index];
        Mesh* mesh = record.treeType == TreeDatabase::kLegacyTree
                         ? dynamic_cast<Mesh*>((Object*)PPtr<Object>(record.mesh.GetInstanceID()))
                         : nullptr;
        if (mesh == nullptr)
            continue;
        const Vector3f q = GetTreePosition(tree);
        const float w = tree.widthScale, h = tree.heightScale;
        const float v = FadeValue(std::sqrt(m_TemporaryDistances[index]));
        const Vector3f& e = record.bounds.GetExtent();
        const AABB box(q, Vector3f(w * e.x, h * e.y, w * e.z));
        const float bend = record.bendFactor * v;
        const float squash = (1.0f - v) * 0.04f + v;
        const Vector4f wind = WindManager::GetInstance().ComputeWindForce(box);
        const float m = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        const float nx = PerlinNoise::Noise(q.x * 0.22f - 4.7f * time, q.x * 9.005f);
        const float nz = PerlinNoise::Noise(q.z * 0.22f - 4.3f * time, q.z * 9.005f);
        const float k = bend * (kPI / 180.0f) * wind.w;
        const Quaternionf wobble = EulerToQuaternion(
            Vector3f(k * 0.7f * (nx + 0.69f) / 1.483f, 0.0f, k * 0.5f * (nz + 0.69f) / 1.483f));
        Quaternionf bendRotation = Quaternionf::identity();
        if (m > 0.00001f)
        {
            const float a = 7.0f * bend * (kPI / 180.0f) * m * 0.5f;
            const float sa = std::sin(a);
            bendRotation = Quaternionf(wind.z / m * sa, 0.0f, -wind.x / m * sa, std::cos(a));
        }
        Matrix4x4f bendMatrix;
        QuaternionToMatrix(bendRotation * wobble, bendMatrix);
        const ColorRGBAf color(((tree.color.r * (tree.lightmapColor.r + 1)) >> 8) / 255.0f,
                               ((tree.color.g * (tree.lightmapColor.g + 1)) >> 8) / 255.0f,
                               ((tree.color.b * (tree.lightmapColor.b + 1)) >> 8) / 255.0f,
                               ((tree.color.a * (tree.lightmapColor.a + 1)) >> 8) / 255.0f);
        block.Clear();
        block.AddPropertyMatrix(bendName, bendMatrix);
        block.AddPropertyVector(colorName, Vector4f(color.r, color.g, color.b, color.a));
        block.AddPropertyVector(scaleName, Vector4f(w, h, w, 1.0f));
        block.AddPropertyVector(planeName,
                                Vector4f(forward.x, forward.y, forward.z, record.treeWidth * w * 0.5f * k2));
        block.AddPropertyFloat(squashName, squash);
        block.AddPropertyVector(windName, wind);
        Orvex::SceneNode& node = m_LegacyTreeNodes[(size_t)m_InstanceToLegacyNode[index]];
        LegacyTreeInstanceRenderer* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        renderer->SetPropertyBlock(block);
        renderer->Update(v >= 1.0f);
        node.layer = layer & 31;
    }
}
