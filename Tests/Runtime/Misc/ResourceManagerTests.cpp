/*
 * Tests how the resource manager looks up paths, stores its container and dependency records, and
 * preloads dependencies. The fixture installs a table-backed persistent manager first and then
 * produces a fresh ResourceManager, so instance IDs and reads come from that table. Tests fill the
 * container and records directly. The preload test then compares the IDs that the table recorded
 * as read, in order.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"
#include "Tests/Runtime/Serialize/RemapRecorder.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

namespace
{
enum
{
    kMonoScriptID = 115,
    kTextAssetID = 49,
};

class ResourceManagerTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        SetPersistentManager(&m_Files);
        m_Manager = static_cast<ResourceManager*>(ProduceNew(ResourceManager::GetClassIDStatic()));
    }

    // Builds a record from plain instance IDs. The PPtrs only hold the IDs, so no object has to
    // exist for them.
    ResourceManager::Dependency Record(int object, std::vector<int> dependencies)
    {
        ResourceManager::Dependency d;
        d.m_Object = PPtr<Object>(object);
        for (int id : dependencies)
            d.m_Dependencies.push_back(PPtr<Object>(id));
        return d;
    }

    static std::vector<int> ObjectIDs(ResourceManager& manager)
    {
        std::vector<int> ids;
        for (const ResourceManager::Dependency& d : manager.GetDependentAssets())
            ids.push_back(d.m_Object.GetInstanceID());
        return ids;
    }

    ResourceTestFiles m_Files;
    ResourceManager* m_Manager = nullptr;
};

TEST_F(ResourceManagerTest, IsTheResourceManagerSlot)
{
    EXPECT_EQ(Object::ClassIDToString(147), "ResourceManager");
    EXPECT_TRUE(Object::IsDerivedFromClassID(147, 6));
    // Both accessors below read the manager from this context slot, so it has to be filled first.
    SetManagerPtrInContext(ManagerContext::kResourceManager, m_Manager);
    EXPECT_EQ(&GetResourceManager(), m_Manager);
    EXPECT_EQ(GetResourceManagerPtr(), m_Manager);
    EXPECT_TRUE(m_Manager->ShouldIgnoreInGarbageDependencyTracking());
}

TEST_F(ResourceManagerTest, PathsAreFoundWithoutRegardToAsciiCase)
{
    ResourceManager::Container& container = m_Manager->GetContainer();
    // Keys are inserted in lower case, and one path may occur twice. Such entries come back in the
    // order of insertion, here 2 and then 4.
    container.insert({"textures/stone", PPtr<Object>(2)});
    container.insert({"textures/stone", PPtr<Object>(4)});
    container.insert({"textures/\xc3\xa4rmel", PPtr<Object>(6)});
    container.insert({"sounds/step", PPtr<Object>(8)});

    struct Case
    {
        const char* path;
        std::vector<int> expected; // instance IDs in the range, in order
    };
    // Only ASCII letters are folded. "RMEL" matches "rmel", while the bytes c3 84 and c3 a4 stay
    // different although they encode the two cases of one letter. "textures" finds nothing,
    // because a whole path must match and not just its beginning.
    const Case cases[] = {
        {"textures/stone", {2, 4}},
        {"Textures/STONE", {2, 4}},
        {"TEXTURES/\xc3\xa4RMEL", {6}},
        {"textures/\xc3\x84rmel", {}}, // other bytes are not folded
        {"textures", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> ids;
        // A path that is not found gives an empty range, so the loop adds no ID.
        for (auto range = m_Manager->GetPathRange(c.path); range.first != range.second; ++range.first)
            ids.push_back(range.first->second.GetInstanceID());
        EXPECT_EQ(ids, c.expected) << c.path;
    }
    auto all = m_Manager->GetAll();
    EXPECT_EQ(std::distance(all.first, all.second), 4);
}

TEST_F(ResourceManagerTest, EveryKindOfTransferKeepsContainerAndSortsRecords)
{
    m_Manager->GetContainer().insert({"b", PPtr<Object>(12)});
    m_Manager->GetContainer().insert({"a", PPtr<Object>(10)});
    m_Manager->GetContainer().insert({"a", PPtr<Object>(14)});
    // Stored unsorted, as an older writer may have left them.
    m_Manager->GetDependentAssets() = {Record(30, {31, 32}), Record(-5, {}), Record(20, {21})};

    // The template argument selects the byte order: false writes little-endian and true big-endian
    // data.
    const dynamic_array<UInt8> little = WriteStreamed<false>(*m_Manager);
    const dynamic_array<UInt8> big = WriteStreamed<true>(*m_Manager);
    TypeTree tree;
    // The safe read matches the data against this type tree, so it takes the little-endian bytes
    // together with the tree.
    BuildTypeTree(*m_Manager, tree);
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ResourceManager* read =
            static_cast<ResourceManager*>(ProduceNew(ResourceManager::GetClassIDStatic()));
        if (kind == 0)
            EXPECT_FALSE(ReadStreamed<false>(*read, little).failed);
        else if (kind == 1)
            EXPECT_FALSE(ReadStreamed<true>(*read, big).failed);
        else
            EXPECT_TRUE(ReadSafe(*read, tree, little.data(), little.size()));
        std::vector<std::pair<std::string, int>> entries;
        for (const auto& e : read->GetContainer())
            entries.push_back({e.first, e.second.GetInstanceID()});
        // The container orders by path, so "b" moves behind both "a" entries, which keep their
        // order 10, 14.
        const std::vector<std::pair<std::string, int>> expectedEntries = {{"a", 10}, {"a", 14}, {"b", 12}};
        EXPECT_EQ(entries, expectedEntries);
        // The records were stored as 30, -5, 20 and come back sorted by object ID. Index 2 is
        // therefore record 30 with its two dependencies, 31 and 32.
        EXPECT_EQ(ObjectIDs(*read), (std::vector<int>{-5, 20, 30}));
        EXPECT_EQ(read->GetDependentAssets()[2].m_Dependencies.size(), 2u);
    }

    // Remapping visits the container's references, then each record's object and dependencies.
    std::vector<int> visited;
    for (const RemapRecorder::Visit& v : Remap(*m_Manager, {{10, 110}, {31, 131}}, true))
        visited.push_back(v.first);
    // The source manager still has its records in the order they were assigned: 30, then -5
    // without dependencies, then 20. Its container is visited in path order.
    EXPECT_EQ(visited, (std::vector<int>{10, 14, 12, 30, 31, 32, -5, 20, 21}));
    EXPECT_EQ(m_Manager->GetContainer().begin()->second.GetInstanceID(), 110);
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Dependencies[0].GetInstanceID(), 131);
}

TEST_F(ResourceManagerTest, ScriptsOfTheWholeGraphLoadFirstAndCyclesEnd)
{
    // A needs B and script S1; B needs C and script S2; C needs B.
    const int a = m_Files.Add("res", 1, kTextAssetID);
    const int b = m_Files.Add("res", 2, kTextAssetID);
    const int c = m_Files.Add("res", 3, kTextAssetID);
    const int s1 = m_Files.Add("res", 4, kMonoScriptID);
    const int s2 = m_Files.Add("res", 5, kMonoScriptID);
    const int missing = 999998; // in no file
    // B and C need each other, so a walk that did not remember visited objects would never end.
    // The ID that is in no file must be skipped without stopping the rest.
    m_Manager->GetDependentAssets() = {Record(c, {b}), Record(a, {b, s1}), Record(b, {c, missing, s2})};
    // The records were assigned directly and in no order, so they are sorted here as a read would
    // leave them.
    m_Manager->SortDependentAssets();

    m_Manager->PreloadDependencies(a);
    // From A the walk enters B before it reaches S1, and so finds S2 first. The scripts are read
    // in that order, ahead of the other assets B and C.
    EXPECT_EQ(m_Files.reads, (std::vector<int>{s2, s1, b, c}));
    EXPECT_EQ(Object::IDToPointer(a), nullptr); // the asset itself is not loaded

    // Loaded already: nothing is read again; no record: nothing to do.
    m_Files.reads.clear();
    m_Manager->PreloadDependencies(a);
    // The script has no record of its own, so the call ends without a read.
    m_Manager->PreloadDependencies(s1);
    EXPECT_TRUE(m_Files.reads.empty());
    m_Manager->ClearDependencyInfo();
    EXPECT_TRUE(m_Manager->GetDependentAssets().empty());
}
} // namespace
