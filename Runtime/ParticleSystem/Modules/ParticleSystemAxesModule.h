#pragma once

// The base of the modules given as three curves over the normalized age, one per axis, in the
// emitter's local space or in world space (the velocity and force modules).

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"

class ParticleSystemAxesModule : public ParticleSystemModule
{
  public:
    ParticleSystemAxesModule()
        : ParticleSystemModule(false)
        , m_InWorldSpace(false)
    {
    }

    MinMaxCurve& GetXCurve() { return m_X; }
    MinMaxCurve& GetYCurve() { return m_Y; }
    MinMaxCurve& GetZCurve() { return m_Z; }
    const MinMaxCurve& GetXCurve() const { return m_X; }
    const MinMaxCurve& GetYCurve() const { return m_Y; }
    const MinMaxCurve& GetZCurve() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }

  protected:
    // "enabled", "x", "y", "z", "inWorldSpace"; the module aligns after its own fields.
    template <class TransferFunction> void TransferAxes(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace;
};
