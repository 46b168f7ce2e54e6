// The particle module's registration, start-up and clean-up: its interface and its engine hooks.
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"

namespace
{
template <class Array, class F> int Count(const Array& array, F callback)
{
    int n = 0;
    for (int i = 0; i < Array::kMaxCallback; ++i)
        n += array.GetCallback(i) == callback;
    return n;
}

template <class Array> int CountNonNull(const Array& array)
{
    int n = 0;
    for (int i = 0; i < Array::kMaxCallback; ++i)
        n += array.GetCallback(i) != nullptr;
    return n;
}

class ParticleModuleTests : public ParticleSystemFixture
{
  protected:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        CreateJobQueue(0);
        SetGameTimeQuery(nullptr);
        GetManualGameTime().ResetTime();
    }
    void TearDown() override
    {
        CleanupModule_ParticleSystem();
        gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll = nullptr;
        gPlayerLoopCallbacks.ParticleSystemEndUpdateAll = nullptr;
        GetManualGameTime().ResetTime();
        DestroyJobQueue();
        ParticleSystemFixture::TearDown();
    }
};

TEST_F(ParticleModuleTests, RegistrationPutsTheFourFunctionsOnce)
{
    // The classes' install fills the module's slot in the list of linked modules.
    EXPECT_EQ(&RegisterModule_ParticleSystem, g_ParticleSystemModuleRegistration);
    ModuleManager& manager = ModuleManager::Get();
    RegisterModule_ParticleSystem();
    RegisterModule_ParticleSystem();
    EXPECT_EQ(1, Count(manager.m_ModuleRegisterClasses, &RegisterModuleClasses_ParticleSystem));
    EXPECT_EQ(1, Count(manager.m_ModuleRegisterICalls, &RegisterModuleICalls_ParticleSystem));
    EXPECT_EQ(1, Count(manager.m_ModuleInitialize, &InitializeModule_ParticleSystem));
    EXPECT_EQ(1, Count(manager.m_ModuleCleanup, &CleanupModule_ParticleSystem));
}

TEST_F(ParticleModuleTests, StartUpInstallsTheInterfaceAndHooksAndCleanUpRemovesTheInterface)
{
    CleanupModule_ParticleSystem();
    ASSERT_EQ(nullptr, GetIParticleSystem());
    InitializeModule_ParticleSystem();
    const int loads = CountNonNull(GlobalCallbacks::Get().cleanupAfterLoad);
    InitializeModule_ParticleSystem(); // a second start adds no second hook
    EXPECT_EQ(loads, CountNonNull(GlobalCallbacks::Get().cleanupAfterLoad));
    ASSERT_NE(nullptr, GetIParticleSystem());
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll);
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.ParticleSystemEndUpdateAll);

    // The player loop's begin slot schedules the jobs; the interface's SyncJobs waits for them.
    ParticleSystem& system = NewSystem(false);
    system.SetEmissionRate(0.0f);
    system.GetEmissionModule().GetEmissionDataRef().burstCount = 1;
    system.Play();
    GetManualGameTime().SetDeltaTime(0.02f);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll();
    EXPECT_EQ(0u, system.GetParticleCount()); // no worker has run the job yet
    GetIParticleSystem()->SyncJobs();
    EXPECT_EQ(30u, system.GetParticleCount());
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll();

    CleanupModule_ParticleSystem();
    EXPECT_EQ(nullptr, GetIParticleSystem());
    system.Stop();
    system.Clear();
}

TEST_F(ParticleModuleTests, ALevelLoadRunsOneWholeFrame)
{
    InitializeModule_ParticleSystem();
    ParticleSystem& system = NewSystem(false);
    system.SetEmissionRate(100.0f);
    system.Play();
    // Below 0.1 ms nothing is simulated.
    GetManualGameTime().SetDeltaTime(0.00005f);
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    EXPECT_EQ(0.0f, system.GetSecPosition());
    GetManualGameTime().SetDeltaTime(0.02f);
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    EXPECT_NEAR(0.02f, system.GetSecPosition(), 1e-6f);
    EXPECT_EQ(2u, system.GetParticleCount()); // the finishing pass ran too
    ParticleSystemCleanupAfterLoad();
    EXPECT_NEAR(0.04f, system.GetSecPosition(), 1e-6f);
    system.Stop();
    system.Clear();
}
} // namespace
