/*
 * Builds a ready-made game object from a table row: FindPrimitiveKind turns the type into a row,
 * which names the collider class, the mesh and the way the collider is adjusted. The mesh goes on
 * the filter before the collider is touched, because the reset used for cubes, planes and quads
 * fits the collider to that mesh. The default material is put into the renderer's slot 0 at the
 * end.
 */
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"

namespace
{
enum ColliderAdjustment
{
    kKeepDefaults,
    kCapsuleHeightTwo,
    kSmartReset, // fits a box collider to the mesh, lets a mesh collider take the mesh
};

struct PrimitiveKind
{
    const char* name;
    const char* colliderClass;
    const char* mesh; // built-in Mesh resource
    ColliderAdjustment adjustment;
};

// Indexed by PrimitiveType.
const PrimitiveKind kPrimitiveKinds[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx", kKeepDefaults},
    {"Capsule", "CapsuleCollider", "New-Capsule.fbx", kCapsuleHeightTwo},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", kCapsuleHeightTwo},
    {"Cube", "BoxCollider", "Cube.fbx", kSmartReset},
    {"Plane", "MeshCollider", "New-Plane.fbx", kSmartReset},
    {"Quad", "MeshCollider", "Quad.fbx", kSmartReset},
};
const int kPrimitiveKindCount = (int)(sizeof(kPrimitiveKinds) / sizeof(kPrimitiveKinds[0]));

const PrimitiveKind* FindPrimitiveKind(int type)
{
    // With six rows, 0 to 5 pass while -1 and 6 give null. The rows must stay in the order of
    // PrimitiveType, since the value is used directly as the index: 4 reads the fifth row, the
    // plane.
    return type >= 0 && type < kPrimitiveKindCount ? &kPrimitiveKinds[type] : nullptr;
}
} // namespace

Orvex::GameObject* CreatePrimitive(int type)
{
    const PrimitiveKind* kind = FindPrimitiveKind(type);
    return kind ? CreatePrimitive(kind->name, type) : nullptr;
}

Orvex::GameObject* CreatePrimitive(const std::string& name, int type)
{
    const PrimitiveKind* kind = FindPrimitiveKind(type);
    if (kind == nullptr)
        return nullptr;

    Orvex::GameObject& go =
        CreateGameObject(name, "MeshFilter", kind->colliderClass, "MeshRenderer", nullptr);

    if (Orvex::Component* meshFilter = go.QueryComponentImplementation(kMeshFilterClassID))
    {
        Object* mesh = GetBuiltinResourceManager().GetResource(kMeshClassID, kind->mesh);
        MeshFilterSetSharedMesh(*meshFilter, PPtr<Object>(mesh));
    }

    switch (kind->adjustment)
    {
    case kKeepDefaults:
        break;
    case kCapsuleHeightTwo:
        // Asks for the exact class because AsCapsuleCollider then treats the component as that
        // type. When there is no physics module the capsule keeps its default height.
        if (Orvex::Component* capsule = go.QueryComponentExactTypeImplementation(kCapsuleColliderClassID))
        {
            if (IPhysics* physics = GetIPhysics())
                physics->CapsuleColliderSetHeight(AsCapsuleCollider(*capsule), 2.0f);
        }
        break;
    case kSmartReset:
        if (Orvex::Component* collider = go.QueryComponentImplementation(kColliderClassID))
            SmartResetObject(*collider);
        break;
    }

    if (Orvex::Component* renderer = go.QueryComponentImplementation(kRendererClassID))
        RendererSetMaterial(*renderer, PPtr<Object>(GetDefaultDiffuseMaterial()), 0);

    return &go;
}
