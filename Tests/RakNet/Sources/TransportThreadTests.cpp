/*
 * Exercises events, thread creation, number formatting, hashing and allocation hooks, each in a
 * test of its own. The timing checks compare steady-clock readings with bounds looser than the
 * waits themselves. The allocation test swaps in a hook that fills a shared record, then compares
 * that record and the constructor counters with what each call should have caused. It puts the
 * saved hook back before it ends.
 */
#include "RakNet/Sources/Itoa.h"
#include "RakNet/Sources/RakMemoryOverride.h"
#include "RakNet/Sources/RakThread.h"
#include "RakNet/Sources/SignaledEvent.h"
#include "RakNet/Sources/SimpleMutex.h"
#include "RakNet/Sources/SuperFastHash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the allocation hook saw.
struct HookRecord
{
    size_t size = 0;
    // Only the pointer is kept, which is enough for the string literals passed here.
    const char* file = nullptr;
    unsigned line = 0;
    int calls = 0;
};
HookRecord s_Hook;

// Keeps the latest request but accumulates calls, so a request that never reaches the hook shows
// as an unchanged count.
void* RecordingMalloc(size_t size, const char* file, unsigned int line)
{
    s_Hook.size = size;
    s_Hook.file = file;
    s_Hook.line = line;
    ++s_Hook.calls;
    return malloc(size);
}

// The counters are static because the elements are built and destroyed inside the array helpers;
// value shows that the default initialiser ran.
struct Counted
{
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
    static int constructed;
    static int destroyed;
    double value = 1.5;
};
int Counted::constructed = 0;
int Counted::destroyed = 0;
} // namespace

TEST(TransportThreadTests, EventWaitsReturnClearedAndASignalEndsALongWaitEarly)
{
    SignaledEvent event;
    event.InitEvent();
    event.SetEvent();
    auto start = std::chrono::steady_clock::now();
    // The event is set before the wait starts, so the signal has to be remembered. Staying under
    // 900 ms rules out the 1000 ms time-out.
    event.WaitOnEvent(1000);
    EXPECT_LT(MillisecondsSince(start), 900.0);
    // The signal was taken: the next wait runs its time-out.
    start = std::chrono::steady_clock::now();
    event.WaitOnEvent(10);
    EXPECT_GE(MillisecondsSince(start), 9.0);

    std::atomic<bool> signalled(false);
    std::thread setter(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            signalled = true;
            event.SetEvent();
        });
    start = std::chrono::steady_clock::now();
    event.WaitOnEvent(5000);
    const double waited = MillisecondsSince(start);
    // The thread uses event and signalled by reference, so it must finish before the event is
    // closed.
    setter.join();
    EXPECT_TRUE(signalled.load());
    EXPECT_LT(waited, 4000.0);
    // And it left the event clear.
    start = std::chrono::steady_clock::now();
    event.WaitOnEvent(5);
    EXPECT_GE(MillisecondsSince(start), 4.0);
    event.CloseEvent();

    SimpleMutex neverLocked;
    neverLocked.Unlock();
}

TEST(TransportThreadTests, ThreadsStartDetachedWhateverTheirPriority)
{
    struct Start
    {
        SignaledEvent started;
        std::atomic<bool> done{false};
        static void* Run(void* argument)
        {
            Start* start = static_cast<Start*>(argument);
            start->started.SetEvent();
            // The thread's last access to the object. The test waits for it, not just for the
            // event, before closing the event and letting the object go.
            start->done = true;
            return nullptr;
        }
    };
    for (int priority : {1000, -99999, 0})
    {
        Start start;
        start.started.InitEvent();
        ASSERT_EQ(RakNet::RakThread::Create(&Start::Run, &start, priority), 0) << priority;
        // Bounded: a thread that never ran fails the test after five seconds, not a hang.
        const auto begin = std::chrono::steady_clock::now();
        start.started.WaitOnEvent(5000);
        while (!start.done && MillisecondsSince(begin) < 5000.0)
            std::this_thread::yield();
        EXPECT_TRUE(start.done) << priority;
        start.started.CloseEvent();
    }
}

TEST(TransportThreadTests, ItoaWritesEachBaseAndASignOnlyInBaseTen)
{
    struct Case
    {
        int value;
        int base;
        const char* text;
    };
    // Outside base ten a negative value is written as its magnitude: -5 in base 2 gives 101. Bases
    // 1 and 17 give an empty string. The smallest int is spelled as a subtraction because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        {0, 10, "0"},
        {255, 16, "ff"},
        {-5, 10, "-5"},
        {-5, 2, "101"},
        {5, 1, ""},
        {5, 17, ""},
        {-2147483647 - 1, 10, "-2147483648"},
        {1234, 8, "2322"},
        {-255, 16, "ff"},
    };
    for (const Case& c : cases)
    {
        // Room for 32 binary digits and the terminator.
        char text[33];
        EXPECT_STREQ(Itoa(c.value, text, c.base), c.text) << c.value << " base " << c.base;
    }
}

TEST(TransportThreadTests, HashChainsIncrementallyAndOverFiles)
{
    std::vector<char> data(100000);
    // The shifted term keeps the bytes from repeating every 256: index 0 gives 0, index 256 gives
    // 2.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char)(i * 131 + (i >> 7));
    const uint32_t whole = SuperFastHash(data.data(), (int)data.size());
    // The chain is seeded with the total length, 100000, not the piece's; the next call continues
    // from this result over the remaining 34464 bytes.
    const uint32_t first = SuperFastHashIncremental(data.data(), 65536, 100000);
    EXPECT_EQ(whole, SuperFastHashIncremental(data.data() + 65536, 100000 - 65536, first));
    EXPECT_EQ(SuperFastHash(data.data(), 0), 0u);
    EXPECT_EQ(SuperFastHashIncremental(nullptr, 4, 1), 0u);
    // Each tail length, with bytes above 127 (read as signed characters).
    const char tail[7] = {'\x80', '\xff', 'a', '\x90', 'b', 'c', 'd'};
    std::vector<uint32_t> hashes;
    for (int length = 1; length <= 7; ++length)
        hashes.push_back(SuperFastHash(tail, length));
    for (size_t i = 1; i < hashes.size(); ++i)
        EXPECT_NE(hashes[i], hashes[i - 1]);

    // A writable array, since mkstemp replaces the X characters in place.
    char path[] = "/tmp/orvex-hash-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, data.data(), data.size()), (ssize_t)data.size());
    close(fd);
    EXPECT_EQ(SuperFastHashFile(path), whole);
    unlink(path);
    EXPECT_EQ(SuperFastHashFile(path), 0u);
}

TEST(TransportThreadTests, HooksSeeEveryAllocationWithItsFileAndArraysCarryTheirCount)
{
    const RakMallocExFunction saved = GetMalloc_Ex();
    SetMalloc_Ex(RecordingMalloc);
    s_Hook = HookRecord();
    Counted* array = RakNet::OP_NEW_ARRAY<Counted>(3, "Tests/Array", 7);
    EXPECT_EQ(s_Hook.calls, 1);
    // One request covers the three elements and the count stored with them.
    EXPECT_EQ(s_Hook.size, 3 * sizeof(Counted) + RakNet::kArrayCountBytes);
    EXPECT_STREQ(s_Hook.file, "Tests/Array");
    EXPECT_EQ(s_Hook.line, 7u);
    EXPECT_EQ(Counted::constructed, 3);
    EXPECT_EQ((uintptr_t)array % alignof(double), 0u);
    EXPECT_EQ(array[2].value, 1.5);
    // No length is passed, so three destructor calls show that the count came from the block.
    RakNet::OP_DELETE_ARRAY(array, "Tests/Array", 8);
    EXPECT_EQ(Counted::destroyed, 3);
    EXPECT_EQ(RakNet::OP_NEW_ARRAY<Counted>(0, "Tests/Array", 9), nullptr);
    // Still 1: the empty array returned null without reaching the hook.
    EXPECT_EQ(s_Hook.calls, 1);
    Counted* one = RakNet::OP_NEW<Counted>("Tests/One", 10);
    EXPECT_EQ(s_Hook.size, sizeof(Counted));
    RakNet::OP_DELETE(one, "Tests/One", 11);
    SetMalloc_Ex(saved);
    EXPECT_EQ(GetMalloc_Ex(), saved);
    EXPECT_EQ(_DLMalloc_Ex(16, "x", 1), nullptr);
    EXPECT_EQ(GetDLMallocMMap()(64), nullptr);
    EXPECT_EQ(GetDLMallocMUnmap()(nullptr, 64), 0);
}
