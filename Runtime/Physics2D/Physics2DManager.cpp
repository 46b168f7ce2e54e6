/*
 * Drives the Box2D world from the player loop and carries its results to the transforms. A fixed
 * update saves interpolation states, runs the effectors, steps the world, writes the awake bodies'
 * poses to their transforms and then reports collisions; a dynamic update writes blended or
 * predicted poses between steps. The world, its ground body, the contact listener and the manager
 * pointer sit in one file-level state, which the free functions at the end set up, tear down and
 * expose. The manager itself holds the lists of bodies, interpolated states and effectors, and the
 * ignored collider pairs. Both updates switch off the colliders' transform messages while they
 * write, and must switch them on again before they finish.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

namespace
{
Physics2DState s_Physics2DState;

// The base class whose derived classes the manager collects, so that transform messages can be
// switched for every collider type.
const int kCollider2DClassID = 53;

// The slots stay set after the world goes, and a world may stand without a manager (its class
// initialised without the module): then there is nothing to step.
void Physics2DFixedUpdateForwarder()
{
    if (s_Physics2DState.m_Manager != nullptr && s_Physics2DState.m_World != nullptr)
        s_Physics2DState.m_Manager->FixedUpdate();
}

void Physics2DDynamicUpdateForwarder()
{
    if (s_Physics2DState.m_Manager != nullptr && s_Physics2DState.m_World != nullptr)
        s_Physics2DState.m_Manager->DynamicUpdate();
}

// The rotation about the world Z axis by (angle - twist of r), on the left of r: the body's angle
// replaces only the twist, any tilt of the transform stays.
Quaternionf ReplaceTwistAboutZ(const Quaternionf& r, float angle)
{
    // Angles are in radians. Turning on the left by half adds half to atan2(z, w), so the new
    // twist comes out as exactly the angle asked for. With a twist of 30 degrees and an angle of
    // 90, half is 30 degrees, a turn of 60, and the result has a twist of 90.
    const float twist = 2.0f * std::atan2(r.z, r.w);
    const float half = angle * 0.5f - twist * 0.5f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * r;
}

// Switches the message for a whole class, not for one object. Without a message handler it does
// nothing.
void SetClassTransformMessage(int classID, bool enabled)
{
    if (MessageHandler* handler = Orvex::GameObject::GetMessageHandlerPtr())
        handler->SetMessageEnabled(classID, kTransformChanged.messageID, enabled);
}
} // namespace

// The list node points back to this state, which is how a walk over the interpolation list gets
// from node to state to owner. The interpolation starts invalid, so a dynamic update leaves the
// transform alone until a state has been saved.
RigidbodyMovementState2D::RigidbodyMovementState2D(Rigidbody2D* owner)
    : m_ListNode(this)
    , m_Owner(owner)
    , m_PreviousPosition(0.0f, 0.0f, 0.0f)
    , m_PreviousRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_CurrentPosition(0.0f, 0.0f, 0.0f)
    , m_CurrentRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_LatestPosition(0.0f, 0.0f, 0.0f)
    , m_LatestRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_SavedAngularVelocity(0.0f)
    , m_WritingTransform(false)
    , m_InterpolationValid(false)
    , m_LinearMovePending(false)
    , m_AngularMovePending(false)
{
}

Physics2DManager::Physics2DManager()
    : m_TransformMessageEnabled(true)
    , m_InterpolationListDirty(true)
{
    // Taken once, at construction: a collider class registered later would keep its transform
    // messages on during the manager's own writes.
    Object::FindAllDerivedClasses(kCollider2DClassID, &m_ColliderClassIDs, true);
    std::sort(m_ColliderClassIDs.begin(), m_ColliderClassIDs.end());
}

Physics2DManager::~Physics2DManager()
{
    // The members stay with their components; only the heads go.
    for (RigidbodyList& list : m_RigidbodyLists)
        list.clear();
    m_InterpolationList.clear();
    m_EffectorList.clear();
}

// Files the body by the depth of its transform, so that a step writes parents before children; in
// the other order a parent's move would carry along a child already placed. Depths past the last
// list share that list, where the order is that of insertion.
void Physics2DManager::AddRigidbodyUpdates(Rigidbody2D* body)
{
    int depth = 0;
    if (body->GetGameObjectPtr() != nullptr)
        if (Transform* transform = body->GetGameObject().QueryComponentTransform())
            depth = std::min(GetTransformDepth(*transform), (int)kDepthListCount - 1);
    // Unlinking first lets a body be added again after its depth has changed, without standing in
    // two lists.
    body->GetUpdateNode().RemoveFromList();
    m_RigidbodyLists[depth].push_back(body->GetUpdateNode());
    m_InterpolationListDirty = true;
}

void Physics2DManager::RemoveRigidbodyUpdates(Rigidbody2D* body)
{
    body->GetUpdateNode().RemoveFromList();
    // The interpolation list is rebuilt only in the next fixed update, and a dynamic update may
    // walk it before then, so this node has to leave at once.
    body->GetMovementState().m_ListNode.RemoveFromList();
    m_InterpolationListDirty = true;
}

void Physics2DManager::DestroyRigidbodyCollisions(Rigidbody2D* body)
{
    s_Physics2DState.m_ContactListener.DestroyRigidbodyCollisions(body);
}

void Physics2DManager::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    s_Physics2DState.m_ContactListener.SetColliderCollisions(collider, mode);
}

void Physics2DManager::DestroyColliderCollisions(Collider2D* collider)
{
    s_Physics2DState.m_ContactListener.DestroyColliderCollisions(collider);
}

bool Physics2DManager::IsTouching(Collider2D* a, Collider2D* b) const
{
    return s_Physics2DState.m_ContactListener.IsTouching(a, b);
}

bool Physics2DManager::IsTouchingLayers(Collider2D* collider, int layerMask) const
{
    return s_Physics2DState.m_ContactListener.IsTouchingLayers(collider, layerMask);
}

void Physics2DManager::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore)
{
    if (a == nullptr || b == nullptr || a == b)
        return;
    // Ignoring a pair again still recalculates contacts, while lifting an ignore that was never
    // set returns early. Both colliders recalculate, since contacts that exist already were made
    // under the old rule.
    const ColliderPair2D key(a, b);
    if (ignore)
        m_IgnoredPairs[key] = 1;
    else if (m_IgnoredPairs.erase(key) == 0)
        return;
    key.first->RecalculateContacts();
    key.second->RecalculateContacts();
}

bool Physics2DManager::GetIgnoreCollision(Collider2D* a, Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    return m_IgnoredPairs.count(ColliderPair2D(a, b)) != 0;
}

// Has to run before the collider goes: the keys hold plain pointers, and a later collider at the
// same address would inherit the ignored pairs. Contacts are not recalculated here.
void Physics2DManager::DestroyColliderIgnoreCollisions(Collider2D* collider)
{
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
        it = it->first.Contains(collider) ? m_IgnoredPairs.erase(it) : std::next(it);
}

void Physics2DManager::SetCollidersTransformMessages(bool enabled)
{
    for (int classID : m_ColliderClassIDs)
        SetClassTransformMessage(classID, enabled);
    m_TransformMessageEnabled = enabled;
}

void Physics2DManager::SetTransformMessageEnabled(bool enabled)
{
    SetCollidersTransformMessages(enabled);
}

void Physics2DManager::AddEffectorUpdates(Effector2D* effector)
{
    ListNode<Effector2D>& node = effector->GetUpdateNode();
    node.RemoveFromList();
    m_EffectorList.push_back(node);
}

void Physics2DManager::RemoveEffectorUpdates(Effector2D* effector)
{
    effector->GetUpdateNode().RemoveFromList();
}

void Physics2DManager::FixedUpdate()
{
    const float dt = GetTimeManager().GetFixedDeltaTime();

    // Runs before the step, while the latest pose is still that of the step before. A body whose
    // interpolation was turned off may stay in the list until the next rebuild; marking it invalid
    // makes the dynamic update pass it over.
    for (ListNode<RigidbodyMovementState2D>* node = m_InterpolationList.begin_node();
         node != m_InterpolationList.end_node(); node = node->GetNext())
    {
        RigidbodyMovementState2D& state = *node->GetData();
        Rigidbody2D& body = *state.m_Owner;
        if (!body.GetSimulated())
            continue;
        if (body.GetInterpolation() == kRigidbodyInterpolation2DNone)
            state.m_InterpolationValid = false;
        else
            state.SetInterpolationState();
    }

    for (ListNode<Effector2D>* node = m_EffectorList.begin_node(); node != m_EffectorList.end_node();)
    {
        // An effector may leave the list from its own update.
        ListNode<Effector2D>* next = node->GetNext();
        Effector2D& effector = *node->GetData();
        if (effector.HasContacts())
            effector.ContactUpdateCallback(dt);
        node = next;
    }

    const Physics2DSettings& settings = GetPhysics2DSettings();
    s_Physics2DState.m_World->Step(dt, settings.GetVelocityIterations(), settings.GetPositionIterations());

    // The poses written below come from the bodies, so colliders must not take them for moves made
    // from outside. The rigidbody class keeps its message here, and the writing flag marks the
    // write instead.
    SetCollidersTransformMessages(false);
    if (m_InterpolationListDirty)
        m_InterpolationList.clear();

    const Vector2f gravity = settings.GetGravity();
    for (RigidbodyList& list : m_RigidbodyLists)
    {
        for (ListNode<Rigidbody2D>* node = list.begin_node(); node != list.end_node(); node = node->GetNext())
        {
            Rigidbody2D& body = *node->GetData();
            if (!body.GetSimulated())
                continue;
            RigidbodyMovementState2D& state = body.GetMovementState();
            // Read before the reset, because the position correction below still needs it. The
            // resets come ahead of the awake test, so a sleeping body drops its pending moves too.
            const bool linearMoveWasPending = state.m_LinearMovePending;
            state.ResetLinearMoveState();
            state.ResetAngularMoveState();
            // Refilled in the order of the depth lists, so the dynamic update also writes parents
            // before children.
            if (m_InterpolationListDirty && body.GetInterpolation() != kRigidbodyInterpolation2DNone)
                m_InterpolationList.push_back(state.m_ListNode);

            b2Body* b = body.GetBody();
            if (b == nullptr || !b->IsAwake())
                continue;
            b2Vec2 position = b->GetPosition();
            float angle = b->GetAngle();
            // A kinematic move ran with gravity off; what the transform shows includes the fall it
            // would have had, the body itself is left as Box2D stepped it.
            if (linearMoveWasPending && b->GetMass() > 0.0f)
            {
                const float scale = 1.0f / b->GetMass() * b->GetGravityScale() * dt;
                position.x += gravity.x * scale;
                position.y += gravity.y * scale;
            }
            // Tested before the transform is touched, so that a NaN or infinity is not passed on
            // to it and its children. The pose is then read again from the corrected body.
            if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
            {
                body.CorrectBodyState();
                position = b->GetPosition();
                angle = b->GetAngle();
            }
            Transform* transform = body.GetGameObject().QueryComponentTransform();
            if (transform == nullptr)
                continue;
            // The body knows only x and y, so z is kept from the transform.
            Vector3f worldPosition = transform->GetPosition();
            worldPosition.x = position.x;
            worldPosition.y = position.y;
            const Quaternionf rotation = ReplaceTwistAboutZ(transform->GetRotation(), angle);
            state.m_WritingTransform = true;
            transform->SetPositionAndRotationSafe(worldPosition, rotation);
            state.m_CurrentPosition = state.m_LatestPosition = worldPosition;
            state.m_CurrentRotation = state.m_LatestRotation = rotation;
            state.m_WritingTransform = false;
        }
    }
    m_InterpolationListDirty = false;
    SetCollidersTransformMessages(true);

    // Scripts that destroy objects in their collision callbacks destroy them after the report.
    const bool disableImmediateDestruction = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    // Comes last, so that callbacks see the transforms of this step, and moves they make reach the
    // colliders, whose messages are on again.
    s_Physics2DState.m_ContactListener.ReportCollisions();
    // Puts back the earlier value rather than false, so a caller that had already disabled
    // immediate destruction keeps its setting.
    SetDisableImmediateDestruction(disableImmediateDestruction);
}

void Physics2DManager::DynamicUpdate()
{
    if (m_InterpolationList.empty())
        return;
    SetCollidersTransformMessages(false);
    SetClassTransformMessage(Rigidbody2D::GetClassIDStatic(), false);

    // The two clocks subtracted in double: after hours of play their float values are too coarse
    // for a fraction of a fixed step.
    const TimeManager& time = GetTimeManager();
    const float elapsed = (float)(time.GetCurTime() - time.GetFixedTime());
    const float ratio = elapsed / time.GetFixedDeltaTime();
    // Clamped for interpolation, so a late frame stops at the latest pose. With a fixed step of
    // 0.02 s and 0.005 s elapsed, t is 0.25: three quarters previous pose, one quarter latest.
    // Extrapolation uses the unclamped elapsed time.
    const float t = ratio < 0.0f ? 0.0f : std::min(ratio, 1.0f);

    for (ListNode<RigidbodyMovementState2D>* node = m_InterpolationList.begin_node();
         node != m_InterpolationList.end_node(); node = node->GetNext())
    {
        RigidbodyMovementState2D& state = *node->GetData();
        Rigidbody2D& body = *state.m_Owner;
        if (!body.GetSimulated() || !state.m_InterpolationValid || body.IsSleeping())
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == kRigidbodyInterpolation2DInterpolate)
        {
            position = state.m_PreviousPosition * (1.0f - t) + state.m_LatestPosition * t;
            rotation = Slerp(state.m_PreviousRotation, state.m_LatestRotation, t);
        }
        else if (body.GetInterpolation() == kRigidbodyInterpolation2DExtrapolate)
        {
            const Vector2f velocity = body.GetVelocity();
            // Starts from the latest stepped pose, not from the one last shown, so errors do not
            // add up from frame to frame.
            position = state.m_LatestPosition + Vector3f(velocity.x * elapsed, velocity.y * elapsed, 0.0f);
            const float omega = body.GetAngularVelocity();
            rotation = state.m_LatestRotation;
            if (std::fabs(omega) > 1e-6f)
            {
                // Degrees per second to half an angle in radians: 90 degrees per second over 0.01
                // s turns 0.9 degrees, so half is about 0.00785.
                const float half = omega * 3.14159265f / 180.0f * elapsed * 0.5f;
                rotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * state.m_LatestRotation;
            }
        }
        else
            continue;
        Transform* transform = body.GetGameObject().QueryComponentTransform();
        if (transform == nullptr)
            continue;
        state.m_WritingTransform = true;
        transform->SetPositionAndRotationSafe(position, rotation);
        // Only the current pose follows what is shown. The latest pose must stay as the step left
        // it, since the next frame blends from it again.
        state.m_CurrentPosition = position;
        state.m_CurrentRotation = rotation;
        state.m_WritingTransform = false;
    }

    SetClassTransformMessage(Rigidbody2D::GetClassIDStatic(), true);
    SetCollidersTransformMessages(true);
}

void Physics2DState::Initialize()
{
    // The manager has to be in place before this call for the updates to run; a null one stays
    // null through the cast, and the world is still built.
    m_Manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    m_World = new b2World(b2Vec2(0.0f, -9.81f));
    // Box2D keeps bare pointers to the listener and filter and does not own them. Both are members
    // of this state, so they outlast the world.
    m_World->SetContactListener(&m_ContactListener);
    m_World->SetContactFilter(&m_ContactFilter);
    b2BodyDef groundDefinition;
    // A default definition gives a static body at the origin, here without any fixtures.
    m_GroundBody = m_World->CreateBody(&groundDefinition);
    gPlayerLoopCallbacks.Physics2DFixedUpdate = Physics2DFixedUpdateForwarder;
    gPlayerLoopCallbacks.Physics2DUpdate = Physics2DDynamicUpdateForwarder;
}

void Physics2DState::Cleanup()
{
    // Deleting the world frees its bodies, the ground body among them, so pointers to them must
    // not be used afterwards. The manager is only let go, not deleted.
    delete m_World;
    m_World = nullptr;
    m_GroundBody = nullptr;
    m_Manager = nullptr;
}

void InitializePhysicsManager2D()
{
    s_Physics2DState.Initialize();
}

void CleanupPhysicsManager2D()
{
    s_Physics2DState.Cleanup();
}

// Null after clean-up, so code that may run during shutdown has to check it.
b2World* GetPhysicsWorld2D()
{
    return s_Physics2DState.m_World;
}

b2Body* GetPhysicsGroundBody2D()
{
    return s_Physics2DState.m_GroundBody;
}

Physics2DManager* GetPhysicsManager2D()
{
    return s_Physics2DState.m_Manager;
}
