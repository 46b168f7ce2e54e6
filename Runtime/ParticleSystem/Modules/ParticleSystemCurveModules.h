#pragma once

// The bases of the modules given as curves: three over the normalized age, one per axis, in the
// emitter's local space or in world space (the velocity and force modules); one curve (the size and
// rotation modules); one curve over the speed mapped through a range (their by-speed forms).

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"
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

class ParticleSystemCurveModule : public ParticleSystemModule
{
  public:
    ParticleSystemCurveModule()
        : ParticleSystemModule(false)
    {
    }

    MinMaxCurve& GetCurve() { return m_Curve; }
    const MinMaxCurve& GetCurve() const { return m_Curve; }

  protected:
    // "enabled", "curve".
    template <class TransferFunction> void TransferCurve(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Curve, "curve");
    }

    MinMaxCurve m_Curve;
};

class ParticleSystemSpeedCurveModule : public ParticleSystemCurveModule
{
  public:
    ParticleSystemSpeedCurveModule()
        : m_Range(0.0f, 1.0f)
    {
    }

    const Vector2f& GetRange() const { return m_Range; }
    void SetRange(const Vector2f& range) { m_Range = range; }

  protected:
    // "enabled", "curve", "range".
    template <class TransferFunction> void TransferCurveAndRange(TransferFunction& transfer)
    {
        TransferCurve(transfer);
        transfer.Transfer(m_Range, "range", kParticleVectorMetaFlag);
    }

    Vector2f m_Range; // speeds mapped to curve time 0 and 1
};
