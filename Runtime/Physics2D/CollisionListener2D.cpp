/*
 * Turns Box2D's contact callbacks, which come per pair of fixtures, into one record per pair of
 * colliders and from that into enter, stay and exit messages for the game objects on both sides.
 * BeginContact, PreSolve and EndContact only update m_Records; ReportCollisions later copies the
 * due records into m_ReportQueue and sends from there, so script handlers run while no iterator
 * into the map is held. A record's contactMode says what the next report does with it. The
 * teardown methods edit both containers, because both hold raw pointers. ContactFilter2D decides
 * beforehand which fixture pairs may touch.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <iterator>

namespace
{
// A fixture's user data carries the collider pointer as an integer. It may be null, and the
// contact callbacks and the filter test for that.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

bool IsActiveAndEnabled(const Collider2D* collider)
{
    return collider->GetGameObjectPtr() != nullptr && collider->GetGameObject().IsActive() && collider->GetEnabled();
}

// The body a side's velocity is read from: its rigidbody's, else the ground body.
b2Body* VelocityBody(const Collider2D* collider)
{
    Rigidbody2D* rigidbody = collider->GetRigidbody();
    if (rigidbody != nullptr && rigidbody->GetBody() != nullptr)
        return rigidbody->GetBody();
    return GetPhysicsGroundBody2D();
}

// Includes spin, not just the body's linear velocity: a body turning at 2 rad/s about the origin
// moves at (0, 2) at point (1, 0). A null body counts as standing still.
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    return body->GetLinearVelocityFromWorldPoint(point);
}

// Needs a rigidbody on both sides: a pair with a collider that has none never counts as asleep, so
// its stay messages go on.
bool BothAsleep(const Collision2D& record)
{
    return record.rigidbodyA != nullptr && record.rigidbodyB != nullptr && record.rigidbodyA->IsSleeping() &&
           record.rigidbodyB->IsSleeping();
}

// Starts a record for the first touching fixture pair, hence the reference count of 1. Sides A and
// B follow the contact's fixtures, not the sorted key, because the manifold normal runs from A to
// B. One sensor fixture is enough to make the whole record a trigger.
void Initialize(Collision2D& record, b2Contact& contact, Collider2D* a, Collider2D* b, int mode, bool reported)
{
    record.rigidbodyA = a->GetRigidbody();
    record.rigidbodyB = b->GetRigidbody();
    record.colliderA = a;
    record.colliderB = b;
    // Sensor contacts get no PreSolve from Box2D, so a trigger record keeps this zero and its
    // manifold is not filled.
    record.contactCount = 0;
    record.referenceCount = 1;
    record.relativeVelocity = Vector2f(0.0f, 0.0f);
    record.flipped = false;
    record.isTrigger = contact.GetFixtureA()->IsSensor() || contact.GetFixtureB()->IsSensor();
    record.enabled = contact.IsEnabled();
    record.contactMode = mode;
    record.reported = reported;
}

void Send(Orvex::GameObject& receiver, const MessageIdentifier& message, MessageData& data)
{
    receiver.SendMessageAny(message, data);
}
} // namespace

ColliderPair2D::ColliderPair2D(Collider2D* a, Collider2D* b)
    : first(a)
    , second(b)
{
    // Sorting by instance ID makes the key independent of argument order: colliders with IDs 12
    // and 7 give (7, 12) either way. With a null on either side the order stays as given.
    if (a != nullptr && b != nullptr && b->GetInstanceID() < a->GetInstanceID())
    {
        first = b;
        second = a;
    }
}

// The mixing is not symmetric in a and b, so equal hashes for a swapped pair rest on the
// constructor's sorting. A null side hashes as ID 0.
size_t ColliderPairHash2D::operator()(const ColliderPair2D& pair) const
{
    const uint32_t a = pair.first != nullptr ? (uint32_t)pair.first->GetInstanceID() : 0u;
    const uint32_t b = pair.second != nullptr ? (uint32_t)pair.second->GetInstanceID() : 0u;
    uint32_t h = a * 0x9E3779B1u;
    h ^= b + 0x7F4A7C15u + (h << 6) + (h >> 2);
    return h;
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Effector2D::BeginContact(contact);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    const ColliderPair2D key(a, b);
    auto found = m_Records.find(key);
    if (found == m_Records.end())
    {
        Initialize(m_Records[key], *contact, a, b, Collision2D::kEnter, false);
        return;
    }
    // The pair is known already. While it is entering or staying, this is one more fixture pair
    // and only raises the count. A recreated pair resumes as a stay and keeps its reported flag,
    // so scripts see no second enter. An exited or dropped one starts over as an unreported enter.
    Collision2D& record = found->second;
    record.enabled = contact->IsEnabled();
    if (record.contactMode == Collision2D::kEnter || record.contactMode == Collision2D::kStay)
        ++record.referenceCount;
    else if (record.contactMode == Collision2D::kRecreated)
        Initialize(record, *contact, a, b, Collision2D::kStay, record.reported);
    else
        Initialize(record, *contact, a, b, Collision2D::kEnter, false);
}

// The result points into m_Records itself, so what the callers write changes the stored record.
Collision2D* CollisionListener2D::FindRecord(b2Contact& contact)
{
    Collider2D* a = ColliderOf(contact.GetFixtureA());
    Collider2D* b = ColliderOf(contact.GetFixtureB());
    if (a == nullptr || b == nullptr)
        return nullptr;
    auto found = m_Records.find(ColliderPair2D(a, b));
    return found != m_Records.end() ? &found->second : nullptr;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collision2D* found = FindRecord(*contact);
    // The effectors shape the contact first (a one-way platform may disable it).
    Effector2D::PreSolveContact(contact);
    if (found == nullptr)
        return;
    Collision2D& record = *found;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    // Read after the effectors have run, so that a contact they switched off is stored as
    // disabled.
    record.enabled = contact->IsEnabled();
    if (record.contactMode != Collision2D::kEnter && record.contactMode != Collision2D::kStay &&
        record.contactMode != Collision2D::kRecreated)
        return;
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    const b2Manifold* manifold = contact->GetManifold();
    record.contactCount = manifold->pointCount;
    // Turns the body-local manifold into world points and a world normal. If the colliders touch
    // through several fixtures, the last one solved overwrites the others.
    record.manifold.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                               fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    const b2Vec2 point = record.manifold.points[0];
    // B's velocity minus A's at the first contact point: with A moving at (3, 0) and B at rest
    // this is (-3, 0). It is the view of a receiver on side B; side A gets it negated through the
    // flipped flag.
    const b2Vec2 velocity = PointVelocity(VelocityBody(b), point) - PointVelocity(VelocityBody(a), point);
    record.relativeVelocity = Vector2f(velocity.x, velocity.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    Effector2D::EndContact(contact);
    contact->SetEnabled(true);
    Collision2D* found = FindRecord(*contact);
    if (found == nullptr)
        return;
    Collision2D& record = *found;
    // Only the last fixture pair to separate ends the collision: with three touching, the first
    // two calls stop here.
    if (--record.referenceCount > 0)
        return;
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    // A pair that ends because a side was disabled or deactivated is dropped and sends no exit. A
    // recreated record is left as it is, for BeginContact to resume or ReportCollisions to turn
    // into an exit.
    if (!IsActiveAndEnabled(a) || !IsActiveAndEnabled(b))
        record.contactMode = Collision2D::kDropped;
    else if (record.contactMode != Collision2D::kDropped && record.contactMode != Collision2D::kRecreated)
    {
        // A pair that touched and separated between two reports sends nothing.
        if (!record.reported)
            m_Records.erase(ColliderPair2D(a, b));
        else
            record.contactMode = Collision2D::kExit;
    }
}

void CollisionListener2D::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    // Dropped records stay dropped, whatever mode is asked for.
    for (auto& entry : m_Records)
        if (entry.second.contactMode != Collision2D::kDropped && entry.first.Contains(collider))
            entry.second.contactMode = mode;
    for (Collision2D& queued : m_ReportQueue)
        if (queued.colliderA == collider || queued.colliderB == collider)
            queued.contactMode = Collision2D::kDropped;
}

void CollisionListener2D::DestroyColliderCollisions(Collider2D* collider)
{
    for (auto it = m_Records.begin(); it != m_Records.end();)
        it = it->first.Contains(collider) ? m_Records.erase(it) : std::next(it);
    // Queue entries are marked, not erased, because a handler may get here while ReportCollisions
    // walks the queue by index, and erasing would shift the entries still to be sent.
    for (Collision2D& queued : m_ReportQueue)
        if (queued.colliderA == collider || queued.colliderB == collider)
            queued.contactMode = Collision2D::kDropped;
}

void CollisionListener2D::DestroyRigidbodyCollisions(Rigidbody2D* body)
{
    for (auto it = m_Records.begin(); it != m_Records.end();)
    {
        // The key names only colliders, so the bodies have to be compared in the record itself.
        const bool names = it->second.rigidbodyA == body || it->second.rigidbodyB == body;
        it = names ? m_Records.erase(it) : std::next(it);
    }
    for (Collision2D& queued : m_ReportQueue)
        if (queued.rigidbodyA == body || queued.rigidbodyB == body)
            queued.contactMode = Collision2D::kDropped;
}

bool CollisionListener2D::IsTouching(Collider2D* a, Collider2D* b) const
{
    if (a == b)
        return false;
    auto found = m_Records.find(ColliderPair2D(a, b));
    // A pair whose contact is disabled, say by a one-way platform, has a record but does not count
    // as touching.
    return found != m_Records.end() && found->second.enabled;
}

bool CollisionListener2D::IsTouchingLayers(Collider2D* collider, int layerMask) const
{
    for (const auto& entry : m_Records)
    {
        if (!entry.second.enabled || !entry.first.Contains(collider))
            continue;
        const Collider2D* other = entry.first.first == collider ? entry.first.second : entry.first.first;
        if (other->GetGameObjectPtr() != nullptr && (other->GetGameObject().GetLayerMask() & (uint32_t)layerMask) != 0)
            return true;
    }
    return false;
}

void CollisionListener2D::ReportCollisions()
{
    for (auto it = m_Records.begin(); it != m_Records.end();)
    {
        Collision2D& record = it->second;
        switch (record.contactMode)
        {
        case Collision2D::kDropped:
            it = m_Records.erase(it);
            continue;
        case Collision2D::kRecreated:
            // No contact began again since the pair was marked recreated, so the separation is
            // real and goes out as an exit.
            record.contactMode = Collision2D::kExit;
            m_ReportQueue.push_back(record);
            it = m_Records.erase(it);
            continue;
        case Collision2D::kExit:
            m_ReportQueue.push_back(record);
            it = m_Records.erase(it);
            continue;
        default:
            // From here on EndContact owes the pair an exit message. The copy is queued before the
            // mode moves to stay, so the first report says enter and later ones say stay. A
            // staying pair with both bodies asleep is not queued but keeps its record.
            record.reported = true;
            if (record.contactMode != Collision2D::kStay || !BothAsleep(record))
                m_ReportQueue.push_back(record);
            record.contactMode = Collision2D::kStay;
            ++it;
        }
    }

    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    // Handlers may append to or drop entries of the queue: index, never iterators.
    for (size_t i = 0; i < m_ReportQueue.size(); ++i)
    {
        // Read once per entry, so all receivers get the same message even if a handler changes the
        // entry's mode meanwhile.
        const int mode = m_ReportQueue[i].contactMode;
        if (mode == Collision2D::kDropped)
            continue;
        const bool trigger = m_ReportQueue[i].isTrigger;
        const MessageIdentifier& message =
            trigger ? (mode == Collision2D::kEnter  ? kTriggerEnter2D
                       : mode == Collision2D::kExit ? kTriggerExit2D
                                                    : kTriggerStay2D)
                    : (mode == Collision2D::kEnter  ? kCollisionEnter2D
                       : mode == Collision2D::kExit ? kCollisionExit2D
                                                    : kCollisionStay2D);
        // Up to four receivers: A's rigidbody object, A's collider object, then the same for B.
        // The collider's object is skipped when it is also the rigidbody's, so that it is not told
        // twice.
        for (int receiver = 0; receiver < 4; ++receiver)
        {
            // Fetched again for each receiver, since a handler that appends to the queue may move
            // its storage and leave an older reference dangling.
            Collision2D& copy = m_ReportQueue[i];
            if (receiver > 0 && changeStops &&
                (copy.contactMode == Collision2D::kDropped || copy.contactMode == Collision2D::kRecreated))
                break;
            const bool sideA = receiver < 2;
            Rigidbody2D* rigidbody = sideA ? copy.rigidbodyA : copy.rigidbodyB;
            Collider2D* collider = sideA ? copy.colliderA : copy.colliderB;
            Orvex::GameObject* target = nullptr;
            if (receiver % 2 == 0)
                target = rigidbody != nullptr ? rigidbody->GetGameObjectPtr() : nullptr;
            else if (rigidbody == nullptr || rigidbody->GetGameObjectPtr() != collider->GetGameObjectPtr())
                target = collider->GetGameObjectPtr();
            if (target == nullptr)
                continue;
            MessageData data;
            if (trigger)
                data.SetData(static_cast<Object*>(sideA ? copy.colliderB : copy.colliderA), Collider2D::GetClassIDStatic());
            else
            {
                // Set per receiver: side A needs the flipped view, so that the converted collision
                // names B as the other side.
                copy.flipped = sideA;
                data.SetData(&copy, kMessageParameterCollision2D);
            }
            Send(*target, message, data);
        }
    }
    m_ReportQueue.clear();
    m_ReportQueue.shrink_to_fit();
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two bodies that are both static or kinematic, such as a moving platform and a wall, touch
    // only if a fixture is a sensor.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr)
        return true;
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    // An effector's collider mask replaces the layer matrix for its colliders.
    if (a->GetUsedByEffector() || b->GetUsedByEffector())
    {
        if (!Effector2D::CheckEffectorColliderMask(a, b))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        if (a->GetGameObjectPtr() != nullptr && b->GetGameObjectPtr() != nullptr &&
            settings->GetIgnoreLayerCollision((int)a->GetGameObject().GetLayer(), (int)b->GetGameObject().GetLayer()))
            return false;
    if (a == b)
        return true;
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager == nullptr || !manager->HasIgnoredPairs() || !manager->GetIgnoreCollision(a, b);
}
