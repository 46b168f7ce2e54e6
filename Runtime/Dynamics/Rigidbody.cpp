#include "Runtime/Dynamics/Rigidbody.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <algorithm>
#include <vector>

using namespace physx;

namespace
{
PxTransform PoseOf(const Transform& transform)
{
    return ToPxTransform(transform.GetPosition(), transform.GetRotation());
}

// The colliders of the game object and its descendants.
void CollectColliders(Transform& transform, std::vector<Collider*>& out)
{
    // By the object's own type: the stand-ins of colliders not built yet report a collider's class
    // without being one.
    if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (Collider* collider = dynamic_cast<Collider*>(gameObject->GetComponentPtrAtIndex(i)))
                out.push_back(collider);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectColliders(transform.GetChild(i), out);
}

void BroadcastForceRecreate(Transform& transform)
{
    if (Orvex::GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kForceRecreateCollider, data);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        BroadcastForceRecreate(transform.GetChild(i));
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(Rigidbody, "Rigidbody", true)

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Actor(nullptr)
    , m_ActorInScene(false)
    , m_Mass(1)
    , m_IsKinematic(false)
    , m_CollisionDetection(0)
    , m_DetectCollisions(true)
    , m_ImplicitMassDistribution(true)
{
}

Rigidbody::~Rigidbody() {}

void Rigidbody::Create(bool inScene)
{
    PxPhysics* sdk = GetDynamicsSDK();
    PxScene* scene = GetDynamicsScene();
    if (sdk == nullptr)
        return;
    if (m_Actor == nullptr)
    {
        m_Actor = sdk->createRigidDynamic(PoseOf(*GetGameObject().QueryComponentTransform()));
        if (m_Actor == nullptr)
            return;
        m_Actor->userData = this;
        m_Actor->setMass(m_Mass);
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        m_ActorInScene = false;
    }
    if (inScene == m_ActorInScene || scene == nullptr)
        return;
    if (inScene)
        scene->addActor(*m_Actor);
    else
        scene->removeActor(*m_Actor);
    m_ActorInScene = inScene;
}

void Rigidbody::FetchPoseFromTransform()
{
    if (m_Actor != nullptr)
        m_Actor->setGlobalPose(PoseOf(*GetGameObject().QueryComponentTransform()), true);
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor != nullptr && m_ImplicitMassDistribution && !m_IsKinematic)
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass);
}

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !m_IsKinematic)
        m_Actor->wakeUp();
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = std::min(std::max(mass, 1e-7f), 1e9f);
    if (m_Actor != nullptr)
    {
        m_Actor->setMass(m_Mass);
        UpdateMassDistribution();
    }
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor != nullptr)
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
}

void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    const bool created = m_Actor == nullptr;
    Create(true);
    FetchPoseFromTransform();
    // The colliders here and below move onto the new actor.
    if (created)
        BroadcastForceRecreate(*GetGameObject().QueryComponentTransform());
}

void Rigidbody::CleanupInternal()
{
    if (m_Actor == nullptr)
        return;
    std::vector<Collider*> colliders;
    CollectColliders(*GetGameObject().QueryComponentTransform(), colliders);
    for (Collider* collider : colliders)
        if (collider->GetRigidbody() == this)
        {
            collider->Cleanup();
            collider->RecreateCollider(this);
        }
    m_Actor->release();
    m_Actor = nullptr;
    m_ActorInScene = false;
}

void Rigidbody::Deactivate(Orvex::DeactivateOperation operation)
{
    CleanupInternal();
    Super::Deactivate(operation);
}

void Rigidbody::MainThreadCleanup()
{
    if (GetGameObjectPtr() != nullptr)
        CleanupInternal();
    else if (m_Actor != nullptr)
    {
        m_Actor->release();
        m_Actor = nullptr;
    }
    Super::MainThreadCleanup();
}

void Rigidbody::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    if (m_Actor == nullptr)
        return;
    std::vector<PxShape*> shapes(m_Actor->getNbShapes());
    m_Actor->getShapes(shapes.data(), (PxU32)shapes.size());
    for (PxShape* shape : shapes)
    {
        PxFilterData data = shape->getSimulationFilterData();
        data.word0 = (data.word0 & 0xFF) | Collider::ContactReportBits(mask);
        shape->setSimulationFilterData(data);
    }
}
