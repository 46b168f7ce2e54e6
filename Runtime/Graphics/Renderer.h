#pragma once

// The component base of every drawable component: materials and the subset indices that pair
// them with submeshes, the scene membership through the per-frame update list, visibility
// messages, the property block and the sorting key.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

class LODGroup;
class MaterialPropertyBlock;
class Renderer;
class Transform;
struct Vector3f;
namespace Orvex
{
struct SceneNode;
}

// A renderer's link in gRenderersToUpdate (a circular list with a sentinel).
struct RendererListNode
{
    RendererListNode* prev = nullptr; // null while unlinked
    RendererListNode* next = nullptr;
    Renderer* owner = nullptr;
    bool IsInList() const { return prev != nullptr; }
    void InsertAfter(RendererListNode& head);
    void RemoveFromList();
};

class Renderer : public Orvex::Component, public BaseRenderer
{
    ORVEX_DECLARE_OBJECT_CLASS(Renderer, Orvex::Component, 25)
    Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    // The byte-swapped write stays the base's.
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // BaseRenderer.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    // Null past the count.
    PPtr<Orvex::Material> GetMaterial(int index) const override;
    // The slot's material, loaded when needed; null past the count or for an empty slot.
    Orvex::Material* ResolveMaterial(int slot) const;
    int GetSubsetIndex(int slot) const override;
    void NotifySceneHandleChange(int handle) override { m_SceneHandle = handle; }

    // Subclasses write the local bounds.
    virtual void UpdateLocalAABB() {}
    virtual void SetSubsetIndex(int slot, int subset);
    virtual void UpdateRenderer();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // Materials and subsets.
    // Logs and changes nothing past the count.
    void SetMaterial(PPtr<Orvex::Material> material, int index);
    void SetMaterialCount(int count);
    // The slot's material as this renderer's own copy (a null slot stands for the default
    // material), stored in the slot; the slot list grows to hold it. A material that already
    // belongs to this renderer is answered as it is.
    Orvex::Material* GetAndAssignInstantiatedMaterial(int slot, bool allowOutsidePlay);
    void SetMaterialArray(const dynamic_array<PPtr<Orvex::Material>>& materials,
                          const dynamic_array<UInt32>& subsetIndices);
    const dynamic_array<PPtr<Orvex::Material>>& GetMaterialArray() const { return m_Materials; }
    const dynamic_array<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    void ClearSubsetIndices();
    void HealSubsetIndices();
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }

    // Scene and update list.
    int GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    void UpdateSceneHandle();
    // Links (at the front) or unlinks; nothing when it already is so.
    void UpdateManagerState(bool inList);
    bool IsInUpdateList() const { return m_RenderersListNode.IsInList(); }
    static void UpdateAllRenderersInternal();
    void SetVisible(bool visible);
    bool GetVisible() const { return m_Visible; }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }

    // Bounds and transform.
    void BoundsChanged();
    void TransformChanged(int mask);
    Transform& GetTransform();
    Matrix4x4f GetLocalToWorldMatrix();
    Matrix4x4f GetWorldToLocalMatrix();
    Vector3f GetLightProbeInterpolationPosition();

    // Layers and LOD.
    void LayerChanged();
    void LayerMaskChanged() { LayerChanged(); }
    void UpdateLODGroup();
    // Written only by the LOD group.
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    LODGroup* GetLODGroup() const { return m_LODGroup; }

    // Property block.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void GetPropertyBlock(MaterialPropertyBlock& out) const;
    MaterialPropertyBlock& GetPropertyBlockRememberToUpdateHash();
    void ClearPropertyBlock();
    bool HasPropertyBlock() const { return m_CustomProperties != nullptr; }

    // Lightmaps.
    void SetLightmapIndexInt(int index, LightmapType type);
    void SetLightmapST(const Vector4f& scaleOffset, LightmapType type);

    // Sorting.
    void SetSortingLayerID(int id);
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerName(const std::string& name);
    std::string GetSortingLayerName() const;
    void SetSortingOrder(int order);
    SInt16 GetSortingOrder() const { return m_SortingOrder; }
    void SetupSortingOverride();

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    static Transform* GetIdentityTransform();

  protected:
    void SetTransformDirty() { m_TransformDirty = 1; }

  private:
    void RefreshSortingLayerValue();
    void ComputeSortingKey();
    void WriteLODData(Orvex::SceneNode& node) const;

    int m_SceneHandle = -1;
    dynamic_array<PPtr<Orvex::Material>> m_Materials;
    dynamic_array<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr; // not owned
    RendererListNode m_RenderersListNode;
    bool m_Enabled = true;
    bool m_Visible = true;
    int m_SortingLayerID = 0;
    SInt16 m_SortingOrder = 0;
    SInt16 m_SortingLayerValue = 0;
};

// The renderers waiting to enter or leave the scene.
RendererListNode& GetRenderersToUpdate();

// Installs the renderer, mesh filter, mesh, skinned and billboard renderer classes' registrations
// and the slots other subsystems reach them through.
void InstallRendererClasses();
