/*
 * Measures a LOD group from its renderers and forces levels on its manager record.
 * CalculateLODGroupBoundingBox takes the box from GetLODGroupAABB and writes a reference point and
 * size back to the group. ForceLODLevel is independent of both and sets the record's forced mask
 * in the global manager.
 */
#include "Runtime/Graphics/LOD/LODUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/Utilities/LogAssert.h"

Renderer* ResolveLODRenderer(const PPtr<Renderer>& reference);

void GetLODGroupAABB(MinMaxAABB& box, LODGroup& group)
{
    box.Init();
    Transform* groupTransform =
        group.GetGameObjectPtr() != nullptr ? group.GetGameObject().QueryComponentTransform() : nullptr;
    const Matrix4x4f worldToLocal =
        groupTransform != nullptr ? groupTransform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    // A renderer listed under several levels is measured once per listing, which costs time but
    // cannot change the box.
    for (const LODGroup::LOD& lod : group.GetLODs())
    {
        for (const LODGroup::LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = ResolveLODRenderer(entry.renderer);
            if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
                continue;
            AABB local;
            if (!CalculateLocalAABB(renderer->GetGameObject(), &local))
                continue;
            Transform* transform = renderer->GetGameObject().QueryComponentTransform();
            const Matrix4x4f localToWorld =
                transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
            const Matrix4x4f toGroup = worldToLocal * localToWorld;
            AABB moved;
            TransformAABBSlow(local, toGroup, moved);
            // The moved box is axis-aligned in group space, so two opposite corners are enough to
            // take in all of it.
            box.Encapsulate(moved.GetCenter() - moved.GetExtent());
            box.Encapsulate(moved.GetCenter() + moved.GetExtent());
        }
    }
}

void CalculateLODGroupBoundingBox(LODGroup& group)
{
    MinMaxAABB box;
    GetLODGroupAABB(box, group);
    Vector3f point(0.0f, 0.0f, 0.0f);
    float size = 1.0f;
    if (box.IsValid())
    {
        point = box.GetCenter();
        const Vector3f edges = box.GetSize();
        // The size is the longest edge: a box of 2 by 5 by 3 gives 5.
        size = edges.x;
        if (edges.y > size)
            size = edges.y;
        if (edges.z > size)
            size = edges.z;
    }
    group.SetLocalReferencePoint(point);
    const float scale = group.GetWorldSpaceScale();
    // A scale of 1e-4 or less skips the division, so a group shrunk to nothing keeps a finite
    // size.
    if (scale > 1e-4f)
        size /= scale;
    group.SetSize(size);
}

void ForceLODLevel(const LODGroup& group, int level)
{
    // A negative level passes the first test, because it lifts the forcing instead of naming a
    // level.
    if (level >= group.GetLODCount() || group.GetLODGroupManagerIndex() == -1)
    {
        DebugStringToFile("SetLODs: Attempting to force a LOD outside the number available LODs", 0, __FILE__,
                          __LINE__, kLogModeWarning, group.GetInstanceID());
        return;
    }
    const int index = group.GetLODGroupManagerIndex();
    // Record 0 is shared by groups without one of their own, so it must not receive a mask.
    if (index < 1)
        return;
    // Level 2 becomes mask 4; level -1 becomes 0.
    GetLODGroupManager().SetForceLODMask(index, level < 0 ? 0u : (1u << level));
}
