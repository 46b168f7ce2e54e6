#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeDatabase.h"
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
{
    if (!HasUsablePrototype(database))
        return;
    m_Database = &database;
    m_TerrainSize = database.GetOwner().GetHeightmap().GetSize();
    m_Position = position;
    m_TreeBinaryTree = TreeBinaryTreeBuilder::Build(database, m_Position, m_TerrainSize, kMaxTreesPerLeaf);
}

TreeRenderer::~TreeRenderer()
{
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        leaf->DestroyBatchMeshes();
    m_TreeBinaryTree.reset();
    m_ImposterRenderTexture.reset();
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
}

void TreeRenderer::RemoveTrees(const Vector3f&, float, int)
{
    ReloadTrees(kMaxTreesPerLeaf);
}

void TreeRenderer::InjectTree(const TreeInstance&)
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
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
}

void TreeRenderer::CleanupBillboardMeshes()
{
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        leaf->DestroyBatchMeshes();
    m_RenderedBatches.clear();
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
    static const TreeDatabase::Prototype kMissing;
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    AABB first(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const std::vector<Rectf>* areas =
        m_ImposterRenderTexture != nullptr ? &m_ImposterRenderTexture->GetAreas() : nullptr;
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance* tree = list[k] < trees.size() ? &trees[list[k]] : nullptr;
        // A tree without its record still takes its four vertices, collapsed, so that slots stay put.
        const TreeDatabase::Prototype& record =
            tree != nullptr && tree->index >= 0 && (size_t)tree->index < records.size()
                ? records[(size_t)tree->index]
                : kMissing;
        const Vector3f q = tree != nullptr ? GetTreePosition(*tree) : m_Position;
        const float w = tree != nullptr ? tree->widthScale : 0.0f;
        const float h = tree != nullptr ? tree->heightScale : 0.0f;
        const Rectf r = tree != nullptr && areas != nullptr && (size_t)tree->index < areas->size()
                            ? (*areas)[(size_t)tree->index]
                            : Rectf(0, 0, 0, 0);
        const float s = std::max(record.treeWidth, record.treeHeight);
        const float pad = (s - record.treeHeight) * 0.5f;
        const float bottom = -(record.treeHeight - record.treeVisibleHeight + pad) * h;
        const float top = (record.treeVisibleHeight + pad) * h;
        const float halfWidth = 0.5f * w * record.treeWidth;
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
        const float u[4] = {r.x, r.x + r.width, r.x, r.x + r.width};
        const float half[4] = {-0.5f * w * s, -0.5f * w * s, 0.5f * w * s, 0.5f * w * s};
        const float ox[4] = {-halfWidth, halfWidth, -halfWidth, halfWidth};
        const float oy[4] = {bottom, bottom, top, top};
        for (int v = 0; v < 4; ++v)
        {
            BillboardVertex& vertex = out[k * 4 + v];
            vertex.position = q;
            std::memcpy(vertex.color, rgba, 4);
            vertex.u = u[v];
            vertex.halfSize = half[v];
            vertex.offsetX = ox[v];
            vertex.offsetY = oy[v];
        }
        const Vector3f centre(q.x, q.y + (record.treeVisibleHeight - 0.5f * record.treeHeight) * h, q.z);
        const Vector3f extent(halfWidth, 0.5f * record.treeHeight * h, halfWidth);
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

void TreeRenderer::Render(Camera&, const std::vector<Light*>&, float, float, float, int, int) {}
