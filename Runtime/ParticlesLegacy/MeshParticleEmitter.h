/*
 * Declares a concrete emitter whose births come from a mesh. The base class decides how many
 * particles are due and appends zeroed records, then calls the SetupParticles override to fill
 * them. Timing, the particle array and the update list stay in ParticleEmitter, so this class adds
 * only mesh settings and a vertex index.
 */
#pragma once

#include "Runtime/ParticlesLegacy/ParticleEmitter.h"

class Mesh;
class Matrix4x4f;

// Spawns legacy particles on a mesh's vertices or triangle surfaces (class 87).
class MeshParticleEmitter final : public ParticleEmitter
{
    ORVEX_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter, 87)
    MeshParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~MeshParticleEmitter() override;

    void Reset() override;
    using ParticleEmitter::VirtualRedirectTransfer;
    // Declaring any overload here would hide the inherited ones of the same name, which the
    // using-declaration above brings back.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass();

    // ParticleEmitter::Emit passes the old live count as firstIndex: with 10 live and 3 born,
    // records 10 to 12 are to be filled and those below hold living particles.
    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;

    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    bool GetInterpolateTriangles() const { return m_InterpolateTriangles; }
    void SetInterpolateTriangles(bool value) { m_InterpolateTriangles = value; }
    bool GetSystematic() const { return m_Systematic; }
    void SetSystematic(bool value) { m_Systematic = value; }
    float GetMinNormalVelocity() const { return m_MinNormalVelocity; }
    void SetMinNormalVelocity(float value) { m_MinNormalVelocity = value; }
    float GetMaxNormalVelocity() const { return m_MaxNormalVelocity; }
    void SetMaxNormalVelocity(float value) { m_MaxNormalVelocity = value; }
    // No setter goes with this getter, so outside callers can read the index but not move it.
    int GetSystematicVertexIndex() const { return m_SystematicVertexIndex; }

    struct Surface;

  private:
    void SetupVertex(Particle& particle, const Surface& surface, int vertex, float deltaTime);
    void SetupTriangle(Particle& particle, const Surface& surface, int a, int b, int c, float deltaTime);
    void Finish(Particle& particle, const Surface& surface, const Vector3f& point, const Vector3f& normal,
                bool hasNormal, float deltaTime);

    bool m_InterpolateTriangles;
    bool m_Systematic;
    float m_MinNormalVelocity;
    float m_MaxNormalVelocity;
    PPtr<Mesh> m_Mesh;
    int m_SystematicVertexIndex;
};
