/*
 * Decides per frame how the trees of a terrain are drawn. Legacy trees sit in a spatial tree:
 * Render walks it, turns far leaves into cached billboard batches, sorts nearer single billboards,
 * and gives close mesh trees their fade, bend and colour. LOD trees bypass that walk and keep one
 * node per mesh renderer or billboard, with levels chosen through the LOD group manager.
 * CollectTreeRenderers hands both node lists to culling, and WillRenderTrees then updates wind for
 * visible nodes. Changes to the tree list rebuild the spatial tree at once, but the nodes only at
 * the next Render.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/BillboardRenderer.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Tree.h"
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
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
const int kBillboardMeshHideFlags = 61;
// Vertex, colour, texcoord0 and texcoord1.
const UInt32 kBillboardChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                  (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);

// Four of these make one tree, and all four hold the same position; the corner is told apart by u,
// the signed half size and the two offsets. Field order must match the mesh channels: colour at
// byte 12, texcoord0 at 16, texcoord1 at 24.
struct BillboardVertex
{
    Vector3f position;
    UInt8 color[4];
    float u, halfSize;
    float offsetX, offsetY;
};
static_assert(sizeof(BillboardVertex) == 32, "billboard vertices are 32 bytes");

// Turns a stored instance ID into a live object of type T, or null for ID 0, a destroyed object or
// one of another class. Resolving again at each use avoids holding pointers to objects that may be
// destroyed.
template <class T> T* ResolveTreeObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<T*>((Object*)PPtr<Object>(instanceID));
}

// Decides whether the constructor sets the renderer up at all. When no record is usable,
// m_Database stays null, and that null is what the public methods test before doing work.
bool HasUsablePrototype(const TreeDatabase& database)
{
    for (const TreeDatabase::Prototype& record : database.GetPrototypes())
        if (record.treeType != TreeDatabase::kInvalidTree)
            return true;
    return false;
}

// Distance over the ground from a point to a box, squared; height is ignored. For a box centred at
// x = 10 with extent 5, a point at x = 18 has dx = 3, and with z inside the box the result is 9. A
// point over the box gives 0.
float HorizontalDistanceSquared(const AABB& box, const Vector3f& p)
{
    const float dx = std::max(std::fabs(p.x - box.GetCenter().x) - box.GetExtent().x, 0.0f);
    const float dz = std::max(std::fabs(p.z - box.GetCenter().z) - box.GetExtent().z, 0.0f);
    return dx * dx + dz * dz;
}

#if !defined(__SSE2__)
// The integer part of (c / 255) (l / 255) × 255 + 0.5, which is c l / 255 rounded: its
// fraction is never a half.
UInt8 BillboardColorByte(UInt8 color, UInt8 lightmap)
{
    // For 200 and 128 the exact value is 100.39, and (51200 + 255) / 510 gives 100. The SSE2 path
    // reaches the same byte with shifts.
    return (UInt8)((2u * color * lightmap + 255u) / 510u);
}
#endif

Glintwork::FastPropertyName RendererPropertyName(const char* name)
{
    Glintwork::FastPropertyName property;
    property.Init(name);
    return property;
}

// Creates an empty, hidden mesh object, or returns null if none can be produced. The caller owns
// it and must end it with DestroySingleObject, since no reference count does so.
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
    // Lets floats be sorted as integers: 1.0 becomes 0xBF800000, 0.0 becomes 0x80000000 and -1.0
    // becomes 0x407FFFFF, which keeps their order. Negative zero lands just below positive zero.
    // The copy through memcpy reads the bits without breaking aliasing rules.
    UInt32 bits;
    std::memcpy(&bits, &key, sizeof(bits));
    // Negative: all bits flipped; otherwise the sign bit set (no branch on the sign).
    return bits ^ ((UInt32)((SInt32)bits >> 31) | 0x80000000u);
}

// Entries ordered by key, smallest first, equal keys in slot order. Each entry is the key less the
// smallest key, above 16 bits of slot, so the entries are distinct and their plain order is that
// stable order. One pass deals them by the top bits of their spread into about half as many
// buckets as there are entries; each bucket, a few entries as a rule, is then sorted on its own
// (by insertion, or std::sort when crowded).
// `lo` and `hi` are the smallest and largest keys; `counts` holds at least kSortBuckets + 1 values.
const int kSortBucketBits = 11;
const size_t kSortBuckets = (size_t)1 << kSortBucketBits;

// The result is either `entries` or `scratch`, so the caller must read through the returned
// pointer. The slot takes the low 16 bits of an entry, which limits count to 65,536; billboard
// runs stay at 16,384 or fewer.
const UInt64* SortSlotsByKey(const UInt32* keys, size_t count, UInt32 lo, UInt32 hi, UInt64* entries,
                             UInt64* scratch, UInt32* counts)
{
    if (count == 0)
        return entries;
    // Counts the bits needed for the largest difference between two keys. A spread of 5 needs 3
    // bits.
    int bits = 0;
    while (bits < 32 && ((hi - lo) >> bits) != 0)
        ++bits;
    // With all keys equal, slot order is already the answer; the bare slot serves as the entry
    // because the key difference is 0.
    if (bits == 0)
    {
        for (size_t j = 0; j < count; ++j)
            entries[j] = (UInt64)j;
        return entries;
    }
    // For 100 entries the loop stops at width 6, so 64 buckets; for 16,384 it stops at the cap of
    // 11, so 2,048 buckets.
    int width = 1;
    while (width < kSortBucketBits && ((size_t)2 << width) < count)
        ++width;
    // Capping the width at the number of significant bits keeps the shift below from going
    // negative.
    width = std::min(width, bits);
    const int shift = bits - width;
    const size_t buckets = (size_t)1 << width;
    std::memset(counts, 0, (buckets + 1) * sizeof(UInt32));
    for (size_t j = 0; j < count; ++j)
    {
        // Subtracting lo makes the differences start at 0, so the top `width` bits of the spread
        // number the buckets from 0. The count goes one place higher, so that the running sum
        // turns it into start positions.
        const UInt32 d = keys[j] - lo;
        entries[j] = ((UInt64)d << 16) | (UInt64)j;
        ++counts[(d >> shift) + 1];
    }
    for (size_t b = 1; b <= buckets; ++b)
        counts[b] += counts[b - 1];
    // counts[b] is now where bucket b starts; dealing moves it to where bucket b + 1 starts.
    for (size_t j = 0; j < count; ++j)
    {
        const UInt64 entry = entries[j];
        // Dropping the 16 slot bits recovers the key difference, and the shift then gives its
        // bucket. Entries keep slot order within a bucket at this stage.
        scratch[counts[(entry >> 16) >> shift]++] = entry;
    }
    size_t start = 0;
    for (size_t b = 0; b < buckets; ++b)
    {
        // After the dealing, counts[b] has moved on to the end of bucket b, so each bucket's range
        // runs from the previous end to this value.
        const size_t end = counts[b];
        if (end - start > 16)
            std::sort(scratch + start, scratch + end);
        else
            for (size_t i = start + 1; i < end; ++i)
            {
                const UInt64 entry = scratch[i];
                size_t at = i;
                for (; at > start && scratch[at - 1] > entry; --at)
                    scratch[at] = scratch[at - 1];
                scratch[at] = entry;
            }
        start = end;
    }
    return scratch;
}

// Triangles (4k, 4k + 1, 4k + 2) and (4k + 2, 4k + 1, 4k + 3) for the k = slot(j) of each j.
template <class Slot> void WriteQuadIndices(size_t count, UInt16* out, Slot slot)
{
    // The indices are 16 bits wide. The highest slot allowed, 16,383, gives a base of 65,532 and a
    // last vertex of 65,535, which just fits.
    for (size_t j = 0; j < count; ++j)
    {
        const UInt16 base = (UInt16)(slot(j) * 4);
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

// When no prototype is usable, the object stays idle: no material, atlas or spatial tree is made
// and later calls return early. Otherwise the atlas comes before the material binding that uses
// it, and the terrain size and position before the spatial tree and the nodes, which both place
// trees with them.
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
    // The fallback shader keeps a material available for billboards. If that is missing as well,
    // m_BillboardMaterial stays null and SubmitBillboards draws nothing.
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

// Builds the nodes for the whole tree list and expects the lists to be empty, so Render calls
// ClearRenderers first when it repeats this. Prototype infos and billboard records have to exist
// before the loop, because CreateLODRenderersForTree looks both up.
void TreeRenderer::PopulateRenderers()
{
    if (m_Database == nullptr)
        return;
    InitializePrototypeInfos();
    CreateBillboardAssetRecords();
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    m_LODGroupManager.ReserveInternalArray((int)trees.size() + 1);
    // Every entry written (-1 without a renderer), so that none is ever read unset.
    m_InstanceToLegacyNode.resize_initialized(trees.size(), -1);
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    for (size_t i = 0; i < trees.size(); ++i)
    {
        // Trees whose prototype index is out of range are treated as invalid and get no node.
        const int kind = (size_t)trees[i].index < records.size() && trees[i].index >= 0
                             ? records[(size_t)trees[i].index].treeType
                             : TreeDatabase::kInvalidTree;
        if (kind == TreeDatabase::kLODTree)
            CreateLODRenderersForTree((int)i);
        else if (kind == TreeDatabase::kLegacyTree)
            CreateMeshTreeRendererForTree((int)i);
    }
}

// Adds the node for legacy tree i. m_InstanceToLegacyNode must already have an entry for i:
// PopulateRenderers sizes the table beforehand and InjectTree appends to it. If the mesh is
// missing, the entry keeps -1 and the tree is not drawn as a mesh.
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
    // The matrix holds the position only; the tree's scale reaches the shader through the property
    // block written in RenderMeshTrees, so the box has to be scaled separately here.
    Matrix4x4f matrix;
    matrix.SetTranslate(GetTreePosition(tree));
    // The bottom stays put and the box grows upward with the height scale.
    const AABB& local = mesh->GetBounds();
    const Vector3f& c = local.GetCenter();
    const Vector3f& e = local.GetExtent();
    // For a mesh box with centre y 5 and extent y 5, a height scale of 2 gives centre 10 and
    // extent 10: the bottom stays at 0 and the top moves from 10 to 20.
    const AABB bounds(Vector3f(c.x, c.y + (tree.heightScale - 1.0f) * e.y, c.z),
                      Vector3f(tree.widthScale * e.x, tree.heightScale * e.y, tree.widthScale * e.z));
    // The allocator is exposed only around the new expression. Outside such a stretch, creating a
    // tree renderer yields null, so a renderer cannot end up in another tree renderer's storage.
    TreeIntermediateRenderer::s_Allocator = &m_RendererAllocator;
    LegacyTreeInstanceRenderer* renderer =
        new LegacyTreeInstanceRenderer(*this, i, mesh, record.materials, matrix, bounds);
    TreeIntermediateRenderer::s_Allocator = nullptr;
    if (renderer == nullptr)
        return;
    // The list's size before the push is the position the node is about to take.
    m_InstanceToLegacyNode[(size_t)i] = (int)m_LegacyTreeNodes.size();
    renderer->ApplyLightProbeRule(m_LightProbeIndexOffset, true);
    Orvex::SceneNode node = {};
    node.renderer = renderer;
    node.layer = renderer->GetLayer() & 31;
    node.occlusionObjectIndex = -1;
    m_LegacyTreeNodes.push_back(node);
    // The two arrays run in parallel: box n belongs to node n, so they must grow and shrink
    // together.
    m_LegacyTreeBounds.push_back(renderer->GetTransformInfo().worldAABB);
}

// Moves existing renderers to a new range of baked probes, or back to interpolation when the
// offset becomes -1. Passing false for atCreation is what allows that way back.
void TreeRenderer::UpdateProbeIndex(int offset)
{
    if (offset == m_LightProbeIndexOffset)
        return;
    m_LightProbeIndexOffset = offset;
    for (Orvex::SceneNode& node : m_LegacyTreeNodes)
        static_cast<TreeIntermediateRenderer*>(node.renderer)->ApplyLightProbeRule(offset, false);
    for (Orvex::SceneNode& node : m_LODTreeNodes)
        static_cast<TreeIntermediateRenderer*>(node.renderer)->ApplyLightProbeRule(offset, false);
}

// Undoes PopulateRenderers. The destructors run first, while meshes and wind records that the
// renderers refer to still exist, and the allocator is rewound last, because doing it earlier
// would free storage that is still being destroyed.
void TreeRenderer::ClearRenderers()
{
    TreeIntermediateRenderer::s_Allocator = &m_RendererAllocator;
    for (Orvex::SceneNode& node : m_LegacyTreeNodes)
        delete static_cast<TreeIntermediateRenderer*>(node.renderer);
    for (Orvex::SceneNode& node : m_LODTreeNodes)
        delete static_cast<TreeIntermediateRenderer*>(node.renderer);
    TreeIntermediateRenderer::s_Allocator = nullptr;
    m_LegacyTreeNodes.clear_dealloc();
    m_LegacyTreeBounds.clear_dealloc();
    m_InstanceToLegacyNode.clear_dealloc();
    m_LODTreeNodes.clear_dealloc();
    m_LODTreeBounds.clear_dealloc();
    m_LODGroupManager.ClearInternalArray();
    // The batch manager is fetched only if something was registered. There is one Unregister per
    // record, matching the one Register made for it, even when two records name the same asset.
    if (!m_BillboardAssetRecords.empty())
    {
        BillboardBatchManager& manager = GetBillboardBatchManager();
        for (const BillboardAssetRecord& record : m_BillboardAssetRecords)
            manager.Unregister(record.asset);
    }
    m_BillboardAssetRecords.clear();
    m_LODTreeInstanceData.clear();
    m_PrototypeInfos.clear();
    m_RendererAllocator.rewind();
}

// Appends this terrain's nodes and boxes to the lists for culling. Legacy trees come from the
// visible list of the last Render, so only near ones are added; LOD trees are added in full, and
// their group data selects the level.
void TreeRenderer::CollectTreeRenderers(dynamic_array<Orvex::SceneNode, 16>& nodes,
                                        dynamic_array<AABB, 16>& bounds)
{
    nodes.reserve(nodes.size() + m_VisibleMeshTrees.size() + m_LODTreeNodes.size());
    bounds.reserve(bounds.size() + m_VisibleMeshTrees.size() + m_LODTreeNodes.size());
    for (UInt32 instance : m_VisibleMeshTrees)
    {
        // The visible list may hold an instance that has no node; such entries are passed over.
        const int node = instance < m_InstanceToLegacyNode.size() ? m_InstanceToLegacyNode[instance] : -1;
        if (node < 0)
            continue;
        nodes.push_back(m_LegacyTreeNodes[(size_t)node]);
        bounds.push_back(m_LegacyTreeBounds[(size_t)node]);
    }
    nodes.insert(nodes.end(), m_LODTreeNodes.begin(), m_LODTreeNodes.end());
    bounds.insert(bounds.end(), m_LODTreeBounds.begin(), m_LODTreeBounds.end());
    // Clearing the flags begins a new cull: the first renderer of a tree that asks for wind
    // afterwards ticks it once more.
    for (LODTreeInstanceData& record : m_LODTreeInstanceData)
        record.flags = 0;
}

// Must be repeated whenever the atlas object or its texture may have changed, because the material
// keeps the texture it was last given.
void TreeRenderer::BindImposterTexture()
{
    const Glintwork::FastPropertyName mainTex = RendererPropertyName("_MainTex");
    if (m_BillboardMaterial != nullptr && m_ImposterRenderTexture != nullptr &&
        m_BillboardMaterial->HasProperty(mainTex))
        m_BillboardMaterial->SetTexture(mainTex, (Texture*)m_ImposterRenderTexture->GetTexture());
}

// These meshes were submitted by the previous Render. They are held until the next one, since the
// queued renderers still refer to them after Render has returned.
void TreeRenderer::DestroyExtraBillboardMeshes()
{
    for (Mesh* mesh : m_ExtraBillboardMeshes)
        DestroySingleObject(mesh);
    m_ExtraBillboardMeshes.clear();
}

// Leaves are asked to drop their batch meshes while the spatial tree that owns them is still
// alive; m_RenderedBatches holds plain pointers into it, so the tree goes last.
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

// Turns a normalised position into a world position. With a terrain of 1000 by 600 by 1000 at
// (100, 0, 0), the position (0.5, 0.1, 0.25) becomes (600, 60, 250).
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
        // Assigning the new tree destroys the old leaves, so the list of leaf pointers has to be
        // emptied before anything reads it again.
        m_TreeBinaryTree =
            TreeBinaryTreeBuilder::Build(*m_Database, m_Position, m_TerrainSize, maxTreesPerLeaf);
        m_RenderedBatches.clear();
    }
    // The stored instance numbers may now mean other trees. The nodes are only marked dirty, and
    // the next Render replaces them.
    m_VisibleMeshTrees.clear();
    m_RenderersDirty = true;
}

// Taking trees out of the list shifts the indices of those behind them, so the whole structure is
// built again from the list as it now stands; the arguments are not needed for that.
void TreeRenderer::RemoveTrees(const Vector3f&, float, int)
{
    ReloadTrees(kMaxTreesPerLeaf);
}

// Adds nodes for one new tree without a full rebuild. The tree must already be the last one in the
// database, since it is read from there and not from the argument.
void TreeRenderer::InjectTree(const TreeInstance&)
{
    if (m_Database == nullptr || m_Database->GetInstances().empty())
        return;
    // Appended before the returns below, so that the table keeps one entry per instance even if
    // the new tree gets no legacy node.
    m_InstanceToLegacyNode.push_back(-1);
    const TreeInstance& last = m_Database->GetInstances().back();
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    if (last.index < 0 || (size_t)last.index >= records.size())
        return;
    // LOD trees are not entered into the spatial tree here; they need only their nodes and a LOD
    // group.
    if (records[(size_t)last.index].treeType == TreeDatabase::kLODTree)
    {
        CreateLODRenderersForTree((int)m_Database->GetInstances().size() - 1);
        return;
    }
    if (records[(size_t)last.index].treeType != TreeDatabase::kLegacyTree)
        return;
    // When AddLastTree cannot place the tree, or there is no spatial tree yet, the tree is built
    // anew. On success the leaves in place are kept.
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

// Frees the billboard meshes but keeps the spatial tree and the nodes. The pointer to the dynamic
// mesh is reset because Render creates that mesh again only when it finds null.
void TreeRenderer::CleanupBillboardMeshes()
{
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        leaf->DestroyBatchMeshes();
    m_RenderedBatches.clear();
    if (m_DynamicBillboardMesh != nullptr)
        DestroySingleObject(m_DynamicBillboardMesh);
    m_DynamicBillboardMesh = nullptr;
}

// Refills the visible mesh trees, the single billboards and the batched leaves for this camera.
// Batches are kept by marking: leaves used last time go from state 1 to -1, RenderBatch sets those
// still needed back to 1, and what remains at -1 afterwards loses its meshes.
void TreeRenderer::TraverseSpatialTree(const Plane planes[6], const Vector3f& camera,
                                       dynamic_array<UInt32>& billboards)
{
    if (m_Database == nullptr)
        return;
    // One distance per instance, so that an instance number can index it directly. Only trees in
    // the leaves opened below get a fresh value.
    m_TemporaryDistances.resize_initialized(m_Database->GetInstances().size(), 0.0f);
    dynamic_array<TreeBinaryTree*> previous(kMemTempAlloc);
    // The swap leaves m_RenderedBatches empty for the walk while the old list stays available for
    // the clean-up.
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

// Sorts the contents of a node into the output lists by horizontal distance. Nodes beyond the tree
// distance are cut off with everything below them. A leaf wholly beyond the mesh distance is drawn
// as one batch; a nearer leaf is split tree by tree.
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
            // A leaf outside the frustum returns before RenderBatch and so keeps the mark -1; if
            // it was batched last time, its meshes are destroyed after the walk.
            if (!IntersectAABBFrustumFull(node->bounds, planes))
                return;
            // The cell says from which of nine directions the camera sees the leaf. The index
            // order depends on nothing else, so it is redone only when the cell changes.
            node->sortDirection = GetCameraCell(node->bounds, p);
            // Has to run before the comparison below: for newly made meshes it resets
            // lastSortDirection to -1, which forces their first index buffer to be written.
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
            // Stored before the range test, because SortBillboards and RenderMeshTrees read the
            // squared distance from this array later.
            m_TemporaryDistances[index] = dt;
            if (dt >= m_SqrTreeDistance)
                continue;
            AABB box;
            // The else branch also receives trees at billboard distance that fail the box or
            // frustum test. RenderMeshTrees drops them again, as their distance is not below the
            // mesh limit. Trees within that limit are kept without a frustum test; their boxes go
            // on to culling.
            if (dt >= m_SqrMeshTreeDistance &&
                GetTreeBox(*m_Database, index, m_Position, m_TerrainSize, box) &&
                IntersectAABBFrustumFull(box, planes))
                billboards.push_back(index);
            else
                m_VisibleMeshTrees.push_back(index);
        }
        return;
    }
    // The camera's side of the split plane picks which child goes first. This fixes the order of
    // m_RenderedBatches, which is also the order in which Render submits the batches.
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

// Makes the leaf's meshes if its state is 0 and marks it as used in this frame. A leaf that
// already has meshes is only marked and listed, which is what makes distant trees cheap to draw
// again.
void TreeRenderer::RenderBatch(TreeBinaryTree& leaf, float)
{
    if (leaf.batchState == 0)
    {
        leaf.DestroyBatchMeshes();
        const size_t count = leaf.instances.size();
        // A leaf of 20,000 trees becomes one mesh of 16,384 and one of 3,616. RebuildBatchIndices
        // relies on this same split to find the trees of mesh m.
        for (size_t start = 0; start < count; start += kMaxBillboardsPerMesh)
        {
            Mesh* mesh = NewTreeMesh("tree billboard");
            if (mesh == nullptr)
                break;
            const size_t run = std::min(count - start, (size_t)kMaxBillboardsPerMesh);
            // No indices are written yet, since their order depends on the camera cell;
            // RenderRecurse has them built straight afterwards.
            GenerateBillboardMesh(*mesh, leaf.instances.data() + start, run, false);
            leaf.batchMeshes.push_back(mesh);
        }
        leaf.lastSortDirection = -1;
    }
    leaf.batchState = 1;
    m_RenderedBatches.push_back(&leaf);
}

// Reorders the trees of a batch for a new viewing direction by rewriting indices only; the
// vertices stay as they are. The m_Sort members are working buffers shared by successive calls, so
// their contents mean nothing between calls.
void TreeRenderer::RebuildBatchIndices(TreeBinaryTree& leaf, int cell)
{
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    // A cell outside 0 to 8 takes the direction of cell 4. The plain-order shortcut below tests
    // the cell itself, so such a value is still sorted.
    const Vector3f direction = kSortDirections[cell >= 0 && cell < 9 ? cell : 4];
    dynamic_array<UInt32>& keys = m_SortKeys;
    dynamic_array<UInt32>& histogram = m_SortCounts;
    dynamic_array<UInt64>& entries = m_SortEntries;
    dynamic_array<UInt64>& scratch = m_SortScratch;
    dynamic_array<UInt16>& indices = m_SortIndices;
    for (size_t m = 0; m < leaf.batchMeshes.size(); ++m)
    {
        const size_t start = m * kMaxBillboardsPerMesh;
        const size_t run = std::min(leaf.instances.size() - start, (size_t)kMaxBillboardsPerMesh);
        indices.resize_uninitialized(run * 6);
        // In cell 4 the trees keep the order of the leaf's list and no sort is done.
        if (cell == 4)
            WriteQuadIndices(run, indices.data(), [](size_t j) { return j; });
        else
        {
            keys.resize_uninitialized(run);
            // The starting values are reversed so that the first key replaces both; the sort needs
            // the true smallest and largest keys.
            UInt32 lo = 0xFFFFFFFFu, hi = 0;
            for (size_t j = 0; j < run; ++j)
            {
                const UInt32 instance = leaf.instances[start + j];
                // Trees are ranked by the projection of their normalised position on the
                // direction, smallest first. An instance number past the end still gets a key,
                // that of 0, because its quad exists in the vertex buffer.
                const UInt32 key = instance < trees.size()
                                       ? OrderedBits(Dot(trees[instance].position, direction))
                                       : OrderedBits(0.0f);
                keys[j] = key;
                lo = std::min(lo, key);
                hi = std::max(hi, key);
            }
            entries.resize_uninitialized(run);
            scratch.resize_uninitialized(run);
            histogram.resize_uninitialized(kSortBuckets + 1);
            const UInt64* sorted =
                SortSlotsByKey(keys.data(), run, lo, hi, entries.data(), scratch.data(), histogram.data());
            // The low 16 bits of an entry are the slot within this mesh, which is also the number
            // of its quad.
            WriteQuadIndices(run, indices.data(),
                             [sorted](size_t j) { return (size_t)(sorted[j] & 0xFFFF); });
        }
        leaf.batchMeshes[m]->SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0,
                                               kPrimitiveTriangles, kMeshIndices16 | kMeshIndicesWholeRange);
    }
}

// Writes one quad per listed tree, sets the box around them and, if asked, indices in list order.
// Slot k of the list becomes vertices 4k to 4k + 3, and this holds for missing trees too, because
// the index sort addresses quads by slot.
void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const UInt32* list, size_t count, bool withIndices)
{
    if (count > (size_t)kMaxBillboardsPerMesh)
    {
        AssertString("A billboard mesh holds at most 16384 trees");
        count = kMaxBillboardsPerMesh;
    }
    mesh.ResizeVertices((unsigned)(count * 4), kBillboardChannels);
    VertexData& data = mesh.GetVertexDataForEdit();
    // The vertices are written through BillboardVertex, so the actual layout is compared with the
    // struct first. On a mismatch the mesh is left without data instead of being filled wrongly.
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
    // The two runs of four are the factors of (w, w, h, h) and (w, h, w, h).
    struct Kind
    {
        // The SSE2 code loads four floats starting at halfSize and four starting at boxHalfWidth.
        // The fields must therefore stay in this order with nothing between them.
        float u0, u1;
        float halfSize, halfWidth, bottom, top;
        float boxHalfWidth, extentY, boxHalfDepth, centreY;
    };
    dynamic_array<Kind> kinds(records.size() + 1, Kind{}, kMemTempAlloc);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const TreeDatabase::Prototype& record = records[i];
        const Rectf r = areas != nullptr && i < areas->size() ? (*areas)[i] : Rectf(0, 0, 0, 0);
        // The atlas cell is square, so the shorter side is padded. With width 12, height 10 and
        // visible height 9, side is 12 and pad is 1: bottom is -2 and top is 10, together the full
        // 12. The culling box leaves the padding out and spans -1 to 9.
        const float side = std::max(record.treeWidth, record.treeHeight);
        const float pad = (side - record.treeHeight) * 0.5f;
        const float halfWidth = 0.5f * record.treeWidth;
        kinds[i] = Kind{r.x,
                        r.x + r.width,
                        0.5f * side,
                        halfWidth,
                        -(record.treeHeight - record.treeVisibleHeight + pad),
                        record.treeVisibleHeight + pad,
                        halfWidth,
                        0.5f * record.treeHeight,
                        halfWidth,
                        record.treeVisibleHeight - 0.5f * record.treeHeight};
    }
    const size_t missing = records.size();
    Vector3f lo(0, 0, 0), hi(0, 0, 0);
    AABB first(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
#if defined(__SSE2__)
    // Each vertex is two 16-byte halves: position and colour, then u, half size and the offsets.
    // Only exact lane-wise products, sums, sign flips and selects, so the bytes match the scalar
    // form below.
    static_assert(offsetof(TreeInstance, widthScale) == 12 &&
                      offsetof(TreeInstance, lightmapColor) == offsetof(TreeInstance, color) + 4,
                  "tree instance layout");
    // The fourth lane of size and origin is 0, because the position load below brings the width
    // scale along in that lane.
    const __m128 size = _mm_setr_ps(m_TerrainSize.x, m_TerrainSize.y, m_TerrainSize.z, 0.0f);
    const __m128 origin = _mm_setr_ps(m_Position.x, m_Position.y, m_Position.z, 0.0f);
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 onlyY = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
    const __m128 notX = _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, -1));
    const __m128 flipYZ = _mm_castsi128_ps(_mm_setr_epi32(0, (int)0x80000000, (int)0x80000000, 0));
    const __m128 flipY = _mm_castsi128_ps(_mm_setr_epi32(0, (int)0x80000000, 0, 0));
    const __m128 flipZ = _mm_castsi128_ps(_mm_setr_epi32(0, 0, (int)0x80000000, 0));
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    __m128 vlo = _mm_setzero_ps(), vhi = _mm_setzero_ps();
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance* tree = list[k] < trees.size() ? &trees[list[k]] : nullptr;
        const bool known = tree != nullptr && tree->index >= 0 && (size_t)tree->index < records.size();
        // Unknown trees take the all-zero last entry, and their scales are set to 0 as well, so
        // the quad shrinks to a point.
        const Kind& kind = kinds[known ? (size_t)tree->index : missing];
        __m128 q = origin;
        UInt32 rgba = 0xFFFFFFFFu;
        if (tree != nullptr)
        {
            // Reads 16 bytes: the position and the width scale after it, which the layout
            // assertion places there. The fourth lane is masked off before the vertex is stored.
            q = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&tree->position.x), size), origin);
            // The integer part of (c / 255) (l / 255) × 255 + 0.5 is c l / 255 rounded (never a half),
            // which is (t + (t >> 8)) >> 8 with t = c l + 128 for every pair of bytes.
            const __m128i bytes =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&tree->color)), zero);
            // Multiplies the four colour bytes by the four lightmap bytes in one step, which
            // requires the two colours to be adjacent. The largest sum, 255 × 255 + 128 = 65,153,
            // fits 16 bits without a sign. For 200 and 128, t is 25,728 and the result is 100.
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(bytes, _mm_srli_si128(bytes, 8)), half);
            const __m128i c = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            rgba = (UInt32)_mm_cvtsi128_si32(_mm_packus_epi16(c, zero));
        }
        // Exchanges bytes 0 and 2 for meshes that store colour the other way round: 0x44332211
        // becomes 0x44112233.
        if (swizzled)
            rgba = (rgba & 0xFF00FF00u) | ((rgba >> 16) & 0xFFu) | ((rgba & 0xFFu) << 16);
        const float w = known ? tree->widthScale : 0.0f;
        const float h = known ? tree->heightScale : 0.0f;
        // (half size, half width, bottom, top) and (half width, half height, half width, centre lift).
        const __m128 m = _mm_mul_ps(_mm_setr_ps(w, w, h, h), _mm_loadu_ps(&kind.halfSize));
        const __m128 n = _mm_mul_ps(_mm_setr_ps(w, h, w, h), _mm_loadu_ps(&kind.boxHalfWidth));
        // The colour is shifted into the fourth lane, behind x, y and z, which gives the first 16
        // bytes shared by the four vertices.
        const __m128 head =
            _mm_or_ps(_mm_and_ps(q, xyz), _mm_castsi128_ps(_mm_slli_si128(_mm_cvtsi32_si128((int)rgba), 12)));
        // Arranges the second half as (empty, half size, half width, bottom), and the next line
        // does the same with top. The first lane is cleared so that u can be merged in with an OR.
        const __m128 low = _mm_and_ps(_mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 1, 0, 0)), notX);
        const __m128 high = _mm_and_ps(_mm_shuffle_ps(m, m, _MM_SHUFFLE(3, 1, 0, 0)), notX);
        const __m128 u0 = _mm_set_ss(kind.u0), u1 = _mm_set_ss(kind.u1);
        float* quad = reinterpret_cast<float*>(out + k * 4);
        _mm_storeu_ps(quad, head);
        // The four corners in order are lower left, lower right, upper left and upper right. The
        // half size is negative for the lower pair and the x offset is negative for the left pair,
        // matching the triangles in WriteQuadIndices.
        _mm_storeu_ps(quad + 4, _mm_or_ps(_mm_xor_ps(low, flipYZ), u0));
        _mm_storeu_ps(quad + 8, head);
        _mm_storeu_ps(quad + 12, _mm_or_ps(_mm_xor_ps(low, flipY), u1));
        _mm_storeu_ps(quad + 16, head);
        _mm_storeu_ps(quad + 20, _mm_or_ps(_mm_xor_ps(high, flipZ), u0));
        _mm_storeu_ps(quad + 24, head);
        _mm_storeu_ps(quad + 28, _mm_or_ps(high, u1));
        // The lift moves the centre of the box from the tree's foot to its middle. It applies to y
        // only, so the select on the next line takes x and z from the position.
        const __m128 lifted = _mm_add_ps(q, _mm_shuffle_ps(n, n, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 centre = _mm_or_ps(_mm_and_ps(onlyY, lifted), _mm_andnot_ps(onlyY, q));
        const __m128 boxLo = _mm_sub_ps(centre, n), boxHi = _mm_add_ps(centre, n);
        // The first tree sets the limits. Starting from the zeros above would pull the origin of
        // the world into the box.
        if (k == 0)
        {
            alignas(16) float c[4], e[4];
            _mm_store_ps(c, centre);
            _mm_store_ps(e, n);
            first = AABB(Vector3f(c[0], c[1], c[2]), Vector3f(e[0], e[1], e[2]));
            vlo = boxLo;
            vhi = boxHi;
        }
        else
        {
            // Operand order matters if a coordinate is not a number: the instruction then returns
            // its second operand, the running limit, as std::min does in the scalar form.
            vlo = _mm_min_ps(boxLo, vlo);
            vhi = _mm_max_ps(boxHi, vhi);
        }
    }
    alignas(16) float l4[4], h4[4];
    _mm_store_ps(l4, vlo);
    _mm_store_ps(h4, vhi);
    lo = Vector3f(l4[0], l4[1], l4[2]);
    hi = Vector3f(h4[0], h4[1], h4[2]);
#else
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance* tree = list[k] < trees.size() ? &trees[list[k]] : nullptr;
        const bool known = tree != nullptr && tree->index >= 0 && (size_t)tree->index < records.size();
        const Kind& kind = kinds[known ? (size_t)tree->index : missing];
        // A listed instance that does not exist is placed at the terrain's position with white
        // colour and zero size.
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
            // Bit 0 of v selects the right edge, and v of 2 or 3 the upper one.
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
#endif
    // The first tree's box as it is; more trees enlarge it.
    const AABB bounds = count > 1 ? AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f) : first;
    mesh.SetBounds(bounds);
    mesh.SetChannelsDirty(kBillboardChannels, false);
    // Leaf batches stop here and get their indices from RebuildBatchIndices. Single billboards
    // arrive already sorted, so list order is drawing order for them.
    if (!withIndices)
        return;
    dynamic_array<UInt16> indices(kMemTempAlloc);
    indices.resize_uninitialized(count * 6);
    WriteQuadIndices(count, indices.data(), [](size_t j) { return j; });
    mesh.SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles,
                           kMeshIndices16 | kMeshIndicesWholeRange);
}

// Orders single billboards from far to near. The stable sort keeps trees at equal distance in walk
// order, so they do not swap between frames. It needs the distances TraverseSpatialTree has just
// written.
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
    // The identity matrix is right because the vertices already hold world positions. The property
    // block must be filled beforehand, so Render calls UpdateShaderProps before the first
    // submission.
    BaseRenderer* renderer = AddMeshIntermediateRenderer(
        Matrix4x4f::identity, &mesh, PPtr<Orvex::Material>(m_BillboardMaterial), layer, 1, true, 0, &camera);
    if (IntermediateRenderer* queued = dynamic_cast<IntermediateRenderer*>(renderer))
        queued->SetPropertyBlock(m_PropertyBlock);
}

// Fills the block sent with the billboards. The first three columns of the atlas camera's matrix
// are its right, up and front axes; the spare fourth components carry k2 with the up axis and k1
// with the camera position. The camera position and distances must be current. Without atlas
// support the block is left as it was.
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

// Publishes up to four lights as global shader values. Colours of all four slots are written on
// each call, with black for unused ones, so a light that has gone does not linger from an earlier
// frame.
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
        // A light shines along its local z axis. The negated vector is stored, so the shader
        // receives the direction towards the light; without a transform the plain z axis stands
        // in.
        Vector3f direction(0, 0, 1);
        if (light.GetGameObjectPtr() != nullptr)
            if (const Transform* transform = light.GetGameObject().QueryComponentTransform())
                direction = RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1));
        snprintf(name, sizeof(name), "_TerrainTreeLightDirections%d", (int)i);
        globals.SetVector(RendererPropertyName(name),
                          Vector4f(-direction.x, -direction.y, -direction.z, 0.0f));
        // Intensity is multiplied in before the conversion, so in linear colour space the product
        // is converted and not the colour alone.
        ColorRGBAf color = light.GetColor() * light.GetIntensity();
        if (linear)
            color = GammaToLinearSpace(color);
        globals.SetVector(colorName, Vector4f(color.r, color.g, color.b, color.a));
    }
}

// With tree distance 2000, billboard distance 50 and fade 5, billboards start at 50 and meshes end
// at 55, so the squared limits are 4,000,000 and 3,025. A tree distance of 30 pulls the start to
// 30 and cuts the fade to 0; a negative fade also counts as 0.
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
        // Without an atlas both limits become the billboard distance: trees end there, and the
        // walk finds no room between the limits for billboards.
        t = b;
        s = b;
        fade = 0.0f;
    }
    m_SqrTreeDistance = t * t;
    m_CrossFadeLength = fade;
    m_BillboardStart = s;
    m_SqrMeshTreeDistance = (s + fade) * (s + fade);
}

// Gives 1 up to the start of billboards, 0 at the end of the fade and a smooth curve between. With
// start 50 and length 5, a distance of 52.5 gives x = 0.5 and a value of 0.5. A length near 0
// returns 1 and avoids the division.
float TreeRenderer::FadeValue(float distance) const
{
    if (std::fabs(m_CrossFadeLength) <= 0.000001f)
        return 1.0f;
    const float x =
        std::min(std::max((m_BillboardStart + m_CrossFadeLength - distance) / m_CrossFadeLength, 0.0f), 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

// Prepares the trees for one camera. The order matters: nodes are brought up to date first, then
// distances, then the walk that sorts trees by them, then the atlas and its shader values, and
// finally the submissions and the mesh trees.
void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float treeDistance,
                          float billboardDistance, float crossFadeLength, int, int layer)
{
    if (m_Database == nullptr)
        return;
    DestroyExtraBillboardMeshes();
    // A rebuild resolves the wind assets itself; on other frames they are checked again, in case
    // one was destroyed or loaded since.
    if (m_RenderersDirty)
    {
        ClearRenderers();
        PopulateRenderers();
        m_RenderersDirty = false;
    }
    else
        UpdateWindAssetPointers();
    // Runs before m_LastLayer is updated, because it compares the old layer with the new one to
    // see whether the nodes need changing. LOD trees are thus handled even when there is no
    // spatial tree and the method returns below.
    RenderLODTrees(camera, layer);
    m_LastLayer = layer;
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    if (m_TreeBinaryTree == nullptr)
    {
        m_VisibleMeshTrees.clear_dealloc();
        return;
    }
    const bool available = RenderTexture::IsEnabled();
    // The atlas is replaced when render textures have become available or unavailable since it was
    // made; the new texture must then be bound to the material.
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
    // A true result means the binding has to be renewed. The shader values are filled after this,
    // since they read the atlas camera that the update may have moved.
    if (atlas && m_ImposterRenderTexture->UpdateImposters(camera))
        BindImposterTexture();
    UpdateShaderProps();
    // Leaf batches are submitted before single billboards, as they lie beyond the mesh distance as
    // whole leaves.
    for (TreeBinaryTree* leaf : m_RenderedBatches)
        for (Mesh* mesh : leaf->batchMeshes)
            SubmitBillboards(*mesh, camera, layer);
    if (atlas && !billboards.empty())
    {
        // One mesh is reused from frame to frame for the first run. If it cannot be made, the loop
        // below does not start.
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
            // Further meshes are needed only above 16,384 billboards and are remembered here, so
            // that the next Render can destroy them.
            if (mesh != m_DynamicBillboardMesh)
                m_ExtraBillboardMeshes.push_back(mesh);
        }
    }
    RenderMeshTrees(forward, layer);
}

// Writes the fade, bend, scale and colour of each near legacy tree into its renderer's property
// block. It depends on the visible list and distances of this frame's walk, and it leaves the list
// holding only trees that CollectTreeRenderers should pass on.
void TreeRenderer::RenderMeshTrees(const Vector3f& forward, int layer)
{
    const float time =
        GetTimeManagerPtr() != nullptr ? (float)GetTimeManager().GetTimeSinceLevelLoad() : 0.0f;
    float k1 = 0.0f, k2 = 1.0f;
    if (m_ImposterRenderTexture != nullptr && m_ImposterRenderTexture->IsSupported())
        m_ImposterRenderTexture->GetBillboardParams(k1, k2);
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    // Compacts the list in place. The write position cannot overtake the read position, so nothing
    // unread is lost. This removes trees at billboard distance and those without a node.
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
        if (record.treeType != TreeDatabase::kLegacyTree)
            continue;
        // The instance's renderer holds the prototype's mesh (cleared if the mesh is destroyed).
        Orvex::SceneNode& node = m_LegacyTreeNodes[(size_t)m_InstanceToLegacyNode[index]];
        LegacyTreeInstanceRenderer* renderer = static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        if (renderer->GetMesh() == nullptr)
            continue;
        const Vector3f q = GetTreePosition(tree);
        const float w = tree.widthScale, h = tree.heightScale;
        // The stored distances are squared, while the fade works on plain ones.
        const float v = FadeValue(std::sqrt(m_TemporaryDistances[index]));
        const Vector3f& e = record.bounds.GetExtent();
        const AABB box(q, Vector3f(w * e.x, h * e.y, w * e.z));
        // Bending shrinks with the fade value, so a tree stands still by the time its flat
        // billboard takes over.
        const float bend = record.bendFactor * v;
        // The squash amount runs from 1 for a full mesh down to 0.04, not 0, so the mesh keeps
        // some depth: a fade value of 0.5 gives 0.52.
        const float squash = (1.0f - v) * 0.04f + v;
        const Vector4f wind = WindManager::GetInstance().ComputeWindForce(box);
        const float m = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        // The noise is sampled from the tree's own position and moves with time, so neighbouring
        // trees sway out of step. The x and z axes use different speeds.
        const float nx = PerlinNoise::Noise(q.x * 0.22f - 4.7f * time, q.x * 9.005f);
        const float nz = PerlinNoise::Noise(q.z * 0.22f - 4.3f * time, q.z * 9.005f);
        const float k = bend * (kPI / 180.0f) * wind.w;
        const Quaternionf wobble = EulerToQuaternion(
            Vector3f(k * 0.7f * (nx + 0.69f) / 1.483f, 0.0f, k * 0.5f * (nz + 0.69f) / 1.483f));
        Quaternionf bendRotation = Quaternionf::identity();
        // Nearly still air leaves the identity rotation; the threshold also keeps the divisions by
        // m away from zero.
        if (m > 0.00001f)
        {
            // A quaternion takes half the angle, hence the factor 0.5. With bend 2 and a
            // horizontal wind of strength 1 the tree leans 14 degrees, so a is 7 degrees in
            // radians. The axis (wind.z, 0, -wind.x) is horizontal and at right angles to the
            // wind, which tips the top downwind.
            const float a = 7.0f * bend * (kPI / 180.0f) * m * 0.5f;
            const float sa = std::sin(a);
            bendRotation = Quaternionf(wind.z / m * sa, 0.0f, -wind.x / m * sa, std::cos(a));
        }
        Matrix4x4f bendMatrix;
        // The product applies the wobble first and then the lean.
        QuaternionToMatrix(bendRotation * wobble, bendMatrix);
        // Integer tint, where a lightmap byte of 255 leaves the colour unchanged: 255 × 256 >> 8
        // is 255. A colour of 200 with a lightmap of 127 gives 100, stored as 100 / 255.
        const ColorRGBAf color(((tree.color.r * (tree.lightmapColor.r + 1)) >> 8) / 255.0f,
                               ((tree.color.g * (tree.lightmapColor.g + 1)) >> 8) / 255.0f,
                               ((tree.color.b * (tree.lightmapColor.b + 1)) >> 8) / 255.0f,
                               ((tree.color.a * (tree.lightmapColor.a + 1)) >> 8) / 255.0f);
        block.Clear();
        block.AddPropertyMatrix(bendName, bendMatrix);
        block.AddPropertyVector(colorName, Vector4f(color.r, color.g, color.b, color.a));
        block.AddPropertyVector(scaleName, Vector4f(w, h, w, 1.0f));
        // The plane's normal is the camera's forward direction. The fourth component is half the
        // tree's scaled width times k2, where k2 stays 1 without an atlas.
        block.AddPropertyVector(planeName,
                                Vector4f(forward.x, forward.y, forward.z, record.treeWidth * w * 0.5f * k2));
        block.AddPropertyFloat(squashName, squash);
        block.AddPropertyVector(windName, wind);
        renderer->SetPropertyBlock(block);
        renderer->Update(v >= 1.0f);
        // Legacy nodes take their layer here, on each frame they are near; the value given at
        // creation came from the previous layer.
        node.layer = layer & 31;
    }
}

// LOD trees --------------------------------------------------------------------------------------------

void TreeRenderer::CreateBillboardAssetRecords()
{
    BillboardBatchManager* manager = nullptr;
    for (const TreeDatabase::Prototype& record : m_Database->GetPrototypes())
    {
        if (record.treeType != TreeDatabase::kLODTree)
            continue;
        const BillboardRenderer* billboard =
            ResolveTreeObject<BillboardRenderer>(record.billboardRenderer.GetInstanceID());
        if (billboard == nullptr ||
            ResolveTreeObject<BillboardAsset>(billboard->GetBillboard().GetInstanceID()) == nullptr)
            continue;
        if (manager == nullptr)
            manager = &GetBillboardBatchManager();
        BillboardAssetRecord entry;
        entry.asset = billboard->GetBillboard();
        manager->Register(entry.asset);
        const Orvex::Material* material = manager->GetMaterialIntermediate(entry.asset);
        const Mesh* mesh = manager->GetMesh(entry.asset);
        // IDs are stored and 0 stands for not available. RenderLODTrees compares them with the
        // current ones to notice a replacement.
        entry.material = material != nullptr ? material->GetInstanceID() : 0;
        entry.mesh = mesh != nullptr ? mesh->GetInstanceID() : 0;
        m_BillboardAssetRecords.push_back(entry);
    }
}

// Gathers once per prototype what its trees share: the matrix and level mask of each mesh
// renderer, and the wind asset. The table has one entry for each prototype, including those that
// are not LOD trees, so a tree's prototype index can be used on it directly.
void TreeRenderer::InitializePrototypeInfos()
{
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    m_PrototypeInfos.clear();
    m_PrototypeInfos.resize(records.size());
    for (size_t p = 0; p < records.size(); ++p)
    {
        const TreeDatabase::Prototype& record = records[p];
        if (record.treeType != TreeDatabase::kLODTree)
            continue;
        LODGroup* group = ResolveTreeObject<LODGroup>(record.lodGroup.GetInstanceID());
        if (group == nullptr)
            continue;
        PrototypeInfo& info = m_PrototypeInfos[p];
        const int levels = group->GetLODCount();
        for (int l = 0; l < levels; ++l)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(l).renderers)
            {
                MeshRenderer* renderer = ResolveTreeObject<MeshRenderer>(entry.renderer.GetInstanceID());
                if (renderer == nullptr)
                    continue;
                // Keyed by instance ID, so a renderer listed in several levels gets one entry.
                std::map<int, RendererLODInfo>::iterator found =
                    info.rendererLODInfos.find(renderer->GetInstanceID());
                if (found == info.rendererLODInfos.end())
                {
                    RendererLODInfo lod;
                    lod.matrix = Matrix4x4f::identity;
                    if (renderer->GetGameObjectPtr() != nullptr)
                        if (const Transform* transform = renderer->GetGameObject().QueryComponentTransform())
                            lod.matrix.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(),
                                              transform->GetLocalScale());
                    found =
                        info.rendererLODInfos.insert(std::make_pair(renderer->GetInstanceID(), lod)).first;
                }
                // Gathers one bit per level: a renderer used in levels 0 and 2 ends with mask 5.
                found->second.lodMask |= 1u << (l & 31);
            }
        // The wind asset of the first renderer with a tree component that names one; a tree
        // without one ends its level's scan.
        for (int l = 0; l < levels && info.windAsset.GetInstanceID() == 0; ++l)
            for (const LODGroup::LODRenderer& entry : group->GetLOD(l).renderers)
            {
                Renderer* renderer = ResolveTreeObject<Renderer>(entry.renderer.GetInstanceID());
                Orvex::GameObject* owner = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
                const Tree* tree = owner != nullptr ? owner->QueryComponent<Tree>() : nullptr;
                if (tree == nullptr)
                    continue;
                info.windAsset = tree->GetSpeedTreeWindAsset();
                info.resolvedWindAsset =
                    ResolveTreeObject<SpeedTreeWindAsset>(info.windAsset.GetInstanceID());
                break;
            }
    }
}

// Adds a renderer to the LOD node list together with its world box at the same position. The pool
// and group numbers are cut to 16 bits, the width of the node's fields, and the mask names the
// levels at which culling may show it.
void TreeRenderer::AppendLODNode(TreeIntermediateRenderer& renderer, int groupIndex, UInt32 lodMask,
                                 bool disabled)
{
    Orvex::SceneNode node = {};
    node.renderer = &renderer;
    node.layer = renderer.GetLayer() & 31;
    node.occlusionObjectIndex = -1;
    node.lodDataIndex = (UInt16)(m_LODGroupManager.GetPoolID() & 0xFFFF);
    node.lodGroupIndex = (UInt16)(groupIndex & 0xFFFF);
    node.lodLevelMask = lodMask;
    // Culling never shows a node pending removal: the disabled flag of a tree node.
    node.pendingRemoval = disabled;
    m_LODTreeNodes.push_back(node);
    m_LODTreeBounds.push_back(renderer.GetTransformInfo().worldAABB);
}

// Creates the wind record, LOD group entry and nodes of one LOD tree. It returns without adding
// anything if the tree, its prototype or the prototype's LOD group is missing, so no half-made
// tree stays behind in those cases.
void TreeRenderer::CreateLODRenderersForTree(int i)
{
    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& records = m_Database->GetPrototypes();
    if (i < 0 || (size_t)i >= trees.size())
        return;
    const TreeInstance& tree = trees[(size_t)i];
    if (tree.index < 0 || (size_t)tree.index >= records.size() ||
        (size_t)tree.index >= m_PrototypeInfos.size())
        return;
    const TreeDatabase::Prototype& record = records[(size_t)tree.index];
    LODGroup* group = ResolveTreeObject<LODGroup>(record.lodGroup.GetInstanceID());
    if (group == nullptr)
        return;
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)tree.index];
    const Vector3f q = GetTreePosition(tree);
    Matrix4x4f matrix;
    record.GetTreeInstanceMatrix(matrix, q, tree);
    const int levels = group->GetLODCount();
    const BillboardRenderer* billboard =
        ResolveTreeObject<BillboardRenderer>(record.billboardRenderer.GetInstanceID());
    // With a billboard the last level belongs to it: of four levels, 0 to 2 are meshes, and the
    // billboard gets the mask 1 << 3, which is 8.
    const int meshLevels = billboard != nullptr ? levels - 1 : levels;
    const bool hasBillboard =
        billboard != nullptr &&
        ResolveTreeObject<BillboardAsset>(billboard->GetBillboard().GetInstanceID()) != nullptr;

    // Stays -1 for a prototype without a wind asset, and ComputeWindProperties then answers with
    // no wind.
    int windIndex = -1;
    if (info.windAsset.GetInstanceID() != 0)
    {
        m_LODTreeInstanceData.emplace_back();
        LODTreeInstanceData& wind = m_LODTreeInstanceData.back();
        wind.prototypeIndex = (UInt16)tree.index;
        TransformAABB(record.bounds, matrix, wind.bounds);
        wind.windAsset = info.resolvedWindAsset;
        windIndex = (int)m_LODTreeInstanceData.size() - 1;
        // Only the blocks that the tree can use are prepared. ComputeWindProperties fills those
        // that are not empty and passes over the others.
        if (meshLevels > 0)
            SpeedTreeWindManager::PrepareWindProperties(wind.meshLODProperties, false);
        if (hasBillboard)
            SpeedTreeWindManager::PrepareWindProperties(wind.billboardProperties, true);
    }
    const int groupIndex = m_LODGroupManager.AddLODGroup(*group, q);

    TreeIntermediateRenderer::s_Allocator = &m_RendererAllocator;
    for (int l = 0; l < meshLevels; ++l)
        for (const LODGroup::LODRenderer& entry : group->GetLOD(l).renderers)
        {
            MeshRenderer* source = ResolveTreeObject<MeshRenderer>(entry.renderer.GetInstanceID());
            if (source == nullptr ||
                ResolveTreeObject<Mesh>(source->GetSharedMesh().GetInstanceID()) == nullptr)
                continue;
            // A renderer the table does not know (the group changed since) is skipped.
            const std::map<int, RendererLODInfo>::const_iterator lod =
                info.rendererLODInfos.find(source->GetInstanceID());
            if (lod == info.rendererLODInfos.end())
                continue;
            // The renderer's own offset is applied first and the tree's placement second. All
            // renderers of the tree share one wind index, so they move together.
            LODTreeInstanceRenderer* renderer =
                new LODTreeInstanceRenderer(*this, i, *source, matrix * lod->second.matrix, windIndex);
            if (renderer == nullptr)
                continue;
            renderer->ApplyLightProbeRule(m_LightProbeIndexOffset, true);
            AppendLODNode(*renderer, groupIndex, lod->second.lodMask, false);
        }
    if (hasBillboard)
    {
        // Takes the first record with this asset. If two prototypes share an asset, the trees of
        // both are listed there, and an update through that record reaches them all.
        const int assetID = billboard->GetBillboard().GetInstanceID();
        BillboardAssetRecord* assetRecord = nullptr;
        for (BillboardAssetRecord& candidate : m_BillboardAssetRecords)
            if (candidate.asset.GetInstanceID() == assetID)
            {
                assetRecord = &candidate;
                break;
            }
        // An asset without a record (registered by no populate) is not drawn.
        BillboardTreeInstanceRenderer* renderer =
            assetRecord != nullptr ? new BillboardTreeInstanceRenderer(*this, i, windIndex, assetID,
                                                                       billboard->m_LightProbeUsage == 1)
                                   : nullptr;
        if (renderer != nullptr)
        {
            // The box is scaled by the tree's size but not turned, and the matrix holds the
            // translation only; the rotation goes to the shader as instance data.
            const Vector3f& e = record.bounds.GetExtent();
            const AABB bounds(Vector3f(0, 0, 0),
                              Vector3f(tree.widthScale * e.x, tree.heightScale * e.y, tree.widthScale * e.z));
            Matrix4x4f translation;
            translation.SetTranslate(q);
            // The base class's Initialize is called by name because the mesh is not set here; it
            // arrives through UpdateMaterialAndMesh on the next statement.
            renderer->IntermediateRenderer::Initialize(translation, bounds, PPtr<Orvex::Material>(), 0, 0,
                                                       false);
            renderer->UpdateMaterialAndMesh(ResolveTreeObject<Orvex::Material>(assetRecord->material),
                                            ResolveTreeObject<Mesh>(assetRecord->mesh));
            renderer->ApplyLightProbeRule(m_LightProbeIndexOffset, true);
            // Records the index the node is about to take, so it must come before AppendLODNode
            // adds it.
            assetRecord->renderers.push_back((UInt32)m_LODTreeNodes.size());
            // With no material or mesh yet, the node is added but hidden. RenderLODTrees shows it
            // once the manager has both.
            AppendLODNode(*renderer, groupIndex, 1u << ((levels - 1) & 31),
                          assetRecord->material == 0 || assetRecord->mesh == 0);
        }
    }
    TreeIntermediateRenderer::s_Allocator = nullptr;
}

// Looks the wind assets up again by ID, so that a destroyed one turns into null before
// ComputeWindProperties uses it. The tree records are rewritten only if a prototype's pointer has
// changed, which spares a pass over the trees on most frames.
void TreeRenderer::UpdateWindAssetPointers()
{
    bool changed = false;
    for (PrototypeInfo& info : m_PrototypeInfos)
    {
        SpeedTreeWindAsset* resolved = ResolveTreeObject<SpeedTreeWindAsset>(info.windAsset.GetInstanceID());
        if (resolved != info.resolvedWindAsset)
        {
            info.resolvedWindAsset = resolved;
            changed = true;
        }
    }
    if (!changed)
        return;
    for (LODTreeInstanceData& record : m_LODTreeInstanceData)
        record.windAsset = record.prototypeIndex < m_PrototypeInfos.size()
                               ? m_PrototypeInfos[record.prototypeIndex].resolvedWindAsset
                               : nullptr;
}

// Brings the LOD nodes up to date for this frame: the scene's LOD settings are copied into the
// private group manager, the layer is written when it has changed, and billboards receive new
// materials or meshes.
void TreeRenderer::RenderLODTrees(Camera&, int layer)
{
    if (const LODGroupManager* scene = GetLODGroupManagerPtr())
    {
        m_LODGroupManager.lodBias = scene->lodBias;
        m_LODGroupManager.maximumLODLevel = scene->maximumLODLevel;
    }
    // At creation m_LastLayer may still be -1, which masks to layer 31. The first Render differs
    // from it and so corrects the nodes.
    if (layer != m_LastLayer)
        for (Orvex::SceneNode& node : m_LODTreeNodes)
            node.layer = layer & 31;
    if (m_BillboardAssetRecords.empty())
        return;
    BillboardBatchManager& manager = GetBillboardBatchManager();
    for (BillboardAssetRecord& record : m_BillboardAssetRecords)
    {
        Orvex::Material* material = manager.GetMaterialIntermediate(record.asset);
        Mesh* mesh = manager.GetMesh(record.asset);
        const int materialID = material != nullptr ? material->GetInstanceID() : 0;
        const int meshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
        // Nothing changed for this asset, so its trees are left alone; the usual case costs two
        // lookups per asset.
        if (materialID == record.material && meshID == record.mesh)
            continue;
        record.material = materialID;
        record.mesh = meshID;
        for (UInt32 index : record.renderers)
        {
            if (index >= m_LODTreeNodes.size())
                continue;
            Orvex::SceneNode& node = m_LODTreeNodes[index];
            // Hides the trees while either part is missing and shows them again when both are
            // there.
            node.pendingRemoval = meshID == 0 || materialID == 0;
            static_cast<BillboardTreeInstanceRenderer*>(node.renderer)->UpdateMaterialAndMesh(material, mesh);
        }
    }
}

// Updates wind for visible nodes just before drawing. The nodes must be tree renderers, as the
// cast is not checked; legacy trees need nothing here. `updated` is indexed by node and lets a
// node that appears in several visible lists be handled once.
void TreeRenderer::WillRenderTrees(const IndexList& visible, const Orvex::SceneNode* nodes,
                                   dynamic_array<bool>& updated)
{
    if (nodes == nullptr || visible.indices == nullptr)
        return;
    for (int v = 0; v < visible.size; ++v)
    {
        const int k = visible.indices[v];
        // A node number beyond the size of `updated` is skipped, so the caller must size that
        // array to the node list.
        if (k < 0 || (size_t)k >= updated.size() || updated[(size_t)k])
            continue;
        TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(nodes[k].renderer);
        if (renderer != nullptr)
        {
            if (renderer->GetKind() == TreeIntermediateRenderer::kBillboardTreeRenderer)
                static_cast<BillboardTreeInstanceRenderer*>(renderer)->UpdateWind();
            else if (renderer->GetKind() == TreeIntermediateRenderer::kLODTreeRenderer)
                static_cast<LODTreeInstanceRenderer*>(renderer)->UpdateWind();
        }
        updated[(size_t)k] = true;
    }
}

// Returns the wind block, wind flag and phase of one tree. The first request in a cull ticks the
// wind and fills both blocks; later ones from other levels of the tree reuse them until
// CollectTreeRenderers clears the flags. The block belongs to the record, and callers only point
// at it.
TreeRenderer::WindProperties TreeRenderer::ComputeWindProperties(int windIndex, bool billboard)
{
    const WindProperties none = {nullptr, false, 0.0f};
    if (windIndex < 0 || (size_t)windIndex >= m_LODTreeInstanceData.size())
        return none;
    LODTreeInstanceData& record = m_LODTreeInstanceData[(size_t)windIndex];
    // Without a live wind asset the tree is drawn as if it had no wind.
    if (record.windAsset == nullptr)
        return none;
    if ((record.flags & kWindTickedThisCull) == 0)
    {
        ++m_WindTickCount;
        const SpeedTreeWindManager::WindData* data = SpeedTreeWindManager::GetInstance().TickWind(
            record.windInstance, record.bounds, *record.windAsset);
        // The outcome is kept as a flag, because later requests in the same cull do not tick again
        // and so do not see the data pointer.
        if (data != nullptr)
            record.flags |= kWindFoundData;
        else
            record.flags &= (UInt16)~kWindFoundData;
        record.flags |= kWindTickedThisCull;
        // The blocks are filled even when the tick gives no data, with the null pointer passed on.
        // An empty block means the tree has no level of that sort.
        if (!record.meshLODProperties.IsEmpty())
            SpeedTreeWindManager::FillWindProperties(record.meshLODProperties, true, false, data,
                                                     record.windInstance);
        if (!record.billboardProperties.IsEmpty())
            SpeedTreeWindManager::FillWindProperties(record.billboardProperties, true, true, data,
                                                     record.windInstance);
    }
    // The block is returned whether or not data was found; hasWind is what tells the mesh
    // renderers if they must draw on their own.
    const WindProperties result = {billboard ? &record.billboardProperties : &record.meshLODProperties,
                                   (record.flags & kWindFoundData) != 0, record.windInstance.m_afTimes[0]};
    return result;
}
