#pragma once

// Stand-ins for what primitive creation and the game-object bounds use of subsystems above the
// object model: the default material, the mesh filter and renderer setters, the renderer part's
// bounds and the capsule collider. Each block says what it stands
// for; when that subsystem lands, its block goes and the callers include the real header.
//
// The object-side services are slots that the owning subsystem fills when it starts
// (SetPrimitiveServiceHooks). While a slot is empty the service answers "nothing there": no
// default material, setters that store nothing, no renderer part.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class CapsuleCollider;
namespace Orvex
{
class Component;
}

// A renderer's boxes: in world space, in its own space, and its own space's matrix.
struct RendererBounds
{
    AABB world;
    AABB local;
    Matrix4x4f localToWorld;
};

// The boxes of a renderer part: the camera code's BaseRenderer, whose class lies above this library.
template <class Part> void FillRendererBounds(Part& renderer, RendererBounds& out)
{
    renderer.GetWorldAABB(out.world);
    renderer.GetLocalAABB(out.local);
    out.localToWorld = renderer.GetTransformInfo().worldMatrix;
}

// Meshes and renderers, and the shader system's default material: the slots their subsystems fill.
struct PrimitiveServiceHooks
{
    // Orvex::Material::GetDefaultDiffuseMaterial: the shared material for new primitives.
    Object* (*getDefaultDiffuseMaterial)();
    // MeshFilter::SetSharedMesh on a component of class MeshFilter (33); instance ID 0 is null.
    void (*meshFilterSetSharedMesh)(Orvex::Component& meshFilter, int meshInstanceID);
    // Renderer::SetMaterial on a component derived from Renderer (25).
    void (*rendererSetMaterial)(Orvex::Component& renderer, int materialInstanceID, int index);
    // The bounds of a component derived from Renderer (25), from its renderer part; false when it
    // has none. The part's class lies above this library: only its owner calls into it.
    bool (*getRendererBounds)(Orvex::Component& renderer, RendererBounds& out);
};
// Copies the slots; null empties them all.
void SetPrimitiveServiceHooks(const PrimitiveServiceHooks* hooks);
const PrimitiveServiceHooks& GetPrimitiveServiceHooks();

// The services through the slots.
Object* GetDefaultDiffuseMaterial();
void MeshFilterSetSharedMesh(Orvex::Component& meshFilter, PPtr<Object> mesh);
void RendererSetMaterial(Orvex::Component& renderer, PPtr<Object> material, int index);
// False while the renderers are not built.
bool GetRendererBounds(Orvex::Component& renderer, RendererBounds& out);

// 3D physics: a component of class CapsuleCollider (136) as the physics interface takes it.
// CapsuleCollider derives from Component alone, so the address is the same; this becomes a
// static_cast once the class exists.
inline CapsuleCollider& AsCapsuleCollider(Orvex::Component& collider)
{
    return reinterpret_cast<CapsuleCollider&>(collider);
}
