/*
 * Checks the table of manager slots: which class each slot resolves to, how a slot is filled and
 * emptied, and how the level managers behind the global ones are collected and destroyed. Class
 * IDs are looked up by name once the classes are initialized, so a slot can have a class and still
 * hold no object. Tests fill slots with SetManagerPtrInContext, and destroying a manager empties
 * its slots again. One extra level manager class exists to be left out when collecting for a
 * build.
 */
#include "Runtime/BaseClasses/ManagerContext.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

// Declared outside the unnamed namespace on purpose; inside it the name would mean a different
// function with no definition.
void RegisterClass_TimeManager();

namespace
{
// A level manager that a build leaves out, under an ID no class of the system uses.
class UnbuiltLevelManager : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(UnbuiltLevelManager, LevelGameManager, 10)
    UnbuiltLevelManager(MemLabelId label, ObjectCreationMode mode)
        : LevelGameManager(label, mode)
    {
    }
    // Collecting with the build argument set skips this manager; without it the manager is listed
    // like the others.
    bool ShouldWriteForBuild() const override { return false; }
};
ORVEX_IMPLEMENT_OBJECT_CLASS(UnbuiltLevelManager, "UnbuiltLevelManager", false)

ORVEX_DEFINE_MANAGER_ACCESSORS(UnbuiltLevelManager, kHaloManager)

class ManagerContextTest : public RegisteredClassesTest
{
  protected:
    // Adds the extra class under ID 10 to the classes the fixture records, so that ProduceNew(10)
    // can create one.
    void RecordExtraClasses() override
    {
        RegisterInitializeClassCallback(10, UnbuiltLevelManager::RegisterClass, nullptr, nullptr, nullptr);
    }
};

TEST_F(ManagerContextTest, SlotsResolveTheirClassesByName)
{
    struct Slot
    {
        int slot;
        const char* className;
        int classID;
    };
    // The array length is tied to the number of slots. One row too many does not compile, and a
    // forgotten one is filled with zeros, whose null class name fails the comparison below.
    const Slot slots[ManagerContext::kManagerCount] = {
        {ManagerContext::kPlayerSettings, "PlayerSettings", 129},
        {ManagerContext::kInputManager, "InputManager", 13},
        {ManagerContext::kTagManager, "TagManager", 78},
        {ManagerContext::kAudioManager, "AudioManager", 11},
        {ManagerContext::kScriptMapper, "ScriptMapper", 94},
        {ManagerContext::kMonoManager, "MonoManager", 116},
        {ManagerContext::kGraphicsSettings, "GraphicsSettings", 30},
        {ManagerContext::kTimeManager, "TimeManager", 5},
        {ManagerContext::kDelayedCallManager, "DelayedCallManager", 98},
        {ManagerContext::kPhysicsManager, "PhysicsManager", 55},
        {ManagerContext::kBuildSettings, "BuildSettings", 141},
        {ManagerContext::kQualitySettings, "QualitySettings", 47},
        {ManagerContext::kResourceManager, "ResourceManager", 147},
        {ManagerContext::kNetworkManager, "NetworkManager", 149},
        {ManagerContext::kMasterServerInterface, "MasterServerInterface", 155},
        {ManagerContext::kNavMeshAreas, "NavMeshAreas", 126},
        {ManagerContext::kPhysics2DSettings, "Physics2DSettings", 19},
        {ManagerContext::kSceneSettings, "SceneSettings", 29},
        {ManagerContext::kRenderSettings, "RenderSettings", 104},
        {ManagerContext::kHaloManager, "HaloManager", 127},
        {ManagerContext::kLightmapSettings, "LightmapSettings", 157},
        {ManagerContext::kNavMeshSettings, "NavMeshSettings", 196},
    };
    const ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        // Rows are in slot order, so the index serves as slot number for the remaining checks.
        EXPECT_EQ(slots[i].slot, i);
        EXPECT_STREQ(ManagerContext::GetSlotClassName(i), slots[i].className);
        EXPECT_EQ(context.m_ManagerClassIDs[i], slots[i].classID) << slots[i].className;
        EXPECT_EQ(context.m_Managers[i], nullptr);
    }
    // Slots 0 to 16 are global and end with Physics2DSettings; SceneSettings at 17 is the first
    // level manager.
    EXPECT_EQ(ManagerContext::kGlobalManagerCount, 17);
}

TEST_F(ManagerContextTest, ASlotWithoutARegisteredClassHoldsMinusOne)
{
    // A player whose only manager class is the time manager.
    Object::CleanupAllClasses();
    // The object manager is destroyed and set up again between dropping the old classes and
    // registering the new one. The slot lookup comes last, because it can find only classes that
    // are initialized by then.
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    RegisterClass_TimeManager();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[slot], slot == ManagerContext::kTimeManager ? 5 : -1)
            << slot;
}

TEST_F(ManagerContextTest, AccessorsAndDestructionKeepSlotsInStep)
{
    Object* timeManager = ProduceNew(5);
    SetManagerPtrInContext(ManagerContext::kTimeManager, timeManager);
    EXPECT_TRUE(IsManagerContextAvailable(ManagerContext::kTimeManager));
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kTimeManager), timeManager);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTimeManager), timeManager);
    EXPECT_EQ(GetGameManagerIfExists(ManagerContext::kTimeManager), timeManager);
    // No slot is cleared by hand here: destroying the manager does it, so the context keeps no
    // pointer to a freed object.
    DestroySingleObject(timeManager);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTimeManager), nullptr);
    EXPECT_FALSE(IsManagerContextAvailable(ManagerContext::kTimeManager));

    // A manager in two slots leaves both.
    Object* unbuilt = ProduceNew(10);
    SetManagerPtrInContext(ManagerContext::kHaloManager, unbuilt);
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, unbuilt);
    // The generated accessors are bound to the kHaloManager slot, so they return whatever was
    // stored there.
    EXPECT_EQ(GetUnbuiltLevelManagerPtr(), unbuilt);
    EXPECT_EQ(&GetUnbuiltLevelManager(), unbuilt);
    DestroySingleObject(unbuilt);
    EXPECT_EQ(GetUnbuiltLevelManagerPtr(), nullptr);
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kLightmapSettings), nullptr);
}

TEST_F(ManagerContextTest, LevelManagersAreCollectedInSlotOrderAndDestroyed)
{
    Object* timeManager = ProduceNew(5);
    Object* renderSettings = ProduceNew(104);
    Object* unbuilt = ProduceNew(10);
    Object* navMeshSettings = ProduceNew(196);
    // Filled out of order on purpose: navigation settings go in before the halo slot and render
    // settings last, yet the list below has to follow slots 18, 19 and 21. The time manager sits
    // in a global slot and is not collected.
    SetManagerPtrInContext(ManagerContext::kTimeManager, timeManager);
    SetManagerPtrInContext(ManagerContext::kNavMeshSettings, navMeshSettings);
    SetManagerPtrInContext(ManagerContext::kHaloManager, unbuilt);
    SetManagerPtrInContext(ManagerContext::kRenderSettings, renderSettings);

    dynamic_array<int> all(kMemTempAlloc);
    all.push_back(42); // appended to, not replaced
    CollectLevelGameManagers(all, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], 42);
    EXPECT_EQ(all[1], renderSettings->GetInstanceID());
    EXPECT_EQ(all[2], unbuilt->GetInstanceID());
    EXPECT_EQ(all[3], navMeshSettings->GetInstanceID());

    dynamic_array<int> forBuild(kMemTempAlloc);
    // Of the three level managers one remains: UnbuiltLevelManager declines through
    // ShouldWriteForBuild.
    CollectLevelGameManagers(forBuild, true);
    // Navigation settings without navigation data stay out of a build.
    ASSERT_EQ(forBuild.size(), 1u);
    EXPECT_EQ(forBuild[0], renderSettings->GetInstanceID());

    // Read before the managers are destroyed, since the object cannot be asked for its ID
    // afterwards.
    const int unbuiltID = unbuilt->GetInstanceID();
    DestroyLevelManagers();
    EXPECT_EQ(Object::IDToPointer(unbuiltID), nullptr);
    for (int slot = ManagerContext::kGlobalManagerCount; slot < ManagerContext::kManagerCount; ++slot)
        EXPECT_EQ(GetManagerPtrFromContext(slot), nullptr) << slot;
    EXPECT_EQ(GetManagerPtrFromContext(ManagerContext::kTimeManager), timeManager);
    // Of the four managers created, the three level managers are gone and the time manager is the
    // one left.
    EXPECT_EQ(Object::FindAllDerivedObjects(GameManager::GetClassIDStatic(), nullptr), 1);
}
} // namespace
