/*
 * Checks that objects handed to batch deletion lose their IDs at once while their destructors run
 * later on a separate thread. Each Doomed object notes its thread's name and its own ID when it
 * dies, and the tests compare those notes with what they queued. The notes are static, so SetUp
 * clears them, and a mutex guards them while the thread may be running.
 */
#include "Runtime/Misc/BatchDeleteObjects.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <pthread.h>
#include <sched.h>

#include <mutex>

namespace
{
// An object whose destructor notes the thread it ran on and its instance ID.
class Doomed : public Object
{
  public:
    enum
    {
        kClassID = 289
    };
    Doomed(MemLabelId label, ObjectCreationMode mode)
        : Object(label, mode)
    {
    }
    ~Doomed() override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Both notes are added under one lock, so entries at the same index belong to the same
        // object.
        s_Threads.push_back(name);
        s_Order.push_back(m_ID);
    }
    static int GetClassIDStatic() { return kClassID; }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(Doomed, label)(label, mode);
    }
    static void Register()
    {
        Object::RegisterClass(kClassID, 0, "Doomed", (int)sizeof(Doomed), &PRODUCE, false, false);
    }

    int m_ID = 0; // the instance ID, kept for the destructor
    static inline std::mutex s_Mutex;
    static inline std::vector<std::string> s_Threads;
    static inline std::vector<int> s_Order;
};

class BatchDeleteTest : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override
    {
        RegisterInitializeClassCallback(Doomed::kClassID, Doomed::Register, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        Doomed::s_Threads.clear();
        Doomed::s_Order.clear();
        InitializeBatchDelete();
    }
    void TearDown() override
    {
        // Comes before the base teardown so that queued destructors finish first. Two tests have
        // already cleaned up by then, so a second call must be harmless.
        CleanupBatchDelete();
        RegisteredClassesTest::TearDown();
    }
    static std::vector<int> NewObjects(int count)
    {
        std::vector<int> ids;
        for (int i = 0; i < count; ++i)
        {
            Doomed* object = static_cast<Doomed*>(ProduceNew(Doomed::kClassID));
            object->m_ID = object->GetInstanceID();
            ids.push_back(object->GetInstanceID());
        }
        return ids;
    }
};

TEST_F(BatchDeleteTest, BatchesHoldAtMost256Slots)
{
    struct Case
    {
        UInt32 requested;
        UInt32 slots;
    };
    // 600 objects would need batches of 256, 256 and 88, so the rows cover a capped request, an
    // exact fit and a remainder.
    const Case cases[] = {{600, 256}, {256, 256}, {88, 88}, {1, 1}, {0, 0}};
    for (const Case& c : cases)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, c.requested);
        EXPECT_EQ(c.slots, batch.reservedObjectCount) << c.requested;
        EXPECT_EQ(0u, batch.objectCount);
        CommitBatchDelete(batch); // unfilled slots become null and are skipped
    }
    CleanupBatchDelete();
    EXPECT_FALSE(HasBatchDeleteObjects());
}

TEST_F(BatchDeleteTest, DestructorsRunOnTheThreadInCommitOrder)
{
    std::vector<int> ids = NewObjects(600);
    // With 601 entries at least three batches are needed, and the null slot lies inside the
    // second.
    ids.insert(ids.begin() + 300, 123456); // not loaded: a null slot
    EXPECT_EQ(0, BatchDeleteObjectInternal(ids.data(), (int)ids.size()));
    // Lookups have to fail as soon as the call returns, even for objects whose destructors haven't
    // run yet.
    for (int id : ids)
        EXPECT_EQ(nullptr, Object::IDToPointer(id));
    // Shutting down with records queued: the thread finishes them before it ends.
    CleanupBatchDelete();
    EXPECT_FALSE(HasBatchDeleteObjects());
    ids.erase(ids.begin() + 300);
    // Read without the lock, as the cleanup above has already ended the thread.
    EXPECT_EQ(ids, Doomed::s_Order);
    for (const std::string& name : Doomed::s_Threads)
        ASSERT_EQ(0u, name.find("BatchDelete")) << name;
}

TEST_F(BatchDeleteTest, PendingUntilTheThreadHasConsumedEverything)
{
    std::vector<int> ids = NewObjects(3);
    EXPECT_FALSE(HasBatchDeleteObjects());
    BatchDeleteObjectInternal(ids.data(), (int)ids.size());
    while (HasBatchDeleteObjects())
        sched_yield();
    // The thread is still alive here, so the notes are read under the lock.
    std::lock_guard<std::mutex> lock(Doomed::s_Mutex);
    EXPECT_EQ(ids, Doomed::s_Order);
}
} // namespace
