#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/NavMesh/NavMeshModule.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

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

namespace
{
// The settings as an older writer stored them: the former navigation asset beside the data.
struct StoredSettings
{
    int version;
    PPtr<NavMeshData> m_NavMeshData;
    PPtr<NavMeshObsolete> m_NavMesh;
    static const char* GetTypeString() { return "NavMeshSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_NavMeshData, "m_NavMeshData");
        transfer.Transfer(m_NavMesh, "m_NavMesh");
    }
};

class CollectReferences : public InstanceIDRemapFunctor
{
  public:
    int GenerateInstanceID(int id, TransferMetaFlags) override
    {
        ids.push_back(id);
        return id;
    }
    std::vector<int> ids;
};

TEST_F(NavMeshSettingsTests, OnlyOlderDataNamingTheFormerAssetAsksForARebake)
{
    struct Row
    {
        int version, former;
        bool rebake;
    };
    const Row rows[] = {{1, 7, true}, {1, 0, false}, {2, 7, false}};
    for (const Row& row : rows)
    {
        StoredSettings stored{row.version, PPtr<NavMeshData>(), PPtr<NavMeshObsolete>(row.former)};
        TypeTree tree;
        BuildTypeTree(stored, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
        NavMeshSettings& settings = NewSettings(nullptr);
        navtest::LoggedErrors().clear();
        EXPECT_TRUE(ReadSafe(settings, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(row.rebake ? 1u : 0u, navtest::LoggedErrors().size()) << row.version << " " << row.former;
        if (row.rebake && !navtest::LoggedErrors().empty())
        {
            EXPECT_EQ("NavMesh asset format has changed. Please rebake the NavMesh data.", navtest::LoggedErrors()[0]);
        }
        DestroySingleObject(&settings);
    }
}

TEST_F(NavMeshSettingsTests, AReferenceWalkWithTheDependencyFlagSeesEveryLoadedAsset)
{
    NavMeshData& a = NewAsset(1, 1);
    NavMeshData& b = NewAsset(1, 1, 1, 0);
    NavMeshSettings& settings = NewSettings(&a);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, &settings);
    settings.AwakeFromLoad(kAwakeFromLoadDefault);
    settings.LoadNavMeshData("B", PPtr<NavMeshData>(&b));
    const int ids[2] = {std::min(a.GetInstanceID(), b.GetInstanceID()), std::max(a.GetInstanceID(), b.GetInstanceID())};
    CollectReferences plain, walk;
    RemapPPtrTransfer plainTransfer(0, false);
    plainTransfer.SetGenerateIDFunctor(&plain);
    settings.VirtualRedirectTransfer(plainTransfer);
    EXPECT_EQ(std::vector<int>{a.GetInstanceID()}, plain.ids);
    RemapPPtrTransfer walkTransfer(kTransferDependencyWalk, false);
    walkTransfer.SetGenerateIDFunctor(&walk);
    settings.VirtualRedirectTransfer(walkTransfer);
    EXPECT_EQ((std::vector<int>{a.GetInstanceID(), ids[0], ids[1]}), walk.ids);
    DestroySingleObject(&settings);
}
} // namespace
