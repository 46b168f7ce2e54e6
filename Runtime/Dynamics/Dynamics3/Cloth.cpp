/*
 * Simulates the mesh of a skinned renderer as a kit cloth and writes the result back over the
 * skin. Create turns the mesh into particles, a fabric and collider tables; the setters store
 * their values with or without a kit cloth, and ApplyConfiguration replays them once one exists.
 * SetUpSkinnedBuffers hands the skinned vertices to the kit as constraints, and
 * ReadBackSkinnedBuffers later overwrites the same buffers, so the two run as a pair in that
 * order. LateUpdateStep handles accelerations, the fade and pending wakes. Particles live in the
 * root bone's space with its scale baked in, and m_VertexToParticle links mesh vertices to them.
 */
#include "Runtime/Dynamics/Dynamics3/Cloth.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCloth.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/CollisionMeshCooking.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

using namespace physx;

// One generator serves every cloth, so the numbers a cloth draws depend on how many others updated
// before it.
Rand gClothRand(1);

namespace
{
// Stands for "no limit" in both coefficients. Code that scales a distance tests for it first,
// because multiplying it by a scale above 1 would overflow to infinity.
const float kClothUnconstrained = FLT_MAX;
const int kClothVectorNodeFlag = 0x200000;
const int kClothHideInEditor = 1;

void ClothError(const char* message)
{
    DebugStringToFile(message, 0, "", __LINE__, kLogModeError, 0);
}

// The clamps of the setters; NaN passes each one.
float ClothAtLeastZero(float value)
{
    if (value < 0)
    {
        ClothError("value must be greater than or equal to 0");
        return 0;
    }
    return value;
}

// Upper half of the range check: 1 itself passes without a message.
float ClothAtMostOne(float value)
{
    if (value > 1)
    {
        ClothError("value must be smaller than or equal to 1");
        return 1;
    }
    return value;
}

// At most one message is logged per call, since the 0 that replaces a negative value passes the
// second test. So -0.5 becomes 0 and 1.5 becomes 1.
float ClothUnitRange(float value)
{
    return ClothAtMostOne(ClothAtLeastZero(value));
}

// Keeps the low 23 bits and multiplies by 2^-23, giving a value from 0 up to but not including 1.
// The largest, 8388607, still fits a float exactly.
float ClothRandomUnit()
{
    return (float)(gClothRand.Get() & 0x7FFFFFu) * 1.1920929e-7f;
}

// Yields 0 when there is no time manager; LateUpdateStep then sees no root velocity and a timed
// fade stands still.
float ClothFrameDeltaTime()
{
    const TimeManager* clock = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return clock != nullptr ? clock->GetDeltaTime() : 0.0f;
}

// Carries position and rotation only. The scale has no place in a kit pose, which is why Create
// multiplies it into the vertices instead.
PxTransform ClothPose(const Transform& transform)
{
    const Vector3f p = transform.GetPosition();
    const Quaternionf q = transform.GetRotation();
    return PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w));
}

// The stride is in bytes, so the vector may sit among other vertex attributes in an interleaved
// buffer.
const Vector3f& SkinnedAt(const UInt8* buffer, unsigned long stride, size_t index)
{
    return *reinterpret_cast<const Vector3f*>(buffer + index * stride);
}
} // namespace

namespace Orvex
{
ORVEX_IMPLEMENT_OBJECT_CLASS(Cloth, "Cloth", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(Cloth)

Cloth::ClothConstrainCoefficients::ClothConstrainCoefficients()
    : maxDistance(kClothUnconstrained)
    , collisionSphereDistance(kClothUnconstrained)
{
}

// Only these two distances are stored per particle; the inverse weight is derived from maxDistance
// in Create.
template <class TransferFunction> void Cloth::ClothConstrainCoefficients::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxDistance, "maxDistance");
    transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
}

// Starts with the fade at 0 and its target at 1, so a new cloth blends in from the skin over 0.1.
// The pending teleport makes the first exchange place the particles on the skin rather than drag
// them there.
Cloth::Cloth(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Coefficients(kMemDynamicArray)
    , m_SphereColliderList(kMemDynamicArray)
    , m_CapsuleSlots(kMemDynamicArray)
    , m_CollisionSpheres(kMemDynamicArray)
    , m_PhysXCloth(nullptr)
    , m_ClothScene(nullptr)
    , m_MeshInstanceID(0)
    , m_NumParticles(0)
    , m_NumMeshVertices(0)
    , m_VertexToParticle(kMemVertexData)
    , m_Indices(kMemVertexData)
    , m_Vertices(kMemVertexData)
    , m_Normals(kMemVertexData)
    , m_SkinnedVertices(nullptr)
    , m_SkinnedNormals(nullptr)
    , m_SkinnedStride(0)
    , m_FadeValue(0)
    , m_FadeTarget(1)
    , m_FadeTime(0.1f)
    , m_SuspendCount(0)
    , m_PutToSleep(false)
    , m_WakeRequested(false)
    , m_TeleportPending(true)
    , m_HasFixedParticles(false)
    , m_LastRootPosition(0, 0, 0)
    , m_LateUpdateNode(this)
{
    ResetConfiguration();
}

Cloth::~Cloth()
{
    // A cloth is deactivated before it goes; one deleted without that still frees its kit cloth.
    ReleaseActor();
}

void Cloth::ReleaseActor()
{
    if (m_PhysXCloth != nullptr)
    {
        // The fabric is fetched first because the cloth cannot be asked for it once released. The
        // cloth goes before the fabric it uses, and clearing the pointer makes a second call
        // harmless.
        PxClothFabric* fabric = m_PhysXCloth->getFabric();
        m_PhysXCloth->release();
        fabric->release();
        m_PhysXCloth = nullptr;
    }
}

// The order of these calls is the serialized layout, and Align follows each run of bools so that
// the next value starts on its boundary. Runtime state such as the fade, the suspend count and the
// mesh ID is not stored.
template <class TransferFunction> void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration", kClothVectorNodeFlag);
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration", kClothVectorNodeFlag);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", kClothHideInEditor);
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}

void Cloth::Reset()
{
    Super::Reset();
    ResetConfiguration();
}

// Shared by the constructor and Reset. It writes fields only: a live kit cloth sees these values
// when ApplyConfiguration next runs, and the coefficients and collider lists are left alone.
void Cloth::ResetConfiguration()
{
    m_StretchingStiffness = 1;
    m_BendingStiffness = 0;
    m_UseTethers = true;
    m_UseGravity = true;
    m_Damping = 0;
    m_ExternalAcceleration = Vector3f::zero;
    m_RandomAcceleration = Vector3f::zero;
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1;
    m_Friction = 0.5f;
    m_CollisionMassScale = 0;
    m_UseContinuousCollision = true;
    m_UseVirtualParticles = true;
    m_SolverFrequency = 120;
    m_SleepThreshold = 0.1f;
}

// Matches the exact class, so a renderer of a derived type is not found, and the static cast needs
// no further check. Null without a game object or such a renderer; callers have to test.
SkinnedMeshRenderer* Cloth::GetRenderer() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(
        gameObject->QueryComponentExactTypeImplementation(SkinnedMeshRenderer::GetClassIDStatic()));
}

// Without a renderer the object's own transform stands in for the root bone, and that path needs a
// game object to be present.
Transform& Cloth::GetRootBone()
{
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        return renderer->GetActualRootBone();
    return *GetGameObject().QueryComponentTransform();
}

void Cloth::AddToManager()
{
    if (LateBehaviourManager* manager = GetLateBehaviourManager())
        manager->AddBehaviour(m_LateUpdateNode, -1);
}

void Cloth::RemoveFromManager()
{
    // With no manager left the node unlinks itself, so it does not stay in a list after this cloth
    // is gone.
    if (LateBehaviourManager* manager = GetLateBehaviourManager())
        manager->RemoveBehaviour(m_LateUpdateNode);
    else
        m_LateUpdateNode.RemoveFromList();
}

// Brings the kit cloth in line with m_SuspendCount. m_PutToSleep records that the sleep was
// imposed here, so a cloth that had come to rest by itself is not woken on resume. With two
// suspensions open, closing one changes nothing; the wake comes when the count reaches 0.
void Cloth::ReconcileSleep()
{
    if (m_PhysXCloth == nullptr)
        return;
    if (m_SuspendCount != 0 && !m_PhysXCloth->isSleeping())
    {
        m_PutToSleep = true;
        m_PhysXCloth->putToSleep();
    }
    // Only a resumed cloth wakes: a suspended one that sleeps already stays asleep.
    else if (m_SuspendCount == 0 && m_PutToSleep)
    {
        m_PutToSleep = false;
        m_PhysXCloth->wakeUp();
    }
}

void Cloth::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Runs before any kit cloth may exist: the setters also clamp the loaded fields, so Create
    // starts from values in range.
    ApplyConfiguration();
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        // A cloth that already exists is kept and merely asked to wake, which LateUpdateStep
        // carries out.
        if (m_PhysXCloth != nullptr)
            m_WakeRequested = true;
        else
            Create();
    }
    else
    {
        Cleanup();
        m_NumParticles = m_NumMeshVertices = 0;
    }
    m_SuspendCount = 0;
    if (!GetEnabled())
    {
        // Being disabled counts as one suspension, the same amount SetEnabled adds or takes away,
        // so a later enable brings the count back to 0.
        m_SuspendCount = 1;
        ReconcileSleep();
    }
}

void Cloth::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Cloth::Cleanup()
{
    // The renderer is detached only if it still points here, since another cloth may have taken
    // its place.
    ReleaseActor();
    if (SkinnedMeshRenderer* renderer = GetRenderer())
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
    // Zero counts mark that nothing is built. m_MeshInstanceID is kept on purpose for Create,
    // which uses it to decide whether the coefficients still belong to the mesh.
    m_NumParticles = m_NumMeshVertices = 0;
}

void Cloth::SetEnabled(bool enabled)
{
    // Setting the same state twice must not move m_SuspendCount, or enable and disable would no
    // longer cancel out.
    if (enabled == GetEnabled())
        return;
    Super::SetEnabled(enabled);
    m_SuspendCount += enabled ? -1 : 1;
    ReconcileSleep();
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (!enabled)
    {
        // Disabling puts the kit cloth to sleep but does not release it; the renderer just stops
        // using it.
        if (renderer != nullptr && renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
        return;
    }
    // Enabling starts a fresh fade from the skin and a teleport. The root position is taken again
    // below, so that movement made while disabled does not turn up as one large velocity.
    m_FadeValue = 0;
    m_FadeTarget = 1;
    m_FadeTime = 0.1f;
    m_TeleportPending = true;
    if (renderer != nullptr)
    {
        renderer->SetCloth(this);
        m_LastRootPosition = renderer->GetActualRootBone().GetPosition();
    }
}

// Calls must be paired: two suspends need two resumes. The count is shared with the enabled state,
// so resuming a disabled cloth leaves it asleep.
void Cloth::SetSuspended(bool suspended)
{
    m_SuspendCount += suspended ? 1 : -1;
    ReconcileSleep();
}

void Cloth::SetEnabledFading(bool enabled, float time)
{
    // Has to come before the two assignments below, because SetEnabled resets the fade target and
    // time to its own defaults. When fading out, the cloth stays enabled until LateUpdateStep has
    // brought the fade down to 0.
    if (enabled && !GetEnabled())
        SetEnabled(true);
    m_FadeTarget = enabled ? 1.0f : 0.0f;
    m_FadeTime = time;
}

void Cloth::LateUpdate()
{
    LateUpdateStep(ClothFrameDeltaTime());
}

void Cloth::LateUpdateStep(float dt)
{
    if (m_PhysXCloth != nullptr)
    {
        // Three separate draws in a fixed order; as constructor arguments their order would be
        // unspecified. Each maps to a factor 1 - 2r between -1 and 1: 0 gives 1, 0.25 gives 0.5
        // and 0.75 gives -0.5.
        const float r1 = ClothRandomUnit();
        const float r2 = ClothRandomUnit();
        const float r3 = ClothRandomUnit();
        Vector3f acceleration =
            m_ExternalAcceleration + Vector3f(m_RandomAcceleration.x * (1 - 2 * r1), m_RandomAcceleration.y * (1 - 2 * r2),
                                              m_RandomAcceleration.z * (1 - 2 * r3));
        const Vector3f position = GetRootBone().GetPosition();
        if (m_HasFixedParticles)
        {
            // A frame of no time has no velocity.
            const float inverse = dt > 0 ? 1.0f / dt : 0.0f;
            // The velocity points against the root's movement, and its effect grows with the
            // square of the speed, like air drag. A root that moves 0.1 along x in 0.02 gives v =
            // -5, so at a scale of 0.5 the added acceleration is -5 * 5 * 0.5 = -12.5.
            const Vector3f v = (m_LastRootPosition - position) * inverse;
            acceleration += v * Magnitude(v) * m_WorldVelocityScale;
        }
        // Stored even on a frame of no time or with no fixed particles, so the next frame measures
        // only its own movement.
        m_LastRootPosition = position;
        m_PhysXCloth->setExternalAcceleration(PxVec3(acceleration.x, acceleration.y, acceleration.z));
    }
    if (m_FadeValue != m_FadeTarget)
    {
        // A fade time of 0 jumps to the target and avoids the division. Otherwise the value moves
        // by dt / m_FadeTime: from 1 towards 0 with a time of 0.5 and a dt of 0.1 it becomes 0.8.
        // The max and min make it land exactly on the target, which the equality tests rely on.
        if (m_FadeTime == 0)
            m_FadeValue = m_FadeTarget;
        else if (m_FadeValue > m_FadeTarget)
            m_FadeValue = std::max(m_FadeTarget, m_FadeValue - dt / m_FadeTime);
        else
            m_FadeValue = std::min(m_FadeTarget, m_FadeValue + dt / m_FadeTime);
        // End of a fade-out. Disabling comes before the wake test below, so a cloth put to sleep
        // here is not woken again in the same step.
        if (m_FadeValue == 0 && m_FadeTarget == 0)
            SetEnabled(false);
    }
    if (m_PhysXCloth != nullptr && m_WakeRequested && !m_PutToSleep)
        m_PhysXCloth->wakeUp();
    // Dropped even if it was not acted on; a cloth put to sleep by a suspension is woken by
    // ReconcileSleep on resume.
    m_WakeRequested = false;
}

// ---------------------------------------------------------------------------------------------
// Settings

void Cloth::ApplyStretchingStiffness()
{
    if (m_PhysXCloth == nullptr)
        return;
    for (PxClothFabricPhaseType::Enum phase : {PxClothFabricPhaseType::eVERTICAL, PxClothFabricPhaseType::eHORIZONTAL})
    {
        // Read, changed and written back so that the other settings of the phase survive. The
        // bending phase has its own stiffness and is left to ApplyBendingStiffness.
        PxClothStretchConfig config = m_PhysXCloth->getStretchConfig(phase);
        config.stiffness = m_StretchingStiffness;
        m_PhysXCloth->setStretchConfig(phase, config);
    }
}

void Cloth::ApplyBendingStiffness()
{
    if (m_PhysXCloth == nullptr)
        return;
    PxClothStretchConfig config = m_PhysXCloth->getStretchConfig(PxClothFabricPhaseType::eBENDING);
    config.stiffness = m_BendingStiffness;
    m_PhysXCloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, config);
}

void Cloth::ApplyTethers()
{
    // Tethers tie free particles to fixed ones, so without fixed particles their stiffness is 0
    // whatever the setting says. It depends on m_HasFixedParticles, which Create must have worked
    // out first.
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setTetherConfig(PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0)
    {
        ClothError("value must be greater than 0");
        value = 0;
    }
    else
        value = ClothAtMostOne(value);
    m_StretchingStiffness = value;
    ApplyStretchingStiffness();
}

void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClothUnitRange(value);
    ApplyBendingStiffness();
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    ApplyTethers();
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    // The kit flag disables gravity, hence the inverted value.
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClothUnitRange(value);
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    // An unchanged value must not keep waking a resting cloth. Nothing is sent to the kit here:
    // LateUpdateStep reads the field on each step and also serves the wake request.
    if (value.x == m_ExternalAcceleration.x && value.y == m_ExternalAcceleration.y && value.z == m_ExternalAcceleration.z)
        return;
    m_ExternalAcceleration = value;
    m_WakeRequested = true;
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (value.x == m_RandomAcceleration.x && value.y == m_RandomAcceleration.y && value.z == m_RandomAcceleration.z)
        return;
    m_RandomAcceleration = value;
    m_WakeRequested = true;
}

void Cloth::SetWorldVelocityScale(float value)
{
    if (value == m_WorldVelocityScale)
        return;
    m_WorldVelocityScale = value;
    m_WakeRequested = true;
}

void Cloth::SetWorldAccelerationScale(float value)
{
    m_WorldAccelerationScale = value;
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setInertiaScale(value);
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClothUnitRange(value);
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClothAtLeastZero(value);
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, value);
}

// Adds one extra collision point at the centre of each triangle. A record is four numbers: three
// particle indices and an index into the weight table, which has one entry, so the last number is
// 0. Triangle (4, 5, 6) becomes 4, 5, 6, 0. Switching off sends a count of 0, which removes the
// points.
void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_PhysXCloth == nullptr)
        return;
    const PxVec3 weights(0.33333334f, 0.33333334f, 0.33333334f);
    const size_t triangles = value ? m_Indices.size() / 3 : 0;
    dynamic_array<PxU32> records(kMemTempAlloc);
    records.resize_uninitialized(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        records[4 * t] = m_Indices[3 * t];
        records[4 * t + 1] = m_Indices[3 * t + 1];
        records[4 * t + 2] = m_Indices[3 * t + 2];
        records[4 * t + 3] = 0;
    }
    m_PhysXCloth->setVirtualParticles((PxU32)triangles, triangles != 0 ? records.data() : nullptr, 1, &weights);
}

void Cloth::SetSolverFrequency(unsigned int value)
{
    // The type is unsigned, so 0 is the only value below the range.
    if (value == 0)
    {
        ClothError("value must be greater than or equal to 1");
        value = 1;
    }
    m_SolverFrequency = value;
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setSolverFrequency((float)value);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClothAtLeastZero(value);
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setSleepLinearVelocity(m_SleepThreshold);
}

// The caller's array must hold at least as many entries as m_Coefficients, because that size is
// used as the count.
void Cloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    SetCoefficients(coefficients, m_Coefficients.size());
}

void Cloth::SetCoefficients(const ClothConstrainCoefficients* coefficients, size_t count)
{
    if (coefficients == nullptr)
        return;
    // Never resizes: surplus input is ignored and a short input leaves the remaining entries as
    // they were. The next SetUpSkinnedBuffers picks up the new distances, while the inverse
    // weights are derived from them only when Create builds the cloth.
    std::memcpy(m_Coefficients.data(), coefficients,
                std::min(count, m_Coefficients.size()) * sizeof(ClothConstrainCoefficients));
}

// Passes each field through its own setter, which both clamps it and sends it to the kit. Tethers
// need m_HasFixedParticles and virtual particles need m_Indices, so in Create this runs after both
// are ready. The accelerations and the velocity scale are absent because LateUpdateStep reads them
// directly.
void Cloth::ApplyConfiguration()
{
    SetBendingStiffness(m_BendingStiffness);
    SetStretchingStiffness(m_StretchingStiffness);
    if (m_PhysXCloth != nullptr)
    {
        ApplyTethers();
        m_PhysXCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    }
    SetDamping(m_Damping);
    SetWorldAccelerationScale(m_WorldAccelerationScale);
    SetFriction(m_Friction);
    SetCollisionMassScale(m_CollisionMassScale);
    SetUseContinuousCollision(m_UseContinuousCollision);
    SetUseVirtualParticles(m_UseVirtualParticles);
    SetSolverFrequency(m_SolverFrequency);
    SetSleepThreshold(m_SleepThreshold);
}

// ---------------------------------------------------------------------------------------------
// Construction and colliders

void Cloth::UpdateNormals()
{
    m_Normals.resize_initialized(m_NumParticles, Vector3f::zero);
    // Needed because resizing to an unchanged size would leave the sums of the previous call in
    // place.
    std::fill(m_Normals.begin(), m_Normals.end(), Vector3f::zero);
    for (size_t t = 0; t + 2 < m_Indices.size(); t += 3)
    {
        const UInt16 a = m_Indices[t], b = m_Indices[t + 1], c = m_Indices[t + 2];
        // The cross product is as long as twice the triangle's area, so larger triangles weigh
        // more: legs of 1 and 1 give length 1, legs of 2 and 2 give length 4.
        const Vector3f n = Cross(m_Vertices[b] - m_Vertices[a], m_Vertices[c] - m_Vertices[a]);
        m_Normals[a] += n;
        m_Normals[b] += n;
        m_Normals[c] += n;
    }
    for (Vector3f& normal : m_Normals)
    {
        // A particle without triangles, or one whose face normals cancel out, gets a zero normal
        // instead of a division by almost nothing.
        const float length = Magnitude(normal);
        normal = length > 1e-5f ? normal / length : Vector3f::zero;
    }
}

// Fixes the index layout of the collision spheres: first each distinct sphere collider, then two
// end spheres per capsule collider. The capsules returned are index pairs into that layout, so
// UpdateColliders must fill it in the same order. Instance IDs are kept rather than pointers, so
// that a collider destroyed later can be detected.
void Cloth::BuildColliderTables(std::vector<std::pair<unsigned, unsigned>>& capsules)
{
    m_SphereColliderList.clear();
    m_SphereColliderList.reserve(2 * (m_CapsuleColliders.size() + m_SphereColliders.size()));
    m_CapsuleSlots.clear();
    // Finds or adds a sphere, so one used in several pairs takes a single slot. A null collider
    // yields -1.
    auto indexOf = [this](SphereCollider* collider) -> int {
        if (collider == nullptr)
            return -1;
        const int id = collider->GetInstanceID();
        auto found = std::find(m_SphereColliderList.begin(), m_SphereColliderList.end(), id);
        if (found != m_SphereColliderList.end())
            return (int)(found - m_SphereColliderList.begin());
        m_SphereColliderList.push_back(id);
        return (int)m_SphereColliderList.size() - 1;
    };
    for (SphereColliderPair& pair : m_SphereColliders)
    {
        SphereCollider* first = pair.first;
        SphereCollider* second = pair.second;
        const int a = indexOf(first);
        const int b = indexOf(second);
        // A pair with one side empty, or with the same sphere twice, still collides as a single
        // sphere but makes no capsule.
        if (a >= 0 && b >= 0 && first != second)
            capsules.push_back({(unsigned)a, (unsigned)b});
    }
    // Capsule ends are numbered after the spheres: with 3 spheres, two capsule colliders get the
    // pairs (3, 4) and (5, 6). An empty reference is skipped before k advances, so no gap appears.
    unsigned k = (unsigned)m_SphereColliderList.size();
    for (PPtr<CapsuleCollider>& reference : m_CapsuleColliders)
    {
        CapsuleCollider* capsule = reference;
        if (capsule == nullptr)
            continue;
        m_CapsuleSlots.push_back(capsule->GetInstanceID());
        capsules.push_back({k, k + 1});
        k += 2;
    }
}

void Cloth::UpdateColliders()
{
    m_CollisionSpheres.clear();
    // Unscaled root space, the same space the particles are in.
    const Matrix4x4f toCloth = GetRootBone().GetWorldToLocalMatrixNoScale();
    for (int id : m_SphereColliderList)
    {
        SphereCollider* sphere = dynamic_cast<SphereCollider*>(Object::IDToPointer(id));
        if (sphere == nullptr)
        {
            // Gone since the build: a sphere of no size keeps the later indices.
            m_CollisionSpheres.push_back(Vector4f(0, 0, 0, 0));
            continue;
        }
        const Vector3f centre = toCloth.MultiplyPoint3(sphere->GetGlobalCenter());
        m_CollisionSpheres.push_back(Vector4f(centre.x, centre.y, centre.z, sphere->GetScaledRadius(Vector3f::one)));
    }
    for (int id : m_CapsuleSlots)
    {
        CapsuleCollider* capsule = dynamic_cast<CapsuleCollider*>(Object::IDToPointer(id));
        if (capsule == nullptr)
        {
            // A capsule owns two slots, so both are filled when it is gone; otherwise the capsules
            // behind it would point at the wrong spheres.
            m_CollisionSpheres.push_back(Vector4f(0, 0, 0, 0));
            m_CollisionSpheres.push_back(Vector4f(0, 0, 0, 0));
            continue;
        }
        const Vector2f extents = capsule->GetGlobalExtents(Vector3f::one);
        // The capsule runs along the x axis of its frame. Extents of (0.5, 2) give two spheres of
        // radius 0.5 at x = 1 and x = -1, carried into root space by the matrix.
        const Matrix4x4f frame = toCloth * capsule->CalculateTransform();
        const Vector3f top = frame.MultiplyPoint3(Vector3f(0.5f * extents.y, 0, 0));
        const Vector3f bottom = frame.MultiplyPoint3(Vector3f(-0.5f * extents.y, 0, 0));
        m_CollisionSpheres.push_back(Vector4f(top.x, top.y, top.z, extents.x));
        m_CollisionSpheres.push_back(Vector4f(bottom.x, bottom.y, bottom.z, extents.x));
    }
}

void Cloth::Create()
{
    // Read before the counts are cleared. It is 0 after Cleanup, and then the vertex count is not
    // compared below, so the same mesh keeps its coefficients.
    const unsigned previousVertexCount = m_NumMeshVertices;
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (m_PhysXCloth != nullptr)
    {
        ReleaseActor();
        if (renderer != nullptr)
            renderer->SetCloth(nullptr);
    }
    m_NumParticles = m_NumMeshVertices = 0;
    if (renderer == nullptr)
        return;
    // Done ahead of the mesh checks, so the renderer stays attached even when no kit cloth comes
    // out of them.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    Transform& root = renderer->GetActualRootBone();
    m_LastRootPosition = root.GetPosition();

    // Coefficients belong to a mesh: another live mesh, or this one with another vertex count,
    // starts them over.
    if (m_MeshInstanceID != 0)
        if (Object* previous = Object::IDToPointer(m_MeshInstanceID))
            if (previous != mesh || (previousVertexCount != 0 && previousVertexCount != mesh->GetVertexCount()))
                m_Coefficients.clear();
    // Remembered for the next build. An ID of 0 means a first build, which leaves loaded
    // coefficients as they are.
    m_MeshInstanceID = mesh->GetInstanceID();
    // Particles and vertices are indexed in 16 bits.
    // A refused mesh counts as built from, so the next frames do not try (and log) again until
    // it changes.
    if (mesh->GetVertexCount() > 0xFFFF)
    {
        ErrorStringObject("Cloth: the mesh has more than 65535 vertices; no cloth is made of it", mesh);
        m_NumMeshVertices = mesh->GetVertexCount();
        return;
    }
    if (!ExtractDataFromMesh(*mesh, m_Vertices, m_Indices, m_VertexToParticle))
    {
        m_NumMeshVertices = mesh->GetVertexCount();
        return;
    }
    // There can be fewer particles than mesh vertices, since several vertices may map to one
    // particle. Loops over vertices therefore go through m_VertexToParticle.
    m_NumParticles = (unsigned)m_Vertices.size();
    m_NumMeshVertices = (unsigned)m_VertexToParticle.size();

    // Drops triangles with a repeated corner. The last triple moves into the hole and t stays put,
    // because the moved triple has yet to be tested. With four triangles of which the second is
    // bad, the fourth takes its place, the size falls from 12 to 9 and the second slot is looked
    // at again. Triangle order is not preserved.
    for (size_t t = 0; t + 2 < m_Indices.size();)
    {
        const UInt16 a = m_Indices[t], b = m_Indices[t + 1], c = m_Indices[t + 2];
        if (a != b && b != c && a != c)
        {
            t += 3;
            continue;
        }
        const size_t last = m_Indices.size() - 3;
        m_Indices[t] = m_Indices[last];
        m_Indices[t + 1] = m_Indices[last + 1];
        m_Indices[t + 2] = m_Indices[last + 2];
        m_Indices.resize_uninitialized(last);
    }
    UpdateNormals();

    PhysicsManager* manager = GetPhysicsManagerPtr();
    PxPhysics* sdk = GetDynamicsSDK();
    m_ClothScene = manager != nullptr ? manager->GetClothingScene() : nullptr;
    if (m_ClothScene == nullptr || sdk == nullptr)
        return;
    const PxVec3 g = m_ClothScene->getGravity();
    // Scene gravity is turned into the root's space, where the vertices are, because the fabric is
    // built with a sense of which direction is down.
    const Vector3f gravity = RotateVectorByQuat(Inverse(root.GetRotation()), Vector3f(g.x, g.y, g.z));

    // Entries that exist are kept, and added ones start unconstrained.
    m_Coefficients.resize_initialized(m_NumParticles, ClothConstrainCoefficients());
    m_HasFixedParticles = false;
    const Matrix3x3f scale = root.GetWorldScale();
    for (Vector3f& vertex : m_Vertices)
        vertex = scale.MultiplyVector3(vertex);
    if (m_NumParticles == 0)
        return;

    dynamic_array<PxClothParticle> particles(kMemTempAlloc);
    particles.resize_uninitialized(m_NumParticles);
    bool anyFree = false;
    for (unsigned i = 0; i < m_NumParticles; ++i)
    {
        // A maxDistance of 0 or less gives an inverse weight of 0, which the solver treats as
        // immovable. Any greater value leaves the particle free with weight 1.
        const bool free = m_Coefficients[i].maxDistance > 0;
        anyFree |= free;
        m_HasFixedParticles |= !free;
        particles[i] = PxClothParticle(PxVec3(m_Vertices[i].x, m_Vertices[i].y, m_Vertices[i].z), free ? 1.0f : 0.0f);
    }
    // With every particle fixed there is nothing to simulate, so no kit cloth is made.
    if (!anyFree)
        return;

    // Positions and inverse weights are read from the same particle array, each with the whole
    // particle as its stride. The descriptor holds pointers only, so particles and m_Indices must
    // stay unchanged until the fabric is made.
    PxClothMeshDesc desc;
    desc.points.data = &particles[0].pos;
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.count = m_NumParticles;
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.invMasses.count = m_NumParticles;
    desc.triangles.data = m_Indices.data();
    desc.triangles.stride = 3 * sizeof(UInt16);
    desc.triangles.count = (PxU32)(m_Indices.size() / 3);
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    PxClothFabric* fabric = PxClothFabricCreate(*sdk, desc, PxVec3(gravity.x, gravity.y, gravity.z), true);
    if (fabric == nullptr)
        return;

    std::vector<std::pair<unsigned, unsigned>> capsules;
    // The tables come first, since UpdateColliders walks them to produce the spheres passed to the
    // kit below.
    BuildColliderTables(capsules);
    UpdateColliders();

    // Created at the origin; the root's pose arrives with SetUpSkinnedBuffers.
    m_PhysXCloth = sdk->createCloth(PxTransform(PxVec3(0, 0, 0), PxQuat(0, 0, 0, 1)), *fabric, particles.data(), 0);
    if (m_PhysXCloth == nullptr)
    {
        // Refused by the kit: no cloth, and the fabric goes with it.
        fabric->release();
        return;
    }
    static_assert(sizeof(Vector4f) == sizeof(PxClothCollisionSphere), "spheres are handed over as they are");
    m_PhysXCloth->setCollisionSpheres(reinterpret_cast<const PxClothCollisionSphere*>(m_CollisionSpheres.data()),
                                      (PxU32)m_CollisionSpheres.size());
    // Added after the spheres because each capsule refers to two of them by index.
    for (const std::pair<unsigned, unsigned>& capsule : capsules)
        m_PhysXCloth->addCollisionCapsule(capsule.first, capsule.second);
    m_PhysXCloth->userData = this;
    m_ClothScene->addActor(*m_PhysXCloth);
    // Forgets buffers from an earlier exchange, so ReadBackSkinnedBuffers does nothing until the
    // new cloth has been given its own.
    m_SkinnedVertices = m_SkinnedNormals = nullptr;
    m_SkinnedStride = 0;
    // Comes last because the setters reach the kit only once m_PhysXCloth is set.
    ApplyConfiguration();
}

// ---------------------------------------------------------------------------------------------
// The skinning exchange

void Cloth::SetUpSkinnedBuffers(void* vertices, void* normals, void*, unsigned long stride)
{
    SkinnedMeshRenderer* renderer = GetRenderer();
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // Catches a mesh that was swapped or changed its vertex count. Create records the ID and count
    // even for a mesh it refuses, so this does not rebuild on each call.
    if (mesh == nullptr || m_MeshInstanceID != mesh->GetInstanceID() || mesh->GetVertexCount() != m_NumMeshVertices)
        Create();
    if (m_PhysXCloth == nullptr || vertices == nullptr)
        return;
    const UInt8* skinned = static_cast<const UInt8*>(vertices);
    const UInt8* skinnedNormals = static_cast<const UInt8*>(normals);
    Transform& root = GetRootBone();
    const PxTransform pose = ClothPose(root);
    // A target rather than a jump: the simulation moves the cloth to this pose and the particles
    // feel the motion.
    m_PhysXCloth->setTargetPose(pose);

    // Places the cloth on the skin with no velocity. Outside play this happens on each call, so
    // the cloth simply follows the skin.
    if (m_TeleportPending || !IsWorldPlaying())
    {
        m_TeleportPending = false;
        if (PxClothParticleData* data = m_PhysXCloth->lockParticleData(PxDataAccessFlag::eREADABLE))
        {
            // Copying the particles keeps their inverse weights, as only positions are replaced.
            // The lock is given back before the kit is written to.
            dynamic_array<PxClothParticle> copy(kMemTempAlloc);
            copy.assign(data->particles, data->particles + m_NumParticles);
            for (unsigned i = 0; i < m_NumMeshVertices; ++i)
            {
                const Vector3f& p = SkinnedAt(skinned, stride, i);
                copy[m_VertexToParticle[i]].pos = PxVec3(p.x, p.y, p.z);
            }
            data->unlock();
            // The same data serves as current and previous positions, which leaves the particles
            // without velocity. Clearing the interpolation then keeps the jump in pose from
            // counting as movement.
            m_PhysXCloth->setParticles(copy.data(), copy.data());
            m_PhysXCloth->setGlobalPose(pose);
            m_PhysXCloth->clearInterpolation();
        }
    }

    const Vector3f lossy = root.GetWorldScaleLossy();
    // The limits are single radii, so a non-uniform scale is averaged: (1, 2, 3) gives 2.
    const float s = (lossy.x + lossy.y + lossy.z) / 3;
    dynamic_array<PxClothParticleMotionConstraint> records(kMemTempAlloc);
    records.resize_initialized(m_NumParticles, PxClothParticleMotionConstraint());
    bool constrained = false;
    for (unsigned i = 0; i < m_NumMeshVertices; ++i)
    {
        const UInt16 c = m_VertexToParticle[i];
        const Vector3f& p = SkinnedAt(skinned, stride, i);
        float r = m_Coefficients[c].maxDistance;
        // A limited distance is scaled, so 0.5 at a scale of 2 becomes 1. An unlimited one stays
        // at FLT_MAX and does not count as a constraint.
        if (r < kClothUnconstrained)
        {
            r *= s;
            constrained = true;
        }
        records[c].pos = PxVec3(p.x, p.y, p.z);
        records[c].radius = r;
    }
    // During a fade the constraints are sent even if none limits anything, because
    // ReadBackSkinnedBuffers takes the skin positions for its blend from them. Otherwise a
    // leftover set is removed.
    if (constrained || m_FadeValue != 1)
        m_PhysXCloth->setMotionConstraints(records.data());
    else if (m_PhysXCloth->getNbMotionConstraints() != 0)
        m_PhysXCloth->setMotionConstraints(nullptr);

    bool separated = false;
    if (skinnedNormals != nullptr)
    {
        const float e = Magnitude(mesh->GetBounds().GetExtent());
        for (unsigned i = 0; i < m_NumMeshVertices; ++i)
        {
            const UInt16 c = m_VertexToParticle[i];
            const Vector3f& n = SkinnedAt(skinnedNormals, stride, i);
            const float m = m_Coefficients[c].maxDistance;
            const float d = m_Coefficients[c].collisionSphereDistance;
            // The sphere lies behind the skin along the normal, and particles are kept out of it.
            // With m = 0.1, d = 0.05, e = 1 and a scale of 1, g is 0.2 and h is 0.25, so the
            // sphere's surface ends 0.05 behind the skin. The mesh extent caps g when m is
            // unlimited.
            float g = std::min(e, 2 * m);
            const float h = d + g;
            // Starts from the skin position that the motion loop left in the record, so that loop
            // has to run first.
            records[c].pos = PxVec3(records[c].pos.x - n.x * h, records[c].pos.y - n.y * h, records[c].pos.z - n.z * h);
            if (h < kClothUnconstrained)
            {
                g *= s;
                separated = true;
            }
            records[c].radius = g;
        }
    }
    if (separated)
        m_PhysXCloth->setSeparationConstraints(records.data());
    else if (m_PhysXCloth->getNbSeparationConstraints() != 0)
        m_PhysXCloth->setSeparationConstraints(nullptr);

    // Kept for ReadBackSkinnedBuffers, which writes into them; the caller's memory must stay valid
    // until then.
    m_SkinnedVertices = static_cast<UInt8*>(vertices);
    m_SkinnedNormals = static_cast<UInt8*>(normals);
    m_SkinnedStride = stride;
    // Colliders move relative to the root, so their spheres are refreshed at each exchange. Their
    // number stays as built, which keeps the capsule indices right.
    UpdateColliders();
    if (!m_CollisionSpheres.empty())
        m_PhysXCloth->setCollisionSpheres(reinterpret_cast<const PxClothCollisionSphere*>(m_CollisionSpheres.data()),
                                          (PxU32)m_CollisionSpheres.size());
}

void Cloth::ReadBackSkinnedBuffers()
{
    if (m_SkinnedVertices == nullptr || m_PhysXCloth == nullptr)
        return;
    PxClothParticleData* data = m_PhysXCloth->lockParticleData(PxDataAccessFlag::eREADABLE);
    if (data == nullptr)
        return;
    const PxClothParticle* particles = data->particles;
    m_Vertices.resize_uninitialized(m_NumParticles);
    // While fading, the skin positions come back out of the motion constraints and are mixed with
    // the simulation: a fade of 0.25 shows a quarter simulation and three quarters skin.
    if (m_FadeValue != 1 && m_PhysXCloth->getNbMotionConstraints() != 0)
    {
        dynamic_array<PxClothParticleMotionConstraint> motion(kMemTempAlloc);
        motion.resize_uninitialized(m_NumParticles);
        m_PhysXCloth->getMotionConstraints(motion.data());
        const float t = m_FadeValue;
        for (unsigned i = 0; i < m_NumMeshVertices; ++i)
        {
            const UInt16 c = m_VertexToParticle[i];
            const PxVec3& sim = particles[c].pos;
            const PxVec3& skin = motion[c].pos;
            // Nothing of the simulation shows before the fade starts.
            m_Vertices[c] = t == 0 ? Vector3f(skin.x, skin.y, skin.z)
                                   : Vector3f(t * sim.x + (1 - t) * skin.x, t * sim.y + (1 - t) * skin.y,
                                              t * sim.z + (1 - t) * skin.z);
            // Only the position is overwritten; other attributes within the stride are untouched.
            // Vertices that share a particle receive the same position, so seams stay closed.
            std::memcpy(m_SkinnedVertices + i * m_SkinnedStride, &m_Vertices[c], sizeof(Vector3f));
        }
    }
    else
        for (unsigned i = 0; i < m_NumMeshVertices; ++i)
        {
            const UInt16 c = m_VertexToParticle[i];
            m_Vertices[c] = Vector3f(particles[c].pos.x, particles[c].pos.y, particles[c].pos.z);
            std::memcpy(m_SkinnedVertices + i * m_SkinnedStride, &m_Vertices[c], sizeof(Vector3f));
        }
    if (m_SkinnedNormals != nullptr)
    {
        // Must follow the loops above, as the normals are computed from the positions just put
        // into m_Vertices, blend included.
        UpdateNormals();
        for (unsigned i = 0; i < m_NumMeshVertices; ++i)
            std::memcpy(m_SkinnedNormals + i * m_SkinnedStride, &m_Normals[m_VertexToParticle[i]], sizeof(Vector3f));
    }
    data->unlock();
}

// Makes a move of the root count as a teleport: the kit pose is set outright instead of as a
// target, and LateUpdateStep finds no distance travelled. Particles keep their positions relative
// to the root.
void Cloth::ClearTransformMotion()
{
    Transform& root = GetRootBone();
    if (m_PhysXCloth != nullptr)
        m_PhysXCloth->setGlobalPose(ClothPose(root));
    m_LastRootPosition = root.GetPosition();
}
} // namespace Orvex
