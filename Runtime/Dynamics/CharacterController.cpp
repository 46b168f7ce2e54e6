/*
 * Moves a capsule through the physics scene with a PhysX character controller and writes the
 * result to the transform. One controller manager, hit report and controller filter serve all
 * components, while each component has its own PhysX controller and query filter. Create builds
 * the controller and Cleanup releases it; without one, Move does nothing and the setters just
 * store their values. SimpleMove and ApplyRootMotionBuiltin add gravity to m_VerticalSpeed and end
 * in Move, which sweeps the capsule, sends the recorded hits as messages and then updates velocity
 * and transform.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "PlatformDependent/Linux/PhysicsKit/PhysicsKitCharacter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/CharacterControllerHit.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RootMotionData.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace physx;

namespace
{
// Created on demand by the first controller that needs it, and null while there is no dynamics
// scene.
PxControllerManager* gControllerManager = nullptr;
} // namespace

class ControllerContactFilter;

namespace
{

// A copy of what a PhysX hit holds, because the hit itself is only valid during the callback while
// the message goes out after the move.
struct RecordedControllerColliderHit
{
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

Vector3f ControllerVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Records the hits of controllers whose game object listens; scripts run after the move.
class ControllerHitReport : public PxUserControllerHitReport
{
  public:
    void onShapeHit(const PxControllerShapeHit& hit) override
    {
        // The user data is a void pointer read back as a Collider. Create stores a
        // CharacterController there, so this relies on the Collider part lying at the start of
        // that object.
        onHit(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    }
    void onControllerHit(const PxControllersHit& hit) override
    {
        onHit(hit, hit.other != nullptr ? static_cast<Collider*>(hit.other->userData) : nullptr);
    }
    void onObstacleHit(const PxControllerObstacleHit&) override {}

    // Shared by all controllers. Move takes the whole list away after its sweep, so it is empty
    // again before any script runs.
    std::vector<RecordedControllerColliderHit> m_RecordedHits;

  private:
    void onHit(const PxControllerHit& hit, Collider* collider)
    {
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->userData);
        // Checked at recording time, so a controller without listeners costs no list entry and no
        // script object.
        if (controller == nullptr || controller->GetGameObjectPtr() == nullptr ||
            !controller->GetGameObject().WillHandleMessage(kControllerColliderHit))
            return;
        m_RecordedHits.push_back({collider,
                                  Vector3f((float)hit.worldPos.x, (float)hit.worldPos.y, (float)hit.worldPos.z),
                                  ControllerVector(hit.worldNormal), ControllerVector(hit.dir), hit.length});
    }
};
ControllerHitReport gControllerHitReport;

// The low byte of word0 is the layer: 0x0205 gives layer 5. The pair is ignored if either the
// layer table or the list of individually ignored pairs says so.
bool ControllersLayersIgnore(const PxFilterData& a, const PxFilterData& b)
{
    PhysicsManager& physics = GetPhysicsManager();
    return physics.GetIgnoreCollision((int)(a.word0 & 0xFF), (int)(b.word0 & 0xFF)) ||
           physics.GetIgnoreCollision(&a, &b);
}

// Whether two controllers collide with each other.
class ControllerFilterCallback : public PxControllerFilterCallback
{
  public:
    // True lets the two controllers block each other, which is also the answer when either has no
    // component or shape to judge by.
    bool filter(const PxController& a, const PxController& b) override
    {
        const CharacterController* ca = static_cast<const CharacterController*>(a.userData);
        const CharacterController* cb = static_cast<const CharacterController*>(b.userData);
        if (ca == nullptr || cb == nullptr || ca->GetShape() == nullptr || cb->GetShape() == nullptr)
            return true;
        // Asks with the layers the game objects have now; the check below uses what is stored in
        // the shapes' filter data.
        if (GetPhysicsManager().GetIgnoreCollision(ca->GetGameObject().GetLayer(), cb->GetGameObject().GetLayer()))
            return false;
        return !ControllersLayersIgnore(ca->GetShape()->getQueryFilterData(), cb->GetShape()->getQueryFilterData());
    }
};
ControllerFilterCallback gControllerFilterCallback;

// The receiver arrives as a void pointer to a Component, so it has to be cast to that type first
// and only then down to the controller.
void MessageControllerRootMotion(void* receiver, int, MessageData& data)
{
    static_cast<CharacterController*>(static_cast<Orvex::Component*>(receiver))
        ->ApplyRootMotionBuiltin(data.GetData<RootMotionData*>());
}

// Zero without a time manager. Gravity then adds nothing and Move reports no velocity.
float ControllerDeltaTime()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}
} // namespace

// The scene-query filter of a controller's moves: not its own shape, nor what its layer or ignore
// list leaves out, nor anything in its own subtree.
class ControllerContactFilter : public PxQueryFilterCallback
{
  public:
    void setCharacterControllerShape(PxShape* shape) { m_CharacterControllerShape = shape; }
    // eNONE lets the sweep pass through a shape and eBLOCK stops it. The cheap tests come first
    // and the walk up the transform hierarchy last. A shape without a collider still blocks,
    // unless its layer or pair is ignored.
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        if (shape == m_CharacterControllerShape)
            return PxQueryHitType::eNONE;
        if (shape == nullptr)
            return PxQueryHitType::eBLOCK;
        const PxFilterData other = shape->getQueryFilterData();
        if (ControllersLayersIgnore(filterData, other))
            return PxQueryHitType::eNONE;
        const Collider* collider = static_cast<const Collider*>(shape->userData);
        const Collider* own =
            m_CharacterControllerShape != nullptr ? static_cast<const Collider*>(m_CharacterControllerShape->userData) : nullptr;
        // The other transform is the first argument: shapes on this object or below it are
        // skipped, such as a carried item, while those of a parent still block.
        if (collider != nullptr && own != nullptr && collider->GetGameObjectPtr() != nullptr &&
            IsChildOrSameTransform(*collider->GetGameObject().QueryComponentTransform(),
                                   *own->GetGameObject().QueryComponentTransform()))
            return PxQueryHitType::eNONE;
        return PxQueryHitType::eBLOCK;
    }
    // Move requests only ePREFILTER, so its queries don't depend on this answer.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit&) override { return PxQueryHitType::eBLOCK; }

  private:
    PxShape* m_CharacterControllerShape = nullptr;
};

ORVEX_IMPLEMENT_OBJECT_CLASS(CharacterController, "CharacterController", true)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(CharacterController)

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_PxController(nullptr)
    , m_ContactFilter(new ControllerContactFilter)
    , m_MinMoveDistance(0.001f)
    , m_SkinWidth(0.08f)
    , m_SlopeLimit(45)
    , m_StepOffset(0.3f)
    , m_Height(2)
    , m_Radius(0.3f)
    , m_Center(0, 0, 0)
    , m_DetectCollisions(true)
    , m_VerticalSpeed(0)
    , m_Velocity(0, 0, 0)
    , m_LastSimpleMoveVelocity(0, 0, 0)
    , m_LastCollisionFlags(0)
    , m_LastMoveTime(0)
{
}


// Frees only the filter; the PhysX controller is released by Cleanup.
CharacterController::~CharacterController()
{
    delete m_ContactFilter;
}

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in the stream.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Data of version 1 has its slope limit capped: a stored 60 loads as 45, a stored 30 stays 30.
    if (transfer.IsOldVersion(1))
        m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

void CharacterController::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kAnimatorMoveBuiltin, MessageControllerRootMotion,
                                              kMessageParameterRootMotion);
}

// ---------------------------------------------------------------------------------------------
// The manager

void CharacterController::CreateControllerManager()
{
    if (gControllerManager == nullptr)
        if (PxScene* scene = GetDynamicsScene())
            gControllerManager = PxCreateControllerManager(*scene);
}

// Replaces an existing manager but never creates the first one. Releasing a manager also releases
// the controllers made by it, so components must not keep using theirs across this call.
void CharacterController::UpdateControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    gControllerManager->release();
    gControllerManager = nullptr;
    CreateControllerManager();
}

void CharacterController::CleanupControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    gControllerManager->release();
    gControllerManager = nullptr;
}

PxControllerManager* CharacterController::GetControllerManager()
{
    return gControllerManager;
}

// ---------------------------------------------------------------------------------------------
// The capsule

Vector3f CharacterController::GlobalCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

// PhysX wants the height of the cylinder between the two caps, not the full height. The defaults 2
// and 0.3 at scale 1 give 2 - 0.6 = 1.4. Scale (1, 1, 2) widens the radius to 0.6 and leaves 0.8.
// If the caps use up the whole height, the cylinder shrinks to 1e-5 and the capsule is nearly a
// sphere.
void CharacterController::ScaledSize(float& radius, float& height) const
{
    const Vector3f lossy = GetTransform().GetWorldScaleLossy();
    const float r = std::max(std::fabs(lossy.x), std::fabs(lossy.z)) * m_Radius;
    radius = std::max(r, 1e-5f);
    height = std::max(1e-5f, std::max(std::fabs(m_Height * lossy.y), 1e-5f) - 2 * r);
}

void CharacterController::Resize()
{
    if (m_PxController == nullptr)
        return;
    float radius, height;
    ScaledSize(radius, height);
    m_PxController->setRadius(radius);
    m_PxController->setHeight(height);
}

// Also serves as a rebuild: an existing controller is replaced by one with the current settings,
// placed at the transform's centre.
void CharacterController::Create(const Rigidbody*)
{
    if (gControllerManager == nullptr)
        CreateControllerManager();
    PxCapsuleControllerDesc desc;
    const Vector3f centre = GlobalCenter();
    desc.position = PxExtendedVec3(centre.x, centre.y, centre.z);
    // PhysX takes the limit as a cosine: 45 degrees is 0.785 radians and gives about 0.707. Angles
    // above 90 have a negative cosine and are held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.14159265f));
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    ScaledSize(desc.radius, desc.height);
    desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;
    desc.material = PhysicsManager::GetDefaultPxMaterial();
    desc.reportCallback = &gControllerHitReport;
    desc.userData = this;
    // The old controller goes before the check, so invalid settings leave the component without
    // any controller rather than with an outdated one.
    Cleanup();
    if (!desc.isValid() || gControllerManager == nullptr)
    {
        DebugStringToFile("CharacterController settings are invalid.", 0, "", __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_PxController = static_cast<PxCapsuleController*>(gControllerManager->createController(desc));
    if (m_PxController == nullptr)
        return;
    PxShape* shape = nullptr;
    m_PxController->getActor()->getShapes(&shape, 1);
    m_Shape = shape;
    // The hit report and the query filters find the component through this pointer, for the shape
    // as well as for the controller.
    m_Shape->userData = this;
    SetupLayer();
    // Applies a choice made through SetDetectCollisions while no controller existed.
    SetDisableCollision(!m_DetectCollisions);
    m_ContactFilter->setCharacterControllerShape(m_Shape);
}

void CharacterController::Cleanup()
{
    if (m_PxController == nullptr)
        return;
    m_PxController->release();
    m_PxController = nullptr;
    m_Shape = nullptr;
    // The shape is gone with the controller, so the filter must not keep its address.
    m_ContactFilter->setCharacterControllerShape(nullptr);
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // An inactive object gets no controller here. Create copes with a repeated load because it
    // drops the previous controller itself.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
    Super::AwakeFromLoad(mode);
}

// Writes the fields without the setters, so a live controller keeps its shape until it is resized
// or created again.
void CharacterController::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_StepOffset = 0.3f;
    m_Height = 2;
    m_Radius = 0.3f;
    m_SlopeLimit = 45;
}

// Sizes are measured from the local origin to the far side of the bounds. A centre of (0, 1, 0)
// with extent (0.5, 1, 0.5) gives radius 0.5 and height 2 * (1 + 1) = 4. Without bounds the result
// is 0.5 and 2.
void CharacterController::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        const Vector3f c = bounds.GetCenter(), e = bounds.GetExtent();
        SetRadius(std::max(c.z + e.z, c.x + e.x));
        SetHeight(2 * (c.y + e.y));
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2);
    }
}

// The flag ends up false whatever is asked; only a request for true logs an error.
void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        DebugStringToFile("A Character Controller cannot be a trigger.", 0, "", __LINE__, kLogModeError);
    m_IsTrigger = false;
}

AABB CharacterController::GetBounds() const
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    float radius, height;
    ScaledSize(radius, height);
    // Half the cylinder plus one cap: 0.5 * 1.4 + 0.3 = 1 for the default size, half of the full
    // height 2.
    return AABB(GlobalCenter(), Vector3f(radius, 0.5f * height + radius, radius));
}

void CharacterController::ScaleChanged()
{
    Resize();
}

void CharacterController::TransformChanged(int mask)
{
    if (m_PxController == nullptr)
        return;
    if (mask & 8)
        Resize();
    if (mask & 1)
    {
        const Vector3f centre = GlobalCenter();
        // Puts the capsule at the new place without a sweep, so nothing blocks it. The falling
        // speed is dropped because it belongs to the place it left.
        m_PxController->setPosition(PxExtendedVec3(centre.x, centre.y, centre.z));
        m_VerticalSpeed = 0;
    }
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    Resize();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    Resize();
}

// The limit is applied by rebuilding the controller, so any PxController pointer held from before
// is invalid afterwards. SetCenter does the same.
void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_PxController != nullptr)
        Create(nullptr);
}

// Out-of-range values are reported and clamped rather than refused: with height 2, an offset of 3
// becomes 2 and -1 becomes 0. The comparison uses the unscaled height.
void CharacterController::SetStepOffset(float offset)
{
    if (offset < 0)
    {
        DebugStringToFile("Step offset can't be negative", 0, "", __LINE__, kLogModeError);
        offset = 0;
    }
    if (offset > m_Height)
    {
        DebugStringToFile("Step offset can't be greater than the height of the character controller", 0, "", __LINE__,
                          kLogModeError);
        offset = m_Height;
    }
    m_StepOffset = offset;
    if (m_PxController != nullptr)
        m_PxController->setStepOffset(offset);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_PxController != nullptr)
        Create(nullptr);
}

// The choice is stored even without a controller and takes effect when one is created.
void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_PxController != nullptr && m_Shape != nullptr)
        SetDisableCollision(!detect);
}

// ---------------------------------------------------------------------------------------------
// Motion

uint8_t CharacterController::Move(const Vector3f& motion)
{
    if (m_PxController == nullptr)
        return 0;
    // Kept to work out the distance really covered, which obstacles can make shorter than the
    // requested motion.
    const PxExtendedVec3 oldPos = m_PxController->getPosition();
    // Drops the geometry PhysX cached around the controller, so the sweep looks at the scene as it
    // is now.
    m_PxController->invalidateCache();
    // m_Shape needs no test of its own, as Create and Cleanup set and clear it along with
    // m_PxController.
    const PxFilterData filterData = m_Shape->getQueryFilterData();
    PxControllerFilters filters(&filterData, m_ContactFilter, &gControllerFilterCallback);
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    const double now = GetPhysicsManager().GetSimulatedTime();
    // Simulated time since the previous move: 1.00 to 1.02 gives 0.02, and a second move at the
    // same time gives 0. A stored time of 0 counts as no earlier move.
    const float elapsed = m_LastMoveTime <= 0 ? 0.0f : (float)(now - m_LastMoveTime);
    m_LastMoveTime = now;
    const PxControllerCollisionFlags flags =
        m_PxController->move(PxVec3(motion.x, motion.y, motion.z), m_MinMoveDistance, elapsed, filters);

    // Scripts destroying objects from the messages only schedule it.
    const bool wasDisabled = GetDisableImmediateDestruction();
    // The previous state is put back on both ways out, so a Move started inside another one's
    // message does not lift the outer block early.
    SetDisableImmediateDestruction(true);
    std::vector<RecordedControllerColliderHit> hits;
    // Taking the hits into a local list lets a handler call Move again: the nested call records
    // into the shared list without disturbing this loop.
    hits.swap(gControllerHitReport.m_RecordedHits);
    for (const RecordedControllerColliderHit& hit : hits)
    {
        MessageData data;
        data.SetScriptingObject(MakeControllerColliderHit(this, hit.collider, hit.point, hit.normal,
                                                          hit.moveDirection, hit.moveLength));
        SendMessageAny(kControllerColliderHit, data);
        // Tested after each message, since any handler can cause Cleanup and everything below
        // needs the controller.
        if (m_PxController == nullptr)
        {
            // A handler disabled or deactivated the controller: the move is not written.
            SetDisableImmediateDestruction(wasDisabled);
            return flags;
        }
    }
    SetDisableImmediateDestruction(wasDisabled);

    m_LastCollisionFlags = flags;
    // Landing ends the fall, but an upward speed is kept even if the capsule touches the ground.
    if ((flags & PxControllerCollisionFlag::eCOLLISION_DOWN) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    const PxExtendedVec3 newPos = m_PxController->getPosition();
    const float dt = ControllerDeltaTime();
    // Without a time step the velocity is reported as zero instead of dividing by zero. Otherwise
    // 0.1 units covered in 0.02 seconds give 5 units per second.
    const float inverse = dt > 0 ? 1.0f / dt : 0.0f;
    // The positions are subtracted before narrowing to float, which keeps small steps exact far
    // from the origin.
    m_Velocity = Vector3f((float)(newPos.x - oldPos.x), (float)(newPos.y - oldPos.y), (float)(newPos.z - oldPos.z)) *
                 inverse;

    // The controller is where it should be: its own handler must not teleport it again.
    MessageHandler& handler = Orvex::GameObject::GetMessageHandler();
    // The switch is for the whole class, not this object, so it must be turned on again at once.
    // Left on during the write, TransformChanged would also zero m_VerticalSpeed on each move and
    // gravity could never build up.
    handler.SetMessageEnabled(GetClassIDStatic(), kTransformChanged.messageID, false);
    GetTransform().SetPositionWithLocalOffset(Vector3f((float)newPos.x, (float)newPos.y, (float)newPos.z), m_Center);
    handler.SetMessageEnabled(GetClassIDStatic(), kTransformChanged.messageID, true);
    return flags;
}

// Takes a speed per second and ignores its y, as gravity alone sets the vertical part. In the air
// the horizontal part is the one last used on the ground, so the caller can't steer a fall.
bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = ControllerDeltaTime();
    // Gravity is integrated on the ground as well. The small downward push makes the sweep meet
    // the floor, after which Move resets the speed. From rest, -9.81 over 0.02 seconds gives
    // -0.196, a step of about -0.004.
    m_VerticalSpeed += GetPhysicsManager().GetGravity().y * dt;
    Vector3f velocity;
    if (IsGrounded())
    {
        velocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastSimpleMoveVelocity = velocity;
    }
    else
        velocity = Vector3f(m_LastSimpleMoveVelocity.x, m_VerticalSpeed, m_LastSimpleMoveVelocity.z);
    Move(velocity * dt);
    return IsGrounded();
}

// Moves by the animation's displacement with collisions, while the rotation is set directly. A
// disabled controller leaves didApply untouched.
void CharacterController::ApplyRootMotionBuiltin(RootMotionData* data)
{
    if (!m_Enabled || data == nullptr)
        return;
    const float dt = ControllerDeltaTime();
    m_VerticalSpeed += GetPhysicsManager().GetGravity().y * dt;
    const float w = std::min(std::max(data->gravityWeight, 0.0f), 1.0f);
    Vector3f motion = data->deltaPosition;
    // Blends the animated height change with the falling distance. With 0.1 animated, a vertical
    // speed of -1, a step of 0.02 and weight 0.5 this is 0.05 - 0.01 = 0.04. Weight 0 follows the
    // animation, 1 only gravity.
    motion.y = data->deltaPosition.y * (1 - w) + m_VerticalSpeed * dt * w;
    Move(motion);
    GetTransform().SetRotation(data->targetRotation);
    // Tells whoever sent the data that the motion has been used.
    data->didApply = true;
}
