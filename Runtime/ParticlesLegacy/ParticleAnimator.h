/*
 * Declares the component that ages and moves an emitter's particles. It owns no particles: the
 * emitter passes its array and PrivateParticleInfo to UpdateAnimator at every update. What it
 * stores is settings, plus an autodestruct state that UpdateAnimator advances once it meets
 * particles.
 */
#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"

// Ages, colours and moves the particles of the legacy emitter on its game object (class 12); can
// destroy its game object once they are gone.
class ParticleAnimator final : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleAnimator, Orvex::Component, 12)
    ParticleAnimator(MemLabelId label, ObjectCreationMode mode);
    ~ParticleAnimator() override;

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

    void UpdateAnimator(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);
    // Reads emissionOn and emissionEverOn, which the emitter refreshes before asking; it also asks
    // ahead of emission, to hold back a second one-shot burst.
    bool WillAutoDestructIfNoParticles(const PrivateParticleInfo& info) const;
    // Extends info.bounds without clearing them, so a direct caller must initialise them first, as
    // UpdateAnimator does.
    void UpdateParticles(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime) const;

    void GetColorAnimation(ColorRGBAf* out) const;
    void SetColorAnimation(const ColorRGBAf* colors);

// These setters store values as given; the range of Damping is enforced in Transfer, not here.
#define ORVEX_ANIMATOR_PROPERTY(Type, Name, Field)                                                           \
    Type Get##Name() const { return Field; }                                                                 \
    void Set##Name(Type value) { Field = value; }
    ORVEX_ANIMATOR_PROPERTY(bool, DoesAnimateColor, m_DoesAnimateColor)
    ORVEX_ANIMATOR_PROPERTY(Vector3f, WorldRotationAxis, m_WorldRotationAxis)
    ORVEX_ANIMATOR_PROPERTY(Vector3f, LocalRotationAxis, m_LocalRotationAxis)
    ORVEX_ANIMATOR_PROPERTY(float, SizeGrow, m_SizeGrow)
    ORVEX_ANIMATOR_PROPERTY(Vector3f, RndForce, m_RndForce)
    ORVEX_ANIMATOR_PROPERTY(Vector3f, Force, m_Force)
    ORVEX_ANIMATOR_PROPERTY(float, Damping, m_Damping)
    ORVEX_ANIMATOR_PROPERTY(bool, StopSimulation, m_StopSimulation)
#undef ORVEX_ANIMATOR_PROPERTY
    bool GetAutodestruct() const { return m_Autodestruct != 0; }
    // Turning it on again keeps state 2, so the record of particles seen survives; turning it off
    // drops it.
    void SetAutodestruct(bool value) { m_Autodestruct = value ? (m_Autodestruct == 0 ? 1 : m_Autodestruct) : 0; }
    int GetAutodestructState() const { return m_Autodestruct; }
    // The scripts write the state itself, 0 or 1.
    void SetAutodestructState(int state) { m_Autodestruct = state; }

  private:
    bool m_DoesAnimateColor;
    // Birth colour at index 0, death colour at index 4; the update loop reverses them.
    ColorRGBA32 m_ColorAnimation[5];
    Vector3f m_WorldRotationAxis;
    Vector3f m_LocalRotationAxis;
    // Relative growth per second: 1 doubles the size each second, 0 keeps it.
    float m_SizeGrow;
    Vector3f m_RndForce;
    Vector3f m_Force;
    // Share of velocity kept per second; 1 means no damping.
    float m_Damping;
    bool m_StopSimulation;
    int m_Autodestruct; // 0 off, 1 on and nothing seen yet, 2 on and particles seen
};
