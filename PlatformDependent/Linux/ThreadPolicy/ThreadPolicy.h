#pragma once

// Stands for the Mach thread policy calls the thread layer uses: the affinity policy
// (THREAD_AFFINITY_POLICY, set on the calling thread with an affinity tag) and naming the calling
// thread. Backed by sched/pthread affinity masks and pthread_setname_np.
namespace threadpolicy
{
// Tag 0 is the null tag: the calling thread may run on every processor the process was started
// with. Tag t > 0 pins the calling thread to the ((t - 1) mod n)-th of those n processors. Like
// Mach affinity tags this is best effort: false when the system refused, and nothing else happens.
bool SetCurrentThreadAffinityTag(int tag);

// The number of processors the process was started with (its affinity mask at start-up; threads
// pinned later do not narrow it).
int GetStartupProcessorCount();

// Names the calling thread. The system keeps at most 15 bytes, so a longer name is cut for it
// only; callers keep their full name. Nothing happens for a null name or when the system has no
// naming function (looked up at run time).
void SetCurrentThreadName(const char* name);

// The name the system holds for the calling thread (empty when unknown); for diagnostics.
bool GetCurrentThreadName(char* buffer, int bufferSize);

enum
{
    kMaxSystemThreadNameLength = 15
};
} // namespace threadpolicy
