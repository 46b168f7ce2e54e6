#include "Runtime/File/AsyncReadManager.h"

#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::chrono::seconds kWaitLimit(5);

// A memory file system under "count:/" that counts the opens of each path and can hold the read
// thread inside an open until the manager is asked to quit.
class CountingFileSystem : public MemoryFileSystem
{
  public:
    CountingFileSystem()
        : MemoryFileSystem("count:/")
    {
    }

    bool Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior) override
    {
        if (permission == kReadPermission)
        {
            std::lock_guard<std::mutex> lock(m_CountMutex);
            ++m_Opens[entry.path];
        }
        if (m_HoldPath == entry.path)
        {
            m_Held = true;
            // Bounded: a broken stop must fail the test, not hang it.
            const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
            while (!m_HoldUntilQuit->IsQuitSignaled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return MemoryFileSystem::Open(entry, permission, behavior);
    }

    int Opens(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_CountMutex);
        return m_Opens[path];
    }

    void Put(const std::string& path, const std::string& bytes)
    {
        void* copy = ORVEX_MALLOC(kMemFile, bytes.size() + 1);
        memcpy(copy, bytes.data(), bytes.size());
        CreateFileFromData(path, copy, bytes.size(), true);
    }

    // Opens of path block until manager is asked to quit.
    void HoldOpen(const std::string& path, AsyncReadManagerThreaded* manager)
    {
        m_HoldUntilQuit = manager;
        m_HoldPath = path;
    }
    std::atomic<bool> m_Held{false};

  private:
    std::mutex m_CountMutex;
    std::map<std::string, int> m_Opens;
    std::string m_HoldPath;
    AsyncReadManagerThreaded* m_HoldUntilQuit = nullptr;
};

// A started file system with the counting handler mounted and a running manager.
class AsyncReadManagerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_StartedFileSystem = !FileSystemIsMounted();
        if (m_StartedFileSystem)
            FileSystem::Start();
        GetFileSystem().MountHandler(&m_Files);
        InitializeAsyncReadManager();
        ASSERT_NE(nullptr, GetAsyncReadManager());
    }

    void TearDown() override
    {
        CleanupAsyncReadManager();
        GetFileSystem().UnmountHandler(&m_Files);
        if (m_StartedFileSystem)
            FileSystem::Shutdown();
    }

    struct Read
    {
        AsyncReadCommand command;
        char buffer[64];

        Read(const std::string& path, int offset, int size)
        {
            memset(buffer, 0, sizeof(buffer));
            command.path = path;
            command.buffer = buffer;
            command.offset = offset;
            command.size = size;
            command.request = AsyncReadCommand::kReadFile;
            command.semaphore.Create();
        }
        ~Read() { command.semaphore.Destroy(); }
    };

    // Queues and waits; the wait is the manager's own, so a lost wake-up shows as a hang that the
    // test run's time limit catches.
    AsyncReadCommand::Status ReadNow(const std::string& path, int offset, int size,
                                     std::string* bytes = nullptr)
    {
        Read read(path, offset, size);
        AsyncReadRequest(&read.command);
        AsyncReadWaitDone(&read.command);
        if (bytes != nullptr)
            bytes->assign(read.buffer, size > 0 ? size : 0);
        return read.command.GetStatus();
    }

    CountingFileSystem m_Files;
    bool m_StartedFileSystem = false;
};
} // namespace

TEST_F(AsyncReadManagerTest, ConsecutiveReadsOfOneFileOpenItOnce)
{
    m_Files.Put("count:/data.bin", "0123456789abcdef");
    Read reads[3] = {{"count:/data.bin", 0, 4}, {"count:/data.bin", 4, 4}, {"count:/data.bin", 12, 4}};
    for (Read& read : reads)
        AsyncReadRequest(&read.command);
    for (Read& read : reads)
        AsyncReadWaitDone(&read.command);
    EXPECT_EQ(AsyncReadCommand::kCompleted, reads[0].command.GetStatus());
    EXPECT_EQ(AsyncReadCommand::kCompleted, reads[1].command.GetStatus());
    EXPECT_EQ(AsyncReadCommand::kCompleted, reads[2].command.GetStatus());
    EXPECT_EQ("0123", std::string(reads[0].buffer));
    EXPECT_EQ("4567", std::string(reads[1].buffer));
    EXPECT_EQ("cdef", std::string(reads[2].buffer));
    EXPECT_EQ(1, m_Files.Opens("count:/data.bin"));

    // Waiting on a command that is done returns at once.
    AsyncReadWaitDone(&reads[0].command);
    EXPECT_EQ(AsyncReadCommand::kCompleted, reads[0].command.GetStatus());
}

TEST_F(AsyncReadManagerTest, TheLeastRecentlyUsedOfFiveFilesIsReopened)
{
    for (int i = 0; i < 6; ++i)
        m_Files.Put("count:/f" + std::to_string(i), "file" + std::to_string(i));
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/f" + std::to_string(i), 0, 5));
    std::string bytes;
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/f0", 0, 5, &bytes));
    EXPECT_EQ("file0", bytes);
    EXPECT_EQ(2, m_Files.Opens("count:/f0")); // evicted by f5
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/f5", 0, 5));
    EXPECT_EQ(1, m_Files.Opens("count:/f5"));
    // f0 took the slot of f1, the least recently used one then.
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/f1", 0, 5));
    EXPECT_EQ(2, m_Files.Opens("count:/f1"));
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/f3", 0, 5));
    EXPECT_EQ(1, m_Files.Opens("count:/f3"));
}

TEST_F(AsyncReadManagerTest, FailuresCompleteWithFailedStatus)
{
    m_Files.Put("count:/short", "12345");
    struct Case
    {
        const char* path; // read from
        int offset;
        int size;
        int request;                     // kind of command
        AsyncReadCommand::Status status; // expected
    } cases[] = {
        {"count:/short", 0, 5, AsyncReadCommand::kReadFile, AsyncReadCommand::kCompleted},
        {"count:/short", 3, 5, AsyncReadCommand::kReadFile, AsyncReadCommand::kFailed}, // runs past the end
        {"count:/short", 9, 1, AsyncReadCommand::kReadFile, AsyncReadCommand::kFailed}, // starts past it
        {"count:/short", -1, 1, AsyncReadCommand::kReadFile, AsyncReadCommand::kFailed},
        {"count:/short", 0, -1, AsyncReadCommand::kReadFile, AsyncReadCommand::kFailed},
        {"count:/missing", 0, 1, AsyncReadCommand::kReadFile, AsyncReadCommand::kFailed},
        {"count:/short", 0, 1, 7, AsyncReadCommand::kFailed}, // unknown kind
    };
    for (const Case& c : cases)
    {
        Read read(c.path, c.offset, c.size);
        read.command.request = (AsyncReadCommand::RequestKind)c.request;
        AsyncReadRequest(&read.command);
        AsyncReadWaitDone(&read.command);
        EXPECT_EQ(c.status, read.command.GetStatus()) << c.path << " at " << c.offset << " size " << c.size;
    }
    // The bytes that were there arrived even though the read as a whole failed.
    std::string bytes;
    EXPECT_EQ(AsyncReadCommand::kFailed, ReadNow("count:/short", 3, 5, &bytes));
    EXPECT_EQ(std::string("45\0\0\0", 5), bytes);

    // A missing file is tried again on every read.
    EXPECT_EQ(AsyncReadCommand::kFailed, ReadNow("count:/missing", 0, 1));
    EXPECT_EQ(2, m_Files.Opens("count:/missing"));
}

TEST_F(AsyncReadManagerTest, ForceCloseMakesTheNextReadReopen)
{
    m_Files.Put("count:/a", "aaaa");
    m_Files.Put("count:/b", "bbbb");
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/a", 0, 4));
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/b", 0, 4));

    AsyncReadForceCloseFile("count:/a");
    AsyncReadForceCloseFile("count:/not-cached"); // completes without error
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/a", 0, 4));
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/b", 0, 4));
    EXPECT_EQ(2, m_Files.Opens("count:/a"));
    EXPECT_EQ(1, m_Files.Opens("count:/b"));

    AsyncReadForceCloseAllFiles();
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/b", 0, 4));
    EXPECT_EQ(2, m_Files.Opens("count:/b"));

    // A closed file may be rewritten at once, and the next read sees the new bytes.
    AsyncReadForceCloseFile("count:/b");
    m_Files.Put("count:/b", "BBBB");
    std::string bytes;
    ASSERT_EQ(AsyncReadCommand::kCompleted, ReadNow("count:/b", 0, 4, &bytes));
    EXPECT_EQ("BBBB", bytes);
}

TEST_F(AsyncReadManagerTest, ReadsStillQueuedAtCleanUpFailAndWakeTheirWaiters)
{
    m_Files.Put("count:/slow", "slow");
    m_Files.Put("count:/queued", "queued");
    m_Files.HoldOpen("count:/slow", GetAsyncReadManager());

    Read slow("count:/slow", 0, 4);
    AsyncReadRequest(&slow.command);
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!m_Files.m_Held && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(m_Files.m_Held);

    // The thread is busy with the first read, so this one stays queued.
    Read* queued = new Read("count:/queued", 0, 6);
    AsyncReadRequest(&queued->command);
    std::atomic<bool> woke{false};
    std::thread waiter(
        [&]
        {
            AsyncReadWaitDone(&queued->command);
            woke = true;
        });
    // Clean-up destroys the manager, so the waiter must be inside its wait first.
    while (!__atomic_load_n(&queued->command.waiting, __ATOMIC_ACQUIRE) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(__atomic_load_n(&queued->command.waiting, __ATOMIC_ACQUIRE));

    CleanupAsyncReadManager();
    EXPECT_EQ(nullptr, GetAsyncReadManager());
    EXPECT_EQ(AsyncReadCommand::kCompleted, slow.command.GetStatus()); // the thread finished what it had
    EXPECT_EQ(AsyncReadCommand::kFailed, queued->command.GetStatus());

    const auto wakeDeadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!woke && std::chrono::steady_clock::now() < wakeDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!woke)
    {
        ADD_FAILURE() << "the waiter of a queued read was not woken at clean-up";
        waiter.detach(); // the command is leaked on purpose: the waiter still uses it
        return;
    }
    waiter.join();
    delete queued;

    // Without a manager a request fails at once instead of waiting for ever.
    EXPECT_EQ(AsyncReadCommand::kFailed, ReadNow("count:/queued", 0, 6));
}

namespace
{
std::mutex s_LoggedMutex;
std::vector<std::string>* s_Logged = nullptr; // s_LoggedMutex

void RecordLog(const std::string& message, const std::string&, int)
{
    std::lock_guard<std::mutex> lock(s_LoggedMutex);
    if (s_Logged != nullptr)
        s_Logged->push_back(message);
}
} // namespace

// A forced close (the persistent manager's clean-up asks for one at quit) gives up on a read
// thread that does not answer, says so, and goes on; the thread, freed later by the stop, finishes
// what it had.
TEST_F(AsyncReadManagerTest, AForcedCloseGivesUpOnAReadThreadThatDoesNotAnswer)
{
    std::vector<std::string> logged;
    {
        std::lock_guard<std::mutex> lock(s_LoggedMutex);
        s_Logged = &logged;
    }
    RegisterLogCallback(RecordLog, true);

    m_Files.Put("count:/stuck", "stuck");
    m_Files.HoldOpen("count:/stuck", GetAsyncReadManager());
    Read stuck("count:/stuck", 0, 5);
    AsyncReadRequest(&stuck.command);
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!m_Files.m_Held && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(m_Files.m_Held);

    AsyncReadForceCloseAllFiles();
    CleanupAsyncReadManager(); // the stop frees the held open
    EXPECT_EQ(AsyncReadCommand::kCompleted, stuck.command.GetStatus());

    RegisterLogCallback(nullptr, true);
    std::lock_guard<std::mutex> lock(s_LoggedMutex);
    s_Logged = nullptr;
    size_t saying = 0;
    for (const std::string& message : logged)
        saying += message.find("The read thread did not close its files within 2 s; going on without it") !=
                  std::string::npos;
    EXPECT_EQ(1u, saying);
}
