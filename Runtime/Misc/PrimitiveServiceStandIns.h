#pragma once

// Stand-ins for what primitive creation and the game-object bounds use of subsystems that are not
// built yet: the default material, the mesh filter and renderer setters, the renderer's cached
// bounds and the capsule collider. Each block says what it stands for; when that subsystem lands,
// its block goes and the callers include the real header.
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
class MaterialPropertyBlock;
class Mesh;
namespace Orvex
{
class Component;
}

// Cameras and culling: the renderer part whose cached placement the bounds functions read; and,
// for meshes and renderers, what batching reads of a renderer.
class BaseRenderer
{
  public:
    enum
    {
        kRendererMesh = 1,        // a MeshRenderer
        kRendererFirstCustom = 10 // this and above give their mesh through GetMeshForRendering
    };
    // Filled by UpdateTransformInfo.
    struct TransformInfo
    {
        Matrix4x4f worldMatrix; // the renderer's own, which may differ from its transform's
        AABB worldAABB;
        AABB localAABB;
    };

    virtual ~BaseRenderer() {}
    // Recomputes m_TransformInfo from the renderer's current state.
    virtual void UpdateTransformInfo() = 0;

    // Both refresh the transform information first when either change flag is set.
    void GetWorldAABB(AABB& out)
    {
        RefreshTransformInfo();
        out = m_TransformInfo.worldAABB;
    }
    void GetLocalAABB(AABB& out)
    {
        RefreshTransformInfo();
        out = m_TransformInfo.localAABB;
    }
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }

    // The mesh of a renderer of type kRendererFirstCustom or above.
    virtual Mesh* GetMeshForRendering() const { return nullptr; }
    UInt8 GetRendererType() const { return m_RendererType; }
    const MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }

    UInt8 m_RendererType = 0;
    int m_InstanceID = 0;                                      // of the renderer component
    const MaterialPropertyBlock* m_CustomProperties = nullptr; // not owned; null: none
    UInt8 m_TransformDirty = 1;                                // the transform moved since the last refresh
    UInt8 m_BoundsDirty = 1; // the local bounds changed since the last refresh
    TransformInfo m_TransformInfo;

  private:
    void RefreshTransformInfo()
    {
        if (m_TransformDirty || m_BoundsDirty)
        {
            UpdateTransformInfo();
            m_TransformDirty = 0;
            m_BoundsDirty = 0;
        }
    }
};

// Meshes and renderers, and the shader system's default material: the slots their subsystems fill.
struct PrimitiveServiceHooks
{
    // Orvex::Material::GetDefaultDiffuseMaterial: the shared material for new primitives.
    Object* (*getDefaultDiffuseMaterial)();
    // MeshFilter::SetSharedMesh on a component of class MeshFilter (33); instance ID 0 is null.
    void (*meshFilterSetSharedMesh)(Orvex::Component& meshFilter, int meshInstanceID);
    // Renderer::SetMaterial on a component derived from Renderer (25).
    void (*rendererSetMaterial)(Orvex::Component& renderer, int materialInstanceID, int index);
    // The BaseRenderer part of a component derived from Renderer (25).
    BaseRenderer* (*getBaseRenderer)(Orvex::Component& renderer);
};
// Copies the slots; null empties them all.
void SetPrimitiveServiceHooks(const PrimitiveServiceHooks* hooks);

// The services through the slots.
Object* GetDefaultDiffuseMaterial();
void MeshFilterSetSharedMesh(Orvex::Component& meshFilter, PPtr<Object> mesh);
void RendererSetMaterial(Orvex::Component& renderer, PPtr<Object> material, int index);
// Null while the renderers are not built.
BaseRenderer* GetBaseRenderer(Orvex::Component& renderer);

// 3D physics: a component of class CapsuleCollider (136) as the physics interface takes it.
// CapsuleCollider derives from Component alone, so the address is the same; this becomes a
// static_cast once the class exists.
inline CapsuleCollider& AsCapsuleCollider(Orvex::Component& collider)
{
    return reinterpret_cast<CapsuleCollider&>(collider);
}
