/*
 * Keeps one kit shape per active, enabled collider and carries changes of layer, material, trigger
 * state and pose over to it. FinalizeCreate either hangs the shape on the actor of the nearest
 * Rigidbody or gives it a static actor of its own. The actor's userData records which: a Rigidbody
 * pointer or null, and Cleanup, GetRigidbody and the pose updates branch on it. The shape's filter
 * words hold the layer, contact report bits and a pointer back to the collider. With no shape,
 * m_Shape is null; the stored settings still change and take effect when the next shape is built.
 */
#include "Runtime/Dynamics/Dynamics3/Collider.h"

#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

using namespace physx;

namespace
{
const int kColliderValueFlags = 0x800;
const char kCouldNotCreateActor[] =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

void LogWithInstance(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, "", __LINE__, kLogModeError, instanceID);
}

// The matrix must be rotation and translation without scale, since a kit transform has no place
// for scale. Elements 12 to 14 are the translation column.
PxTransform MatrixToPxTransform(const Matrix4x4f& matrix)
{
    Quaternionf rotation;
    MatrixToQuaternion(matrix, rotation);
    return ToPxTransform(Vector3f(matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14]), rotation);
}

// Composes two poses so that b is read in a's frame. With a at (1,0,0) turned 90 degrees about z
// and b at (2,0,0), b's position rotates to (0,2,0) and the result sits at (1,2,0). The product
// rotation is normalized so that rounding does not leave a quaternion the kit would reject.
PxTransform Multiply(const PxTransform& a, const PxTransform& b)
{
    const Quaternionf qa(a.q.x, a.q.y, a.q.z, a.q.w);
    const Quaternionf qb(b.q.x, b.q.y, b.q.z, b.q.w);
    const Vector3f p = RotateVectorByQuat(qa, Vector3f(b.p.x, b.p.y, b.p.z)) + Vector3f(a.p.x, a.p.y, a.p.z);
    return ToPxTransform(p, NormalizeSafe(qa * qb));
}

// The shape must be attached to an actor, because its local pose is relative to that actor.
PxTransform ShapeWorldPose(const PxShape& shape)
{
    return Multiply(shape.getActor()->getGlobalPose(), shape.getLocalPose());
}

// Gives null both when the ID does not resolve and when it belongs to an object that is not a
// Collider, so callers have a single case to test.
Collider* ColliderWithID(int id)
{
    return dynamic_cast<Collider*>(Object::IDToPointer(id));
}

// The receiver is cast to Component first and to Collider second: a void pointer has to return to
// the type it was made from before a downcast may adjust it. The other handlers do the same.
void MessageLayerChanged(void* receiver, int, MessageData&)
{
    static_cast<Collider*>(static_cast<Orvex::Component*>(receiver))->SetupLayer();
}

void MessageForceRecreate(void* receiver, int, MessageData&)
{
    Collider* collider = static_cast<Collider*>(static_cast<Orvex::Component*>(receiver));
    collider->RecreateCollider(nullptr);
}

void MessageTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Collider*>(static_cast<Orvex::Component*>(receiver))->TransformChanged(data.GetData<int>());
}
} // namespace

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider, "Collider")

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Shape(nullptr)
    , m_IsTrigger(false)
    , m_Enabled(true)
{
}

Collider::~Collider() {}

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kColliderValueFlags);
    // Remapping is concerned with object references alone, and the material is the one reference
    // this class transfers, so the plain flags below are skipped.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kColliderValueFlags);
    // The transfer order is the stored layout, so fields cannot be reordered freely. The alignment
    // afterwards pads the single-byte flags, whose number depends on what the subclass supports.
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(Collider)

void Collider::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kLayerChanged, MessageLayerChanged,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kForceRecreateCollider, MessageForceRecreate,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, MessageTransformChanged,
                                              kMessageParameterInt);
}

Transform& Collider::GetTransform() const
{
    return *GetGameObject().QueryComponentTransform();
}

// The pointer test has to come first, because the calls after it need a game object.
bool Collider::IsActiveAndEnabled() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && m_Enabled;
}

// Brings the shape in line with freshly loaded values. An inactive or disabled collider loses its
// shape; an active one keeps the shape it has, or gets one if it has none. The body's mass is
// refreshed last, when the shape is certain to be attached if it could be made.
void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsActiveAndEnabled())
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreatePhysXObjIfNeeded();
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

// Both directions share one path: the old shape goes first, then CreatePhysXObjIfNeeded tests the
// new m_Enabled value and builds nothing when the collider was just disabled.
void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Cleanup();
    CreatePhysXObjIfNeeded();
}

// Removes this collider from the sets of those it lists itself; a collider that lists this one
// without being listed here is not reached, so pairs need recording on both sides. Each call edits
// the partner's list and not the one being walked, which keeps the loop's iterators valid.
void Collider::LeavePartnersIgnoreSets()
{
    for (int id : m_IgnoredColliders)
    {
        Collider* other = ColliderWithID(id);
        if (other != nullptr && other != this)
            other->IgnoreCollision(*this, false);
    }
}

void Collider::Deactivate(Orvex::DeactivateOperation operation)
{
    Cleanup();
    // The partners forget this collider; its own list stays.
    LeavePartnersIgnoreSets();
    Super::Deactivate(operation);
}

void Collider::MainThreadCleanup()
{
    Cleanup();
    // Has to run before the list is cleared, since the list is how the partners are found.
    LeavePartnersIgnoreSets();
    m_IgnoredColliders.clear();
    Super::MainThreadCleanup();
}

// Reports the body the shape is attached to now, which may differ from what the hierarchy would
// give after a reparenting. Null means either no shape or a static actor.
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // A body's actor may carry shapes of other colliders, so just this shape is detached, waking
    // whatever was touching it. A static actor was made for this shape alone in FinalizeCreate and
    // is released together with it. The pointer is cleared because the shape is gone in both
    // cases.
    PxRigidActor* actor = m_Shape->getActor();
    if (actor->userData != nullptr)
        actor->detachShape(*m_Shape, true);
    else
        actor->release();
    m_Shape = nullptr;
}

// Rebuilds an existing shape and does nothing without one, so it cannot bring a disabled or
// inactive collider into the simulation.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreatePhysXObjIfNeeded()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

// Unlike ReCreate, this goes by the active and enabled state, not by whether a shape exists. The
// ignore argument names a body to pass over in the search for the one to attach to.
void Collider::RecreateCollider(const Rigidbody* ignore)
{
    if (IsActiveAndEnabled())
        Create(ignore);
}

// The collider's own game object wins, then the nearest ancestor; inactive bodies and the ignored
// one are skipped and the walk goes on. For a collider on Hand, under Arm with body B, under Root
// with body A, the answer is B, or A when B is ignored.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    auto usable = [ignore](const Orvex::GameObject& gameObject) -> Rigidbody* {
        Rigidbody* body = dynamic_cast<Rigidbody*>(gameObject.QueryComponentExactTypeImplementation(54));
        if (body == nullptr || body == ignore || body->GetGameObjectPtr() == nullptr || !body->GetGameObject().IsActive())
            return nullptr;
        return body;
    };
    if (Rigidbody* own = usable(GetGameObject()))
        return own;
    for (Transform* parent = GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
        if (parent->GetGameObjectPtr() != nullptr)
            if (Rigidbody* body = usable(parent->GetGameObject()))
                return body;
    return nullptr;
}

void Collider::FinalizeCreate(PxGeometry& geometry, const Rigidbody* ignore)
{
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    if (body != nullptr && GetDynamicsSDK() != nullptr)
    {
        // Must come before GetActor, so that the body has had the chance to make its actor.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogWithInstance(kCouldNotCreateActor, GetInstanceID());
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        CreateShapeInternal(geometry, actor, mode, !body->GetDetectCollisions());
        // On a body the shape is placed relative to the actor. If the relative matrix holds a
        // value that is not finite, the pose is left as the shape was created. The mass update
        // follows, once shape and pose are in place.
        Matrix4x4f relative;
        if (GetRelativePositionAndRotation(*body->GetGameObject().QueryComponentTransform(), relative))
            m_Shape->setLocalPose(MatrixToPxTransform(relative));
        body->UpdateMassDistribution();
        return;
    }
    // Without a kit (it failed to start, which was said, or a tool that never starts it) there is
    // nothing to make and nothing more to say.
    PxPhysics* sdk = GetDynamicsSDK();
    if (sdk == nullptr)
        return;
    PxRigidStatic* actor = sdk->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        LogWithInstance(kCouldNotCreateActor, GetInstanceID());
        return;
    }
    // Null marks the actor as this collider's own. It has to be set before CreateShapeInternal,
    // which reads userData as a Rigidbody pointer.
    actor->userData = nullptr;
    CreateShapeInternal(geometry, actor, 0, false);
    // The actor gets its real pose before it joins the scene, so the simulation never sees it at
    // the pose it was created with.
    FetchPoseFromTransform();
    if (PxScene* scene = GetDynamicsScene())
        scene->addActor(*actor);
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

// Recomputes three flags and leaves the others, such as visualization, as they were. A trigger is
// never a simulation shape, as the kit does not allow both at once. A triangle mesh or height
// field on a moving, non-kinematic body can be found by queries but does not collide, because the
// kit does not simulate such shapes there.
uint16_t Collider::ShapeFlagsFor(uint16_t flags, bool trigger, int geometryType, bool dynamicActor, bool kinematic)
{
    flags &= ~(PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    if (trigger)
        return flags | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    const bool meshLike = geometryType == PxGeometryType::eTRIANGLEMESH || geometryType == PxGeometryType::eHEIGHTFIELD;
    if (meshLike && dynamicActor && !kinematic)
        return flags | PxShapeFlag::eSCENE_QUERY_SHAPE;
    return flags | PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
}

// Stay is tested first because its value contains the enter and exit value and adds 0x800. Both
// leave the low byte clear, where the layer is stored.
uint32_t Collider::ContactReportBits(int mask)
{
    if (mask & Orvex::kSupportsCollisionStay)
        return 0x21C00;
    if (mask & Orvex::kSupportsCollisionEnterExit)
        return 0x21400;
    return 0;
}

namespace
{
// The type test guards the cast: a static actor has no rigid body flags to read.
bool IsKinematicDynamic(const PxRigidActor& actor)
{
    return actor.getType() == PxActorType::eRIGID_DYNAMIC &&
           (static_cast<const PxRigidDynamic&>(actor).getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
}
} // namespace

// Needs the actor's userData to be settled already. When there is no material at all, not even the
// manager's default, or the kit refuses the shape, m_Shape stays null and nothing else is set.
void Collider::CreateShapeInternal(PxGeometry& geometry, PxRigidActor* actor, int mode, bool disable)
{
    PxMaterial* material = GetPxMaterial();
    if (material == nullptr)
        material = PhysicsManager::GetDefaultPxMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor->createShape(geometry, &material, 1,
                                 PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
    if (m_Shape == nullptr)
        return;
    // Lets a ray hit lead back to the collider: PxToRaycastHit copies this pointer.
    m_Shape->userData = this;
    const bool dynamic = actor->getType() == PxActorType::eRIGID_DYNAMIC;
    const PxShapeFlags flags =
        ShapeFlagsFor(m_Shape->getFlags(), m_IsTrigger, geometry.getType(), dynamic, IsKinematicDynamic(*actor));

    int mask = GetGameObject().GetSupportedMessages();
    // A shape joining a vehicle's body carries the vehicle's index at once, so its wheels' rays
    // pass it before the next rewrite of the vehicle's filter words.
    uint32_t vehicleWord = 0;
    // A handler on the collider's object or on the body's is enough to ask for contact reports, so
    // the two masks are joined. The vehicle index is stored plus one, which leaves 0 to mean no
    // vehicle: index 0 gives 0x10000 and index 2 gives 0x30000.
    if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
    {
        mask |= body->GetGameObject().GetSupportedMessages();
        if (body->GetVehicleIndex() >= 0)
            vehicleWord = (uint32_t)(body->GetVehicleIndex() + 1) << 16;
    }
    uint32_t word1 = 0, word3 = 0;
    SelfPointerToWords(this, word1, word3);
    // The layer fills the low byte and the report bits lie above it: layer 8 with enter and exit
    // handlers gives 0x21408.
    const uint32_t word0 = GetGameObject().GetLayer() | ContactReportBits(mask);
    const uint32_t word2 = (mode == 1 ? kFilterContinuous : mode == 2 ? kFilterContinuousDynamic : 0) |
                           (dynamic ? kFilterDynamicActor : kFilterStaticActor) | (disable ? kFilterCollisionsDisabled : 0);
    // The two sets differ in word 2 alone: collision mode, actor kind and the disabled bit for
    // simulation, the vehicle for queries.
    m_Shape->setSimulationFilterData(PxFilterData(word0, word1, word2, word3));
    m_Shape->setQueryFilterData(PxFilterData(word0, word1, vehicleWord, word3));
    m_Shape->setFlags(flags);
    // The kit requires the contact offset to be greater than the rest offset, so the rest offset
    // is fixed at 0 before the contact offset is set.
    m_Shape->setRestOffset(0);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
        m_Shape->setContactOffset(manager->GetMinPenetrationForPenalty());
    SetDisableCollision(disable);
}

PPtr<PhysicMaterial> Collider::GetMaterial() const
{
    return m_Material;
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        LogWithInstance(std::string("Setting the Material property is not supported for Colliders of type ") +
                            GetClassName() + ".",
                        GetInstanceID());
    m_Material = material;
    // An empty reference is stored but leaves the shape with the material it has; so does one that
    // does not resolve or has no kit material.
    if (m_Shape == nullptr || material.GetInstanceID() == 0)
        return;
    PhysicMaterial* resolved = material;
    if (resolved != nullptr && resolved->GetPxMaterial() != nullptr)
    {
        PxMaterial* px = resolved->GetPxMaterial();
        m_Shape->setMaterials(&px, 1);
    }
}

// Null tells CreateShapeInternal to fall back on the default material.
PxMaterial* Collider::GetPxMaterial() const
{
    if (m_Material.GetInstanceID() == 0)
        return nullptr;
    PhysicMaterial* material = m_Material;
    return material != nullptr ? material->GetPxMaterial() : nullptr;
}

void Collider::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    // The flags are changed in place, without a rebuild. The shape may have started or stopped
    // being a simulation shape, so the body's mass distribution is worked out again.
    PxRigidActor& actor = *m_Shape->getActor();
    m_Shape->setFlags(ShapeFlagsFor(m_Shape->getFlags(), trigger, m_Shape->getGeometryType(),
                                    actor.getType() == PxActorType::eRIGID_DYNAMIC, IsKinematicDynamic(actor)));
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SetDisableCollision(bool disable)
{
    if (m_Shape == nullptr)
        return;
    // Filter data is replaced as a whole, so it is read, changed in one bit and written back; the
    // mode and actor bits of word 2 survive.
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word2 = disable ? (data.word2 | kFilterCollisionsDisabled) : (data.word2 & ~(uint32_t)kFilterCollisionsDisabled);
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetupLayer()
{
    if (m_Shape == nullptr)
        return;
    uint32_t word1 = 0, word3 = 0;
    SelfPointerToWords(this, word1, word3);
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    // Swaps the low byte and keeps the report bits: 0x21408 moved to layer 3 becomes 0x21403. Word
    // 2 is left alone in both sets, which keeps the collision mode in one and the vehicle in the
    // other.
    simulation.word0 = (simulation.word0 & ~0xFFu) | GetGameObject().GetLayer();
    simulation.word1 = word1;
    simulation.word3 = word3;
    m_Shape->setSimulationFilterData(simulation);
    PxFilterData query = m_Shape->getQueryFilterData();
    query.word0 = simulation.word0;
    query.word1 = word1;
    query.word3 = word3;
    m_Shape->setQueryFilterData(query);
}

void Collider::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    // Shapes on a body are left out because their bits also depend on the body's messages, and the
    // mask given here covers one object.
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word0 = (data.word0 & 0xFF) | ContactReportBits(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::RigidbodyMassDistributionChanged()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

// Changes this collider's set and not the other's. The IDs stay sorted and unique, which the
// binary search in ShouldIgnoreCollision relies on: adding 5 to {3, 9} inserts before 9, and
// adding 9 again changes nothing.
void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    const int id = other.GetInstanceID();
    auto at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), id);
    const bool present = at != m_IgnoredColliders.end() && *at == id;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, id);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}

bool Collider::ShouldIgnoreCollision(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other.GetInstanceID());
}

void Collider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    out.SetTR(transform.GetPosition(), transform.GetRotation());
}

void Collider::GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center, Matrix4x4f& out) const
{
    out.SetTR(transform.TransformPoint(center), transform.GetRotation());
}

// Gives the collider's pose in the body's frame, both without scale. With an unrotated body at
// (1,0,0) and a collider at (3,0,0), the translation is (2,0,0). On false the matrix holds values
// that are not finite and must not reach the kit; the callers here then keep the old local pose.
bool Collider::GetRelativePositionAndRotation(const Transform& body, Matrix4x4f& out) const
{
    Matrix4x4f own;
    GetPositionAndRotation(GetTransform(), own);
    out = body.GetWorldToLocalMatrixNoScale();
    out *= own;
    // Leaves out 3, 7 and 11, which lie in the bottom row and carry no rotation or translation.
    static const int kChecked[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
    for (int index : kChecked)
    {
        if (!IsFinite(out.m_Data[index]))
        {
            LogWithInstance("Infinity or nan floating point numbers appear when calculating matrices for collider.",
                            GetInstanceID());
            return false;
        }
    }
    return true;
}

void Collider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(Vector3f::zero);
}

// Moves the whole actor, so it suits a shape on its own static actor; on a body it would drag the
// body along.
void Collider::FetchPoseFromTransformUtility(const Vector3f& center)
{
    if (m_Shape == nullptr)
        return;
    const Transform& transform = GetTransform();
    m_Shape->getActor()->setGlobalPose(ToPxTransform(transform.TransformPoint(center), transform.GetRotation()), true);
}

void Collider::TransformChanged(int mask)
{
    if (m_Shape == nullptr || (mask & 32) == 0)
        return;
    // Compares the body the shape hangs on with the one the hierarchy gives now, and rebuilds when
    // they differ. Moves that keep the same body skip that cost.
    if (GetRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::RePoseAfterTransformChange(int mask)
{
    // The qualified call always runs this class's version, so a subclass may call this method from
    // its own override without recursing. It may rebuild the shape or leave none, which is why
    // m_Shape is tested again and the body is fetched after it.
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetRigidbody();
    if (body != nullptr)
    {
        Matrix4x4f relative;
        if (GetRelativePositionAndRotation(*body->GetGameObject().QueryComponentTransform(), relative))
            SetShapeLocalPoseAndWakeUpActor(m_Shape, m_Shape->getActor(), relative);
    }
    else
        FetchPoseFromTransform();
    if (mask & 8)
        ScaleChanged();
    // A collider on the body's own object keeps its place relative to the body, so its mass needs
    // refreshing just for mask bit 8 or the top bit. One on another object may have shifted the
    // mass with any change.
    if (body != nullptr && (body->GetGameObjectPtr() != GetGameObjectPtr() || (mask & 8) || (mask & (int)0x80000000)))
        RigidbodyMassDistributionChanged();
}

AABB Collider::GetBounds() const
{
    if (m_Shape != nullptr)
        return getShapeWorldBounds(*m_Shape);
    // Without a shape the result is a box of zero size at the transform's position, so callers get
    // a usable location.
    return AABB(GetTransform().GetPosition(), Vector3f::zero);
}

void Collider::ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const
{
    sqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape != nullptr)
    {
        CalculateClosestPoint(position, getShapeWorldBounds(*m_Shape), point, sqrDistance);
        return;
    }
    // Without a shape the transform's position stands in for the bounds. The distance is squared:
    // from the origin to (3,4,0) it is 25.
    point = GetTransform().GetPosition();
    sqrDistance = SqrMagnitude(point - position);
}

// Tests this one shape directly and not through the scene, so layers and ignored pairs play no
// part.
bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    PxRaycastHit pxHit;
    pxHit.faceIndex = 0xFFFFFFFF;
    // The kit wants a finite length, so an unlimited ray becomes one of the largest float.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = 3.4028235e38f;
    const PxGeometryHolder geometry = m_Shape->getGeometry();
    const Vector3f& o = ray.m_Origin;
    const Vector3f& d = ray.m_Direction;
    const PxU32 count = PxGeometryQuery::raycast(PxVec3(o.x, o.y, o.z), PxVec3(d.x, d.y, d.z), geometry.any(),
                                                 ShapeWorldPose(*m_Shape), maxDistance,
                                                 PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE |
                                                     PxHitFlag::eUV,
                                                 1, &pxHit);
    if (count == 0)
        return false;
    // A direct geometry query does not know which shape it was given. Without this the conversion
    // would find neither the collider nor the triangle index.
    pxHit.shape = m_Shape;
    PxToRaycastHit(pxHit, hit);
    return true;
}

// Splits the address over two 32-bit filter words: 0x7F1234567890 gives word 1 as 0x34567890 and
// word 3 as 0x7F12. WordsToPointer joins them again, and its result may be used just as long as
// that collider exists.
void Collider::SelfPointerToWords(const Collider* collider, uint32_t& word1, uint32_t& word3)
{
    const uint64_t address = (uint64_t)(uintptr_t)collider;
    word1 = (uint32_t)address;
    word3 = (uint32_t)(address >> 32);
}

Collider* Collider::WordsToPointer(uint32_t word1, uint32_t word3)
{
    return (Collider*)(uintptr_t)(((uint64_t)word3 << 32) | word1);
}

AABB getShapeWorldBounds(const PxShape& shape)
{
    const PxGeometryHolder geometry = shape.getGeometry();
    // The factor enlarges the box by one percent about its centre, so a half size of 1 comes out
    // as 1.01. The AABB takes centre and half size: 0 to 4 on an axis becomes centre 2, extent 2.
    const PxBounds3 bounds = PxGeometryQuery::getWorldBounds(geometry.any(), ShapeWorldPose(shape), 1.01f);
    const Vector3f minimum(bounds.minimum.x, bounds.minimum.y, bounds.minimum.z);
    const Vector3f maximum(bounds.maximum.x, bounds.maximum.y, bounds.maximum.z);
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

void SetShapeLocalPoseAndWakeUpActor(PxShape* shape, PxRigidActor* actor, const Matrix4x4f& matrix)
{
    shape->setLocalPose(MatrixToPxTransform(matrix));
    // The kit accepts a wake-up just for a dynamic, non-kinematic actor that is in a scene, hence
    // the three tests. A sleeping body would otherwise not react to the moved shape.
    if (actor->getType() == PxActorType::eRIGID_DYNAMIC && actor->getScene() != nullptr && !IsKinematicDynamic(*actor))
        static_cast<PxRigidDynamic*>(actor)->wakeUp();
}

void PxToRaycastHit(const PxRaycastHit& from, RaycastHit& to)
{
    to.point = Vector3f(from.position.x, from.position.y, from.position.z);
    to.normal = Vector3f(from.normal.x, from.normal.y, from.normal.z);
    // Only triangle meshes number their triangles (the kit's remap is the identity).
    const bool triangles = from.shape != nullptr && from.shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH;
    to.faceID = triangles ? from.faceIndex : 0xFFFFFFFF;
    to.distance = from.distance;
    to.uv = Vector2f(from.u, from.v);
    // This is the Collider pointer set in CreateShapeInternal, or null when the hit names no
    // shape.
    to.collider = from.shape != nullptr ? from.shape->userData : nullptr;
}
