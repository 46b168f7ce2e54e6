#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"

namespace
{
BaseRenderer* FindRenderer(Orvex::GameObject& go)
{
    Orvex::Component* renderer = go.QueryComponentImplementation(kRendererClassID);
    return renderer ? GetBaseRenderer(*renderer) : nullptr;
}

Transform* FindTransform(Orvex::GameObject& go)
{
    return static_cast<Transform*>(go.QueryComponentTransformPtr());
}

bool HasExtent(const AABB& box)
{
    return box.m_Extent != Vector3f::zero;
}
} // namespace

bool CalculateWorldAABB(Orvex::GameObject& go, AABB* out)
{
    if (BaseRenderer* renderer = FindRenderer(go))
    {
        AABB box;
        renderer->GetWorldAABB(box);
        if (HasExtent(box))
        {
            *out = box;
            return true;
        }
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
    BaseRenderer* renderer = FindRenderer(go);
    Transform* transform = FindTransform(go);
    if (renderer != nullptr && transform != nullptr)
    {
        AABB local;
        renderer->GetLocalAABB(local);
        if (HasExtent(local))
        {
            const Matrix4x4f rendererToObject =
                transform->GetWorldToLocalMatrix() * renderer->GetTransformInfo().worldMatrix;
            TransformAABB(local, rendererToObject, *out);
            return true;
        }
    }
    *out = AABB::zero;
    return false;
}

bool CalculateAABBCornerVertices(Orvex::GameObject& go, Vector3f* out8)
{
    Orvex::Component* component = go.QueryComponentImplementation(kRendererClassID);
    BaseRenderer* renderer = component ? GetBaseRenderer(*component) : nullptr;
    if (renderer == nullptr)
        return false;

    AABB box;
    if (Object::IsDerivedFromClassID(component->GetClassID(), kSkinnedMeshRendererClassID))
    {
        renderer->GetWorldAABB(box);
        box.GetVertices(out8);
    }
    else
    {
        Transform* transform = FindTransform(go);
        if (transform == nullptr)
            return false;
        renderer->GetLocalAABB(box);
        Vector3f local[8];
        box.GetVertices(local);
        TransformPoints3x4(transform->GetLocalToWorldMatrix(), local, out8, 8);
    }
    return HasExtent(box);
}
