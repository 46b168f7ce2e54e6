/*
 * Runs wheeled vehicles on a Bullet-backed rigid body: suspension rays find the ground, springs
 * and tires turn the hits into impulses, and the body gets new velocities. Each frame
 * PxVehicleSuspensionRaycasts has to come before PxVehicleUpdates, because the two communicate
 * through the per-wheel state in mWheelsDynData, where the first stores the ray and its hit and
 * the second reads them. The rays pass through a batch query that queues them and answers in queue
 * order, so a result is matched to its wheel by index alone. The rest builds what the update
 * consumes: wheel data, the friction table and the sprung masses that set each spring's rest load.
 */
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitVehicles.h"

#include "PlatformDependent/Linux/PhysicsKit/BulletConversions.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace physx
{
void KitReportError(PxErrorCode::Enum code, const char* message, const char* file, int line);

namespace vehicles
{
// Hands the batch's shader each candidate shape's query filter data.
class ShaderFilter : public PxQueryFilterCallback
{
  public:
    // Keeps a reference to the description, so the filter must not outlive it; execute() builds
    // one on its stack from the batch's own copy.
    explicit ShaderFilter(const PxBatchQueryDesc& desc)
        : m_Desc(desc)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags& flags) override
    {
        // Without a shader every candidate shape blocks, so the nearest one is the hit.
        if (m_Desc.preFilterShader == nullptr)
            return PxQueryHitType::eBLOCK;
        return m_Desc.preFilterShader(filterData, shape->getQueryFilterData(), m_Desc.filterShaderData,
                                      m_Desc.filterShaderDataSize, flags);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit&) override
    {
        return PxQueryHitType::eBLOCK;
    }

  private:
    const PxBatchQueryDesc& m_Desc;
};

// Queues rays in raycast() and casts them in execute(), writing result i for the i-th queued ray.
// The result buffer belongs to the caller and must stay alive, with room for maxRaycastsPerExecute
// entries, until the last execute().
class BatchQueryImpl : public PxBatchQuery
{
  public:
    BatchQueryImpl(PxScene& scene, const PxBatchQueryDesc& desc)
        : m_Scene(scene)
        , m_Desc(desc)
    {
        m_Rays.reserve(desc.maxRaycastsPerExecute);
    }
    void release() override { delete this; }
    void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxHitFlags hitFlags,
                 const PxQueryFilterData& filterData, void* userData) override
    {
        // The queue may not grow past the caller's buffer, since execute() writes one result per
        // queued ray with no further check. A ray over the limit is reported and dropped, so it
        // gets no result slot.
        if (m_Rays.size() >= m_Desc.maxRaycastsPerExecute)
        {
            KitReportError(PxErrorCode::eINVALID_OPERATION, "PxBatchQuery::raycast: the result buffer is full",
                           __FILE__, __LINE__);
            return;
        }
        m_Rays.push_back({origin, unitDir, distance, hitFlags, filterData, userData});
    }
    void execute() override
    {
        ShaderFilter filter(m_Desc);
        for (size_t i = 0; i < m_Rays.size(); ++i)
        {
            const Ray& ray = m_Rays[i];
            // There is no touch buffer, so a ray can deliver nothing but its blocking hit.
            PxRaycastCallback hits(nullptr, 0);
            PxQueryFilterData data = ray.filter;
            // eNO_BLOCK is cleared because the block is the one thing read back below, and
            // ePREFILTER is forced on so that the shader is consulted whatever flags the caller
            // gave.
            data.flags = (PxQueryFlags)((data.flags & ~PxQueryFlag::eNO_BLOCK) | PxQueryFlag::ePREFILTER);
            m_Scene.raycast(ray.origin, ray.dir, ray.distance, hits, ray.flags, data, &filter);
            PxRaycastQueryResult& result = m_Desc.userRaycastResultBuffer[i];
            // The slot is reset first because the buffer is reused between executes; a miss would
            // otherwise keep the block of an earlier ray.
            result = PxRaycastQueryResult();
            result.userData = ray.userData;
            result.hasBlock = hits.hasBlock;
            if (hits.hasBlock)
                result.block = hits.block;
        }
        // Emptying the queue makes the next raycast() start again at result 0.
        m_Rays.clear();
    }

  private:
    struct Ray
    {
        PxVec3 origin, dir;
        PxReal distance;
        PxHitFlags flags;
        PxQueryFilterData filter;
        void* userData;
    };
    PxScene& m_Scene;
    PxBatchQueryDesc m_Desc;
    std::vector<Ray> m_Rays;
};

// The chassis while one vehicle updates: velocities change through the sub-steps, the pose stays.
struct Chassis
{
    btTransform centre; // centre-of-mass frame in the world
    btVector3 linear, angular;
    // Zero stands for a body that impulses can't move.
    btScalar inverseMass;
    btMatrix3x3 inverseInertia; // in the world

    // Applies an impulse (force times time, not a force) at a world point. The part off the centre
    // of mass also turns the body, through the lever arm's cross product.
    void Push(const btVector3& impulse, const btVector3& at)
    {
        linear += impulse * inverseMass;
        angular += inverseInertia * (at - centre.getOrigin()).cross(impulse);
    }
    // World velocity of the body's point at a world position, the spin included.
    btVector3 VelocityAt(const btVector3& at) const { return linear + angular.cross(at - centre.getOrigin()); }
};

// Floor of the forward speed in the lateral slip angle; it keeps the angle small and steady when
// the vehicle hardly rolls.
const btScalar kMinLatSlipDenominator = 1.0f;

// Advances one vehicle by dt: spring impulses once, then tire forces and wheel spin in sub-steps,
// all on a local Chassis copy whose velocities are written back to the actor at the end. Relies on
// the hits left by PxVehicleSuspensionRaycasts. When it returns early, for a missing, kinematic or
// idle actor, the results are left as they were.
void UpdateVehicle(PxReal dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& pairs,
                   PxVehicleNoDrive& vehicle, PxWheelQueryResult* results, PxU32 resultCount)
{
    PxRigidDynamic* actor = vehicle.getRigidDynamicActor();
    const PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    PxVehicleWheelsDynData& dyn = vehicle.mWheelsDynData;
    const PxU32 count = sim.getNbWheels();
    if (actor == nullptr || (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC))
        return;
    // A sleeping body is still updated if a wheel is driven or turning; otherwise throttle could
    // never set a resting vehicle in motion.
    bool active = !actor->isSleeping();
    for (PxU32 i = 0; i < count && !active; ++i)
        active = vehicle.getDriveTorque(i) != 0 || dyn.getWheelRotationSpeed(i) != 0;
    if (!active)
        return;

    Chassis chassis;
    // All wheel offsets are relative to the centre of mass, so this frame, not the actor's own
    // pose, carries them into the world.
    chassis.centre = ToBullet(actor->getGlobalPose()) * ToBullet(actor->getCMassLocalPose());
    chassis.linear = ToBullet(actor->getLinearVelocity());
    chassis.angular = ToBullet(actor->getAngularVelocity());
    const PxReal mass = actor->getMass();
    chassis.inverseMass = mass > 0 ? 1 / mass : 0;
    const btVector3 inertia = ToBullet(actor->getMassSpaceInertiaTensor());
    const btMatrix3x3 rotation(chassis.centre.getRotation());
    // An axis without inertia gets an inverse of zero, which means no rotation about it rather
    // than a division by zero.
    const btVector3 inverse(inertia.x() > 0 ? 1 / inertia.x() : 0, inertia.y() > 0 ? 1 / inertia.y() : 0,
                            inertia.z() > 0 ? 1 / inertia.z() : 0);
    // R * D * R^T brings the diagonal inverse inertia from mass space to the world. scaled()
    // multiplies the columns, which gives R * D.
    chassis.inverseInertia = rotation.scaled(inverse) * rotation.transpose();
    // Just the strength of gravity is used; the springs push along the suspension's travel, not
    // against the gravity vector.
    const btScalar g = ToBullet(gravity).length();

    // Suspension, once per update from the rays.
    btScalar loads[kPxVehicleMaxWheels] = {};
    for (PxU32 i = 0; i < count; ++i)
    {
        // The caller may pass fewer results than wheels; wheels beyond the count are simulated all
        // the same, without a report.
        PxWheelQueryResult* result = i < resultCount ? &results[i] : nullptr;
        PxVehicleWheelsDynData::Wheel& state = dyn.m_Wheels[i];
        const PxVehicleSuspensionData& suspension = sim.getSuspensionData(i);
        const PxVehicleWheelData& wheel = sim.getWheelData(i);
        if (result != nullptr)
        {
            *result = PxWheelQueryResult();
            result->suspLineStart = state.rayStart;
            result->suspLineDir = state.rayDir;
            result->suspLineLength = state.rayLength;
            result->steerAngle = vehicle.getSteerAngle(i);
        }
        // Jounce is measured from the rest position, positive when compressed. A wheel in the air
        // hangs at full droop.
        btScalar jounce = -suspension.mMaxDroop;
        // The ray starts at the wheel centre's fully compressed position, so distance minus radius
        // is how far the wheel has dropped from there. The range check matters if the suspension
        // or wheel data changed after the ray was cast.
        const bool grounded = !sim.getIsWheelDisabled(i) && state.hasHit &&
                              state.hit.distance - wheel.mRadius <= suspension.mMaxCompression + suspension.mMaxDroop;
        if (grounded)
        {
            // With compression 0.3, droop 0.1 and radius 0.5, a hit at 0.7 gives a drop of 0.2 and
            // a jounce of 0.1; a hit at 0.9 gives -0.1, full droop. A hit nearer than the radius
            // is held at full compression.
            jounce = std::min<btScalar>(suspension.mMaxCompression - (state.hit.distance - wheel.mRadius),
                                        suspension.mMaxCompression);
            // On the first update after landing there is no earlier jounce to compare with, so the
            // damper stays out of it instead of reacting to a false jump.
            const btScalar speed = state.hadJounce && dt > 0 ? (jounce - state.jounce) / dt : 0;
            // At jounce 0 and no motion the spring carries exactly its sprung mass. The floor at
            // zero keeps a stretched or fast extending spring from pulling the chassis to the
            // ground.
            const btScalar force = std::max<btScalar>(
                0, suspension.mSprungMass * g + suspension.mSpringStrength * jounce + suspension.mSpringDamperRate * speed);
            loads[i] = force;
            // The travel direction points down, so its negative is the way the spring pushes.
            const btVector3 up = -(chassis.centre.getBasis() * ToBullet(sim.getSuspTravelDirection(i)));
            chassis.Push(up * force * dt, chassis.centre * ToBullet(sim.getSuspForceAppPointOffset(i)));
            state.jounce = jounce;
            state.hadJounce = true;
        }
        else
            state.hadJounce = false;
        if (result != nullptr)
        {
            result->isInAir = !grounded;
            result->suspJounce = jounce;
            result->suspSpringForce = loads[i];
            if (grounded)
            {
                result->tireContactActor = state.hit.actor;
                result->tireContactShape = state.hit.shape;
                result->tireContactPoint = state.hit.position;
                result->tireContactNormal = state.hit.normal;
                result->tireSurfaceType = 0;
                result->tireFriction = pairs.getTypePairFriction(0, sim.getTireData(i).mType);
            }
        }
    }

    // Tires and wheels, in sub-steps.
    const btVector3 forwardAxis = chassis.centre.getBasis() * btVector3(0, 0, 1);
    // Read after the suspension impulses, so it already includes them.
    const btScalar forwardSpeed = chassis.linear.dot(forwardAxis);
    // Slow vehicles can take more and shorter steps, where slip reacts most sharply to wheel
    // speed. With threshold 5, 3 steps below and 1 above, a speed of 2 gives 3 steps of dt / 3.
    // The lower bound of 1 protects the division by steps.
    const PxU32 steps = std::max<PxU32>(
        1, std::fabs(forwardSpeed) < sim.getSubStepThresholdSpeed() ? sim.getSubStepsBelow() : sim.getSubStepsAbove());
    const btScalar h = dt / (btScalar)steps;
    const PxVehicleComputeTireForce tireForce = dyn.getTireForceShaderFunction();
    const btScalar minLong = sim.getMinLongSlipDenominator();
    for (PxU32 step = 0; step < steps; ++step)
        for (PxU32 i = 0; i < count; ++i)
        {
            if (sim.getIsWheelDisabled(i))
                continue;
            PxVehicleWheelsDynData::Wheel& state = dyn.m_Wheels[i];
            const PxVehicleWheelData& wheel = sim.getWheelData(i);
            // Keeps the divisions by the moment of inertia finite for a wheel that has none.
            const btScalar moi = std::max<btScalar>(wheel.mMOI, 1e-6f);
            btScalar torque = vehicle.getDriveTorque(i) - wheel.mDampingRate * state.speed;
            // Loads stay fixed through the sub-steps. A wheel without load gets no tire force, yet
            // drive, damping and brake still change its spin below.
            if (loads[i] > 0)
            {
                const btVector3 normal = ToBullet(state.hit.normal);
                const btQuaternion steer(btVector3(0, 1, 0), vehicle.getSteerAngle(i));
                btVector3 longDir = chassis.centre.getBasis() * (btMatrix3x3(steer) * btVector3(0, 0, 1));
                // The heading is laid into the contact plane so that tire forces run along the
                // ground. If the wheel points along the normal nothing remains to normalise, and
                // the wheel sits out this sub-step.
                longDir -= normal * longDir.dot(normal);
                if (longDir.length2() < 1e-12f)
                    continue;
                longDir.normalize();
                // For a normal of +Y and a heading of +Z this gives +X.
                const btVector3 latDir = normal.cross(longDir);
                const btVector3 point = chassis.centre * ToBullet(sim.getTireForceAppPointOffset(i));
                // Taken from the chassis as changed by the wheels before it, so the order of
                // wheels affects the result slightly.
                const btVector3 velocity = chassis.VelocityAt(ToBullet(state.hit.position));
                const btScalar vLong = velocity.dot(longDir), vLat = velocity.dot(latDir);
                // Surface speed against ground speed, relative to the latter. A wheel of radius
                // 0.5 turning at 21 rad/s over ground passing at 10 has (10.5 - 10) / 10 = 0.05.
                // The minimum denominator keeps this from blowing up near standstill.
                const btScalar longSlip = (state.speed * wheel.mRadius - vLong) / std::max(std::fabs(vLong), minLong);
                // The angle between heading and real motion: sideways 1 at forward 10 is about 0.1
                // rad, and at forward 0 the floor of 1 limits it to about 0.785.
                const btScalar latSlip = std::atan2(vLat, std::max(std::fabs(vLong), kMinLatSlipDenominator));
                // The shader fills these by reference; without a shader they remain zero and the
                // tire has no grip.
                PxReal wheelTorque = 0, longForce = 0, latForce = 0, align = 0;
                if (tireForce != nullptr)
                {
                    // The load the spring bears at rest; the shader gets the present load as a
                    // ratio to it, 1 when the vehicle stands still and level.
                    const PxReal restLoad = sim.getSuspensionData(i).mSprungMass * g;
                    tireForce(state.shaderData, pairs.getTypePairFriction(0, sim.getTireData(i).mType), longSlip,
                              latSlip, 0, state.speed, wheel.mRadius, wheel.mRadius > 0 ? 1 / wheel.mRadius : 0,
                              restLoad, restLoad > 0 ? loads[i] / restLoad : 0, loads[i], g, g > 0 ? 1 / g : 0,
                              wheelTorque, longForce, latForce, align);
                }
                torque += wheelTorque;
                // A force for one sub-step, hence times h. The wheel's share of the reaction is
                // the torque the shader returned.
                chassis.Push((longDir * longForce + latDir * latForce) * h, point);
                // The report shows the last sub-step's directions and slips.
                if (step + 1 == steps && i < resultCount)
                {
                    results[i].tireLongitudinalDir = FromBullet(longDir);
                    results[i].tireLateralDir = FromBullet(latDir);
                    results[i].longitudinalSlip = longSlip;
                    results[i].lateralSlip = latSlip;
                }
            }
            btScalar speed = state.speed + torque * h / moi;
            // The brake stops the wheel, never turns it back.
            const btScalar brake = std::max<btScalar>(vehicle.getBrakeTorque(i), 0) * h / moi;
            // The brake can remove at most its own speed change: with brake 1 rad/s, a speed of
            // 0.6 becomes 0, 5 becomes 4 and -5 becomes -4.
            speed = std::fabs(speed) <= brake ? 0 : speed - (speed > 0 ? brake : -brake);
            state.speed = speed;
            // Wrapped to within one turn, keeping the sign, so the angle doesn't lose precision as
            // the wheel rolls on.
            state.angle = std::fmod(state.angle + speed * h, 2 * SIMD_PI);
        }

    // Velocities alone go back to the actor; its pose is not touched here.
    actor->setLinearVelocity(FromBullet(chassis.linear));
    actor->setAngularVelocity(FromBullet(chassis.angular));
    for (PxU32 i = 0; i < count && i < resultCount; ++i)
    {
        const btVector3 travel = ToBullet(sim.getSuspTravelDirection(i));
        // A compressed wheel moves up against the travel, one in the air down by its droop.
        const btVector3 centre = ToBullet(sim.getWheelCentreOffset(i)) - travel * results[i].suspJounce;
        // The roll about the axle (X) is applied first and the steering about Y after it; the
        // other way round the steered wheel would wobble about a fixed axle.
        const btQuaternion turn = btQuaternion(btVector3(0, 1, 0), vehicle.getSteerAngle(i)) *
                                  btQuaternion(btVector3(1, 0, 0), dyn.getWheelRotationAngle(i));
        // The leading centre-of-mass pose turns the wheel's pose into one relative to the actor.
        results[i].localPose = FromBullet(ToBullet(actor->getCMassLocalPose()) * btTransform(turn, centre));
    }
}
} // namespace vehicles

// Null without a result buffer, since execute() writes to it unchecked. The description is copied,
// the buffer is not; the caller ends the query with release().
PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc)
{
    if (desc.userRaycastResultBuffer == nullptr)
        return nullptr;
    return new vehicles::BatchQueryImpl(scene, desc);
}

// Null for more wheels than kPxVehicleMaxWheels, the size of the load array in the update. The
// caller gives the object back with free(), which deletes it.
PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    if (nbWheels > kPxVehicleMaxWheels)
        return nullptr;
    PxVehicleWheelsSimData* data = new PxVehicleWheelsSimData();
    data->m_Count = nbWheels;
    return data;
}

void PxVehicleWheelsSimData::free()
{
    delete this;
}

PxVehicleWheelsSimData& PxVehicleWheelsSimData::operator=(const PxVehicleWheelsSimData& other)
{
    // The target keeps its own wheel count. A vehicle of 4 wheels given data for 6 takes the first
    // 4; given data for 2, it replaces those and leaves the others as they are.
    const PxU32 count = m_Count;
    std::copy(other.m_Wheels, other.m_Wheels + std::min(count, other.m_Count), m_Wheels);
    m_ThresholdSpeed = other.m_ThresholdSpeed;
    m_StepsBelow = other.m_StepsBelow;
    m_StepsAbove = other.m_StepsAbove;
    m_MinLongSlipDenominator = other.m_MinLongSlipDenominator;
    m_LoadFilter = other.m_LoadFilter;
    return *this;
}

// Copies one wheel's data, not the vehicle-wide sub-step and slip settings. An index out of range
// on either side changes nothing.
void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 trgWheel)
{
    if (srcWheel < src.m_Count && trgWheel < m_Count)
        m_Wheels[trgWheel] = src.m_Wheels[srcWheel];
}

void PxVehicleWheelsDynData::setToRestState()
{
    for (Wheel& wheel : m_Wheels)
    {
        // The tire shader's data pointer is configuration, not motion, so it survives the reset;
        // the hit, the jounce and the spin do not.
        const void* data = wheel.shaderData;
        wheel = Wheel();
        wheel.shaderData = data;
    }
}

PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    if (nbWheels > kPxVehicleMaxWheels)
        return nullptr;
    PxVehicleNoDrive* vehicle = new PxVehicleNoDrive();
    vehicle->mWheelsSimData.m_Count = nbWheels;
    return vehicle;
}

void PxVehicleNoDrive::free()
{
    delete this;
}

// Copies the wheel data, so the caller may free its own afterwards. The actor is kept as a plain
// pointer and must outlive its use by the vehicle.
void PxVehicleNoDrive::setup(PxPhysics*, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheelsData)
{
    m_Actor = actor;
    mWheelsSimData = wheelsData;
}

// Clears the controls and the wheels' motion; the actor's velocities are left alone.
void PxVehicleNoDrive::setToRestState()
{
    for (Controls& controls : m_Controls)
        controls = Controls();
    mWheelsDynData.setToRestState();
}

// Makes a table of at least one tire and one surface type, each pair starting at friction 1. The
// caller ends it with release(), which frees the values as well.
PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 maxTireTypes,
                                                                                                  PxU32 maxSurfaceTypes)
{
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = new PxVehicleDrivableSurfaceToTireFrictionPairs();
    pairs->m_Tires = std::max<PxU32>(maxTireTypes, 1);
    pairs->m_Surfaces = std::max<PxU32>(maxSurfaceTypes, 1);
    pairs->m_Values = new PxReal[pairs->m_Tires * pairs->m_Surfaces];
    std::fill(pairs->m_Values, pairs->m_Values + pairs->m_Tires * pairs->m_Surfaces, 1.0f);
    return pairs;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete[] m_Values;
    delete this;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value)
{
    // One row per surface: with 3 tire types, surface 1 and tire 2 are at 1 * 3 + 2 = 5. Pairs
    // outside the table are ignored.
    if (surfaceType < m_Surfaces && tireType < m_Tires)
        m_Values[surfaceType * m_Tires + tireType] = value;
}

PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    if (surfaceType < m_Surfaces && tireType < m_Tires)
        return m_Values[surfaceType * m_Tires + tireType];
    // An unknown pair reads as 1, the same as one that was never set.
    return 1.0f;
}

// Shares the mass among the wheels so that the shares add up to it and balance about the centre of
// mass. Falls back in steps when the positions don't allow a full solution: wheels in a plane,
// wheels on a line, then equal shares.
void PxVehicleComputeSprungMasses(PxU32 count, const PxVec3* wheelPositions, const PxVec3& centreOfMass,
                                  PxReal totalMass, PxU32 gravityAxis, PxReal* sprungMasses)
{
    if (count == 0)
        return;
    // Coordinates across gravity, relative to the centre of mass.
    const int a = gravityAxis == 0 ? 1 : 0;
    // Together with a, the two axes other than gravity's: for gravity on Y they are X and Z.
    const int b = gravityAxis == 2 ? 1 : 2;
    std::vector<double> u(count), v(count);
    for (PxU32 i = 0; i < count; ++i)
    {
        const btVector3 p = ToBullet(wheelPositions[i]) - ToBullet(centreOfMass);
        u[i] = p[a];
        v[i] = p[b];
    }
    // The smallest masses m with sum m = M, sum m u = 0, sum m v = 0: m = A^T (A A^T)^-1 (M, 0, 0).
    double g[3][3] = {};
    // Builds A A^T, where each wheel adds the column (1, u, v). Wheels at (±1, ±2) give the
    // diagonal 4, 4, 16 and zeros elsewhere, hence a quarter of the mass each.
    for (PxU32 i = 0; i < count; ++i)
    {
        const double row[3] = {1, u[i], v[i]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                g[r][c] += row[r] * row[c];
    }
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    const double scale = std::max(1.0, g[1][1] + g[2][2]);
    // The determinant vanishes when the wheels lie on one line, as two wheels always do. The limit
    // grows with the layout's size, so large vehicles are judged like small ones.
    if (std::fabs(det) > 1e-9 * scale * scale)
    {
        // First column of the inverse, times M.
        const double c0 = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det;
        const double c1 = -(g[1][0] * g[2][2] - g[1][2] * g[2][0]) / det;
        const double c2 = (g[1][0] * g[2][1] - g[1][1] * g[2][0]) / det;
        for (PxU32 i = 0; i < count; ++i)
            sprungMasses[i] = (PxReal)(totalMass * (c0 + c1 * u[i] + c2 * v[i]));
        return;
    }
    // A line: the same along its direction alone.
    double du = 0, dv = 0;
    // The wheel furthest from the centre of mass gives the line's direction.
    for (PxU32 i = 0; i < count; ++i)
        if (u[i] * u[i] + v[i] * v[i] > du * du + dv * dv)
        {
            du = u[i];
            dv = v[i];
        }
    const double length = std::sqrt(du * du + dv * dv);
    std::vector<double> s(count, 0.0);
    double n = 0, sum = 0, sum2 = 0;
    if (length > 1e-9)
        for (PxU32 i = 0; i < count; ++i)
            s[i] = (u[i] * du + v[i] * dv) / length;
    // The same least solution with two unknowns. For s of -1 and 3, n = 2, sum = 2 and sum2 = 10,
    // so d2 = 16 and the shares are 0.75 and 0.25 of the mass; the nearer wheel bears more.
    for (PxU32 i = 0; i < count; ++i)
    {
        n += 1;
        sum += s[i];
        sum2 += s[i] * s[i];
    }
    const double d2 = n * sum2 - sum * sum;
    if (d2 > 1e-12)
    {
        const double c0 = sum2 / d2, c1 = -sum / d2;
        for (PxU32 i = 0; i < count; ++i)
            sprungMasses[i] = (PxReal)(totalMass * (c0 + c1 * s[i]));
        return;
    }
    // Reached when the wheels don't differ along the line, as with a single wheel, which then
    // carries everything.
    for (PxU32 i = 0; i < count; ++i)
        sprungMasses[i] = totalMass / (PxReal)count;
}

// Casts one ray per enabled wheel and stores the hits in the wheels for PxVehicleUpdates.
// sceneQueryResults must be the buffer the batch was made with, and the batch must be empty on
// entry, because result k is taken to belong to the k-th ray queued here. Vehicles that are
// skipped keep their earlier hits.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults,
                                 const bool* vehiclesToRaycast)
{
    if (batchQuery == nullptr)
        return;
    // Remembers which wheel each queued ray belongs to.
    struct Slot
    {
        PxVehicleWheels* vehicle;
        PxU32 wheel;
    };
    std::vector<Slot> slots;
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels* vehicle = vehicles[v];
        if (vehicle == nullptr || (vehiclesToRaycast != nullptr && !vehiclesToRaycast[v]))
            continue;
        PxRigidDynamic* actor = vehicle->getRigidDynamicActor();
        if (actor == nullptr)
            continue;
        const btTransform centre = ToBullet(actor->getGlobalPose()) * ToBullet(actor->getCMassLocalPose());
        const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
        for (PxU32 i = 0; i < sim.getNbWheels(); ++i)
        {
            PxVehicleWheelsDynData::Wheel& state = vehicle->mWheelsDynData.m_Wheels[i];
            // Cleared before the disabled check, so a wheel switched off doesn't go on using an
            // old hit.
            state.hasHit = false;
            if (sim.getIsWheelDisabled(i))
                continue;
            if (slots.size() >= nbSceneQueryResults)
            {
                KitReportError(PxErrorCode::eINVALID_PARAMETER,
                               "PxVehicleSuspensionRaycasts: fewer results than wheels", __FILE__, __LINE__);
                break;
            }
            const PxVehicleSuspensionData& suspension = sim.getSuspensionData(i);
            const btVector3 travel = centre.getBasis() * ToBullet(sim.getSuspTravelDirection(i)).normalized();
            // The start is the wheel centre at full compression, so ground that pushes the wheel
            // all the way up is still ahead of the ray.
            const btVector3 start =
                centre * (ToBullet(sim.getWheelCentreOffset(i)) -
                          ToBullet(sim.getSuspTravelDirection(i)).normalized() * suspension.mMaxCompression);
            state.rayStart = FromBullet(start);
            state.rayDir = FromBullet(travel);
            // Reaches the bottom of the tire at full droop: 0.3 + 0.1 + 0.5 = 0.9 in the example
            // of the update.
            state.rayLength = suspension.mMaxCompression + suspension.mMaxDroop + sim.getWheelData(i).mRadius;
            batchQuery->raycast(state.rayStart, state.rayDir, state.rayLength,
                                PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE,
                                PxQueryFilterData(sim.getSceneQueryFilterData(i),
                                                  PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC),
                                nullptr);
            slots.push_back({vehicle, i});
        }
    }
    batchQuery->execute();
    for (size_t k = 0; k < slots.size(); ++k)
    {
        PxVehicleWheelsDynData::Wheel& state = slots[k].vehicle->mWheelsDynData.m_Wheels[slots[k].wheel];
        state.hasHit = sceneQueryResults[k].hasBlock;
        // Copied into the wheel, so the result buffer may be reused before the update runs.
        if (state.hasHit)
            state.hit = sceneQueryResults[k].block;
    }
}

// Updates the vehicles one after another, skipping null entries. Results are optional; where
// given, there must be one entry per vehicle, at the same index.
void PxVehicleUpdates(PxReal timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults, void*)
{
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        if (vehicles[v] == nullptr)
            continue;
        PxWheelQueryResult* results = vehicleWheelQueryResults != nullptr ? vehicleWheelQueryResults[v].wheelQueryResults : nullptr;
        const PxU32 count = vehicleWheelQueryResults != nullptr ? vehicleWheelQueryResults[v].nbWheelQueryResults : 0;
        // The cast is unchecked, so every vehicle passed in must be a PxVehicleNoDrive.
        vehicles::UpdateVehicle(timestep, gravity, frictionPairs, *static_cast<PxVehicleNoDrive*>(vehicles[v]),
                                results, count);
    }
}
} // namespace physx
