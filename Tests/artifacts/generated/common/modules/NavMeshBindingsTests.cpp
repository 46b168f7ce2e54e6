// The navigation calls as scripts make them: the script-owned path's life and corners, the
// obstacle's shape settings.
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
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
TEST_F(NavMeshBindingsTests, ObstacleSizesFollowItsExtents)
{
    Orvex::GameObject& go = CreateGameObject("Gate", "Transform", "NavMeshObstacle", nullptr);
    NavMeshObstacle* obstacle = go.QueryComponent<NavMeshObstacle>();
    ASSERT_NE(nullptr, obstacle);
    EXPECT_EQ("2.00 2.00 0.70 1.40 1.40 3.00 0.50 | 0.00 1.00 2.00 | 3.00 0.00 0.00 | Box True False 0.25 1.50",
              CallStaticForString("NavMeshSamples", "Obstacle", {Scripting::ScriptingWrapperFor(obstacle)}));
    EXPECT_EQ(Vector3f(0.5f, 1.5f, 0.5f), obstacle->GetExtents());
}
} // namespace
