#pragma once

#include "Runtime/BaseClasses/Component.h"

namespace physx
{
class PxRigidDynamic;
}

// The rigid body (class 54) as far as colliders and joints need it: its kit actor (whose user data
// is the body), its creation and pose, mass, kinematic state, collision detection mode, and the
// messages to its colliders when it comes and goes. Its settings are not stored yet; the body's
// own fields, motion and frame follow. Main thread.
class Rigidbody : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody, Orvex::Component, 54)
    Rigidbody(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void MainThreadCleanup() override;
    // Rewrites the contact-report bits of every shape on the actor, keeping the layer byte.
    void SupportedMessagesDidChange(int mask) override;

    // Null until created.
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    // Makes sure the actor exists; with inScene it is in the dynamics scene.
    void Create(bool inScene);
    void FetchPoseFromTransform();
    // Mass properties from the shapes on the actor, while they are computed from the colliders.
    void UpdateMassDistribution();
    void WakeUp();

    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    // 0 discrete, 1 continuous, 2 continuous dynamic.
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode) { m_CollisionDetection = mode; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect) { m_DetectCollisions = detect; }
    // False once a script set the centre of mass or the inertia.
    bool ComputesMassFromColliders() const { return m_ImplicitMassDistribution; }

  private:
    // Moves the colliders attached to this body elsewhere and releases the actor.
    void CleanupInternal();

    physx::PxRigidDynamic* m_Actor;
    bool m_ActorInScene;
    float m_Mass;
    bool m_IsKinematic;
    int m_CollisionDetection;
    bool m_DetectCollisions;
    bool m_ImplicitMassDistribution;
};

void RegisterClass_Rigidbody();
