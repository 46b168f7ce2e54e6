// The navigation calls as scripts make them: the script-owned path's life and corners.
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"

#include <gtest/gtest.h>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kNavMeshBindingsInstalled = (InstallNavMeshModuleBindings(), true);

class NavMeshBindingsTests : public ScriptComponentTest
{
};

TEST_F(NavMeshBindingsTests, PathIsOwnedByItsObjectAndRaisesOnceDestroyed)
{
    EXPECT_EQ("2 0 0 0 0 2 NullReferenceException 'GetRef' NullReferenceException 'GetRef' "
              "NullReferenceException 'GetRef' NullReferenceException 'GetRef'",
              CallStaticForString("NavMeshSamples", "Path"));
}
} // namespace
