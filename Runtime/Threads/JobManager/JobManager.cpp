/*
 * Runs typed jobs on a queue of its own and finishes them on the thread that owns the manager.
 * AddJob puts a job into a free slot and schedules ExecuteJobEntry, which runs it on a worker and
 * publishes its time and state in the slot. IntegrateCompletedJobs later picks up finished slots,
 * integrates or fails the job, reports it and deletes it. Slots are changed without a lock, so
 * calls on the manager belong on one thread. A job can also be saved to and loaded from a file
 * whose header names its type.
 */
#include "Runtime/Threads/JobManager/JobManager.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PersistentDataPath.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
// No count of running jobs reaches 4294967295, so such a type is limited only by the free slots.
const UInt32 kAnyJobCount = (UInt32)-1;

struct JobTypeRow
{
    const char* friendlyName;
    const char* extension;
    const char* fourCC;
    UInt32 concurrent[3]; // Min, Low, High
};

// Indexed by QueueJobType, so a new type needs its row at the same position; a missing row would
// leave null text pointers for the searches. Each fourCC must have four characters, because the
// file header writes exactly four bytes. The texts must be unique within a column, since a search
// returns the first match.
const JobTypeRow kJobTypes[kQueueJobTypeCount] = {
    {"Create Geometry", "geom", "ENGM", {1, kAnyJobCount, kAnyJobCount}},
    {"Trim Cache", "trim", "TRIM", {1, 1, 1}},
    {"Layout Systems", "layout", "ENGL", {1, kAnyJobCount, kAnyJobCount}},
    {"Create System", "gensys", "ENCS", {1, kAnyJobCount, kAnyJobCount}},
    {"Create SystemAtlas", "sysatl", "SYAT", {1, 1, kAnyJobCount}},
    {"Clustering", "clust", "ENCC", {1, 2, kAnyJobCount}},
    {"Visibility", "vis", "ENVI", {1, 2, kAnyJobCount}},
    {"Light Transport", "lt", "ENLT", {1, 2, kAnyJobCount}},
    {"Create ProbeSet", "lpg", "ENLP", {1, 2, kAnyJobCount}},
    {"Cubemaps", "cmp", "ENCM", {1, 2, kAnyJobCount}},
    {"Tetrahedralize Probes", "deduptet", "DDTP", {1, 2, kAnyJobCount}},
    {"Atlassing", "atl", "BKAT", {1, kAnyJobCount, kAnyJobCount}},
    {"Create Bake Systems", "bakesys", "BKSY", {1, kAnyJobCount, kAnyJobCount}},
    {"Baking Resources", "bakeres", "BKRE", {1, kAnyJobCount, kAnyJobCount}},
    {"Bake AO", "bakeao", "BKAO", {1, 2, kAnyJobCount}},
    {"Export Bake Texture", "baketex", "BKET", {1, 2, kAnyJobCount}},
    {"Bake Visibility", "bakevb", "BKVB", {1, 2, kAnyJobCount}},
    {"Bake Direct", "bakedir", "BKDI", {1, 2, kAnyJobCount}},
    {"Ambient And Emissive", "bakeamb", "BKAE", {1, 2, kAnyJobCount}},
    {"Bake Runtime", "bakert", "BKRT", {1, 2, kAnyJobCount}},
    {"Upsampling Visibility", "bakeup", "BKUP", {1, kAnyJobCount, kAnyJobCount}},
    {"Bake Indirect", "bakeindir", "BKIN", {1, 2, kAnyJobCount}},
    {"Bake ProbeSet", "bakepset", "BKPS", {1, 2, kAnyJobCount}},
    {"Compositing", "comp", "BKCO", {1, 2, kAnyJobCount}},
    {"Reflection Probes", "reflprobe", "BKPB", {1, 1, kAnyJobCount}},
    {"Ambient Probes", "ambiprobe", "BKAP", {1, 1, kAnyJobCount}},
    {"OpenRL Render", "rf", "RLRF", {1, kAnyJobCount, kAnyJobCount}},
    {"Invalid Job", "invalid", "INVL", {1, kAnyJobCount, kAnyJobCount}},
};

// Any value outside 0 to 26, however the caller cast it, reads row 27.
const JobTypeRow& JobTypeRowOf(QueueJobType type)
{
    const UInt32 index = (UInt32)type;
    return kJobTypes[index < (UInt32)kJobInvalid ? index : (UInt32)kJobInvalid];
}

// The member pointer selects the column, so one search serves both friendly names and
// four-character codes. Text that matches no row gives kJobInvalid.
QueueJobType FindJobTypeByText(const std::string& text, const char* JobTypeRow::*column)
{
    for (int i = 0; i < kQueueJobTypeCount; ++i)
        if (StrICmp(text.c_str(), kJobTypes[i].*column) == 0)
            return (QueueJobType)i;
    return kJobInvalid;
}

// Each worker's running job; created at start-up, deleted at exit.
ThreadSpecificValue<IQueueJob::JobInfo*>* gCurrentJobTLS = nullptr;

UInt64 JobMonotonicTicks()
{
    return machtime::GetAbsoluteTime();
}

double JobTicksToSeconds(UInt64 ticks)
{
    // The factor treats the profile time as nanoseconds: 2500000000 becomes 2.5 seconds.
    return (double)GetProfileTime(ticks) * 1e-9;
}

template <class T> bool WriteJobField(File& file, const T& value)
{
    return file.Write(&value, (int)sizeof(value));
}

template <class T> bool ReadJobField(File& file, T& value)
{
    // A short read at the end of the file counts as failure, even though value may be partly
    // overwritten by then.
    return file.Read(&value, (int)sizeof(value)) == (int)sizeof(value);
}

void InitializeJobManager()
{
    JobManager::StaticInitialize();
}

void CleanupJobManager()
{
    JobManager::StaticCleanup();
}
} // namespace

// The player never calls into this file; its link keeps the start-up through this symbol.
extern "C" const RegisterRuntimeInitializeAndCleanup gJobManagerRuntimeRegistration(InitializeJobManager,
                                                                                    CleanupJobManager);

const char* JobTypeToFriendlyName(QueueJobType type)
{
    return JobTypeRowOf(type).friendlyName;
}

const char* JobTypeToExtension(QueueJobType type)
{
    return JobTypeRowOf(type).extension;
}

const char* JobTypeToFourCC(QueueJobType type)
{
    return JobTypeRowOf(type).fourCC;
}

QueueJobType FriendlyNameToJobType(const std::string& name)
{
    return FindJobTypeByText(name, &JobTypeRow::friendlyName);
}

QueueJobType FourCCToJobType(const std::string& fourCC)
{
    return FindJobTypeByText(fourCC, &JobTypeRow::fourCC);
}

UInt32 GetNumConcurrentJobsPerType(ConcurrentJobsType concurrent, QueueJobType type)
{
    // The unsigned cast also catches negative values, which would otherwise index in front of the
    // row's array.
    if ((UInt32)concurrent > (UInt32)kConcurrentJobsHigh)
    {
        ErrorString("Unknown concurrent jobs type.");
        return 0;
    }
    return JobTypeRowOf(type).concurrent[concurrent];
}

bool WriteJobHeader(File& file, QueueJobType type)
{
    const UInt32 version = kJobHeaderVersion;
    return WriteJobField(file, version) && file.Write(JobTypeToFourCC(type), 4);
}

// The outputs are set only after both parts have been read, so a failed read leaves the caller's
// values alone. An unknown code is no failure here: it returns true with kJobInvalid, and the
// caller has to compare the type.
bool ReadJobHeader(File& file, QueueJobType& type, UInt32& version)
{
    UInt32 readVersion = 0;
    if (!ReadJobField(file, readVersion))
        return false;
    char code[4];
    if (file.Read(code, 4) != 4)
        return false;
    version = readVersion;
    type = FourCCToJobType(std::string(code, 4));
    return true;
}

// IQueueJob ------------------------------------------------------------------------------------

std::string IQueueJob::GetLogString(UInt64 executeTicks, UInt64 integrateTicks) const
{
    return Format("IQueueJob: Finished %s job, hash: 0x%s (%.2fs execute, %.2fs integrate)\n",
                  JobTypeToFriendlyName(GetJobType()), Hash128ToString(m_Hash).c_str(),
                  JobTicksToSeconds(executeTicks), JobTicksToSeconds(integrateTicks));
}

bool IQueueJob::Serialise(const std::string& path)
{
    // The common part takes 32 bytes: version 4, type code 4, hash 16, key 4 and result 4. The
    // job's own data follows. Deserialise must read the same fields in the same order.
    File file;
    if (!file.Open(path, File::kWritePermission))
        return false;
    // Fixed widths in the machine's (little-endian) order; the hash as its 16 bytes.
    const bool written = WriteJobHeader(file, GetJobType()) && file.Write(m_Hash.hashData.bytes, 16) &&
                         WriteJobField(file, m_Key) && WriteJobField(file, m_Result) && SerialiseData(file);
    if (!written)
    {
        file.Close();
        return false;
    }
    // Success also depends on the close, so a failure reported there is not lost.
    return file.Close();
}

bool IQueueJob::Deserialise(const std::string& path)
{
    File file;
    if (!file.Open(path, File::kReadPermission))
        return false;
    // Read into locals first: a file with the wrong type, another version or too few bytes leaves
    // the job's members as they were.
    QueueJobType type = kJobInvalid;
    UInt32 version = 0;
    Hash128 hash;
    SInt32 key = 0;
    UInt32 result = 0;
    bool read = ReadJobHeader(file, type, version) && type == GetJobType() && version == kJobHeaderVersion &&
                file.Read(hash.hashData.bytes, 16) == 16 && ReadJobField(file, key) &&
                ReadJobField(file, result);
    if (read)
    {
        // Set before DeserialiseData, so the job's own reader can already use them.
        m_Hash = hash;
        m_Key = key;
        m_Result = result;
        read = DeserialiseData(file);
    }
    if (!read)
    {
        file.Close();
        return false;
    }
    return file.Close();
}

std::string IQueueJob::GetFileName() const
{
    // The extension keeps jobs of different types with the same hash apart, for instance .vis and
    // .clust. The key plays no part in the name.
    return Hash128ToString(m_Hash) + "." + JobTypeToExtension(GetJobType());
}

UInt32 IQueueJob::InvokeExecuteJob(IQueueJob* job, JobInfo* info)
{
    // Lets code deep inside Execute ask for the abort flag without having the info passed down to
    // it. Without the thread value the job still runs, but that question is then answered with
    // false.
    if (gCurrentJobTLS != nullptr)
        gCurrentJobTLS->Set(info);
    const UInt32 result = job->Execute(info);
    // Kept in the job as well as returned, because Serialise writes it to the file.
    job->m_Result = result;
    // info lives on the stack of ExecuteJobEntry, so the pointer must be gone before that function
    // returns.
    if (gCurrentJobTLS != nullptr)
        gCurrentJobTLS->Set(nullptr);
    return result;
}

bool IQueueJob::DidCurrentJobOnThisThreadGetAborted()
{
    if (gCurrentJobTLS == nullptr)
        return false;
    const JobInfo* info = gCurrentJobTLS->Get();
    // No job is running on this thread, or it was started without an abort flag: neither counts as
    // aborted.
    if (info == nullptr || info->abort == nullptr)
        return false;
    // Relaxed is enough, as the flag is only polled and guards no other data.
    return info->abort->load(std::memory_order_relaxed);
}

// JobManager -----------------------------------------------------------------------------------

std::string JobManager::m_WorkingDirectory = "Temp";

void JobManager::StaticInitialize()
{
    // The test keeps a second call from leaking the first thread value.
    if (gCurrentJobTLS == nullptr)
        gCurrentJobTLS = ORVEX_NEW(ThreadSpecificValue<IQueueJob::JobInfo*>, kMemThread)();
    m_WorkingDirectory = "Temp";
}

void JobManager::StaticCleanup()
{
    ORVEX_DELETE(gCurrentJobTLS, kMemThread);
}

JobManager::JobManager()
    : m_Clock(JobMonotonicTicks)
{
    // ExecuteJobEntry receives nothing but its slot and finds the manager, and so the clock,
    // through this pointer.
    for (JobAndStatus& slot : m_Jobs)
        slot.manager = this;
    CreateWorkingDirectory();
    const int cores = systeminfo::GetNumberOfCores();
    // A core count of 0 or less still gives one worker.
    m_Queue = ORVEX_NEW(JobQueue, kMemThread)((unsigned int)(cores > 0 ? cores : 1), -1, 2, "BakingJobs");
    if (m_Queue != nullptr)
        m_Queue->SetThreadPriority(kBelowNormalPriority);
}

JobManager::~JobManager()
{
    // Jobs left in their slots would leak: their workers finish first, then they go unintegrated.
    for (JobAndStatus& slot : m_Jobs)
    {
        if (slot.job == nullptr)
            continue;
        // ExecuteJobEntry uses both the job and the slot, so neither may go before the group is
        // done. No abort is requested here, so a long job is waited for to its end.
        if (m_Queue != nullptr)
            m_Queue->WaitForJobGroup(slot.groupID);
        slot.groupID = JobGroupID();
        DestroyJob(slot.job);
        slot.job = nullptr;
    }
    // Last, because the loop above still waits on this queue.
    ORVEX_DELETE(m_Queue, kMemThread);
}

bool JobManager::CreateWorkingDirectory()
{
    if (CreateDirectoryRecursive(m_WorkingDirectory))
        return true;
    ErrorString(Format("Failed to create %s directory.", m_WorkingDirectory.c_str()));
    return false;
}

void JobManager::SetWorkingDirectory(const std::string& path)
{
    // Stored before the directory is created, so the new path stays in force even when creation
    // fails.
    m_WorkingDirectory = path;
    CreateWorkingDirectory();
}

const std::string& JobManager::GetWorkingDirectory()
{
    return m_WorkingDirectory;
}

void JobManager::DestroyJob(IQueueJob* job)
{
    // Jobs given to AddJob have to be allocated under this same label.
    ORVEX_DELETE(job, kMemDefault);
}

// Takes ownership in every case: a refused job is deleted here, so after false the caller must not
// use the pointer again.
bool JobManager::AddJob(IQueueJob* job)
{
    if (job == nullptr)
        return false;
    const QueueJobType type = job->GetJobType();
    // Type, hash and key must all match; the same hash with another key is accepted as a different
    // job.
    if (IsJobInFlight(type, job->GetHash(), job->GetKey()))
    {
        WarningString(Format("Warning: Job (%s) could not be added - job already in flight.",
                             JobTypeToFriendlyName(type)));
        DestroyJob(job);
        return false;
    }
    if (!HasAvailableJobSlot(type))
    {
        WarningString("Warning: Job could not be added - no free slot.");
        DestroyJob(job);
        return false;
    }
    JobAndStatus* slot = nullptr;
    for (JobAndStatus& candidate : m_Jobs)
    {
        if (candidate.job == nullptr)
        {
            slot = &candidate;
            break;
        }
    }
    // HasAvailableJobSlot has already found an empty slot, so in practice this catches a missing
    // queue. It also means that an occupied slot implies a queue, which is why other methods use
    // m_Queue without testing it.
    if (slot == nullptr || m_Queue == nullptr)
    {
        WarningString("Warning: Job could not be added - internal failure.");
        DestroyJob(job);
        return false;
    }
    // All of the slot must be filled in before ScheduleJob, since a worker may start on it before
    // that call returns. Values from the slot's previous job, above all a set abort flag, would
    // otherwise reach the new one.
    slot->job = job;
    slot->abort.store(false, std::memory_order_relaxed);
    slot->progress.store(0.0f, std::memory_order_relaxed);
    slot->state.store(kJobScheduled, std::memory_order_relaxed);
    slot->spare = -1;
    slot->executeTime.store(0, std::memory_order_relaxed);
    // The worker may already be running when groupID is assigned; ExecuteJobEntry therefore does
    // not read it. The null ID means the job waits for no other group.
    slot->groupID = m_Queue->ScheduleJob(ExecuteJobEntry, slot, JobGroupID(), JobQueue::kNormalQueuePriority);
    return true;
}

void JobManager::ExecuteJobEntry(void* data)
{
    JobAndStatus& slot = *static_cast<JobAndStatus*>(data);
    if (slot.job == nullptr)
        return;
    const Clock clock = slot.manager->m_Clock;
    const UInt64 start = clock();
    slot.state.store(kJobExecuting, std::memory_order_release);
    IQueueJob::JobInfo info = {&slot.abort, &slot.progress, 0};
    const UInt32 result = IQueueJob::InvokeExecuteJob(slot.job, &info);
    // Stored before the final state, so a thread that sees the job succeeded or failed also sees
    // its time.
    slot.executeTime.store(SubtractAbsoluteTimeClamp(clock(), start), std::memory_order_release);
    // A result of 0 means success, any other value failure.
    slot.state.store(result == 0 ? kJobSucceeded : kJobFailed, std::memory_order_release);
}

int JobManager::IntegrateCompletedJobs()
{
    const UInt64 entry = m_Clock();
    // At the two lower settings the integration time of a call is limited; otherwise all finished
    // jobs are handled in one go.
    const bool sliced =
        m_ConcurrentJobsType == kConcurrentJobsMin || m_ConcurrentJobsType == kConcurrentJobsLow;
    int integrated = 0;
    for (JobAndStatus& slot : m_Jobs)
    {
        // Jobs still running are passed over, so completion order need not follow slot order. A
        // null groupID, as left by WaitForJobType, counts as completed.
        if (slot.job == nullptr || !m_Queue->HasJobGroupCompleted(slot.groupID))
            continue;
        // Checked only between jobs: after 6 ms no further one is started, but a long Integrate is
        // not cut short. With jobs of 4 ms each, two are integrated, and the third waits for the
        // next call.
        if (sliced && JobTicksToSeconds(SubtractAbsoluteTimeClamp(m_Clock(), entry)) > 0.006)
            break;
        IQueueJob* job = slot.job;
        const bool aborted = slot.abort.load(std::memory_order_relaxed);
        UInt64 integrateTicks = 0;
        const int state = slot.state.load(std::memory_order_acquire);
        if (state == kJobFailed)
        {
            // A failure after an abort is expected and is not passed to the job.
            if (!aborted)
                job->HandleFailure();
        }
        else if (state == kJobSucceeded && !aborted)
        {
            const UInt64 start = m_Clock();
            const bool ok = job->Integrate();
            integrateTicks = SubtractAbsoluteTimeClamp(m_Clock(), start);
            if (!ok)
                ErrorString(Format("Integrate failed on %s job.", JobTypeToFriendlyName(job->GetJobType())));
            // Counts attempts, including those where Integrate returned false; failed and aborted
            // jobs are left out.
            ++integrated;
        }
        // Called for failed and aborted jobs too, with integrateTicks 0. The job is deleted right
        // afterwards, so the callback must not keep the pointer.
        if (m_CompletionCallback != nullptr)
            m_CompletionCallback(job, slot.executeTime.load(std::memory_order_acquire), integrateTicks,
                                 m_CompletionUser);
        DestroyJob(job);
        slot.job = nullptr;
        slot.groupID = JobGroupID();
    }
    return integrated;
}

// Returns the sum, not the average: two jobs at 0.5 and 0.25 give 0.75 with count 2. The caller
// must allow for count 0 before dividing.
float JobManager::GetProgress(QueueJobType type, int& count) const
{
    float sum = 0.0f;
    count = 0;
    for (const JobAndStatus& slot : m_Jobs)
    {
        if (slot.job != nullptr && slot.job->GetJobType() == type)
        {
            sum += slot.progress.load(std::memory_order_relaxed);
            ++count;
        }
    }
    return sum;
}

// A finished job stays in flight until IntegrateCompletedJobs has emptied its slot; the same holds
// for the overloads below.
bool JobManager::IsJobInFlight(QueueJobType type) const
{
    for (const JobAndStatus& slot : m_Jobs)
        if (slot.job != nullptr && slot.job->GetJobType() == type)
            return true;
    return false;
}

bool JobManager::IsJobInFlight(QueueJobType type, SInt32 key) const
{
    for (const JobAndStatus& slot : m_Jobs)
        if (slot.job != nullptr && slot.job->GetJobType() == type && slot.job->GetKey() == key)
            return true;
    return false;
}

bool JobManager::IsJobInFlight(QueueJobType type, const Hash128& hash) const
{
    for (const JobAndStatus& slot : m_Jobs)
        if (slot.job != nullptr && slot.job->GetJobType() == type && slot.job->GetHash() == hash)
            return true;
    return false;
}

bool JobManager::IsJobInFlight(QueueJobType type, const Hash128& hash, SInt32 key) const
{
    for (const JobAndStatus& slot : m_Jobs)
        if (slot.job != nullptr && slot.job->GetJobType() == type && slot.job->GetHash() == hash &&
            slot.job->GetKey() == key)
            return true;
    return false;
}

bool JobManager::HasAvailableJobSlot(QueueJobType type) const
{
    const UInt32 limit = GetNumConcurrentJobsPerType(m_ConcurrentJobsType, type);
    UInt32 count = 0;
    bool free = false;
    for (const JobAndStatus& slot : m_Jobs)
    {
        if (slot.job == nullptr)
        {
            free = true;
            continue;
        }
        // The limit ends the search at once, whether or not a slot is free. With a limit of 2, the
        // second job of this type found gives false.
        if (slot.job->GetJobType() == type && ++count >= limit)
            return false;
    }
    return free;
}

void JobManager::WaitForJobType(QueueJobType type)
{
    for (JobAndStatus& slot : m_Jobs)
    {
        if (slot.job == nullptr || slot.job->GetJobType() != type)
            continue;
        m_Queue->WaitForJobGroup(slot.groupID);
        // The wait is over, so the null ID spares later calls a second one. The job stays in its
        // slot and still needs IntegrateCompletedJobs.
        slot.groupID = JobGroupID();
    }
}

// A job whose abort flag is set when IntegrateCompletedJobs reaches it gets neither Integrate nor
// HandleFailure, only the completion callback and deletion.
void JobManager::AbortJobs()
{
    for (JobAndStatus& slot : m_Jobs)
        if (slot.job != nullptr)
            slot.Abort();
}

void JobManager::AbortJobs(QueueJobType type)
{
    for (JobAndStatus& slot : m_Jobs)
        if (slot.job != nullptr && slot.job->GetJobType() == type)
            slot.Abort();
}
