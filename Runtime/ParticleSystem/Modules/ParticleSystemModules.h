#pragma once

// The optional modules of a particle system. Those not yet built are data only: each its enabled
// flag (off by default), its serialized keys so far and no behaviour of its own yet; each grows
// into its own file with its fields and update when its module is built.

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

class ParticleSystem;

#define ORVEX_INERT_PARTICLE_MODULE(Name)                                                                    \
    class Name : public ParticleSystemModule                                                                 \
    {                                                                                                        \
        ORVEX_PARTICLE_MODULE(Name)                                                                          \
        Name()                                                                                               \
            : ParticleSystemModule(false)                                                                    \
        {                                                                                                    \
        }                                                                                                    \
        virtual ~Name() {}                                                                                   \
        template <class TransferFunction> void Transfer(TransferFunction& transfer)                          \
        {                                                                                                    \
            ParticleSystemModule::Transfer(transfer);                                                        \
        }                                                                                                    \
        void CheckConsistency() {}                                                                           \
    };

ORVEX_INERT_PARTICLE_MODULE(ExternalForcesModule)
#undef ORVEX_INERT_PARTICLE_MODULE

// The texture sheet: the renderer asks for its tile counts.
class UVModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(UVModule)
    UVModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~UVModule() {}
    void GetNumTiles(int& x, int& y) const
    {
        x = m_TilesX;
        y = m_TilesY;
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_TilesX, "tilesX");
        transfer.Transfer(m_TilesY, "tilesY");
    }
    // A sheet has at least one tile each way.
    void CheckConsistency()
    {
        m_TilesX = m_TilesX < 1 ? 1 : m_TilesX;
        m_TilesY = m_TilesY < 1 ? 1 : m_TilesY;
    }

  private:
    int m_TilesX = 1;
    int m_TilesY = 1;
};

class CollisionModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(CollisionModule)
    enum
    {
        kPlaneCollision = 0,
        kWorldCollision = 1
    };
    CollisionModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~CollisionModule() {}
    int GetType() const { return m_Type; }
    int GetQuality() const { return m_Quality; } // 0 high, 1 medium, 2 low
    bool GetUsesCollisionMessages() const { return m_CollisionMessages; }
    void SetType(int type) { m_Type = type == kWorldCollision ? kWorldCollision : kPlaneCollision; }
    void SetQuality(int quality) { m_Quality = quality < 0 ? 0 : (quality > 2 ? 2 : quality); }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Type, "type");
        transfer.Transfer(m_Quality, "quality");
        transfer.Transfer(m_CollisionMessages, "collisionMessages");
        transfer.Align();
    }
    void CheckConsistency()
    {
        m_Type = m_Type == kWorldCollision ? kWorldCollision : kPlaneCollision;
        m_Quality = m_Quality < 0 ? 0 : (m_Quality > 2 ? 2 : m_Quality);
    }

  private:
    int m_Type = kPlaneCollision;
    int m_Quality = 0;
    bool m_CollisionMessages = false;
};

// The sub-emitters: two slots each for birth, collision and death.
class SubModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(SubModule)
    enum
    {
        kSubEmitterBirth = 0,
        kSubEmitterCollision = 1,
        kSubEmitterDeath = 2,
        kSubEmitterTypeCount = 3,
        kSubEmittersPerType = 2
    };
    SubModule()
        : ParticleSystemModule(false)
    {
    }
    virtual ~SubModule() {}
    // Birth 0, birth 1, collision 0, collision 1, death 0, death 1.
    void GetSubEmitterPtrs(ParticleSystem** systems) const
    {
        for (int i = 0; i < kSubEmitterTypeCount * kSubEmittersPerType; ++i)
            systems[i] = m_SubEmitters[i];
    }
    // The assigned systems of one kind, packed to the front; their count.
    int GetSubEmitterPtrs(int kind, ParticleSystem** systems) const
    {
        int count = 0;
        for (int i = 0; i < kSubEmittersPerType; ++i)
            if (ParticleSystem* system = m_SubEmitters[kind * kSubEmittersPerType + i])
                systems[count++] = system;
        return count;
    }
    int GetSubEmitterTypeCount(int kind) const
    {
        ParticleSystem* systems[kSubEmittersPerType];
        return GetSubEmitterPtrs(kind, systems);
    }
    // Run-time assignment of a slot (the order of GetSubEmitterPtrs); the stored references come
    // with the module's serialized fields.
    void SetSubEmitter(int slot, ParticleSystem* system) { m_SubEmitters[slot] = system; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
    }

  private:
    ParticleSystem* m_SubEmitters[kSubEmitterTypeCount * kSubEmittersPerType] = {};
};
