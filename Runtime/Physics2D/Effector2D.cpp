/*
 * Routes Box2D contact events to the effectors of the two colliders involved, and answers the
 * filter's question whether two colliders may touch at all. Each contact is looked at from both
 * sides, since either collider or both may belong to an effector. BeginContact adds a record to
 * the effector's list if it uses contact updates, and EndContact takes it out before the contact
 * pointer goes stale. A change of the collider mask re-filters the colliders, so that existing
 * contacts follow it.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <type_traits>

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Effector2D, "Effector2D")

void RegisterClass_Effector2D()
{
    RegisterInitializeClassCallback(Effector2D::GetClassIDStatic(), Effector2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

float EffectorRandom(Rand& random)
{
    // Keeps the low 23 bits, few enough for a float to hold exactly, and scales them by about
    // 2^-23: 0x400000 gives about 0.5.
    return (float)(random.Get() & 0x007FFFFFu) * 1.192093e-7f;
}

Effector2D::Effector2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Contacts(kMemPhysics2D)
    , m_UpdateNode(this)
{
}

Effector2D::~Effector2D()
{
    // The node is a member, so it must leave its list before its memory goes.
    m_UpdateNode.RemoveFromList();
}

template <class TransferFunction> void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_ColliderMask, "m_ColliderMask");
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(Effector2D)

void Effector2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Other load modes leave the existing contacts as they are.
    if (mode == 0 || (mode & (kAwakeFromLoadCreatedFromCode | 16)) != 0)
        RecalculateContacts();
}

void Effector2D::Reset()
{
    Super::Reset();
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

void Effector2D::AddToManager()
{
    if (UseContactUpdate())
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->AddEffectorUpdates(this);
}

void Effector2D::RemoveFromManager()
{
    if (UseContactUpdate())
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->RemoveEffectorUpdates(this);
}

void Effector2D::SetColliderMask(int mask)
{
    m_ColliderMask.m_Bits = (UInt32)mask;
    // Box2D asks the filter about a pair only when it makes a contact or re-filters one, so pairs
    // already in contact would otherwise keep the old mask's answer.
    RecalculateContacts();
}

void Effector2D::RecalculateContacts()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr)
        return;
    Orvex::GameObject& go = GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Collider2D* collider = dynamic_cast<Collider2D*>(go.GetComponentPtrAtIndex(i));
        // Only colliders that route through an effector and have shapes can be affected by its
        // settings.
        if (collider != nullptr && collider->GetEnabled() && collider->GetUsedByEffector() &&
            collider->GetShapeCount() > 0)
            collider->RecalculateContacts();
    }
}

bool Effector2D::AcceptsOther(Collider2D* other) const
{
    if (IgnoreContacts() || other->GetGameObjectPtr() == nullptr)
        return false;
    // One bit per layer: layer 8 tests 0x100. The & 31 keeps the shift within the 32-bit mask.
    if ((m_ColliderMask.m_Bits & (1u << (other->GetGameObject().GetLayer() & 31))) == 0)
        return false;
    b2Body* body = other->GetBody();
    // Static bodies are refused, while a collider with no body yet passes.
    return body == nullptr || body->GetType() != b2_staticBody;
}

bool Effector2D::CheckEffectorColliderMask(Collider2D* a, Collider2D* b)
{
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    // Both sides must agree. A collider flagged used-by-effector whose effector is missing touches
    // nothing.
    if (a->GetUsedByEffector())
    {
        Effector2D* effector = a->GetEffector();
        if (effector == nullptr || !effector->AcceptsOther(b))
            return false;
    }
    if (b->GetUsedByEffector())
    {
        Effector2D* effector = b->GetEffector();
        if (effector == nullptr || !effector->AcceptsOther(a))
            return false;
    }
    return true;
}

bool Effector2D::MakeContact(b2Contact* contact, bool sideA, EffectorContact& record, Effector2D*& effector)
{
    b2Fixture* own = sideA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* other = sideA ? contact->GetFixtureB() : contact->GetFixtureA();
    Collider2D* ownCollider = reinterpret_cast<Collider2D*>(own->GetUserData().pointer);
    Collider2D* otherCollider = reinterpret_cast<Collider2D*>(other->GetUserData().pointer);
    // On this and the next failure the record is left unfilled, so callers must use it only after
    // a true result.
    if (ownCollider == nullptr || otherCollider == nullptr || !ownCollider->GetUsedByEffector())
        return false;
    effector = ownCollider->GetEffector();
    if (effector == nullptr)
        return false;
    record.effectorBody = own->GetBody();
    record.effectorCollider = ownCollider;
    record.effectorFixture = own;
    record.effectorChildIndex = sideA ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.otherBody = other->GetBody();
    record.otherCollider = otherCollider;
    record.otherFixture = other;
    record.otherChildIndex = sideA ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.contact = contact;
    record.effectorIsFixtureA = sideA;
    return true;
}

void Effector2D::BeginContact(b2Contact* contact)
{
    for (bool sideA : {true, false})
    {
        EffectorContact record;
        Effector2D* effector = nullptr;
        if (!MakeContact(contact, sideA, record, effector))
            continue;
        // The list takes its own copy before the callback runs: the callback already finds the
        // contact in m_Contacts, but its changes to the record do not reach the list.
        if (effector->UseContactUpdate())
            effector->m_Contacts.push_back(record);
        effector->BeginContactCallback(record);
    }
}

void Effector2D::PreSolveContact(b2Contact* contact)
{
    for (bool sideA : {true, false})
    {
        EffectorContact record;
        Effector2D* effector = nullptr;
        if (MakeContact(contact, sideA, record, effector))
            effector->PreSolveContactCallback(record);
    }
}

void Effector2D::RemoveContact(b2Contact* contact)
{
    for (EffectorContact* it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
        if (it->contact == contact)
        {
            // One record per call, and the loop ends here because erasing invalidates the
            // iterator. When both sides share one effector there are two records, and EndContact
            // calls once for each fixture.
            m_Contacts.erase(it);
            return;
        }
}

void Effector2D::EndContact(b2Contact* contact)
{
    // Unlike MakeContact, this does not ask for the used-by-effector flag, so clearing the flag
    // does not by itself keep a record in the list. An effector without such a record is
    // unchanged.
    for (b2Fixture* fixture : {contact->GetFixtureA(), contact->GetFixtureB()})
        if (Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer))
            if (Effector2D* effector = collider->GetEffector())
                effector->RemoveContact(contact);
}
