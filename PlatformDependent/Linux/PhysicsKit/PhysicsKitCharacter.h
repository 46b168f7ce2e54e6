#pragma once

// The kit's character controllers: an upright kinematic capsule moved by collide-and-slide over the
// scene's capsule sweeps. A move runs three passes: up (the upward part plus the step offset while
// moving sideways), sideways (at most 8 slides, surfaces steeper than the slope limit acting as
// walls) and down (the step offset plus the downward part). A climb that ends on a surface too steep
// to stand on is undone and the sideways pass runs again without the step. Our own model over the
// kit's public scene and actor calls; main thread, outside a step.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

namespace physx
{
struct PxExtendedVec3
{
    PxExtendedVec3() {}
    PxExtendedVec3(double ax, double ay, double az)
        : x(ax)
        , y(ay)
        , z(az)
    {
    }
    double x = 0, y = 0, z = 0;
};

struct PxControllerCollisionFlag
{
    enum Enum
    {
        eCOLLISION_SIDES = 1 << 0,
        eCOLLISION_UP = 1 << 1,
        eCOLLISION_DOWN = 1 << 2,
    };
};
typedef PxU8 PxControllerCollisionFlags;

class PxController;

struct PxControllerHit
{
    PxController* controller = nullptr; // the moving one
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;    // the move's direction
    PxReal length = 0; // the move's length
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

// Called synchronously inside move, once per touched shape or controller and move.
class PxUserControllerHitReport
{
  public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

  protected:
    virtual ~PxUserControllerHitReport() {}
};

// Whether two controllers collide with each other.
class PxControllerFilterCallback
{
  public:
    virtual ~PxControllerFilterCallback() {}
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxControllerFilters
{
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* callback = nullptr,
                                 PxControllerFilterCallback* cctFilter = nullptr)
        : mFilterData(filterData)
        , mFilterCallback(callback)
        , mCCTFilterCallback(cctFilter)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback;
};

class PxObstacleContext;

struct PxCapsuleClimbingMode
{
    enum Enum
    {
        eEASY = 0,
        eCONSTRAINED = 1,
    };
};

struct PxControllerNonWalkableMode
{
    enum Enum
    {
        ePREVENT_CLIMBING = 0,
        ePREVENT_CLIMBING_AND_FORCE_SLIDING = 1,
    };
};

struct PxCapsuleControllerDesc
{
    // Skin width above 0, a step at most height + 2 radius, positive radius and height, a
    // material, a slope limit not below 0.
    bool isValid() const;

    PxExtendedVec3 position;
    PxVec3 upDirection = PxVec3(0, 1, 0);
    PxReal slopeLimit = 0.707f; // the cosine of the steepest walkable slope
    PxReal invisibleWallHeight = 0;
    PxReal maxJumpHeight = 0;
    PxReal contactOffset = 0.1f;
    PxReal stepOffset = 0.5f;
    PxReal density = 10;
    PxReal scaleCoeff = 0.8f;
    PxReal volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    void* userData = nullptr;
    PxReal radius = 0;
    PxReal height = 0; // between the end spheres' centres
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
};

class PxController
{
  public:
    virtual ~PxController() {}
    virtual void release() = 0;
    // Flags of the surfaces met: sides, above, below. Moves shorter than minDistance do nothing.
    virtual PxControllerCollisionFlags move(const PxVec3& disp, PxReal minDistance, PxReal elapsedTime,
                                            const PxControllerFilters& filters,
                                            const PxObstacleContext* obstacles = nullptr) = 0;
    // The capsule's centre; setting it teleports the capsule without sweeping.
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(PxReal offset) = 0;
    virtual PxReal getStepOffset() const = 0;
    virtual void setSlopeLimit(PxReal slopeLimit) = 0;
    virtual PxReal getSlopeLimit() const = 0;
    virtual PxReal getContactOffset() const = 0;
    // Forgets what the controller kept of the scene between moves.
    virtual void invalidateCache() = 0;

    void* userData = nullptr;
};

class PxCapsuleController : public PxController
{
  public:
    virtual bool setRadius(PxReal radius) = 0;
    virtual PxReal getRadius() const = 0;
    virtual bool setHeight(PxReal height) = 0;
    virtual PxReal getHeight() const = 0;
};

class PxControllerManager
{
  public:
    virtual ~PxControllerManager() {}
    // Releases its controllers too.
    virtual void release() = 0;
    virtual PxScene& getScene() const = 0;
    virtual PxU32 getNbControllers() const = 0;
    // Null when the description is not valid.
    virtual PxController* createController(const PxCapsuleControllerDesc& desc) = 0;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);
} // namespace physx
