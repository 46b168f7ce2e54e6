// The particle system's managed members as scripts use them: the child walks of play, stop, pause,
// clear and simulate over the one-system calls, and the legacy components' own wrapper types.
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

TEST_F(ParticleScriptingTests, LegacyEmittersAndTheColliderGetWrappersOfTheirOwnType)
{
    EXPECT_EQ("EllipsoidParticleEmitter MeshParticleEmitter Transform True",
              CallStaticForString("ParticleScriptingSamples", "LegacyKinds", {}));
}
} // namespace
