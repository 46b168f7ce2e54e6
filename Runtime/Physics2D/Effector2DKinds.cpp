/*
 * Turns tracked contacts into motion for four kinds of effector. The area, point and surface kinds
 * walk m_Contacts in ContactUpdateCallback and push, drag or set the velocity of the other bodies.
 * The platform kind instead edits a single contact in CalculateContactState, switching it off or
 * changing its friction and restitution. Setters clamp their input, and CheckConsistency brings
 * loaded values into the same ranges, so the step code can divide and scale without further
 * checks.
 */
#include "Runtime/Physics2D/Effector2DKinds.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DUnits.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// Serves both as the distance treated as zero and as a small margin on the platform's side angle.
const float kFloatEpsilon = 1.1920929e-7f;
// Slightly above zero, so a resting body with a tiny upward speed such as 0.001 is still held by a
// one-way platform.
const float kOneWayUpSpeed = 0.005f;

// NaN takes the lower bound.
float ClampRange(float value, float lowest, float highest)
{
    // The negated test is what catches NaN: value < lowest would be false for it, and std::min
    // would then return the NaN.
    if (!(value >= lowest))
        return lowest;
    return std::min(value, highest);
}

// The centre of the box of a fixture's child at its body's current pose.
b2Vec2 ChildBoxCentre(b2Fixture* fixture, int child)
{
    b2AABB box;
    // Computed from the shape itself, so it is the tight box and not the enlarged one the broad
    // phase keeps.
    fixture->GetShape()->ComputeAABB(&box, fixture->GetBody()->GetTransform(), child);
    return box.GetCenter();
}

// Linear and angular drag of a body that is not static.
void ApplyDrag(b2Body* body, float drag, float angularDrag, float timeStep)
{
    if (body->GetType() == b2_staticBody)
        return;
    // Dividing by 1 + drag * step shrinks the velocity but cannot reverse it, however large the
    // drag: with a step of 0.02, a drag of 1 keeps about 98% and a drag of 100 keeps a third.
    // Kinematic bodies are slowed too, although Box2D applies no forces to them.
    if (drag > 0.0f)
        body->SetLinearVelocity((1.0f / (drag * timeStep + 1.0f)) * body->GetLinearVelocity());
    if (angularDrag > 0.0f)
        body->SetAngularVelocity(body->GetAngularVelocity() * (1.0f / (angularDrag * timeStep + 1.0f)));
}

// The contact's world normal, pointing from the effector into the other collider.
b2WorldManifold EffectorManifold(const Effector2D::EffectorContact& record, b2Vec2& normal)
{
    b2WorldManifold manifold;
    record.contact->GetWorldManifold(&manifold);
    // Box2D's normal points from fixture A to fixture B, so it is turned round when the effector
    // owns fixture B.
    normal = record.effectorIsFixtureA ? manifold.normal : -manifold.normal;
    return manifold;
}
} // namespace

// Area.

AreaEffector2D::AreaEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_ForceDirection(0.0f)
    , m_ForceMagnitude(10.0f)
    , m_ForceVariation(0.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.0f)
    , m_ForceTarget(0)
    , m_Random(0)
{
}

AreaEffector2D::~AreaEffector2D() {}

template <class TransferFunction> void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    // The order of these calls is the stored layout and must match existing data.
    transfer.Transfer(m_ForceDirection, "m_ForceDirection");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Align();
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(AreaEffector2D)

void AreaEffector2D::Reset()
{
    Super::Reset();
    // The random generator is not touched, so its sequence runs on through a reset.
    m_ForceDirection = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = m_AngularDrag = 0.0f;
    m_ForceTarget = 0;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded values bypass the setters, so each is passed through its own to be clamped.
    SetForceDirection(m_ForceDirection);
    SetForceMagnitude(m_ForceMagnitude);
    SetForceVariation(m_ForceVariation);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
}

void AreaEffector2D::SetForceDirection(float degrees)
{
    // Clamped, not wrapped: 450 becomes 359.9999, not 90.
    m_ForceDirection = ClampRange(degrees, -359.9999f, 359.9999f);
}
void AreaEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampSigned2D(magnitude);
}
void AreaEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = ClampSigned2D(variation);
}
void AreaEffector2D::SetDrag(float drag)
{
    m_Drag = ClampDrag2D(drag);
}
void AreaEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampDrag2D(drag);
}

void AreaEffector2D::ContactUpdateCallback(float timeStep)
{
    // One draw per step, shared by all contacts, and taken even when there are none.
    const float r = EffectorRandom(m_Random);
    // With magnitude 10, variation 4 and a draw of 0.5 the force is 12; a direction of 90 makes it
    // (0, 12). The angle is in world space, so turning the effector does not turn the force.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * r;
    const float angle = m_ForceDirection * kDegreesToRadians2D;
    const b2Vec2 force(magnitude * std::cos(angle), magnitude * std::sin(angle));
    // The work is done per record, so a body with two tracked contacts gets the force and the drag
    // twice.
    for (const EffectorContact& record : m_Contacts)
    {
        // A force at the centre of mass adds no spin; one at the centre of the collider's box can,
        // when the two points differ.
        if (m_ForceTarget == kEffectorSelection2DRigidbody)
            record.otherBody->ApplyForceToCenter(force, true);
        else
            record.otherBody->ApplyForce(force, ChildBoxCentre(record.otherFixture, record.otherChildIndex), true);
        ApplyDrag(record.otherBody, m_Drag, m_AngularDrag, timeStep);
    }
}

// Point.

PointEffector2D::PointEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_ForceMagnitude(-10.0f)
    , m_ForceVariation(0.0f)
    , m_DistanceScale(1.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.0f)
    , m_ForceSource(0)
    , m_ForceTarget(0)
    , m_ForceMode(0)
    , m_Random(0)
{
}

PointEffector2D::~PointEffector2D() {}

template <class TransferFunction> void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Align();
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(PointEffector2D)

void PointEffector2D::Reset()
{
    Super::Reset();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_Drag = m_AngularDrag = 0.0f;
    m_ForceSource = m_ForceTarget = m_ForceMode = 0;
}

void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    SetForceMagnitude(m_ForceMagnitude);
    SetForceVariation(m_ForceVariation);
    SetDistanceScale(m_DistanceScale);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    if (m_ForceSource > 1)
        m_ForceSource = 0;
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
    // An unknown mode falls to the last one, while the unknown selections above fall to 0.
    if (m_ForceMode > 2)
        m_ForceMode = 2;
}

void PointEffector2D::SetForceMagnitude(float magnitude)
{
    m_ForceMagnitude = ClampSigned2D(magnitude);
}
void PointEffector2D::SetForceVariation(float variation)
{
    m_ForceVariation = ClampSigned2D(variation);
}
void PointEffector2D::SetDistanceScale(float scale)
{
    // The lower bound keeps the scale positive, so the falloff grows with distance.
    m_DistanceScale = ClampRange(scale, 1e-4f, 1e6f);
}
void PointEffector2D::SetDrag(float drag)
{
    m_Drag = ClampDrag2D(drag);
}
void PointEffector2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampDrag2D(drag);
}

void PointEffector2D::ContactUpdateCallback(float timeStep)
{
    // Drawn before the empty test, so the random sequence advances each step whether or not
    // anything touches.
    const float r = EffectorRandom(m_Random);
    if (m_Contacts.empty())
        return;
    const float magnitude = m_ForceMagnitude + m_ForceVariation * r;
    for (const EffectorContact& record : m_Contacts)
    {
        b2Vec2 source;
        // The source is the collider's box centre, the position of a moving body, or, when the
        // effector's body is static, the position of the game object's transform.
        if (m_ForceSource != kEffectorSelection2DRigidbody)
            source = ChildBoxCentre(record.effectorFixture, record.effectorChildIndex);
        else if (record.effectorBody->GetType() != b2_staticBody)
            source = record.effectorBody->GetPosition();
        else
        {
            const Vector3f position = record.effectorCollider->GetGameObject().QueryComponentTransform()->GetPosition();
            source.Set(position.x, position.y);
        }
        // Also the point where the force is applied, so a box centre away from the centre of mass
        // makes the body spin.
        const b2Vec2 target = m_ForceTarget != kEffectorSelection2DRigidbody
                                  ? ChildBoxCentre(record.otherFixture, record.otherChildIndex)
                                  : record.otherBody->GetWorldCenter();
        b2Vec2 direction = target - source;
        float distance = direction.Length();
        // With the two points together there is no direction to normalise. The near-zero vector is
        // kept, which avoids a division by zero and leaves almost no force.
        if (distance < kFloatEpsilon)
            distance = 0.0f;
        else
            direction *= 1.0f / distance;
        // The floor of 1 keeps the force from growing beyond the magnitude close to the source. At
        // distance 4 and scale 0.5 the falloff is 2, so a magnitude of -10 gives -5 in the linear
        // mode and -2.5 in the squared one; the negative sign pulls towards the source. At
        // distance 1 the falloff is 1 and the full -10 applies.
        const float falloff = std::max(distance * m_DistanceScale, 1.0f);
        b2Vec2 force;
        switch (m_ForceMode)
        {
            case kEffectorForceMode2DConstant: force = magnitude * direction; break;
            case kEffectorForceMode2DInverseLinear: force = (magnitude / falloff) * direction; break;
            case kEffectorForceMode2DInverseSquared: force = (magnitude / (falloff * falloff)) * direction; break;
            default: force = direction; break;
        }
        record.otherBody->ApplyForce(force, target, true);
        ApplyDrag(record.otherBody, m_Drag, m_AngularDrag, timeStep);
    }
}

// Platform.

PlatformEffector2D::PlatformEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_OneWay(true)
    , m_SideFriction(false)
    , m_SideBounce(false)
    , m_SideAngleVariance(0.0f)
{
}

PlatformEffector2D::~PlatformEffector2D() {}

template <class TransferFunction> void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_OneWay, "m_OneWay");
    transfer.Transfer(m_SideFriction, "m_SideFriction");
    transfer.Transfer(m_SideBounce, "m_SideBounce");
    // Pads after the three flags so that the float below starts on an aligned offset.
    transfer.Align();
    transfer.Transfer(m_SideAngleVariance, "m_SideAngleVariance");
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(PlatformEffector2D)

void PlatformEffector2D::Reset()
{
    Super::Reset();
    m_OneWay = true;
    m_SideFriction = m_SideBounce = false;
    m_SideAngleVariance = 0.0f;
}

void PlatformEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Clamped directly, not through the setter, which would also destroy the current contacts.
    m_SideAngleVariance = ClampRange(m_SideAngleVariance, 0.0f, 89.9999f);
}

void PlatformEffector2D::SetOneWay(bool oneWay)
{
    m_OneWay = oneWay;
    // Friction and restitution set on a contact stay with it, so existing contacts are rebuilt to
    // start from the new settings. The three setters below do the same.
    RecalculateContacts();
}
void PlatformEffector2D::SetSideFriction(bool friction)
{
    m_SideFriction = friction;
    RecalculateContacts();
}
void PlatformEffector2D::SetSideBounce(bool bounce)
{
    m_SideBounce = bounce;
    RecalculateContacts();
}
void PlatformEffector2D::SetSideAngleVariance(float degrees)
{
    m_SideAngleVariance = ClampRange(degrees, 0.0f, 89.9999f);
    RecalculateContacts();
}

void PlatformEffector2D::RecalculateContacts()
{
    // The end-contact of each destroyed contact takes its record off the list, so the list is
    // walked from a copy; a contact listed twice is destroyed once.
    dynamic_array<b2Contact*> contacts(kMemTempAlloc);
    for (const EffectorContact& record : m_Contacts)
        if (std::find(contacts.begin(), contacts.end(), record.contact) == contacts.end())
            contacts.push_back(record.contact);
    // Must run outside a world step, during which Box2D walks its contact list. Without a world
    // nothing is destroyed, but the base call below still runs.
    if (b2World* world = GetPhysicsWorld2D())
        for (b2Contact* contact : contacts)
            world->GetContactManager().Destroy(contact);
    Super::RecalculateContacts();
}

void PlatformEffector2D::CalculateContactState(EffectorContact& record)
{
    // With no one-way rule and both side effects allowed, there is nothing to change on the
    // contact.
    if (!m_OneWay && m_SideFriction && m_SideBounce)
        return;
    b2Vec2 normal;
    const b2WorldManifold manifold = EffectorManifold(record, normal);
    b2Contact& contact = *record.contact;
    float s, c;
    if (record.effectorBody->GetType() != b2_staticBody)
    {
        const b2Rot& rotation = record.effectorBody->GetTransform().q;
        s = rotation.s;
        c = rotation.c;
    }
    else
    {
        const float theta =
            QuaternionToEuler(record.effectorCollider->GetGameObject().QueryComponentTransform()->GetRotation()).z;
        s = std::sin(theta);
        c = std::cos(theta);
    }
    // The platform's local up axis in world space: (0, 1) when unrotated, (-1, 0) after a quarter
    // turn anticlockwise.
    const b2Vec2 up(-s, c);
    if (m_OneWay)
    {
        bool holds = false;
        // One point that is not rising is enough to hold. A manifold without points leaves holds
        // false, so the contact is switched off.
        for (int i = 0; i < contact.GetManifold()->pointCount && !holds; ++i)
        {
            const b2Vec2& p = manifold.points[i];
            // Relative velocity at the point itself, so spin and a moving platform both count. A
            // body falling at 3 onto a resting platform gives -3 and is held; one rising at 2
            // passes through.
            const b2Vec2 w = record.otherBody->GetLinearVelocityFromWorldPoint(p) -
                             record.effectorBody->GetLinearVelocityFromWorldPoint(p);
            holds = b2Dot(w, up) < kOneWayUpSpeed;
        }
        // Box2D enables a contact again each time it updates it, so this choice lasts for one step
        // and has to be made again.
        contact.SetEnabled(holds);
        if (!holds)
            return;
    }
    if (m_SideFriction && m_SideBounce)
        return;
    // The dot product of up and the normal: 0 on a vertical side of an upright platform, 1 on its
    // top, -1 underneath.
    const float k = c * normal.y - s * normal.x;
    // A variance of 10 gives about 0.1745. The added epsilon lets an exact side, where k is 0,
    // pass the strict comparison even at a variance of 0.
    const float f = m_SideAngleVariance * kDegreesToRadians2D + kFloatEpsilon;
    if (-f < k && k < f)
    {
        if (!m_SideFriction)
            contact.SetFriction(0.0f);
        if (!m_SideBounce)
            contact.SetRestitution(0.0f);
    }
    else
    {
        // Puts back Box2D's default mix, since a contact that moved from the side to the top would
        // otherwise keep its zeros. Frictions of 0.4 and 0.9 give 0.6, and the larger restitution
        // wins.
        const b2Fixture* a = contact.GetFixtureA();
        const b2Fixture* b = contact.GetFixtureB();
        contact.SetFriction(std::sqrt(a->GetFriction() * b->GetFriction()));
        contact.SetRestitution(std::max(a->GetRestitution(), b->GetRestitution()));
    }
}

// Surface.

SurfaceEffector2D::SurfaceEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Speed(1.0f)
    , m_SpeedVariation(0.0f)
    , m_Random(0)
{
}

SurfaceEffector2D::~SurfaceEffector2D() {}

template <class TransferFunction> void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
}

ORVEX_IMPLEMENT_SEALED_PHYSICS2D_CLASS(SurfaceEffector2D)

void SurfaceEffector2D::Reset()
{
    Super::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
}

void SurfaceEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    SetSpeed(m_Speed);
    SetSpeedVariation(m_SpeedVariation);
}

void SurfaceEffector2D::SetSpeed(float speed)
{
    m_Speed = ClampSigned2D(speed);
}
void SurfaceEffector2D::SetSpeedVariation(float variation)
{
    m_SpeedVariation = ClampSigned2D(variation);
}

void SurfaceEffector2D::ContactUpdateCallback(float)
{
    for (const EffectorContact& record : m_Contacts)
    {
        b2Vec2 normal;
        EffectorManifold(record, normal);
        // Drawn per contact and before the body is tested, so bodies that are skipped still use up
        // a draw.
        const float r = EffectorRandom(m_Random);
        b2Body& body = *record.otherBody;
        if (body.GetType() != b2_dynamicBody)
            continue;
        // Wakes a sleeping body, which would otherwise not be moved by the step.
        body.SetAwake(true);
        if (!body.IsAwake())
            continue;
        const float speed = m_Speed + m_SpeedVariation * r;
        // The normal turned a quarter clockwise: on a floor, (0, 1) gives (1, 0), so a positive
        // speed carries bodies to the right, and on a ceiling to the left.
        const b2Vec2 tangent(normal.y, -normal.x);
        const float mass = body.GetMass();
        // The impulse replaces the whole velocity, not just the part along the surface. With mass
        // 2, velocity (0, -3) and speed 4 on a floor it is (8, 6); half of that added gives (4,
        // 0). With several contacts on one body, the last record decides.
        const b2Vec2 impulse = mass * (speed * tangent - body.GetLinearVelocity());
        // A zero mass gives a zero factor, which leaves the velocity unchanged instead of dividing
        // by zero.
        const float inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f;
        body.SetLinearVelocity(body.GetLinearVelocity() + inverseMass * impulse);
    }
}
