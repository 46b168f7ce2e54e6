// The legacy particles' script calls as scripts make them: the emitter's clamped settings,
// particle arrays against the limit, the animator's colour keys and the renderer's sheet.
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/ParticleSystemModuleBindings.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kLegacyBindingsInstalled = (InstallParticleSystemModuleBindings(), true);

class ParticlesLegacyBindingsTests : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        Orvex::GameObject& go = CreateGameObject("Legacy", "Transform", "EllipsoidParticleEmitter",
                                                 "ParticleAnimator", "ParticleRenderer", nullptr);
        m_Emitter = go.QueryComponent<EllipsoidParticleEmitter>();
        m_Animator = go.QueryComponent<ParticleAnimator>();
        m_Renderer = go.QueryComponent<ParticleRenderer>();
        ASSERT_NE(nullptr, m_Emitter);
    }
    std::string Call(const char* method, Object& receiver)
    {
        return CallStaticForString("ParticlesLegacySamples", method, {Scripting::ScriptingWrapperFor(&receiver)});
    }

    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleAnimator* m_Animator = nullptr;
    ParticleRenderer* m_Renderer = nullptr;
};

TEST_F(ParticlesLegacyBindingsTests, EmitterSettingsAndParticleArrays)
{
    EXPECT_EQ("0.0000 -3.0000 0.0000 2.0000 False False", Call("Emitter", *m_Emitter));
    EXPECT_EQ(0.0f, m_Emitter->GetMinSize());
    // Round trip unchanged; 20000 cut to 16250; records of energy 0 dropped; 100 emitted onto 16200
    // add 50; a single emission at the limit adds none; a null array leaves none.
    EXPECT_EQ("2 45.0000 90.0000 0.5020 3.0000 16250 0 16250 16250 0", Call("Particles", *m_Emitter));
    EXPECT_TRUE(LoggedErrorContaining("You are assigning more than 16250 particles"));
}

TEST_F(ParticlesLegacyBindingsTests, AnimatorKeysAndRendererSheet)
{
    EXPECT_EQ("True 5 10.0000 OrvexException ' Array needs to contain exactly 5 Colors for colorAnimation.' "
              "NullReferenceException '(null)' 1.0000 0.0000",
              Call("Animator", *m_Animator));
    EXPECT_EQ(1, m_Animator->GetAutodestructState());
    EXPECT_EQ("0 8 0.0000 0.5000 1 0.7500 NullReferenceException '(null)' SortedBillboard",
              Call("Renderer", *m_Renderer));
}

TEST_F(ParticlesLegacyBindingsTests, ManagedRecordsMatchTheNativeOnes)
{
    LoadedMonoManager();
    EXPECT_TRUE(CheckLegacyParticleRecordLayouts());
}
} // namespace
