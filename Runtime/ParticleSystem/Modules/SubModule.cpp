/*
 * Keeps the sub-emitter references in one flat array, two neighbouring slots per type, and packs
 * the ones that resolve for its callers, so an output position does not tell the slot. The birth
 * trigger does not read those references: it works from the birth records in the state, which have
 * to be filled in before Update runs, and hands each particle inside a record's time window to
 * ParticleSystem::RecordEmit.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"

#include "Runtime/ParticleSystem/ParticleSystem.h"

int SubModule::GetSubEmitterPtrs(ParticleSystem** systems) const
{
    int count = 0;
    for (int i = 0; i < kSubEmitterSlotCount; ++i)
        systems[i] = nullptr;
    // The ID test passes over unassigned slots; an assigned one can still resolve to null and is
    // left out as well. If only slots 1 and 4 resolve, they land in outputs 0 and 1 and the count
    // is 2.
    for (int i = 0; i < kSubEmitterSlotCount; ++i)
        if (m_SubEmitters[i].GetInstanceID() != 0)
            if (ParticleSystem* system = m_SubEmitters[i])
                systems[count++] = system;
    return count;
}

int SubModule::GetSubEmitterPtrs(int type, ParticleSystem** systems) const
{
    if (type < 0 || type >= kSubEmitterTypeCount)
        return 0;
    int count = 0;
    for (int i = 0; i < kSubEmittersPerType; ++i)
    {
        // Type 1, collision, reads slots 2 and 3.
        const PPtr<ParticleSystem>& reference = m_SubEmitters[type * kSubEmittersPerType + i];
        if (reference.GetInstanceID() != 0)
            if (ParticleSystem* system = reference)
                systems[count++] = system;
    }
    return count;
}

int SubModule::GetSubEmitterTypeCount(int type) const
{
    ParticleSystem* systems[kSubEmittersPerType];
    return GetSubEmitterPtrs(type, systems);
}

void SubModule::SetSubEmitter(int slot, ParticleSystem* system)
{
    if (slot >= 0 && slot < kSubEmitterSlotCount)
        m_SubEmitters[slot] = PPtr<ParticleSystem>(system);
}

void SubModule::Update(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                       ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, float dt) const
{
    const size_t births = state.subEmitterBirth.size();
    if (births == 0)
        return;
    // Record k is paired with accumulator array k, so the loop stops at the smaller of the two
    // counts.
    for (size_t k = 0; k < births && k < (size_t)particles.numEmitAccumulators; ++k)
    {
        const ParticleSystemSubEmitterData& data = state.subEmitterBirth[k];
        const float delay = data.startDelay;
        const float duration = data.lengthInSec;
        dynamic_array<float>& accumulators = particles.emitAccumulator[k];
        for (size_t i = fromIndex; i < toIndex; ++i)
        {
            // The parent's age at the start of this step, on the sub-emitter's own clock.
            const float lived = particles.startLifetime[i] - particles.lifetime[i] - dt;
            // With a start lifetime of 5, 3.9 left and dt 0.1, the particle had lived 1.0; a delay
            // of 0.4 makes the age 0.6. A particle that had lived less than nothing before the
            // step counts from 0, and a negative age means the delay is still running.
            const float age = (lived > 0.0f ? lived : 0.0f) - delay;
            if (age < 0.0f || age >= duration)
                continue;
            ParticleSystemEmissionState emission;
            // The emission state is new for each particle and step; only this accumulator carries
            // over, through the particle's own array entry.
            emission.toEmitAccumulator = accumulators[i];
            ParticleSystem::RecordEmit(emission, data, settings, state, particles, kSubEmitterBirth, (int)k, i, age,
                                       dt, duration);
            accumulators[i] = emission.toEmitAccumulator;
        }
    }
}
