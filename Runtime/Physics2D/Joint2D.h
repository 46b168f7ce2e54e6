#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector2.h"

class b2Body;
class b2Joint;
struct b2JointDef;
class Rigidbody2D;

// The base of the 2D joints: ties the Rigidbody2D of its own game object (body A) to the connected
// rigidbody's body or, without one, the ground body. The Box2D joint is never edited in shape: a
// change that shapes it destroys and rebuilds it; what Box2D can change live is written in place.
// Class 230, abstract.
class Joint2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Joint2D, Behaviour, 230)
    Joint2D(MemLabelId label, ObjectCreationMode mode);
    ~Joint2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the behaviour: "m_CollideConnected", aligned, "m_ConnectedRigidBody".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void Create() = 0;
    // Cleanup(false), then Create while enabled on an active game object.
    virtual void ReCreate();
    // Destroys the live joint; final when the component or its hierarchy goes, or on reset.
    virtual void Cleanup(bool final);
    // ReCreate while enabled and active, else Cleanup(false).
    void RecreateJoint(const Rigidbody2D* ignored);

    PPtr<Rigidbody2D> GetConnectedBody() const { return m_ConnectedRigidBody; }
    void SetConnectedBody(PPtr<Rigidbody2D> body);
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool collide);
    b2Joint* GetJoint() const { return m_Joint; }

    // Zero without a live joint or for a time step below 1e-4.
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

  protected:
    // Whether creation may go on: an active game object, and a connected rigidbody (when one is
    // named and resolves) on an active game object too.
    bool CanCreate() const;
    // Completes the kind's definition (bodies, collide-connected, user data) and creates the joint;
    // a joint connecting a body to itself warns and is not made.
    void FinalizeCreateJoint(b2JointDef* definition);
    // Body A: the own rigidbody's body, made when missing; null without a rigidbody.
    b2Body* FetchBodyA() const;
    // Body B: the connected rigidbody's body, made when missing, else the ground body.
    b2Body* FetchBodyB() const;
    Rigidbody2D* ConnectedRigidbody() const;
    // The reaction and motor queries' inverse time step; false when no answer is given.
    bool InverseTimeStep(float timeStep, float& inverse) const;

    b2Joint* m_Joint;

  private:
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_CollideConnected;
};

// A joint with an anchor on each body, scaled by each body's transform. Class 229, abstract.
class AnchoredJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D, 229)
    AnchoredJoint2D(MemLabelId label, ObjectCreationMode mode);
    ~AnchoredJoint2D() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the joint: "m_Anchor", "m_ConnectedAnchor".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;

    const Vector2f& GetAnchor() const { return m_Anchor; }
    virtual void SetAnchor(const Vector2f& anchor);
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    virtual void SetConnectedAnchor(const Vector2f& anchor);

  protected:
    // The anchors scaled by the lossy world scale of the joint's and the connected rigidbody's
    // transforms (the latter (1, 1) for the ground).
    void ScaledAnchors(Vector2f& anchorA, Vector2f& anchorB) const;

  private:
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

void RegisterClass_Joint2D();
void RegisterClass_AnchoredJoint2D();
