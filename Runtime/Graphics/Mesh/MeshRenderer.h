#pragma once

// Draws the mesh of its game object's MeshFilter, one submesh per material slot, with an optional
// mesh whose vertex streams are drawn beside the main mesh's. The mesh reference is a copy of the
// filter's; the renderer links itself as a user of the cached mesh.

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"

class MeshRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The byte-swapped write stays the base's.
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void UpdateLocalAABB() override;
    bool AllowsBatching() const override { return !m_DisableBatching; }
    void RenderMultiple(const RenderMultipleMeshData& data,
                        const ChannelAssigns& channels) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetStaticBatchIndex() const override { return GetMeshStaticBatchIndex(); }
    UInt32 GetMeshIDSmall() const override;
    Mesh* GetMeshForRendering() const override { return m_CachedMesh; }
    Mesh* GetAdditionalVertexStreamsForRendering() const override { return GetAdditionalVertexStreams(); }

    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetMeshUsedForRendering() const { return m_CachedMesh; }
    // Null when unset or gone.
    Mesh* GetAdditionalVertexStreams() const;
    void SetAdditionalVertexStreams(Mesh* mesh);
    // The cached mesh's instance ID while statically batched; else 0.
    int GetMeshStaticBatchIndex() const;
    void SetDisableBatching(bool disable) { m_DisableBatching = disable; }
    void UpdateCachedMesh();

    void DidModifyMesh();
    void DidModifyMeshBounds() { DidModifyMesh(); }
    void DidDeleteMesh() { m_CachedMesh = nullptr; }

    static void InitializeClass();

  private:
    MeshUserNode m_MeshNode;
    Mesh* m_CachedMesh = nullptr; // not owned
    PPtr<Mesh> m_SharedMesh;
    PPtr<Mesh> m_AdditionalVertexStreams;
    bool m_DisableBatching = false;
};
