#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/NavMesh/NavMeshModule.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
class NavMeshSettingsTests : public navtest::NavigationTest
{
  protected:
    void SetUp() override
    {
        navtest::NavigationTest::SetUp();
        // The derivation matrix the queue's manager look-up reads; the manager is the fixture's.
        RegisterInitializeClassCallback(NavMeshData::GetClassIDStatic(), NavMeshData::RegisterClass, nullptr,
                                        nullptr, nullptr);
        RegisterInitializeClassCallback(NavMeshSettings::GetClassIDStatic(), NavMeshSettings::RegisterClass,
                                        nullptr, nullptr, nullptr);
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kNavMeshSettings, nullptr);
        Object::CleanupAllClasses();
        navtest::NavigationTest::TearDown();
    }

    NavMeshSettings& NewSettings(NavMeshData* data)
    {
        Object* object =
            Object::Produce(NavMeshSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        NavMeshSettings& settings = *static_cast<NavMeshSettings*>(object);
        settings.SetNavMeshData(data);
        return settings;
    }
};

TEST_F(NavMeshSettingsTests, AdditiveScenesLoadIntoTheFirstSettingsAndGoWithThem)
{
    NavMeshData& a = NewAsset(1, 1);
    NavMeshData& b = NewAsset(1, 1, 1, 0);
    NavMeshSettings& first = NewSettings(&a);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, &first);
    EXPECT_EQ(1, NavMeshSettings::m_InstanceCount);
    EXPECT_EQ(&a, first.GetNavMeshData());
    first.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(1u, first.GetLoadedSurfaces().size());
    EXPECT_EQ(1, first.GetLoadedSurfaces().begin()->second);

    // The additive scene's own settings do nothing when woken; the hook hands their data over.
    NavMeshSettings& additive = NewSettings(&b);
    const int additiveID = additive.GetInstanceID();
    additive.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1u, Manager().GetSurfaces().size());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.AddItem(additive, additiveID, NavMeshSettings::GetClassIDStatic());
    PostLoadLevelAdditiveStatic("B", queue, LoadLevelOperation::LoadingMode(0));
    EXPECT_EQ(1u, Manager().GetSurfaces().size());
    PostLoadLevelAdditiveStatic("B", queue, LoadLevelOperation::LoadingMode(1));
    EXPECT_EQ(nullptr, Object::IDToPointer(additiveID));
    ASSERT_EQ(2u, first.GetLoadedSurfaces().size());
    EXPECT_EQ(2, first.GetLoadedSurfaces().at("B"));
    EXPECT_EQ(1, NavMeshSettings::m_InstanceCount);

    // A second load under a name already loaded changes nothing.
    first.LoadNavMeshData("B", PPtr<NavMeshData>(&a));
    EXPECT_EQ(2u, Manager().GetSurfaces().size());

    // Walking references with the dependency flag sees both loaded assets.
    std::set<int> loaded;
    Manager().GetReferencedInstanceIDs(loaded);
    EXPECT_EQ((std::set<int>{a.GetInstanceID(), b.GetInstanceID()}), loaded);

    // The next single scene destroys these settings: everything they loaded goes.
    DestroySingleObject(&first);
    EXPECT_TRUE(Manager().GetSurfaces().empty());
    EXPECT_EQ(nullptr, Manager().GetInternalNavMesh());
    EXPECT_EQ(0, NavMeshSettings::m_InstanceCount);

    NavMeshData& c = NewAsset(1, 1);
    NavMeshSettings& next = NewSettings(&c);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, &next);
    next.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, next.GetLoadedSurfaces().begin()->second);
    // Changing the data unloads what was loaded and loads nothing until the next wake.
    next.SetNavMeshData(&a);
    EXPECT_TRUE(Manager().GetSurfaces().empty());
    EXPECT_TRUE(next.ShouldWriteForBuild());
    next.SetNavMeshData(nullptr);
    EXPECT_FALSE(next.ShouldWriteForBuild());
    DestroySingleObject(&next);
    EXPECT_TRUE(navtest::LoggedErrors().empty());
}
} // namespace
