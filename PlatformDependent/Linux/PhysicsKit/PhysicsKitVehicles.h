#pragma once

// The kit's batched scene rays and no-drive vehicles: wheels on suspension rays, spring and damper,
// wheel spin under drive and brake torque, tire forces from a function the caller installs, and
// sub-steps below a speed threshold. Our own model over the kit's public scene and actor calls
// (the chassis is any dynamic actor); main thread, outside a step.

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"

namespace physx
{
// ---------------------------------------------------------------------------------------------
// Batched rays

struct PxRaycastQueryResult
{
    PxRaycastHit block;
    PxRaycastHit* touches = nullptr;
    PxU32 nbTouches = 0;
    void* userData = nullptr;
    bool hasBlock = false;
};

// Asked for each candidate shape with the ray's filter data and the shape's query filter data.
typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData,
                                                             PxFilterData objectFilterData,
                                                             const void* constantBlock, PxU32 constantBlockSize,
                                                             PxHitFlags& hitFlags);

struct PxBatchQueryDesc
{
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastTouchBuffer = nullptr;
    PxU32 raycastTouchBufferSize = 0;
    PxU32 maxRaycastsPerExecute = 0; // the result buffer's size
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
};

// Rays queued with raycast and answered, in queue order, into the result buffer by execute.
class PxBatchQuery
{
  public:
    virtual ~PxBatchQuery() {}
    virtual void release() = 0;
    // Queued rays beyond the result buffer are dropped with an error.
    virtual void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxHitFlags hitFlags,
                         const PxQueryFilterData& filterData, void* userData = nullptr) = 0;
    virtual void execute() = 0;
};

// Null when the description has no result buffer.
PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);

// ---------------------------------------------------------------------------------------------
// Vehicle data

struct PxVehicleWheelData
{
    PxReal mRadius = 0;
    PxReal mWidth = 0;
    PxReal mMass = 20;
    PxReal mMOI = 0;
    PxReal mDampingRate = 0.25f;
    PxReal mMaxBrakeTorque = 1500;
    PxReal mMaxHandBrakeTorque = 0;
    PxReal mMaxSteer = 0;
    PxReal mToeAngle = 0;
};

// Compression from the rest pose, where the spring holds the sprung mass's weight.
struct PxVehicleSuspensionData
{
    PxReal mSpringStrength = 0;
    PxReal mSpringDamperRate = 0;
    PxReal mMaxCompression = 0.3f;
    PxReal mMaxDroop = 0.1f;
    PxReal mSprungMass = 0;
    PxReal mCamberAtRest = 0;
    PxReal mCamberAtMaxCompression = 0;
    PxReal mCamberAtMaxDroop = 0;
};

// Kept for the data's sake: the tire forces come from the installed function alone.
struct PxVehicleTireData
{
    PxReal mLatStiffX = 2;
    PxReal mLatStiffY = 17.904932f;
    PxReal mLongitudinalStiffnessPerUnitGravity = 1000;
    PxReal mCamberStiffnessPerUnitGravity = 5.7295775f;
    PxReal mFrictionVsSlipGraph[3][2] = {{0, 1}, {0.1f, 1}, {1, 1}};
    PxU32 mType = 0;
};

struct PxVehicleTireLoadFilterData
{
    PxReal mMinNormalisedLoad = 0;
    PxReal mMinFilteredNormalisedLoad = 0.2308f;
    PxReal mMaxNormalisedLoad = 3;
    PxReal mMaxFilteredNormalisedLoad = 3;
};

// shaderData, tire friction, longitudinal slip, lateral slip, camber, wheel rotation speed, wheel
// radius and its reciprocal, rest tire load, normalised tire load, tire load, gravity and its
// reciprocal; out: wheel torque, longitudinal force, lateral force, aligning moment.
typedef void (*PxVehicleComputeTireForce)(const void* shaderData, PxReal tireFriction, PxReal longSlip,
                                          PxReal latSlip, PxReal camber, PxReal wheelOmega, PxReal wheelRadius,
                                          PxReal recipWheelRadius, PxReal restTireLoad, PxReal normalisedTireLoad,
                                          PxReal tireLoad, PxReal gravity, PxReal recipGravity, PxReal& wheelTorque,
                                          PxReal& tireLongForceMag, PxReal& tireLatForceMag, PxReal& tireAlignMoment);

const PxU32 kPxVehicleMaxWheels = 20;

// Per wheel: the data above, where the wheel sits in the chassis's centre-of-mass frame, its ray's
// filter data and whether it takes part; for the whole vehicle the sub-steps and the slip floor.
class PxVehicleWheelsSimData
{
  public:
    // Null above kPxVehicleMaxWheels.
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxVehicleWheelsSimData& operator=(const PxVehicleWheelsSimData& other);
    PxU32 getNbWheels() const { return m_Count; }
    // Wheel srcWheel of src into wheel trgWheel of this.
    void copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel);

    void setSuspensionData(PxU32 id, const PxVehicleSuspensionData& data) { m_Wheels[id].suspension = data; }
    const PxVehicleSuspensionData& getSuspensionData(PxU32 id) const { return m_Wheels[id].suspension; }
    void setWheelData(PxU32 id, const PxVehicleWheelData& data) { m_Wheels[id].wheel = data; }
    const PxVehicleWheelData& getWheelData(PxU32 id) const { return m_Wheels[id].wheel; }
    void setTireData(PxU32 id, const PxVehicleTireData& data) { m_Wheels[id].tire = data; }
    const PxVehicleTireData& getTireData(PxU32 id) const { return m_Wheels[id].tire; }
    void setSuspTravelDirection(PxU32 id, const PxVec3& dir) { m_Wheels[id].travel = dir; }
    const PxVec3& getSuspTravelDirection(PxU32 id) const { return m_Wheels[id].travel; }
    void setSuspForceAppPointOffset(PxU32 id, const PxVec3& offset) { m_Wheels[id].suspensionPoint = offset; }
    const PxVec3& getSuspForceAppPointOffset(PxU32 id) const { return m_Wheels[id].suspensionPoint; }
    void setTireForceAppPointOffset(PxU32 id, const PxVec3& offset) { m_Wheels[id].tirePoint = offset; }
    const PxVec3& getTireForceAppPointOffset(PxU32 id) const { return m_Wheels[id].tirePoint; }
    void setWheelCentreOffset(PxU32 id, const PxVec3& offset) { m_Wheels[id].centre = offset; }
    const PxVec3& getWheelCentreOffset(PxU32 id) const { return m_Wheels[id].centre; }
    void setSceneQueryFilterData(PxU32 id, const PxFilterData& data) { m_Wheels[id].filter = data; }
    const PxFilterData& getSceneQueryFilterData(PxU32 id) const { return m_Wheels[id].filter; }
    void setWheelShapeMapping(PxU32 id, PxS32 shapeId) { m_Wheels[id].shape = shapeId; }
    PxS32 getWheelShapeMapping(PxU32 id) const { return m_Wheels[id].shape; }
    // The wheel's owner, for the caller.
    void setUserData(PxU32 id, void* data) { m_Wheels[id].userData = data; }
    void* getUserData(PxU32 id) const { return m_Wheels[id].userData; }
    void enableWheel(PxU32 id) { m_Wheels[id].disabled = false; }
    void disableWheel(PxU32 id) { m_Wheels[id].disabled = true; }
    bool getIsWheelDisabled(PxU32 id) const { return m_Wheels[id].disabled; }

    // Below the forward speed threshold each update runs stepsBelow sub-steps, else stepsAbove.
    void setSubStepCount(PxReal thresholdSpeed, PxU32 stepsBelow, PxU32 stepsAbove)
    {
        m_ThresholdSpeed = thresholdSpeed;
        m_StepsBelow = stepsBelow;
        m_StepsAbove = stepsAbove;
    }
    PxReal getSubStepThresholdSpeed() const { return m_ThresholdSpeed; }
    PxU32 getSubStepsBelow() const { return m_StepsBelow; }
    PxU32 getSubStepsAbove() const { return m_StepsAbove; }
    // The smallest speed the longitudinal slip is divided by.
    void setMinLongSlipDenominator(PxReal value) { m_MinLongSlipDenominator = value; }
    PxReal getMinLongSlipDenominator() const { return m_MinLongSlipDenominator; }
    void setTireLoadFilterData(const PxVehicleTireLoadFilterData& data) { m_LoadFilter = data; }
    const PxVehicleTireLoadFilterData& getTireLoadFilterData() const { return m_LoadFilter; }

  private:
    friend class PxVehicleNoDrive;
    struct Wheel
    {
        PxVehicleSuspensionData suspension;
        PxVehicleWheelData wheel;
        PxVehicleTireData tire;
        PxVec3 travel = PxVec3(0, -1, 0);
        PxVec3 suspensionPoint, tirePoint, centre;
        PxFilterData filter;
        PxS32 shape = -1;
        void* userData = nullptr;
        bool disabled = false;
    };
    PxU32 m_Count = 0;
    Wheel m_Wheels[kPxVehicleMaxWheels];
    PxReal m_ThresholdSpeed = 5;
    PxU32 m_StepsBelow = 3;
    PxU32 m_StepsAbove = 1;
    PxReal m_MinLongSlipDenominator = 4;
    PxVehicleTireLoadFilterData m_LoadFilter;
};

// The wheels' state between updates.
class PxVehicleWheelsDynData
{
  public:
    void setTireForceShaderFunction(PxVehicleComputeTireForce function) { m_TireForce = function; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return m_TireForce; }
    void setTireForceShaderData(PxU32 id, const void* data) { m_Wheels[id].shaderData = data; }
    const void* getTireForceShaderData(PxU32 id) const { return m_Wheels[id].shaderData; }
    void setWheelRotationSpeed(PxU32 id, PxReal speed) { m_Wheels[id].speed = speed; }
    PxReal getWheelRotationSpeed(PxU32 id) const { return m_Wheels[id].speed; }
    void setWheelRotationAngle(PxU32 id, PxReal angle) { m_Wheels[id].angle = angle; }
    PxReal getWheelRotationAngle(PxU32 id) const { return m_Wheels[id].angle; }
    void setToRestState();

    // The kit's own: the last update's compression and the rays' hits for the next one.
    struct Wheel
    {
        const void* shaderData = nullptr;
        PxReal speed = 0, angle = 0;
        PxReal jounce = 0;
        bool hadJounce = false;
        bool hasHit = false;
        PxRaycastHit hit;
        PxVec3 rayStart, rayDir;
        PxReal rayLength = 0;
    };
    Wheel m_Wheels[kPxVehicleMaxWheels];

  private:
    PxVehicleComputeTireForce m_TireForce = nullptr;
};

class PxVehicleWheels
{
  public:
    virtual ~PxVehicleWheels() {}
    PxRigidDynamic* getRigidDynamicActor() const { return m_Actor; }
    PxU32 getNbWheels() const { return mWheelsSimData.getNbWheels(); }

    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;

  protected:
    PxRigidDynamic* m_Actor = nullptr;
};

// Each wheel driven, braked and steered on its own.
class PxVehicleNoDrive : public PxVehicleWheels
{
  public:
    // Null above kPxVehicleMaxWheels.
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    void free();
    // Takes the wheels' data (as many as the vehicle has) and the chassis.
    void setup(PxPhysics* physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheelsData);
    // Torques, steering, wheel spin and the kept compressions back to zero.
    void setToRestState();
    void setDriveTorque(PxU32 id, PxReal torque) { m_Controls[id].drive = torque; }
    PxReal getDriveTorque(PxU32 id) const { return m_Controls[id].drive; }
    void setBrakeTorque(PxU32 id, PxReal torque) { m_Controls[id].brake = torque; }
    PxReal getBrakeTorque(PxU32 id) const { return m_Controls[id].brake; }
    void setSteerAngle(PxU32 id, PxReal angle) { m_Controls[id].steer = angle; }
    PxReal getSteerAngle(PxU32 id) const { return m_Controls[id].steer; }

  private:
    struct Controls
    {
        PxReal drive = 0, brake = 0, steer = 0;
    };
    Controls m_Controls[kPxVehicleMaxWheels];
};

struct PxWheelQueryResult
{
    PxVec3 suspLineStart;
    PxVec3 suspLineDir;
    PxReal suspLineLength = 0;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    PxU32 tireSurfaceType = 0xFFFFFFFF;
    PxVec3 tireContactPoint;
    PxVec3 tireContactNormal;
    PxReal tireFriction = 0;
    PxReal suspJounce = 0;
    PxReal suspSpringForce = 0;
    PxVec3 tireLongitudinalDir;
    PxVec3 tireLateralDir;
    PxReal longitudinalSlip = 0;
    PxReal lateralSlip = 0;
    PxReal steerAngle = 0;
    PxTransform localPose;
};

struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

// The friction of each tire type on each surface type; passed to the tire function.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
  public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 maxTireTypes, PxU32 maxSurfaceTypes);
    void release();
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value);
    PxReal getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;

  private:
    PxU32 m_Tires = 0, m_Surfaces = 0;
    PxReal* m_Values = nullptr;
};

// The mass each of count wheels carries so that together they hold totalMass with its centre at
// centreOfMass, in the plane across gravity axis (0 x, 1 y, 2 z): the least-squares solution; a
// line of wheels or a single point shares what it can and splits the rest evenly.
void PxVehicleComputeSprungMasses(PxU32 count, const PxVec3* wheelPositions, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityAxis, PxReal* sprungMasses);

// One suspension ray per enabled wheel of each vehicle (all of them, or those whose flag is set),
// from the top of its travel down through the wheel's full reach, answered through the batch into
// results (at least one per wheel of the vehicles rayed).
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults,
                                 const bool* vehiclesToRaycast = nullptr);

// One update of every vehicle from its last rays: suspension, tire and wheel forces in sub-steps,
// written to the chassis's velocities; the results, when given, per vehicle.
void PxVehicleUpdates(PxReal timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults,
                      void* concurrentUpdates = nullptr);
} // namespace physx
