// The particle system's managed members as scripts use them: the child walks of play, stop, pause,
// clear and simulate over the one-system calls, collision events per game object, the spin
// kept by the rotation module, and the legacy components' own wrapper types.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kParticleScriptingInstalled = (InstallParticleSystemModuleBindings(), true);

using ParticleScriptingTests = ScriptComponentTest;

TEST_F(ParticleScriptingTests, AParentDrivesItsChildrenUnlessToldNot)
{
    // All simulated to 1 and paused; all played on from 1; the parent alone stopped and replayed starts
    // over, then all of them; all paused, the parent alone played; one child stepped on by 0.5 alone,
    // the parent alone restarted at 0.25 (in whole fixed steps); cleared, still playing, so alive.
    EXPECT_EQ("--- 1.00 1.00 1.00 PPP 1.00 1.00 1.00 0.00 1.00 1.00 0.00 0.00 0.00 --- P-- 0.00 0.00 0.50 0.24 0.00 0.50 "
              "True True",
              CallStaticForString("ParticleScriptingSamples", "Family", {}));
}

// Two spheres' colliders hit by one system, as its collision step records them, and a third unhit.
TEST_F(ParticleScriptingTests, EachGameObjectGetsOnlyTheEventsAgainstItsOwnColliders)
{
    PhysicsManager* manager = static_cast<PhysicsManager*>(
        Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    Orvex::GameObject& system = CreateGameObject("Hose", "Transform", "ParticleSystem", nullptr);
    Orvex::GameObject& a = CreateGameObject("SphereA", "Transform", "SphereCollider", nullptr);
    Orvex::GameObject& b = CreateGameObject("SphereB", "Transform", "SphereCollider", nullptr);
    Orvex::GameObject& unhit = CreateGameObject("SphereC", "Transform", "SphereCollider", nullptr);
    ParticleSystem* particles = system.QueryComponent<ParticleSystem>();
    ASSERT_NE(nullptr, particles);
    const int colliderA = a.GetComponentPtrAtIndex(1)->GetInstanceID();
    const int colliderB = b.GetComponentPtrAtIndex(1)->GetInstanceID();
    CollisionEvents& events = particles->GetParticles().collisionEvents;
    const Vector3f up(0, 1, 0);
    events.AddEvent(ParticleCollisionEvent(Vector3f(1, 0, 0), up, -up, colliderA, colliderA));
    events.AddEvent(ParticleCollisionEvent(Vector3f(2, 0, 0), up, -up, colliderB, colliderB));
    events.AddEvent(ParticleCollisionEvent(Vector3f(3, 0, 0), up, -up, colliderA, colliderA));
    events.SortCollisionEventThreadArray();
    events.SwapCollisionEventArrays();
    // Three in all; A's two; B's one into an array of one; C none, B's left in the array; an empty
    // array takes none.
    EXPECT_EQ("3 2 1/SphereA 3/SphereA 1 2/SphereB 0 2/SphereB 0",
              CallStaticForString("ParticleScriptingSamples", "Hits",
                                  {Scripting::ScriptingWrapperFor(particles), Scripting::ScriptingWrapperFor(&a),
                                   Scripting::ScriptingWrapperFor(&b), Scripting::ScriptingWrapperFor(&unhit)}));
    DestroyObjectHighLevel(&system, true);
    DestroyObjectHighLevel(&a, true);
    DestroyObjectHighLevel(&b, true);
    DestroyObjectHighLevel(&unhit, true);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    DestroyObjectHighLevel(manager, true);
}

// The spin crosses both ways only while a rotation module keeps it; otherwise the record keeps its own.
TEST_F(ParticleScriptingTests, AngularVelocityCrossesOnlyWithTheRotationModule)
{
    for (const bool rotating : {false, true})
    {
        Orvex::GameObject& go = CreateGameObject("Spinner", "Transform", "ParticleSystem", nullptr);
        ParticleSystem* system = go.QueryComponent<ParticleSystem>();
        ASSERT_NE(nullptr, system);
        system->GetRotationModule().SetEnabled(rotating);
        EXPECT_EQ(rotating ? "1 90.0" : "1 45.0",
                  CallStaticForString("ParticleScriptingSamples", "Spin", {Scripting::ScriptingWrapperFor(system)}))
            << rotating;
        DestroyObjectHighLevel(&go, true);
    }
}

TEST_F(ParticleScriptingTests, LegacyEmittersAndTheColliderGetWrappersOfTheirOwnType)
{
    EXPECT_EQ("EllipsoidParticleEmitter MeshParticleEmitter Transform True",
              CallStaticForString("ParticleScriptingSamples", "LegacyKinds", {}));
}
} // namespace
