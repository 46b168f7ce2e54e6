#pragma once

// Places one billboard asset at its game object's position. It owns no geometry or material: it
// registers its asset with the billboard batch manager while it is in the scene and draws with the
// manager's outline mesh and batch material, alone or in a batch of billboards. Rotation and scale
// reach the shader as instance values, never the bounds or the world matrix.

#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/Graphics/Renderer.h"

class BillboardRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer, 227)
    BillboardRenderer(MemLabelId label, ObjectCreationMode mode);
    ~BillboardRenderer() override;

    // The byte-swapped write stays the base's.
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the renderer's fields: "m_Billboard".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    int GetMaterialCount() const override { return 1; }
    // The batch material, whatever the index.
    PPtr<Orvex::Material> GetMaterial(int index) const override;
    void UpdateRenderer() override;
    void AddToScene() override;
    void RemoveFromScene() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return m_BatchMaterial != nullptr; }
    // Runs of at most 65535 vertices and 32000 indices, each one dynamic batch of the manager.
    void RenderMultiple(const RenderMultipleMeshData& data,
                        const ChannelAssigns& channels) override;

    PPtr<BillboardAsset> GetBillboard() const { return m_Billboard; }
    // The scripting API's setter: a registered renderer moves its registration to the new asset.
    void SetBillboard(PPtr<BillboardAsset> asset);
    // Register or unregister m_Billboard with the manager; the registered flag stays.
    void Register();
    void Unregister();

    bool IsRegistered() const { return m_Registered; }
    Orvex::Material* GetBatchMaterial() const { return m_BatchMaterial; }
    Mesh* GetBillboardMesh() const { return m_BillboardMesh; }
    // Scale x, scale y, rotation about the vertical axis in [0, 2 pi), wind phase (0 until a
    // tree component sets it before the draw).
    const Vector4f& GetInstanceData() const { return m_InstanceData; }
    void SetWindPhase(float phase) { m_InstanceData.w = phase; }

  private:
    void SubmitRun(const BatchInstanceData* begin, const BatchInstanceData* end,
                   const ChannelAssigns& channels);

    PPtr<BillboardAsset> m_Billboard;
    bool m_Registered = false;
    void SetCachedBatchData(Orvex::Material* material, Mesh* mesh);
    // A cached mesh the manager has destroyed since the last renderer update is not drawn.
    Mesh* GetLiveBillboardMesh() const;

    Orvex::Material* m_BatchMaterial = nullptr; // the manager's; refreshed by UpdateRenderer
    Mesh* m_BillboardMesh = nullptr;            // the manager's; refreshed by UpdateRenderer
    int m_BatchMaterialID = 0;                  // of the two above, read without touching them
    int m_BillboardMeshID = 0;
    Vector4f m_InstanceData = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
};

// Installs the billboard classes' registrations and the device's billboard writer.
void InstallBillboardClasses();
