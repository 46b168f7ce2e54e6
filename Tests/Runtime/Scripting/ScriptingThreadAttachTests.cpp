#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A thread of its own that runs one step at a time on request, so that a test can interleave the
// steps of several threads in a fixed order.
class StepThread
{
  public:
    StepThread()
        : m_Thread([this] { Loop(); })
    {
    }
    ~StepThread()
    {
        Run([] {}, true);
        m_Thread.join();
    }
    // Runs step on the thread and waits for it.
    void Run(std::function<void()> step, bool last = false)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Step = std::move(step);
        m_Last = last;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return !m_Step; });
    }
    ThreadID Attach()
    {
        ThreadID result = 0;
        Run([&] { result = AttachScriptingThread(s_Domain); });
        return result;
    }
    bool Detach()
    {
        bool result = false;
        Run([&] { result = DetachScriptingThread(0); });
        return result;
    }
    // Whether the runtime knows the thread now.
    bool IsAttached()
    {
        bool result = false;
        Run([&] { result = scripting_thread_current() != nullptr; });
        return result;
    }

    static inline MonoDomain* s_Domain = nullptr;

  private:
    void Loop()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return (bool)m_Step; });
            m_Step();
            m_Step = nullptr;
            const bool last = m_Last;
            m_Changed.notify_all();
            if (last)
                return;
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::function<void()> m_Step;
    bool m_Last = false;
    std::thread m_Thread;
};

class ScriptingThreadAttachTest : public ScriptingRuntimeTest
{
  protected:
    void SetUp() override
    {
        ScriptingRuntimeTest::SetUp();
        StepThread::s_Domain = scripting_domain_get();
    }
};

TEST_F(ScriptingThreadAttachTest, NestedAttachesAttachOnceAndDetachOnTheLast)
{
    StepThread thread;
    EXPECT_FALSE(thread.IsAttached());
    const ThreadID first = thread.Attach();
    ASSERT_NE((ThreadID)0, first);
    EXPECT_TRUE(thread.IsAttached());
    MonoThread* managed = nullptr;
    thread.Run([&] { managed = scripting_thread_current(); });
    EXPECT_EQ(first, thread.Attach());
    MonoThread* nested = nullptr;
    thread.Run([&] { nested = scripting_thread_current(); });
    EXPECT_EQ(managed, nested);

    EXPECT_TRUE(thread.Detach());
    EXPECT_TRUE(thread.IsAttached()); // the outer attach is still outstanding
    EXPECT_TRUE(thread.Detach());
    EXPECT_FALSE(thread.IsAttached());
    EXPECT_FALSE(thread.Detach()); // a detach without an attach
}

TEST_F(ScriptingThreadAttachTest, AFifthThreadGetsNullUntilASlotIsFree)
{
    std::vector<std::unique_ptr<StepThread>> holders;
    for (int i = 0; i < kMaxAttachedScriptingThreads; ++i)
    {
        holders.emplace_back(new StepThread);
        ASSERT_NE((ThreadID)0, holders.back()->Attach());
    }
    StepThread fifth;
    EXPECT_EQ((ThreadID)0, fifth.Attach());
    EXPECT_FALSE(fifth.IsAttached()); // nothing was attached
    EXPECT_FALSE(fifth.Detach());

    // A holder with a nested attach frees its slot only on its last detach.
    EXPECT_NE((ThreadID)0, holders[1]->Attach());
    EXPECT_TRUE(holders[1]->Detach());
    EXPECT_EQ((ThreadID)0, fifth.Attach());
    EXPECT_TRUE(holders[1]->Detach());
    EXPECT_FALSE(holders[1]->IsAttached());

    EXPECT_NE((ThreadID)0, fifth.Attach());
    EXPECT_TRUE(fifth.IsAttached());
    EXPECT_TRUE(fifth.Detach());
    for (int i = 0; i < kMaxAttachedScriptingThreads; ++i)
    {
        if (i != 1)
        {
            EXPECT_TRUE(holders[i]->Detach());
        }
    }
}

TEST_F(ScriptingThreadAttachTest, AHolderCountsUpInItsOwnSlotRatherThanTakingAFreedOne)
{
    StepThread early;
    StepThread holder;
    ASSERT_NE((ThreadID)0, early.Attach());  // first slot
    ASSERT_NE((ThreadID)0, holder.Attach()); // second slot
    EXPECT_TRUE(early.Detach());             // the first slot is free again

    EXPECT_NE((ThreadID)0, holder.Attach());
    EXPECT_TRUE(holder.Detach());
    EXPECT_TRUE(holder.IsAttached()); // one attach still outstanding in its own slot

    // The holder still takes one slot only: three more threads fit beside it.
    std::vector<std::unique_ptr<StepThread>> others;
    for (int i = 0; i < kMaxAttachedScriptingThreads - 1; ++i)
    {
        others.emplace_back(new StepThread);
        EXPECT_NE((ThreadID)0, others.back()->Attach());
    }
    StepThread extra;
    EXPECT_EQ((ThreadID)0, extra.Attach());
    for (auto& other : others)
        EXPECT_TRUE(other->Detach());
    EXPECT_TRUE(holder.Detach());
    EXPECT_FALSE(holder.IsAttached());
}

} // namespace
