// The navigation calls as scripts make them: the script-owned path's life and corners, the
// obstacle's shape settings.
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshAreas.h"
#include "Runtime/NavMesh/OffMeshLink.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "Tests/artifacts/generated/common/modules/RegisteredCallRuns.h"
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// The navigation module registers its five units in order, each class's calls together: 132 in
// all; the UI module its four canvas units.
TEST_F(NavMeshBindingsTests, ManagedRecordsMatchTheNativeOnes)
{
    LoadedMonoManager();
    EXPECT_TRUE(CheckNavMeshRecordLayouts());
}

TEST_F(NavMeshBindingsTests, TheModulesUnitsRegisterInOrder)
{
    const std::vector<std::pair<std::string, int>> navigation = {
        {"OrvexEngine.NavMesh", 18},        {"OrvexEngine.NavMeshPath", 6},      {"OrvexEngine.NavMeshAgent", 68},
        {"OrvexEngine.NavMeshObstacle", 21}, {"OrvexEngine.OffMeshLinkData", 1}, {"OrvexEngine.OffMeshLink", 18}};
    EXPECT_EQ(navigation, RegisteredClassRuns({"OrvexEngine.NavMesh", "OrvexEngine.NavMeshPath", "OrvexEngine.NavMeshAgent",
                                     "OrvexEngine.NavMeshObstacle", "OrvexEngine.OffMeshLinkData",
                                     "OrvexEngine.OffMeshLink"}));
    const std::vector<std::pair<std::string, int>> canvas = {{"OrvexEngine.CanvasGroup", 8},
                                                             {"OrvexEngine.CanvasRenderer", 13},
                                                             {"OrvexEngine.Canvas", 27},
                                                             {"OrvexEngine.RectTransformUtility", 3}};
    EXPECT_EQ(canvas, RegisteredClassRuns({"OrvexEngine.CanvasGroup", "OrvexEngine.CanvasRenderer", "OrvexEngine.Canvas",
                                 "OrvexEngine.RectTransformUtility"}));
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
TEST_F(NavMeshBindingsTests, AnAgentOffTheMeshAnswersNeutralValues)
{
    Orvex::GameObject& go = CreateGameObject("Walker", "Transform", "NavMeshAgent", nullptr);
    NavMeshAgent* agent = go.QueryComponent<NavMeshAgent>();
    ASSERT_NE(nullptr, agent);
    // Not placed: false, the infinity vector for destination and path end, records of zeros, +inf
    // remaining distance, invalid status, 0 cost; the masks are one setting; a null path raises
    // before the agent is looked at.
    EXPECT_EQ("False False Infinity Infinity Infinity Infinity Infinity Infinity "
              "False False 0 0.00 0.00 0.00 0.00 0.00 0.00 True False False 0 0.00 0.00 0.00 0.00 0.00 0.00 True | "
              "Infinity False 2 0 False False False False | 5 9 4 90 6 0.5 0.25 0.75 3 12 "
              "LowQualityObstacleAvoidance False False False False False | NullReferenceException '' "
              "NullReferenceException 'Object reference not set to an instance of an object.' 2",
              CallStaticForString("NavMeshSamples", "AgentOffMesh", {Scripting::ScriptingWrapperFor(agent)}));
    EXPECT_TRUE(LoggedErrorContaining(
        "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh."));
}

TEST_F(NavMeshBindingsTests, APlacedAgentsAreaCosts)
{
    LoadFlatMesh();
    Orvex::GameObject& go = CreateGameObject("Walker", "Transform", "NavMeshAgent", nullptr);
    NavMeshAgent* agent = go.QueryComponent<NavMeshAgent>();
    ASSERT_NE(nullptr, agent);
    EXPECT_EQ("True True 3.00 0.00 3.00 3 3 0 0 True 1.00 0.00 1.00",
              CallStaticForString("NavMeshSamples", "AgentOnMesh", {Scripting::ScriptingWrapperFor(agent)}));
    EXPECT_TRUE(LoggedErrorContaining("Area index out of bounds"));
}

TEST_F(NavMeshBindingsTests, LinkSettingsAndEnds)
{
    Orvex::GameObject& go = CreateGameObject("Link", "Transform", "OffMeshLink", nullptr);
    Orvex::GameObject& a = CreateGameObject("A", "Transform", nullptr);
    Orvex::GameObject& b = CreateGameObject("B", "Transform", nullptr);
    OffMeshLink* link = go.QueryComponent<OffMeshLink>();
    ASSERT_NE(nullptr, link);
    EXPECT_EQ("3 4 2.5 False False True False True True True True True True",
              CallStaticForString("NavMeshSamples", "Link",
                                      {Scripting::ScriptingWrapperFor(link),
                                       Scripting::ScriptingWrapperFor(a.QueryComponent<Transform>()),
                                       Scripting::ScriptingWrapperFor(b.QueryComponent<Transform>())}));
}
} // namespace
