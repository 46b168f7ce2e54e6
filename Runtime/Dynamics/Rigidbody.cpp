/*
 * Backs a scene body with a PhysX dynamic actor. Settings such as mass, drag and constraints are
 * held in members, so they outlast the actor: Create builds or swaps it, ApplyStoredSettings
 * pushes the members back in, and CleanupInternal detaches the colliders and wheels and releases
 * it. Poses flow in from the Transform through FetchPoseFromTransform and TransformChanged, and
 * from callers through Teleport, which jumps, and MoveTo, which gives a kinematic body a target.
 * Mass, shape or constraint changes go through UpdateMassDistribution, which ends in
 * ApplyConstraints when an automatic distribution has frozen axes. AwakeFromLoad ties these steps
 * together, and their order there matters.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitVehicles.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RootMotionData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace physx;

namespace
{
// Lower limit, exclusive, for each inertia component that ApplyInertia accepts.
const float kInertiaEpsilon = 1.1920929e-7f;

PxTransform PoseOf(const Transform& transform)
{
    return ToPxTransform(transform.GetPosition(), transform.GetRotation());
}

// Keeps a mass within 1e-7 to 1e9, so a mass of 0 becomes 1e-7 and 5e9 becomes 1e9. The solver
// divides by mass, hence the positive floor.
float ClampMass(float mass)
{
    return std::min(std::max(mass, 1e-7f), 1e9f);
}

// Returns a snapshot of the shape pointers. Callers clean up or recreate colliders while looping,
// which changes the actor's own shape list, so they must loop over this copy.
std::vector<PxShape*> ShapesOf(const PxRigidDynamic& actor)
{
    std::vector<PxShape*> shapes(actor.getNbShapes());
    actor.getShapes(shapes.data(), (PxU32)shapes.size());
    return shapes;
}

// The back pointer stored on the shape. It can be null, so callers that use the collider test it
// first.
Collider* ColliderOf(const PxShape& shape)
{
    return static_cast<Collider*>(shape.userData);
}

// Tells this object first, then recurses through the children, so colliders anywhere below the
// body get the message too.
void BroadcastForceRecreate(Transform& transform)
{
    if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kForceRecreateCollider, data);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        BroadcastForceRecreate(transform.GetChild(i));
}

void MessageBodyTransformChanged(void* receiver, int, MessageData& data)
{
    // The handler gets a Component pointer as void*, so it is cast back to Component before going
    // down to Rigidbody. Casting straight from void* to Rigidbody would skip any pointer
    // adjustment between the two.
    static_cast<Rigidbody*>(static_cast<Orvex::Component*>(receiver))->TransformChanged(data.GetData<int>());
}

void MessageRootMotion(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(static_cast<Orvex::Component*>(receiver))->ApplyRootMotionBuiltin(data.GetData<RootMotionData*>());
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(Rigidbody, "Rigidbody", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(Rigidbody)

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_SortedNode(this)
    , m_Actor(nullptr)
    , m_Mass(1)
    , m_Drag(0)
    , m_AngularDrag(0.05f)
    , m_ActorInScene(false)
    , m_AutoMassDistribution(true)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_Constraints(0)
    , m_CollisionDetection(0)
    , m_AppliedCollisionDetection(0)
    , m_DetectCollisions(true)
    , m_AppliedDetectCollisions(true)
    , m_Interpolate(0)
    , m_Flags(0)
    , m_InterpolationInfo(nullptr)
    , m_FrozenInertia(Vector3f::zero)
    , m_MaxAngularVelocity(7.0f)
    , m_MaxDepenetrationVelocity(1e32f)
{
}

Rigidbody::~Rigidbody()
{
    // The actor is not released here; MainThreadCleanup does that through CleanupInternal.
    RemoveInterpolationInfo();
    delete[] m_WheelQueryResults;
}

// Takes ownership of an array that must come from new[]. Passing the array already held is
// harmless because it is not freed first, and passing null just drops the old one.
void Rigidbody::SetWheelQueryResults(PxWheelQueryResult* results)
{
    if (results != m_WheelQueryResults)
        delete[] m_WheelQueryResults;
    m_WheelQueryResults = results;
}

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    // Version 1 data held a single freeze flag instead of a mask. True becomes 112, which is 16 +
    // 32 + 64, the three rotation bits; the position bits stay clear.
    if (transfer.IsOldVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? 112 : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void Rigidbody::InitializeClass()
{
    // Connects Transform changes to TransformChanged and built-in animator motion to
    // ApplyRootMotionBuiltin.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, MessageBodyTransformChanged,
                                              kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kAnimatorMoveBuiltin, MessageRootMotion,
                                              kMessageParameterRootMotion);
}

// ---------------------------------------------------------------------------------------------
// The actor

void Rigidbody::Create(bool inScene)
{
    // Builds the actor, or replaces it when it must move into or out of the scene. Asking for the
    // state the actor already has does nothing, so callers may call this freely.
    PxPhysics* sdk = GetDynamicsSDK();
    if (sdk == nullptr || (m_Actor != nullptr && m_ActorInScene == inScene))
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PxRigidDynamic* actor = sdk->createRigidDynamic(PxTransform());
    if (actor == nullptr)
        return;
    // Defaults from the manager, or 6 and 0.005 without one. When an old actor is replaced, its
    // own values overwrite these below.
    actor->setSolverIterationCounts(manager != nullptr ? manager->GetSolverIterationCount() : 6, 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    // Lets code that holds only the actor get back to this body.
    actor->userData = this;

    // Everything worth keeping is read from the old actor before CleanupInternal, because that
    // call releases it.
    if (PxRigidDynamic* old = m_Actor)
    {
        const PxTransform massFrame = old->getCMassLocalPose();
        const PxVec3 inertia = old->getMassSpaceInertiaTensor();
        const PxVec3 velocity = old->getLinearVelocity();
        const PxVec3 angularVelocity = old->getAngularVelocity();
        PxU32 positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old->getSleepThreshold();
        CleanupInternal(true);
        m_ActorInScene = inScene;
        m_Actor = actor;
        // The mass frame is carried over only when it was set by hand. An automatic distribution
        // is worked out again from the shapes, through SetMass in ApplyStoredSettings.
        if (!m_AutoMassDistribution)
        {
            m_Actor->setCMassLocalPose(massFrame);
            ApplyInertia(FromPxVec(inertia));
        }
        m_Actor->setLinearVelocity(velocity, true);
        m_Actor->setAngularVelocity(angularVelocity, true);
        // Iteration count and sleep threshold have no member that stores them, so the old actor is
        // their only source.
        m_Actor->setSolverIterationCounts(positionIterations, 1);
        m_Actor->setSleepThreshold(sleepThreshold);
        ApplyStoredSettings();
    }
    else
    {
        m_ActorInScene = inScene;
        m_Actor = actor;
        // Unit inertia is the same value UpdateMassDistribution gives a body without solid shapes,
        // which is what a fresh actor is.
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        // Sets the flag directly instead of calling SetIsKinematic, which would broadcast a
        // collider rebuild and redo the mass distribution.
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    }
    if (inScene)
    {
        // An actor created out of the scene is complete but is not simulated until a later
        // Create(true) replaces it.
        if (PxScene* scene = GetDynamicsScene())
            scene->addActor(*m_Actor);
        // Shapes on the actor get their contact report bits refreshed from the messages the object
        // currently handles.
        if (GetGameObjectPtr() != nullptr)
            SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    }
    UpdateInterpolationNode();
}

// Pushes the stored members into the current actor. The kinematic state goes first because SetMass
// leads to UpdateMassDistribution, which takes a different path for kinematic bodies. Each setter
// also copes with a value that is already in place.
void Rigidbody::ApplyStoredSettings()
{
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    // The detection settings rebuild the colliders only when they differ from the applied ones.
    SetCollisionDetectionMode(m_CollisionDetection);
    SetDetectCollisions(m_DetectCollisions);
}

// Takes the actor apart: wheels, then colliders, then the actor itself, since the parts are
// attached to it and must let go while it still exists. With recreateColliders the same parts are
// rebuilt afterwards, colliders before wheels. Safe to call without an actor; then only the sorted
// list link is removed.
void Rigidbody::CleanupInternal(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        // The wheels leave the vehicle first (the last one frees it), and come back after.
        std::vector<WheelCollider*> wheels;
        // The wheels are gathered into a list first, because cleaning them up changes the vehicle
        // that this loop reads. Slots without a wheel are skipped.
        if (m_Vehicle != nullptr)
            for (PxU32 i = 0; i < m_Vehicle->getNbWheels(); ++i)
                if (WheelCollider* wheel = static_cast<WheelCollider*>(m_Vehicle->mWheelsSimData.getUserData(i)))
                    wheels.push_back(wheel);
        for (WheelCollider* wheel : wheels)
            wheel->Cleanup();
        std::vector<Collider*> colliders;
        for (PxShape* shape : ShapesOf(*m_Actor))
            if (Collider* collider = ColliderOf(*shape))
            {
                colliders.push_back(collider);
                collider->Cleanup();
            }
        // Removing wakes the bodies that touched this one.
        m_Actor->release();
        // Cleared before the rebuild so that nothing called from there can reach the released
        // actor.
        m_Actor = nullptr;
        if (recreateColliders)
        {
            for (Collider* collider : colliders)
                collider->RecreateCollider(this);
            for (WheelCollider* wheel : wheels)
                wheel->RecreateCollider(this);
        }
        RemoveInterpolationInfo();
        // Marks the wanted detection settings as applied. Without this, the setters called from
        // ApplyStoredSettings would see a difference and rebuild the colliders a second time.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    // Done even without an actor. After a swap the body therefore stays out of the manager's
    // sorted list until UpdateSortedBody adds it again.
    m_SortedNode.RemoveFromList();
}

// Does nothing for a body without a game object; otherwise it starts at the body's own Transform
// and covers its whole subtree.
void Rigidbody::BroadcastForceRecreate()
{
    if (GetGameObjectPtr() != nullptr)
        ::BroadcastForceRecreate(*GetGameObject().QueryComponentTransform());
}

void Rigidbody::FetchPoseFromTransform()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const PxTransform pose = PoseOf(*GetGameObject().QueryComponentTransform());
    // A kinematic body gets the pose both as its target and as its current pose below. With the
    // pose alone, an older target could still pull it away in the next step. Targets are valid
    // only for actors in a scene.
    if (m_IsKinematic)
    {
        if (m_ActorInScene)
            m_Actor->setKinematicTarget(pose);
        m_Flags |= kTransformDriven;
    }
    m_Actor->setGlobalPose(pose, true);
}

// Copies a Transform change into the actor. In the mask, 1 brings the position, 2 the rotation,
// and 1 with 2, or 8, the full pose. A mask of 1 keeps the actor's rotation; a mask of 4 has none
// of these bits and changes nothing.
void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // While the manager has transform messages switched off, an awake dynamic body ignores the
    // change, since the simulation owns its pose. Kinematic and sleeping bodies still follow their
    // Transform.
    if (manager != nullptr && !manager->GetTransformMessageEnabled() && !m_IsKinematic && !m_Actor->isSleeping())
        return;
    const Transform& transform = *GetGameObject().QueryComponentTransform();
    PxTransform pose = m_Actor->getGlobalPose();
    if (((mask & 1) && (mask & 2)) || (mask & 8))
        pose = PoseOf(transform);
    else if (mask & 2)
        pose.q = PoseOf(transform).q;
    else if (mask & 1)
        pose.p = ToPxVec(transform.GetPosition());
    else
        return;
    if (m_IsKinematic)
    {
        // With bit 16 set the current pose is left alone and only the target moves, so the
        // simulation carries the body there instead of it jumping.
        if ((mask & 16) == 0)
            m_Actor->setGlobalPose(pose, true);
        if (m_ActorInScene)
            m_Actor->setKinematicTarget(pose);
        // Records that the Transform drives this kinematic body. Teleport, MoveTo and
        // SetIsKinematic clear it again.
        m_Flags |= kTransformDriven;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    // The body has jumped, so blending from its earlier pose would draw it sliding across the gap.
    if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->disabled = 1;
}

// Gives the actor its mass and, when the distribution is automatic, the centre and inertia that go
// with it. Run it after a change of mass, constraints or kinematic state.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // The wheels' sprung masses follow the new mass and centre, whichever way this returns.
    struct VehicleMasses
    {
        Rigidbody& body;
        ~VehicleMasses()
        {
            if (body.m_Vehicle != nullptr && body.m_Actor != nullptr)
                WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(&body, body.m_Vehicle, body.m_Actor->getMass());
        }
    } vehicleMasses{*this};
    // A kinematic body is not moved by forces, so its mass is enough. SetIsKinematic calls this
    // again when the body turns dynamic, and the inertia is worked out then.
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    // A hand-set centre or inertia must not be overwritten. SetMass writes the mass itself in this
    // case.
    if (!m_AutoMassDistribution)
        return;
    bool solid = false;
    // Triggers do not count as solid, so a body that has only triggers takes the fallback below.
    for (PxShape* shape : ShapesOf(*m_Actor))
        if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0)
            solid = true;
    if (solid)
    {
        // This writes a complete new inertia tensor, which undoes any zeroed axes, so the
        // constraints have to be applied again afterwards.
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass);
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    m_Actor->setMass(m_Mass);
    // With no solid shape there is no volume to derive anything from: the centre goes to the
    // actor's origin and the inertia to one, while the mass frame keeps its rotation.
    m_Actor->setCMassLocalPose(PxTransform(PxVec3(0, 0, 0), m_Actor->getCMassLocalPose().q));
    m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Enforces the frozen axes. Position bits are 2, 4 and 8 for x, y and z (together 14), rotation
// bits 16, 32 and 64 (together 112). A frozen position is pinned to where the Transform puts it; a
// frozen rotation gets zero inertia, which PhysX treats as infinite.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const Transform& transform = *GetGameObject().QueryComponentTransform();
    const PxTransform massFrame = m_Actor->getCMassLocalPose();
    const Vector3f p = FromPxVec(massFrame.p);
    const PxTransform global = m_Actor->getGlobalPose();
    const Quaternionf g = FromPxQuat(global.q);
    // Where the actor has its centre of mass in the world, while implied is where the Transform
    // would have it. Working on centres rather than origins keeps the result right when the centre
    // is offset.
    Vector3f centre = FromPxVec(global.p) + RotateVectorByQuat(g, p);
    const Vector3f implied = transform.GetPosition() + RotateVectorByQuat(transform.GetRotation(), p);
    Vector3f velocity = FromPxVec(m_Actor->getLinearVelocity());
    if (m_Constraints & 14)
    {
        for (int axis = 0; axis < 3; ++axis)
            if (m_Constraints & (2 << axis))
            {
                // With a mask of 4 only y is touched: the centre takes the Transform's y and loses
                // its y velocity, while x and z keep the actor's values.
                centre[axis] = implied[axis];
                velocity[axis] = 0;
            }
        // PhysX does not accept velocities on a kinematic actor.
        if (!m_IsKinematic)
            m_Actor->setLinearVelocity(ToPxVec(velocity), false);
    }
    if (m_Constraints & 112)
    {
        // The inertia tensor is a diagonal in the mass frame, so the angular velocity is turned
        // into that frame before single axes are cleared. The rotation locks therefore act on the
        // mass frame's axes, which need not be the world's.
        const Quaternionf frame = g * FromPxQuat(massFrame.q);
        Vector3f omega = RotateVectorByQuat(Inverse(frame), FromPxVec(m_Actor->getAngularVelocity()));
        Vector3f inertia = FromPxVec(m_Actor->getMassSpaceInertiaTensor());
        bool changed = false;
        // An axis already at zero is skipped. On a repeated call it would otherwise overwrite the
        // saved inertia with 0, and SetConstraints could no longer restore it.
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (16 << axis)) && inertia[axis] > 0)
            {
                m_FrozenInertia[axis] = inertia[axis];
                inertia[axis] = 0;
                omega[axis] = 0;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(ToPxVec(inertia));
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(ToPxVec(RotateVectorByQuat(frame, omega)), true);
        }
    }
    // Turns the corrected centre back into an origin, reversing the sum above. If no position axis
    // is frozen, the pose comes out as it was.
    m_Actor->setGlobalPose(PxTransform(ToPxVec(centre - RotateVectorByQuat(g, p)), global.q), false);
}

// Makes the interpolation record match the mode: it exists only while a mode is set and the actor
// is in the scene. Changing from one active mode to another keeps the existing record.
void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate == kNoInterpolation || !m_ActorInScene)
    {
        RemoveInterpolationInfo();
        return;
    }
    if (m_InterpolationInfo != nullptr)
        return;
    // Owned by this body and deleted in RemoveInterpolationInfo; the manager only links its node.
    m_InterpolationInfo = new RigidbodyInterpolationInfo();
    m_InterpolationInfo->body = this;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AddInterpolationInfo(m_InterpolationInfo->node);
}

void Rigidbody::RemoveInterpolationInfo()
{
    delete m_InterpolationInfo; // its node unlinks itself
    m_InterpolationInfo = nullptr;
}

// Unlinks first, then adds the body at its present depth in the hierarchy, so repeated calls move
// the entry instead of duplicating it. Bodies outside the scene stay unlisted.
void Rigidbody::UpdateSortedBody()
{
    m_SortedNode.RemoveFromList();
    if (m_ActorInScene && GetGameObjectPtr() != nullptr)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddBody(GetTransformDepth(*GetGameObject().QueryComponentTransform()), m_SortedNode);
}

// ---------------------------------------------------------------------------------------------
// Settings

float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

// The clamped value is stored even without an actor, so a later Create picks it up. An automatic
// distribution must be recomputed because the inertia grows with the mass; a hand-set one gets the
// new mass alone.
void Rigidbody::SetMass(float mass)
{
    m_Mass = ClampMass(mass);
    if (m_Actor == nullptr)
        return;
    if (m_AutoMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->getLinearDamping() : m_Drag;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->getAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

bool Rigidbody::GetUseGravity() const
{
    if (m_Actor == nullptr)
        return m_UseGravity;
    // The kit's flag means gravity is disabled, so the answer is its inverse.
    return (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0;
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        // A sleeping body is not integrated, so gravity switched on would have no effect until
        // something else woke it.
        if (use)
            WakeUp();
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !use);
    }
    m_UseGravity = use;
}

// Switches between kinematic and dynamic and rebuilds the colliders below the body. Does no more
// than store the value when the actor already agrees.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;
    // The order differs by direction so that the colliders are rebuilt while the actor is flagged
    // kinematic both times. PhysX accepts shapes such as non-convex triangle meshes for simulation
    // only on kinematic actors, so an actor turned dynamic too early could still hold one.
    // m_IsKinematic already has the new value during the rebuild.
    if (kinematic)
    {
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        if (m_ActorInScene)
            BroadcastForceRecreate();
    }
    else
    {
        if (m_ActorInScene)
            BroadcastForceRecreate();
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    }
    UpdateInterpolationNode();
    UpdateMassDistribution();
    // Reads the flag back, so the member reports the state the actor really has even if the kit
    // refused the change.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_Flags &= ~kTransformDriven;
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Bits that were set and no longer are. Going from 112 to 16 lifts 96, the y and z rotation. A
    // lifted lock wakes the body so that it can react to its new freedom.
    const int lifted = m_Constraints & ~constraints;
    if (lifted != 0)
        WakeUp();
    m_Constraints = constraints;
    // Inertia locked by a lifted rotation freeze comes back; the automatic distribution
    // computes it again below.
    if ((lifted & 112) && m_Actor != nullptr && !m_AutoMassDistribution)
    {
        // Only a lifted axis whose inertia is still zero gets its saved value. One that has been
        // given another inertia since the freeze keeps it.
        Vector3f inertia = FromPxVec(m_Actor->getMassSpaceInertiaTensor());
        for (int axis = 0; axis < 3; ++axis)
            if ((lifted & (16 << axis)) && inertia[axis] == 0)
                inertia[axis] = m_FrozenInertia[axis];
        m_Actor->setMassSpaceInertiaTensor(ToPxVec(inertia));
    }
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Touches only the rotation bits: a mask of 14 becomes 126 when freezing and 14 again when
    // released.
    SetConstraints(freeze ? (m_Constraints | 112) : (m_Constraints & ~112));
}

void Rigidbody::RebuildColliders()
{
    if (m_Actor != nullptr)
        for (PxShape* shape : ShapesOf(*m_Actor))
            if (Collider* collider = ColliderOf(*shape))
                collider->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    // The wanted mode is kept apart from the applied one, so the costly rebuild runs only on a
    // real change. SetDetectCollisions works the same way.
    m_CollisionDetection = mode;
    if (mode == m_AppliedCollisionDetection)
        return;
    m_AppliedCollisionDetection = mode;
    RebuildColliders();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (detect == m_AppliedDetectCollisions)
        return;
    m_AppliedDetectCollisions = detect;
    RebuildColliders();
}

void Rigidbody::SetInterpolation(int mode)
{
    // Stored in any case; the record itself is made only once the actor is in the scene.
    m_Interpolate = (UInt8)mode;
    UpdateInterpolationNode();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromPxVec(m_Actor->getCMassLocalPose().p) : Vector3f::zero;
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    // A chosen centre ends the automatic distribution, or the next mass change would replace it.
    // The same goes for the inertia and its rotation.
    m_AutoMassDistribution = false;
    if (m_Actor != nullptr)
    {
        PxTransform frame = m_Actor->getCMassLocalPose();
        // Only the position part of the mass frame changes; the rotation of the inertia axes is
        // read back and kept.
        frame.p = ToPxVec(centre);
        m_Actor->setCMassLocalPose(frame);
    }
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? FromPxQuat(m_Actor->getCMassLocalPose().q) : Quaternionf::identity();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutoMassDistribution = false;
    if (m_Actor != nullptr)
    {
        PxTransform frame = m_Actor->getCMassLocalPose();
        frame.q = PxQuat(rotation.x, rotation.y, rotation.z, rotation.w);
        m_Actor->setCMassLocalPose(frame);
    }
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromPxVec(m_Actor->getMassSpaceInertiaTensor()) : Vector3f::one;
}

void Rigidbody::SetInertiaTensor(const Vector3f& inertia)
{
    m_AutoMassDistribution = false;
    ApplyInertia(inertia);
}

void Rigidbody::ApplyInertia(const Vector3f& inertia)
{
    // Written as a negated test so that a NaN component, which fails each comparison, ends up in
    // the error branch too.
    if (!(inertia.x > kInertiaEpsilon && inertia.y > kInertiaEpsilon && inertia.z > kInertiaEpsilon))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", this);
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPxVec(inertia));
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    if (m_Actor == nullptr)
        return Vector3f::zero;
    const PxTransform global = m_Actor->getGlobalPose();
    // The centre is stored in the actor's space, so it is rotated and then shifted. An unrotated
    // actor at (5, 0, 0) with a centre of (0, 1, 0) gives (5, 1, 0).
    return FromPxVec(global.p) + RotateVectorByQuat(FromPxQuat(global.q), GetCenterOfMass());
}

int Rigidbody::GetSolverIterationCount() const
{
    PxU32 position = 0, velocity = 0;
    if (m_Actor != nullptr)
        m_Actor->getSolverIterationCounts(position, velocity);
    return (int)position;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    // The first count is for positions; the velocity count is held at 1, as in Create.
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCounts((PxU32)count, 1);
}

float Rigidbody::GetSleepThreshold() const
{
    return m_Actor != nullptr ? m_Actor->getSleepThreshold() : 0;
}

void Rigidbody::SetSleepThreshold(float threshold)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepThreshold(threshold);
}

void Rigidbody::SetDensity(float density)
{
    if (m_Actor == nullptr)
        return;
    // The kit derives the mass from the shapes' volume and the density. The result is copied to
    // m_Mass so that later calls use it, and the constraints are reapplied because the new inertia
    // has no zeroed axes.
    if (PxRigidBodyExt::updateMassAndInertia(*m_Actor, density))
    {
        m_Mass = ClampMass(m_Actor->getMass());
        if (m_Constraints != 0)
            ApplyConstraints();
    }
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}

void Rigidbody::WakeUp()
{
    // PhysX allows waking only for an actor in a scene that is not kinematic, so callers can use
    // this without checking.
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !m_IsKinematic)
        m_Actor->wakeUp();
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromPxVec(m_Actor->getGlobalPose().p) : Vector3f::zero;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromPxQuat(m_Actor->getGlobalPose().q) : Quaternionf::identity();
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromPxVec(m_Actor->getLinearVelocity()) : Vector3f::zero;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToPxVec(velocity), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromPxVec(m_Actor->getAngularVelocity()) : Vector3f::zero;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToPxVec(velocity), true);
}

// ---------------------------------------------------------------------------------------------
// Life

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Order matters here: the actor must exist before settings and pose can reach it, and the
    // sorting comes last because replacing the actor unlinks the body from its list.
    Super::AwakeFromLoad(mode);
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    Create(active);
    // Needed even after Create, which returns early when the actor is already in the right state
    // and then applies no changed members.
    if ((mode & 1) == 0)
        ApplyStoredSettings();
    UpdateInterpolationNode();
    if (active)
        FetchPoseFromTransform();
    // A dynamic body is driven by the simulation, so a mark left from a kinematic phase is
    // dropped.
    if (!m_IsKinematic)
        m_Flags &= ~kTransformDriven;
    if (mode & kAwakeFromLoadActivated)
        BroadcastForceRecreate();
    UpdateSortedBody();
}

void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1;
    m_Interpolate = 0;
    // Without an actor the members are written directly, the applied detection values along with
    // the wanted ones, so that the next setter does not see a false difference. With an actor the
    // setters below carry the defaults through to it.
    if (m_Actor == nullptr)
    {
        m_AngularDrag = 0.05f;
        m_Drag = 0;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
        return;
    }
    SetMass(1);
    SetAngularDrag(0.05f);
    SetDrag(0);
    SetConstraints(0);
    SetIsKinematic(false);
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches NaN, which a plain test for a smaller value would let
    // through.
    if (!(m_Mass > 1e-7f))
        m_Mass = 1e-7f;
}

void Rigidbody::Deactivate(Orvex::DeactivateOperation operation)
{
    // Swaps the actor for one outside the scene, which keeps the velocities for a later
    // activation. When the whole hierarchy is being destroyed the swap would be wasted work, as
    // MainThreadCleanup releases the actor.
    if (operation != Orvex::kDeactivateDestroyHierarchy)
        Create(false);
    m_SortedNode.RemoveFromList();
    Super::Deactivate(operation);
}

void Rigidbody::MainThreadCleanup()
{
    // The colliders are detached but not rebuilt, since the body they belonged to is going away.
    CleanupInternal(false);
    Super::MainThreadCleanup();
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_Actor == nullptr)
        return;
    for (PxShape* shape : ShapesOf(*m_Actor))
    {
        PxFilterData data = shape->getSimulationFilterData();
        // The low byte of the word is kept and the rest replaced by the new report bits, so 0x305
        // contributes only 0x05. Without the mask, reports for messages no longer handled would
        // stay switched on.
        data.word0 = (data.word0 & 0xFF) | Collider::ContactReportBits(mask);
        shape->setSimulationFilterData(data);
    }
}

// ---------------------------------------------------------------------------------------------
// Motion

namespace
{
// The kit's mode for an engine mode, and whether the force is scaled by the mass first.
PxForceMode::Enum ForceModeFor(int mode, bool& scaleByMass)
{
    // Modes 2 and 5 ignore mass by multiplying it in beforehand. With mass 4, a force of 3 in mode
    // 2 becomes an impulse of 12, and 12 / 4 changes the velocity by 3. PhysX's force-at-position
    // helpers take only plain forces and impulses, so its own mass-free modes cannot be used
    // there.
    scaleByMass = mode == 2 || mode == 5;
    switch (mode)
    {
        case 1:
        case 2:
            return PxForceMode::eIMPULSE;
        default:
            return PxForceMode::eFORCE;
    }
}

// Torque uses the kit's own mass-free modes, because the resistance to turning is the inertia
// tensor and not a single mass that could be multiplied in.
PxForceMode::Enum TorqueModeFor(int mode)
{
    switch (mode)
    {
        case 1:
            return PxForceMode::eIMPULSE;
        case 2:
            return PxForceMode::eVELOCITY_CHANGE;
        case 5:
            return PxForceMode::eACCELERATION;
        default:
            return PxForceMode::eFORCE;
    }
}

// Accepts lengths within 0.01 of one: 1.005 passes, 1.02 and the zero quaternion do not. Infinite
// and NaN parts are turned away first.
bool IsUnitQuaternion(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}

const char kRotationNotUnit[] = "Rotation quaternions must be unit length.";

TimeManager* FrameClock()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}
} // namespace

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // PhysX takes forces only for dynamic actors in a scene, so other bodies skip the call. The
    // other force and torque methods keep the same rule.
    if (!m_ActorInScene || m_Actor == nullptr || m_IsKinematic)
        return;
    bool scale = false;
    const PxForceMode::Enum kitMode = ForceModeFor(mode, scale);
    m_Actor->addForce(ToPxVec(scale ? force * m_Mass : force), kitMode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (!m_ActorInScene || m_Actor == nullptr || m_IsKinematic)
        return;
    bool scale = false;
    const PxForceMode::Enum kitMode = ForceModeFor(mode, scale);
    PxRigidBodyExt::addForceAtPos(*m_Actor, ToPxVec(scale ? force * m_Mass : force), ToPxVec(position), kitMode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (!m_ActorInScene || m_Actor == nullptr || m_IsKinematic)
        return;
    bool scale = false;
    const PxForceMode::Enum kitMode = ForceModeFor(mode, scale);
    // The force is in the actor's axes and acts at its origin. If the centre of mass lies
    // elsewhere, the push also turns the body.
    PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, ToPxVec(scale ? force * m_Mass : force), PxVec3(0, 0, 0),
                                            kitMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (!m_ActorInScene || m_Actor == nullptr || m_IsKinematic)
        return;
    m_Actor->addTorque(ToPxVec(torque), TorqueModeFor(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (!m_ActorInScene || m_Actor == nullptr || m_IsKinematic)
        return;
    // The torque is given in the body's axes but addTorque expects world axes.
    const Vector3f world = RotateVectorByQuat(FromPxQuat(m_Actor->getGlobalPose().q), torque);
    m_Actor->addTorque(ToPxVec(world), TorqueModeFor(mode), true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwards, int mode)
{
    if (!m_ActorInScene || m_Actor == nullptr)
        return;
    // Lowering the apparent source tilts the push upwards. An explosion at y = 0 with upwards 1
    // pushes as if it came from y = -1.
    const Vector3f adjusted = position - Vector3f(0, upwards, 0);
    Vector3f point;
    float sqrDistance = 0;
    // The distance for the falloff comes from the real position. The second query below replaces
    // only the point, and its distance is thrown away, so the upward shift does not weaken the
    // force.
    ClosestPointOnBounds(position, point, sqrDistance);
    if (upwards != 0)
    {
        float unused = 0;
        ClosestPointOnBounds(adjusted, point, unused);
    }
    // Falls off linearly: at distance 5 with radius 10 the factor is 0.5, and from the radius
    // outwards it is 0. A radius of about zero means full force at any distance.
    const float falloff = radius > Vector3f::epsilon ? 1 - std::min(1.0f, std::sqrt(sqrDistance) / radius) : 1.0f;
    Vector3f direction = point - adjusted;
    const float length = Magnitude(direction);
    if (length > Vector3f::epsilon)
        direction /= length;
    else
    {
        // The source lies on or inside the bounds, so there is no direction to the nearest point.
        // The push then goes towards the centre of mass, or straight up if that coincides as well.
        direction = GetWorldCenterOfMass() - adjusted;
        if (Magnitude(direction) <= Vector3f::epsilon)
            direction = Vector3f(0, 1, 0);
    }
    if (m_IsKinematic)
        return;
    bool scale = false;
    const PxForceMode::Enum kitMode = ForceModeFor(mode, scale);
    const Vector3f vector = direction * (force * falloff);
    PxRigidBodyExt::addForceAtPos(*m_Actor, ToPxVec(scale ? vector * m_Mass : vector), ToPxVec(point), kitMode, true);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& point) const
{
    return m_Actor != nullptr ? FromPxVec(PxRigidBodyExt::getVelocityAtPos(*m_Actor, ToPxVec(point))) : Vector3f::zero;
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& offset) const
{
    // The offset is added unrotated, so it is measured from the actor's origin along world axes.
    return m_Actor != nullptr ? GetPointVelocity(GetPosition() + offset) : Vector3f::zero;
}

// Finds the nearest point on the world-aligned boxes around the shapes, not on the shapes
// themselves. Without an actor the position itself comes back at distance 0; without shapes the
// centre of mass stands in.
void Rigidbody::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const
{
    if (m_Actor == nullptr)
    {
        point = position;
        sqrDistance = 0;
        return;
    }
    const std::vector<PxShape*> shapes = ShapesOf(*m_Actor);
    if (shapes.empty())
    {
        point = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(point - position);
        return;
    }
    // Starting at infinity lets the first shape with a finite distance win the comparison.
    sqrDistance = std::numeric_limits<float>::infinity();
    const PxTransform global = m_Actor->getGlobalPose();
    for (PxShape* shape : shapes)
    {
        // Shape poses are relative to the actor, so they are combined with its world pose before
        // the bounds are taken.
        const PxTransform world = ComposePose(global, shape->getLocalPose());
        const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(shape->getGeometry().any(), world, 1.01f);
        AABB box;
        box.SetCenterAndExtent((FromPxVec(bounds.minimum) + FromPxVec(bounds.maximum)) * 0.5f,
                               (FromPxVec(bounds.maximum) - FromPxVec(bounds.minimum)) * 0.5f);
        Vector3f candidate;
        float distance = 0;
        CalculateClosestPoint(position, box, candidate, distance);
        if (distance < sqrDistance)
        {
            sqrDistance = distance;
            point = candidate;
        }
    }
}

namespace
{
// Null means that this part of the pose stays. The pose is passed by value, so the caller's copy
// is not changed.
PxTransform Replaced(PxTransform pose, const Vector3f* position, const Quaternionf* rotation)
{
    if (position != nullptr)
        pose.p = ToPxVec(*position);
    if (rotation != nullptr)
        pose.q = ToPxQuat(*rotation);
    return pose;
}

// The kinematic target with the position and / or rotation replaced; the pose when there is none.
PxTransform TargetWith(const PxRigidDynamic& actor, const Vector3f* position, const Quaternionf* rotation)
{
    // Starting from a pending target lets two calls in one step add up: MovePosition followed by
    // MoveRotation keeps the new position, where starting from the current pose would lose it.
    PxTransform target;
    if (!actor.getKinematicTarget(target))
        target = actor.getGlobalPose();
    return Replaced(target, position, rotation);
}
} // namespace

// Puts the body at the new pose at once. A kinematic body also gets a matching target, so that an
// older one does not drag it back; a dynamic one has its interpolation disabled so that the jump
// is not smoothed.
void Rigidbody::Teleport(const Vector3f* position, const Quaternionf* rotation)
{
    if (m_Actor == nullptr)
        return;
    const PxTransform pose = Replaced(m_Actor->getGlobalPose(), position, rotation);
    if (m_IsKinematic)
    {
        if (m_ActorInScene)
            m_Actor->setKinematicTarget(TargetWith(*m_Actor, position, rotation));
        m_Flags &= ~(UInt32)kTransformDriven;
    }
    else if (m_InterpolationInfo != nullptr)
        m_InterpolationInfo->disabled = 1;
    m_Actor->setGlobalPose(pose, true);
}

// For a kinematic body this sets only the target, and the next simulation step moves it there,
// pushing what it meets. A dynamic body is placed at once but, unlike in Teleport, its
// interpolation stays on.
void Rigidbody::MoveTo(const Vector3f* position, const Quaternionf* rotation)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        if (m_ActorInScene)
            m_Actor->setKinematicTarget(TargetWith(*m_Actor, position, rotation));
        m_Flags &= ~(UInt32)kTransformDriven;
        return;
    }
    m_Actor->setGlobalPose(Replaced(m_Actor->getGlobalPose(), position, rotation), true);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    Teleport(&position, nullptr);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    // Checked before anything is changed, so a refused rotation leaves the pose and target as they
    // were.
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(kRotationNotUnit, this);
        return;
    }
    Teleport(nullptr, &rotation);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    MoveTo(&position, nullptr);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject(kRotationNotUnit, this);
        return;
    }
    MoveTo(nullptr, &rotation);
}

void Rigidbody::Move(const Vector3f& position, const Quaternionf& rotation)
{
    MoveTo(&position, &rotation);
}

void Rigidbody::ApplyRootMotionBuiltin(RootMotionData* data)
{
    // didApply is set at the end, so the same motion data is not added twice if it arrives again.
    if (m_Actor == nullptr || data == nullptr || data->didApply)
        return;
    if (m_IsKinematic)
    {
        // Two calls work together here: SetRotation starts from the pose and target that
        // SetPosition has just written, so both changes survive.
        SetPosition(GetPosition() + data->deltaPosition);
        SetRotation(data->targetRotation);
    }
    else
    {
        const Quaternionf r = GetRotation();
        const Quaternionf toLocal = Inverse(r);
        TimeManager* clock = FrameClock();
        // Turns the frame's displacement into a velocity: 0.1 units at 50 frames per second is 5
        // units per second. Without a clock the factor is 0 and the root motion adds no speed.
        const float inverseDelta = clock != nullptr ? clock->GetActiveTime().m_InvDeltaTime : 0.0f;
        const Vector3f root = RotateVectorByQuat(toLocal, data->deltaPosition * inverseDelta);
        const Vector3f own = RotateVectorByQuat(toLocal, GetVelocity());
        const float w = data->gravityWeight;
        if ((m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0 && m_ActorInScene)
        {
            // Cancels the share 1 - w of gravity as an acceleration: on a body of mass m a force of
            // g (w - 1) would cancel only 1/m of it.
            if (PxScene* scene = GetDynamicsScene())
                m_Actor->addForce(ToPxVec(FromPxVec(scene->getGravity()) * (w - 1)), PxForceMode::eACCELERATION, true);
        }
        // Sideways motion comes wholly from the animation, while the body's local y is blended by
        // w. With w = 0.25, a root y of 2 and an own y of -4, the result is 1.5 - 1 = 0.5.
        const Vector3f local(root.x, (1 - w) * root.y + w * own.y, root.z);
        SetVelocity(RotateVectorByQuat(r, local));
        MoveRotation(data->targetRotation);
    }
    data->didApply = true;
}

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && GetGameObjectPtr() != nullptr &&
           manager->SweepRigidbodyTest(m_Actor, direction, distance, hit, GetGameObject().GetLayer());
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance)
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const std::vector<RaycastHit> kNone;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr || GetGameObjectPtr() == nullptr)
        return kNone;
    return manager->SweepRigidbodyTestAll(m_Actor, direction, distance, GetGameObject().GetLayer());
}
