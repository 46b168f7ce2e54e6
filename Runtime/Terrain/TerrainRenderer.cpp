/*
 * Chooses which patches of a terrain quadtree to draw for a camera and queues renderers for them.
 * Step 1 sets visibility from distance and height error, step 2 splits nodes that are too coarse
 * beside finer ones, and step 3 compares visibility with lastVisibility to hand back old vertex
 * buffers, mark stale ones and queue draws. Steps 2 and 3 read nodes of neighbouring renderers,
 * and step 2 can change them, so joined terrains need to finish one step before any of them starts
 * the next. Vertex buffers move between the nodes and a free list, while index buffers are made on
 * first use. Level 0 is the finest, and m_LevelCount is the level of the single root.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/TriStripper/TriStripper.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// 17 vertices a side enclose 16 quads a side, at whatever level the patch is; that makes 289
// vertices.
const int kPatchVertexCount = 17 * 17;
// An infinite error never passes the distance test of step 1, so such a node splits down to the
// level limit, and step 3 marks its vertices dirty on every pass.
const float kInvalidError = std::numeric_limits<float>::infinity();

// Squared distance from a point to the nearest point of the box, 0 inside it. An axis adds only
// what lies outside its range: for a box from 0 to 10 on each axis and the point (13, 5, -4) the
// sum is 9 + 0 + 16 = 25.
float SqrDistance(const Vector3f& p, const AABB& box)
{
    float d2 = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float lo = box.m_Center[axis] - box.m_Extent[axis];
        const float hi = box.m_Center[axis] + box.m_Extent[axis];
        if (p[axis] < lo)
            d2 += (p[axis] - lo) * (p[axis] - lo);
        else if (p[axis] > hi)
            d2 += (p[axis] - hi) * (p[axis] - hi);
    }
    return d2;
}

AABB Moved(const AABB& box, const Vector3f& by)
{
    return AABB(box.m_Center + by, box.m_Extent);
}
} // namespace

TerrainRenderer::TerrainRenderer(int, PPtr<TerrainData> data, const Vector3f& position)
    : m_LevelCount(0)
    , m_TerrainPosition(position)
    , m_TerrainDataPtr(data)
    , m_FreeVertexBuffers(kMemTerrain)
{
    m_LightmapST[0] = m_LightmapST[1] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    // Both slots hold this index until the owning terrain writes its own.
    m_LightmapIndices[0] = m_LightmapIndices[1] = 255;
    // PatchIndexBuffer has no initializers, and a null buffer is what tells GetPatchIndexBuffer
    // that a slot is still to be built.
    memset(m_IndexBuffers, 0, sizeof(m_IndexBuffers));
    StreamInfo streams[kMaxVertexStreams];
    // The layout is fixed before any patch is filled, because the stride sizes each vertex buffer
    // and the channel offsets place the data in it.
    BuildPatchMeshStreams(streams, m_Channels);
    m_VertexStride = streams[0].stride;
    // The level count has to be known before RebuildNodes, which derives the number of nodes and
    // their indices from it.
    if (TerrainData* resolved = GetTerrainData())
        m_LevelCount = resolved->GetHeightmap().GetLevels();
    RebuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    // Node buffers go to the free list first, since ReleaseDeviceBuffers deletes only the vertex
    // buffers it finds there.
    ReleaseNodeBuffers(false);
    ReleaseDeviceBuffers();
}

// Buffers exist only where a device made them.
void TerrainRenderer::ReleaseDeviceBuffers()
{
    // Entries are not tested for null: the callers of ReclaimPatchVertexBuffer here check the
    // buffer before handing it in.
    for (VertexBuffer* buffer : m_FreeVertexBuffers)
        GetGfxDevice().DeleteVertexBuffer(buffer);
    m_FreeVertexBuffers.clear_dealloc();
    for (PatchIndexBuffer& slot : m_IndexBuffers)
    {
        if (slot.buffer != nullptr)
            GetGfxDevice().DeleteIndexBuffer(slot.buffer);
        // A cleared slot is built again by the next GetPatchIndexBuffer, so drawing can go on
        // after an unload.
        slot.buffer = nullptr;
        slot.indexCount = 0;
    }
}

// Loaded on demand; null when the reference names nothing or no terrain data.
TerrainData* TerrainRenderer::GetTerrainData() const
{
    if (m_TerrainDataPtr.GetInstanceID() == 0)
        return nullptr;
    // Going through Object lets the cast check the real type, so a reference to some other kind of
    // object gives null.
    return dynamic_cast<TerrainData*>((Object*)PPtr<Object>(m_TerrainDataPtr.GetInstanceID()));
}

// Links this side only; the other terrain needs its own call to see this one. The pointers are not
// owned and are followed on later node lookups, so a neighbour that goes away has to be unlinked
// first. Null means there is no terrain on that side.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_LeftRenderer = left;
    m_TopRenderer = top;
    m_RightRenderer = right;
    m_BottomRenderer = bottom;
}

// Nodes -------------------------------------------------------------------------------------------

int TerrainRenderer::GetIndex(int x, int z, int level) const
{
    // Levels lie one after another, finest first, each row by row. With m_LevelCount 2, level 0
    // takes indices 0 to 15, level 1 takes 16 to 19 and the root is 20; node (1, 1) of level 1 is
    // 1 + (1 << 1) + 16 = 19.
    int index = x + (z << (m_LevelCount - level));
    for (int i = 0; i < level; ++i)
        index += 1 << (2 * (m_LevelCount - i));
    return index;
}

// Refreshes position, error and world box of each node from the heightmap. Nodes that were there
// before keep their buffers, flags and visibility, so a caller that changes the level count has to
// clean up first. Without terrain data the old tree stays as it is.
void TerrainRenderer::RebuildNodes()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    // The root has the highest index, so one more than that is the node count.
    const size_t count = (size_t)heightmap.GetPatchIndex(0, 0, m_LevelCount) + 1;
    // Shrinking creates no elements, so nothing needs a default; growing must give the added nodes
    // one, because the loop below sets only some of the fields.
    if (count < m_Quadtree.size())
        m_Quadtree.resize_uninitialized(count);
    else
        m_Quadtree.resize_initialized(count, QuadTreeNode());
    for (int level = 0; level <= m_LevelCount; ++level)
    {
        // Patches form a square at every level, so the same count bounds x and z.
        const int n = GetPatchCountX(level);
        for (int z = 0; z < n; ++z)
        {
            for (int x = 0; x < n; ++x)
            {
                QuadTreeNode& node = m_Quadtree[GetIndex(x, z, level)];
                node.x = x;
                node.z = z;
                node.level = level;
                node.maxHeightError = heightmap.GetMaximumHeightError(x, z, level);
                node.worldBounds = Moved(heightmap.GetBounds(x, z, level), m_TerrainPosition);
            }
        }
    }
}

void TerrainRenderer::ReloadAll()
{
    // Buffers are handed back while the old tree still stands: a smaller tree would drop nodes
    // that hold them, and a new level count gives the same index to a different patch.
    CleanupMeshes();
    if (TerrainData* data = GetTerrainData())
        m_LevelCount = data->GetHeightmap().GetLevels();
    RebuildNodes();
}

void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    for (QuadTreeNode& node : m_Quadtree)
    {
        node.maxHeightError = data->GetHeightmap().GetMaximumHeightError(node.x, node.z, node.level);
        // Marking the vertices dirty asks for a new fill at the next draw; the buffer itself stays
        // with the node.
        node.flags |= QuadTreeNode::kVerticesDirty;
    }
}

// Updates only the world boxes used for distances. The local box handed to the renderers is read
// again when BuildRenderer refreshes the node.
void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    for (QuadTreeNode& node : m_Quadtree)
        node.worldBounds = Moved(data->GetHeightmap().GetBounds(node.x, node.z, node.level), m_TerrainPosition);
}

void TerrainRenderer::CleanupMeshes()
{
    for (QuadTreeNode& node : m_Quadtree)
    {
        if (node.visibility == kNodeVisible)
            RemoveMesh(node);
        // With lastVisibility hidden as well, the next step 3 treats each drawn node as new and
        // refreshes it.
        node.visibility = node.lastVisibility = kNodeHidden;
    }
}

// Finds a node by patch coordinates, which may lie one patch outside this terrain; the search then
// moves into the linked neighbour. Returns null for a missing neighbour, an empty tree or a level
// the terrain reached does not have.
QuadTreeNode* TerrainRenderer::GetNode(int x, int z, int level)
{
    TerrainRenderer* owner = nullptr;
    TerrainRenderer* renderer = this;
    // x is resolved before z; a corner goes through two neighbours.
    for (int hop = 0; hop < 3; ++hop)
    {
        // Tested again after each hop, since a neighbour can have fewer levels or no nodes.
        if (level < 0 || level > renderer->m_LevelCount || renderer->m_Quadtree.empty())
            return nullptr;
        const int n = renderer->GetPatchCountX(level);
        if (x >= 0 && x < n && z >= 0 && z < n)
            return &renderer->m_Quadtree[renderer->GetIndex(x, z, level)];
        if (x == -1 && renderer->m_LeftRenderer != nullptr)
        {
            renderer = renderer->m_LeftRenderer;
            // The left neighbour is entered at its last column. Clamping the level keeps the shift
            // in GetPatchCountX from going negative when the neighbour has fewer levels; the next
            // pass then returns null for that level.
            x = renderer->GetPatchCountX(std::max(0, std::min(level, renderer->m_LevelCount))) - 1;
        }
        else if (x == n && renderer->m_RightRenderer != nullptr)
        {
            renderer = renderer->m_RightRenderer;
            x = 0;
        }
        else if (z == n && renderer->m_TopRenderer != nullptr)
        {
            renderer = renderer->m_TopRenderer;
            z = 0;
        }
        else if (z == -1 && renderer->m_BottomRenderer != nullptr)
        {
            renderer = renderer->m_BottomRenderer;
            z = renderer->GetPatchCountY(std::max(0, std::min(level, renderer->m_LevelCount))) - 1;
        }
        else
            return nullptr;
    }
    (void)owner;
    return nullptr;
}

// Like GetNode, but also reports whose node it is, so that a caller can change the tree the node
// belongs to. The owner stays null whenever the result is null, so test the node before using the
// owner.
QuadTreeNode* TerrainRenderer::GetNodeAndRenderer(int x, int z, int level, TerrainRenderer*& owner)
{
    owner = nullptr;
    if (level < 0 || level > m_LevelCount || m_Quadtree.empty())
        return nullptr;
    const int n = GetPatchCountX(level);
    TerrainRenderer* next = nullptr;
    if (x >= 0 && x < n && z >= 0 && z < n)
    {
        owner = this;
        return &m_Quadtree[GetIndex(x, z, level)];
    }
    if (x == -1 && m_LeftRenderer != nullptr)
    {
        next = m_LeftRenderer;
        x = next->GetPatchCountX(std::max(0, std::min(level, next->m_LevelCount))) - 1;
    }
    else if (x == n && m_RightRenderer != nullptr)
    {
        next = m_RightRenderer;
        x = 0;
    }
    else if (z == n && m_TopRenderer != nullptr)
    {
        next = m_TopRenderer;
        z = 0;
    }
    else if (z == -1 && m_BottomRenderer != nullptr)
    {
        next = m_BottomRenderer;
        z = next->GetPatchCountY(std::max(0, std::min(level, next->m_LevelCount))) - 1;
    }
    if (next == nullptr)
        return nullptr;
    QuadTreeNode* node = next->GetNode(x, z, level);
    if (node != nullptr)
        owner = next;
    return node;
}

namespace
{
// Directions are 0 left, 1 right, 2 top and 3 bottom. The same numbers are the bit positions in
// the edge mask, so both tables and the mask have to keep one order.
const int kDirectionDX[4] = {-1, 1, 0, 0};
const int kDirectionDZ[4] = {0, 0, 1, -1};
} // namespace

QuadTreeNode* TerrainRenderer::FindNeighbor(QuadTreeNode& node, int direction)
{
    return GetNode(node.x + kDirectionDX[direction], node.z + kDirectionDZ[direction], node.level);
}

QuadTreeNode* TerrainRenderer::FindNeighborAndRenderer(QuadTreeNode& node, int direction, TerrainRenderer*& owner)
{
    return GetNodeAndRenderer(node.x + kDirectionDX[direction], node.z + kDirectionDZ[direction], node.level, owner);
}

// Bit 0 of i picks the x half and bit 1 the z half: child 2 of node (3, 1) at level 2 is (6, 3) at
// level 1. A node of level 0 has no children and gives null.
QuadTreeNode* TerrainRenderer::FindChild(QuadTreeNode& node, int i)
{
    return GetNode(2 * node.x + (i & 1), 2 * node.z + (i >> 1), node.level - 1);
}

// Halving undoes FindChild for either half: (6, 3) and (7, 3) both lead to (3, 1). The root gives
// null, as there is no level above it.
QuadTreeNode* TerrainRenderer::FindParent(QuadTreeNode& node)
{
    return GetNode(node.x / 2, node.z / 2, node.level + 1);
}

// A bit is set where the neighbour of the same level is drawn or split further, or where there is
// none. A hidden neighbour means that coarser ground is drawn there, and its bit stays clear. With
// only the right one hidden the mask is 15 - 2 = 13.
int TerrainRenderer::CalculateEdgeMask(QuadTreeNode& node)
{
    int mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        const QuadTreeNode* neighbor = FindNeighbor(node, direction);
        if (neighbor == nullptr || neighbor->visibility != kNodeHidden)
            mask |= 1 << direction;
    }
    return mask;
}

// Level of detail ----------------------------------------------------------------------------------

float TerrainRenderer::SqrDistanceToCamera(const QuadTreeNode& node) const
{
    return SqrDistance(m_CameraPosition, node.worldBounds);
}

// Starts a frame: stores the camera values the later steps use and gives every region a level.
// Neighbours should be run with the same camera, because step 2 can split their nodes using the
// values stored here.
void TerrainRenderer::RenderStep1(Camera* camera, int maxLOD, float pixelError, float splatDistance)
{
    if (m_Quadtree.empty() || camera == nullptr)
        return;
    // This is the finest level that may be drawn: 0 allows full detail, m_LevelCount draws the
    // root alone. The clamp also stops the recursion before it asks for children of level 0.
    m_MaxLOD = std::max(0, std::min(maxLOD, m_LevelCount));
    // Half the field of view, turned from degrees into radians.
    const float t = std::tan(camera->GetFov() * 0.5f / 360.0f * 2.0f * (float)M_PI);
    const float nearClip = camera->GetNear();
    const float h = camera->GetCameraRect(true).height;
    m_CameraPosition = camera->GetPosition();
    // The distance at which one unit of height error covers pixelError pixels; the near plane
    // cancels out. With a 90 degree view, 1000 pixels of height and 5 pixels allowed it is 1 / (10
    // / 1000) = 100, so an error of 2 units is accepted beyond 200 units.
    m_DistanceScale = nearClip / std::fabs(t * nearClip) / (2.0f * pixelError / h);
    m_SqrSplatDistance = splatDistance * splatDistance;
    RecursiveCalculateLod(GetRoot());
}

// Passes a visibility down the subtree and stops at a child that already has it. That relies on
// everything below a hidden node being hidden too, which both callers keep up by hiding the
// subtree of each node they make visible.
void TerrainRenderer::SetChildrenVisibility(QuadTreeNode& node, int visibility)
{
    if (node.level == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        QuadTreeNode& child = m_Quadtree[GetIndex(2 * node.x + (i & 1), 2 * node.z + (i >> 1), node.level - 1)];
        if (child.visibility != visibility)
        {
            child.visibility = visibility;
            SetChildrenVisibility(child, visibility);
        }
    }
}

void TerrainRenderer::RecursiveCalculateLod(QuadTreeNode& node)
{
    const float d2 = SqrDistanceToCamera(node);
    const float m = m_DistanceScale * node.maxHeightError;
    // Squares are compared, which spares a square root. Far enough for its error, or at the finest
    // level allowed, the node is drawn whole.
    if (d2 > m * m || node.level == m_MaxLOD)
    {
        node.visibility = kNodeVisible;
        if (d2 < m_SqrSplatDistance)
            node.flags |= QuadTreeNode::kUseSplatMaterials;
        else
            node.flags &= ~QuadTreeNode::kUseSplatMaterials;
        // Children may still be visible or split from the frame before; left so, they would
        // mislead the neighbour tests of step 2 and the edge masks.
        SetChildrenVisibility(node, kNodeHidden);
        return;
    }
    node.visibility = kNodeSplit;
    for (int i = 0; i < 4; ++i)
        RecursiveCalculateLod(m_Quadtree[GetIndex(2 * node.x + (i & 1), 2 * node.z + (i >> 1), node.level - 1)]);
}

void TerrainRenderer::RenderStep2()
{
    if (!m_Quadtree.empty())
        EnforceLodTransitions(GetRoot());
}

// Walks down to the drawn nodes and looks across their four edges. A hidden neighbour is
// acceptable while its parent is shown, one level coarser; if the parent is hidden too, the gap is
// two levels or more and the coarser side is split.
void TerrainRenderer::EnforceLodTransitions(QuadTreeNode& node)
{
    if (node.visibility == kNodeHidden)
        return;
    if (node.visibility == kNodeSplit)
    {
        for (int i = 0; i < 4; ++i)
            if (QuadTreeNode* child = FindChild(node, i))
                EnforceLodTransitions(*child);
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbor = FindNeighborAndRenderer(node, direction, owner);
        // The null test has to come first because the owner is null as well then. A hidden root is
        // passed over: it has no parent that could be split.
        if (neighbor == nullptr || neighbor->visibility != kNodeHidden || neighbor == &owner->GetRoot())
            continue;
        QuadTreeNode* parent = owner->GetNode(neighbor->x / 2, neighbor->z / 2, neighbor->level + 1);
        if (parent != nullptr && parent->visibility == kNodeHidden)
            owner->ForceSplitParent(*parent);
    }
}

// Makes the given hidden node drawable by splitting the drawn node above it. Say a level 0 patch
// lies beside a drawn level 2 patch: the call comes with the hidden level 1 node, its level 2
// parent is split into four drawn level 1 nodes, and the step at the edge falls to one level.
void TerrainRenderer::ForceSplitParent(QuadTreeNode& node)
{
    QuadTreeNode* parent = GetNode(node.x / 2, node.z / 2, node.level + 1);
    if (parent == nullptr)
        return;
    // When the drawn ancestor is further up, it is split first, one level per return, until the
    // parent itself is drawn.
    if (parent->visibility == kNodeHidden)
        ForceSplitParent(*parent);
    // A parent that is already split needs nothing more, and splitting it again would undo finer
    // nodes below it.
    if (parent->visibility != kNodeVisible)
        return;
    QuadTreeNode* children[4];
    for (int i = 0; i < 4; ++i)
    {
        children[i] = FindChild(*parent, i);
        QuadTreeNode& child = *children[i];
        child.visibility = kNodeVisible;
        // The new nodes never went through the choice in step 1, so their material flag has to be
        // set here.
        if (SqrDistanceToCamera(child) < m_SqrSplatDistance)
            child.flags |= QuadTreeNode::kUseSplatMaterials;
        else
            child.flags &= ~QuadTreeNode::kUseSplatMaterials;
        SetChildrenVisibility(child, kNodeHidden);
    }
    // The finer nodes may now be too fine for what lies beside them, so splitting can spread
    // outwards, across terrain borders too.
    for (int i = 0; i < 4; ++i)
        EnforceLodTransitions(*children[i]);
    parent->visibility = kNodeSplit;
}

// Queuing ------------------------------------------------------------------------------------------

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows, Orvex::Material** splatMaterials,
                                  int splatMaterialCount, Orvex::Material* baseMaterial)
{
    m_CurrentCamera = camera;
    m_Layer = layer;
    m_CastsShadows = castShadows;
    m_SplatMaterialArray = splatMaterials;
    m_SplatMaterialCount = splatMaterialCount;
    m_BaseMaterial = baseMaterial;
    if (!m_Quadtree.empty())
        RecursiveRenderMeshes(GetRoot());
    // The array belongs to the caller's frame.
    m_SplatMaterialArray = nullptr;
    m_SplatMaterialCount = 0;
}

// Brings buffers and draws in line with the new visibility. lastVisibility tells what the node
// held after the previous pass, so only changes release or refresh anything, while drawn nodes are
// queued every time.
void TerrainRenderer::RecursiveRenderMeshes(QuadTreeNode& node)
{
    const int v = node.visibility, w = node.lastVisibility;
    if (v == kNodeVisible)
    {
        BuildRenderer(node, w != kNodeVisible || node.maxHeightError >= kInvalidError, CalculateEdgeMask(node));
        RenderNode(node);
        // The node replaces its former descendants, whose buffers would otherwise stay with nodes
        // that are no longer visited.
        if (w == kNodeSplit)
            for (int i = 0; i < 4; ++i)
                RecursiveRemoveMeshes(*FindChild(node, i));
    }
    else if (v == kNodeSplit)
    {
        // The opposite change: the children take over, so this node gives its buffer back before
        // they are drawn.
        if (w == kNodeVisible)
            RemoveMesh(node);
        for (int i = 0; i < 4; ++i)
            RecursiveRenderMeshes(*FindChild(node, i));
    }
    else
    {
        if (w == kNodeVisible)
            RemoveMesh(node);
        else if (w == kNodeSplit)
            for (int i = 0; i < 4; ++i)
                RecursiveRemoveMeshes(*FindChild(node, i));
    }
    node.lastVisibility = v;
}

// Follows lastVisibility, not visibility, because step 1 has already hidden these nodes; only the
// old state still shows where buffers are held.
void TerrainRenderer::RecursiveRemoveMeshes(QuadTreeNode& node)
{
    if (node.lastVisibility == kNodeVisible)
        RemoveMesh(node);
    else if (node.lastVisibility == kNodeSplit)
        for (int i = 0; i < 4; ++i)
            RecursiveRemoveMeshes(*FindChild(node, i));
    node.lastVisibility = kNodeHidden;
}

void TerrainRenderer::RemoveMesh(QuadTreeNode& node)
{
    if (node.vertexStream.buffer != nullptr)
        ReclaimPatchVertexBuffer(node.vertexStream.buffer);
    // Index buffers are shared between nodes, so just the pointer is dropped, while the vertex
    // buffer goes back to the free list.
    node.indexBuffer = nullptr;
    node.vertexStream.buffer = nullptr;
    node.vertexStream.stride = 0;
    node.flags &= ~(QuadTreeNode::kVerticesDirty | QuadTreeNode::kIndicesDirty);
}

void TerrainRenderer::BuildRenderer(QuadTreeNode& node, bool refresh, int mask)
{
    if (refresh)
    {
        if (TerrainData* data = GetTerrainData())
            node.localBounds = data->GetHeightmap().GetBounds(node.x, node.z, node.level);
        node.flags |= QuadTreeNode::kVerticesDirty;
    }
    // edgeMask starts at -1, which no real mask equals, so the first pass marks the indices dirty.
    // Later only a change at a neighbour does.
    if (mask != node.edgeMask)
    {
        node.edgeMask = mask;
        node.flags |= QuadTreeNode::kIndicesDirty;
    }
}

void TerrainRenderer::RenderNode(QuadTreeNode& node)
{
    Matrix4x4f matrix;
    // The local box has no terrain offset, so the matrix has to supply it; worldBounds already
    // includes it.
    matrix.SetTranslate(m_TerrainPosition);
    if (node.UsesSplatMaterials())
    {
        // One renderer is queued per splat material over the same patch; with a count of 0 nothing
        // is drawn for the node.
        for (int i = 0; i < m_SplatMaterialCount; ++i)
            CreateQuadTreeNodeRenderer(node, matrix, m_SplatMaterialArray[i]);
    }
    else
        CreateQuadTreeNodeRenderer(node, matrix, m_BaseMaterial);
}

void TerrainRenderer::CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix,
                                                 Orvex::Material* material)
{
    QuadTreeNodeRenderer* renderer = new QuadTreeNodeRenderer();
    if (renderer == nullptr)
        return;
    renderer->Initialize(matrix, node.localBounds, PPtr<Orvex::Material>(material), m_Layer, m_CastsShadows ? 1 : 0,
                         true);
    // The node is passed by address as an element of m_Quadtree, and resizing that array can move
    // its elements.
    renderer->Setup(this, &node);
    renderer->SetLightmapParams(m_LightmapIndices[0], m_LightmapST[0], kStaticLightmap);
    renderer->SetLightmapParams(m_LightmapIndices[1], m_LightmapST[1], kDynamicLightmap);
    AddIntermediateRenderer(renderer, m_CurrentCamera);
}

// Patch buffers ------------------------------------------------------------------------------------

void TerrainRenderer::BuildPatchMeshStreams(StreamInfo (&streams)[kMaxVertexStreams],
                                            ChannelInfo (&channels)[kShaderChannelCount])
{
    memset(streams, 0, sizeof(streams));
    memset(channels, 0, sizeof(channels));
    const VertexChannelsLayout& layout = VertexLayouts::kVertexChannelsDefault;
    UInt8 offset = 0;
    // Offsets grow by the size of each channel. If position and normal take 12 bytes each and the
    // coordinates 8, they start at 0, 12 and 24 and the stride is 32. The running offset is a
    // UInt8, so a vertex has to stay below 256 bytes.
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0})
    {
        channels[channel].stream = 0;
        channels[channel].offset = offset;
        channels[channel].format = layout.channels[channel].format;
        channels[channel].dimension = layout.channels[channel].dimension;
        offset = (UInt8)(offset + channels[channel].GetSize());
    }
    // The lightmap coordinates are the terrain coordinates: the second set reads the first's bytes.
    channels[kShaderChannelTexCoord1] = channels[kShaderChannelTexCoord0];
    streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                             (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    streams[0].offset = 0;
    streams[0].stride = offset;
}

// Fills a patch on the CPU and uploads it into a recycled or new buffer. The caller takes over the
// buffer and gives it back through ReclaimPatchVertexBuffer. If the device makes none, the stream
// carries a null buffer.
VertexStreamSource TerrainRenderer::GetPatchVertexStream(int x, int z, int level, unsigned* vertexCount)
{
    GfxDevice& device = GetGfxDevice();
    VertexBuffer* buffer = nullptr;
    if (!m_FreeVertexBuffers.empty())
    {
        buffer = m_FreeVertexBuffers[0];
        m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
    }
    else
        buffer = device.CreateVertexBuffer();
    if (vertexCount != nullptr)
        *vertexCount = kPatchVertexCount;
    ++m_PatchFillCount;
    const size_t size = (size_t)kPatchVertexCount * m_VertexStride;
    UInt8* data = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size, 32));
    // Zeroed so that without terrain data the upload has defined contents.
    memset(data, 0, size);
    if (TerrainData* terrainData = GetTerrainData())
    {
        const ChannelInfo& position = m_Channels[kShaderChannelVertex];
        const ChannelInfo& normal = m_Channels[kShaderChannelNormal];
        const ChannelInfo& uv = m_Channels[kShaderChannelTexCoord0];
        terrainData->GetHeightmap().FillPatchVertices(
            reinterpret_cast<Vector3f*>(data + position.offset), m_VertexStride,
            reinterpret_cast<Vector3f*>(data + normal.offset), m_VertexStride,
            reinterpret_cast<Vector2f*>(data + uv.offset), m_VertexStride, x, z, level, this);
    }
    if (buffer != nullptr)
        device.UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, size, data, 0);
    ORVEX_FREE(kMemTempAlloc, data);
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = m_VertexStride;
    return stream;
}

void TerrainRenderer::ReclaimPatchVertexBuffer(VertexBuffer* buffer)
{
    // Capacity doubles from 1 upwards (1, 2, 4, 8), so handing back many buffers in one pass
    // reallocates rarely.
    if (m_FreeVertexBuffers.size() == m_FreeVertexBuffers.capacity())
        m_FreeVertexBuffers.reserve(std::max<size_t>(1, m_FreeVertexBuffers.capacity() * 2));
    m_FreeVertexBuffers.push_back(buffer);
}

// Builds the index buffer for a mask once and reuses it until the device buffers are released. The
// strip is turned into a plain triangle list, so the count is that of the list, not of the strip;
// with no strip it is 0.
IndexBuffer* TerrainRenderer::GetPatchIndexBuffer(int mask, unsigned* indexCount)
{
    PatchIndexBuffer& slot = m_IndexBuffers[mask & 15];
    if (slot.buffer == nullptr)
    {
        unsigned stripCount = 0;
        const UInt16* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, stripCount);
        std::vector<UInt16> list;
        if (strip != nullptr)
            Destripify(strip, (int)stripCount, list);
        GfxDevice& device = GetGfxDevice();
        slot.buffer = device.CreateIndexBuffer();
        slot.indexCount = (UInt32)list.size();
        if (slot.buffer != nullptr)
            device.UpdateIndexBuffer(slot.buffer, kGfxBufferModeStatic, kGfxBufferLabelDefault,
                                     list.size() * sizeof(UInt16), list.data(), 0);
    }
    if (indexCount != nullptr)
        *indexCount = slot.indexCount;
    return slot.buffer;
}

MeshVertexFormat* TerrainRenderer::GetPatchMeshVertexFormat()
{
    if (m_VertexFormat == nullptr)
        m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(m_Channels));
    return m_VertexFormat;
}

// Takes the buffers from all nodes, whatever their visibility. With markDirty the nodes live on
// and are flagged for refilling; the destructor passes false, as nothing will be drawn again.
void TerrainRenderer::ReleaseNodeBuffers(bool markDirty)
{
    for (QuadTreeNode& node : m_Quadtree)
    {
        if (node.vertexStream.buffer != nullptr)
            ReclaimPatchVertexBuffer(node.vertexStream.buffer);
        node.indexBuffer = nullptr;
        node.vertexStream.buffer = nullptr;
        node.vertexStream.stride = 0;
        if (markDirty)
            node.flags |= QuadTreeNode::kVerticesDirty | QuadTreeNode::kIndicesDirty;
        else
            node.flags &= ~(QuadTreeNode::kVerticesDirty | QuadTreeNode::kIndicesDirty);
    }
}

void TerrainRenderer::UnloadFromGfxDevice()
{
    // This has to come before ReleaseDeviceBuffers, which can only delete vertex buffers that are
    // back on the free list.
    ReleaseNodeBuffers(true);
    ReleaseDeviceBuffers();
    m_VertexFormat = nullptr;
}

std::vector<Mesh*> TerrainRenderer::GetMeshPatches()
{
    std::vector<Mesh*> meshes;
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return meshes;
    Heightmap& heightmap = data->GetHeightmap();
    const int n = 1 << m_LevelCount;
    unsigned stripCount = 0;
    // Mask 15 stands for no coarser neighbour on any side, which fits here because every patch is
    // of level 0.
    const UInt16* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(15, stripCount);
    for (int z = 0; z < n; ++z)
    {
        for (int x = 0; x < n; ++x)
        {
            Mesh* mesh = dynamic_cast<Mesh*>(
                Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
            // A mesh that could not be made is left out, so the result can be shorter than n * n
            // and an index does not then tell the patch position.
            if (mesh == nullptr)
                continue;
            mesh->Reset();
            mesh->AwakeFromLoad(kAwakeFromLoadDefault);
            mesh->SetHideFlags(61);
            Vector3f positions[kPatchVertexCount], normals[kPatchVertexCount];
            Vector2f uvs[kPatchVertexCount];
            heightmap.FillPatchVertices(positions, sizeof(Vector3f), normals, sizeof(Vector3f), uvs, sizeof(Vector2f),
                                        x, z, 0, this);
            mesh->SetVertices(positions, kPatchVertexCount);
            mesh->SetNormals(normals, kPatchVertexCount);
            mesh->SetUv(0, uvs, kPatchVertexCount);
            if (strip != nullptr)
                mesh->SetIndicesComplex(strip, stripCount, 0, kPrimitiveTriangleStrip, kMeshIndices16 | kMeshIndicesWholeRange);
            mesh->SetBounds(heightmap.GetBounds(x, z, 0));
            char name[512];
            snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, z);
            mesh->SetName(name);
            meshes.push_back(mesh);
        }
    }
    return meshes;
}
