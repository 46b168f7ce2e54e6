#pragma once

#include "PlatformDependent/Linux/Semaphore/PlatformSemaphore.h"
#include "Runtime/Utilities/Types.h"

#include <string>

// A read request served by the "AsyncReadManager" thread. The caller owns it, creates and
// destroys its semaphore, and must neither reuse nor destroy it while the status is kStarted.
struct AsyncReadCommand
{
    enum Status : int
    {
        kCompleted = 0, // every byte arrived
        kStarted = 1,   // queued or being served
        kFailed = 2,    // the file could not be opened, fewer bytes were read, or the manager stopped
        kNotQueued = 3  // any value but kStarted may stand before the command is queued
    };
    // Any other value completes as kFailed.
    enum RequestKind : int
    {
        kReadFile = 0,
        kForceCloseFile = 1,    // close the cached file of path
        kForceCloseAllFiles = 2 // close every cached file
    };

    std::string path;
    void* buffer;
    SInt32 size;   // bytes to read
    SInt32 offset; // byte position in the file
    Status status; // written under the manager's mutex; read with GetStatus while queued
    RequestKind request;
    bool waiting; // set while a caller blocks on semaphore; the manager's mutex, accessed atomically
    PlatformSemaphore semaphore;

    AsyncReadCommand()
        : buffer(nullptr)
        , size(0)
        , offset(0)
        , status(kNotQueued)
        , request(kReadFile)
        , waiting(false)
    {
    }

    Status GetStatus() const { return __atomic_load_n(&status, __ATOMIC_ACQUIRE); }

  private:
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;
};

class AsyncReadManagerThreaded;

// Engine start-up creates the manager and starts its thread; the persistent manager's clean-up
// stops it. Commands still queued then complete as kFailed and their waiters wake.
void InitializeAsyncReadManager();
void CleanupAsyncReadManager();
// Null before InitializeAsyncReadManager and after CleanupAsyncReadManager.
AsyncReadManagerThreaded* GetAsyncReadManager();

// Queues a command; without a manager it completes as kFailed at once.
void AsyncReadRequest(AsyncReadCommand* command);
// Blocks until the command is no longer kStarted.
void AsyncReadWaitDone(AsyncReadCommand* command);
// Return once the read thread has closed the file(s), so the caller may rewrite or delete them.
void AsyncReadForceCloseFile(const std::string& path);
void AsyncReadForceCloseAllFiles();
