/*
 * Exercises the loading of global and level managers at player start. Tests write a "mainData"
 * file with a chosen set of manager classes, load it through PlayerLoadSettingsAndInput and
 * PlayerLoadGlobalManagers, then compare the returned text, the slots of the manager context and
 * the messages gathered in s_Console and s_Errors. A derived fixture begins with the global slots
 * already filled, so its tests can call LoadManagers and RemoveDuplicateGameManagers on top of
 * them. Instance IDs serve as evidence too: they tell a manager read from the file from one
 * created in code.
 */
#include "Runtime/Misc/SaveAndLoadHelper.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Runtime/Serialize/ManagerClassIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

void RegisterClass_TimeManager();

namespace
{
// The tests index this array by slot with kGlobalManagerCount as the bound, so a shorter array
// would be read past its end.
static_assert(sizeof(kGlobalManagerClassIDs) / sizeof(int) == ManagerContext::kGlobalManagerCount, "one class a slot");

// The "mainData" file, written by the file builder: a plain asset first, then one object of each
// listed class, in order, at local IDs 1, 2, 3 and so on.
class LoadGlobalManagersTest : public SerializedFileTest
{
  protected:
    // Classes must already be registered, since an object of each is produced here. The class at
    // index i of the list lands at local ID i + 2. UnloadAll comes last, so that a later load
    // starts from the file and not from the objects produced for writing it.
    void WriteMainData(const std::vector<int>& classIDs)
    {
        SerializedFileBuilder builder("mainData", SerializedFileBuildOptions());
        builder.AddObject(*NewAsset("not a manager", 1), 1);
        SInt64 localID = 2;
        for (int classID : classIDs)
            builder.AddObject(*ProduceNew(classID), localID++);
        Write("mainData", builder);
        UnloadAll();
    }
    // Every global manager, the given classes left out.
    void WriteMainDataWithGlobalManagersExcept(std::initializer_list<int> missing)
    {
        std::vector<int> classIDs;
        for (int classID : kGlobalManagerClassIDs)
        {
            // Order is kept, so leaving a class out moves the later ones down: without class 5, at
            // index 7, the class at index 8 gets local ID 9 instead of 10.
            if (std::find(missing.begin(), missing.end(), classID) == missing.end())
                classIDs.push_back(classID);
        }
        WriteMainData(classIDs);
    }
    // The ID the next newly mapped object of another file gets.
    int NextMappedInstanceID()
    {
        // The counter rises before each request because asking again for the same file ID would
        // give back the existing mapping, not a new one. A call therefore uses up an ID.
        return GetPersistentManager().GetInstanceIDFromPathAndFileID("elsewhere", ++m_Probe);
    }

    SInt64 m_Probe = 0;
};

TEST_F(LoadGlobalManagersTest, CompleteMainDataFillsEveryGlobalSlot)
{
    WriteMainDataWithGlobalManagersExcept({});

    // An empty string means success for both loaders; a failure comes back as text.
    EXPECT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");

    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        Object* manager = GetManagerPtrFromContext(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->GetClassID(), kGlobalManagerClassIDs[slot]);
        EXPECT_TRUE(manager->IsPersistent());
        EXPECT_GT(manager->GetInstanceID(), 0);
        // With 17 slots the limit is 34, far below the 10002 where later mappings begin.
        EXPECT_LE(manager->GetInstanceID(), 2 * ManagerContext::kGlobalManagerCount);
    }
    EXPECT_TRUE(s_Console.empty());
    EXPECT_TRUE(s_Errors.empty());
    // Scene and asset objects are mapped from 10002 on; run-time IDs start below the start-up range.
    EXPECT_EQ(NextMappedInstanceID(), 10002);
    Object* later = ProduceNew(StoredAsset::GetClassIDStatic());
    EXPECT_LE(later->GetInstanceID(), -10000);
}

TEST_F(LoadGlobalManagersTest, AManagerMissingFromTheFileIsCreatedFromCode)
{
    WriteMainDataWithGlobalManagersExcept({5});

    ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    // A manager absent from the file is no failure here: the result stays empty and just the
    // console mentions it.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");

    ASSERT_EQ(s_Console.size(), 1u);
    EXPECT_EQ(s_Console[0], "Loading manager failed, creating from code 5\n");
    Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    ASSERT_NE(timeManager, nullptr);
    EXPECT_EQ(timeManager->GetClassID(), 5);
    // A manager created in code belongs to no file, so it is not persistent and has a negative ID,
    // unlike the loaded ones with IDs above 0.
    EXPECT_FALSE(timeManager->IsPersistent());
    EXPECT_LT(timeManager->GetInstanceID(), 0);
    EXPECT_STREQ(timeManager->GetName(), "TimeManager");
    EXPECT_EQ(NextMappedInstanceID(), 10002);
}

// The number after # is the slot and i is the position in the load order. Without class 141, slots
// 0 and 1 are filled, slot 10 fails at i=2, and slots 6 and 11 stay empty although the file holds
// their managers.
TEST_F(LoadGlobalManagersTest, EachMissingSettingsManagerStopsThePreloadAtItsSlot)
{
    struct Case
    {
        int missingClassID; // left out of the file
        const char* message;
        int slotsFilledBefore; // settings slots in load order filled before the failure
    };
    const Case cases[] = {
        {129, "Could..... not preload global game manager #0   i=0", 0},
        {13, "Could..... not preload global game manager #1   i=1", 1},
        {141, "Could..... not preload global game manager #10   i=2", 2},
        {30, "Could..... not preload global game manager #6   i=3", 3},
        {47, "Could..... not preload global game manager #11   i=4", 4},
    };
    const int loadOrder[] = {0, 1, 10, 6, 11};
    for (const Case& c : cases)
    {
        // Clears what the previous case left behind, so a slot found filled below was not filled
        // by an earlier case.
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        WriteMainDataWithGlobalManagersExcept({c.missingClassID});
        UnloadAll();
        // Every case rewrites the same path, so a stream still held for the previous contents has
        // to go before the next load.
        GetPersistentManager().UnloadStream("mainData");

        EXPECT_EQ(PlayerLoadSettingsAndInput("mainData"), c.message);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(GetManagerPtrFromContext(loadOrder[i]) != nullptr, i < c.slotsFilledBefore)
                << c.message;
    }
}

TEST_F(LoadGlobalManagersTest, DuplicateAndMissingManagersAreReportedInSlotOrder)
{
    WriteMainDataWithGlobalManagersExcept({});
    ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
    // These two live beside the ones the file supplies, which makes two instances of each class.
    // Neither class is among the five settings managers loaded above.
    Object* secondTagManager = ProduceNew(78);
    Object* secondAudioManager = ProduceNew(11);

    // Each entry brings its own leading space, hence the two spaces after the colon. Slots with
    // two candidates are left null, while the others are still filled.
    EXPECT_EQ(
        PlayerLoadGlobalManagers("mainData"),
        "PlayerLoadGlobalManagers:  Too many instances of TagManager Too many instances of AudioManager\n");
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTagManager), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kAudioManager), nullptr);
    EXPECT_NE(GetManagerPtrFromContext(ManagerContext::kTimeManager), nullptr);
    EXPECT_LT(NextMappedInstanceID(), 10000); // the managers were not declared loaded

    // With the extras gone one instance of each class remains, so the reset can fill both slots
    // again. The input manager is destroyed to get a missing entry as well; called directly, the
    // reset returns the bare entry without prefix or line break.
    DestroySingleObject(secondTagManager);
    DestroySingleObject(secondAudioManager);
    DestroySingleObject(GetManagerPtrFromContext(ManagerContext::kInputManager));
    EXPECT_EQ(ResetManagerContextFromLoaded(), " Missing InputManager");
    EXPECT_NE(GetManagerPtrFromContext(ManagerContext::kTagManager), nullptr);
}

TEST_F(LoadGlobalManagersTest, SeveralManagersOfOneClassInTheFileLoadTheFirst)
{
    std::vector<int> classIDs(std::begin(kGlobalManagerClassIDs), std::end(kGlobalManagerClassIDs));
    // It sits at index 17 and so at local ID 19, while the first one is at 9.
    classIDs.push_back(5); // a second time manager, after the first
    WriteMainData(classIDs);

    GlobalManagerIndex index(kMemTempAlloc);
    ExtractGlobalManagers("mainData", index);
    ASSERT_EQ(index.size(), 18u); // the plain asset is not indexed
    // Neighbours may be equal, so only a descending pair fails.
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LE(index[i - 1].first, index[i].first);

    // Duplicates inside the file give no "Too many instances" text, in contrast to duplicates that
    // are already alive.
    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    Object* timeManager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    ASSERT_NE(timeManager, nullptr);
    // Local ID 9, after the plain asset and seven managers.
    EXPECT_EQ(GetPersistentManager().GetLocalFileID(timeManager->GetInstanceID()), 9);
}

TEST_F(LoadGlobalManagersTest, SlotsOfClassesThisPlayerLacksStayEmpty)
{
    // Only the time manager's class exists.
    Object::CleanupAllClasses();
    // The fixture has registered the full set of classes, so the class and object systems are torn
    // down and rebuilt in this order: object manager first, then the single registration, then
    // class initialisation, and last the context's own class lookup.
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    RegisterClass_TimeManager();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();

    EXPECT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromContext(slot) != nullptr, slot == ManagerContext::kTimeManager) << slot;
    // One message for one class: slots whose class does not exist are passed over without a word.
    ASSERT_EQ(s_Console.size(), 1u);
    EXPECT_EQ(s_Console[0], "Loading manager failed, creating from code 5\n");
}

// Remembers how it was last woken, under an ID no class of the system uses.
class WakeRecordingManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(WakeRecordingManager, GlobalGameManager, 14)
    WakeRecordingManager(MemLabelId label, ObjectCreationMode mode)
        : GlobalGameManager(label, mode)
    {
    }
    // Keeps only the latest mode and does not call the base class.
    void AwakeFromLoad(AwakeFromLoadMode mode) override { lastAwakeMode = mode; }
    // Starts as invalid, so a manager that was never woken can be told from one woken in a real
    // mode.
    AwakeFromLoadMode lastAwakeMode = kAwakeFromLoadInvalid;
};
ORVEX_IMPLEMENT_OBJECT_CLASS(WakeRecordingManager, "WakeRecordingManager", false)

class LoadManagersTest : public LoadGlobalManagersTest
{
  protected:
    void RecordExtraClasses() override
    {
        LoadGlobalManagersTest::RecordExtraClasses();
        RegisterInitializeClassCallback(14, WakeRecordingManager::RegisterClass, nullptr, nullptr, nullptr);
    }
    // RemoveDuplicateGameManagers compares against the full set of 22, that is 17 global and 5
    // level managers, so the global ones have to be present first.
    void SetUp() override
    {
        LoadGlobalManagersTest::SetUp();
        WriteMainDataWithGlobalManagersExcept({});
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    }
};

TEST_F(LoadManagersTest, ASceneWithoutLevelManagersGetsThemFromCode)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    Object* renderSettings = ProduceNew(104);
    queue.Add(*renderSettings);
    DestroySingleObject(renderSettings); // woken by ID: a manager gone meanwhile is skipped

    LoadManagers(queue);
    EXPECT_TRUE(queue.GetItems(AwakeFromLoadQueue::kManagersQueue).empty());
    // In slot order, directly after the global slots: class 29 is expected in slot 17 and class
    // 196 in slot 21.
    const int levelClassIDs[] = {29, 104, 127, 157, 196};
    for (int i = 0; i < 5; ++i)
    {
        Object* manager = GetManagerPtrFromContext(ManagerContext::kGlobalManagerCount + i);
        ASSERT_NE(manager, nullptr) << i;
        EXPECT_EQ(manager->GetClassID(), levelClassIDs[i]);
    }
    EXPECT_TRUE(s_Errors.empty());
    // Creating level managers is normal and leaves no console line, whereas a global manager
    // created from code does.
    EXPECT_TRUE(s_Console.empty());
}

TEST_F(LoadManagersTest, TheQueuedManagersAreWokenAsLoadedManagers)
{
    WakeRecordingManager* manager = static_cast<WakeRecordingManager*>(ProduceNew(14));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*manager);
    ASSERT_EQ(queue.GetItems(AwakeFromLoadQueue::kManagersQueue).size(), 1u);

    LoadManagers(queue);
    EXPECT_EQ(manager->lastAwakeMode, kAwakeFromLoadManagersLoaded);
    EXPECT_TRUE(queue.GetItems(AwakeFromLoadQueue::kManagersQueue).empty());
}

TEST_F(LoadManagersTest, SeveralManagersOfOneClassUseTheFirstByAddress)
{
    Object* a = ProduceNew(157);
    Object* b = ProduceNew(157);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LoadManagers(queue);

    // Creation order says nothing about addresses, so the expected winner is worked out by
    // comparing the pointers.
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kLightmapSettings), a < b ? a : b);
    EXPECT_TRUE(LoggedErrorContaining("Multiple managers are loaded of type: LightmapSettings"));
    EXPECT_EQ(Object::FindAllDerivedObjects(157, nullptr), 2); // the other stays alive

    // Removing duplicates destroys the one no slot holds; the full set of 22 is then complete.
    s_Errors.clear();
    Object* unused = a < b ? b : a;
    // Taken beforehand, because the pointer must not be used once the object is destroyed; the ID
    // can still be looked up.
    const int unusedID = unused->GetInstanceID();
    RemoveDuplicateGameManagers();
    EXPECT_EQ(Object::IDToPointer(unusedID), nullptr);
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0], "Removing duplicate game manager (LightmapSettings)!");

    // Persistent managers are not expected among the duplicates.
    Object* persistentDuplicate = ProduceNew(5);
    persistentDuplicate->SetIsPersistent(true);
    s_Errors.clear();
    RemoveDuplicateGameManagers();
    // Both persistence checks are reported, yet the removal goes on. No count message follows, so
    // the set is back to 22 and the duplicate is gone.
    EXPECT_EQ(s_Errors, (std::vector<std::string>{"obj->IsPersistent ()",
                                                  "Removing duplicate game manager (TimeManager)!",
                                                  "PPtr<Object> (managers[m])->IsPersistent ()"}));
}

TEST_F(LoadManagersTest, RemovingDuplicatesReportsAnIncompleteSet)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    LoadManagers(queue);
    // Leaves 21 of the 22 managers, with no duplicate to remove, so the count check is the one
    // thing reported.
    DestroySingleObject(GetManagerPtrFromContext(ManagerContext::kHaloManager));
    RemoveDuplicateGameManagers();
    ASSERT_EQ(s_Errors.size(), 1u);
    EXPECT_EQ(s_Errors[0],
              "Object::FindAllDerivedObjects (ClassID (GameManager), NULL) != ManagerContext::kManagerCount");
}
} // namespace
