#pragma once

// The kit's cloth: a fabric cooked from a triangle mesh (stretch phases 1 vertical and 2
// horizontal from its edges, bending phase 3 across its inner edges, geodesic tethers to the pinned
// particles) and cloth actors simulated in a scene by our own position-based solver, one job per
// cloth and step. Particles, constraints and colliders are in the cloth's frame (its pose); the
// frame's motion reaches the particles scaled by the inertia scale. Main thread only, outside the
// step; particle data is read and written between lockParticleData and unlock.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

namespace physx
{
struct PxStridedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
};

struct PxBoundedData : PxStridedData
{
    PxU32 count = 0;
};

struct PxMeshFlag
{
    enum Enum
    {
        e16_BIT_INDICES = 1 << 1,
    };
};
typedef PxU16 PxMeshFlags;

// Points and their inverse masses (count each), triangles (three indices each), no quads.
struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxBoundedData quads;
    PxMeshFlags flags = 0;
    bool isValid() const;
};

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        eBENDING = 3,
        eSHEARING = 4,
        eCOUNT = 5,
    };
};

class PxClothFabric
{
  public:
    virtual ~PxClothFabric() {}
    // Drops the creator's reference; the cloths built on it keep theirs.
    virtual void release() = 0;
    virtual PxU32 getNbParticles() const = 0;
    virtual PxU32 getNbPhases() const = 0;
    virtual PxClothFabricPhaseType::Enum getPhaseType(PxU32 phaseIndex) const = 0;
    // Distance constraints of one phase.
    virtual PxU32 getNbConstraints(PxClothFabricPhaseType::Enum type) const = 0;
    virtual PxU32 getNbTethers() const = 0;
    virtual PxU32 getReferenceCount() const = 0;
};

// Null when the description is not valid (no points, counts that differ, an index past the points,
// more than 65535 points) or no memory.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxClothParticle
{
    PxClothParticle() {}
    PxClothParticle(const PxVec3& position, PxReal inverseWeight)
        : pos(position)
        , invWeight(inverseWeight)
    {
    }
    PxVec3 pos;
    PxReal invWeight = 0;
};

// A sphere a particle must stay inside (motion) or outside (separation), in the cloth's frame.
struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    PxReal radius = 0;
};
typedef PxClothParticleMotionConstraint PxClothParticleSeparationConstraint;

struct PxClothCollisionSphere
{
    PxClothCollisionSphere() {}
    PxClothCollisionSphere(const PxVec3& position, PxReal r)
        : pos(position)
        , radius(r)
    {
    }
    PxVec3 pos;
    PxReal radius = 0;
};

struct PxClothFlag
{
    enum Enum
    {
        eGPU = 1 << 0,
        eSWEPT_CONTACT = 1 << 1,
        eSCENE_COLLISION = 1 << 2,
    };
};
typedef PxU16 PxClothFlags;

struct PxClothStretchConfig
{
    PxClothStretchConfig(PxReal s = 1, PxReal multiplier = 1, PxReal compression = 1, PxReal stretch = 1)
        : stiffness(s)
        , stiffnessMultiplier(multiplier)
        , compressionLimit(compression)
        , stretchLimit(stretch)
    {
    }
    PxReal stiffness;
    PxReal stiffnessMultiplier;
    PxReal compressionLimit;
    PxReal stretchLimit;
};

struct PxClothTetherConfig
{
    PxClothTetherConfig(PxReal s = 1, PxReal scale = 1)
        : stiffness(s)
        , stretchLimit(scale)
    {
    }
    PxReal stiffness;
    PxReal stretchLimit;
};

struct PxDataAccessFlag
{
    enum Enum
    {
        eREADABLE = 1 << 0,
        eWRITABLE = 1 << 1,
        eDEVICE = 1 << 2,
    };
};
typedef PxU8 PxDataAccessFlags;

// The particles of the cloth while locked: current and previous positions, one record each.
class PxClothParticleData
{
  public:
    virtual ~PxClothParticleData() {}
    virtual void unlock() = 0;
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
};

class PxCloth : public PxActor
{
  public:
    virtual PxClothFabric* getFabric() const = 0;
    virtual PxU32 getNbParticles() const = 0;
    // Either may be null (left as it is).
    virtual void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles) = 0;
    // Null when the data can't be read: locked already, or the scene is stepping.
    virtual PxClothParticleData* lockParticleData(PxDataAccessFlags flags = PxDataAccessFlag::eREADABLE) = 0;

    // One record per particle; null removes them. Changes between steps are reached gradually over
    // the next step's iterations.
    virtual void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) = 0;
    virtual bool getMotionConstraints(PxClothParticleMotionConstraint* constraintsBuffer) const = 0;
    virtual PxU32 getNbMotionConstraints() const = 0;
    virtual void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) = 0;
    virtual bool getSeparationConstraints(PxClothParticleSeparationConstraint* constraintsBuffer) const = 0;
    virtual PxU32 getNbSeparationConstraints() const = 0;

    // Collision spheres replace the previous ones; capsules join two spheres (a tapered capsule;
    // one whose end has no radius is left out).
    virtual void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) = 0;
    virtual PxU32 getNbCollisionSpheres() const = 0;
    virtual void getCollisionSpheres(PxClothCollisionSphere* spheresBuffer) const = 0;
    virtual void addCollisionCapsule(PxU32 first, PxU32 second) = 0;
    virtual PxU32 getNbCollisionCapsules() const = 0;
    // Four PxU32 per virtual particle: three particle indices and the weight triple's index.
    virtual void setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights,
                                     const PxVec3* weights) = 0;
    virtual PxU32 getNbVirtualParticles() const = 0;
    virtual PxU32 getNbVirtualParticleWeights() const = 0;

    // The frame: the target pose is reached over the next step; the global pose is taken at once.
    virtual void setTargetPose(const PxTransform& pose) = 0;
    virtual void setGlobalPose(const PxTransform& pose) = 0;
    virtual PxTransform getGlobalPose() const = 0;
    // The next step starts from the present constraints, colliders and pose, not the last ones.
    virtual void clearInterpolation() = 0;

    virtual void setExternalAcceleration(PxVec3 acceleration) = 0;
    virtual PxVec3 getExternalAcceleration() const = 0;
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual PxVec3 getDampingCoefficient() const = 0;
    virtual void setFrictionCoefficient(PxReal friction) = 0;
    virtual PxReal getFrictionCoefficient() const = 0;
    virtual void setCollisionMassScale(PxReal scale) = 0;
    virtual PxReal getCollisionMassScale() const = 0;
    virtual void setInertiaScale(PxReal scale) = 0;
    virtual PxReal getInertiaScale() const = 0;
    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual PxClothTetherConfig getTetherConfig() const = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    virtual PxClothFlags getClothFlags() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxActorFlags getActorFlags() const = 0;
    // Solver iterations per second (at least one per step).
    virtual void setSolverFrequency(PxReal frequency) = 0;
    virtual PxReal getSolverFrequency() const = 0;
    virtual void setSleepLinearVelocity(PxReal threshold) = 0;
    virtual PxReal getSleepLinearVelocity() const = 0;
    virtual bool isSleeping() const = 0;
    virtual void putToSleep() = 0;
    virtual void wakeUp() = 0;
};
} // namespace physx
