/*
 * Runs a JobManager, and IQueueJob's file format, against small fake jobs whose results, progress
 * and integrate outcome each test chooses. A test hands jobs over with AddJob, waits for their
 * type so that Execute has finished on the workers, then calls IntegrateCompletedJobs and compares
 * static counters, the completion callback and the captured log with what it expects. Time comes
 * from a fake clock that moves only when a job integrates, which makes time slices exact. The
 * counters, clock and log are globals shared by the tests, so the fixture resets them before each
 * one.
 */
#include "Runtime/Threads/JobManager/JobManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The test's clock, in nanosecond ticks, stepped by the jobs' integrate.
std::atomic<UInt64> s_Now{0};
UInt64 TestClock()
{
    return s_Now.load();
}

// A job of any type that counts its live instances and what ran on it.
struct CountedJob : IQueueJob
{
    // The hash and key, together with the type, identify a job to the manager. A result of 0 is a
    // success; a non-zero one sends the job to HandleFailure instead of Integrate.
    CountedJob(QueueJobType type, UInt8 first, SInt32 key = 0, UInt32 result = 0)
        : IQueueJob(HashOf(first), key)
        , type(type)
        , result(result)
    {
        // Set here as well as returned by Execute, because the file test serialises a job that
        // never ran and expects its result in the bytes.
        m_Result = result;
        ++s_Live;
    }
    ~CountedJob() override { --s_Live; }

    // Fills the hash with consecutive bytes, so different first values give different hashes and
    // file names are easy to predict: first 0 gives 00 01 02 up to 0f. The cast wraps past 255.
    static Hash128 HashOf(UInt8 first)
    {
        Hash128 hash;
        for (int i = 0; i < 16; ++i)
            hash.hashData.bytes[i] = (UInt8)(first + i);
        return hash;
    }

    QueueJobType GetJobType() const override { return type; }
    UInt32 Execute(JobInfo* info) override
    {
        // Stays at one half after the job ends, which gives GetProgress a sum that can be checked:
        // 28 jobs make 14.0.
        info->progress->store(0.5f);
        sawAbort = DidCurrentJobOnThisThreadGetAborted();
        return result;
    }
    bool Integrate() override
    {
        // The only place the clock advances while a test runs, so integrate time is exactly 2 ms
        // per job and failed or aborted jobs take none.
        s_Now += 2000000; // 2 ms
        ++s_Integrated;
        return integrateResult;
    }
    void HandleFailure() override { ++s_Failures; }
    bool SerialiseData(File& file) override { return file.Write(&payload, 4); }
    // A short read returns fewer than 4 bytes and so fails the whole Deserialise.
    bool DeserialiseData(File& file) override { return file.Read(&payload, 4) == 4; }

    QueueJobType type;
    UInt32 result;
    bool integrateResult = true;
    bool sawAbort = false;
    UInt32 payload = 0xA1B2C3D4u;

    // Plain ints, unlike s_Now: Execute runs on workers and leaves them alone. A counter raised
    // there would have to be atomic.
    static inline int s_Live = 0;
    static inline int s_Integrated = 0;
    static inline int s_Failures = 0;
};

// The job belongs to the manager once it is passed to AddJob, even when AddJob returns false, so
// callers never delete it.
CountedJob* NewJob(QueueJobType type, UInt8 first, SInt32 key = 0, UInt32 result = 0)
{
    return ORVEX_NEW(CountedJob, kMemDefault)(type, first, key, result);
}

std::vector<std::pair<int, std::string>>& Logged()
{
    static std::vector<std::pair<int, std::string>> s_Logged;
    return s_Logged;
}

void RecordLog(const std::string& message, const std::string&, int type)
{
    Logged().push_back({type, message});
}

// Installed as the log entry handler during a test. Messages still reach RecordLog, which is where
// the assertions read them.
bool Silence(LogType, const char*, va_list)
{
    return false;
}

class JobManagerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Remembers whether this fixture started the file system, so that TearDown shuts down only
        // what SetUp started.
        m_StartedFileSystem = !FileSystemIsMounted();
        if (m_StartedFileSystem)
            FileSystem::Start();
        // The player's start-up: the current-job slot and the working folder.
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        m_Folder = MakeTemporaryFolder("orvex-jobs");
        ASSERT_FALSE(m_Folder.empty());
        // Drops what the previous test logged. The callback is registered only afterwards, so
        // messages from the start-up above are not recorded either.
        Logged().clear();
        RegisterLogCallback(RecordLog, false);
        SetLogEntryHandler(Silence);
        CountedJob::s_Live = CountedJob::s_Integrated = CountedJob::s_Failures = 0;
        s_Now = 0;
    }
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        SetLogEntryHandler(nullptr);
        RemoveTemporaryFolder(m_Folder);
        if (m_StartedFileSystem)
            FileSystem::Shutdown();
    }

    // Keeps the order of logging, so comparing the returned vector checks the sequence and the
    // number of messages as well as their text.
    std::vector<std::string> Messages(int type) const
    {
        std::vector<std::string> texts;
        for (const auto& entry : Logged())
            if (entry.first == type)
                texts.push_back(entry.second);
        return texts;
    }

    std::string m_Folder;
    bool m_StartedFileSystem = false;
};

TEST_F(JobManagerTest, TypesNameTheirTableRowsAndAnythingElseIsTheInvalidRow)
{
    // Lookups by code and by name ignore case, but the whole name must match: "Cluster" does not
    // find Clustering.
    EXPECT_EQ(kJobBakeAO, FourCCToJobType("bkao"));
    EXPECT_EQ(kJobInvalid, FourCCToJobType("XXXX"));
    EXPECT_EQ(kJobInvalid, FourCCToJobType("invl"));
    EXPECT_EQ(kJobClustering, FriendlyNameToJobType("CLUSTERING"));
    EXPECT_EQ(kJobInvalid, FriendlyNameToJobType("Cluster"));
    // Values past either end of the table, 40 and -1, must fall back to the invalid row rather
    // than index outside it.
    EXPECT_STREQ("Invalid Job", JobTypeToFriendlyName((QueueJobType)40));
    EXPECT_STREQ("invalid", JobTypeToExtension((QueueJobType)-1));
    EXPECT_STREQ("RLRF", JobTypeToFourCC(kJobOpenRLRender));
    EXPECT_STREQ("bakeindir", JobTypeToExtension(kJobBakeIndirect));

    EXPECT_EQ(1u, GetNumConcurrentJobsPerType(kConcurrentJobsMin, kJobCreateGeometry));
    // 0xFFFFFFFF means no limit for the type, leaving only the number of slots to stop a job. An
    // unknown type gets the same under High.
    EXPECT_EQ(0xFFFFFFFFu, GetNumConcurrentJobsPerType(kConcurrentJobsLow, kJobCreateGeometry));
    EXPECT_EQ(2u, GetNumConcurrentJobsPerType(kConcurrentJobsLow, kJobClustering));
    EXPECT_EQ(1u, GetNumConcurrentJobsPerType(kConcurrentJobsHigh, kJobTrimCache));
    EXPECT_EQ(0xFFFFFFFFu, GetNumConcurrentJobsPerType(kConcurrentJobsHigh, (QueueJobType)99));
    // Checked before the bad setting below, so that the single error expected afterwards can only
    // come from that call.
    EXPECT_TRUE(Messages(kLogTypeError).empty());
    EXPECT_EQ(0u, GetNumConcurrentJobsPerType((ConcurrentJobsType)3, kJobClustering));
    EXPECT_EQ(std::vector<std::string>{"Unknown concurrent jobs type."}, Messages(kLogTypeError));
}

TEST_F(JobManagerTest, JobFilesKeepTheirLayoutAndRefuseAnotherTypeVersionOrShortFile)
{
    CountedJob job(kJobBakeAO, 0x00, -7, 3);
    EXPECT_EQ("000102030405060708090a0b0c0d0e0f.bakeao", job.GetFileName());
    const std::string path = m_Folder + "/" + job.GetFileName();
    ASSERT_TRUE(job.Serialise(path));

    dynamic_array<UInt8> bytes(kMemTempAlloc);
    ASSERT_TRUE(ReadBufferFromFile(bytes, path));
    // 4 bytes of version, 4 of type code, 16 of hash, 4 of key, 4 of result, then the 4 that
    // SerialiseData adds: 36. Changing any of these breaks files already written.
    ASSERT_EQ(36u, bytes.size());
    const UInt8 start[8] = {0x5D, 0x2D, 0x7F, 0x01, 'B', 'K', 'A', 'O'};
    EXPECT_EQ(0, memcmp(start, bytes.data(), 8));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i, bytes[8 + i]);
    // Key, result and payload, each with its lowest byte first: -7 is F9 FF FF FF, and 0xA1B2C3D4
    // is stored as D4 C3 B2 A1.
    const UInt8 tail[12] = {0xF9, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(0, memcmp(tail, bytes.data() + 24, 12));

    CountedJob back(kJobBakeAO, 0x40);
    // The default payload equals the one in the file, so without this the check below would pass
    // even if nothing were read.
    back.payload = 0;
    ASSERT_TRUE(back.Deserialise(path));
    EXPECT_EQ(job.GetHash(), back.GetHash());
    EXPECT_EQ(-7, back.GetKey());
    EXPECT_EQ(3u, back.GetResult());
    EXPECT_EQ(0xA1B2C3D4u, back.payload);

    CountedJob other(kJobBakeDirect, 0x40);
    EXPECT_FALSE(other.Deserialise(path));

    std::vector<UInt8> changed(bytes.begin(), bytes.end());
    // The lowest byte of the version comes first, so 0x5D to 0x5E raises the version by one and
    // leaves everything else valid.
    changed[0] = 0x5E; // 25111902
    ASSERT_TRUE(WriteBytesToFile(changed.data(), (int)changed.size(), path + ".v2"));
    EXPECT_FALSE(back.Deserialise(path + ".v2"));
    // 20 bytes hold the full 8-byte header but only 12 of the 16 hash bytes, so the type and
    // version pass and the hash read has to fail.
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), 20, path + ".short"));
    EXPECT_FALSE(back.Deserialise(path + ".short"));
    EXPECT_FALSE(back.Deserialise(m_Folder + "/missing.bakeao"));
    EXPECT_FALSE(job.Serialise(m_Folder + "/no/such/folder.bakeao"));
    EXPECT_TRUE(Logged().empty());

    // A header cut inside the code leaves both outputs untouched.
    File file;
    ASSERT_TRUE(file.Open(path + ".short", File::kReadPermission));
    ASSERT_EQ(20, file.Read(bytes.data(), 20));
    file.Close();
    // 6 bytes hold the whole version and half the code. The version must not be handed out
    // although it could be read, hence the starting values below that differ from the file's.
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), 6, path + ".cut"));
    ASSERT_TRUE(file.Open(path + ".cut", File::kReadPermission));
    QueueJobType type = kJobCubemaps;
    UInt32 version = 5;
    EXPECT_FALSE(ReadJobHeader(file, type, version));
    EXPECT_EQ(kJobCubemaps, type);
    EXPECT_EQ(5u, version);
    file.Close();

    EXPECT_EQ("IQueueJob: Finished Bake AO job, hash: 0x000102030405060708090a0b0c0d0e0f (1.50s execute, "
              "0.25s integrate)\n",
              job.GetLogString(1500000000ull, 250000000ull));
}

TEST_F(JobManagerTest, AdmissionRefusesDuplicatesTypeLimitsAndAFullQueue)
{
    JobManager manager;
    manager.SetClock(TestClock);
    ASSERT_TRUE(manager.AddJob(NewJob(kJobClustering, 1)));
    ASSERT_TRUE(manager.AddJob(NewJob(kJobClustering, 2)));
    EXPECT_FALSE(manager.AddJob(nullptr));

    // The type is already at its limit here, yet the warning is the one for a duplicate: that
    // check comes first.
    EXPECT_FALSE(manager.AddJob(NewJob(kJobClustering, 1)));
    // Two of the type are the limit under Low, with 30 slots free.
    EXPECT_FALSE(manager.AddJob(NewJob(kJobClustering, 3)));
    // Same hash and key under another type is another job.
    ASSERT_TRUE(manager.AddJob(NewJob(kJobVisibility, 1)));
    EXPECT_EQ(
        (std::vector<std::string>{"Warning: Job (Clustering) could not be added - job already in flight.",
                                  "Warning: Job could not be added - no free slot."}),
        Messages(kLogTypeWarning));
    // Five jobs were made and two refused. Three live ones show that AddJob frees what it refuses;
    // the null job added neither a count nor a warning.
    EXPECT_EQ(3, CountedJob::s_Live);
    EXPECT_TRUE(manager.IsJobInFlight(kJobClustering, CountedJob::HashOf(2), 0));
    EXPECT_FALSE(manager.IsJobInFlight(kJobClustering, CountedJob::HashOf(2), 1));
    EXPECT_FALSE(manager.HasAvailableJobSlot(kJobClustering));

    manager.SetConcurrentJobsType(kConcurrentJobsHigh);
    EXPECT_TRUE(manager.AddJob(NewJob(kJobClustering, 3)));
    // 3 clustering jobs, 1 visibility job and these 28 fill all 32 slots, so the next refusal
    // comes from the full queue and not from a type limit.
    for (UInt8 i = 0; i < 28; ++i)
        ASSERT_TRUE(manager.AddJob(NewJob(kJobCreateGeometry, (UInt8)(100 + i))));
    EXPECT_FALSE(manager.HasAvailableJobSlot(kJobCreateGeometry));
    EXPECT_FALSE(manager.AddJob(NewJob(kJobCreateGeometry, 200)));
    EXPECT_EQ(3u, Messages(kLogTypeWarning).size());
    EXPECT_EQ(32, CountedJob::s_Live);

    // Waiting finishes the jobs but does not integrate them. They keep their slots, so GetProgress
    // still counts all 28.
    manager.WaitForJobType(kJobCreateGeometry);
    int count = 0;
    EXPECT_FLOAT_EQ(14.0f, manager.GetProgress(kJobCreateGeometry, count));
    EXPECT_EQ(28, count);
    for (int i = 0; i < JobManager::kMaxJobs; ++i)
    {
        const JobManager::JobAndStatus& slot = manager.GetSlot(i);
        if (slot.job != nullptr && slot.job->GetJobType() == kJobCreateGeometry)
        {
            // The wait also clears the group ID of each slot it waited for, while the job itself
            // stays until it is integrated.
            EXPECT_EQ(nullptr, slot.groupID.group);
        }
    }
}

TEST_F(JobManagerTest, LowIntegratesWithinItsSliceHighIntegratesEverything)
{
    for (ConcurrentJobsType concurrent : {kConcurrentJobsLow, kConcurrentJobsHigh})
    {
        JobManager manager;
        manager.SetClock(TestClock);
        manager.SetConcurrentJobsType(concurrent);
        for (UInt8 i = 0; i < 32; ++i)
            ASSERT_TRUE(manager.AddJob(NewJob(kJobCreateGeometry, i)));
        manager.WaitForJobType(kJobCreateGeometry);
        // The counter carries over from the first pass of the loop, where it ended at 32.
        CountedJob::s_Integrated = 0;
        const int first = manager.IntegrateCompletedJobs();
        // At 2 ms a job, Low stops after the fourth, when 8 ms have gone by; High ignores the time
        // and takes all 32.
        EXPECT_EQ(concurrent == kConcurrentJobsLow ? 4 : 32, first);
        EXPECT_EQ(first, CountedJob::s_Integrated);
        // An integrated job is freed within the same call, so the live count drops by exactly the
        // number returned.
        EXPECT_EQ(32 - first, CountedJob::s_Live);
        while (manager.IntegrateCompletedJobs() > 0)
        {
        }
        EXPECT_EQ(0, CountedJob::s_Live);
        EXPECT_EQ(32, CountedJob::s_Integrated);
    }
}

struct CallbackRecord
{
    int calls = 0;
    UInt32 user = 0;
    // Starts at 1 so that the 0 expected for an aborted job proves the callback wrote it.
    UInt64 integrateTicks = 1;
};
CallbackRecord s_Callback;

void RecordCompletion(IQueueJob*, UInt64, UInt64 integrateTicks, UInt32 user)
{
    ++s_Callback.calls;
    s_Callback.user = user;
    s_Callback.integrateTicks = integrateTicks;
}

TEST_F(JobManagerTest, AbortedFailedAndRefusedIntegrationsEachTakeTheirPath)
{
    JobManager manager;
    manager.SetClock(TestClock);
    manager.SetCompletionCallback(RecordCompletion, 77);
    // SetUp does not reset this record, so the test does it itself.
    s_Callback = CallbackRecord();

    // An aborted success: not integrated, not counted, yet the callback runs.
    CountedJob* aborted = NewJob(kJobBakeAO, 1);
    ASSERT_TRUE(manager.AddJob(aborted));
    // The job may already have run by now. That does not matter: the checks below concern only
    // what integration does with an aborted job.
    manager.AbortJobs(kJobBakeAO);
    manager.WaitForJobType(kJobBakeAO);
    EXPECT_EQ(0, manager.IntegrateCompletedJobs());
    EXPECT_EQ(0, CountedJob::s_Integrated);
    EXPECT_EQ(1, s_Callback.calls);
    EXPECT_EQ(77u, s_Callback.user);
    EXPECT_EQ(0u, s_Callback.integrateTicks);

    // A failure gets its handler; an integrate that returns false is still counted.
    ASSERT_TRUE(manager.AddJob(NewJob(kJobBakeDirect, 2, 0, 9)));
    CountedJob* refusing = NewJob(kJobBakeIndirect, 3);
    // Must be set before AddJob, after which the job is in the manager's hands.
    refusing->integrateResult = false;
    ASSERT_TRUE(manager.AddJob(refusing));
    manager.WaitForJobType(kJobBakeDirect);
    manager.WaitForJobType(kJobBakeIndirect);
    // Two jobs are finished but only the refusing one counts: the failed one goes to its handler,
    // while a false from Integrate only logs an error.
    EXPECT_EQ(1, manager.IntegrateCompletedJobs());
    EXPECT_EQ(1, CountedJob::s_Failures);
    EXPECT_EQ(std::vector<std::string>{"Integrate failed on Bake Indirect job."}, Messages(kLogTypeError));
    EXPECT_EQ(3, s_Callback.calls);
    // The failing job takes no clock time, so 2 ms here also shows that the refusing job, added
    // second, was handled last.
    EXPECT_EQ(2000000u, s_Callback.integrateTicks);
    EXPECT_EQ(0, CountedJob::s_Live);
}

// Blocks its worker until released, so that the test sees it in flight.
struct GatedJob : CountedJob
{
    GatedJob(UInt8 first)
        : CountedJob(kJobCreateSystem, first)
    {
    }
    // Polls the abort flag on the worker itself, since the query concerns the job current on the
    // calling thread. It keeps spinning after an abort, so only s_Open lets the worker go.
    UInt32 Execute(JobInfo* info) override
    {
        while (!s_Open.load())
        {
            if (DidCurrentJobOnThisThreadGetAborted())
                s_SawAbort = true;
        }
        return CountedJob::Execute(info);
    }
    static inline std::atomic<bool> s_Open{false};
    static inline std::atomic<bool> s_SawAbort{false};
};

TEST_F(JobManagerTest, RunningJobsSeeTheirAbortAndADestroyedManagerFreesWhatItHeld)
{
    GatedJob::s_Open = false;
    GatedJob::s_SawAbort = false;
    {
        JobManager manager;
        manager.SetConcurrentJobsType(kConcurrentJobsHigh);
        GatedJob* gated = ORVEX_NEW(GatedJob, kMemDefault)(50);
        ASSERT_TRUE(manager.AddJob(gated));
        for (UInt8 i = 0; i < 4; ++i)
            ASSERT_TRUE(manager.AddJob(NewJob(kJobLayoutSystems, i)));
        // The first job of an empty manager takes slot 0. Aborting before it executes could keep
        // it from ever running, and the wait for s_SawAbort would then not end.
        while (manager.GetSlot(0).state.load() != JobManager::kJobExecuting)
        {
        }
        manager.AbortJobs();
        while (!GatedJob::s_SawAbort.load())
        {
        }
        // Has to come before the manager goes out of scope, because the job cannot return while
        // the gate is shut.
        GatedJob::s_Open = true;
        EXPECT_FALSE(IQueueJob::DidCurrentJobOnThisThreadGetAborted());
    }
    // None of the five jobs was integrated, so it is the manager's destruction that freed them.
    EXPECT_EQ(0, CountedJob::s_Live);
}

TEST_F(JobManagerTest, StartUpSetsTheWorkingFolderAndAManagerCreatesIt)
{
    EXPECT_EQ("Temp", JobManager::GetWorkingDirectory());
    const std::string folder = m_Folder + "/a/b";
    JobManager::SetWorkingDirectory(folder);
    EXPECT_TRUE(IsDirectoryCreated(folder));
    // A plain file stands where a folder is needed, so creating a folder beneath it must fail and
    // log the error.
    ASSERT_TRUE(WriteBytesToFile("x", 1, m_Folder + "/file"));
    JobManager::SetWorkingDirectory(m_Folder + "/file/sub");
    EXPECT_EQ(std::vector<std::string>{"Failed to create " + m_Folder + "/file/sub directory."},
              Messages(kLogTypeError));
    // The working folder is static and would otherwise keep pointing into this test's temporary
    // folder after that is removed.
    JobManager::SetWorkingDirectory("Temp");
    JobManager manager;
    EXPECT_TRUE(IsDirectoryCreated("Temp"));
    // "Temp" is relative to the process's current folder and not inside m_Folder, so TearDown
    // would leave it behind.
    DeleteFileOrDirectory("Temp");
}
} // namespace
