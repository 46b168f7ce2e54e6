#pragma once

// The start values of every particle (lifetime, speed, colour, size, rotation), the gravity
// multiplier, the share of the emitter's velocity a particle inherits and the particle cap. It is
// always on: every write stores its flag as true.

#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystem;
class ParticleSystemParticles;
class Matrix4x4f;
struct ParticleSystemReadOnlyState;
struct ParticleSystemEmitReplay;
struct ParticleSystemState;
struct Vector3f;

class InitialModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(InitialModule)
    InitialModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& settings);
    void ResetSeed(const ParticleSystemReadOnlyState& settings);
    Rand& GetRandom() { return m_Random; }

    // Particles fromIndex..last (already in the store) from the module's own stream: colour, size
    // and lifetime from the start values at cycle time t, position the matrix's translation,
    // velocity the matrix applied to the z axis.
    void Start(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
               ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex, float t);
    // Appends the record's particles still alive, started as by Start at the record's time with
    // their remaining lifetime; a dead one takes one draw instead of two.
    void GenerateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                            ParticleSystemParticles& particles, const ParticleSystemEmitReplay& record);
    // Gravity over the range; animated velocity and rotational speed cleared for the modules after.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, float dt) const;
    // Update without clearing the animated velocity, for a step whose integration clears it
    // instead (no module between the two reads or writes it).
    void UpdateLeavingAnimatedVelocity(const ParticleSystemReadOnlyState& settings,
                                       const ParticleSystemState& state, ParticleSystemParticles& particles,
                                       size_t fromIndex, size_t toIndex, float dt) const;
    // The physics gravity times the modifier, in the emitter's space when particles move with it;
    // zero while no physics module is there.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state) const;

    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        m_Enabled = true;
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Lifetime, "startLifetime");
        transfer.Transfer(m_Speed, "startSpeed");
        transfer.Transfer(m_Color, "startColor");
        transfer.Transfer(m_Size, "startSize");
        transfer.Transfer(m_Rotation, "startRotation");
        transfer.Transfer(m_GravityModifier, "gravityModifier");
        transfer.Transfer(m_InheritVelocity, "inheritVelocity");
        transfer.Transfer(m_MaxNumParticles, "maxNumParticles");
    }

    MinMaxCurve& GetLifeTimeCurve() { return m_Lifetime; }
    const MinMaxCurve& GetLifeTimeCurve() const { return m_Lifetime; }
    MinMaxCurve& GetSpeedCurve() { return m_Speed; }
    const MinMaxCurve& GetSpeedCurve() const { return m_Speed; }
    MinMaxCurve& GetSizeCurve() { return m_Size; }
    const MinMaxCurve& GetSizeCurve() const { return m_Size; }
    MinMaxCurve& GetRotationCurve() { return m_Rotation; }
    const MinMaxCurve& GetRotationCurve() const { return m_Rotation; }
    MinMaxGradient& GetColor() { return m_Color; }
    const MinMaxGradient& GetColor() const { return m_Color; }
    float GetGravityModifier() const { return m_GravityModifier; }
    void SetGravityModifier(float value) { m_GravityModifier = value; }
    float GetInheritVelocity() const { return m_InheritVelocity; }
    int GetMaxNumParticles() const { return m_MaxNumParticles; }
    // A negative cap would compare unsigned as a huge one and let the store grow without end.
    void SetMaxNumParticles(int value) { m_MaxNumParticles = value < 0 ? 0 : value; }

  private:
    // The colour, size, life and rotation of one new particle from one draw.
    void StartValues(float normalizedT, ColorRGBA32& color, float& size, float& life, float& rotation);
    // Writes particle i with its seed, the second draw.
    void StoreParticle(ParticleSystemParticles& particles, size_t i, const Matrix4x4f& matrix, ColorRGBA32 color,
                       float size, float life, float lifetime, float rotation);

    MinMaxCurve m_Lifetime;
    MinMaxCurve m_Speed;
    MinMaxGradient m_Color;
    MinMaxCurve m_Size;
    MinMaxCurve m_Rotation;
    float m_GravityModifier;
    float m_InheritVelocity;
    int m_MaxNumParticles;
    Rand m_Random;
};
