#pragma once

// The binary space partition over a terrain's legacy mesh trees that each camera's tree renderer
// walks: leaves of at most a limit of trees (more only where trees cannot be separated), each
// keeping the batch meshes of billboards it is drawn with while it lies wholly in billboard range.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <memory>
#include <vector>

class Mesh;
class TreeDatabase;

class TreeBinaryTree
{
  public:
    explicit TreeBinaryTree(TreeDatabase* database);
    ~TreeBinaryTree();
    TreeBinaryTree(const TreeBinaryTree&) = delete;
    TreeBinaryTree& operator=(const TreeBinaryTree&) = delete;

    bool IsLeaf() const { return front == nullptr && back == nullptr; }
    // Destroys the batch meshes (state back to 0).
    void DestroyBatchMeshes();

    TreeDatabase* database;
    dynamic_array<UInt32> instances;
    AABB bounds;
    // One mesh per run of at most kMaxBillboardsPerMesh trees: 16-bit indices reach 65536 vertices.
    std::vector<Mesh*> batchMeshes;
    int lastSortDirection;
    int sortDirection;
    // 0 no batch mesh; 1 drawn as a batch this frame; -1 kept from the last frame, not drawn yet.
    int batchState;
    Plane splitPlane;
    std::unique_ptr<TreeBinaryTree> front;
    std::unique_ptr<TreeBinaryTree> back;
};

enum
{
    kMaxTreesPerLeaf = 500,
    kMaxBillboardsPerMesh = 16384,
};

namespace TreeBinaryTreeBuilder
{
// Null when the database has no legacy tree.
std::unique_ptr<TreeBinaryTree> Build(TreeDatabase& database, const Vector3f& position, const Vector3f& size,
                                      int maxTreesPerLeaf);
// Files the database's last instance; false when its leaf already holds 2 × the limit.
bool AddLastTree(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int maxTreesPerLeaf);
void Split(TreeBinaryTree& node, const Vector3f& position, const Vector3f& size, int maxTreesPerLeaf);
AABB CalculateBounds(const TreeDatabase& database, const dynamic_array<UInt32>& indices,
                     const Vector3f& position, const Vector3f& size);
AABB CalculatePosBounds(const TreeDatabase& database, const dynamic_array<UInt32>& indices,
                        const Vector3f& position, const Vector3f& size);
} // namespace TreeBinaryTreeBuilder

// The tree's world box: its prototype's bounds scaled by width and height at its world position.
// False (box untouched) when the prototype has no record.
bool GetTreeBox(const TreeDatabase& database, UInt32 instance, const Vector3f& position, const Vector3f& size,
                AABB& box);
// Which of the 3 × 3 cells around the box's footprint the camera stands in (4: inside).
int GetCameraCell(const AABB& box, const Vector3f& camera);
extern const Vector3f kSortDirections[9];
