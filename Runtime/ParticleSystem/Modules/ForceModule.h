#pragma once

// Force over lifetime: an acceleration per axis over the normalized age, added to the particles'
// own velocity (so it persists), in local or world space; with a closed form for the procedural
// simulation and the box of displacements it can cause.

#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemCurveModules.h"

class MinMaxAABB;

// The double integral of general curves at t, from min to max by r.
float EvaluateDoubleIntegrated(const MinMaxPolyCurves& curves, float t, float r);

class ForceModule : public ParticleSystemAxesModule
{
    ORVEX_PARTICLE_MODULE(ForceModule)
    ForceModule()
        : ParticleSystemAxesModule()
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

    bool GetRandomizePerFrame() const { return m_RandomizePerFrame; }
    void SetRandomizePerFrame(bool value) { m_RandomizePerFrame = value; }

    void CheckConsistency() {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferAxes(transfer);
        transfer.Transfer(m_RandomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

  private:
    bool m_RandomizePerFrame;
    Rand m_Random;
};
