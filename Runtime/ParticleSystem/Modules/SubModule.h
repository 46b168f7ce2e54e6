#pragma once

// The sub-emitters: other particle systems that emit on behalf of this system's particles, two
// while a particle lives (birth), two when it collides and two when it dies. The references
// resolve again at every query; the birth trigger runs here, the collision trigger in the
// collision response and the death trigger where particles are killed.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;

class SubModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(SubModule)
    enum
    {
        kSubEmitterBirth = 0,
        kSubEmitterCollision = 1,
        kSubEmitterDeath = 2,
        kSubEmitterTypeCount = 3,
        kSubEmittersPerType = 2,
        kSubEmitterSlotCount = kSubEmitterTypeCount * kSubEmittersPerType
    };
    SubModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~SubModule() {}

    // The six output slots cleared, then every reference that resolves appended in slot order
    // (birth, birth 1, collision, collision 1, death, death 1); how many.
    int GetSubEmitterPtrs(ParticleSystem** systems) const;
    // The resolved references of one type packed from slot 0 (later outputs untouched); 0 to 2.
    int GetSubEmitterPtrs(int type, ParticleSystem** systems) const;
    int GetSubEmitterPtrsBirth(ParticleSystem** systems) const { return GetSubEmitterPtrs(kSubEmitterBirth, systems); }
    int GetSubEmitterPtrsCollision(ParticleSystem** systems) const
    {
        return GetSubEmitterPtrs(kSubEmitterCollision, systems);
    }
    int GetSubEmitterPtrsDeath(ParticleSystem** systems) const { return GetSubEmitterPtrs(kSubEmitterDeath, systems); }
    // The references of that type that resolve; 0 for an unknown type.
    int GetSubEmitterTypeCount(int type) const;

    // The birth trigger for particles from..to-1 after a step of dt (lifetimes already reduced).
    void Update(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, float dt) const;

    // Run-time assignment of a slot (the serialized order above).
    void SetSubEmitter(int slot, ParticleSystem* system);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_SubEmitters[0], "subEmitterBirth");
        transfer.Transfer(m_SubEmitters[1], "subEmitterBirth1");
        transfer.Transfer(m_SubEmitters[2], "subEmitterCollision");
        transfer.Transfer(m_SubEmitters[3], "subEmitterCollision1");
        transfer.Transfer(m_SubEmitters[4], "subEmitterDeath");
        transfer.Transfer(m_SubEmitters[5], "subEmitterDeath1");
    }

  private:
    PPtr<ParticleSystem> m_SubEmitters[kSubEmitterSlotCount];
};
