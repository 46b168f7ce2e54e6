// Which shape pairs collide, report and use continuous detection: the filter shader, the layer
// collision matrix and the pairs of colliders that ignore each other.

#include "Runtime/Dynamics/Dynamics3/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <vector>

using namespace physx;

namespace
{
const int kMaxLayer = 31;
const uint32_t kFilterCollisionsDisabled = Collider::kFilterCollisionsDisabled;

void LogLayerRange()
{
    ErrorString(Format("layer numbers must be between 0 and %d", kMaxLayer));
}

bool LayerInRange(int layer)
{
    return layer >= 0 && layer <= kMaxLayer;
}

Collider* ColliderOf(const PxFilterData& data)
{
    return Collider::WordsToPointer(data.word1, data.word3);
}

// Asks the scene to filter the actor's pairs again at the next step.
void RefilterActorOf(Collider& collider)
{
    PxShape* shape = collider.GetShape();
    PxScene* scene = GetDynamicsScene();
    if (shape == nullptr || scene == nullptr)
        return;
    PxRigidActor* actor = shape->getActor();
    if (actor != nullptr && actor->getScene() == scene)
        scene->resetFiltering(*actor);
}
} // namespace

bool PhysicsManager::GetIgnoreCollision(int layer1, int layer2) const
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerRange();
        return false;
    }
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::IgnoreCollision(int layer1, int layer2, bool ignore)
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerRange();
        return;
    }
    if (ignore == GetIgnoreCollision(layer1, layer2))
        return;
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }

    // Only the dynamic actors with a shape on one of the two layers are filtered again.
    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    const PxActorTypeSelectionFlags types = PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    std::vector<PxActor*> actors(scene->getNbActors(types));
    scene->getActors(types, actors.data(), (PxU32)actors.size());
    std::vector<PxShape*> shapes;
    for (PxActor* actor : actors)
    {
        if (actor->getType() != PxActorType::eRIGID_DYNAMIC)
            continue;
        PxRigidActor* rigid = static_cast<PxRigidActor*>(actor);
        shapes.resize(rigid->getNbShapes());
        rigid->getShapes(shapes.data(), (PxU32)shapes.size());
        for (PxShape* shape : shapes)
        {
            const int layer = (int)(shape->getSimulationFilterData().word0 & 0xFF);
            if (layer == layer1 || layer == layer2)
            {
                scene->resetFiltering(*actor);
                break;
            }
        }
    }
}

bool PhysicsManager::GetIgnoreCollision(const PxFilterData* data1, const PxFilterData* data2) const
{
    const Collider* a = ColliderOf(*data1);
    const Collider* b = ColliderOf(*data2);
    return a != nullptr && b != nullptr && a->ShouldIgnoreCollision(*b);
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.GetShape() == nullptr || b.GetShape() == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling IgnoreCollision");
        return;
    }
    if (ignore == a.ShouldIgnoreCollision(b))
        return;
    RefilterActorOf(a);
    RefilterActorOf(b);
    a.IgnoreCollision(b, ignore);
    b.IgnoreCollision(a, ignore);
}

PxFilterFlags PhysicsManager::_SimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                      PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                      PxPairFlags& pairFlags, const void*, PxU32)
{
    const int layer0 = (int)(filterData0.word0 & 0xFF);
    const int layer1 = (int)(filterData1.word0 & 0xFF);
    bool layersIgnored = false;
    if (layer0 > kMaxLayer || layer1 > kMaxLayer)
        LogLayerRange(); // and they collide
    else if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        layersIgnored = (manager->m_LayerCollisionMatrix[layer0] & (1u << layer1)) == 0;

    const Collider* collider0 = ColliderOf(filterData0);
    const Collider* collider1 = ColliderOf(filterData1);
    const bool pairIgnored = collider0 != nullptr && collider1 != nullptr && collider0->ShouldIgnoreCollision(*collider1);

    if ((filterData0.word2 & kFilterCollisionsDisabled) || layersIgnored || pairIgnored ||
        (filterData1.word2 & kFilterCollisionsDisabled))
        return PxFilterFlag::eSUPPRESS;

    pairFlags = (PxPairFlags)((filterData0.word0 | filterData1.word0) >> 8);
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        pairFlags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // One body continuous against a static shape, or continuous dynamic against a dynamic one.
    if ((((filterData0.word2 >> 2) & filterData1.word2) | ((filterData1.word2 >> 2) & filterData0.word2)) & 0x3FF3)
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    return PxFilterFlag::eDEFAULT;
}
