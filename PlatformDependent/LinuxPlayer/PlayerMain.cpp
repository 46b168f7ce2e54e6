// The player's main job for now: start the memory manager, run a few named engine threads that
// use temporary and heap memory, print the allocator overview and leave.
#include "PlatformDependent/LinuxPlayer/PlayerSetup.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

namespace
{
struct WorkerJob
{
    const char* name;
    size_t tempAllocatorSize; // 0 keeps the thread's default
    size_t tempBytes;         // one TempAlloc block; larger than the stack overflows
    size_t defaultBytes;
    bool succeeded;
};

void* WorkerMain(void* data)
{
    WorkerJob& job = *(WorkerJob*)data;
    MemoryManager& mm = GetMemoryManager();
    if (job.tempAllocatorSize != 0)
        mm.SetTempAllocatorSize(job.tempAllocatorSize);
    for (int round = 0; round < 4; round++)
    {
        void* temp = ORVEX_MALLOC(kMemTempAlloc, job.tempBytes);
        void* heap = ORVEX_MALLOC(kMemDefault, job.defaultBytes);
        job.succeeded = temp != nullptr && heap != nullptr;
        if (job.succeeded)
        {
            memset(temp, round, job.tempBytes);
            memset(heap, round, job.defaultBytes);
        }
        ORVEX_FREE(kMemDefault, heap);
        ORVEX_FREE(kMemTempAlloc, temp);
        mm.ThreadTempAllocFrameMaintenance();
        if (!job.succeeded)
            break;
    }
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    SetupFileLimits();
    RuntimeInitialize();
    SetupArgv(argc, (const char**)argv);
    if (HasARGV("logfile"))
        LogOutputToSpecificFile(GetFirstValueForARGV("logfile").c_str());
    if (HasARGV("cleanedLogFile"))
        InitializeCleanedLogFile(fopen(GetFirstValueForARGV("cleanedLogFile").c_str(), "w"));
    SetupOrvexPlayer(argc, (const char**)argv);

    WorkerJob jobs[] = {
        {"Loading.PreloadManager", 256 * 1024, 200 * 1024, 64 * 1024, false},
        {"OrvexWorker 0", 0, 100 * 1024, 4096, false},
        {"OrvexWorker 1", 0, 16 * 1024, 256, false},
    };
    const int count = sizeof(jobs) / sizeof(jobs[0]);
    Thread threads[count];
    for (int i = 0; i < count; i++)
    {
        threads[i].SetName(jobs[i].name);
        threads[i].Run(WorkerMain, &jobs[i]);
    }
    bool succeeded = true;
    for (int i = 0; i < count; i++)
    {
        threads[i].WaitForExit();
        if (!jobs[i].succeeded)
        {
            printf_console("Thread %s could not allocate\n", jobs[i].name);
            succeeded = false;
        }
    }

    std::string overview;
    PrintShortMemoryStats(overview);
    printf_console("%s", overview.c_str());
    CleanupOrvexPlayer();
    RuntimeCleanup();
    return succeeded ? 0 : 1;
}
