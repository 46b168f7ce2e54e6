/*
 * Exercises the process-wide memory manager from before start-up to teardown: label routing,
 * resizing across allocators, statistics, failure reports, temporary stacks and the new and delete
 * paths. The tests share the one live manager, so those that register an allocator or resize the
 * main thread's stack undo it before they end. Ownership is checked by asking
 * GetAllocatorContainingPtr which allocator holds a pointer. One block is made during static
 * initialisation and freed by a later test, and the teardown runs in a child process because it
 * dismantles the heaps the other tests rely on.
 */
#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/OrvexDefaultAllocator.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Taken during static initialisation, before main starts the manager.
struct BeforeMain
{
    bool wasActive;
    // Becomes "none" when no allocator claims the block, so the later string comparison can fail
    // without reading a null pointer.
    const char* owner;
    size_t fallbackBlocks;
    void* block;

    // Records answers instead of asserting, because no test is running yet;
    // ServesTheFallbackBeforeStartUpAndFindsItsBlocksAfterwards compares them later.
    BeforeMain()
    {
        MemoryManager& mm = GetMemoryManager();
        wasActive = mm.IsActive();
        // This label routes to ALLOC_GFX once the manager runs, so an owner of ALLOC_FALLBACK
        // shows that label routing was not yet in force.
        block = malloc_internal(100, 16, kMemTexture, 0, __FILE__, __LINE__);
        BaseAllocator* a = mm.GetAllocatorContainingPtr(block);
        owner = a ? a->GetName() : "none";
        fallbackBlocks = mm.GetFallbackAllocator()->GetNumberOfAllocations();
    }
};
// The language leaves its construction order against globals in other source files open, so
// GetMemoryManager has to work however early it is called.
BeforeMain s_BeforeMain;

const char* NameOf(BaseAllocator* a)
{
    return a ? a->GetName() : "(null)";
}
} // namespace

TEST(MemoryManager, ServesTheFallbackBeforeStartUpAndFindsItsBlocksAfterwards)
{
    // The block is made once per process: a repeated run has freed it already.
    if (s_BeforeMain.block == nullptr)
        GTEST_SKIP() << "the block made before start-up was freed by an earlier repetition";
    EXPECT_FALSE(s_BeforeMain.wasActive);
    EXPECT_STREQ("ALLOC_FALLBACK", s_BeforeMain.owner);
    MemoryManager& mm = GetMemoryManager();
    EXPECT_TRUE(mm.IsActive());
    BaseAllocator* fallback = mm.GetFallbackAllocator();
    EXPECT_EQ(fallback, mm.GetAllocatorContainingPtr(s_BeforeMain.block));
    // Other early blocks may still live in the fallback, so the test relies on the count dropping
    // by one, not on its absolute value.
    const size_t blocks = fallback->GetNumberOfAllocations();
    // Stops here on zero, since blocks - 1 would wrap around to a huge unsigned number.
    ASSERT_GT(blocks, 0u);
    // Freed under a non-temporary label after start-up: the serving allocator declines, the
    // ownership search hands it back to the fallback.
    free_alloc_internal(s_BeforeMain.block, kMemTexture);
    s_BeforeMain.block = nullptr;
    EXPECT_EQ(blocks - 1, fallback->GetNumberOfAllocations());
}

TEST(MemoryManager, EveryLabelRoutesToItsAllocator)
{
    MemoryManager& mm = GetMemoryManager();
    struct Case
    {
        MemLabelIdentifier label;
        const char* allocator; // name of the serving allocator
    };
    // A label missing from this table is expected in ALLOC_DEFAULT. kMemTempOverflowId is listed
    // although it goes there too.
    const Case exceptions[] = {
        {kMemDynamicGeometryId, "ALLOC_GFX"},
        {kMemVertexDataId, "ALLOC_GFX"},
        {kMemImmediateGeometryId, "ALLOC_GFX"},
        {kMemGeometryId, "ALLOC_GFX"},
        {kMemBatchedGeometryId, "ALLOC_GFX"},
        {kMemTextureId, "ALLOC_GFX"},
        {kMemGfxThreadId, "ALLOC_GFX_THREAD"},
        {kMemThreadId, "ALLOC_DEFAULT_THREAD"},
        {kMemTextureCacheId, "ALLOC_CACHEOBJECTS"},
        {kMemSerializationId, "ALLOC_CACHEOBJECTS"},
        {kMemFileId, "ALLOC_CACHEOBJECTS"},
        {kMemTypeTreeId, "ALLOC_TYPETREE"},
        {kMemProfilerId, "ALLOC_PROFILER"},
        {kMemMemoryProfilerId, "ALLOC_PROFILER"},
        {kMemMemoryProfilerStringId, "ALLOC_PROFILER"},
        {kMemTempAllocId, "ALLOC_TEMP_THREAD"},
        {kMemTempJobAllocId, "ALLOC_TEMP_JOB"},
        {kMemTempOverflowId, "ALLOC_DEFAULT"},
    };
    // Walks all the built-in labels, so a new one routed away from ALLOC_DEFAULT fails until the
    // table above names it.
    for (int label = 0; label < kMemLabelCount; label++)
    {
        const char* expected = "ALLOC_DEFAULT";
        for (const Case& c : exceptions)
            if (c.label == label)
                expected = c.allocator;
        EXPECT_STREQ(expected, NameOf(mm.GetAllocator(MemLabelId(label)))) << MemLabelName[label];
        // The flag cannot be derived from the allocator: kMemTempOverflowId is temporary yet
        // shares ALLOC_DEFAULT with many labels that are not.
        const bool temporary =
            label == kMemTempAllocId || label == kMemTempJobAllocId || label == kMemTempOverflowId;
        EXPECT_EQ(temporary ? kLabelFlagTemporary : 0, mm.GetLabelFlags(MemLabelId(label)))
            << MemLabelName[label];
    }

    // Index order matters: the failure report prints its lines in the same order. Allocators such
    // as ALLOC_GFX_THREAD and ALLOC_TEMP_THREAD serve labels but have no index here.
    const char* const list[] = {"ALLOC_DEFAULT",      "ALLOC_TEMP_JOB", "ALLOC_GFX",
                                "ALLOC_CACHEOBJECTS", "ALLOC_TYPETREE", "ALLOC_PROFILER"};
    ASSERT_EQ(6, mm.GetAllocatorCount());
    for (int i = 0; i < 6; i++)
    {
        EXPECT_STREQ(list[i], mm.GetAllocatorName(i));
        EXPECT_EQ(i, mm.GetAllocatorIndex(mm.GetAllocatorAtIndex(i)));
    }
    // Index 6 is one past the last entry and is named "Custom". An unlisted allocator such as the
    // fallback is given that same index, so its name lookup still yields text.
    EXPECT_STREQ("Custom", mm.GetAllocatorName(6));
    EXPECT_EQ(6, mm.GetAllocatorIndex(mm.GetFallbackAllocator()));
    EXPECT_STREQ("ALLOC_BUCKET", NameOf((BaseAllocator*)mm.GetBucketAllocator()));
    // 102 is the first number past the built-in table; 101 is the last one inside it and keeps its
    // own name.
    EXPECT_STREQ("Custom", mm.GetMemcatName(MemLabelId(102)));
    EXPECT_STREQ("Texture", mm.GetMemcatName(kMemTexture));
    EXPECT_STREQ("InvalidAlloc", mm.GetMemcatName(MemLabelId(101)));
}

TEST(MemoryManager, SizesAndAlignmentsAreAdjusted)
{
    MemoryManager& mm = GetMemoryManager();
    struct Case
    {
        size_t size;
        int align;
        size_t expectedAlign; // at least 16
    };
    // Alignments 4 and 8 are raised to the floor of 16, while 32, 64 and 4096 are kept. {1, 4, 16}
    // asks for 4 and expects an address divisible by 16.
    const Case cases[] = {{0, 16, 16},   {1, 4, 16},     {24, 8, 16},
                          {100, 32, 32}, {5000, 64, 64}, {70000, 4096, 4096}};
    for (const Case& c : cases)
    {
        void* p = mm.Allocate(c.size, c.align, kMemDefault);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % c.expectedAlign) << c.size;
        // The usable size may exceed the request, so this is a lower bound. A request for 0 bytes
        // still has to give a real block of at least 1.
        EXPECT_GE(mm.GetAllocatorContainingPtr(p)->GetPtrSize(p), c.size == 0 ? 1u : c.size);
        mm.Deallocate(p, kMemDefault);
    }

    // A null block makes Reallocate allocate, and a new size of 0 makes it return null, after
    // which p is not used again.
    void* p = mm.Reallocate(nullptr, 48, 16, kMemDefault);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(nullptr, mm.Reallocate(p, 0, 16, kMemDefault));

    // A block nothing owns goes to the system heap.
    free_internal(malloc(64));
    free_alloc_internal(malloc(64), kMemDefault);
}

// Blocks too large for a pool go to the system heap and, made anew on every use, must come back
// from it without fresh pages: each page faulted in again costs a kernel zeroing.
TEST(MemoryManager, LargeBlocksMadeAndFreedEachUseKeepTheirPages)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own heap holds freed blocks back and hands out new ones";
#endif
    MemoryManager& mm = GetMemoryManager();
    const size_t kBlock = 4u * 1024u * 1024u + 64u;
    const int kBlocks = 3;
    auto round = [&]
    {
        void* blocks[kBlocks];
        for (void*& b : blocks)
        {
            b = mm.Allocate(kBlock, 16, kMemTexture);
            ASSERT_NE(nullptr, b);
            // Writing the whole block touches all its pages. Fresh pages left untouched would not
            // fault, and the count would miss them.
            memset(b, 0xCD, kBlock);
        }
        for (void* b : blocks)
            mm.Deallocate(b, kMemTexture);
    };
    auto minorFaults = []
    {
        rusage usage;
        // The counter covers the whole process, so faults from other threads land in it too; the
        // bound below leaves room for them.
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    };
    // Two warm-up rounds let the heap reach its steady size before the baseline is read.
    round();
    round();
    const long before = minorFaults();
    for (int i = 0; i < 10; i++)
        round();
    // 3 * (4194304 + 64) / 4096 gives 3072. All ten rounds together must stay below that, whereas
    // fresh pages on every round would cost about 30720 faults.
    const long pagesPerRound = (long)(kBlocks * kBlock / 4096);
    // Freshly mapped or trimmed pages would give about pagesPerRound faults a round.
    EXPECT_LT(minorFaults() - before, pagesPerRound);
}

TEST(MemoryManager, ReallocateMovesBlocksBetweenAllocators)
{
    MemoryManager& mm = GetMemoryManager();
    struct Case
    {
        MemLabelIdentifier from, to;
        size_t oldSize, newSize;
        MemLabelIdentifier owner; // whose allocator holds the result
    };
    const Case cases[] = {
        {kMemTextureId, kMemDefaultId, 1000, 500,
         kMemDefaultId}, // shrinks on the way: the new size is copied
        {kMemDefaultId, kMemTypeTreeId, 300, 4000, kMemTypeTreeId}, // grows: the old size is copied
        {kMemTempAllocId, kMemProfilerId, 2000, 3000, kMemProfilerId},
        // The stack declines a foreign block; the retry under Default reallocates it where it is.
        {kMemDefaultId, kMemTempAllocId, 400, 1000, kMemDefaultId},
    };
    for (const Case& c : cases)
    {
        unsigned char* p = (unsigned char*)mm.Allocate(c.oldSize, 16, MemLabelId(c.from));
        // 7 is odd, so the pattern repeats only after 256 bytes, and a copy shifted by less than
        // that is caught.
        for (size_t i = 0; i < c.oldSize; i++)
            p[i] = (unsigned char)(i * 7);
        unsigned char* q = (unsigned char*)mm.Reallocate(p, c.newSize, 16, MemLabelId(c.to));
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(mm.GetAllocator(MemLabelId(c.owner)), mm.GetAllocatorContainingPtr(q))
            << MemLabelName[c.to];
        // Only the common prefix has known contents: 1000 to 500 compares 500 bytes, 300 to 4000
        // compares 300. The grown tail is not read.
        const size_t kept = c.oldSize < c.newSize ? c.oldSize : c.newSize;
        for (size_t i = 0; i < kept; i++)
            ASSERT_EQ((unsigned char)(i * 7), q[i]) << MemLabelName[c.from] << " byte " << i;
        // Freed under the requested label even where that is not the owner's: in the last row the
        // block sits in ALLOC_DEFAULT but is released as kMemTempAllocId.
        mm.Deallocate(q, MemLabelId(c.to));
    }
    // The kMemTempAllocId row starts on this thread's stack, so an empty stack shows that moving
    // the block away released the old copy.
    EXPECT_TRUE(mm.GetTempAllocator()->GetCurrentAllocator()->IsEmpty());
}

TEST(MemoryManager, StatisticsAddUpTheAllocators)
{
    MemoryManager& mm = GetMemoryManager();
    // The shared manager already holds other blocks, so the checks compare against these starting
    // figures.
    const size_t allocated = mm.GetTotalAllocatedMemory();
    const size_t profiler = mm.GetTotalProfilerMemory();
    void* p = mm.Allocate(10000, 16, kMemProfiler);
    EXPECT_GE(mm.GetTotalProfilerMemory(), profiler + 10000);
    EXPECT_GE(mm.GetTotalAllocatedMemory(), allocated + 10000);
    EXPECT_GE(mm.GetTotalReservedMemory(), mm.GetTotalAllocatedMemory());
    EXPECT_EQ(mm.GetTotalReservedMemory() - mm.GetTotalAllocatedMemory(), mm.GetTotalUnusedReservedMemory());
    // The query by label reports 0 even while 10000 bytes are live under that label; the totals
    // are what reflect them.
    EXPECT_EQ(0u, mm.GetAllocatedMemory(kMemProfiler));
    mm.Deallocate(p, kMemProfiler);
    EXPECT_TRUE(ValidateAllocatorIntegrity(kMemDefault));
}

TEST(MemoryManager, CustomAllocatorsTakeLabelsFromTheFreeList)
{
    MemoryManager& mm = GetMemoryManager();
    // Both live on the test's stack while the manager keeps pointers to them, so their labels must
    // be removed before the test returns.
    OrvexDefaultAllocator<LowLevelAllocator> first("first"), second("second");
    const MemLabelId a = mm.AddCustomAllocator(&first);
    const MemLabelId b = mm.AddCustomAllocator(&second);
    EXPECT_EQ(102, a.label);
    EXPECT_EQ(103, b.label);
    EXPECT_EQ(&second, mm.GetAllocator(b));
    EXPECT_EQ(&first, mm.GetCustomAllocator(a));

    void* p = mm.Allocate(64, 16, b);
    EXPECT_TRUE(second.Contains(p));
    EXPECT_EQ(&second, mm.GetAllocatorContainingPtr(p));
    const size_t total = mm.GetTotalAllocatedMemory();
    mm.Deallocate(p); // no label: found by the search
    EXPECT_EQ(0u, second.GetNumberOfAllocations());
    // The total includes custom allocators and drops by exactly the 64 bytes requested, with no
    // bookkeeping overhead counted.
    EXPECT_EQ(total - 64, mm.GetTotalAllocatedMemory());

    mm.RemoveCustomAllocator(a);
    EXPECT_EQ(nullptr, mm.GetCustomAllocator(a));
    // second is still registered as 103, so it now answers to two labels at once.
    EXPECT_EQ(102, mm.AddCustomAllocator(&second).label); // the freed slot comes back first
    // 102 and 103 are both taken again, so numbering goes on at 104.
    EXPECT_EQ(104, mm.AddCustomAllocator(&first).label);
    // Newest first, so that the free list is left as the test found it (slots come back in
    // the order they are freed, last first).
    mm.RemoveCustomAllocator(MemLabelId(104));
    mm.RemoveCustomAllocator(MemLabelId(103));
    mm.RemoveCustomAllocator(MemLabelId(102));
}

namespace
{
// Refuses every request, which reaches the out-of-memory path without exhausting memory. It claims
// no pointer, so ownership searches pass over it while it is registered.
class FailingAllocator : public BaseAllocator
{
  public:
    FailingAllocator()
        : BaseAllocator("ALLOC_FAILING")
    {
    }
    void* Allocate(size_t, int) override { return nullptr; }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};

// Records the console writes and the logged messages of one report.
struct LogCapture
{
    // Static because the handlers are plain functions without a context argument. The text
    // therefore outlives the capture object and can be read afterwards, but a second capture
    // starts with the old contents unless they are cleared.
    static std::string console;
    static std::string logged, loggedFile;
    static int loggedLine, loggedMode, logCount;

    static bool OnConsole(LogType type, const char* format, va_list args)
    {
        if (type == kLogTypePlain)
        {
            // One write is cut at 8191 characters. Writes are appended, so a report may arrive in
            // several pieces.
            char text[8192];
            vsnprintf(text, sizeof(text), format, args);
            console += text;
        }
        return false;
    }
    static void OnLog(const std::string& text, int, const char* file, int line, int mode, int, int,
                      void (*)(const CppLogEntry&))
    {
        // Keeps the latest message only; logCount tells whether there was more than one.
        logged = text;
        loggedFile = file;
        loggedLine = line;
        loggedMode = mode;
        logCount++;
    }
    LogCapture()
    {
        SetLogEntryHandler(OnConsole);
        RegisterLogToConsole(OnLog);
    }
    ~LogCapture()
    {
        // Null drops the console handler instead of restoring an earlier one, so captures must not
        // be nested.
        SetLogEntryHandler(nullptr);
        UnregisterLogToConsole(OnLog);
    }
};
std::string LogCapture::console, LogCapture::logged, LogCapture::loggedFile;
int LogCapture::loggedLine = 0, LogCapture::loggedMode = 0, LogCapture::logCount = 0;
// Takes one "[ NAME ] used: <n>B | peak: <n>B | reserved: <n>B \n" line off the front of text.
bool TakeOverviewLine(std::string& text, std::string& name)
{
    if (text.compare(0, 2, "[ ") != 0)
        return false;
    const size_t nameEnd = text.find(" ] used: ");
    if (nameEnd == std::string::npos)
        return false;
    // Skips the two characters of "[ ". For "[ ALLOC_GFX ] used: " nameEnd is 11, and substr(2, 9)
    // gives ALLOC_GFX.
    name = text.substr(2, nameEnd - 2);
    size_t at = nameEnd + strlen(" ] used: ");
    for (const char* after : {"B | peak: ", "B | reserved: ", "B \n"})
    {
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        // at == digits means that no digit was read, so an empty figure is rejected like a wrong
        // separator.
        if (at == digits || text.compare(at, strlen(after), after) != 0)
            return false;
        at += strlen(after);
    }
    // Cut only once the whole line has matched, so on failure the caller still holds the unmatched
    // text. name may have been overwritten by then.
    text.erase(0, at);
    return true;
}
} // namespace

TEST(MemoryManager, FailedAllocationIsReportedOnceAndReturnsNull)
{
    MemoryManager& mm = GetMemoryManager();
    FailingAllocator failing;
    const MemLabelId label = mm.AddCustomAllocator(&failing);

    // The header, the overview's title, then one line per listed allocator in list order; the
    // profiler heaps are idle here, so their line is known in full beforehand.
    const std::string header = "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: 4096B with 16 alignment. MemoryLabel: Custom\n"
                               "Allocation happend at: Line:77 in Game.cpp\n"
                               "Memory overview\n\n";
    BaseAllocator* profiler = mm.GetAllocatorAtIndex(5);
    ASSERT_STREQ("ALLOC_PROFILER", profiler->GetName());
    char profilerLine[160];
    snprintf(profilerLine, sizeof(profilerLine),
             "[ ALLOC_PROFILER ] used: %zuB | peak: %zuB | reserved: %zuB \n",
             profiler->GetAllocatedMemorySize(), profiler->GetPeakAllocatedMemorySize(),
             profiler->GetReservedMemorySize());

    void* result;
    {
        LogCapture capture;
        result = mm.Allocate(4096, 8, label, 0, "Game.cpp", 77);
    }
    EXPECT_EQ(nullptr, result);
    const std::string& report = LogCapture::console;
    // Must be an ASSERT: with a report shorter than the header, the substr call below would throw.
    ASSERT_EQ(0, report.compare(0, header.size(), header)) << report;
    std::vector<std::string> names;
    std::string rest = report.substr(header.size());
    // Peels lines off the front until one does not match; whatever is left over fails the check
    // that follows.
    for (std::string name; TakeOverviewLine(rest, name);)
        names.push_back(name);
    EXPECT_EQ("", rest); // nothing but allocator lines after the title
    EXPECT_EQ((std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "ALLOC_GFX", "ALLOC_CACHEOBJECTS",
                                        "ALLOC_TYPETREE", "ALLOC_PROFILER"}),
              names);
    EXPECT_EQ(profilerLine, report.substr(report.size() - strlen(profilerLine)));
    EXPECT_EQ(1, LogCapture::logCount);
    // The logged message has to begin with the console text but may carry more after it.
    EXPECT_EQ(0, LogCapture::logged.compare(0, report.size(), report));
    // The log entry has an empty file name and its own line number; the caller's Game.cpp and 77
    // appear only in the text.
    EXPECT_EQ("", LogCapture::loggedFile);
    EXPECT_EQ(960, LogCapture::loggedLine);
    EXPECT_EQ(0x8011, LogCapture::loggedMode);

    // Option bit 0: the caller handles it, nothing is printed.
    LogCapture::console.clear();
    LogCapture::logCount = 0;
    {
        LogCapture capture;
        EXPECT_EQ(nullptr,
                  mm.Allocate(4096, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "Game.cpp", 78));
        // The macro is given no option here, yet it must fail as quietly as the call above.
        EXPECT_EQ(nullptr, ORVEX_MALLOC_NULL(label, 10));
        void* live = mm.Allocate(100, 16, kMemDefault);
        EXPECT_EQ(nullptr, mm.Reallocate(live, 200, 16, label, kAllocateOptionReturnNullIfOutOfMemory));
        mm.Deallocate(live, kMemDefault); // a failed move keeps the old block
    }
    EXPECT_EQ("", LogCapture::console);
    EXPECT_EQ(0, LogCapture::logCount);
    mm.RemoveCustomAllocator(label);
}

TEST(MemoryManager, TempAllocOnAWorkerOverflowsAndTheBlockGrows)
{
    MemoryManager& mm = GetMemoryManager();
    // Written by the worker and read after join, which orders the accesses, so no lock is needed.
    size_t initial = 0, grown = 0;
    bool overflowed = false, ownedByStack = true;
    std::thread(
        [&]
        {
            // A thread has no temporary stack before this call. ThreadCleanup comes last, after
            // the final read through the stack pointer.
            mm.ThreadInitialize(0);
            StackAllocator* stack = mm.GetTempAllocator()->GetCurrentAllocator();
            initial = stack->GetBlockSize();
            // 102400 bytes cannot fit the 65536-byte block, so the request is served from
            // elsewhere and counted as overflow.
            void* p = mm.Allocate(100 * 1024, 16, kMemTempAlloc);
            overflowed = stack->GetOverflowBytes() >= 100 * 1024;
            ownedByStack = stack->InBlock(p);
            mm.Deallocate(p, kMemTempAlloc);
            // Runs after the block is freed. The stack grows from 64 KiB to 256 KiB, so the 100
            // KiB that overflowed would now fit.
            mm.ThreadTempAllocFrameMaintenance();
            grown = stack->GetBlockSize();
            mm.ThreadCleanup();
        })
        .join();
    EXPECT_EQ(0x10000u, initial);
    EXPECT_TRUE(overflowed);
    EXPECT_FALSE(ownedByStack);
    EXPECT_EQ(256u * 1024, grown);
}

TEST(MemoryManager, TempAllocWithoutAStackFallsBackToDefault)
{
    MemoryManager& mm = GetMemoryManager();
    const char* owner = nullptr;
    std::thread(
        [&]
        {
            void* p = mm.Allocate(64, 16, kMemTempAlloc); // this thread never got a stack
            owner = NameOf(mm.GetAllocatorContainingPtr(p));
            mm.Deallocate(p, kMemTempAlloc);
            // Takes the same route through Reallocate, first from null and then growing a block
            // that lies outside any stack.
            void* q = mm.Reallocate(nullptr, 2000, 16, kMemTempAlloc);
            q = mm.Reallocate(q, 4000, 16, kMemTempAlloc);
            mm.Deallocate(q, kMemTempAlloc);
        })
        .join();
    EXPECT_STREQ("ALLOC_DEFAULT", owner);
}

TEST(MemoryManager, MainThreadTempAllocUsesItsHalfMegabyteStack)
{
    MemoryManager& mm = GetMemoryManager();
    StackAllocator* stack = mm.GetTempAllocator()->GetCurrentAllocator();
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(0x80000u, stack->GetBlockSize());
    {
        TempString text("a temporary string that is long enough to need its own block");
        EXPECT_TRUE(stack->InBlock(text.data()));
        EngineString engine(text.c_str());
        // Copying through c_str gives the second string its own storage, taken from the kMemString
        // allocator and not from the stack.
        EXPECT_EQ(mm.GetAllocator(kMemString), mm.GetAllocatorContainingPtr(engine.data()));
    }
    // Checked after the scope has destroyed both strings, so the resize below starts from an empty
    // stack.
    EXPECT_TRUE(stack->IsEmpty());
    mm.SetTempAllocatorSize(256 * 1024);
    EXPECT_EQ(256u * 1024, stack->GetBlockSize());
    // Puts back the 512 KiB that the check at the top expects, so that the test can be repeated.
    mm.SetTempAllocatorSize(0x80000);
}

TEST(MemoryManager, CallocAndOperatorNewGoThroughTheManager)
{
    MemoryManager& mm = GetMemoryManager();
    unsigned char* p = (unsigned char*)ORVEX_CALLOC(kMemDefault, 100, 3);
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(0, p[i]);
    ORVEX_FREE(kMemDefault, p);
    // 2^40 * 2^40 is 2^80, which wraps to 0 in a 64-bit size_t. The call must return null and not
    // a tiny block, and the option keeps the refusal silent.
    EXPECT_EQ(nullptr, calloc_internal((size_t)1 << 40, (size_t)1 << 40, 16, kMemDefault,
                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));

    std::vector<int>* v = new std::vector<int>(1000);
    // The elements come from std::allocator, which calls the global operator new, so their owner
    // shows whether plain new reaches the manager.
    EXPECT_EQ(mm.GetAllocator(kMemNewDelete), mm.GetAllocatorContainingPtr(v->data()));
    delete v;
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    // An alignment above the default for new selects the C++17 overload taking std::align_val_t, a
    // separate path from the one the vector used.
    Wide* w = new Wide;
    EXPECT_EQ(0u, (uintptr_t)w % 64);
    delete w;
}

TEST(MemoryManager, LabelledNewHonoursTheTypesAlignment)
{
    // Small enough for the bucket and default allocators' 16-byte blocks: several live at once
    // so a chance 64-byte address does not pass for the rule.
    struct alignas(64) OverAligned
    {
        int value = 7;
    };
    // At 16-byte spacing one address in four is a multiple of 64 by chance, so a single object
    // would prove little.
    OverAligned* made[16];
    for (OverAligned*& p : made)
    {
        p = ORVEX_NEW(OverAligned, kMemDefault)();
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 64);
        // Shows that the macro runs the constructor as well as reserving memory.
        EXPECT_EQ(7, p->value);
    }
    // An explicit alignment below the type's own does not lower it.
    OverAligned* asked = ORVEX_NEW_ALIGNED(OverAligned, kMemDefault, 16)();
    EXPECT_EQ(0u, (uintptr_t)asked % 64);
    ORVEX_DELETE(asked, kMemDefault);
    for (OverAligned*& p : made)
        ORVEX_DELETE(p, kMemDefault);
}

// The child counts failures and passes them out as its exit code, where 0 means none. An exit code
// keeps only its low 8 bits, so 256 failures would look like 0; the most possible here is 4 + 102
// + 1 = 107. _exit skips static destructors and exit handlers, which could otherwise touch heaps
// that are already gone. After the cleanup even kMemTempAlloc has to be served by the fallback.
TEST(MemoryManagerDeathTest, MainThreadCleanupDismantlesTheStartUpSet)
{
    // In a child process: afterwards the blocks of the dismantled heaps are gone.
    EXPECT_EXIT(
        {
            MemoryManager& mm = GetMemoryManager();
            mm.ThreadCleanup();
            int failures = 0;
            failures += mm.IsActive() ? 1 : 0;
            failures += mm.GetAllocatorCount() != 0 ? 1 : 0;
            failures += mm.GetTempAllocator() != nullptr ? 1 : 0;
            failures += mm.GetBucketAllocator() != nullptr ? 1 : 0;
            for (int label = 0; label < kMemLabelCount; label++)
                failures += mm.GetAllocator(MemLabelId(label)) != mm.GetFallbackAllocator() ? 1 : 0;
            void* p = mm.Allocate(64, 16, kMemTempAlloc);
            failures += mm.GetAllocatorContainingPtr(p) != mm.GetFallbackAllocator() ? 1 : 0;
            mm.Deallocate(p, kMemTempAlloc);
            _exit(failures);
        },
        testing::ExitedWithCode(0), "");
}
