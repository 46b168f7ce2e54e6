#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"
#include "Runtime/GameCode/BehaviourListNode.h"

class Rand;

// The generators of the legacy particles, each restarted from its seed after every level load.
Rand& GetEmitterRand();          // seed 5
Rand& GetEllipsoidEmitterRand(); // seed 3
Rand& GetMeshEmitterRand();      // seed 4
Rand& GetParticleAnimRand();     // seed 2

// The abstract base of the legacy emitters (class 88): owns the particle array, emits into it on
// time and drives the animator, world collider and renderer of its game object, in that order.
class ParticleEmitter : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleEmitter, Orvex::Component, 88)
    ParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~ParticleEmitter() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    using Orvex::Component::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass();

    // Fills the records from firstIndex to the end (appended, zeroed).
    virtual void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                                int firstIndex) = 0;

    static void UpdateAllParticleSystems();
    void UpdateParticleSystem(float deltaTime);
    void TimedEmit(float deltaTime);
    void Emit(unsigned count, float invDeltaTime);
    void Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy, const ColorRGBA32& color,
              float rotationDegrees, float angularVelocityDegrees);
    void CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* rotation, float invDeltaTime);
    void InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const;
    void ResetEmitterPos();

    void SetEmit(bool emit);
    bool IsEmitting() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    void ClearParticles();
    void ReadParticles(SimpleParticle* out, int first, int count) const;
    void WriteParticles(const SimpleParticle* in, int count);
    void UpdateManagerState(bool active);

    ParticleArray& GetParticles() { return m_Particles; }
    const ParticleArray& GetParticles() const { return m_Particles; }
    PrivateParticleInfo& GetPrivateInfo() { return m_Info; }
    const PrivateParticleInfo& GetPrivateInfo() const { return m_Info; }
    int GetParticleCount() const { return (int)m_Particles.size(); }
    bool IsInUpdateList() const { return m_ListNode.IsInList(); }

#define ORVEX_EMITTER_PROPERTY(Type, Name, Field)                                                            \
    Type Get##Name() const { return Field; }                                                                 \
    void Set##Name(Type value) { Field = value; }
    ORVEX_EMITTER_PROPERTY(float, MinSize, m_MinSize)
    ORVEX_EMITTER_PROPERTY(float, MaxSize, m_MaxSize)
    ORVEX_EMITTER_PROPERTY(float, MinEnergy, m_MinEnergy)
    ORVEX_EMITTER_PROPERTY(float, MaxEnergy, m_MaxEnergy)
    ORVEX_EMITTER_PROPERTY(float, MinEmission, m_MinEmission)
    ORVEX_EMITTER_PROPERTY(float, MaxEmission, m_MaxEmission)
    ORVEX_EMITTER_PROPERTY(float, EmitterVelocityScale, m_EmitterVelocityScale)
    ORVEX_EMITTER_PROPERTY(Vector3f, WorldVelocity, m_WorldVelocity)
    ORVEX_EMITTER_PROPERTY(Vector3f, LocalVelocity, m_LocalVelocity)
    ORVEX_EMITTER_PROPERTY(Vector3f, RndVelocity, m_RndVelocity)
    ORVEX_EMITTER_PROPERTY(Vector3f, TangentVelocity, m_TangentVelocity)
    ORVEX_EMITTER_PROPERTY(float, AngularVelocity, m_AngularVelocity)
    ORVEX_EMITTER_PROPERTY(float, RndAngularVelocity, m_RndAngularVelocity)
    ORVEX_EMITTER_PROPERTY(bool, RndRotation, m_RndRotation)
    ORVEX_EMITTER_PROPERTY(bool, UseWorldSpace, m_UseWorldSpace)
    ORVEX_EMITTER_PROPERTY(bool, OneShot, m_OneShot)
#undef ORVEX_EMITTER_PROPERTY

    // Test access to the spread bookkeeping.
    const Vector3f& GetCurrentEmitterPosition() const { return m_CurrentEmitterPosition; }
    const Vector3f& GetPreviousEmitterPosition() const { return m_PreviousEmitterPosition; }

  protected:
    // The frame's delta time, which the concrete emitters spread births over.
    static float FrameDeltaTime();
    // The common start of every new particle: birth on the path moved this frame.
    Vector3f SpawnBase(Rand& rand, const Vector3f& velocityOffset, float deltaTime) const;
    // The shared tail, in two halves: random velocity, rotation and spin; then white and the size.
    void SetupRandomMotion(Rand& rand, Particle& particle, const Matrix3x3f& rotation) const;
    void SetupLook(Rand& rand, Particle& particle) const;

    bool m_Enabled;
    bool m_Emit;
    float m_MinSize, m_MaxSize;
    float m_MinEnergy, m_MaxEnergy;
    float m_MinEmission, m_MaxEmission;
    Vector3f m_WorldVelocity, m_LocalVelocity, m_RndVelocity;
    float m_EmitterVelocityScale;
    Vector3f m_TangentVelocity;
    float m_AngularVelocity, m_RndAngularVelocity;
    bool m_RndRotation;
    bool m_UseWorldSpace;
    bool m_OneShot;

    Vector3f m_CurrentEmitterPosition;
    Vector3f m_PreviousEmitterPosition;
    ParticleArray m_Particles;
    PrivateParticleInfo m_Info;
    float m_EmissionRemainder;
    bool m_NeedsPositionReset;

  private:
    Vector3f CurrentPosition() const;
    void ReevaluateMembership();
    ListNode<ParticleEmitter> m_ListNode;
};
