#include "Runtime/File/AsyncReadManager.h"

#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
AsyncReadManagerThreaded* s_AsyncReadManager = nullptr;

void StoreStatus(AsyncReadCommand* command, AsyncReadCommand::Status status)
{
    __atomic_store_n(&command->status, status, __ATOMIC_RELEASE);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// OpenFileCache

OpenFileCache::OpenFileCache()
    : m_Clock(0)
{
    for (int i = 0; i < kSlotCount; ++i)
        m_Stamps[i] = 0;
}

File* OpenFileCache::OpenCached(const std::string& path)
{
    ++m_Clock;
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Stamps[i] = m_Clock;
            return &m_Files[i];
        }
    }

    int slot = 0;
    for (int i = 1; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] < m_Stamps[slot])
            slot = i;
    }
    if (m_Files[slot].IsValid())
        m_Files[slot].Close();
    if (m_Files[slot].Open(path, File::kReadPermission, File::kNormalBehavior))
    {
        m_Stamps[slot] = m_Clock;
        m_Paths[slot] = path;
        return &m_Files[slot];
    }
    ErrorString(Format("Could not open file %s for read", path.c_str()));
    m_Stamps[slot] = 0;
    m_Paths[slot].clear();
    return nullptr;
}

void OpenFileCache::ForceClose(const std::string& path)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Stamps[i] != 0 && m_Paths[i] == path)
        {
            m_Files[i].Close();
            m_Paths[i].clear();
            m_Stamps[i] = 0;
            return;
        }
    }
}

void OpenFileCache::ForceCloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Files[i].IsValid())
            m_Files[i].Close();
        m_Paths[i].clear();
        m_Stamps[i] = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// AsyncReadManagerThreaded

AsyncReadManagerThreaded::AsyncReadManagerThreaded()
    : m_Queue(kMemFile)
    , m_Abandoned(kMemFile)
    , m_Stopped(false)
{
    m_Queue.reserve(16);
    m_WakeUp.Create();
    m_Thread.SetName("AsyncReadManager");
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // Owners destroy a manager only once its thread is known to have ended (or never ran).
    Stop();
    m_WakeUp.Destroy();
    m_Queue.clear_dealloc();
}

void AsyncReadManagerThreaded::Start()
{
    if (m_Thread.IsRunning())
        return;
    {
        AutoLock lock(m_Mutex);
        m_Stopped = false;
    }
    m_Thread.Run(StaticThreadEntry, this, 0, -1);
}

bool AsyncReadManagerThreaded::Stop()
{
    m_Thread.SignalQuit();
    m_WakeUp.Signal();
    // Bounded: a read thread that never comes back must not keep the player from quitting.
    const bool ended = m_Thread.WaitForExit(false, kStopSeconds);

    // What the thread did not take would wait for ever: fail it and wake its waiters.
    {
        AutoLock lock(m_Mutex);
        m_Stopped = true;
        for (size_t i = 0; i < m_Queue.size(); ++i)
            SetStatusInternal(m_Queue[i], AsyncReadCommand::kFailed);
        m_Queue.clear();
    }
    if (!ended)
        return false; // the cache and the abandoned commands stay the thread's
    m_Cache.ForceCloseAll();
    AutoLock lock(m_Mutex);
    for (size_t i = 0; i < m_Abandoned.size(); ++i)
    {
        m_Abandoned[i]->semaphore.Destroy();
        delete m_Abandoned[i];
    }
    m_Abandoned.clear_dealloc();
    return true;
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand* command)
{
    {
        AutoLock lock(m_Mutex);
        if (m_Stopped)
        {
            SetStatusInternal(command, AsyncReadCommand::kFailed);
            return;
        }
        StoreStatus(command, AsyncReadCommand::kStarted);
        m_Queue.push_back(command);
        if (m_Queue.empty() || m_Queue.back() != command)
        {
            // The queue could not grow.
            SetStatusInternal(command, AsyncReadCommand::kFailed);
            return;
        }
    }
    m_WakeUp.Signal();
}

bool AsyncReadManagerThreaded::StartWaiting(AsyncReadCommand* command)
{
    if (command->GetStatus() != AsyncReadCommand::kStarted)
        return false;
    AutoLock lock(m_Mutex);
    if (command->GetStatus() != AsyncReadCommand::kStarted)
        return false;
    __atomic_store_n(&command->waiting, true, __ATOMIC_RELEASE);
    return true;
}

void AsyncReadManagerThreaded::WaitDone(AsyncReadCommand* command)
{
    // The flag is cleared by the signaller; after waking nothing here touches the manager, which
    // clean-up may destroy as soon as it has failed the last queued command.
    if (StartWaiting(command))
        command->semaphore.WaitForSignal();
}

bool AsyncReadManagerThreaded::WaitDone(AsyncReadCommand* command, double seconds)
{
    return !StartWaiting(command) || command->semaphore.WaitForSignal(seconds);
}

void AsyncReadManagerThreaded::SetStatusInternal(AsyncReadCommand* command, AsyncReadCommand::Status status)
{
    AutoLock lock(m_Mutex);
    // Once the status is stored a caller that is not waiting may destroy the command, so the
    // flag is read first; a waiting caller stays blocked until the signal.
    const bool waiting = __atomic_load_n(&command->waiting, __ATOMIC_ACQUIRE);
    if (waiting)
        __atomic_store_n(&command->waiting, false, __ATOMIC_RELEASE);
    StoreStatus(command, status);
    if (waiting)
        command->semaphore.Signal();
}

void AsyncReadManagerThreaded::ForceClose(AsyncReadCommand::RequestKind kind, const std::string& path)
{
    // On the heap: a thread that does not answer in time may still serve the command later.
    AsyncReadCommand* command = new AsyncReadCommand();
    command->request = kind;
    command->path = path;
    command->semaphore.Create();
    Request(command);
    if (!WaitDone(command, kStopSeconds))
    {
        ErrorString(Format("The read thread did not close %s within %g s; going on without it",
                           path.empty() ? "its files" : path.c_str(), kStopSeconds));
        AutoLock lock(m_Mutex);
        m_Abandoned.push_back(command); // the thread may still serve it
        return;
    }
    command->semaphore.Destroy();
    delete command;
}

void AsyncReadManagerThreaded::ForceCloseFile(const std::string& path)
{
    ForceClose(AsyncReadCommand::kForceCloseFile, path);
}

void AsyncReadManagerThreaded::ForceCloseAllFiles()
{
    ForceClose(AsyncReadCommand::kForceCloseAllFiles, std::string());
}

void* AsyncReadManagerThreaded::StaticThreadEntry(void* userData)
{
    static_cast<AsyncReadManagerThreaded*>(userData)->ThreadEntry();
    return nullptr;
}

AsyncReadCommand::Status AsyncReadManagerThreaded::Serve(AsyncReadCommand& command)
{
    switch (command.request)
    {
    case AsyncReadCommand::kForceCloseAllFiles:
        m_Cache.ForceCloseAll();
        return AsyncReadCommand::kCompleted;
    case AsyncReadCommand::kForceCloseFile:
        m_Cache.ForceClose(command.path);
        return AsyncReadCommand::kCompleted;
    case AsyncReadCommand::kReadFile:
    {
        if (command.size < 0 || command.offset < 0 || (command.size != 0 && command.buffer == nullptr))
            return AsyncReadCommand::kFailed;
        File* file = m_Cache.OpenCached(command.path);
        if (file == nullptr)
            return AsyncReadCommand::kFailed;
        int read = file->Read(command.offset, command.buffer, command.size);
        return read == command.size ? AsyncReadCommand::kCompleted : AsyncReadCommand::kFailed;
    }
    default:
        return AsyncReadCommand::kFailed;
    }
}

void AsyncReadManagerThreaded::ThreadEntry()
{
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(16);
    while (!m_Thread.IsQuitSignaled())
    {
        m_WakeUp.WaitForSignal();
        if (m_Thread.IsQuitSignaled())
            break;
        {
            AutoLock lock(m_Mutex);
            batch.assign(m_Queue.begin(), m_Queue.end());
            if (batch.size() != m_Queue.size())
                continue; // no room to copy into: leave the queue for the next wake-up
            m_Queue.clear();
        }
        for (size_t i = 0; i < batch.size(); ++i)
        {
            AsyncReadCommand* command = batch[i];
            SetStatusInternal(command, Serve(*command));
        }
        batch.clear();
    }
    batch.clear_dealloc();
}

// ---------------------------------------------------------------------------------------------
// Process-wide access

void InitializeAsyncReadManager()
{
    if (AtomicLoad(&s_AsyncReadManager) != nullptr)
        return;
    AsyncReadManagerThreaded* manager = new AsyncReadManagerThreaded();
    if (manager == nullptr)
        return;
    manager->Start();
    AtomicExchange(&s_AsyncReadManager, manager);
}

void CleanupAsyncReadManager()
{
    AsyncReadManagerThreaded* manager = AtomicLoad(&s_AsyncReadManager);
    if (manager == nullptr)
        return;
    // Stopped before it is unpublished: a request that still finds it fails rather than hangs.
    const bool ended = manager->Stop();
    AtomicExchange(&s_AsyncReadManager, (AsyncReadManagerThreaded*)nullptr);
    // A thread left running still uses the manager: it is not freed under it.
    if (ended)
        delete manager;
}

AsyncReadManagerThreaded* GetAsyncReadManager()
{
    return AtomicLoad(&s_AsyncReadManager);
}

void AsyncReadRequest(AsyncReadCommand* command)
{
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    if (manager != nullptr)
        manager->Request(command);
    else
        StoreStatus(command, AsyncReadCommand::kFailed);
}

void AsyncReadWaitDone(AsyncReadCommand* command)
{
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    if (manager != nullptr)
        manager->WaitDone(command);
}

void AsyncReadForceCloseFile(const std::string& path)
{
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    if (manager != nullptr)
        manager->ForceCloseFile(path);
}

void AsyncReadForceCloseAllFiles()
{
    AsyncReadManagerThreaded* manager = GetAsyncReadManager();
    if (manager != nullptr)
        manager->ForceCloseAllFiles();
}
