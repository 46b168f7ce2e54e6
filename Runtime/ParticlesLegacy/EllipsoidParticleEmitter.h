/*
 * Declares an emitter whose shape is a unit ball stretched per axis, with an optional hollow core.
 * The base class supplies energy, motion and look, while this class adds the two shape values and
 * their serialization.
 */
#pragma once

#include "Runtime/ParticlesLegacy/ParticleEmitter.h"

// Spawns legacy particles in the volume of an ellipsoid around the emitter (class 15).
class EllipsoidParticleEmitter final : public ParticleEmitter
{
    ORVEX_DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter, 15)
    EllipsoidParticleEmitter(MemLabelId label, ObjectCreationMode mode);
    ~EllipsoidParticleEmitter() override;

    using ParticleEmitter::VirtualRedirectTransfer;
    // Each transfer type needs an override here and a matching redirect line in the source file.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();
    static void CleanupClass();

    // Fills the entries from firstIndex to the end; earlier particles are left alone.
    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& rotation,
                        int firstIndex) override;
    void SetupParticle(Particle& particle, const Vector3f& velocityOffset, const Matrix3x3f& rotation, float deltaTime);

    const Vector3f& GetEllipsoid() const { return m_Ellipsoid; }
    void SetEllipsoid(const Vector3f& value) { m_Ellipsoid = value; }
    float GetMinEmitterRange() const { return m_MinEmitterRange; }
    void SetMinEmitterRange(float value) { m_MinEmitterRange = value; }

  private:
    // Scale per axis of the unit ball, applied before rotation.
    Vector3f m_Ellipsoid;
    // Lower bound of the draw whose cube root is the radius.
    float m_MinEmitterRange;
};
