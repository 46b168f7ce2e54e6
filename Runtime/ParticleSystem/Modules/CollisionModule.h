#pragma once

// Collision: particles bounce off, lose lifetime on, die at and report hits with up to six planes
// given by transforms, or with the colliders of the physics scene through the raycast service.
// World collision at medium and low quality casts rays for a rotating window of particles within
// the frame's budget, longer than one step, and keeps the planes found in a spatial cache that the
// other particles read.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/SpatialHash.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Utilities/BitField.h"

class Transform;
class IRaycast;

// The settings as one update uses them.
struct ParticleSystemCollisionParameters
{
    float bounceFactor;      // 1 - bounce
    float energyLossOnCollision;
    float minKillSpeedSqr;
    float particleRadius;
    float dampen; // 1 - dampen
    PlaneColliderCache_dense_hashmap* planeCache; // at quality 1 and 2 only
    IRaycast* raycaster;
    int rayBudget;
    int rayStart;
    float voxelSize;
};

// What one particle's query found.
struct ParticleSystemCollisionRecord
{
    Vector3f normal;
    float distance; // FLT_MAX: no plane
    bool withinStep; // the hit lies on this step's path
    int colliderInstanceID; // 0 for transform planes, -1 while not found
    int bodyInstanceID;
};

struct CollisionInfo
{
    int numRays = 0;
    int numCacheReads = 0;
    int numPlaneContacts = 0;
    ParticleSystemCollisionRecord* records = nullptr;
};

class CollisionModule : public ParticleSystemModule
{
    ORVEX_PARTICLE_MODULE(CollisionModule)
    enum
    {
        kPlaneCollision = 0,
        kWorldCollision = 1,
        kMaxNumPrimitives = 6
    };
    CollisionModule();
    virtual ~CollisionModule() {}

    // Main thread, before the steps: the plane transforms into the state (simulation space).
    void AllocateAndCache(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state);
    // After a step of dt, for particles from.. the end.
    void Update(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t fromIndex, float dt);
    // Main thread, after the steps, every frame.
    static void FreeCache(ParticleSystemState& state);

    int GetType() const { return m_Type; }
    int GetQuality() const { return m_Quality; } // 0 high, 1 medium, 2 low
    bool GetUsesCollisionMessages() const { return m_CollisionMessages; }
    void SetType(int type) { m_Type = type; }
    void SetQuality(int quality) { m_Quality = quality; }
    void SetCollisionMessages(bool value) { m_CollisionMessages = value; }
    void SetPlane(int index, Transform* transform);
    void SetDampen(float value) { m_Dampen = value; }
    void SetBounce(float value) { m_Bounce = value; }
    void SetEnergyLossOnCollision(float value) { m_EnergyLossOnCollision = value; }
    void SetMinKillSpeed(float value) { m_MinKillSpeed = value; }
    void SetParticleRadius(float value) { m_ParticleRadius = value; }
    void SetCollidesWith(UInt32 mask) { m_CollidesWith.m_Bits = mask; }
    void SetVoxelSize(float value) { m_VoxelSize = value; }
    float GetBounce() const { return m_Bounce; }
    float GetDampen() const { return m_Dampen; }
    float GetEnergyLossOnCollision() const { return m_EnergyLossOnCollision; }
    float GetParticleRadius() const { return m_ParticleRadius; }
    const PlaneColliderCache_dense_hashmap& GetPlaneCache() const { return m_ColliderCache; }

    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Type, "type");
        transfer.Transfer(m_Primitives[0], "plane0");
        transfer.Transfer(m_Primitives[1], "plane1");
        transfer.Transfer(m_Primitives[2], "plane2");
        transfer.Transfer(m_Primitives[3], "plane3");
        transfer.Transfer(m_Primitives[4], "plane4");
        transfer.Transfer(m_Primitives[5], "plane5");
        transfer.Transfer(m_Dampen, "dampen");
        transfer.Transfer(m_Bounce, "bounce");
        transfer.Transfer(m_EnergyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(m_MinKillSpeed, "minKillSpeed");
        transfer.Transfer(m_ParticleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(m_CollidesWith, "collidesWith");
        transfer.Transfer(m_Quality, "quality");
        transfer.Align();
        transfer.Transfer(m_VoxelSize, "voxelSize");
        transfer.Transfer(m_CollisionMessages, "collisionMessages");
        transfer.Align();
    }

  private:
    void PlaneCollision(const ParticleSystemParticles& particles, const ParticleSystemState& state,
                        const ParticleSystemCollisionParameters& params, CollisionInfo& info, size_t fromIndex) const;
    void WorldCollision(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                        const ParticleSystemParticles& particles, const ParticleSystemCollisionParameters& params,
                        CollisionInfo& info, size_t fromIndex, float dt);
    void ReadCache(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                   const ParticleSystemParticles& particles, const ParticleSystemCollisionParameters& params,
                   CollisionInfo& info, size_t fromIndex, size_t toIndex, float dt) const;
    void PerformPlaneCollisions(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                                ParticleSystemParticles& particles, const ParticleSystemCollisionParameters& params,
                                CollisionInfo& info, size_t fromIndex, float dt) const;
    void CalculateCollisionResponse(const ParticleSystemReadOnlyState& settings, ParticleSystemState& state,
                                    ParticleSystemParticles& particles, const ParticleSystemCollisionParameters& params,
                                    size_t index, const Vector3f& totalVelocity, const Vector3f& hit,
                                    const ParticleSystemCollisionRecord& record) const;

    int m_Type;
    PPtr<Transform> m_Primitives[kMaxNumPrimitives];
    float m_Dampen;
    float m_Bounce;
    float m_EnergyLossOnCollision;
    float m_MinKillSpeed;
    float m_ParticleRadius;
    BitField m_CollidesWith;
    int m_Quality;
    float m_VoxelSize;
    bool m_CollisionMessages;
    PlaneColliderCache_dense_hashmap m_ColliderCache; // never cleared: it serves across frames
};
