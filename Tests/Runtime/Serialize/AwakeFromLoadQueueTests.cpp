// The awake-from-load queue: which list each kind of object goes to, and the order and checks of
// the wake-ups.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_AwakeCalls;

// Records its checks and wakes; may destroy another object when woken.
class CheckedAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(CheckedAsset, NamedObject, 287)
    CheckedAsset(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
    {
    }
    void CheckConsistency() override { s_AwakeCalls.push_back(std::string("check ") + GetName()); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        s_AwakeCalls.push_back(std::string("awake ") + GetName() + " " + std::to_string(mode));
        if (destroyOnAwake != nullptr)
            UnloadObject(destroyOnAwake);
    }
    Object* destroyOnAwake = nullptr;
};
ORVEX_IMPLEMENT_OBJECT_CLASS(CheckedAsset, "CheckedAsset", false)

class AwakeFromLoadQueueTest : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override
    {
        RegisterInitializeClassCallback(287, CheckedAsset::RegisterClass, nullptr, nullptr, nullptr);
    }
    CheckedAsset* NewChecked(const char* name)
    {
        CheckedAsset* asset = static_cast<CheckedAsset*>(ProduceNew(287));
        asset->SetName(name);
        return asset;
    }
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_AwakeCalls.clear();
    }
};

TEST_F(AwakeFromLoadQueueTest, EachKindGoesToItsList)
{
    struct Case
    {
        int classID;
        int queue;
    };
    const Case cases[] = {
        {95, 6},  // Animator
        {114, 8}, // VudiDoverezor
        {156, 7}, // TerrainData
        {50, 2},  // Rigidbody2D
        {54, 2},  // Rigidbody
        {58, 3},  // CircleCollider2D, derived from Collider2D though a component
        {1, 5},   // GameObject
        {223, 4}, // Canvas
        {4, 5},   // Transform
        {8, 5},   // Behaviour
        {104, 0}, // RenderSettings, a level manager
        {5, 0},   // TimeManager, a global manager
        {28, 1},  // Texture2D
        {287, 1}, // an asset of another class
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(c.classID), c.queue) << c.classID;
}

TEST_F(AwakeFromLoadQueueTest, ReserveLeavesTheManagersListAlone)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(64);
    EXPECT_EQ(queue.GetItems(AwakeFromLoadQueue::kManagersQueue).capacity(), 0u);
    for (int list = 1; list < AwakeFromLoadQueue::kMaxQueues; ++list)
        EXPECT_GE(queue.GetItems(list).capacity(), 64u) << list;
}

TEST_F(AwakeFromLoadQueueTest, WithTheCheckOnEachListIsCheckedThenWokenAndDestroyedItemsAreSkipped)
{
    CheckedAsset* first = NewChecked("first");
    CheckedAsset* second = NewChecked("second");
    CheckedAsset* third = NewChecked("third");
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*first);
    queue.Add(*second);
    queue.Add(*third);
    // Items keep their order on activation: "first" was created before "second".
    second->destroyOnAwake = third;
    queue.AwakeFromLoad(kAwakeFromLoadActivated, true);
    EXPECT_EQ(s_AwakeCalls, (std::vector<std::string>{"check first", "check second", "check third",
                                                      "awake first 8", "awake second 8"}));

    // After a load: checked (the data came from a file), then woken with mode 3, by instance ID,
    // whatever the order of adding.
    s_AwakeCalls.clear();
    second->destroyOnAwake = nullptr;
    AwakeFromLoadQueue loaded(kMemTempAlloc);
    loaded.Add(*second);
    loaded.Add(*first);
    loaded.PersistentManagerAwakeFromLoad();
    const bool firstIsLower = first->GetInstanceID() < second->GetInstanceID();
    EXPECT_EQ(
        s_AwakeCalls,
        firstIsLower
            ? (std::vector<std::string>{"check first", "check second", "awake first 3", "awake second 3"})
            : (std::vector<std::string>{"check second", "check first", "awake second 3", "awake first 3"}));
    // An object read on its own is checked as well.
    s_AwakeCalls.clear();
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*first, kAwakeFromLoadManagersLoaded);
    EXPECT_EQ(s_AwakeCalls, (std::vector<std::string>{"check first", "awake first 3"}));

    dynamic_array<PPtr<Object>> all(kMemTempAlloc);
    loaded.ExtractAllObjects(all);
    EXPECT_EQ(all.size(), 2u);
    loaded.Clear();
    EXPECT_EQ(loaded.GetItemCount(), 0u);
}
} // namespace
