#pragma once

// Force over lifetime: an acceleration per axis over the normalized age, added to the particles'
// own velocity (so it persists), in local or world space; with a closed form for the procedural
// simulation and the box of displacements it can cause.

#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class MinMaxAABB;

// The double integral of general curves at t, from min to max by r.
float EvaluateDoubleIntegrated(const MinMaxPolyCurves& curves, float t, float r);

class ForceModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ForceModule)
    ForceModule()
        : ParticleSystemModule(false)
        , m_InWorldSpace(false)
        , m_RandomizePerFrame(false)
        , m_Random(0)
    {
    }
    virtual ~ForceModule() {}

    // velocity += force * dt. Randomized per frame, the forces come from the module's own
    // generator, whose sequence runs on across frames.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, float dt);
    void UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                          ParticleSystemParticles& particles) const;
    // The displacements within time T, in the emitter's space when the force is given in world space.
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& localToWorld, float T) const;

    MinMaxCurve& GetXCurve() { return m_X; }
    MinMaxCurve& GetYCurve() { return m_Y; }
    MinMaxCurve& GetZCurve() { return m_Z; }
    const MinMaxCurve& GetXCurve() const { return m_X; }
    const MinMaxCurve& GetYCurve() const { return m_Y; }
    const MinMaxCurve& GetZCurve() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }
    bool GetRandomizePerFrame() const { return m_RandomizePerFrame; }
    void SetRandomizePerFrame(bool value) { m_RandomizePerFrame = value; }

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_RandomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

  private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace;
    bool m_RandomizePerFrame;
    Rand m_Random;
};
