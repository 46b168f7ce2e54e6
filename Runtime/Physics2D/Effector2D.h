#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourListNode.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/dynamic_array.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

// The base of the components acting on whatever touches the colliders of their game object that
// are flagged used-by-effector: it tracks those colliders' touching Box2D contacts, decides through
// its collider mask which colliders may touch them at all, and is stepped by the 2D manager before
// each world step. Class 248, abstract.
class Effector2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Effector2D, Behaviour, 248)
    Effector2D(MemLabelId label, ObjectCreationMode mode);
    ~Effector2D() override;

    // One tracked contact, seen from the effector's collider.
    struct EffectorContact
    {
        b2Body* effectorBody;
        Collider2D* effectorCollider;
        b2Fixture* effectorFixture;
        int effectorChildIndex;
        b2Body* otherBody;
        Collider2D* otherCollider;
        b2Fixture* otherFixture;
        int otherChildIndex;
        b2Contact* contact;
        bool effectorIsFixtureA; // the contact's normal then points from the effector to the other
    };

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: "m_ColliderMask".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void BeginContactCallback(EffectorContact& contact) = 0;
    virtual void PreSolveContactCallback(EffectorContact& contact) = 0;
    virtual void ContactUpdateCallback(float timeStep) = 0;
    virtual bool UseContactUpdate() const = 0;
    virtual bool IgnoreContacts() const { return false; }
    virtual bool RequiresCollider() const { return true; }
    virtual bool DesignedForTrigger() const = 0;
    virtual bool DesignedForNonTrigger() const = 0;
    // Re-filters the enabled used-by-effector colliders of the game object (while enabled).
    virtual void RecalculateContacts();

    int GetColliderMask() const { return (int)m_ColliderMask.m_Bits; }
    void SetColliderMask(int mask);
    bool HasContacts() const { return !m_Contacts.empty(); }
    const dynamic_array<EffectorContact>& GetContacts() const { return m_Contacts; }
    ListNode<Effector2D>& GetUpdateNode() { return m_UpdateNode; }

    // The listener's and the filter's entry points.
    static void BeginContact(b2Contact* contact);
    static void PreSolveContact(b2Contact* contact);
    static void EndContact(b2Contact* contact);
    static bool CheckEffectorColliderMask(Collider2D* a, Collider2D* b);

  protected:
    dynamic_array<EffectorContact> m_Contacts;

  private:
    // The side's record, or false when the side's collider is not an effector's.
    static bool MakeContact(b2Contact* contact, bool sideA, EffectorContact& record, Effector2D*& effector);
    bool AcceptsOther(Collider2D* other) const;
    void RemoveContact(b2Contact* contact);

    BitField m_ColliderMask;
    ListNode<Effector2D> m_UpdateNode;
};

// Draws of the area, point and surface effectors: 23 bits of xorshift128 in [0, 1).
float EffectorRandom(Rand& random);

void RegisterClass_Effector2D();
