#pragma once

// The GI bake-job queue: precompute steps run as jobs on a worker pool of the manager's own and
// come back to the main thread in a bounded time slice per IntegrateCompletedJobs call. The player
// carries the queue and its start-up (the current-job slot, the working folder "Temp") but never
// creates a manager.

#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Types.h"

#include <atomic>
#include <string>

class File;
class JobQueue;

enum QueueJobType
{
    kJobCreateGeometry = 0,
    kJobTrimCache,
    kJobLayoutSystems,
    kJobCreateSystem,
    kJobCreateSystemAtlas,
    kJobClustering,
    kJobVisibility,
    kJobLightTransport,
    kJobCreateProbeSet,
    kJobCubemaps,
    kJobTetrahedralizeProbes,
    kJobAtlassing,
    kJobCreateBakeSystems,
    kJobBakingResources,
    kJobBakeAO,
    kJobExportBakeTexture,
    kJobBakeVisibility,
    kJobBakeDirect,
    kJobAmbientAndEmissive,
    kJobBakeRuntime,
    kJobUpsamplingVisibility,
    kJobBakeIndirect,
    kJobBakeProbeSet,
    kJobCompositing,
    kJobReflectionProbes,
    kJobAmbientProbes,
    kJobOpenRLRender,
    kJobInvalid, // 27: the texts of every value outside 0 to 26
    kQueueJobTypeCount
};

// Which column of the per-type limits admission reads.
enum ConcurrentJobsType
{
    kConcurrentJobsMin = 0,
    kConcurrentJobsLow = 1,
    kConcurrentJobsHigh = 2,
};

enum
{
    kJobHeaderVersion = 25111901, // 0x017F2D5D
};

const char* JobTypeToFriendlyName(QueueJobType type);
const char* JobTypeToExtension(QueueJobType type);
const char* JobTypeToFourCC(QueueJobType type);
// The first of the types 0 to 27 whose text equals name ignoring case; kJobInvalid when none.
QueueJobType FriendlyNameToJobType(const std::string& name);
QueueJobType FourCCToJobType(const std::string& fourCC);
// The limit as an unsigned count ("any" is the largest); 0, with an error, for an unknown column.
UInt32 GetNumConcurrentJobsPerType(ConcurrentJobsType concurrent, QueueJobType type);

// The 8-byte header of every job file: version, then the type's four characters.
bool WriteJobHeader(File& file, QueueJobType type);
// Both outputs stay untouched unless the whole header was read.
bool ReadJobHeader(File& file, QueueJobType& type, UInt32& version);

// One precompute step. Allocated with the default label: the manager frees it.
class IQueueJob
{
  public:
    // What a running job sees of its slot.
    struct JobInfo
    {
        std::atomic<bool>* abort;     // set by the main thread, polled by the job
        std::atomic<float>* progress; // written by the job, summed by GetProgress
        UInt32 reserved;              // 0
    };

    IQueueJob(const Hash128& hash, SInt32 key)
        : m_Hash(hash)
        , m_Key(key)
        , m_Result(0)
    {
    }
    virtual ~IQueueJob() {}

    virtual QueueJobType GetJobType() const = 0;
    // Runs on a worker; 0 is success.
    virtual UInt32 Execute(JobInfo* info) = 0;
    // Runs on the main thread after a successful, not aborted execution.
    virtual bool Integrate() = 0;
    virtual void HandleFailure() {}
    virtual bool ExecutesInExternalProcess() const { return false; }
    virtual std::string GetErrorString(UInt32 error) const { return "Unspecified error."; }
    virtual bool DoLogTimings() const { return false; }
    // Both times in ticks of the monotonic clock.
    virtual std::string GetLogString(UInt64 executeTicks, UInt64 integrateTicks) const;
    // The type's own data after the common fields; the base has none.
    virtual bool SerialiseData(File& file) { return true; }
    virtual bool DeserialiseData(File& file) { return true; }

    // Header, hash, key, result code, then the type's data; false, nothing logged, on any failure.
    bool Serialise(const std::string& path);
    // Needs the job's own type and the current header version.
    bool Deserialise(const std::string& path);
    // The hash's 32 lowercase digits, ".", the type's extension; the caller picks the folder.
    std::string GetFileName() const;

    static UInt32 InvokeExecuteJob(IQueueJob* job, JobInfo* info);
    static bool DidCurrentJobOnThisThreadGetAborted();

    const Hash128& GetHash() const { return m_Hash; }
    SInt32 GetKey() const { return m_Key; }
    UInt32 GetResult() const { return m_Result; }

  protected:
    Hash128 m_Hash;
    SInt32 m_Key;
    UInt32 m_Result;
};

class JobManager
{
  public:
    enum
    {
        kMaxJobs = 32,
    };
    enum JobState
    {
        kJobScheduled = 0,
        kJobExecuting = 1,
        kJobSucceeded = 2,
        kJobFailed = 3,
    };

    // One slot. The worker writes only state, progress and execute time; the main thread reads
    // state and time once the group has completed (release/acquire), progress at any time.
    struct JobAndStatus
    {
        JobGroupID groupID; // null when none or waited for
        IQueueJob* job = nullptr;
        std::atomic<bool> abort{false};
        std::atomic<float> progress{0.0f};
        std::atomic<int> state{kJobScheduled};
        SInt32 spare = -1;
        std::atomic<UInt64> executeTime{0}; // ticks
        JobManager* manager = nullptr;

        void Abort() { abort.store(true, std::memory_order_relaxed); }
    };

    typedef void (*CompletionCallback)(IQueueJob* job, UInt64 executeTicks, UInt64 integrateTicks,
                                       UInt32 user);
    // The manager's clock in ticks; the monotonic clock unless a test steps its own.
    typedef UInt64 (*Clock)();

    JobManager();
    // Waits for the jobs still in slots and frees them (no integrate, no callback), then ends the
    // workers.
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    static bool CreateWorkingDirectory();
    static void SetWorkingDirectory(const std::string& path);
    static const std::string& GetWorkingDirectory();

    // Takes ownership; a refused job is destroyed at once.
    bool AddJob(IQueueJob* job);
    // The number of succeeded, not aborted jobs offered to Integrate in this call.
    int IntegrateCompletedJobs();
    float GetProgress(QueueJobType type, int& count) const;
    bool IsJobInFlight(QueueJobType type) const;
    bool IsJobInFlight(QueueJobType type, SInt32 key) const;
    bool IsJobInFlight(QueueJobType type, const Hash128& hash) const;
    bool IsJobInFlight(QueueJobType type, const Hash128& hash, SInt32 key) const;
    bool HasAvailableJobSlot(QueueJobType type) const;
    void WaitForJobType(QueueJobType type);
    ConcurrentJobsType GetConcurrentJobsType() const { return m_ConcurrentJobsType; }
    void SetConcurrentJobsType(ConcurrentJobsType type) { m_ConcurrentJobsType = type; }
    void AbortJobs();
    void AbortJobs(QueueJobType type);
    void SetCompletionCallback(CompletionCallback callback, UInt32 user)
    {
        m_CompletionCallback = callback;
        m_CompletionUser = user;
    }
    void SetClock(Clock clock) { m_Clock = clock; }
    const JobAndStatus& GetSlot(int index) const { return m_Jobs[index]; }

    // The process's start-up and clean-up: the current-job slot, and the working folder "Temp".
    static void StaticInitialize();
    static void StaticCleanup();

  private:
    static void ExecuteJobEntry(void* slot);
    void DestroyJob(IQueueJob* job);

    JobAndStatus m_Jobs[kMaxJobs];
    ConcurrentJobsType m_ConcurrentJobsType = kConcurrentJobsLow;
    JobQueue* m_Queue = nullptr;
    CompletionCallback m_CompletionCallback = nullptr;
    UInt32 m_CompletionUser = 0;
    Clock m_Clock;

    static std::string m_WorkingDirectory;
};
