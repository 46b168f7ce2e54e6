// The navigation calls as scripts make them: the script-owned path's life and corners, the
// obstacle's shape settings.
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMeshAreas.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"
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
  protected:
    void TearDown() override
    {
        if (m_Mesh)
        {
            CleanupNavMeshManager();
            DestroySingleObject(m_Mesh);
            SetManagerPtrInContext(ManagerContext::kNavMeshAreas, nullptr);
            DestroySingleObject(m_Areas);
        }
        ScriptComponentTest::TearDown();
    }
    // One flat tile of 4 x 4 quads at y 0, loaded into a fresh manager.
    void LoadFlatMesh()
    {
        InitializeNavMeshManager();
        m_Mesh = static_cast<NavMeshData*>(
            Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        navtest::FillQuadTiles(*m_Mesh, 1, 1);
        ASSERT_EQ(1, GetNavMeshManager()->LoadData(m_Mesh));
        m_Areas = static_cast<NavMeshAreas*>(
            Object::Produce(NavMeshAreas::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        m_Areas->Reset();
        SetManagerPtrInContext(ManagerContext::kNavMeshAreas, m_Areas);
    }

    NavMeshData* m_Mesh = nullptr;
    NavMeshAreas* m_Areas = nullptr;
};

TEST_F(NavMeshBindingsTests, QueriesOverAFlatMesh)
{
    LoadFlatMesh();
    // Found at y 0 one unit down (mask: area 0); too far gives the not-found values; mask 0 finds
    // nothing; the ray stops at the tile's edge x 4; a path to the far corner is complete with two
    // corners, and clearing keeps its status; costs of 40 and -1 are refused.
    EXPECT_EQ("True True 2.00 0.00 2.00 0.00 0.00 0.00 1.00 1 | "
              "False False Infinity Infinity Infinity 0.00 0.00 0.00 Infinity 0 | False False | True 4.00 | "
              "True 1.00 | True 0 2 2 3.50 0.00 3.50 0 0 | True True True True | 2.50 2.50 0.00 0.00 0 0 -1",
              CallStaticForString("NavMeshSamples", "Queries"));
    EXPECT_TRUE(LoggedErrorContaining("Index out of bounds"));
}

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
