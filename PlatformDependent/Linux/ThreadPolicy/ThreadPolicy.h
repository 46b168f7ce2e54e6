#pragma once

// Stands for the Mach thread policy calls the thread layer uses: the affinity policy
// (THREAD_AFFINITY_POLICY, set on the calling thread with an affinity tag) and naming the calling
// thread. Backed by a per-thread record of the tag and pthread_setname_np.
namespace threadpolicy
{
// Records the calling thread's affinity tag (0 is the null tag); false for a negative tag. A tag
// is a placement hint and never narrows the processors a thread may run on: a Linux processor
// mask would be inherited by every thread the pinned thread starts (kits, the managed runtime,
// audio), so the calling thread keeps the processors it had.
bool SetCurrentThreadAffinityTag(int tag);

// The calling thread's last recorded tag (0 when none was set).
int GetCurrentThreadAffinityTag();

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
