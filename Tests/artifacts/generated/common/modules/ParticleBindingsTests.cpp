// The particle system's script calls as scripts make them: settings through the engine's limits,
// particle arrays of any length, the emitted record written back, the renderer's fields, collision
// events, the shared records' layouts, and the update jobs finished before a script reads.
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kParticleBindingsInstalled = (InstallParticleSystemModuleBindings(), true);

class ParticleBindingsTests : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        Orvex::GameObject& go = CreateGameObject("Sparks", "Transform", "ParticleSystemRenderer", "ParticleSystem",
                                                 nullptr);
        m_System = go.QueryComponent<ParticleSystem>();
        m_Renderer = go.QueryComponent<ParticleSystemRenderer>();
        ASSERT_NE(nullptr, m_System);
        ASSERT_NE(nullptr, m_Renderer);
    }
    void TearDown() override
    {
        m_System->Stop();
        m_System->Clear();
        ScriptComponentTest::TearDown();
    }
    std::string Call(const char* method, Object& receiver)
    {
        return CallStaticForString("ParticleSamples", method, {Scripting::ScriptingWrapperFor(&receiver)});
    }

    ParticleSystem* m_System = nullptr;
    ParticleSystemRenderer* m_Renderer = nullptr;
};

TEST_F(ParticleBindingsTests, SettingsGoThroughTheEnginesLimits)
{
    // 128/255 for a half channel; above 1 reads 1, below 0 reads 0; space 7 is world (1).
    EXPECT_EQ("0.5020 0.5020 0.5020 1.0000 1.0000 0.0000 0.0000 0 1 3 False 4000000000 9",
              Call("Settings", *m_System));
    EXPECT_EQ(9, m_System->GetMaxNumParticles());
    EXPECT_EQ(4000000000u, m_System->GetRandomSeed());
}

TEST_F(ParticleBindingsTests, ParticleArraysCountByTheArrayAndTheSystem)
{
    // -1 and 50 take the whole array of 10, 4 takes 4, 0 and a null array leave none.
    EXPECT_EQ("10 10 4 0 0", Call("SetCounts", *m_System));
    // Arrays of 5 and 20 over 12 particles: 5, then 12 with elements 12 on left as they were.
    EXPECT_EQ("5 12 11 1 99 99 0", Call("GetCounts", *m_System));
}

TEST_F(ParticleBindingsTests, EmittingARecordClampsItsLifetimeInPlace)
{
    // Lifetime 5 over a start lifetime of 2 comes back as 2; a lifetime of 0 adds nothing.
    EXPECT_EQ("2.0000 1 2.0000", Call("EmitRecord", *m_System));
    EXPECT_EQ(1u, m_System->GetParticleCount());
}

TEST_F(ParticleBindingsTests, ReadingASystemFinishesTheFramesUpdateJobsFirst)
{
    CreateJobQueue(0); // no worker: the jobs run only when waited for
    SetGameTimeQuery(nullptr);
    m_System->SetEmissionRate(0.0f);
    m_System->GetEmissionModule().GetEmissionDataRef().burstCount = 1;
    m_System->Play();
    GetManualGameTime().SetDeltaTime(0.02f);
    ParticleSystem::BeginUpdateAll();
    ASSERT_EQ(0u, m_System->GetParticleCount());
    MonoObject* count = CallStatic("ParticleSamples", "Count", {Scripting::ScriptingWrapperFor(m_System)});
    ASSERT_NE(nullptr, count);
    EXPECT_EQ(30, *static_cast<int*>(scripting_object_unbox(count)));
    ParticleSystem::EndUpdateAll();
    DestroyJobQueue();
}

TEST_F(ParticleBindingsTests, RendererFieldsAndMeshAreStoredAsTheyStand)
{
    EXPECT_EQ("Stretch 3 0.5 0.25 0.75 none Quad none", Call("Renderer", *m_Renderer));
    EXPECT_EQ(3.0f, m_Renderer->GetLengthScale());
    EXPECT_EQ(0, m_Renderer->GetMeshSlot(0).GetInstanceID());
}

TEST_F(ParticleBindingsTests, CollisionEventsOfAGameObjectNoCollisionHit)
{
    // No events, none for the system's own object, a null collider for ID 0, a null object raises.
    EXPECT_EQ("0 0 none raised ''",
              CallStaticForString("ParticleSamples", "Events",
                                  {Scripting::ScriptingWrapperFor(m_System),
                                   Scripting::ScriptingWrapperFor(&m_System->GetGameObject())}));
}

TEST_F(ParticleBindingsTests, ManagedRecordsMatchTheNativeOnes)
{
    LoadedMonoManager();
    EXPECT_TRUE(CheckParticleRecordLayouts());
}
} // namespace
