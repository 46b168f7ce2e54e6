/*
 * Works out how many particles one step owes and keeps the burst and rate data within limits. Emit
 * combines a continuous part, rate times time or distance, with the bursts whose times fall in the
 * step. The continuous part passes through the accumulator in the emission state, so the same
 * state must be handed in from step to step for slow rates to add up.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <cmath>

namespace
{
// The rate never goes negative; it is always evaluated at the curve's maximum (random 1).
float Rate(const ParticleSystemEmissionData& data, float normalizedT)
{
    const float rate = Evaluate(data.rate, normalizedT, 1.0f);
    return rate > 0.0f ? rate : 0.0f;
}

// The interval is half-open: a burst on the boundary between two steps belongs to the later one
// and fires once.
size_t BurstsIn(const ParticleSystemEmissionData& data, float from, float to)
{
    const int count = data.burstCount < ParticleSystemEmissionData::kMaxNumBursts
                          ? data.burstCount
                          : (int)ParticleSystemEmissionData::kMaxNumBursts;
    size_t amount = 0;
    for (int i = 0; i < count; ++i)
        if (data.burstTime[i] >= from && data.burstTime[i] < to)
            amount += data.burstParticleCount[i];
    return amount;
}
} // namespace

EmissionModule::EmissionModule()
    : ParticleSystemModule(true)
{
}

void EmissionModule::Emit(ParticleSystemEmissionState& emissionState, size_t& amount, size_t& numContinuous,
                          const ParticleSystemEmissionData& data, const Vector3f& velocity, float fromT,
                          float toT, float dt, float length)
{
    float continuous;
    // Stays zero for distance emission, which fires no bursts.
    size_t bursts = 0;
    if (data.type == kEmissionTypeDistance)
        continuous = Magnitude(velocity) * Rate(data, toT / length) * dt;
    else
    {
        fromT = fromT > 0.0f ? fromT : 0.0f;
        toT = toT > 0.0f ? toT : 0.0f;
        if (fromT <= toT)
        {
            continuous = Rate(data, toT / length) * (toT - fromT);
            bursts = BurstsIn(data, fromT, toT);
        }
        else
        {
            // The cycle wrapped: with length 5, fromT 4.9 and toT 0.1, each side contributes 0.1
            // seconds, the old cycle's tail at the curve's end value.
            continuous = Rate(data, toT / length) * toT + Rate(data, 1.0f) * (length - fromT);
            // The small margin lets a burst placed exactly at the cycle's end fire despite the
            // half-open interval.
            bursts = BurstsIn(data, 0.0f, toT) + BurstsIn(data, fromT, length + 0.0001f);
        }
    }
    emissionState.particleSpacing = continuous >= 0.0001f ? 1.0f / continuous : 1.0f;
    // Truncated: both terms are never negative.
    const float owed = continuous + emissionState.toEmitAccumulator;
    // With 0.7 owed now and 0.6 carried over, 1.3 gives one particle and leaves 0.3.
    const float whole = std::trunc(owed);
    numContinuous = whole > 0.0f ? (size_t)whole : 0;
    emissionState.toEmitAccumulator = owed - whole;
    amount = numContinuous + bursts;
}

void EmissionModule::CheckConsistency()
{
    m_Data.rate.scalar = m_Data.rate.scalar >= 0.0f ? m_Data.rate.scalar : 0.0f;
    m_Data.rate.RebuildPolynomials();
    // Script changes may set the count too.
    if (m_Data.burstCount > ParticleSystemEmissionData::kMaxNumBursts)
        m_Data.burstCount = ParticleSystemEmissionData::kMaxNumBursts;
    for (int i = 0; i < m_Data.burstCount; ++i)
        m_Data.burstTime[i] = m_Data.burstTime[i] >= 0.0f ? m_Data.burstTime[i] : 0.0f;
}
