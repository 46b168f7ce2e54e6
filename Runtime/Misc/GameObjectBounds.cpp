/*
 * Computes boxes and corner points for a game object from the bounds its renderer reports. The box
 * functions share the same steps: find the renderer, fetch its bounds, reject a box without
 * extent, and write the zero box on failure so the output is defined either way. The corner
 * function differs, as it writes points even for a box it then answers false for.
 */
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"

namespace
{
bool FindRendererBounds(Orvex::GameObject& go, RendererBounds& out)
{
    Orvex::Component* renderer = go.QueryComponentImplementation(kRendererClassID);
    return renderer != nullptr && GetRendererBounds(*renderer, out);
}

Transform* FindTransform(Orvex::GameObject& go)
{
    return static_cast<Transform*>(go.QueryComponentTransformPtr());
}

bool HasExtent(const AABB& box)
{
    // One non-zero axis is enough, so a flat box such as a quad's, with extent (1, 1, 0), still
    // counts.
    return box.m_Extent != Vector3f::zero;
}
} // namespace

bool CalculateWorldAABB(Orvex::GameObject& go, AABB* out)
{
    RendererBounds bounds;
    if (FindRendererBounds(go, bounds) && HasExtent(bounds.world))
    {
        *out = bounds.world;
        return true;
    }
    *out = AABB::zero;
    return false;
}

AABB CalculateWorldAABB(Orvex::GameObject& go)
{
    AABB box;
    CalculateWorldAABB(go, &box);
    return box;
}

bool CalculateLocalAABB(Orvex::GameObject& go, AABB* out)
{
    RendererBounds bounds;
    Transform* transform = FindTransform(go);
    if (transform != nullptr && FindRendererBounds(go, bounds) && HasExtent(bounds.local))
    {
        // Reads right to left: renderer space to world, then world to object. If the transform
        // scales by 2 and the renderer's matrix has no scale, a local extent of 1 stays 1 in the
        // world and becomes 0.5 here.
        const Matrix4x4f rendererToObject = transform->GetWorldToLocalMatrix() * bounds.localToWorld;
        TransformAABB(bounds.local, rendererToObject, *out);
        return true;
    }
    *out = AABB::zero;
    return false;
}

bool CalculateAABBCornerVertices(Orvex::GameObject& go, Vector3f* out8)
{
    Orvex::Component* component = go.QueryComponentImplementation(kRendererClassID);
    RendererBounds bounds;
    if (component == nullptr || !GetRendererBounds(*component, bounds))
        return false;

    AABB box;
    if (Object::IsDerivedFromClassID(component->GetClassID(), kSkinnedMeshRendererClassID))
    {
        box = bounds.world;
        box.GetVertices(out8);
    }
    else
    {
        Transform* transform = FindTransform(go);
        // Leaves out8 untouched, as does the return for a missing renderer.
        if (transform == nullptr)
            return false;
        box = bounds.local;
        Vector3f local[8];
        box.GetVertices(local);
        TransformPoints3x4(transform->GetLocalToWorldMatrix(), local, out8, 8);
    }
    // Tested after writing: a box without extent gives eight equal points and false.
    return HasExtent(box);
}
