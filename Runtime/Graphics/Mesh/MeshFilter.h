#pragma once

// Holds its game object's mesh and passes it on to the MeshRenderer and the legacy mesh
// particle emitter of the same game object.

#include "Runtime/BaseClasses/Component.h"

class Mesh;

// Particle systems: the m_Mesh field of a MeshParticleEmitter (class 87 or derived), which the
// filter writes directly. The particles module fills the slots; while empty the emitter has none.
struct MeshParticleEmitterMeshHooks
{
    int (*getMesh)(Orvex::Component& emitter); // instance ID
    void (*setMesh)(Orvex::Component& emitter, int meshInstanceID);
};
void SetMeshParticleEmitterMeshHooks(const MeshParticleEmitterMeshHooks* hooks);

class MeshFilter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshFilter, Orvex::Component, 33)
    MeshFilter(MemLabelId label, ObjectCreationMode mode);
    ~MeshFilter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The byte-swapped write stays the base's.
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores and always passes on.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetInstantiatedMesh(Mesh* mesh);
    // A mesh of this filter's own (a copy of the shared one, made once), passed on when new.
    Mesh* GetInstantiatedMesh();
    // Passes the mesh on where it differs.
    void AssignMeshToRenderer();
    void OnDidAddMesh() { AssignMeshToRenderer(); }

    static void InitializeClass();
    static void CleanupClass() {}

  private:
    void PassOn(bool always);

    PPtr<Mesh> m_Mesh;
};
