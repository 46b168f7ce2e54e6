/*
 * Divides a terrain's legacy trees into a binary tree of nodes by their place on the ground. Build
 * gathers their indices and Split halves the wider of their x and z spreads until a node is down
 * to the limit or cannot be divided. AddLastTree sends one appended instance down the same planes,
 * which saves a rebuild. Nodes hold indices into the database's instance list, so a list that is
 * reordered or shortened needs a new Build.
 */
#include "Runtime/Terrain/TreeBinaryTree.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <cmath>

// Indexed by GetCameraCell: an entry points from the box towards the camera's cell, and entry 4,
// inside the box, is zero. Keep the order in step with that function.
const Vector3f kSortDirections[9] = {
    Vector3f(-1, 0, 1), Vector3f(0, 0, 1),   Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),  Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

TreeBinaryTree::TreeBinaryTree(TreeDatabase* db)
    : database(db)
    , instances(kMemTerrain)
    , bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
    , lastSortDirection(0)
    , sortDirection(0)
    , batchState(0)
    , splitPlane(Vector3f(0, 0, 0), 0.0f)
{
}

TreeBinaryTree::~TreeBinaryTree()
{
    // The node owns these meshes through raw pointers, so they would outlive it without this call.
    DestroyBatchMeshes();
    back.reset();
    front.reset();
}

void TreeBinaryTree::DestroyBatchMeshes()
{
    for (Mesh* mesh : batchMeshes)
        DestroySingleObject(mesh);
    batchMeshes.clear();
    batchState = 0;
}

namespace
{
// Stored positions are fractions of the terrain size: with size (1000, 600, 1000) and the terrain
// at (100, 0, 0), a stored (0.5, 0.1, 0.25) becomes (600, 60, 250).
Vector3f WorldPosition(const TreeInstance& tree, const Vector3f& position, const Vector3f& size)
{
    return Vector3f(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z) + position;
}

void EncapsulateBox(AABB& into, const AABB& box)
{
    into.Encapsulate(box.CalculateMin());
    into.Encapsulate(box.CalculateMax());
}

bool IsLegacy(const TreeDatabase& database, const TreeInstance& tree)
{
    const std::vector<TreeDatabase::Prototype>& records = database.GetPrototypes();
    return tree.index >= 0 && (size_t)tree.index < records.size() &&
           records[(size_t)tree.index].treeType == TreeDatabase::kLegacyTree;
}
} // namespace

bool GetTreeBox(const TreeDatabase& database, UInt32 instance, const Vector3f& position, const Vector3f& size,
                AABB& box)
{
    const std::vector<TreeInstance>& trees = database.GetInstances();
    if (instance >= trees.size())
        return false;
    const TreeInstance& tree = trees[instance];
    const std::vector<TreeDatabase::Prototype>& records = database.GetPrototypes();
    if (tree.index < 0 || (size_t)tree.index >= records.size())
        return false;
    const AABB& local = records[(size_t)tree.index].bounds;
    const Vector3f& c = local.GetCenter();
    const Vector3f& e = local.GetExtent();
    const float w = tree.widthScale, h = tree.heightScale;
    // Local centre (0, 5, 0) and extent (2, 5, 2) at width 1.5 and height 2 give offset (0, 10, 0)
    // and extent (3, 10, 3), so the box still starts at the tree's foot. The instance's rotation
    // is not applied.
    box.SetCenterAndExtent(WorldPosition(tree, position, size) + Vector3f(c.x * w, c.y * h, c.z * w),
                           Vector3f(e.x * w, e.y * h, e.z * w));
    return true;
}

int GetCameraCell(const AABB& box, const Vector3f& p)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    // Columns run from low to high x, rows from high to low z. For a box centred at 0 with extent
    // 10, a camera at x 15, z -3 gets 2 + 3 = 5, direction (1, 0, 0).
    const int x = p.x > c.x + e.x ? 2 : (p.x > c.x - e.x ? 1 : 0);
    const int z = p.z > c.z + e.z ? 0 : (p.z > c.z - e.z ? 3 : 6);
    return x + z;
}

namespace TreeBinaryTreeBuilder
{
AABB CalculateBounds(const TreeDatabase& database, const dynamic_array<UInt32>& indices,
                     const Vector3f& position, const Vector3f& size)
{
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (indices.empty())
        return bounds;
    // Starting from a tree's own position keeps the world origin out of the box.
    bounds.SetCenterAndExtent(WorldPosition(database.GetInstances()[indices[0]], position, size),
                              Vector3f(0, 0, 0));
    for (UInt32 index : indices)
    {
        AABB box;
        if (GetTreeBox(database, index, position, size, box))
            EncapsulateBox(bounds, box);
    }
    return bounds;
}

// Measures positions without crowns, so that Split's plane lies midway between the outermost trees
// rather than being shifted by one wide tree.
AABB CalculatePosBounds(const TreeDatabase& database, const dynamic_array<UInt32>& indices,
                        const Vector3f& position, const Vector3f& size)
{
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (indices.empty())
        return bounds;
    const std::vector<TreeInstance>& trees = database.GetInstances();
    bounds.SetCenterAndExtent(WorldPosition(trees[indices[0]], position, size), Vector3f(0, 0, 0));
    for (UInt32 index : indices)
        bounds.Encapsulate(WorldPosition(trees[index], position, size));
    return bounds;
}

void Split(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int limit)
{
    const TreeDatabase& database = *node.database;
    node.bounds = CalculateBounds(database, node.instances, position, size);
    if ((int)node.instances.size() <= limit)
        return;
    const AABB spread = CalculatePosBounds(database, node.instances, position, size);
    const Vector3f& e = spread.GetExtent();
    // Trees standing on one spot cannot be separated by x or z; the node stays a leaf above the
    // limit, and the recursion ends.
    if (std::fabs(e.x) <= 0.000001f && std::fabs(e.z) <= 0.000001f)
        return;
    const Vector3f axis = e.x > e.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    // The distance is the negated centre, so a tree's side is its coordinate minus the centre. For
    // x from 10 to 50 the plane is at 30: a tree at 45 gives 15 and goes to the front, one at
    // exactly 30 gives 0 and goes to the back.
    node.splitPlane = Plane(axis, -Dot(axis, spread.GetCenter()));

    std::unique_ptr<TreeBinaryTree> front(new TreeBinaryTree(node.database));
    std::unique_ptr<TreeBinaryTree> back(new TreeBinaryTree(node.database));
    const std::vector<TreeInstance>& trees = database.GetInstances();
    for (UInt32 index : node.instances)
    {
        const float side = Dot(axis, WorldPosition(trees[index], position, size)) + node.splitPlane.distance;
        (side > 0 ? front : back)->instances.push_back(index);
    }
    // Rounding can put a very narrow spread all on one side. The node then remains a leaf, which
    // works because its own list is not cleared until both children are known to have trees.
    if (front->instances.empty() || back->instances.empty())
        return;
    node.instances.clear_dealloc();
    node.front = std::move(front);
    node.back = std::move(back);
    Split(*node.front, position, size, limit);
    Split(*node.back, position, size, limit);
}

std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& database, const Vector3f& position, const Vector3f& size,
                                      int limit)
{
    std::unique_ptr<TreeBinaryTree> root(new TreeBinaryTree(&database));
    const std::vector<TreeInstance>& trees = database.GetInstances();
    for (size_t i = 0; i < trees.size(); ++i)
        if (IsLegacy(database, trees[i]))
            root->instances.push_back((UInt32)i);
    if (root->instances.empty())
        return nullptr;
    Split(*root, position, size, limit);
    return root;
}

bool AddLastTree(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int limit)
{
    const TreeDatabase& database = *node.database;
    if (database.GetInstances().empty())
        return false;
    const UInt32 last = (UInt32)database.GetInstances().size() - 1;
    AABB box;
    if (!GetTreeBox(database, last, position, size, box))
        return false;
    // Grown at each node on the way down, so parents keep enclosing their children.
    EncapsulateBox(node.bounds, box);
    if (!node.IsLeaf())
    {
        const Vector3f q = WorldPosition(database.GetInstances()[last], position, size);
        const float side = Dot(node.splitPlane.normal, q) + node.splitPlane.distance;
        TreeBinaryTree* child = side > 0 ? node.front.get() : node.back.get();
        // A node split in two always has both children.
        return child != nullptr && AddLastTree(*child, position, size, limit);
    }
    // GetCameraCell returns 0 to 8, so -1 matches no cell and marks the stored order as out of
    // date. Batch meshes go too, since they lack the new tree.
    node.lastSortDirection = -1;
    if (node.batchState != 0)
        node.DestroyBatchMeshes();
    if (!node.instances.empty())
    {
        // Leaves are not split here, so they may grow past the limit: with 500, a leaf of 999
        // takes one more and a leaf of 1000 refuses.
        if ((int)node.instances.size() >= 2 * limit)
            return false;
        node.instances.push_back(last);
        return true;
    }
    node.instances.push_back(last);
    // An empty leaf's box began as a point at the origin, and growing it above stretched it from
    // there; computing it afresh removes that.
    node.bounds = CalculateBounds(database, node.instances, position, size);
    return true;
}
} // namespace TreeBinaryTreeBuilder
