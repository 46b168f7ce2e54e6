#pragma once

// How many particles a step emits: continuously at a rate per second or per unit of distance the
// emitter travels, plus up to four bursts at fixed times of the cycle.

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

class EmissionModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(EmissionModule)
    enum
    {
        kEmissionTypeTime = 0,
        kEmissionTypeDistance = 1
    };

    EmissionModule();

    // amount: the continuous count plus the burst counts of [fromT, toT) of a cycle of length
    // seconds (wrapping over the cycle's end when fromT > toT); the fraction of a particle stays in
    // the emission state.
    // Continuous particles are numContinuous of them; bursts only add to amount.
    static void Emit(ParticleSystemEmissionState& emissionState, size_t& amount, size_t& numContinuous,
                     const ParticleSystemEmissionData& emissionData, const Vector3f& velocity, float fromT,
                     float toT, float dt, float length);

    ParticleSystemEmissionData& GetEmissionDataRef() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionDataRef() const { return m_Data; }
    void CheckConsistency();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Data.type, "m_Type");
        transfer.Transfer(m_Data.rate, "rate");
        static const char* const kCountNames[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimeNames[] = {"time0", "time1", "time2", "time3"};
        for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
            transfer.Transfer(m_Data.burstParticleCount[i], kCountNames[i]);
        for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
            transfer.Transfer(m_Data.burstTime[i], kTimeNames[i]);
        transfer.Transfer(m_Data.burstCount, "m_BurstCount");
        transfer.Align();
        // The data holds four bursts: a larger stored count would read past them.
        if (transfer.IsReading() && m_Data.burstCount > ParticleSystemEmissionData::kMaxNumBursts)
            m_Data.burstCount = ParticleSystemEmissionData::kMaxNumBursts;
    }

  private:
    ParticleSystemEmissionData m_Data;
};
