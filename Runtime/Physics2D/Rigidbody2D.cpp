/*
 * Keeps one Box2D body in step with a component's stored settings and its game object's transform.
 * The body exists between Create and Cleanup, and settings such as mass and drag live in fields,
 * so a rebuilt body gets them back. Box2D works out mass data by its own rules at several points,
 * and ApplyMassData is run after them to restore the component's mass. MovePosition and
 * MoveRotation borrow the body's velocity, damping and gravity through the movement state, whose
 * pending flags tell the velocity and drag accessors whether to use the saved values or the live
 * body. TransformChanged carries transform writes into the body and decides which of them count as
 * teleports.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/RootMotionData.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DUnits.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Also the floor for a custom inertia, which goes through ClampMass too.
const float kMinimumMass = 1e-4f;
const float kBodyMaximumValue = 1e6f;
const int kAwakeFromLoadFromDisk = 1;
// World units, compared on x and y separately in TransformChanged.
const float kTeleportTolerance = 1e-4f;

// The negated comparison also catches NaN, which compares false with everything and so becomes the
// minimum. 0 gives 1e-4, 5 stays 5, and 5e6 gives 1e6.
float ClampMass(float value)
{
    if (!(value >= kMinimumMass))
        return kMinimumMass;
    return std::min(value, kBodyMaximumValue);
}

// The joint components on the body's Box2D joints; collected first, since rebuilding one changes
// the body's joint list.
std::vector<Joint2D*> AttachedJoints(b2Body* body)
{
    // A null body gives an empty list, so callers need no test of their own. Box2D joints without
    // user data are passed over.
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = body != nullptr ? body->GetJointList() : nullptr; edge != nullptr; edge = edge->next)
        if (Joint2D* joint = reinterpret_cast<Joint2D*>(edge->joint->GetUserData().pointer))
            if (std::find(joints.begin(), joints.end(), joint) == joints.end())
                joints.push_back(joint);
    return joints;
}

// The rotation about z in radians, with the quaternion's x and y parts ignored. A quarter turn has
// z = w = 0.7071, so atan2 gives 45 degrees and doubling gives 90. The result is not wrapped to
// half a turn: z = 0.7071 with w = -0.7071 gives 270 degrees, the same pose as -90.
float TwistAboutZ(const Quaternionf& r)
{
    return 2.0f * std::atan2(r.z, r.w);
}

Vector2f ToVector(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}

// The receiver arrives as a void pointer to the Component base. The cast has to pass through that
// type before going down to the derived class, so that any pointer adjustment between the two is
// made.
void Rigidbody2DTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(static_cast<Orvex::Component*>(receiver))
        ->TransformChanged(data.GetData<int>());
}

void Rigidbody2DApplyRootMotion(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody2D*>(static_cast<Orvex::Component*>(receiver))
        ->ApplyRootMotionBuiltin(data.GetData<RootMotionData*>());
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(Rigidbody2D, "Rigidbody2D", true)

void RegisterClass_Rigidbody2D()
{
    RegisterInitializeClassCallback(Rigidbody2D::GetClassIDStatic(), Rigidbody2D::RegisterClass,
                                    Rigidbody2D::InitializeClass, nullptr, Rigidbody2D::CleanupClass);
}

// The parameter kind given with each handler has to agree with the type the handler reads from the
// message: an int of change flags for the first, a RootMotionData pointer for the second.
void Rigidbody2D::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged,
                                              Rigidbody2DTransformChanged, kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kAnimatorMoveBuiltin,
                                              Rigidbody2DApplyRootMotion, kMessageParameterRootMotion);
}

// No body is made here; AwakeFromLoad does that once the fields hold their loaded values and the
// game object is active.
Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Mass(1.0f)
    , m_LinearDrag(0.0f)
    , m_AngularDrag(0.05f)
    , m_GravityScale(1.0f)
    , m_FixedAngle(false)
    , m_IsKinematic(false)
    , m_Interpolate(kRigidbodyInterpolation2DNone)
    , m_SleepingMode(kRigidbodySleepMode2DStartAwake)
    , m_CollisionDetection(kCollisionDetectionMode2DDiscrete)
    , m_UseCustomCenterOfMass(false)
    , m_UseCustomInertia(false)
    , m_CustomCenterOfMass(0.0f, 0.0f)
    , m_CustomInertia(1.0f)
    , m_Body(nullptr)
    , m_UpdateNode(this)
    , m_MovementState(this)
{
}

// A component destroyed without deactivation (unloaded) takes its body out of the world still.
Rigidbody2D::~Rigidbody2D()
{
    // Unloading tears down in any order: the colliders' transforms may be gone already, so they
    // lose their fixtures instead of moving them.
    Cleanup(Orvex::kDeactivateDestroyHierarchy);
}

// Only the fields change. A live body keeps its old values until ReapplyFields or a setter pushes
// the new ones, and the custom centre of mass and custom inertia are left as they are.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = kRigidbodyInterpolation2DNone;
    m_SleepingMode = kRigidbodySleepMode2DStartAwake;
    m_CollisionDetection = kCollisionDetectionMode2DDiscrete;
}

// The order of these calls is the order of the values in a binary stream, so reordering them
// breaks data already written. The custom centre of mass and custom inertia are not transferred:
// they last only as long as the component in memory.
template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
}

// A virtual function cannot be a template, so each transfer type needs its own override, and each
// one forwards to the same Transfer template.
#define ORVEX_RIGIDBODY2D_REDIRECT(TransferType)                                                             \
    void Rigidbody2D::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_RIGIDBODY2D_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_RIGIDBODY2D_REDIRECT(StreamedBinaryRead<false>)
ORVEX_RIGIDBODY2D_REDIRECT(StreamedBinaryRead<true>)
ORVEX_RIGIDBODY2D_REDIRECT(SafeBinaryRead)
ORVEX_RIGIDBODY2D_REDIRECT(ProxyTransfer)
ORVEX_RIGIDBODY2D_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_RIGIDBODY2D_REDIRECT

// Only the game-object reference is remapped.
void Rigidbody2D::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Super::VirtualRedirectTransfer(transfer);
}

// Brings loaded values into range before they can reach Box2D. A mode above its last enumerator
// falls back to the default instead of being clamped to the nearest one, so a sleeping mode stored
// as 200 becomes start awake.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampMass(m_Mass);
    m_LinearDrag = ClampDrag2D(m_LinearDrag);
    m_AngularDrag = ClampDrag2D(m_AngularDrag);
    m_GravityScale = ClampSigned2D(m_GravityScale);
    if (m_Interpolate > kRigidbodyInterpolation2DExtrapolate)
        m_Interpolate = kRigidbodyInterpolation2DNone;
    if (m_SleepingMode > kRigidbodySleepMode2DStartAsleep)
        m_SleepingMode = kRigidbodySleepMode2DStartAwake;
    if (m_CollisionDetection > kCollisionDetectionMode2DContinuous)
        m_CollisionDetection = kCollisionDetectionMode2DDiscrete;
}

// Creates the body on the first awake of an active object. An inactive object gets none here.
void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Body == nullptr)
        Create();
    // Create has just read every field on a first load, so only a later awake, with neither flag
    // set, has to push changed fields into a body that already exists.
    if ((mode & (kAwakeFromLoadFromDisk | kAwakeFromLoadCreatedFromCode)) == 0)
        ReapplyFields();
    // A component added from code can join a hierarchy whose colliders already have fixtures
    // elsewhere, on the ground or on a body further up, so they are rebuilt to find this body.
    if ((mode & kAwakeFromLoadCreatedFromCode) != 0)
        InformCollidersOfNewBody();
}

// Pushes all the stored settings into the live body. The order matters: a change of type or of
// fixed rotation makes Box2D recompute the mass data from densities, so ApplyMassData runs again
// after each of them.
void Rigidbody2D::ReapplyFields()
{
    const RigidbodyMovementState2D& state = m_MovementState;
    m_Mass = ClampMass(m_Mass);
    m_LinearDrag = ClampDrag2D(m_LinearDrag);
    m_AngularDrag = ClampDrag2D(m_AngularDrag);
    m_GravityScale = ClampSigned2D(m_GravityScale);
    if (m_Body != nullptr)
    {
        ApplyMassData();
        // A pending move holds damping and gravity at zero so that it lands on its target. The new
        // values wait in the fields, from which the reset functions restore them.
        if (!state.m_LinearMovePending)
        {
            m_Body->SetLinearDamping(m_LinearDrag);
            m_Body->SetGravityScale(m_GravityScale);
            if (m_GravityScale != 0.0f)
                m_Body->SetAwake(true);
        }
        if (!state.m_AngularMovePending)
            m_Body->SetAngularDamping(m_AngularDrag);
    }
    SetIsKinematic(m_IsKinematic);
    if (m_Body != nullptr)
    {
        m_Body->SetFixedRotation(m_FixedAngle);
        ApplyMassData();
        m_Body->SetBullet(m_CollisionDetection == kCollisionDetectionMode2DContinuous);
        m_Body->SetSleepingAllowed(m_SleepingMode != kRigidbodySleepMode2DNeverSleep);
        if (m_SleepingMode == kRigidbodySleepMode2DNeverSleep)
            m_Body->SetAwake(true);
    }
    m_MovementState.m_InterpolationValid = false;
}

// The body goes before the base class deactivates, because Cleanup still reads the game object and
// its active state.
void Rigidbody2D::Deactivate(Orvex::DeactivateOperation operation)
{
    Cleanup(operation);
    Super::Deactivate(operation);
}

// Does nothing if a body exists already or there is no world, so calling it again is harmless.
// Without an active game object and a transform the body starts at the world origin with angle 0.
void Rigidbody2D::Create()
{
    b2World* world = GetPhysicsWorld2D();
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
    {
        if (Transform* transform = gameObject->QueryComponentTransform())
        {
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            definition.position.Set(position.x, position.y);
            definition.angle = TwistAboutZ(rotation);
            // The full 3D pose is kept, since the body itself has no room for z or for tilt about
            // x and y.
            m_MovementState.m_CurrentPosition = position;
            m_MovementState.m_CurrentRotation = rotation;
        }
    }
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.fixedRotation = m_FixedAngle;
    definition.bullet = m_CollisionDetection == kCollisionDetectionMode2DContinuous;
    definition.allowSleep = m_SleepingMode != kRigidbodySleepMode2DNeverSleep;
    definition.awake = m_SleepingMode != kRigidbodySleepMode2DStartAsleep;
    // The simulated state has no field of its own, so a body that is built again starts out
    // enabled whatever SetSimulated did to the last one.
    definition.enabled = true;
    // Leads from a Box2D body back to its component; fixtures and joints carry their components in
    // the same way.
    definition.userData.pointer = (uintptr_t)this;
    m_Body = world->CreateBody(&definition);
    // The new body has no fixtures yet, so this gives it the stored mass and, unless its angle is
    // fixed, an inertia of 1.
    ApplyMassData();
    m_MovementState.m_InterpolationValid = false;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddRigidbodyUpdates(this);
}

// Takes the body out of the world in a fixed order: recorded collisions, colliders, joints, then
// the body itself. DestroyBody frees the fixtures and joints still attached, so any component
// holding one has to let go of it first.
void Rigidbody2D::Cleanup(Orvex::DeactivateOperation operation)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager != nullptr)
        manager->DestroyRigidbodyCollisions(this);
    // The colliders first, since rebuilding them changes the body's fixture list: while the game
    // object stays active they move to the next body up (or the ground), else they go.
    std::vector<Collider2D*> colliders;
    // One collider can own several fixtures, so each is listed once; otherwise it would be rebuilt
    // once per fixture.
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
        if (collider != nullptr && std::find(colliders.begin(), colliders.end(), collider) == colliders.end())
            colliders.push_back(collider);
    }
    // The operation is tested first so that a hierarchy being torn down never gets as far as
    // asking for its game object.
    const bool active = operation != Orvex::kDeactivateDestroyHierarchy && GetGameObjectPtr() != nullptr &&
                        GetGameObject().IsActive();
    for (Collider2D* collider : colliders)
    {
        if (active)
            collider->RecreateCollider(false, this);
        else
            collider->Cleanup(false);
    }
    // Box2D would destroy the joints with the body behind their components' backs.
    const bool final = operation == Orvex::kDeactivateDestroyComponent || operation == Orvex::kDeactivateDestroyHierarchy;
    for (Joint2D* joint : AttachedJoints(m_Body))
        joint->Cleanup(final);
    if (b2World* world = GetPhysicsWorld2D())
        world->DestroyBody(m_Body);
    // Cleared even if the world has already gone. A second Cleanup, such as the destructor's after
    // Deactivate, then returns at once.
    m_Body = nullptr;
    if (manager != nullptr)
        manager->RemoveRigidbodyUpdates(this);
}

// Walks the whole subtree with an explicit stack and rebuilds the enabled colliders only when the
// walk is over. It does not stop at a child that has a body of its own, so colliders below that
// child are rebuilt as well.
void Rigidbody2D::InformCollidersOfNewBody()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    std::vector<Transform*> pending;
    if (Transform* root = GetGameObject().QueryComponentTransform())
        pending.push_back(root);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        // A child whose game object was lost in loading holds no collider; its children may.
        if (Orvex::GameObject* go = transform->GetGameObjectPtr())
            for (int i = 0; i < go->GetComponentCount(); ++i)
                if (Collider2D* collider = dynamic_cast<Collider2D*>(go->GetComponentPtrAtIndex(i)))
                    colliders.push_back(collider);
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            pending.push_back(&transform->GetChild(i));
    }
    for (Collider2D* collider : colliders)
        if (collider->GetEnabled())
            collider->RecreateCollider(false, nullptr);
}

void Rigidbody2D::RecreateJoints()
{
    for (Joint2D* joint : AttachedJoints(m_Body))
        joint->ReCreate();
}

// Finds the nearest usable body, starting with the object itself and going up through its parents.
// A body that is ignored or whose object is inactive is stepped over and the search goes on. With
// bodies on A and its child B, a collider below B gets B; with B ignored it gets A; with neither
// usable the result is null. The ignore argument lets a caller look past a body that is going away
// while its component is still attached.
Rigidbody2D* Rigidbody2D::FindRigidbody(const Orvex::GameObject* gameObject, const Rigidbody2D* ignore)
{
    if (gameObject == nullptr)
        return nullptr;
    Rigidbody2D* own = gameObject->QueryComponent<Rigidbody2D>();
    if (own != nullptr && own != ignore && gameObject->IsActive())
        return own;
    Transform* transform = gameObject->QueryComponentTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        Orvex::GameObject* parentObject = parent->GetGameObjectPtr();
        if (parentObject == nullptr)
            continue;
        Rigidbody2D* body = parentObject->QueryComponent<Rigidbody2D>();
        if (body != nullptr && body != ignore && parentObject->IsActive())
            return body;
    }
    return nullptr;
}

// Gives the body the component's mass while keeping the mass distribution of its fixtures: their
// densities set the centre and the shape of the inertia, and the total is scaled to m_Mass. Box2D
// computes mass from density alone when fixtures with density are added or the type or fixed
// rotation changes, so this must run again after those. Bodies that are not dynamic have no mass
// data to set.
void Rigidbody2D::ApplyMassData()
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    float mass = 0.0f;
    b2Vec2 moment(0.0f, 0.0f);
    float inertia = 0.0f;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // Triggers are sensors: they carry no mass.
        if (fixture->GetDensity() == 0.0f || fixture->IsSensor())
            continue;
        // ComputeMass reports the inertia about the body origin, not the fixture's own centre, so
        // the values of several fixtures can simply be added.
        b2MassData fixtureMass;
        fixture->GetShape()->ComputeMass(&fixtureMass, fixture->GetDensity());
        mass += fixtureMass.mass;
        moment += fixtureMass.mass * fixtureMass.center;
        inertia += fixtureMass.I;
    }
    // Without any fixture that carries mass the centre stays at the body origin, and a mass of 1
    // stands in so that later divisions are defined.
    b2Vec2 centroid(0.0f, 0.0f);
    if (mass > 0.0f)
        centroid = (1.0f / mass) * moment;
    else
        mass = 1.0f;

    // b2Body::SetMassData takes the inertia about the body origin and shifts it to the centre.
    b2MassData data;
    data.mass = m_Mass;
    if (m_FixedAngle)
    {
        // Zero inertia tells Box2D that the body cannot be turned by forces or contacts.
        data.center = centroid;
        data.I = 0.0f;
    }
    else if (inertia > 0.0f)
    {
        data.center = m_UseCustomCenterOfMass ? ToBox2D(m_CustomCenterOfMass) : centroid;
        // The parallel axis rule, used first to move the inertia from the origin to the centroid
        // and then, after scaling, from the chosen centre back to the origin. Take fixtures with
        // mass 2, centroid (1, 0) and inertia 2.5, and m_Mass 4: about the centroid it is 2.5 - 2
        // = 0.5, scaled by 4 / 2 it is 1, and about the origin 1 + 4 = 5.
        const float aboutCentroid = inertia - mass * b2Dot(centroid, centroid);
        const float central = m_UseCustomInertia ? m_CustomInertia : m_Mass / mass * aboutCentroid;
        data.I = central + m_Mass * b2Dot(data.center, data.center);
    }
    else
    {
        // With no fixture inertia to scale, the body gets an inertia of 1 about its centre, so it
        // can still rotate.
        data.center = centroid;
        data.I = 1.0f + m_Mass * b2Dot(centroid, centroid);
    }
    m_Body->SetMassData(&data);
}

// Without a body the value just waits in the field, and Create applies it.
void Rigidbody2D::SetMass(float mass)
{
    m_Mass = ClampMass(mass);
    ApplyMassData();
}

// While a linear move is pending the body's damping has to stay at zero. ResetLinearMoveState puts
// the new drag in place when the move ends.
void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = ClampDrag2D(drag);
    if (m_Body != nullptr && !m_MovementState.m_LinearMovePending)
        m_Body->SetLinearDamping(m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampDrag2D(drag);
    if (m_Body != nullptr && !m_MovementState.m_AngularMovePending)
        m_Body->SetAngularDamping(m_AngularDrag);
}

// A sleeping body would not react to its new gravity, so a non-zero scale wakes it. A scale of
// zero gives it no reason to move and leaves it asleep.
void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampSigned2D(scale);
    if (m_Body == nullptr || m_MovementState.m_LinearMovePending)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

// Switches the type in place, keeping the body and its fixtures. A body made kinematic is also
// brought to rest, because nothing would slow it down any more.
void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    // A type change resets the mass data to Box2D's own: the rule is applied again at once.
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    ApplyMassData();
    m_Body->SetAwake(true);
    if (!kinematic)
        return;
    // During a move the live velocity is what carries the body to its target, so the saved
    // velocities are cleared instead and the body is at rest once the move is reset.
    RigidbodyMovementState2D& state = m_MovementState;
    if (state.m_LinearMovePending || state.m_AngularMovePending)
    {
        state.m_SavedLinearVelocity = Vector2f(0.0f, 0.0f);
        state.m_SavedAngularVelocity = 0.0f;
    }
    else
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
    }
}

// Box2D stops the spin and recomputes the mass data when this setting changes, which would replace
// m_Mass with a mass taken from the densities.
void Rigidbody2D::SetFixedAngle(bool fixedAngle)
{
    m_FixedAngle = fixedAngle;
    if (m_Body == nullptr)
        return;
    m_Body->SetFixedRotation(fixedAngle);
    ApplyMassData();
}

void Rigidbody2D::SetInterpolation(RigidbodyInterpolation2D interpolation)
{
    m_Interpolate = (UInt8)interpolation;
    m_MovementState.m_InterpolationValid = false;
}

// Start awake and start asleep differ only when Create builds a body; on a live body both just
// allow sleeping.
void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D mode)
{
    m_SleepingMode = (UInt8)mode;
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(mode != kRigidbodySleepMode2DNeverSleep);
    if (mode == kRigidbodySleepMode2DNeverSleep)
        m_Body->SetAwake(true);
}

// A Box2D bullet gets continuous collision against other moving bodies too, not only against
// static ones.
void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode)
{
    m_CollisionDetection = (UInt8)mode;
    if (m_Body != nullptr)
        m_Body->SetBullet(mode == kCollisionDetectionMode2DContinuous);
}

// Has no effect without a body, in which case GetSimulated reports false.
void Rigidbody2D::SetSimulated(bool simulated)
{
    if (m_Body != nullptr)
        m_Body->SetEnabled(simulated);
}

bool Rigidbody2D::GetSimulated() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    // Falling asleep also clears the velocities, force and torque (Box2D's SetAwake(false)).
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleeping);
}

// Answers from the body while there is one, since the transform may show an interpolated pose that
// differs from the simulated one.
Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body != nullptr)
        return ToVector(m_Body->GetPosition());
    if (GetGameObjectPtr() != nullptr)
        if (Transform* transform = GetGameObject().QueryComponentTransform())
        {
            const Vector3f position = transform->GetPosition();
            return Vector2f(position.x, position.y);
        }
    return Vector2f(0.0f, 0.0f);
}

// Teleports the body. A pending linear move is dropped and its saved velocity restored, and
// interpolation is invalidated so that no in-between poses are drawn across the jump. The
// transform is not written here.
void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(ClampSigned2D(position.x), ClampSigned2D(position.y)), m_Body->GetAngle());
    m_MovementState.ResetLinearMoveState();
    m_MovementState.m_InterpolationValid = false;
}

// Box2D does not wrap its angle, so a body that has made one and a half turns reports 540. Read
// from the transform instead, the angle stays within one turn either way.
float Rigidbody2D::GetRotation() const
{
    if (m_Body != nullptr)
        return m_Body->GetAngle() * kRadiansToDegrees2D;
    if (GetGameObjectPtr() != nullptr)
        if (Transform* transform = GetGameObject().QueryComponentTransform())
            return TwistAboutZ(transform->GetRotation()) * kRadiansToDegrees2D;
    return 0.0f;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(m_Body->GetPosition(), ClampSigned2D(degrees) * kDegreesToRadians2D);
    m_MovementState.ResetAngularMoveState();
    m_MovementState.m_InterpolationValid = false;
}

// Unlike SetPosition this does not shift the body now: it sets a velocity that brings it to the
// target over one fixed step, so it can touch things on its way.
void Rigidbody2D::MovePosition(const Vector2f& position)
{
    if (m_Body != nullptr)
        m_MovementState.SetLinearMoveState(position);
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (m_Body != nullptr)
        m_MovementState.SetAngularMoveState(degrees * kDegreesToRadians2D);
}

// During a move the body's own velocity is only the means of reaching the target, so the velocity
// from before the move is reported.
Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    if (m_MovementState.m_LinearMovePending)
        return m_MovementState.m_SavedLinearVelocity;
    return ToVector(m_Body->GetLinearVelocity());
}

// A velocity set during a move replaces the saved one and takes effect when the move is reset.
void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr)
        return;
    if (m_MovementState.m_LinearMovePending)
        m_MovementState.m_SavedLinearVelocity = velocity;
    else
        m_Body->SetLinearVelocity(ToBox2D(velocity)); // wakes the body for a non-zero velocity
}

// Degrees outside, radians in the body and in the saved state.
float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    const float radians = m_MovementState.m_AngularMovePending ? m_MovementState.m_SavedAngularVelocity
                                                               : m_Body->GetAngularVelocity();
    return radians * kRadiansToDegrees2D;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (m_Body == nullptr)
        return;
    const float radians = degreesPerSecond * kDegreesToRadians2D;
    if (m_MovementState.m_AngularMovePending)
        m_MovementState.m_SavedAngularVelocity = radians;
    else
        m_Body->SetAngularVelocity(radians);
}

Vector2f Rigidbody2D::GetCenterOfMass() const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLocalCenter()) : Vector2f(0.0f, 0.0f);
}

// The flag stays set when the body is rebuilt, as Create runs ApplyMassData, so the custom centre
// outlives the body it was set on.
void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    if (m_Body == nullptr)
        return;
    m_CustomCenterOfMass = center;
    m_UseCustomCenterOfMass = true;
    ApplyMassData();
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const
{
    return m_Body != nullptr ? ToVector(m_Body->GetWorldCenter()) : Vector2f(0.0f, 0.0f);
}

float Rigidbody2D::GetInertia() const
{
    if (m_Body == nullptr)
        return 0.0f;
    if (m_UseCustomInertia)
        return m_CustomInertia;
    // Box2D reports the inertia about the body origin; ours is about the centre of mass.
    const b2Vec2 center = m_Body->GetLocalCenter();
    // Undoes the shift made in ApplyMassData: with inertia 5 about the origin, mass 4 and centre
    // (1, 0) the result is 5 - 4 = 1.
    return m_Body->GetInertia() - m_Body->GetMass() * b2Dot(center, center);
}

// The clamp keeps the value above zero, which Box2D would take to mean a body that cannot rotate.
void Rigidbody2D::SetInertia(float inertia)
{
    if (m_Body == nullptr)
        return;
    m_CustomInertia = ClampMass(inertia);
    m_UseCustomInertia = true;
    ApplyMassData();
}

// An impulse changes the velocity at once, while a force is gathered and acts during the next
// step. Both wake the body.
void Rigidbody2D::AddForce(const Vector2f& force, ForceMode2D mode)
{
    if (m_Body == nullptr)
        return;
    if (mode == kForceMode2DImpulse)
        m_Body->ApplyLinearImpulseToCenter(ToBox2D(force), true);
    else
        m_Body->ApplyForceToCenter(ToBox2D(force), true);
}

// The force is given in the body's own axes and turned by its angle. On a body rotated by 90
// degrees, (1, 0) pushes along (0, 1).
void Rigidbody2D::AddRelativeForce(const Vector2f& force, ForceMode2D mode)
{
    if (m_Body != nullptr)
        AddForce(ToVector(m_Body->GetWorldVector(ToBox2D(force))), mode);
}

// The position is a world point; a force whose line misses the centre of mass also turns the body.
void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, ForceMode2D mode)
{
    if (m_Body == nullptr)
        return;
    if (mode == kForceMode2DImpulse)
        m_Body->ApplyLinearImpulse(ToBox2D(force), ToBox2D(position), true);
    else
        m_Body->ApplyForce(ToBox2D(force), ToBox2D(position), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode)
{
    if (m_Body == nullptr)
        return;
    if (mode == kForceMode2DImpulse)
        m_Body->ApplyAngularImpulse(torque, true);
    else
        m_Body->ApplyTorque(torque, true);
}

// Takes a world point into the body's frame; GetRelativePoint goes the other way.
Vector2f Rigidbody2D::GetPoint(const Vector2f& point) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLocalPoint(ToBox2D(point))) : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& point) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetWorldPoint(ToBox2D(point))) : Vector2f(0.0f, 0.0f);
}

// World to body axes, by rotation alone: the body's position plays no part for vectors.
Vector2f Rigidbody2D::GetVector(const Vector2f& vector) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLocalVector(ToBox2D(vector))) : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& vector) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetWorldVector(ToBox2D(vector))) : Vector2f(0.0f, 0.0f);
}

// Adds the part due to spin to the velocity of the centre of mass. At 2 radians per second, a
// world point 3 units to the right of the centre gains (0, 6).
Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& point) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLinearVelocityFromWorldPoint(ToBox2D(point)))
                             : Vector2f(0.0f, 0.0f);
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& point) const
{
    return m_Body != nullptr ? ToVector(m_Body->GetLinearVelocityFromLocalPoint(ToBox2D(point)))
                             : Vector2f(0.0f, 0.0f);
}

// Puts the body at rest at the world origin and rebuilds its joints for the new pose. Neither the
// transform nor the movement state is changed.
void Rigidbody2D::CorrectBodyState()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        m_Body->SetAngularVelocity(0.0f);
    }
    RecreateJoints();
}

// Carries a change of the transform into the body. With messages enabled the write came from
// elsewhere, so it also ends pending moves; with them disabled the manager is writing poses, and
// only a kinematic or sleeping body still follows.
void Rigidbody2D::TransformChanged(int flags)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    const bool messagesEnabled = manager == nullptr || manager->GetTransformMessageEnabled();
    RigidbodyMovementState2D& state = m_MovementState;
    if (!messagesEnabled)
    {
        // The manager is writing transforms: a dynamic awake body and this body's own write are not
        // teleports; a kinematic or sleeping body follows what its parent's write did to it.
        if (state.m_WritingTransform || (!m_IsKinematic && m_Body->IsAwake()))
            return;
    }
    if ((flags & kChangedHierarchy) != 0 && manager != nullptr)
        manager->AddRigidbodyUpdates(this);

    const bool positionChanged = (flags & kChangedPosition) != 0;
    const bool rotationChanged = (flags & kChangedRotation) != 0;
    Transform* transform = GetGameObject().QueryComponentTransform();
    if ((positionChanged || rotationChanged) && transform != nullptr)
    {
        const Vector3f position = transform->GetPosition();
        const Quaternionf rotation = transform->GetRotation();
        // With interpolation on, a position within 1e-4 of the recorded one is taken for the
        // interpolation's own write. If 2.0 is recorded, a write of 2.00005 leaves the body alone,
        // while 2.01 moves it.
        bool teleport = positionChanged;
        // The interpolation's own write lands within a hair of the pose it wrote.
        if (positionChanged && state.m_InterpolationValid &&
            m_Interpolate == kRigidbodyInterpolation2DInterpolate &&
            std::fabs(position.x - state.m_CurrentPosition.x) <= kTeleportTolerance &&
            std::fabs(position.y - state.m_CurrentPosition.y) <= kTeleportTolerance)
            teleport = false;
        // Must come after the teleport test, which compares against the pose recorded before this
        // message.
        state.m_CurrentPosition = state.m_LatestPosition = position;
        state.m_CurrentRotation = state.m_LatestRotation = rotation;
        // Starts from the body's pose and replaces only the part that changed, so a change of
        // rotation alone does not pull the body to an interpolated position.
        b2Vec2 target = m_Body->GetPosition();
        float angle = m_Body->GetAngle();
        if (positionChanged)
            target.Set(position.x, position.y);
        if (rotationChanged)
            angle = TwistAboutZ(rotation);
        if (rotationChanged || teleport)
        {
            m_Body->SetTransform(target, angle);
            m_Body->SetAwake(true);
        }
        if (messagesEnabled)
        {
            if (teleport)
                state.m_InterpolationValid = false;
            if (positionChanged)
                state.ResetLinearMoveState();
            if (rotationChanged)
                state.ResetAngularMoveState();
        }
    }
    else if ((flags & kChangedScale) == 0)
        return;
    // Reached after a change of pose or of scale; a change of hierarchy alone has returned above.
    RecreateJoints();
}

// Applies an animation's root motion to the body once: didApply is tested on entry and set at the
// end, so a second receiver of the same data leaves it alone. The position comes as a step to add,
// the rotation as an absolute target. A kinematic body is moved directly, a dynamic one gets a
// velocity so that it still collides.
void Rigidbody2D::ApplyRootMotionBuiltin(RootMotionData* data)
{
    if (m_Body == nullptr || data == nullptr || data->didApply)
        return;
    const float targetAngle = TwistAboutZ(data->targetRotation);
    if (m_IsKinematic)
    {
        const b2Vec2 position = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(position.x + data->deltaPosition.x, position.y + data->deltaPosition.y),
                             targetAngle);
    }
    else
    {
        Quaternionf r(0.0f, 0.0f, 0.0f, 1.0f);
        if (Transform* transform = GetGameObject().QueryComponentTransform())
            r = transform->GetRotation();
        // In the frame of the transform only the local up keeps a share of the body's own velocity.
        const Quaternionf toLocal = Inverse(r);
        const Vector2f current = GetVelocity();
        const Vector3f localCurrent = RotateVectorByQuat(toLocal, Vector3f(current.x, current.y, 0.0f));
        // Dividing the step by the frame time gives a velocity: 0.05 units at an inverse time of
        // 50 is 2.5 units per second.
        const Vector3f localRoot = RotateVectorByQuat(
            toLocal, data->deltaPosition * GetTimeManager().GetActiveTime().m_InvDeltaTime);
        const float g = data->gravityWeight;
        // The gravity weight blends the vertical part: 1 keeps the body's own fall, 0 takes the
        // animation's. With g = 0.25, a body velocity of -4 and a root velocity of 2 the result is
        // -1 + 1.5 = 0.5.
        const Vector3f local(localRoot.x, g * localCurrent.y + (1.0f - g) * localRoot.y, localRoot.z);
        if (m_GravityScale > 0.0f && m_Body->GetType() == b2_dynamicBody)
        {
            // Cancels the share (1 - g) of gravity for this step.
            const Vector2f gravity = GetPhysics2DSettings().GetGravity();
            // The factor is negative for g below 1, so the force points against gravity. With g =
            // 0.25, mass 2, scale 1 and gravity -10 it is -1.5, a push of 15 against a weight of
            // 20, which leaves a quarter.
            const float scale = m_GravityScale * m_Mass * (g - 1.0f);
            m_Body->SetAwake(true);
            m_Body->ApplyForceToCenter(b2Vec2(gravity.x * scale, gravity.y * scale), true);
        }
        const Vector3f world = RotateVectorByQuat(r, local);
        m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        MoveRotation(targetAngle * kRadiansToDegrees2D);
    }
    m_Body->SetAwake(true);
    data->didApply = true;
}

// Ends a linear move and returns what it borrowed. Gravity and damping come from the component's
// fields, not from a copy, so values set during the move take effect here. Without a pending move
// it changes nothing.
void RigidbodyMovementState2D::ResetLinearMoveState()
{
    if (!m_LinearMovePending)
        return;
    m_LinearMovePending = false;
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody)
        body->SetLinearVelocity(ToBox2D(m_SavedLinearVelocity));
    body->SetGravityScale(m_Owner->m_GravityScale);
    body->SetLinearDamping(m_Owner->m_LinearDrag);
}

// The angular counterpart; the saved velocity is in radians per second, as the body expects.
void RigidbodyMovementState2D::ResetAngularMoveState()
{
    if (!m_AngularMovePending)
        return;
    m_AngularMovePending = false;
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody)
        body->SetAngularVelocity(m_SavedAngularVelocity);
    body->SetAngularDamping(m_Owner->m_AngularDrag);
}

// Starts a new interpolation interval at the latest pose. It has to run before a newer pose is
// stored there, or both ends of the interval would be the same.
void RigidbodyMovementState2D::SetInterpolationState()
{
    m_PreviousPosition = m_LatestPosition;
    m_PreviousRotation = m_LatestRotation;
    m_InterpolationValid = true;
}

// Picks the velocity that covers the distance in one fixed step: from x = 1 to 1.5 at 0.02 seconds
// is 25 units per second. Gravity and damping are switched off because either would make the body
// miss the target.
void RigidbodyMovementState2D::SetLinearMoveState(const Vector2f& target)
{
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    const float dt = GetTimeManager().GetFixedDeltaTime();
    // A second call before the reset must not save again, or the first move's velocity would
    // replace the real one.
    if (!m_LinearMovePending)
        m_SavedLinearVelocity = ToVector(body->GetLinearVelocity());
    if (body->GetType() != b2_staticBody)
    {
        const b2Vec2 position = body->GetPosition();
        body->SetLinearVelocity(b2Vec2((target.x - position.x) / dt, (target.y - position.y) / dt));
    }
    body->SetGravityScale(0.0f);
    body->SetLinearDamping(0.0f);
    m_LinearMovePending = true;
}

void RigidbodyMovementState2D::SetAngularMoveState(float radians)
{
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    const float delta = radians - body->GetAngle();
    // Taking atan2 of the sine and cosine wraps the difference to half a turn, so the body goes
    // the short way. From 10 to 350 degrees the difference of 340 becomes -20, which at 0.02
    // seconds is -1000 degrees per second.
    const float wrapped = std::atan2(std::sin(delta), std::cos(delta));
    const float omega = wrapped / GetTimeManager().GetFixedDeltaTime();
    if (!m_AngularMovePending)
        m_SavedAngularVelocity = body->GetAngularVelocity();
    if (body->GetType() != b2_staticBody)
        body->SetAngularVelocity(omega);
    body->SetAngularDamping(0.0f);
    m_AngularMovePending = true;
}
