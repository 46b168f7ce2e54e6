#pragma once

// Draws the particle system on its game object and, recursively, the systems on child game
// objects that have no renderer of their own (the attached systems): its drawing settings, the
// triangle-list indices of up to four particle meshes, and the local bounds the system hands it
// after each update. It enters the scene as a renderer only while its game object has a system.

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer.h"

class GfxDevice;
class MinMaxAABB;
class ParticleSystem;
class ParticleSystemParticles;
struct BatchInstanceData;
struct ParticleSystemGeomConstInputData;
struct ParticleSystemParticlesTempData;
struct ParticleSystemVertex;

enum ParticleSystemRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4
};

enum ParticleSystemSortMode
{
    kSortNone = 0,
    kSortByDistance = 1,
    kSortYoungestFirst = 2,
    kSortOldestFirst = 3
};

// The renderer's drawing settings, the block the geometry reads.
struct ParticleSystemRendererData
{
    int m_RenderMode;
    int m_SortMode;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
};

class ParticleSystemRenderer final : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199)
    enum
    {
        kMaxNumParticleMeshes = 4
    };

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the renderer's fields, with "m_SortMode" after "m_NormalDirection".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();

    // Renderer and render interface.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateLocalAABB() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Mesh particles are never batched.
    bool AllowsBatching() const override { return m_Data.m_RenderMode != kParticleRenderMesh; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    float GetSortingFudge() const override { return m_Data.m_SortingFudge; }

    // The bounds of the attached systems in this renderer's space (position and rotation only).
    void Update(const AABB& localBounds);
    const AABB& GetLocalBounds() const { return m_LocalBounds; }

    // The usable meshes of the four slots packed to the front, with their triangle-list indices.
    void UpdateCachedMesh();
    void OnDidDeleteMesh(Mesh* mesh);
    void OnDidModifyMesh() { UpdateCachedMesh(); }
    Mesh* GetCachedMesh(int slot) const { return m_CachedMeshes[slot]; }
    const dynamic_array<UInt16>& GetCachedMeshIndices(int slot) const { return m_CachedMeshIndices[slot]; }

    // Script properties: stored as given, no clamping.
    int GetRenderMode() const { return m_Data.m_RenderMode; }
    void SetRenderMode(int mode) { m_Data.m_RenderMode = mode; }
    int GetSortMode() const { return m_Data.m_SortMode; }
    void SetSortMode(int mode) { m_Data.m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_Data.m_MaxParticleSize; }
    void SetMaxParticleSize(float value) { m_Data.m_MaxParticleSize = value; }
    float GetCameraVelocityScale() const { return m_Data.m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { m_Data.m_CameraVelocityScale = value; }
    float GetVelocityScale() const { return m_Data.m_VelocityScale; }
    void SetVelocityScale(float value) { m_Data.m_VelocityScale = value; }
    float GetLengthScale() const { return m_Data.m_LengthScale; }
    void SetLengthScale(float value) { m_Data.m_LengthScale = value; }
    float GetNormalDirection() const { return m_Data.m_NormalDirection; }
    void SetNormalDirection(float value) { m_Data.m_NormalDirection = value; }
    void SetSortingFudge(float value) { m_Data.m_SortingFudge = value; }
    // The "mesh" property: slot 0.
    Mesh* GetMesh() const;
    void SetMesh(Mesh* mesh);
    PPtr<Mesh> GetMeshSlot(int slot) const { return m_Mesh[slot]; }
    void SetMeshSlot(int slot, PPtr<Mesh> mesh) { m_Mesh[slot] = mesh; }

    // Over the attached systems of system; a non-root call on a system whose game object has its own
    // renderer does nothing.
    static void CalculateTotalParticleCount(size_t& count, ParticleSystem& system, bool root);
    static void SetUsesAxisOfRotationRec(ParticleSystem& system, bool root);
    // Every attached system's bounds in the space of the root's renderer.
    static void CombineBoundsRec(ParticleSystem& system, MinMaxAABB& bounds, bool root);

    // The settings the geometry reads.
    const ParticleSystemRendererData& GetData() const { return m_Data; }
    // The system on this renderer's game object; null for none.
    ParticleSystem* GetSystem() const;
    // Draws count particles of system's attached systems, or writes their vertices to external.
    static void RenderInternal(ParticleSystem& system, const ParticleSystemRenderer& renderer,
                               const ChannelAssigns& channels, ParticleSystemVertex* external, size_t count);
    // n instances with total particles in one chunk (one instance above a chunk draws in chunks).
    static void RenderBatch(const BatchInstanceData* instances, int n, size_t total, const ChannelAssigns& channels);
    // The attached systems' particles into dest from offset on, in world space, with their drawn values.
    static void CombineParticleBuffersRec(int& offset, ParticleSystemParticles& dest,
                                          ParticleSystemParticlesTempData& temp, ParticleSystem& system, bool root,
                                          bool copyAxisOfRotation);

  private:
    static void RenderMeshParticles(GfxDevice& device, const ParticleSystemRenderer& renderer,
                                    const ParticleSystemGeomConstInputData& input,
                                    const ParticleSystemRendererData& settings,
                                    const ParticleSystemParticles& particles,
                                    const ParticleSystemParticlesTempData& temp, const Matrix4x4f& toWorld,
                                    const ChannelAssigns& channels);

    ParticleSystemRendererData m_Data;
    Mesh* m_CachedMeshes[kMaxNumParticleMeshes];
    MeshUserNode m_MeshNodes[kMaxNumParticleMeshes];
    dynamic_array<UInt16> m_CachedMeshIndices[kMaxNumParticleMeshes];
    PPtr<Mesh> m_Mesh[kMaxNumParticleMeshes];
    AABB m_LocalBounds;
};
