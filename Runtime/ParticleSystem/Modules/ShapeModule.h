#pragma once

// Where new particles start and which way they head. Until its shapes are built every particle
// starts at the emitter's origin heading along the emitter's z axis.

#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

#include <cstddef>

class ParticleSystem;
class ParticleSystemParticles;
struct Matrix4x4f;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class ShapeModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(ShapeModule)
    ShapeModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& settings);
    void ResetSeed(const ParticleSystemReadOnlyState& settings);
    // Positions and unit directions (velocities) of particles fromIndex..last.
    void Start(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
               ParticleSystemParticles& particles, const Matrix4x4f& matrix, size_t fromIndex, float t);
    void DidModifyMeshData() {}
    void DidDeleteMesh(ParticleSystem*) {}
    void MainThreadCleanup() {}
    void CheckConsistency() {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }

  private:
    Rand m_Random;
};
