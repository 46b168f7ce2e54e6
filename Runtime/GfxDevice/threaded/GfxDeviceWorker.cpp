/*
 * Runs graphics commands from a stream, one at a time, on the real device. Startup makes that
 * device; with a thread, Run loops over RunCommand until kGfxCmd_Quit, and lists can also be run
 * on the spot through CallImmediate. A command is an id followed by a payload, which its case must
 * consume in full because the next id follows it. Objects are named by client records whose real
 * field a create command fills and later commands look up. Display lists redirect m_ReadQueue,
 * while replies, events, fences and locked statistics carry results to other threads.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "PlatformDependent/Linux/MachTime/MachTime.h"

#include <cstring>
#include <vector>
#include <string>

namespace
{
// The command before the current one, for the message about ids nobody handles.
int s_LastCommand = 0;

// How far ahead of the expected signal an event wait starts polling. Past twice this the
// waiter blocks, so a wait polls for at most 1 ms however late the signal is.
const double kEventPollLeadSeconds = 0.0005;
// Waits that block without polling after a poll that the signal outlasted.
const int kEventPollPauseWaits = 8;

// Ring bytes ahead of the current command that the worker asks the cache for: the client wrote
// them on another processor, and two lines per command cover the commands' usual sizes.
const int kReadAheadBytes = 256;

// The factor 1e-9 turns the clock's count into seconds, so a difference of 2,500,000 becomes
// 0.0025.
double MonotonicSeconds()
{
    return (double)machtime::GetAbsoluteTime() * 1e-9;
}

// Units are 4-aligned: pointers are copied, never aligned to their own width.
template <class T> T Read(ThreadedStreamBuffer& stream)
{
    return stream.ReadValueType<T>(4);
}

// Returns a pointer into the stream itself, so it must be used before the data is released, and
// only 4-byte alignment is promised. The whole array is consumed at once, which leaves the stream
// at whatever follows it.
template <class T> const T* ReadArray(ThreadedStreamBuffer& stream, int count)
{
    return static_cast<const T*>(stream.GetReadDataPointer((UInt32)(sizeof(T) * count), 4));
}

// A handle without a client record, or with a record whose real surface is not valid, stands for
// the back buffer given by the caller. Commands that must keep a missing surface missing use
// RealSurfaceOrNull instead.
RenderSurfaceHandle RealSurface(RenderSurfaceHandle handle, RenderSurfaceHandle backBuffer)
{
    ClientDeviceRenderSurface* record = ToClientSurface(handle);
    if (record == nullptr || !record->real.IsValid())
        return backBuffer;
    return record->real;
}

// A handle without a record gives a default handle and not the back buffer, so resolving, grabbing
// or flagging a missing surface does not silently touch the screen's surface.
RenderSurfaceHandle RealSurfaceOrNull(RenderSurfaceHandle handle)
{
    ClientDeviceRenderSurface* record = ToClientSurface(handle);
    return record != nullptr ? record->real : RenderSurfaceHandle();
}

// The cast is unchecked: buffer must be null or a client record of the type named as the template
// argument. The real pointer is looked up when the command runs, by which time an earlier create
// command in the stream has filled it.
template <class Buffer> decltype(Buffer::real) RealBuffer(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<Buffer*>(buffer)->real : nullptr;
}

VertexDeclaration* RealDeclaration(VertexDeclaration* declaration)
{
    return declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(declaration)->real : nullptr;
}
} // namespace

void GfxDeviceWorkerWaitCallback(bool) {}

// A worker starts outside any list, reading from mainQueue, and holds one queue and one stack slot
// for each list level up to maxListDepth. mainQueue may be null: Startup then starts no thread,
// and commands can still come in through CallImmediate.
GfxDeviceWorker::GfxDeviceWorker(int maxListDepth, ThreadedStreamBuffer* mainQueue)
    : m_StreamedData(kMemDynamicArray)
    , m_RealDevice(nullptr)
    , m_Thread(nullptr)
    , m_ReadQueue(mainQueue)
    , m_MainQueue(mainQueue)
    , m_ListDepth(0)
    , m_MaxListDepth(maxListDepth)
    , m_CPUFenceCount(0)
    , m_LastPresentID(0)
    , m_OwnsDevice(true)
    , m_QuitRequested(false)
    , m_DynamicBatchActive(false)
    , m_PropertyDescs(kMemGfxThread)
    , m_PropertyValues(kMemGfxThread)
    , m_GeometryJobs(kMemGfxThread)
    , m_BillboardShapes(kMemGfxThread)
    , m_BillboardWords(kMemGfxThread)
{
    for (int i = 0; i < kEventTypeCount; ++i)
    {
        m_EventSemaphores[i].Create();
        m_EventWaitSeconds[i] = 0.0;
        m_EventPollPause[i] = 0;
    }
    m_LockstepSemaphore.Create();
    m_ReplySemaphore.Create();
    m_LastFrameStats.ResetFrame();
    m_ListQueues = new ThreadedStreamBuffer[maxListDepth];
    m_ListStack = static_cast<ThreadedDisplayList**>(
        ORVEX_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList*) * maxListDepth, 16));
    // The allocated slots hold no defined values, and the destructor releases each one that is not
    // null, so they have to be cleared here.
    for (int i = 0; i < maxListDepth; ++i)
        m_ListStack[i] = nullptr;
}

// Also true when there is no thread, so a caller needs no separate case for unthreaded running.
// With a thread it tells whether the thread ended within the given time.
bool GfxDeviceWorker::WaitForThreadExit(double seconds)
{
    return m_Thread == nullptr || m_Thread->WaitForExit(true, seconds);
}

// The order matters: first the thread must be gone, then this thread takes the device over and
// destroys it, and only then are the lists and semaphores freed, which running commands could
// still use.
GfxDeviceWorker::~GfxDeviceWorker()
{
    if (m_Thread != nullptr)
    {
        // The client has sent the quit command and waited for the thread: at once.
        m_Thread->WaitForExit(true);
        ORVEX_DELETE(m_Thread, kMemGfxThread);
        // The thread gave its ownership up when it ran kGfxCmd_Quit, so the destroying thread can
        // take the device for the calls that its destruction makes.
        m_RealDevice->AcquireThreadOwnership();
        m_OwnsDevice = true;
    }
    if (m_RealDevice != nullptr)
    {
        // Without a thread the device may have been handed away by kGfxCmd_ReleaseThreadOwnership
        // or kGfxCmd_Quit, and m_OwnsDevice records that. It is taken back just in that case.
        if (m_Thread == nullptr && !m_OwnsDevice)
            m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        // If the device is the registered one, the global destroy function has to do it; a device
        // that is not registered is deleted directly.
        if (GetUncheckedRealGfxDevice() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            ORVEX_DELETE(m_RealDevice, kMemGfxDevice);
        m_RealDevice = nullptr;
        ::SetRealGfxDevice(nullptr);
    }
    // A slot that is still filled belongs to a list that began and did not reach its end command.
    // Its reference would have been dropped by EndList, so it is dropped here.
    for (int i = 0; i < m_MaxListDepth; ++i)
        if (m_ListStack[i] != nullptr)
            m_ListStack[i]->Release();
    delete[] m_ListQueues;
    ORVEX_FREE(kMemGfxThread, m_ListStack);
    for (int i = 0; i < kEventTypeCount; ++i)
        m_EventSemaphores[i].Destroy();
    m_LockstepSemaphore.Destroy();
    m_ReplySemaphore.Destroy();
}

// False means that no device could be made, and the worker is then left without one. On success
// without a thread the calling thread keeps working with the device, and the caller has to report
// the creation through OnDeviceCreated, as CreateClientGfxDevice does. With a thread,
// RunGfxDeviceWorker reports it.
bool GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool threaded, bool forceRef)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, forceRef);
    if (device == nullptr)
        return false;
    // The static_cast below does not check the type, so only a renderer with a threadable device
    // may come here.
    Assert(device->IsThreadable());
    m_RealDevice = static_cast<GfxThreadableDevice*>(device);
    ::SetRealGfxDevice(m_RealDevice);
    if (!threaded || m_MainQueue == nullptr)
        return true;

    m_Thread = ORVEX_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName("OrvexGfxDeviceWorker");
    // Ownership must be given up before the thread runs, because the first thing
    // RunGfxDeviceWorker does is to acquire it. m_OwnsDevice stays true since it describes the
    // worker, whichever thread runs it.
    m_RealDevice->ReleaseThreadOwnership();
    m_OwnsDevice = true;
    m_Thread->Run(RunGfxDeviceWorker, this, 0, GetDeviceWorkerProcessor());
    m_Thread->SetPriority((ThreadPriority)GetDeviceWorkerPriority());
    return true;
}

// Thread entry. Ownership of the device, and of the global real device, is taken before the first
// call on the device, because both must belong to the thread that makes the calls. It returns
// after kGfxCmd_Quit.
void* GfxDeviceWorker::RunGfxDeviceWorker(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    worker->m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    worker->m_RealDevice->OnDeviceCreated(true);
    worker->Run();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    // m_ReadQueue is looked up again for each command, since a display list call or end may just
    // have switched it. This is how a list runs in the same loop as the main stream.
    while (!m_QuitRequested)
        RunCommand(*m_ReadQueue);
}

// Reports an id that RunCommand has no case for. The payload's length is unknown here, so nothing
// is read from the stream; the previous command is named because a payload read wrongly there
// often shows up as a strange id afterwards.
void GfxDeviceWorker::RunCommandExt(int previousCommand, int command, ThreadedStreamBuffer&)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", command, previousCommand));
}

// Waits for an event with little delay and little polling, by taking the last wait of the same
// type as a forecast. If that took 4 ms, this one sleeps for up to 3.5 ms and then polls for up to
// 1 ms, which covers the time from 3.5 to 4.5 ms. After a last wait of 0.3 ms the sleep would be
// negative, so polling starts at once.
void GfxDeviceWorker::WaitForEvent(EventType type)
{
    PlatformSemaphore& semaphore = m_EventSemaphores[type];
    const double start = MonotonicSeconds();
    // While the pause lasts, the wait just blocks. The counter is kept per event type, so one late
    // event does not stop polling for the others.
    if (m_EventPollPause[type] > 0)
    {
        --m_EventPollPause[type];
        semaphore.WaitForSignal();
    }
    else
    {
        const double sleep = m_EventWaitSeconds[type] - kEventPollLeadSeconds;
        // A signal that comes during the sleep ends it; one given before the wait is taken at once.
        if (!(sleep > 0.0 && semaphore.WaitForSignal(sleep)) &&
            !semaphore.WaitForSignalSpinning(2.0 * kEventPollLeadSeconds))
        {
            // The signal came after the whole poll: on a loaded machine the signal's time
            // scatters and the poll only takes processor time from others, so block for a while.
            m_EventPollPause[type] = kEventPollPauseWaits;
        }
    }
    // Measured on the blocking path too, so the forecast is up to date when polling starts again.
    m_EventWaitSeconds[type] = MonotonicSeconds() - start;
}

// Signals just outside display lists. A lockstep point met while a list is replayed gives no
// signal, so the semaphore does not collect signals from replays.
void GfxDeviceWorker::DoLockstep()
{
    if (m_ListDepth == 0)
        m_LockstepSemaphore.Signal();
}

// Returns once the fence count has reached fence. The count rises only when RunCommand meets
// kGfxCmd_InsertCPUFence, so that command must be on its way and another thread must be running
// it. Example for the wrap: with fence 2 and count 0xFFFFFFFF the difference is 3, so it waits,
// where comparing 2 > 0xFFFFFFFF would not. This holds while the two are less than 2^31 apart.
void GfxDeviceWorker::WaitOnCPUFence(UInt32 fence)
{
    // The signed difference stays right across the counter's wrap.
    while ((SInt32)(fence - GetCPUFenceCount()) > 0)
        Thread::Sleep(0.001);
}

// True only while frame is the latest one presented: after frame 6, asking for frame 5 gives
// false. The acquire load pairs with the release store in kGfxCmd_PresentFrame.
bool GfxDeviceWorker::DidPresentFrame(UInt32 frame) const
{
    return frame == __atomic_load_n(&m_LastPresentID, __ATOMIC_ACQUIRE);
}

// Copies the snapshot that kGfxCmd_SynchronizeStats took, not the device's running counters. The
// lock keeps a reader from seeing half of one frame and half of the next.
void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& out)
{
    m_StatsLock.Lock();
    out.CopyAllDrawStats(m_LastFrameStats);
    m_StatsLock.Unlock();
}

// Finds a payload of size bytes in one of three ways: through a pointer in the stream, in place in
// the stream, or gathered from chunks into m_StreamedData. The caller must read it the way it was
// written, must finish with it before releasing the stream or calling this again, and can then
// call ReadBufferDataComplete to free the gathered copy.
const void* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& stream, int size, bool byPointer)
{
    // Here the stream holds just the address. Releasing the stream does not touch the data, but
    // its owner has to keep it alive until the command has used it.
    if (byPointer)
    {
        const void* data = Read<const void*>(stream);
        stream.ReadReleaseData();
        return data;
    }
    // Inside a list the data is read in place whatever its size, because a list's commands lie in
    // memory as one finished block. From the main stream only sizes up to the limit can be
    // contiguous.
    if ((UInt32)size <= stream.GetMaxNonStreamSize() || m_ListDepth > 0)
    {
        // The command's header is given back before the payload is asked for, so callers must have
        // copied the header out by now. They do so by reading it into a local value.
        stream.ReadReleaseData();
        return stream.GetReadDataPointer((UInt32)size, 4);
    }
    // Larger data passes through the ring in pieces, so it needs a buffer of its own to become
    // contiguous. The chunk size has to be the one used for writing.
    m_StreamedData.resize_uninitialized((size_t)size);
    stream.ReadStreamingData(m_StreamedData.data(), (UInt32)size, 4, kGfxStreamChunkSize);
    return m_StreamedData.data();
}

// Frees the memory and does not merely empty the array, so one big upload does not keep its
// buffer. Pointers from ReadBufferData into that buffer are invalid afterwards; when the data was
// read in place, there is nothing to free.
void GfxDeviceWorker::ReadBufferDataComplete()
{
    m_StreamedData.clear_dealloc();
}

// Makes the list's commands the next to be read; it runs none of them. The caller must have
// checked that m_ListDepth is below m_MaxListDepth, and must hand over one reference, which
// EndList drops. From depth 0 the list takes slot 0 and the depth becomes 1.
void GfxDeviceWorker::BeginList(ThreadedDisplayList* list)
{
    m_ListStack[m_ListDepth] = list;
    m_ListQueues[m_ListDepth].CreateReadOnly(list->GetCommandData(), list->GetCommandSize());
    m_ReadQueue = &m_ListQueues[m_ListDepth];
    ++m_ListDepth;
}

// Returns to the queue that made the call: from depth 2 that is the queue in slot 0, from depth 1
// the main queue. That queue kept its read position, so it goes on right behind the call.
void GfxDeviceWorker::EndList()
{
    Assert(m_ListDepth > 0);
    --m_ListDepth;
    ThreadedDisplayList* list = m_ListStack[m_ListDepth];
    m_ListStack[m_ListDepth] = nullptr;
    m_ReadQueue = m_ListDepth > 0 ? &m_ListQueues[m_ListDepth - 1] : m_MainQueue;
    // Last, because this may free the list together with the commands that were being read until
    // now.
    list->Release();
}

// Runs a list to its end before returning, unlike kGfxCmd_DisplayListCall, which leaves the work
// to the loop that reads commands. It can be called while another list is running, and it goes
// back to that list's queue.
void GfxDeviceWorker::CallImmediate(ThreadedDisplayList* list)
{
    // Tested before anything is changed, since BeginList writes to the slot at m_ListDepth without
    // a check.
    if (m_ListDepth >= m_MaxListDepth)
    {
        ErrorString(Format("Display lists nest deeper than %d levels; the call is skipped", m_MaxListDepth));
        return;
    }
    // EndList drops one reference at the end. This one is for it, so the caller keeps its own.
    list->AddRef();
    const int depth = m_ListDepth;
    BeginList(list);
    // Lists called from this list raise the depth further, and the loop runs them as well. Started
    // at depth 1, it goes on through depths 2 and 3 until the depth is back at 1. The list has to
    // finish with kGfxCmd_DisplayListEnd, or the loop would read past its commands.
    while (m_ListDepth > depth)
        RunCommand(*m_ReadQueue);
}

// Takes one command from the stream and runs it. The cases must read the fields in the order and
// with the sizes in which they were written, whether or not they use them. Payload structs are
// copied by value, arrays may be used in place, and in-place data must be used before
// ReadReleaseData. Cases that call Signal answer a waiting sender, so their results must be
// complete by then.
void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    const char* at = static_cast<const char*>(stream.GetReadDataPointer(4, 4));
    // A hint only: it never faults, also past the buffer's end or the written data.
    __builtin_prefetch(at + kReadAheadBytes);
    // The second line: the two hints cover the 64-byte lines at 256 and 320 bytes ahead.
    __builtin_prefetch(at + kReadAheadBytes + 64);
    UInt32 id;
    memcpy(&id, at, sizeof(id));
    const int command = (int)id;
    GfxThreadableDevice& device = Device();
    switch (command)
    {
    case kGfxCmd_InvalidState:
        device.InvalidateState();
        break;
    case kGfxCmd_SetMaxBufferedFrames:
        device.SetMaxBufferedFrames(Read<SInt32>(stream));
        break;
    case kGfxCmd_Clear:
    {
        // Copied into a local value, as in the other cases, so that the fields outlive the release
        // below.
        const GfxCmdClear clear = Read<GfxCmdClear>(stream);
        device.Clear(clear.flags, ColorRGBAf(clear.color[0], clear.color[1], clear.color[2], clear.color[3]),
                     clear.depth, (unsigned)clear.stencil);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetUserBackfaceMode:
        device.SetUserBackfaceMode(Read<UInt32>(stream) != 0);
        break;
    case kGfxCmd_SetForceCullMode:
        device.SetForceCullMode((CullMode)Read<SInt32>(stream));
        break;
    case kGfxCmd_SetInvertProjectionMatrix:
        device.SetInvertProjectionMatrix(Read<UInt32>(stream) != 0);
        break;
    // A create command carries the address of the client's record, not a result to wait for. The
    // client can go on recording commands that name the record, because the stream's order
    // guarantees that real is filled before they run.
    case kGfxCmd_CreateBlendState:
    {
        ClientDeviceBlendState* record = Read<ClientDeviceBlendState*>(stream);
        record->real = device.CreateBlendState(record->description);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        ClientDeviceDepthState* record = Read<ClientDeviceDepthState*>(stream);
        record->real = device.CreateDepthState(record->description);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        ClientDeviceStencilState* record = Read<ClientDeviceStencilState*>(stream);
        record->real = device.CreateStencilState(record->description);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        ClientDeviceRasterState* record = Read<ClientDeviceRasterState*>(stream);
        record->real = device.CreateRasterState(record->description);
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        // A null record is passed on as a null state. The reference value follows the record in
        // the stream and is read in either case.
        const ClientDeviceBlendState* record = Read<const ClientDeviceBlendState*>(stream);
        const float alphaRef = Read<float>(stream);
        device.SetBlendState(record != nullptr ? record->real : nullptr, alphaRef);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        const ClientDeviceDepthState* record = Read<const ClientDeviceDepthState*>(stream);
        device.SetDepthState(record != nullptr ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        const ClientDeviceStencilState* record = Read<const ClientDeviceStencilState*>(stream);
        const int stencilRef = Read<SInt32>(stream);
        device.SetStencilState(record != nullptr ? record->real : nullptr, stencilRef);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        const ClientDeviceRasterState* record = Read<const ClientDeviceRasterState*>(stream);
        device.SetRasterState(record != nullptr ? record->real : nullptr);
        break;
    }
    case kGfxCmd_SetSRGBWrite:
        device.SetSRGBWrite(Read<UInt32>(stream) != 0);
        break;
    case kGfxCmd_SetWorldMatrix:
        device.SetWorldMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetViewMatrix:
        device.SetViewMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetProjectionMatrix:
        device.SetProjectionMatrix(Read<Matrix4x4f>(stream));
        break;
    case kGfxCmd_SetLODFade:
        device.SetLODFade(Read<float>(stream));
        break;
    case kGfxCmd_SetFFLightmapScaleOffset:
        device.SetFFLightmapScaleOffset(Read<Vector4f>(stream));
        break;
    case kGfxCmd_SetBackfaceMode:
        // Only the word's first byte is written.
        device.SetBackfaceMode((Read<UInt32>(stream) & 0xFFu) != 0);
        break;
    case kGfxCmd_SetFFLighting:
    {
        const GfxCmdFFLighting lighting = Read<GfxCmdFFLighting>(stream);
        device.SetFFLighting(lighting.on != 0, lighting.separateSpecular != 0,
                             (ColorMaterialMode)lighting.colorMaterial);
        break;
    }
    case kGfxCmd_SetFFMaterial:
        device.SetFFMaterial(Read<GfxMaterialParams>(stream));
        break;
    case kGfxCmd_SetFFColor:
        device.SetFFColor(Read<ColorRGBAf>(stream));
        break;
    case kGfxCmd_CreateTextureCombiners:
    {
        ClientDeviceTextureCombiners* record = Read<ClientDeviceTextureCombiners*>(stream);
        const GfxCmdTextureCombinersFlags flags = Read<GfxCmdTextureCombinersFlags>(stream);
        // From the record's own bindings: the client has checked the property sheet.
        record->real = device.CreateTextureCombiners(flags.count, record->bindings, nullptr,
                                                     flags.hasVertexColor != 0, flags.usesAddSpecular != 0);
        break;
    }
    // The device's combiners go first, as their handle is stored in the record, and then the
    // record itself is freed. Sending this command gives the record away, so the client may not
    // use it afterwards.
    case kGfxCmd_DeleteTextureCombiners:
    {
        ClientDeviceTextureCombiners* record = Read<ClientDeviceTextureCombiners*>(stream);
        device.DeleteTextureCombiners(record->real);
        FreeTextureCombinersRecord(record);
        break;
    }
    case kGfxCmd_SetTextureCombiners:
    {
        const ClientDeviceTextureCombiners* record = Read<const ClientDeviceTextureCombiners*>(stream);
        // The count is taken from the record, not from the stream, so it must still be what it was
        // when the command was written; the sizes of both arrays below depend on it.
        const UInt32 count = (UInt32)record->count;
        // One 16-aligned block holds all TexEnvData entries and then all Vector4f entries; the
        // colours follow as a separate array. With a count of 2, the vectors start at 2 *
        // sizeof(TexEnvData).
        const UInt8* block = static_cast<const UInt8*>(
            stream.GetReadDataPointer(count * (UInt32)(sizeof(TexEnvData) + sizeof(Vector4f)), 16));
        const ColorRGBAf* colors = ReadArray<ColorRGBAf>(stream, (int)count);
        // Tested after the arrays were read: a record without real combiners skips the device
        // call, but its payload must still leave the stream.
        if (record->real.IsValid())
            device.SetTextureCombinersThreadable(
                record->real, reinterpret_cast<const TexEnvData*>(block),
                reinterpret_cast<const Vector4f*>(block + sizeof(TexEnvData) * count), colors);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetViewport:
        device.SetViewport(Read<RectT<int>>(stream));
        break;
    case kGfxCmd_SetScissorRect:
        device.SetScissorRect(Read<RectT<int>>(stream));
        break;
    case kGfxCmd_DisableScissor:
        device.DisableScissor();
        break;
    case kGfxCmd_SetTexture:
    {
        const GfxCmdSetTexture texture = Read<GfxCmdSetTexture>(stream);
        device.SetTexture((ShaderType)texture.shaderType, texture.unit, texture.samplerUnit, texture.texture,
                          (TextureDimension)texture.dimension, texture.bias);
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const GfxCmdSetTextureParams params = Read<GfxCmdSetTextureParams>(stream);
        device.SetTextureParams(params.texture, (TextureDimension)params.dimension,
                                (TextureFilterMode)params.filter, (TextureWrapMode)params.wrap,
                                params.anisoLevel, params.hasMipMap != 0,
                                (TextureColorSpace)params.colorSpace);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetMaterialProperties:
    {
        typedef MaterialPropertyBlock::Property Property;
        const GfxCmdMaterialPropertyCounts counts = Read<GfxCmdMaterialPropertyCounts>(stream);
        // Each array is copied before the next is read, which may release or reuse its space;
        // the block is then built over the copies.
        const Property* properties = static_cast<const Property*>(
            ReadBufferData(stream, counts.properties * (int)sizeof(Property), false));
        m_PropertyDescs.assign(properties, properties + counts.properties);
        const float* values =
            static_cast<const float*>(ReadBufferData(stream, counts.values * (int)sizeof(float), false));
        m_PropertyValues.assign(values, values + counts.values);
        // The block gets pointers to the two member arrays, so these may not change until the
        // device call has returned.
        MaterialPropertyBlock block(m_PropertyDescs.data(), m_PropertyDescs.size(), m_PropertyValues.data(),
                                    m_PropertyValues.size());
        device.SetMaterialProperties(block);
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_SetShaders:
    {
        GfxCmdSetShaders c = Read<GfxCmdSetShaders>(stream);
        const unsigned char* values[kShaderTypeCount] = {};
        // Value blocks follow the struct in order of shader type, and just for types with a size
        // above zero. Sizes of 64, 0 and 16 give values[0] the first 64 bytes, leave values[1]
        // null and give values[2] the 16 bytes after them.
        for (int type = 0; type < kShaderTypeCount; ++type)
            if (c.valueSizes[type] > 0)
                values[type] = static_cast<const unsigned char*>(
                    stream.GetReadDataPointer((UInt32)c.valueSizes[type], 4));
        device.SetShadersThreadable(c.programs, c.params, values);
        break;
    }
    case kGfxCmd_DestroySubProgram:
        device.DestroySubProgram(Read<Glintwork::SubProgram*>(stream));
        break;
    case kGfxCmd_SetConstantBufferInfo:
    {
        // Read into a local first, because C++ does not fix the order in which arguments are
        // evaluated. Two reads inside one call could take the fields from the stream in the wrong
        // order, so calls in this switch contain one read at most.
        const int id = Read<SInt32>(stream);
        device.SetConstantBufferInfo(id, Read<SInt32>(stream));
        break;
    }
    case kGfxCmd_EndGeometryJobFrame:
        device.GetGeometryJobTasks().EndGeometryJobFrame(device);
        stream.ReadReleaseData();
        break;
    case kGfxCmd_SyncGeometryJob:
        device.GetGeometryJobTasks().SyncGeometryJob(device, Read<UInt32>(stream));
        break;
    case kGfxCmd_ScheduleGeometryJobs:
    {
        typedef void (*JobFunction)(void*);
        const JobFunction function = Read<JobFunction>(stream);
        const int count = Read<SInt32>(stream);
        const void* instructions =
            stream.GetReadDataPointer((UInt32)(sizeof(GeometryJobInstruction) * count), 4);
        // The instructions name the client's buffer records; the jobs fill the device's buffers.
        // Copied as bytes: the ring is 4-aligned and an instruction holds pointers.
        m_GeometryJobs.resize_uninitialized(count);
        if (count > 0)
            memcpy(m_GeometryJobs.data(), instructions, sizeof(GeometryJobInstruction) * count);
        // The records are replaced in the copy and not in the stream. That matters for a display
        // list, whose commands are read again at the next replay and must still name the client's
        // records.
        for (GeometryJobInstruction& instruction : m_GeometryJobs)
            instruction.vertexBuffer = RealBuffer<ThreadedVertexBuffer>(instruction.vertexBuffer);
        device.GetGeometryJobTasks().ScheduleGeometryJobs(device, function, m_GeometryJobs.data(),
                                                          (unsigned)count, true);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        const GfxCmdBeginDynamicBatching c = Read<GfxCmdBeginDynamicBatching>(stream);
        // Whether the device accepted the batch is known only here. The flag makes the batch
        // commands that follow consume their payload but draw nothing when it did not.
        m_DynamicBatchActive = device.BeginDynamicBatching(c.channels, c.availableChannels, c.stride,
                                                           RealDeclaration(c.declaration), c.maxVertices,
                                                           c.maxIndices, (GfxPrimitiveType)c.topology);
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        GfxCmdDynamicBatchMesh c; // copied out of the 4-aligned ring
        memcpy(&c, stream.GetReadDataPointer(sizeof(GfxCmdDynamicBatchMesh), 4), sizeof(c));
        // The client could not know whether the batch got a chunk.
        if (m_DynamicBatchActive)
        {
            // The fields are copied by their bytes into properly typed locals. The indices come as
            // an address, so the memory behind it must stay valid until this command has run.
            Matrix4x4f matrix;
            memcpy(matrix.GetPtr(), c.matrix, sizeof(c.matrix));
            VertexBufferData vertices;
            memcpy(&vertices, &c.vertices, sizeof(vertices));
            const UInt16* indices;
            memcpy(&indices, &c.indices, sizeof(indices));
            device.DynamicBatchMesh(matrix, vertices, c.firstVertex, c.vertexCount, indices, c.indexCount,
                                    (GfxTransformVerticesFlags)c.flags);
        }
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynamicBatchBillboards:
    {
        // Copied out: the pointers lie 4-aligned in the stream, and reading the words may
        // release or reuse the pointers' space.
        const int count = Read<SInt32>(stream);
        // The stream holds addresses of the shapes, not the shapes themselves, so the sender has
        // to keep them alive until the batch command has run.
        const void* shapes = ReadBufferData(stream, count * (int)sizeof(const Billboard*), false);
        m_BillboardShapes.resize_uninitialized((size_t)count);
        if (count > 0)
            memcpy(m_BillboardShapes.data(), shapes, (size_t)count * sizeof(const Billboard*));
        const int wordCount = Read<SInt32>(stream);
        const float* words =
            static_cast<const float*>(ReadBufferData(stream, wordCount * (int)sizeof(float), false));
        m_BillboardWords.assign(words, words + wordCount);
        if (m_DynamicBatchActive)
            device.DynamicBatchBillboards(m_BillboardShapes.data(), count, m_BillboardWords.data(),
                                          wordCount);
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_DynamicBatchSprite:
    {
        // Copied out: the ring's units are 4-aligned and the command holds pointers.
        GfxCmdDynamicBatchSprite c;
        memcpy(&c, stream.GetReadDataPointer(sizeof(GfxCmdDynamicBatchSprite), 4), sizeof(c));
        if (m_DynamicBatchActive)
        {
            Matrix4x4f matrix;
            memcpy(matrix.GetPtr(), c.matrix, sizeof(c.matrix));
            const SpriteVertex* vertices;
            memcpy(&vertices, &c.vertices, sizeof(vertices));
            const UInt16* indices;
            memcpy(&indices, &c.indices, sizeof(indices));
            const ColorRGBA32 color(c.color[0], c.color[1], c.color[2], c.color[3]);
            device.DynamicBatchSprite(&matrix, vertices, c.vertexCount, indices, c.indexCount, color);
        }
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_EndDynamicBatching:
    {
        const TransformType type = (TransformType)Read<SInt32>(stream);
        if (m_DynamicBatchActive)
            device.EndDynamicBatching(type);
        // Cleared for a refused batch too, so that batch commands without a new begin are ignored.
        m_DynamicBatchActive = false;
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_CreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = Read<ThreadedGPUSkinPoseBuffer*>(stream);
        record->real = device.CreateGPUSkinPoseBuffer();
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    {
        // The record is owned by this command. The device's buffer can be missing, in which case
        // just the record is deleted; real has to be read before that.
        ThreadedGPUSkinPoseBuffer* record = Read<ThreadedGPUSkinPoseBuffer*>(stream);
        if (record->real != nullptr)
            device.DeleteGPUSkinPoseBuffer(record->real);
        ORVEX_DELETE(record, kMemGfxThread);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* record = Read<ThreadedGPUSkinPoseBuffer*>(stream);
        const int bones = Read<SInt32>(stream);
        // The matrices are taken from the stream even when the record has no real buffer, since
        // the next command starts behind them.
        const void* poses = ReadBufferData(stream, bones * (int)sizeof(Matrix4x4f), false);
        if (record->real != nullptr)
            device.UpdateSkinPoseBuffer(record->real, static_cast<const Matrix4x4f*>(poses), bones);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SkinOnGPU:
    {
        GfxCmdSkinOnGPU c = Read<GfxCmdSkinOnGPU>(stream);
        // The vertex source, the source buffer, the poses and the destination all arrive as client
        // records. Each is exchanged for the device's own object, with null staying null.
        c.source.buffer = RealBuffer<ThreadedVertexBuffer>(c.source.buffer);
        GPUSkinPoseBuffer* poses =
            c.poses != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(c.poses)->real : nullptr;
        device.SkinOnGPU(c.source, RealBuffer<ThreadedVertexBuffer>(c.sourceBuffer), poses,
                         RealBuffer<ThreadedVertexBuffer>(c.destination), c.vertexCount, c.bonesPerVertex,
                         c.channelMask, c.lastThisFrame != 0);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_ReleaseSharedMeshData:
        device.ReleaseSharedMeshData(Read<SharedMeshData*>(stream));
        break;
    case kGfxCmd_ReleaseSharedTextureData:
        device.ReleaseSharedTextureData(Read<SharedTextureData*>(stream));
        break;
    case kGfxCmd_DisableLights:
        device.DisableLights(Read<SInt32>(stream));
        break;
    case kGfxCmd_SetLight:
    {
        const int light = Read<SInt32>(stream);
        device.SetLight(light, Read<GfxVertexLight>(stream));
        break;
    }
    case kGfxCmd_SetAmbient:
        device.SetAmbient(Read<ColorRGBAf>(stream));
        break;
    case kGfxCmd_EnableFFFog:
        device.EnableFFFog(Read<GfxFogParams>(stream));
        break;
    case kGfxCmd_DisableFFFog:
        device.DisableFFFog();
        break;
    case kGfxCmd_AddStaticBatchStats:
    {
        const UInt32 triangles = Read<UInt32>(stream);
        const UInt32 vertices = Read<UInt32>(stream);
        device.AddStaticBatchStats(triangles, vertices, Read<UInt32>(stream));
        break;
    }
    case kGfxCmd_AddBatchingStats:
    {
        const int triangles = Read<SInt32>(stream);
        const int vertices = Read<SInt32>(stream);
        device.AddBatchingStats(triangles, vertices, Read<SInt32>(stream));
        break;
    }
    case kGfxCmd_AddSetPassStat:
        device.AddSetPassStat();
        break;
    case kGfxCmd_CreateRenderColorSurface:
    {
        // The client already holds a handle to this record. Filling real here is what lets later
        // commands turn that handle into the device's surface.
        ClientDeviceRenderSurface* record = Read<ClientDeviceRenderSurface*>(stream);
        const GfxCmdCreateColorSurface c = Read<GfxCmdCreateColorSurface>(stream);
        record->real = device.CreateRenderColorSurface(c.texture, c.width, c.height, c.samples, c.depth,
                                                       (TextureDimension)c.dimension,
                                                       (RenderTextureFormat)c.format, c.createFlags);
        break;
    }
    case kGfxCmd_CreateRenderDepthSurface:
    {
        ClientDeviceRenderSurface* record = Read<ClientDeviceRenderSurface*>(stream);
        const GfxCmdCreateDepthSurface c = Read<GfxCmdCreateDepthSurface>(stream);
        record->real = device.CreateRenderDepthSurface(c.texture, c.width, c.height, c.samples,
                                                       (TextureDimension)c.dimension,
                                                       (DepthBufferFormat)c.format, c.createFlags);
        break;
    }
    case kGfxCmd_DestroyRenderSurface:
    {
        ClientDeviceRenderSurface* record = Read<ClientDeviceRenderSurface*>(stream);
        device.DestroyRenderSurface(record->real);
        // The label must be the one the record was allocated with: surface records belong to
        // kMemGfxDevice, while buffer records elsewhere in this switch are freed with
        // kMemGfxThread.
        ORVEX_DELETE(record, kMemGfxDevice);
        break;
    }
    case kGfxCmd_DiscardContents:
    {
        ClientDeviceRenderSurface* record = Read<ClientDeviceRenderSurface*>(stream);
        device.DiscardContents(record->real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    {
        GfxRenderTargetSetup setup = Read<GfxRenderTargetSetup>(stream);
        // Bounded by the array's size as well as by the count in the setup. A colour slot without
        // a real surface becomes the back buffer's colour surface, and a missing depth surface
        // becomes its depth surface.
        for (int i = 0; i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorSurfaces; ++i)
            setup.color[i] = RealSurface(setup.color[i], device.GetBackBufferColorSurface());
        setup.depth = RealSurface(setup.depth, device.GetBackBufferDepthSurface());
        device.SetRenderTargets(setup);
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    {
        const RenderSurfaceHandle source = Read<RenderSurfaceHandle>(stream);
        const RenderSurfaceHandle destination = Read<RenderSurfaceHandle>(stream);
        device.ResolveColorSurface(RealSurfaceOrNull(source), RealSurfaceOrNull(destination));
        break;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const RenderSurfaceHandle color = Read<RenderSurfaceHandle>(stream);
        const RenderSurfaceHandle depth = Read<RenderSurfaceHandle>(stream);
        device.ResolveDepthIntoTexture(RealSurfaceOrNull(color), RealSurfaceOrNull(depth));
        break;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        const GfxCmdSurfaceFlags flags = Read<GfxCmdSurfaceFlags>(stream);
        // The command stores the bare surface value, so it is wrapped into a handle again before
        // the lookup. A missing surface is passed on as a default handle.
        device.SetSurfaceFlags(RealSurfaceOrNull(RenderSurfaceHandle(flags.surface)), flags.flags,
                               flags.keepFlags);
        break;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        const GfxCmdRegisterNativeTexture native = Read<GfxCmdRegisterNativeTexture>(stream);
        device.RegisterNativeTexture(native.texture, native.native);
        break;
    }
    case kGfxCmd_UnregisterNativeTexture:
        device.UnregisterNativeTexture(Read<TextureID>(stream));
        break;
    case kGfxCmd_UploadTexture2D:
    {
        const GfxCmdUploadTexture2D u = Read<GfxCmdUploadTexture2D>(stream);
        // With kGfxUploadByPointer the stream holds the address of the pixels instead of the
        // pixels. The flag decides how many bytes are consumed, so reading has to follow it
        // exactly.
        const void* data = ReadBufferData(stream, u.dataSize, (u.uploadFlags & kGfxUploadByPointer) != 0);
        device.UploadTexture2D(u.texture, (TextureDimension)u.dimension,
                               static_cast<const unsigned char*>(data), u.dataSize, u.width, u.height,
                               (TextureFormat)u.format, u.mipCount, u.uploadFlags,
                               (TextureUsageMode)u.usageMode, (TextureColorSpace)u.colorSpace);
        // Only after the device call, which may be reading the pixels straight from the stream; a
        // gathered copy is freed next.
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const GfxCmdUploadTextureSubData2D u = Read<GfxCmdUploadTextureSubData2D>(stream);
        const void* data = ReadBufferData(stream, u.dataSize, false);
        device.UploadTextureSubData2D(u.texture, static_cast<const unsigned char*>(data), u.dataSize,
                                      u.mipLevel, u.x, u.y, u.width, u.height, (TextureFormat)u.format,
                                      (TextureColorSpace)u.colorSpace);
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const GfxCmdUploadTextureCube u = Read<GfxCmdUploadTextureCube>(stream);
        const void* data = ReadBufferData(stream, u.dataSize, (u.uploadFlags & kGfxUploadByPointer) != 0);
        device.UploadTextureCube(u.texture, static_cast<const unsigned char*>(data), u.dataSize,
                                 u.faceDataSize, u.size, (TextureFormat)u.format, u.mipCount, u.uploadFlags,
                                 (TextureColorSpace)u.colorSpace);
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const GfxCmdUploadTexture3D u = Read<GfxCmdUploadTexture3D>(stream);
        const void* data = ReadBufferData(stream, u.dataSize, (u.uploadFlags & kGfxUploadByPointer) != 0);
        device.UploadTexture3D(u.texture, static_cast<const unsigned char*>(data), u.dataSize, u.width,
                               u.height, u.depth, (TextureFormat)u.format, u.mipCount, u.uploadFlags);
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_CreateGpuProgram:
    {
        // The source, the output and the result slot are the sender's memory, reached by address.
        // They must stay valid until Signal, and may be gone right after it.
        const GfxCmdCreateGpuProgram c = Read<GfxCmdCreateGpuProgram>(stream);
        *c.result = device.CreateGpuProgram(std::string(c.source), *c.output);
        // The program and its output must be visible to the sender before it is woken, as it reads
        // them without a lock.
        AtomicMemoryBarrier();
        Signal();
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DeleteTexture:
        device.DeleteTexture(Read<TextureID>(stream));
        break;
    case kGfxCmd_CreateSparseTexture:
    {
        const GfxCmdCreateSparseTexture c = Read<GfxCmdCreateSparseTexture>(stream);
        // The command was copied out above, so its stream space can be given back before the
        // texture is made. The result slot belongs to the waiting sender and is written before
        // Signal.
        stream.ReadReleaseData();
        *c.result = device.CreateSparseTexture(c.texture, c.width, c.height, (TextureFormat)c.format,
                                               c.mipCount, (TextureColorSpace)c.colorSpace);
        Signal();
        break;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        const GfxCmdUploadSparseTile c = Read<GfxCmdUploadSparseTile>(stream);
        // With a size of zero nothing follows the struct in the stream, and the device gets a null
        // pointer together with that size.
        const void* data = c.dataSize > 0 ? ReadBufferData(stream, c.dataSize, false) : nullptr;
        device.UploadSparseTextureTile(c.texture, c.tileX, c.tileY, c.mip,
                                       static_cast<const unsigned char*>(data), c.dataSize, c.rowPitch);
        stream.ReadReleaseData();
        ReadBufferDataComplete();
        break;
    }
    case kGfxCmd_BeginFrame:
        device.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        device.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        const GfxCmdPresentFrame present = Read<GfxCmdPresentFrame>(stream);
        // Only the lowest bit carries the flag. When it is set, the channel assignments lie in the
        // stream behind the struct and have to be read; when it is clear, the next command starts
        // there.
        if (present.hasChannelAssigns & 1)
        {
            const ChannelAssigns channels = Read<ChannelAssigns>(stream);
            device.PresentFrame(&channels);
        }
        else
            device.PresentFrame();
        if (present.signalWhenDone & 1)
            SignalEvent(kEventPresentDone);
        // Publishes the id once the presentation call is done. A thread that sees this id through
        // DidPresentFrame also sees what the worker wrote before it.
        AtomicMemoryBarrier();
        __atomic_store_n(&m_LastPresentID, (UInt32)present.presentIndex, __ATOMIC_RELEASE);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_HandleInvalidState:
    {
        // Payload: the caller's result slot, written before the reply.
        bool* result = Read<bool*>(stream);
        stream.ReadReleaseData();
        const bool valid = device.HandleInvalidState();
        // Filled before Signal, because the slot belongs to the waiting caller and may vanish once
        // it goes on. A null slot means that the caller wants just the wait.
        if (result != nullptr)
            *result = valid;
        AtomicMemoryBarrier();
        Signal();
        break;
    }
    case kGfxCmd_FinishRendering:
        // The reply comes after the device has finished, so a sender that waits for it knows that
        // this call and the commands ahead of it in the stream were carried out.
        device.FinishRendering();
        stream.ReadReleaseData();
        Signal();
        break;
    case kGfxCmd_InsertCPUFence:
        stream.ReadReleaseData();
        // The new count tells waiters in WaitOnCPUFence that the commands ahead of this one have
        // been run. The release order makes their effects on memory visible to a thread that
        // acquires the count.
        __atomic_add_fetch(&m_CPUFenceCount, 1u, __ATOMIC_RELEASE);
        break;
    case kGfxCmd_ImmediateVertex:
    {
        const Vector3f v = Read<Vector3f>(stream);
        device.ImmediateVertex(v.x, v.y, v.z);
        break;
    }
    case kGfxCmd_ImmediateNormal:
    {
        const Vector3f v = Read<Vector3f>(stream);
        device.ImmediateNormal(v.x, v.y, v.z);
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        const ColorRGBAf c = Read<ColorRGBAf>(stream);
        device.ImmediateColor(c.r, c.g, c.b, c.a);
        break;
    }
    case kGfxCmd_ImmediateTexCoordAll:
    {
        const Vector3f v = Read<Vector3f>(stream);
        device.ImmediateTexCoordAll(v.x, v.y, v.z);
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const int unit = Read<SInt32>(stream);
        const Vector3f v = Read<Vector3f>(stream);
        device.ImmediateTexCoord(unit, v.x, v.y, v.z);
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        const GfxCmdImmediateBegin begin = Read<GfxCmdImmediateBegin>(stream);
        // The assignments are in the stream only when the flag is set, as for
        // kGfxCmd_PresentFrame; without them the device gets null.
        if (begin.hasChannelAssigns != 0)
        {
            const ChannelAssigns channels = Read<ChannelAssigns>(stream);
            device.ImmediateBegin((GfxPrimitiveType)begin.type, &channels);
        }
        else
            device.ImmediateBegin((GfxPrimitiveType)begin.type, nullptr);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        device.ImmediateEnd();
        stream.ReadReleaseData();
        break;
    case kGfxCmd_CaptureScreenshot:
    {
        // The pixels go straight into the sender's memory, and the success flag into its result
        // slot. Both must stay valid until Signal.
        const GfxCmdCaptureScreenshot c = Read<GfxCmdCaptureScreenshot>(stream);
        *c.result = device.CaptureScreenshot(c.x, c.y, c.width, c.height, c.pixels);
        stream.ReadReleaseData();
        Signal();
        break;
    }
    case kGfxCmd_ReadbackImage:
    {
        // The image, like the result, is the waiting sender's object. It is written from this
        // thread, so the sender may not touch it before the reply.
        const GfxCmdReadbackImage r = Read<GfxCmdReadbackImage>(stream);
        *r.result = device.ReadbackImage(*r.image, r.left, r.bottom, r.width, r.height, r.destX, r.destY);
        stream.ReadReleaseData();
        Signal();
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GfxCmdGrab g = Read<GfxCmdGrab>(stream);
        device.GrabIntoRenderTexture(RealSurfaceOrNull(RenderSurfaceHandle(g.color)),
                                     RealSurfaceOrNull(RenderSurfaceHandle(g.depth)), g.x, g.y, g.width,
                                     g.height);
        break;
    }
    case kGfxCmd_SetActiveContext:
        // Answered after the switch, so the sender can rely on the new context being active when
        // it goes on.
        device.SetActiveContext(Read<void*>(stream));
        stream.ReadReleaseData();
        Signal();
        break;
    case kGfxCmd_ResetFrameStats:
        device.ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
        // Starts the frame's time and sets the queue's waiting time back, so that both count from
        // the same point. The main queue may be null, and then there is no waiting to count.
        device.GetFrameStats().BeginFrameStats();
        if (m_MainQueue != nullptr)
            m_MainQueue->ResetReaderWaitTime();
        break;
    case kGfxCmd_EndFrameStats:
        // Time spent waiting for commands is taken off, so the result is the time spent on
        // rendering. A frame of 16 ms in which the worker waited 6 ms counts as 10 ms.
        device.GetFrameStats().EndRenderFrameStats();
        if (m_MainQueue != nullptr)
            device.GetFrameStats().SubtractRenderFrameTime(m_MainQueue->GetReaderWaitTime());
        break;
    case kGfxCmd_SaveDrawStats:
        device.SaveDrawStats();
        break;
    case kGfxCmd_RestoreDrawStats:
        device.RestoreDrawStats();
        break;
    case kGfxCmd_SynchronizeStats:
        // Copies the counters under the lock that GetLastFrameStats takes. Other threads read this
        // copy and so do not touch the counters that running commands change.
        m_StatsLock.Lock();
        m_LastFrameStats.CopyAllDrawStats(device.GetFrameStats());
        m_StatsLock.Unlock();
        break;
    case kGfxCmd_SetGlobalDepthBias:
    {
        const float bias = Read<float>(stream);
        device.SetGlobalDepthBias(bias, Read<float>(stream));
        break;
    }
    case kGfxCmd_SetWireframe:
        device.SetWireframe(Read<UInt32>(stream) != 0);
        break;
    case kGfxCmd_Quit:
        // The thread ends: the device goes back to whoever destroys it.
        if (m_OwnsDevice)
            device.ReleaseThreadOwnership();
        // Cleared so that a destructor without a thread knows it has to acquire the device again.
        // The loop in Run ends after this command, and commands behind it in the stream are not
        // run by it.
        m_OwnsDevice = false;
        m_QuitRequested = true;
        stream.ReadReleaseData();
        Signal();
        break;
    case kGfxCmd_CreateIndexBuffer:
    {
        ThreadedIndexBuffer* buffer = Read<ThreadedIndexBuffer*>(stream);
        buffer->real = device.CreateIndexBuffer();
        break;
    }
    case kGfxCmd_CreateVertexBuffer:
    {
        ThreadedVertexBuffer* buffer = Read<ThreadedVertexBuffer*>(stream);
        buffer->real = device.CreateVertexBuffer();
        break;
    }
    case kGfxCmd_UpdateIndexBuffer:
    case kGfxCmd_UpdateVertexBuffer:
    {
        const GfxCmdUpdateBuffer u = Read<GfxCmdUpdateBuffer>(stream);
        // Without data, nothing but the struct was written, and the device gets null with the size
        // still set. Otherwise the pointer flag selects an address or the bytes themselves, as for
        // textures.
        const void* data = u.hasData != 0
                               ? ReadBufferData(stream, (int)u.size, (u.flags & kGfxUploadByPointer) != 0)
                               : nullptr;
        if (command == kGfxCmd_UpdateIndexBuffer)
            device.UpdateIndexBuffer(RealBuffer<ThreadedIndexBuffer>(u.buffer), (GfxBufferMode)u.mode,
                                     (GfxBufferLabel)u.label, u.size, data, u.flags);
        else
            device.UpdateVertexBuffer(RealBuffer<ThreadedVertexBuffer>(u.buffer), (GfxBufferMode)u.mode,
                                      (GfxBufferLabel)u.label, u.size, data, u.flags);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_EndWriteIndices:
    case kGfxCmd_EndWriteVertices:
    {
        const bool indices = command == kGfxCmd_EndWriteIndices;
        const GfxCmdWriteBuffer w = Read<GfxCmdWriteBuffer>(stream);
        // Read before the range test, so that a refused write leaves the stream at the next
        // command.
        const void* data = ReadBufferData(stream, (int)w.size, false);
        GfxBuffer* real = indices ? (GfxBuffer*)RealBuffer<ThreadedIndexBuffer>(w.buffer)
                                  : (GfxBuffer*)RealBuffer<ThreadedVertexBuffer>(w.buffer);
        // A missing real buffer counts as size 0, which refuses any write of at least one byte.
        const UInt32 bufferSize = real != nullptr ? real->GetBufferSize() : 0;
        // Written as differences: offset + size could wrap.
        if (w.offset > bufferSize || w.size > bufferSize - w.offset)
        {
            // Both cases are caught: in a buffer of 100 bytes, offset 90 with size 20 fails
            // because 20 > 10. Offset 4294967290 with size 10 would wrap to a harmless-looking 4
            // as a sum, but fails the first test.
            ErrorString(indices ? "Illegal offset/size in BeginWriteIndices()"
                                : "Illegal offset/size in BeginWriteVertices()");
            stream.ReadReleaseData();
            break;
        }
        void* destination =
            indices ? device.BeginWriteIndices(static_cast<IndexBuffer*>(real), w.offset, w.size)
                    : device.BeginWriteVertices(static_cast<VertexBuffer*>(real), w.offset, w.size);
        // The device may refuse to map the range. Then there is nothing to copy into, and the end
        // call is left out too, since it belongs to a successful begin.
        if (destination != nullptr)
        {
            memcpy(destination, data, w.size);
            if (indices)
                device.EndWriteIndices(static_cast<IndexBuffer*>(real), w.size);
            else
                device.EndWriteVertices(static_cast<VertexBuffer*>(real), w.size);
        }
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DeleteIndexBuffer:
    {
        ThreadedIndexBuffer* buffer = Read<ThreadedIndexBuffer*>(stream);
        // A record whose real buffer was not made is still deleted. The record must go last
        // because it holds the pointer to the device's buffer.
        if (buffer->real != nullptr)
            device.DeleteIndexBuffer(buffer->real);
        ORVEX_DELETE(buffer, kMemGfxThread);
        break;
    }
    case kGfxCmd_DeleteVertexBuffer:
    {
        ThreadedVertexBuffer* buffer = Read<ThreadedVertexBuffer*>(stream);
        if (buffer->real != nullptr)
            device.DeleteVertexBuffer(buffer->real);
        ORVEX_DELETE(buffer, kMemGfxThread);
        break;
    }
    case kGfxCmd_GetVertexDeclaration:
    {
        // The declaration record is followed by the channel layout it stands for. Draws refer to
        // the record, and RealDeclaration finds the device's object through it.
        ThreadedVertexDeclaration* declaration = Read<ThreadedVertexDeclaration*>(stream);
        declaration->real = device.GetVertexDeclaration(Read<VertexChannelsInfo>(stream));
        break;
    }
    case kGfxCmd_DrawBuffers:
    {
        const GfxCmdDrawBuffers d = Read<GfxCmdDrawBuffers>(stream);
        // 4-aligned in the ring while a source holds a pointer: each is copied out, not read in place.
        const char* streams = static_cast<const char*>(
            stream.GetReadDataPointer((UInt32)(sizeof(VertexStreamSource) * d.streamCount), 4));
        // Used in place, so the ranges must stay in the stream until DrawBuffers has returned; the
        // release comes after it.
        const DrawBuffersRange* ranges = ReadArray<DrawBuffersRange>(stream, d.rangeCount);
        enum
        {
            kMaxStreams = 16
        };
        VertexStreamSource real[kMaxStreams];
        // The stream was moved past every source above, but no more than 16 are handed on. With 20
        // sources, 20 are consumed and the first 16 are used.
        const int count = d.streamCount < kMaxStreams ? d.streamCount : kMaxStreams;
        for (int i = 0; i < count; ++i)
        {
            memcpy(&real[i], streams + i * sizeof(VertexStreamSource), sizeof(VertexStreamSource));
            // Changed in the local copy: in a display list the recorded source has to keep naming
            // the client's record for the next replay.
            real[i].buffer = RealBuffer<ThreadedVertexBuffer>(real[i].buffer);
        }
        device.DrawBuffers(RealBuffer<ThreadedIndexBuffer>(d.indexBuffer), real, count, ranges, d.rangeCount,
                           RealDeclaration(d.declaration), d.channels);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DynamicVBOChunk:
    {
        const GfxCmdDynamicVBOChunk c = Read<GfxCmdDynamicVBOChunk>(stream);
        void* vertices = nullptr;
        void* indices = nullptr;
        DynamicVBO& vbo = device.GetDynamicVBO();
        const bool ok =
            vbo.GetChunk((unsigned)c.vertexStride, (unsigned)c.vertexCount, (unsigned)c.indexCount,
                         (GfxPrimitiveType)c.primitive, &vertices, &indices);
        // Called whether or not a chunk was obtained, since the vertex bytes lie in the stream
        // ahead of the next command. Given a chunk, they go directly into its memory without a
        // copy in between: 4 vertices with a stride of 24 make 96 bytes.
        stream.ReadStreamingData(ok ? vertices : nullptr, (UInt32)(c.vertexCount * c.vertexStride), 4,
                                 kGfxStreamChunkSize);
        // Indices take 2 bytes each, so 6 of them are 12 bytes. A chunk without indices has no
        // second part in the stream, and the read must be left out.
        if (c.indexCount > 0)
            stream.ReadStreamingData(ok ? indices : nullptr, (UInt32)c.indexCount * 2u, 4,
                                     kGfxStreamChunkSize);
        if (ok)
            vbo.ReleaseChunk((unsigned)c.vertexCount, (unsigned)c.indexCount);
        break;
    }
    case kGfxCmd_DynamicVBODraw:
    {
        const GfxCmdDynamicVBODraw d = Read<GfxCmdDynamicVBODraw>(stream);
        // Uses the device's shared dynamic buffer, so it has to follow the kGfxCmd_DynamicVBOChunk
        // command that filled the chunk.
        device.GetDynamicVBO().DrawChunk(d.channels, RealDeclaration(d.declaration));
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_DisplayListCall:
    {
        ThreadedDisplayList* list = Read<ThreadedDisplayList*>(stream);
        // Patch gets the stream that holds the call, not the list's own commands. It must come
        // before BeginList, which makes the list's commands current, and it also runs for a call
        // that is then skipped.
        list->Patch(stream);
        if (m_ListDepth > 0)
            list->AddRef(); // a call recorded inside another list runs at every replay of that list
        if (m_ListDepth >= m_MaxListDepth)
        {
            ErrorString(
                Format("Display lists nest deeper than %d levels; the call is skipped", m_MaxListDepth));
            // Drops the reference that EndList would have dropped, as a skipped list does not get
            // there.
            list->Release();
            break;
        }
        // Only switches the queue. The list's commands run one by one through the same loop that
        // delivered this call, so nested lists do not deepen the call stack here.
        BeginList(list);
        break;
    }
    case kGfxCmd_DisplayListEnd:
        // The stream passed to this call is now a finished list and may have been freed, so
        // nothing may be read from it after this.
        EndList();
        break;
    case kGfxCmd_AcquireThreadOwnership:
        device.AcquireThreadOwnership();
        // The thread that runs this command becomes the owner, both of the device and of the
        // global real device. The sender is told only afterwards, when the takeover is complete.
        SetRealGfxDeviceThreadOwnership();
        m_OwnsDevice = true;
        stream.ReadReleaseData();
        Signal();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        stream.ReadReleaseData();
        // Ownership is given up before the reply, so the waiting sender can acquire the device on
        // its own thread as soon as it wakes. Until the acquire command comes, m_OwnsDevice stays
        // false, and kGfxCmd_Quit then does not release a second time.
        device.ReleaseThreadOwnership();
        m_OwnsDevice = false;
        Signal();
        break;
    case kGfxCmd_InsertCustomMarker:
        device.InsertCustomMarker(Read<SInt32>(stream));
        break;
    case kGfxCmd_SetComputeBufferData:
    {
        const ComputeBufferID buffer = Read<ComputeBufferID>(stream);
        const UInt32 size = Read<UInt32>(stream);
        // This data comes in chunks whatever its size, unlike in ReadBufferData, so the writer
        // must stream it in the same way even when it is small.
        m_StreamedData.resize_uninitialized(size);
        stream.ReadStreamingData(m_StreamedData.data(), size, 4, kGfxStreamChunkSize);
        device.SetComputeBufferData(buffer, m_StreamedData.data(), size);
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const ComputeBufferID buffer = Read<ComputeBufferID>(stream);
        const UInt32 size = Read<UInt32>(stream);
        void* destination = Read<void*>(stream);
        // Writes into the sender's memory, which has to hold size bytes and stay valid until the
        // reply.
        device.GetComputeBufferData(buffer, destination, size);
        stream.ReadReleaseData();
        Signal();
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    {
        const ComputeBufferID source = Read<ComputeBufferID>(stream);
        const ComputeBufferID destination = Read<ComputeBufferID>(stream);
        device.CopyComputeBufferCount(source, destination, Read<UInt32>(stream));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetTexture:
    {
        const int index = Read<SInt32>(stream);
        device.SetRandomWriteTargetTexture(index, Read<TextureID>(stream));
        break;
    }
    case kGfxCmd_SetRandomWriteTargetBuffer:
    {
        const int index = Read<SInt32>(stream);
        device.SetRandomWriteTargetBuffer(index, Read<ComputeBufferID>(stream));
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kGfxCmd_CreateComputeBuffer:
    {
        const ComputeBufferID id = Read<ComputeBufferID>(stream);
        const UInt32 count = Read<UInt32>(stream);
        const UInt32 stride = Read<UInt32>(stream);
        device.CreateComputeBuffer(id, count, stride, Read<UInt32>(stream));
        break;
    }
    case kGfxCmd_DestroyComputeBuffer:
        device.DestroyComputeBuffer(Read<ComputeBufferID>(stream));
        break;
    case kGfxCmd_DrawNullGeometry:
    {
        const GfxPrimitiveType topology = (GfxPrimitiveType)Read<SInt32>(stream);
        const int vertices = Read<SInt32>(stream);
        device.DrawNullGeometry(topology, vertices, Read<SInt32>(stream));
        break;
    }
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        const GfxPrimitiveType topology = (GfxPrimitiveType)Read<SInt32>(stream);
        const ComputeBufferID buffer = Read<ComputeBufferID>(stream);
        device.DrawNullGeometryIndirect(topology, buffer, Read<UInt32>(stream));
        break;
    }
    case kGfxCmd_CreateComputeProgram:
    {
        ClientDeviceComputeProgram* record = Read<ClientDeviceComputeProgram*>(stream);
        const UInt32 size = Read<UInt32>(stream);
        m_StreamedData.resize_uninitialized(size);
        stream.ReadStreamingData(m_StreamedData.data(), size, 4, kGfxStreamChunkSize);
        // The program's bytes are gathered first, as the device takes them in one piece, and the
        // result is stored in the client's record for later dispatches.
        record->real = device.CreateComputeProgram(m_StreamedData.data(), size);
        break;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        ClientDeviceComputeProgram* record = Read<ClientDeviceComputeProgram*>(stream);
        // The record is freed after the device call that needs its handle, and later commands may
        // not name it.
        device.DestroyComputeProgram(record->real);
        ORVEX_DELETE(record, kMemGfxThread);
        break;
    }
    case kGfxCmd_SetComputeProgram:
        device.SetComputeProgram(Read<const ClientDeviceComputeProgram*>(stream)->real);
        break;
    case kGfxCmd_DispatchComputeProgram:
    {
        const ClientDeviceComputeProgram* record = Read<const ClientDeviceComputeProgram*>(stream);
        const UInt32 x = Read<UInt32>(stream);
        const UInt32 y = Read<UInt32>(stream);
        device.DispatchComputeProgram(record->real, x, y, Read<UInt32>(stream));
        break;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const int count = Read<SInt32>(stream);
        // The ring keeps the pointers 4-aligned: copied out before use.
        std::vector<ClientDeviceConstantBuffer*> records((size_t)(count > 0 ? count : 0));
        if (count > 0)
            memcpy(records.data(), stream.GetReadDataPointer((UInt32)(sizeof(ClientDeviceConstantBuffer*) * count), 4),
                   sizeof(ClientDeviceConstantBuffer*) * count);
        const int most = (int)kMaxComputeConstantBuffers;
        // The device takes a bounded number at a time.
        for (int first = 0; first < count; first += most)
        {
            // The last round takes what is left. If the limit were 16, 20 records would be handled
            // as 16 and then 4, which keeps the two local arrays within their size.
            const int n = count - first < most ? count - first : most;
            ConstantBufferHandle real[kMaxComputeConstantBuffers];
            unsigned int sizes[kMaxComputeConstantBuffers];
            for (int i = 0; i < n; ++i)
            {
                // Handles and sizes are copied out of the records up front. Destroying depends on
                // it, because there the records are deleted before the device gets the handles.
                real[i] = records[first + i]->real;
                sizes[i] = records[first + i]->size;
            }
            if (command == kGfxCmd_CreateComputeConstantBuffers)
            {
                device.CreateComputeConstantBuffers((unsigned)n, sizes, real);
                // The device writes the new handles into the local array, so they have to be
                // carried back into the client's records, where updates look them up.
                for (int i = 0; i < n; ++i)
                    records[first + i]->real = real[i];
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    ClientDeviceConstantBuffer* record = records[first + i];
                    ORVEX_DELETE(record, kMemGfxThread);
                }
                device.DestroyComputeConstantBuffers((unsigned)n, real);
            }
        }
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        const int count = Read<SInt32>(stream);
        const UInt32 dirtyMask = Read<UInt32>(stream);
        ConstantBufferHandle real[kMaxComputeConstantBuffers];
        unsigned int sizes[kMaxComputeConstantBuffers];
        unsigned int offsets[kMaxComputeConstantBuffers];
        int bindPoints[kMaxComputeConstantBuffers];
        for (int i = 0; i < count; ++i)
        {
            const GfxCmdConstantBufferUpdate u = Read<GfxCmdConstantBufferUpdate>(stream);
            // Entries beyond the limit are read and dropped. The read above has to happen for each
            // of them, or the size and data that follow would be taken from the wrong place.
            if (i >= (int)kMaxComputeConstantBuffers)
                continue;
            // An entry without a record is kept as a default handle, so the four arrays stay in
            // step and the entry's index still matches its bit position in the mask.
            real[i] = u.buffer != nullptr ? u.buffer->real : ConstantBufferHandle();
            sizes[i] = u.size;
            offsets[i] = u.offset;
            bindPoints[i] = u.bindPoint;
        }
        const UInt32 size = Read<UInt32>(stream);
        m_StreamedData.resize_uninitialized(size);
        stream.ReadStreamingData(m_StreamedData.data(), size, 4, kGfxStreamChunkSize);
        // The number of entries that were stored, which is the smaller of the count and the
        // arrays' size.
        const unsigned used =
            (unsigned)count < kMaxComputeConstantBuffers ? (unsigned)count : kMaxComputeConstantBuffers;
        device.UpdateComputeConstantBuffers(used, real, dirtyMask, size, m_StreamedData.data(), sizes,
                                            offsets, bindPoints);
        break;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        // Four arrays follow one another, each led by its own count. They have to be read in this
        // order, because the place of a count depends on the length of the array before it.
        const int textureCount = Read<SInt32>(stream);
        const GfxCmdComputeTexture* textures = ReadArray<GfxCmdComputeTexture>(stream, textureCount);
        const int samplerCount = Read<SInt32>(stream);
        const UInt32* samplers = ReadArray<UInt32>(stream, samplerCount);
        const int inputCount = Read<SInt32>(stream);
        const GfxCmdComputeInput* inputs = ReadArray<GfxCmdComputeInput>(stream, inputCount);
        const int outputCount = Read<SInt32>(stream);
        const GfxCmdComputeOutput* outputs = ReadArray<GfxCmdComputeOutput>(stream, outputCount);
        // The stream holds one struct per binding while the device wants parallel arrays, so the
        // fields are split up here. Entry i of each array in a group belongs to the same binding.
        dynamic_array<TextureID> textureIDs(kMemTempAlloc), outputTextures(kMemTempAlloc);
        dynamic_array<int> textureBinds(kMemTempAlloc), inputBinds(kMemTempAlloc);
        dynamic_array<ComputeBufferID> inputBuffers(kMemTempAlloc), outputBuffers(kMemTempAlloc);
        dynamic_array<unsigned int> outputBinds(kMemTempAlloc);
        for (int i = 0; i < textureCount; ++i)
        {
            textureIDs.push_back(textures[i].texture);
            textureBinds.push_back(textures[i].bindPoint);
        }
        for (int i = 0; i < inputCount; ++i)
        {
            inputBuffers.push_back(inputs[i].buffer);
            inputBinds.push_back(inputs[i].bindPoint);
        }
        for (int i = 0; i < outputCount; ++i)
        {
            outputBuffers.push_back(outputs[i].buffer);
            outputTextures.push_back(outputs[i].texture);
            outputBinds.push_back(outputs[i].bindPoint);
        }
        device.UpdateComputeResources((unsigned)textureCount, textureIDs.data(), textureBinds.data(),
                                      (unsigned)samplerCount, samplers, (unsigned)inputCount,
                                      inputBuffers.data(), inputBinds.data(), (unsigned)outputCount,
                                      outputBuffers.data(), outputTextures.data(), outputBinds.data());
        // The samplers were passed on directly from the stream, so the release has to wait until
        // the device call is over.
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmd_SetStereoTarget:
        device.SetStereoTarget((StereoscopicEye)Read<SInt32>(stream));
        break;
    case kGfxCmd_SetDisplayTarget:
        device.SetDisplayTarget(Read<UInt32>(stream));
        break;
    default:
        RunCommandExt(s_LastCommand, command, stream);
        break;
    }
    // Set after the command has run, so the default case above still sees the one before it.
    // Commands run by CallImmediate from within a case set it too, and the outer command then
    // overwrites it.
    s_LastCommand = command;
}
