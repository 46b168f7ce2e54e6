#pragma once

// The render interface every renderer also is: what culling and the render loops read (type,
// shadow modes, bounds and placement, lightmap and probe data, sorting key, property block) and
// the operations they call. Renderer components carry it as their second base; one-frame
// renderers of the camera code are BaseRenderers alone.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Mesh;
class MaterialPropertyBlock;
class Transform;
struct BatchInstanceData;
struct RenderMultipleMeshData;
namespace Orvex
{
class Material;
}

enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererIntermediate = 10,
};

enum LightmapType
{
    kStaticLightmap = 0,
    kDynamicLightmap = 1,
};

class BaseRenderer
{
  public:
    enum
    {
        kRendererFirstCustom =
            kRendererIntermediate // this and above give their mesh through GetMeshForRendering
    };
    // Filled by UpdateTransformInfo.
    struct TransformInfo
    {
        Matrix4x4f worldMatrix; // the renderer's own, which may differ from its transform's
        AABB worldAABB;
        AABB localAABB;
        int transformType = 0;
    };

    explicit BaseRenderer(RendererType type = kRendererUnknown);
    virtual ~BaseRenderer();

    // One material pass of a visible renderer: the pass is set up and the camera's matrices are
    // on the device.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    virtual bool AllowsBatching() const { return false; }
    // Two or more instances of this kind sharing one pass; the kind batches them as it can.
    virtual void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
    {
    }
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Orvex::Material> GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetStaticBatchIndex() const { return 0; }
    virtual UInt32 GetMeshIDSmall() const { return 0; }
    virtual int GetDistanceSortPriority() const { return 0; }
    // Recomputes m_TransformInfo from the renderer's current state; the dirty flags stay.
    virtual void UpdateTransformInfo() = 0;
    // The drawn mesh of a mesh renderer and of renderers of type kRendererFirstCustom and above.
    virtual Mesh* GetMeshForRendering() const { return nullptr; }
    // The scene moved this renderer's node to another index.
    virtual void NotifySceneHandleChange(int handle) {}
    // A mesh renderer's additional-streams mesh.
    virtual Mesh* GetAdditionalVertexStreamsForRendering() const { return nullptr; }

    // Both refresh the transform information first when either dirty flag is set.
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
    // Either dirty flag set: the transform information is refreshed at its next read.
    bool IsTransformInfoDirty() const { return m_TransformDirty || m_BoundsDirty; }

    UInt8 GetRendererType() const { return m_RendererType; }
    const MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    // A stored 255 is "none": -1.
    int GetLightmapIndexInt(LightmapType type) const
    {
        const UInt16 index = type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
        return index == 255 ? -1 : index;
    }
    // -1 stores 255; 0..255 as given; anything else 255, with an error. Raises no dirty flag.
    void SetLightmapIndexIntNoDirty(int index, LightmapType type);
    UInt16& GetLightmapIndexRef(LightmapType type)
    {
        return type == kStaticLightmap ? m_LightmapIndex : m_LightmapIndexDynamic;
    }
    const Vector4f& GetLightmapST(LightmapType type) const
    {
        return type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    }
    Vector4f& GetLightmapSTRef(LightmapType type)
    {
        return type == kStaticLightmap ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    }
    UInt32 GetSortingKey() const { return m_GlobalLayeringData; }
    // The current quality level's render options: bit 0 soft vegetation.
    static int GetCurrentRenderOptions();

    Vector4f m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f); // scale x, y and offset z, w
    Vector4f m_LightmapTilingOffsetDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    UInt16 m_LightmapIndex = 255; // 255: none
    UInt16 m_LightmapIndexDynamic = 255;
    UInt8 m_RendererType;
    UInt8 m_CastShadows = 1; // shadow-casting mode
    UInt8 m_ReceiveShadows = 1;
    bool m_IsVisibleInScene = false;
    int m_ReflectionProbeUsage = 0;
    bool m_TransformDirty = true; // the transform moved since the last refresh
    bool m_BoundsDirty = true;    // the local bounds changed since the last refresh
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr; // owned by the renderer; null: none
    // ((sorting layer value + 32768) << 16) + (sorting order + 32768).
    UInt32 m_GlobalLayeringData = 0x80008000u;
    int m_LightProbeUsage = 0; // 1: light probes are used
    // The light-probe cell where this renderer's last interpolation ended: the next walk's start.
    int m_LightProbeIndex = -1;
    PPtr<Transform> m_ProbeAnchor;
    int m_InstanceID = 0; // of the renderer component; 0 for one-frame renderers

  private:
    void RefreshTransformInfo()
    {
        if (IsTransformInfoDirty())
        {
            UpdateTransformInfo();
            m_TransformDirty = false;
            m_BoundsDirty = false;
        }
    }
};
