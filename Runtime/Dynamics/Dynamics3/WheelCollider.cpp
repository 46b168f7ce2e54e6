/*
 * Ties a wheel component to one slot of a PhysX no-drive vehicle that belongs to the Rigidbody it
 * hangs under. Create finds the body, then either takes over a disabled slot or rebuilds the
 * vehicle one slot larger; Cleanup disables the slot and frees the vehicle once no wheel is
 * enabled. The slot index and attached body are the state that the rest depends on, and
 * IsInitialized guards access to the slot. Setters store a value, then rewrite the live slot and
 * wake the body, while motor, brake and steer values live only in the vehicle. During simulation
 * PhysX calls the tire function, which reads the collider's friction curves through a pointer, and
 * the poses and ground hits come from the body's per-slot query results.
 */
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitVehicles.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

using namespace physx;

namespace
{
const int kWheelValueFlags = 0x800;
// Also sizes the fixed arrays in UpdateVehicleSpringCMOffsetsAndMasses, so the limit checked when
// a vehicle grows and those arrays must stay in step.
const int kMaxWheelSlots = 20;
const float kWheelPi = 3.14159265f;

// A mirrored scale still gives a positive length, and the floor keeps zero out of the vehicle
// data: 0.5 at scale -2 gives 1.0, and 0.5 at scale 0 gives 0.00001. A NaN product also ends at
// the floor, because std::max keeps its first argument when the comparison fails.
float WheelScaledLength(float value, float scale)
{
    return std::max(1e-5f, std::fabs(value * scale));
}

// NaN never equals: a NaN always counts as a change.
template <class T> bool WheelValueDiffers(const T& a, const T& b)
{
    return !(a == b);
}

// Plain == on every field, so a curve holding a NaN counts as different even from itself.
bool SameWheelCurve(const WheelFrictionCurve& a, const WheelFrictionCurve& b)
{
    return a.m_ExtremumSlip == b.m_ExtremumSlip && a.m_ExtremumValue == b.m_ExtremumValue &&
           a.m_AsymptoteSlip == b.m_AsymptoteSlip && a.m_AsymptoteValue == b.m_AsymptoteValue &&
           a.m_Stiffness == b.m_Stiffness;
}

// The lookup may return null, which dynamic_cast passes through. A body without a game object, or
// on an inactive one, counts as no body, so the caller's climb through the parents goes past it.
Rigidbody* ActiveWheelBodyOn(const Orvex::GameObject& gameObject)
{
    Rigidbody* body = dynamic_cast<Rigidbody*>(gameObject.QueryComponentExactTypeImplementation(54));
    if (body == nullptr || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActive())
        return nullptr;
    return body;
}

// Friction for a slip of either sign; the caller puts the sign back. It rises from zero to the
// extremum, eases down to the asymptote and stays flat beyond it.
float WheelCurveValue(float slip, const WheelFrictionCurve& c)
{
    const float a = std::fabs(slip);
    // Being strictly below the extremum slip means the divisor is above zero, so an extremum slip
    // of 0 skips this branch instead of dividing by it.
    if (a < c.m_ExtremumSlip)
    {
        const float x = a / c.m_ExtremumSlip;
        // The cubic reaches 1 with zero slope at x = 1, so the peak joins the next piece smoothly.
        // With extremum slip 0.4 and value 1, a slip of 0.2 gives x = 0.5 and 0.5 + 0.25 - 0.125 =
        // 0.625.
        return (x + x * x - x * x * x) * c.m_ExtremumValue;
    }
    if (a < c.m_AsymptoteSlip)
    {
        const float x = (a - c.m_ExtremumSlip) / (c.m_AsymptoteSlip - c.m_ExtremumSlip);
        // Smoothstep between the two values, flat at both ends. From (0.4, 1) to (0.8, 0.5), a
        // slip of 0.6 gives x = 0.5, a blend of 0.5 and so 0.75.
        return c.m_ExtremumValue + (c.m_AsymptoteValue - c.m_ExtremumValue) * (3 * x * x - 2 * x * x * x);
    }
    return c.m_AsymptoteValue;
}

// Message receivers arrive as untyped Component pointers. The cast goes to Component first and
// then down to the wheel, so that the compiler can adjust the address if the base does not sit at
// offset zero.
void WheelLayerChanged(void* receiver, int, MessageData&)
{
    static_cast<WheelCollider*>(static_cast<Orvex::Component*>(receiver))->SetupLayer();
}

// Create gives up a slot that is still held before it looks for a new one, so no Cleanup is needed
// here.
void WheelForceRecreate(void* receiver, int, MessageData&)
{
    static_cast<WheelCollider*>(static_cast<Orvex::Component*>(receiver))->Create(nullptr);
}

// The int carried by the message is the change mask that TransformChanged tests; the registration
// must therefore keep declaring an int parameter.
void WheelTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<WheelCollider*>(static_cast<Orvex::Component*>(receiver))->TransformChanged(data.GetData<int>());
}
} // namespace

// A type other than these two leaves the curve as it was.
void WheelFrictionCurve::SetToDefault(int curveType)
{
    if (curveType == kForward)
        *this = {0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    else if (curveType == kSideways)
        *this = {0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
}

template <class TransferFunction> void WheelFrictionCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip", kWheelValueFlags);
    transfer.Transfer(m_ExtremumValue, "m_ExtremumValue", kWheelValueFlags);
    transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip", kWheelValueFlags);
    transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue", kWheelValueFlags);
    transfer.Transfer(m_Stiffness, "m_Stiffness", kWheelValueFlags);
}

// A target of 0.5 rests the wheel in the middle of its travel, with as much room to compress as to
// droop.
void SetToDefault(JointSpring& spring)
{
    spring.spring = 35000;
    spring.damper = 4500;
    spring.targetPosition = 0.5f;
}

// Called by PhysX for each wheel; the unnamed parameters are ignored. The shader data must point
// at two curves lying next to each other, forward then sideways. The slots are given the address
// of m_ForwardFriction, so m_SidewaysFriction has to stay directly behind it in the class.
void VehicleComputeTireForce(const void* shaderData, float, float longSlip, float latSlip, float, float,
                             float wheelRadius, float, float, float, float tireLoad, float, float, float& wheelTorque,
                             float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment)
{
    const WheelFrictionCurve& forward = static_cast<const WheelFrictionCurve*>(shaderData)[0];
    const WheelFrictionCurve& sideways = static_cast<const WheelFrictionCurve*>(shaderData)[1];
    float longValue = (longSlip >= 0 ? 1.0f : -1.0f) * WheelCurveValue(longSlip, forward);
    // The lateral force opposes the lateral slip, hence the minus; the longitudinal force above
    // takes the sign of its slip.
    float latValue = -(latSlip >= 0 ? 1.0f : -1.0f) * WheelCurveValue(latSlip, sideways);
    const float a = longValue / forward.m_ExtremumValue, b = latValue / sideways.m_ExtremumValue;
    // Each direction is measured against its own peak, and together they must stay inside the unit
    // circle, so that a wheel cannot brake and corner at full grip at once. With both at their
    // peak, q is 2 and each value is scaled by about 0.707.
    const float q = a * a + b * b;
    if (q > 1)
    {
        const float scale = 1 / std::sqrt(q);
        longValue *= scale;
        latValue *= scale;
    }
    // Stiffness comes in after the combined limit, so it scales the resulting force and does not
    // change how grip is shared between the two directions.
    tireLongForceMag = longValue * tireLoad * forward.m_Stiffness;
    tireLatForceMag = latValue * tireLoad * sideways.m_Stiffness;
    // The ground's reaction on the wheel: the tire force times its lever arm, turning against the
    // force that pushes the vehicle.
    wheelTorque = wheelRadius * -tireLongForceMag;
    tireAlignMoment = 0;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(WheelCollider, "WheelCollider", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(WheelCollider)

WheelCollider::WheelCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Center(0, 0, 0)
    , m_Radius(0.5f)
    , m_SuspensionDistance(0.3f)
    , m_ForceAppPointDistance(0)
    , m_Mass(20)
    , m_WheelDampingRate(0.25f)
    , m_AttachedRigidbody(nullptr)
    , m_WheelIndex(-1)
{
    ::SetToDefault(m_SuspensionSpring);
    m_ForwardFriction.SetToDefault(WheelFrictionCurve::kForward);
    m_SidewaysFriction.SetToDefault(WheelFrictionCurve::kSideways);
}

// Field order here is the stored order, so reading and writing stay matched as long as both go
// through this one template.
template <class TransferFunction> void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Calls the component's transfer directly instead of going through Super, which is why
    // m_Enabled is transferred by hand near the end.
    Orvex::Component::Transfer(transfer);
    // A remap pass is concerned with object references, and the fields below are plain numbers,
    // vectors, curves and a flag, so there is nothing more for it to visit.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Center, "m_Center", 0x200000);
    transfer.Transfer(m_Radius, "m_Radius", kWheelValueFlags);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring");
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kWheelValueFlags);
    transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance", kWheelValueFlags);
    transfer.Transfer(m_Mass, "m_Mass", kWheelValueFlags);
    transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate", kWheelValueFlags);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    // The bool before this may leave the stream at an uneven offset; aligning restores it for
    // whatever is transferred next.
    transfer.Align();
}

void WheelCollider::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kLayerChanged, WheelLayerChanged,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kForceRecreateCollider, WheelForceRecreate,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, WheelTransformChanged,
                                              kMessageParameterInt);
}

// ---------------------------------------------------------------------------------------------
// Sizes

float WheelCollider::GetGlobalRadius() const
{
    // Only the y component of the world scale counts, for the radius as well as for the suspension
    // lengths, so widening the object along x or z leaves the wheel round and its size unchanged.
    return WheelScaledLength(m_Radius, GetTransform().GetWorldScaleLossy().y);
}

float WheelCollider::GetGlobalSuspensionDistance() const
{
    return WheelScaledLength(m_SuspensionDistance, GetTransform().GetWorldScaleLossy().y);
}

float WheelCollider::GetGlobalForceAppPointDistance() const
{
    return WheelScaledLength(m_ForceAppPointDistance, GetTransform().GetWorldScaleLossy().y);
}

Vector3f WheelCollider::GetGlobalCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

// ---------------------------------------------------------------------------------------------
// The vehicle

PxVehicleNoDrive* WheelCollider::GetVehicleNoDrive() const
{
    return m_AttachedRigidbody != nullptr ? m_AttachedRigidbody->GetVehicle() : nullptr;
}

// The gate for touching the slot: index, body, actor and vehicle must all be there. A failed
// Create can leave a body attached while the index is still -1, so checking the body alone is not
// enough.
bool WheelCollider::IsInitialized() const
{
    return m_WheelIndex != -1 && m_AttachedRigidbody != nullptr && m_AttachedRigidbody->GetActor() != nullptr &&
           m_AttachedRigidbody->GetVehicle() != nullptr;
}

bool WheelCollider::HasActorRigidBody() const
{
    return m_AttachedRigidbody != nullptr && m_AttachedRigidbody->GetActor() != nullptr;
}

// Returns -1 when the wheel is inactive or could not be created, so callers must check before
// using the result as an index.
int WheelCollider::CreateWheelIfNeeded()
{
    CreatePhysXObjIfNeeded();
    return m_WheelIndex;
}

void WheelCollider::CreatePhysXObjIfNeeded()
{
    if (m_WheelIndex == -1 && IsActiveAndEnabled())
        Create(nullptr);
}

void WheelCollider::WakeUp() const
{
    // PhysX allows wakeUp only on an actor that is in a scene, so a body with its actor outside
    // one is skipped.
    if (HasActorRigidBody() && m_AttachedRigidbody->GetActor()->getScene() != nullptr)
        m_AttachedRigidbody->GetActor()->wakeUp();
}

// The order matters: release the old slot, find the body, make sure it has an actor, then take a
// slot. A disabled slot left by another wheel is preferred, because rebuilding the vehicle means
// copying every wheel.
void WheelCollider::Create(const Rigidbody* ignore)
{
    // Taking a second slot without this would leave the first one enabled and still pointing at
    // this collider.
    if (m_WheelIndex != -1)
        Cleanup();
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body == nullptr)
    {
        ErrorStringObject("WheelCollider requires an attached Rigidbody to function.", this);
        return;
    }
    // Mass and centre of mass are read from the actor while the slot is filled in, so the actor
    // has to exist first.
    body->Create(true);
    m_AttachedRigidbody = body;
    if (body->GetActor() == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?",
                          this);
        return;
    }
    if (PxVehicleNoDrive* vehicle = body->GetVehicle())
        for (PxU32 i = 0; i < vehicle->getNbWheels(); ++i)
            if (vehicle->mWheelsSimData.getIsWheelDisabled(i))
            {
                AddWheelToExistingVehicle(*body, *vehicle, (int)i);
                return;
            }
    AddWheelToRecreatedVehicle(*body);
}

// A vehicle's wheel count is fixed at allocation, so a larger one is built, the existing n wheels
// are carried over by slot number, and this wheel becomes slot n. Slot numbers must not shift,
// since the other colliders keep theirs in m_WheelIndex. Without an old vehicle n is 0 and the
// copy loops do nothing.
void WheelCollider::AddWheelToRecreatedVehicle(Rigidbody& body)
{
    PxVehicleNoDrive* old = body.GetVehicle();
    const PxU32 n = old != nullptr ? old->getNbWheels() : 0;
    // Checked before anything is allocated, so a refused wheel leaves the present vehicle working.
    if (n == kMaxWheelSlots)
    {
        ErrorStringObject("Could not create wheel collider.  Maximum number of wheels per actor is 20.", this);
        return;
    }
    const int oldIndex = body.GetVehicleIndex();
    PxVehicleNoDrive* vehicle = PxVehicleNoDrive::allocate(n + 1);
    PxVehicleWheelsSimData* sim = PxVehicleWheelsSimData::allocate(n + 1);
    // One result per slot, in slot order. The old results are copied so that the existing wheels
    // keep their last contact state until the next vehicle update.
    PxWheelQueryResult* results = new PxWheelQueryResult[n + 1];
    if (const PxWheelQueryResult* previous = body.GetWheelQueryResults())
        std::copy(previous, previous + n, results);
    body.SetWheelQueryResults(results);
    body.SetVehicle(vehicle);
    // Registered before the wheels are copied, because the index goes into each wheel's filter
    // data below and is read back from the body when the new slot is filled.
    const unsigned index = AddVehicle(vehicle, n + 1, results);
    body.SetVehicleIndex((int)index);

    // Longitudinal slip is divided by a speed; a minimum divisor keeps it from blowing up near
    // standstill.
    sim->setMinLongSlipDenominator(4.0f);
    if (old != nullptr)
        sim->setTireLoadFilterData(old->mWheelsSimData.getTireLoadFilterData());
    for (PxU32 i = 0; i < n; ++i)
    {
        sim->copy(old->mWheelsSimData, i, i);
        sim->setUserData(i, old->mWheelsSimData.getUserData(i));
        PxFilterData data = old->mWheelsSimData.getSceneQueryFilterData(i);
        // The upper half holds the vehicle index plus one and the lower half is kept. The copied
        // wheels still carry the old vehicle's index, so it is replaced: index 2 gives 3 << 16, or
        // 0x30000.
        data.word2 = (data.word2 & 0xFFFF) | ((index + 1) << 16);
        sim->setSceneQueryFilterData(i, data);
    }
    // The kit's vehicle takes its own copy of the data; the new slot is set up on it.
    vehicle->setup(GetDynamicsSDK(), body.GetActor(), *sim);
    sim->free();
    vehicle->setToRestState();
    AddWheelToExistingVehicle(body, *vehicle, (int)n);
    for (PxU32 i = 0; i < n; ++i)
    {
        // Has to follow setToRestState, which clears the wheel motion. The existing wheels go on
        // spinning at the same speed and angle instead of stopping when a wheel is added.
        vehicle->mWheelsDynData.setWheelRotationSpeed(i, old->mWheelsDynData.getWheelRotationSpeed(i));
        vehicle->mWheelsDynData.setWheelRotationAngle(i, old->mWheelsDynData.getWheelRotationAngle(i));
        vehicle->mWheelsDynData.setTireForceShaderData(i, old->mWheelsDynData.getTireForceShaderData(i));
    }
    vehicle->mWheelsDynData.setTireForceShaderData(n, &m_ForwardFriction);
    // Set once per vehicle and shared by its slots, so a wheel that later reuses a disabled slot
    // supplies only its own curve pointer.
    vehicle->mWheelsDynData.setTireForceShaderFunction(VehicleComputeTireForce);
    if (old != nullptr)
    {
        // The old vehicle goes last, since both copy loops read from it.
        RemoveVehicle(old, (unsigned)oldIndex);
        old->free();
    }
}

// Works out where the wheel sits relative to the body's centre of mass, the frame in which PhysX
// expects these offsets. Here t is the spring's target position, d the suspension distance, f the
// force point distance and r the radius. The body must have an actor.
void WheelCollider::ComputeWheelCentreOfMassOffset(const Rigidbody& body, const PxVec3& direction, float t, float d,
                                                   float f, float r, PxVec3& centre, PxVec3& force) const
{
    // The wheel's frame in the body's, from local poses alone (scales left out).
    Quaternionf rotation = Quaternionf::identity();
    Vector3f position = Vector3f::zero;
    // With the body on this very object the frame stays the identity. Otherwise local poses are
    // gathered upwards until the next parent holds an active body: a wheel at (1, 0, 0) under an
    // axle at (0, 0, 2), both unrotated, ends at (1, 0, 2).
    if (ActiveWheelBodyOn(GetGameObject()) == nullptr)
        for (const Transform* transform = &GetTransform(); transform->GetParent() != nullptr;
             transform = transform->GetParent())
        {
            const Quaternionf local = transform->GetLocalRotation();
            position = RotateVectorByQuat(local, position) + transform->GetLocalPosition();
            rotation = local * rotation;
            const Transform* parent = transform->GetParent();
            if (parent->GetGameObjectPtr() != nullptr && ActiveWheelBodyOn(parent->GetGameObject()) != nullptr)
                break;
        }
    const Vector3f p = RotateVectorByQuat(rotation, m_Center) + position;
    const PxTransform massFrame = body.GetActor()->getCMassLocalPose();
    const Quaternionf inverse = Inverse(FromPxQuat(massFrame.q));
    const Vector3f inMassFrame = RotateVectorByQuat(inverse, p - FromPxVec(massFrame.p));
    const Vector3f dir = FromPxVec(direction);
    // Moves from the wheel's centre along the travel direction by the compression room. With t =
    // 0.5 and d = 0.3 that is 0.15.
    const Vector3f c = inMassFrame + dir * ((1 - t) * d);
    centre = ToPxVec(c);
    // The force point lies r - f further along the travel: with r = 0.5 and f = 0.1 it is 0.4 past
    // the centre, and a larger f brings it back up towards the centre.
    force = ToPxVec(c + dir * (r - f));
}

// Needs a live slot, as it indexes with m_WheelIndex and reads the attached body's actor.
// Suspension and tire forces share one application point.
void WheelCollider::UpdateSlotOffsets(PxVehicleNoDrive& vehicle) const
{
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    PxVec3 centre, force;
    ComputeWheelCentreOfMassOffset(*m_AttachedRigidbody, sim.getSuspTravelDirection(m_WheelIndex),
                                   GetGlobalSpringTargetPosition(), GetGlobalSuspensionDistance(),
                                   GetGlobalForceAppPointDistance(), GetGlobalRadius(), centre, force);
    sim.setWheelCentreOffset(m_WheelIndex, centre);
    sim.setSuspForceAppPointOffset(m_WheelIndex, force);
    sim.setTireForceAppPointOffset(m_WheelIndex, force);
}

// Writes every setting of one slot from this collider. The body must already hold this vehicle's
// index, which goes into the filter data. It serves both a fresh slot at the end of a rebuilt
// vehicle and a disabled one being reused.
void WheelCollider::AddWheelToExistingVehicle(Rigidbody& body, PxVehicleNoDrive& vehicle, int index)
{
    PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
    sim.enableWheel(index);
    sim.setSubStepCount(5.0f, 5, 1);
    const float r = GetGlobalRadius(), d = GetGlobalSuspensionDistance(), f = GetGlobalForceAppPointDistance();
    const float t = GetGlobalSpringTargetPosition();
    m_WheelIndex = index;

    PxVehicleSuspensionData suspension;
    suspension.mSpringStrength = m_SuspensionSpring.spring;
    suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    // Splits the travel around the rest position, the two parts adding up to d. For d = 0.3, t =
    // 0.25 leaves 0.225 to compress and 0.075 to droop.
    suspension.mMaxCompression = (1 - t) * d;
    suspension.mMaxDroop = t * d;
    // Provisional: the whole body mass stands here until the update at the end of this method
    // shares it among the wheels.
    suspension.mSprungMass = body.GetActor()->getMass();
    sim.setSuspensionData(index, suspension);

    PxVehicleWheelData wheel;
    wheel.mRadius = r;
    wheel.mWidth = 0.1f;
    wheel.mMass = std::max(1e-5f, m_Mass);
    // Moment of inertia of a solid cylinder about its axle, m * r * r / 2: mass 20 and radius 0.5
    // give 2.5. It has to be recomputed whenever mass or radius changes, as the setters do.
    wheel.mMOI = wheel.mMass * 0.5f * r * r;
    wheel.mDampingRate = m_WheelDampingRate;
    wheel.mMaxBrakeTorque = 1500;
    wheel.mMaxHandBrakeTorque = 0;
    wheel.mMaxSteer = 0;
    wheel.mToeAngle = 0;
    sim.setWheelData(index, wheel);
    sim.setTireData(index, PxVehicleTireData());

    sim.setSuspTravelDirection(index, PxVec3(0, -1, 0));
    PxVec3 centre, force;
    ComputeWheelCentreOfMassOffset(body, PxVec3(0, -1, 0), t, d, std::max(1e-5f, f), r, centre, force);
    sim.setWheelCentreOffset(index, centre);
    sim.setSuspForceAppPointOffset(index, force);
    sim.setTireForceAppPointOffset(index, force);

    // Must be set before the mass update below, which finds each slot's collider through the user
    // data and skips slots without one.
    sim.setUserData(index, this);
    // -1 tells PhysX that no shape on the actor represents this wheel, so there is none for it to
    // pose.
    sim.setWheelShapeMapping(index, -1);
    uint32_t word1 = 0, word3 = 0;
    SelfPointerToWords(this, word1, word3);
    sim.setSceneQueryFilterData(
        index, PxFilterData(GetGameObject().GetLayer(), word1, (uint32_t)(body.GetVehicleIndex() + 1) << 16, word3));

    UpdateVehicleSpringCMOffsetsAndMasses(&body, &vehicle, body.GetActor()->getMass());
    vehicle.mWheelsDynData.setTireForceShaderData(index, &m_ForwardFriction);
}

// How much mass a wheel carries depends on where all the others are, so a change to one wheel
// refreshes the whole vehicle. Offsets are rewritten first, then the mass is shared over the
// enabled slots that have an owner.
void WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody* body, PxVehicleNoDrive* vehicle, float totalMass)
{
    if (body == nullptr || vehicle == nullptr || body->GetActor() == nullptr)
        return;
    PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    PxU32 slots[kMaxWheelSlots];
    PxVec3 centres[kMaxWheelSlots];
    PxU32 k = 0;
    for (PxU32 i = 0; i < sim.getNbWheels(); ++i)
    {
        if (sim.getIsWheelDisabled(i))
            continue;
        const WheelCollider* owner = static_cast<const WheelCollider*>(sim.getUserData(i));
        if (owner == nullptr)
            continue;
        PxVec3 centre, force;
        owner->ComputeWheelCentreOfMassOffset(*body, sim.getSuspTravelDirection(i), owner->GetGlobalSpringTargetPosition(),
                                              owner->GetGlobalSuspensionDistance(),
                                              owner->GetGlobalForceAppPointDistance(), owner->GetGlobalRadius(), centre,
                                              force);
        sim.setWheelCentreOffset(i, centre);
        sim.setSuspForceAppPointOffset(i, force);
        sim.setTireForceAppPointOffset(i, force);
        // Slots in use may have gaps, while the PhysX helper wants a packed array; slots[] maps
        // each packed entry back to its slot.
        slots[k] = i;
        centres[k] = centre;
        ++k;
    }
    if (k == 0)
        return;
    PxReal masses[kMaxWheelSlots];
    // The offsets are already relative to the centre of mass, so that point is the origin; the 1
    // selects y as the gravity axis.
    PxVehicleComputeSprungMasses(k, centres, PxVec3(0, 0, 0), totalMass, 1, masses);
    // A negative share can come out when the centre of mass lies outside the wheels' footprint. An
    // even split replaces the whole result then: 1500 over four wheels gives 375 each.
    if (std::any_of(masses, masses + k, [](PxReal m) { return m < 0; }))
        std::fill(masses, masses + k, totalMass / (float)k);
    for (PxU32 j = 0; j < k; ++j)
    {
        PxVehicleSuspensionData suspension = sim.getSuspensionData(slots[j]);
        suspension.mSprungMass = std::max(1e-5f, masses[j]);
        sim.setSuspensionData(slots[j], suspension);
    }
}

// The slot is disabled and not removed, so the other wheels keep their indices and a later Create
// can reuse it. Calling it without a slot only resets the two fields.
void WheelCollider::Cleanup()
{
    if (m_WheelIndex != -1 && m_AttachedRigidbody != nullptr && m_AttachedRigidbody->GetVehicle() != nullptr)
    {
        PxVehicleNoDrive* vehicle = m_AttachedRigidbody->GetVehicle();
        vehicle->mWheelsSimData.setUserData(m_WheelIndex, nullptr);
        vehicle->mWheelsSimData.disableWheel(m_WheelIndex);
        bool anyEnabled = false;
        for (PxU32 i = 0; i < vehicle->getNbWheels(); ++i)
            anyEnabled |= !vehicle->mWheelsSimData.getIsWheelDisabled(i);
        // The last wheel takes the vehicle with it. Clearing the body's pointer afterwards makes
        // the next Create build a new vehicle instead of searching freed memory.
        if (!anyEnabled)
        {
            RemoveVehicle(vehicle, (unsigned)m_AttachedRigidbody->GetVehicleIndex());
            vehicle->free();
            m_AttachedRigidbody->SetVehicle(nullptr);
            m_AttachedRigidbody->SetVehicleIndex(-1);
        }
    }
    m_WheelIndex = -1;
    m_AttachedRigidbody = nullptr;
}

void WheelCollider::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

// The slot's user data and curve pointer lead into this object, so it is released before the base
// class tears anything down.
void WheelCollider::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

// Only the layer word is replaced; the words holding the collider pointer and the vehicle index
// stay as they are.
void WheelCollider::SetupLayer()
{
    if (!IsInitialized())
        return;
    PxVehicleWheelsSimData& sim = GetVehicleNoDrive()->mWheelsSimData;
    PxFilterData data = sim.getSceneQueryFilterData(m_WheelIndex);
    data.word0 = GetGameObject().GetLayer();
    sim.setSceneQueryFilterData(m_WheelIndex, data);
}

// Bit 0x20 is dealt with alone and only settles which body the wheel belongs to. Other changes
// move the slot's offsets and share the mass again, and bit 8 adds the sizes that depend on scale.
void WheelCollider::TransformChanged(int mask)
{
    if (mask & 0x20)
    {
        // Still under the same body, so the slot is kept; recreating it would lose the wheel's
        // spin and control values.
        if (FindNewAttachedRigidbody(nullptr) == m_AttachedRigidbody && m_AttachedRigidbody != nullptr)
            return;
        if (IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    if (m_WheelIndex == -1 || m_AttachedRigidbody == nullptr || !IsInitialized())
        return;
    PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    UpdateSlotOffsets(vehicle);
    UpdateVehicleSpringCMOffsetsAndMasses(m_AttachedRigidbody, &vehicle, m_AttachedRigidbody->GetActor()->getMass());
    if (mask & 8)
    {
        PxVehicleWheelsSimData& sim = vehicle.mWheelsSimData;
        const float r = GetGlobalRadius(), d = GetGlobalSuspensionDistance(), t = GetGlobalSpringTargetPosition();
        PxVehicleWheelData wheel = sim.getWheelData(m_WheelIndex);
        wheel.mRadius = r;
        wheel.mMOI = wheel.mMass * 0.5f * r * r;
        sim.setWheelData(m_WheelIndex, wheel);
        PxVehicleSuspensionData suspension = sim.getSuspensionData(m_WheelIndex);
        suspension.mMaxCompression = (1 - t) * d;
        suspension.mMaxDroop = t * d;
        sim.setSuspensionData(m_WheelIndex, suspension);
    }
    WakeUp();
}

// Pushes freshly loaded fields into a live slot by setting each to its own value, which works
// because the setters update the slot even when nothing changed. The friction curves need no push,
// since the slot points at the fields themselves.
void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (IsInitialized())
    {
        // Mask 3 has neither bit 0x20 nor bit 8, so this refreshes offsets and mass shares only;
        // sizes follow through the setters below.
        TransformChanged(3);
        SetRadius(m_Radius);
        SetSuspensionSpring(m_SuspensionSpring);
        SetSuspensionDistance(m_SuspensionDistance);
        SetForceAppPointDistance(m_ForceAppPointDistance);
        SetMass(m_Mass);
        SetWheelDampingRate(m_WheelDampingRate);
        WakeUp();
    }
    Super::AwakeFromLoad(mode);
}

// Writes the fields alone and leaves a live slot untouched; SmartReset is the variant that goes
// through the setters.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
    ::SetToDefault(m_SuspensionSpring);
    m_SuspensionDistance = 0.3f;
    m_ForceAppPointDistance = 0;
    m_Mass = 20;
    m_WheelDampingRate = 0.25f;
    m_ForwardFriction.SetToDefault(WheelFrictionCurve::kForward);
    m_SidewaysFriction.SetToDefault(WheelFrictionCurve::kSideways);
}

void WheelCollider::SmartReset()
{
    m_Center = Vector3f::zero;
    if (IsInitialized())
    {
        TransformChanged(3);
        WakeUp();
    }
    SetRadius(0.5f);
    JointSpring spring;
    ::SetToDefault(spring);
    SetSuspensionSpring(spring);
    SetSuspensionDistance(0.3f);
    SetForceAppPointDistance(0);
    SetMass(20);
    SetWheelDampingRate(0.25f);
    WheelFrictionCurve curve;
    curve.SetToDefault(WheelFrictionCurve::kForward);
    SetForwardFriction(curve);
    curve.SetToDefault(WheelFrictionCurve::kSideways);
    SetSidewaysFriction(curve);
}

// ---------------------------------------------------------------------------------------------
// Setters: stored when changed; a live slot follows either way.

void WheelCollider::PlaceForcePoints(PxVehicleWheelsSimData& sim) const
{
    const PxVec3 centre = sim.getWheelCentreOffset(m_WheelIndex);
    const PxVec3 travel = sim.getSuspTravelDirection(m_WheelIndex);
    const float along = GetGlobalRadius() - std::max(1e-5f, GetGlobalForceAppPointDistance());
    const PxVec3 force(centre.x + travel.x * along, centre.y + travel.y * along, centre.z + travel.z * along);
    sim.setSuspForceAppPointOffset(m_WheelIndex, force);
    sim.setTireForceAppPointOffset(m_WheelIndex, force);
}

// The wheel centre depends on travel and target position, so the offsets move together with the
// limits. Without withSpring, strength and damping keep what the slot already has.
void WheelCollider::ApplyTravel(bool withSpring)
{
    PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    UpdateSlotOffsets(vehicle);
    PxVehicleSuspensionData suspension = vehicle.mWheelsSimData.getSuspensionData(m_WheelIndex);
    const float d = GetGlobalSuspensionDistance(), t = GetGlobalSpringTargetPosition();
    suspension.mMaxCompression = (1 - t) * d;
    suspension.mMaxDroop = t * d;
    if (withSpring)
    {
        suspension.mSpringStrength = m_SuspensionSpring.spring;
        suspension.mSpringDamperRate = m_SuspensionSpring.damper;
    }
    vehicle.mWheelsSimData.setSuspensionData(m_WheelIndex, suspension);
    WakeUp();
}

void WheelCollider::SetCenter(const Vector3f& center)
{
    if (WheelValueDiffers(center.x, m_Center.x) || WheelValueDiffers(center.y, m_Center.y) || WheelValueDiffers(center.z, m_Center.z))
        m_Center = center;
    if (!IsInitialized())
        return;
    TransformChanged(3);
    WakeUp();
}

void WheelCollider::SetRadius(float radius)
{
    if (WheelValueDiffers(radius, m_Radius))
        m_Radius = radius;
    if (!IsInitialized())
        return;
    PxVehicleWheelsSimData& sim = GetVehicleNoDrive()->mWheelsSimData;
    const float r = GetGlobalRadius();
    // The new radius must be stored by now, as the force point is placed from GetGlobalRadius.
    PlaceForcePoints(sim);
    PxVehicleWheelData wheel = sim.getWheelData(m_WheelIndex);
    wheel.mRadius = r;
    wheel.mMOI = wheel.mMass * 0.5f * r * r;
    sim.setWheelData(m_WheelIndex, wheel);
    WakeUp();
}

void WheelCollider::SetSuspensionSpring(const JointSpring& spring)
{
    if (WheelValueDiffers(spring.spring, m_SuspensionSpring.spring) || WheelValueDiffers(spring.damper, m_SuspensionSpring.damper) ||
        WheelValueDiffers(spring.targetPosition, m_SuspensionSpring.targetPosition))
        m_SuspensionSpring = spring;
    if (IsInitialized())
        ApplyTravel(true);
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (WheelValueDiffers(distance, m_SuspensionDistance))
        m_SuspensionDistance = distance;
    if (IsInitialized())
        ApplyTravel(false);
}

void WheelCollider::SetForceAppPointDistance(float distance)
{
    if (WheelValueDiffers(distance, m_ForceAppPointDistance))
        m_ForceAppPointDistance = distance;
    if (!IsInitialized())
        return;
    PlaceForcePoints(GetVehicleNoDrive()->mWheelsSimData);
    WakeUp();
}

void WheelCollider::SetMass(float mass)
{
    // Keeps the stored mass above zero, so the moment of inertia derived from it does not vanish;
    // zero, negative and NaN input all become 0.00001.
    const float stored = std::max(1e-5f, mass);
    if (WheelValueDiffers(stored, m_Mass))
        m_Mass = stored;
    if (!IsInitialized())
        return;
    PxVehicleWheelsSimData& sim = GetVehicleNoDrive()->mWheelsSimData;
    PxVehicleWheelData wheel = sim.getWheelData(m_WheelIndex);
    const float r = std::max(1e-5f, GetGlobalRadius());
    wheel.mMass = m_Mass;
    wheel.mMOI = m_Mass * 0.5f * r * r;
    sim.setWheelData(m_WheelIndex, wheel);
    WakeUp();
}

void WheelCollider::SetWheelDampingRate(float rate)
{
    const float stored = std::max(0.001f, rate);
    if (WheelValueDiffers(stored, m_WheelDampingRate))
        m_WheelDampingRate = stored;
    if (!IsInitialized())
        return;
    PxVehicleWheelsSimData& sim = GetVehicleNoDrive()->mWheelsSimData;
    PxVehicleWheelData wheel = sim.getWheelData(m_WheelIndex);
    wheel.mDampingRate = m_WheelDampingRate;
    sim.setWheelData(m_WheelIndex, wheel);
    WakeUp();
}

// Storing is enough: the tire function reads this field through the slot's pointer at the next
// step. The wake-up lets a sleeping body feel the change.
void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (!SameWheelCurve(curve, m_ForwardFriction))
        m_ForwardFriction = curve;
    if (IsInitialized())
        WakeUp();
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (!SameWheelCurve(curve, m_SidewaysFriction))
        m_SidewaysFriction = curve;
    if (IsInitialized())
        WakeUp();
}

// ---------------------------------------------------------------------------------------------
// Controls and results

void WheelCollider::SetControl(void (PxVehicleNoDrive::*set)(PxU32, PxReal), float value)
{
    if (!IsInitialized())
        return;
    (GetVehicleNoDrive()->*set)((PxU32)m_WheelIndex, value);
    WakeUp();
}

// Reads back from the vehicle, so a wheel without a slot reports 0 whatever was set before.
float WheelCollider::GetControl(PxReal (PxVehicleNoDrive::*get)(PxU32) const) const
{
    return IsInitialized() ? (GetVehicleNoDrive()->*get)((PxU32)m_WheelIndex) : 0;
}

void WheelCollider::SetMotorTorque(float torque)
{
    SetControl(&PxVehicleNoDrive::setDriveTorque, torque);
}

float WheelCollider::GetMotorTorque() const
{
    return GetControl(&PxVehicleNoDrive::getDriveTorque);
}

void WheelCollider::SetBrakeTorque(float torque)
{
    SetControl(&PxVehicleNoDrive::setBrakeTorque, torque);
}

float WheelCollider::GetBrakeTorque() const
{
    return GetControl(&PxVehicleNoDrive::getBrakeTorque);
}

void WheelCollider::SetSteerAngle(float degrees)
{
    // PhysX steers in radians: 90 degrees become about 1.571. GetSteerAngle reverses this.
    SetControl(&PxVehicleNoDrive::setSteerAngle, degrees / 360.0f * 2.0f * kWheelPi);
}

float WheelCollider::GetSteerAngle() const
{
    return GetControl(&PxVehicleNoDrive::getSteerAngle) * 0.5f / kWheelPi * 360.0f;
}

bool WheelCollider::IsGrounded() const
{
    return IsInitialized() && !m_AttachedRigidbody->GetWheelQueryResults()[m_WheelIndex].isInAir;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    if (!IsInitialized())
        return false;
    const PxWheelQueryResult& result = m_AttachedRigidbody->GetWheelQueryResults()[m_WheelIndex];
    // Without a contact shape the hit is left untouched, so callers may read it only after a true
    // result.
    if (result.tireContactShape == nullptr)
        return false;
    hit.point = FromPxVec(result.tireContactPoint);
    hit.normal = FromPxVec(result.tireContactNormal);
    hit.forwardDir = FromPxVec(result.tireLongitudinalDir);
    hit.sidewaysDir = FromPxVec(result.tireLateralDir);
    hit.force = result.suspSpringForce;
    hit.forwardSlip = result.longitudinalSlip;
    hit.sidewaysSlip = result.lateralSlip;
    // PhysX keeps user data untyped; the cast relies on shapes having been given a Collider
    // pointer, not one to a derived class.
    hit.collider = static_cast<Collider*>(result.tireContactShape->userData);
    return true;
}

// Pose in the actor's space; either pointer may be null. Without a live slot neither output is
// written, so callers should fill in defaults first, as GetWorldPose does.
void WheelCollider::GetLocalPose(Vector3f* position, Quaternionf* rotation) const
{
    if (!IsInitialized())
        return;
    const PxVehicleNoDrive& vehicle = *GetVehicleNoDrive();
    const PxWheelQueryResult& result = m_AttachedRigidbody->GetWheelQueryResults()[m_WheelIndex];
    const PxTransform massFrame = m_AttachedRigidbody->GetActor()->getCMassLocalPose();
    const Quaternionf massRotation = FromPxQuat(massFrame.q);
    // Jounce is measured against the travel direction, so it is subtracted: with travel (0, -1, 0)
    // and jounce 0.1 the centre rises by 0.1.
    const Vector3f centre = FromPxVec(vehicle.mWheelsSimData.getWheelCentreOffset(m_WheelIndex)) -
                            FromPxVec(vehicle.mWheelsSimData.getSuspTravelDirection(m_WheelIndex)) * result.suspJounce;
    if (position != nullptr)
        *position = FromPxVec(massFrame.p) + RotateVectorByQuat(massRotation, centre);
    // Read from right to left: the wheel rolls about its axle x, is then steered about y, and last
    // is turned from the mass frame into the actor's. Swapping roll and steer would tilt the
    // steering axis as the wheel spins.
    if (rotation != nullptr)
        *rotation = massRotation * AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), result.steerAngle) *
                    AxisAngleToQuaternionSafe(Vector3f(1, 0, 0),
                                              vehicle.mWheelsDynData.getWheelRotationAngle(m_WheelIndex));
}

void WheelCollider::GetWorldPose(Vector3f* position, Quaternionf* rotation) const
{
    Vector3f localPosition = Vector3f::zero;
    Quaternionf localRotation = Quaternionf::identity();
    if (IsInitialized())
        GetLocalPose(&localPosition, &localRotation);
    // Without a body the outputs stay as the caller left them. With a body but no live slot, the
    // identity defaults above yield the body's own pose.
    if (m_AttachedRigidbody == nullptr || m_AttachedRigidbody->GetGameObjectPtr() == nullptr)
        return;
    const Transform& body = *m_AttachedRigidbody->GetGameObject().QueryComponentTransform();
    if (position != nullptr)
        *position = body.TransformPoint(localPosition);
    if (rotation != nullptr)
        *rotation = body.GetRotation() * localRotation;
}

float WheelCollider::GetRpm() const
{
    if (!IsInitialized())
        return 0;
    const double speed = GetVehicleNoDrive()->mWheelsDynData.getWheelRotationSpeed(m_WheelIndex);
    // Radians per second to turns per minute: 10.47 gives about 100. The sign is kept, so a wheel
    // rolling backwards reports a negative value.
    return (float)(speed / (2.0 * 3.14159265358979323846) * 60.0);
}

// Applies to the whole vehicle, not just this wheel. Adding a wheel sets the counts to 5 and 1
// around a speed of 5 again, so configure after the wheels exist.
void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold)
{
    if (!IsInitialized())
        return;
    // Written as a negated comparison so that a NaN threshold is refused as well.
    if (!(speedThreshold > 0) || stepsBelowThreshold <= 0 || stepsAboveThreshold <= 0)
    {
        ErrorStringObject("Invalid configuration of vehicle substeps.", this);
        return;
    }
    GetVehicleNoDrive()->mWheelsSimData.setSubStepCount(speedThreshold, (PxU32)stepsBelowThreshold,
                                                        (PxU32)stepsAboveThreshold);
}
