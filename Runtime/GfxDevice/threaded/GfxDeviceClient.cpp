/*
 * Passes the graphics calls of the main thread on to a real device, directly or through a render
 * thread. Without threading each call goes straight to the real device with its own handles. With
 * threading, a call becomes a command word plus payload in the current queue, and handles name
 * client records whose real part is filled in when the device makes the object. While the main
 * thread holds the device, most calls go direct again after those records are unwrapped. A
 * recording swaps the ring for a growable buffer, which becomes a display list. Payload order must
 * match what the reader expects.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/GfxDevice/threaded/ClientDeviceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>

// The handle is evaluated more than once and finally assigned, so it has to be a plain variable.
// The do-while wrapper makes the macro one statement, which keeps it usable in front of a
// semicolon under an if.
#define ORVEX_DELETE_ALIGNED_SURFACE(handle)                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        ClientDeviceRenderSurface* record = ToClientSurface(handle);                                         \
        if (record != nullptr)                                                                               \
            ORVEX_DELETE(record, kMemGfxDevice);                                                             \
        handle = nullptr;                                                                                    \
    } while (0)

namespace
{
// A state description compared byte by byte as a whole.
template <class T> struct StateKey
{
    // Takes a raw copy, so T has to be a plain data type. Padding bytes are copied along with the
    // fields and take part in the comparison.
    explicit StateKey(const T& value) { memcpy(bytes, &value, sizeof(T)); }
    // The order has no meaning of its own; std::map needs it to be consistent, and two keys count
    // as the same when neither is less than the other, which here means that the bytes are
    // identical.
    bool operator<(const StateKey& other) const { return memcmp(bytes, other.bytes, sizeof(T)) < 0; }
    UInt8 bytes[sizeof(T)];
};

// Undoes the cast made by the Create...State methods: in threaded mode the state pointers given to
// callers are in fact client records. It reads a field the render thread may fill in, so it is
// used on the direct route, where the main thread holds the device. A null state stays null.
template <class Record, class State> const decltype(Record::real) RealState(const State* state)
{
    return state != nullptr ? reinterpret_cast<const Record*>(state)->real : nullptr;
}

// A worker whose render thread did not end at the client's destruction, left to it.
GfxDeviceWorker* s_AbandonedWorker = nullptr;
} // namespace

// Equal descriptions share one record for the client's life.
struct ClientStateMaps
{
    // The map owns the records it points to. Callers get the same pointer for equal descriptions
    // and have no call here to give one back.
    std::map<StateKey<GfxBlendState>, ClientDeviceBlendState*> blend;
    std::map<StateKey<GfxDepthState>, ClientDeviceDepthState*> depth;
    std::map<StateKey<GfxStencilState>, ClientDeviceStencilState*> stencil;
    std::map<StateKey<GfxRasterState>, ClientDeviceRasterState*> raster;

    // Deletes the records under the memory label they were allocated with, then empties the map so
    // that no dangling pointer stays behind.
    template <class Map> static void Free(Map& map)
    {
        for (typename Map::iterator it = map.begin(); it != map.end(); ++it)
            ORVEX_DELETE(it->second, kMemGfxThread);
        map.clear();
    }
    // Has to run after the render thread has ended, because queued commands carry the addresses of
    // these records and the real state is stored in them. The client's destructor keeps to this by
    // deleting the worker first.
    ~ClientStateMaps()
    {
        Free(blend);
        Free(depth);
        Free(stencil);
        Free(raster);
    }
};

// The channels are not needed for the record itself. GetVertexDeclaration writes them to the queue
// behind the record's address when it sees a declaration that has not been announced yet.
VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo&)
{
    return ORVEX_NEW_ALIGNED(ThreadedVertexDeclaration, kMemGfxThread, 16)();
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The real declaration belongs to the real device's own cache.
    ORVEX_DELETE(declaration, kMemGfxThread);
}

// Serializing starts out equal to threading and is later switched off while the main thread owns
// the device. The scissor state starts at -1, which is neither the 1 of SetScissorRect nor the 0
// of DisableScissor. One active target is assumed, matching the back buffer that SetRealGfxDevice
// puts in slot 0.
GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Worker(nullptr)
    , m_RealDevice(nullptr)
    , m_Threaded(threaded)
    , m_Serialize(threaded)
    , m_RecordDepth(0)
    , m_TransformDirty(kDirtyWorld | kDirtyView | kDirtyProjection)
    , m_ScissorEnabled(-1)
    , m_ThreadOwnershipCount(0)
    , m_CurrentCPUFence(0)
    , m_CurrentGPU(0)
    , m_PresentCount(0)
    , m_PresentPending(false)
    , m_Wireframe(false)
    , m_SRGBWrite(false)
    , m_CommandQueue(nullptr)
    , m_CurrentContext(nullptr)
    , m_StateMaps(ORVEX_NEW(ClientStateMaps, kMemGfxDevice)())
    , m_VertexDeclarations(ORVEX_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)())
    , m_ActiveDepth(nullptr)
    , m_ActiveTargetCount(1)
{
    // The index into this array is the recording depth: context 0 serves normal calls and context
    // 1 serves a recording. BeginRecording and EndRecording pick the context by that number.
    for (int i = 0; i < 2; ++i)
        m_DisplayListContext[i] = ORVEX_NEW(DisplayListContext, kMemGfxDevice)();
    // A ring is set up only when there is a render thread to read it. Without one, context 0 still
    // holds cached values such as the stencil reference.
    if (threaded)
        m_DisplayListContext[0]->queue->Create(ThreadedStreamBuffer::kModeThreaded, kGfxCommandRingSize);
    // A recording has no reader that frees space while it is being written, so its buffer grows
    // where the ring would wrap.
    m_DisplayListContext[1]->queue->Create(ThreadedStreamBuffer::kModeGrowable, 0);
    m_CurrentContext = m_DisplayListContext[0];
    m_CommandQueue = m_CurrentContext->queue;
    for (int i = 0; i < 8; ++i)
        m_ActiveColor[i] = nullptr;
    ResetMatrices();
    OnCreate();
    // No device is attached yet; this fills in the default renderer, clip space and frame count
    // until a real one is passed in.
    SetRealGfxDevice(nullptr);
}

// Gives the ring even during a recording, when m_CommandQueue points elsewhere. Calls that need an
// answer at once, and the ownership hand-over, use it for that reason.
ThreadedStreamBuffer* GfxDeviceClient::GetMainQueue() const
{
    return m_DisplayListContext[0]->queue;
}

// Each value takes a unit of its own, so the reader must take the same types in the same order. If
// the queue has no room to give, the value is dropped; for a recording EndRecording finds this out
// through HasWriteFailed and gives no list.
template <class T> void GfxDeviceClient::Write(const T& value)
{
    // Units are 4-aligned; wider values are copied, never aligned to their own width.
    if (void* destination = m_CommandQueue->GetWriteDataPointer(sizeof(T), 4))
        memcpy(destination, &value, sizeof(T));
}

void GfxDeviceClient::WriteCommand(UInt32 command)
{
    Write(command);
}

// Hands over what has been written so far. Any wait for the render thread has to come after a
// submit, or it could wait for a command that has not been handed over.
void GfxDeviceClient::SubmitCommands()
{
    m_CommandQueue->WriteSubmitData();
}

// Belongs behind a command that the worker answers with a signal. One wait goes with one signal;
// an extra wait would have nothing to end it.
void GfxDeviceClient::WaitForSignal()
{
    m_Worker->WaitForSignal();
}

void GfxDeviceClient::BlockUntilDone()
{
    SubmitCommands();
    WaitForSignal();
}

// Clears the pending flag after the wait, so that the next PresentFrame asks for a signal again.
// With nothing pending it returns at once, since waiting then would be for an event nobody raises.
void GfxDeviceClient::WaitForPendingPresent()
{
    if (!m_PresentPending)
        return;
    m_Worker->WaitForEvent(GfxDeviceWorker::kEventPresentDone);
    m_PresentPending = false;
}

// Sends either the address or the bytes. By pointer, the memory has to stay valid until the render
// thread has used it; by copy, the caller may release it as soon as this returns. The size is not
// written here, so the command in front of the data has to carry it.
void GfxDeviceClient::WriteBufferData(const void* data, int size, bool byPointer)
{
    if (byPointer)
    {
        Write(data);
        SubmitCommands();
        return;
    }
    WriteDataBlock(data, (UInt32)size, true);
}

// Writes a block as one unit, or in chunks when it is too large for that. Chunked writing needs a
// reader that empties the ring meanwhile, so a recording takes the block whole, whatever its size,
// into its growable buffer. The reader has to choose between the two forms by the same size limit.
void GfxDeviceClient::WriteDataBlock(const void* data, UInt32 size, bool submitInline)
{
    if (size > m_CommandQueue->GetMaxNonStreamSize() && m_RecordDepth == 0)
    {
        m_CommandQueue->WriteStreamingData(data, size, 4, kGfxStreamChunkSize);
        return;
    }
    // Hands over the earlier commands first, so that the render thread can work through them while
    // this call looks for room for the block.
    if (submitInline)
        SubmitCommands();
    void* destination = m_CommandQueue->GetWriteDataPointer(size, 4);
    // An empty block still takes its place in the queue, but nothing is copied, so a null pointer
    // with size 0 is accepted.
    if (destination != nullptr && size > 0)
        memcpy(destination, data, size);
    if (submitInline)
        SubmitCommands();
}

// Lets the render thread catch up after each step. During a recording there is nothing to wait
// for, since the commands go to a buffer that nobody reads yet.
void GfxDeviceClient::DoLockstep()
{
    if (!m_Threaded || m_RecordDepth > 0)
        return;
    SubmitCommands();
    m_Worker->LockstepWait();
}

// Changes the client's copy only. Unlike EnableFFFog it writes no command and calls no device.
void GfxDeviceClient::UpdateFogEnabled(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceClient::UpdateFogDisabled()
{
    // Mode 0 stands for no fog, as in DisableFFFog; the other fog values are left as they were.
    m_FogParams.mode = 0;
}

// The source has to hold at least as many flags as the context's array, because the size of that
// array decides how much is copied.
void GfxDeviceClient::UpdateShadersActive(const bool* active)
{
    memcpy(m_CurrentContext->shadersActive, active, sizeof(m_CurrentContext->shadersActive));
}

// Remembers the lists called from inside a recording. They stay in the recording's context, which
// EndRecording passes to the new list before it resets the context. Outside a recording nothing
// needs to be remembered.
void GfxDeviceClient::NoteCallWhileRecording(ThreadedDisplayList* list)
{
    if (m_RecordDepth > 0)
        m_CurrentContext->calledLists.push_back(list);
}

// Marks the running recording as one that cannot be replayed, for example because a command in it
// creates or destroys something. The recording goes on: EndRecording still runs the commands once,
// but then returns false and no list. Outside a recording the call does nothing.
void GfxDeviceClient::SetRecordFailed()
{
    if (m_RecordDepth > 0)
        m_CurrentContext->recordFailed = true;
}

// Takes the device over from the render thread for a call that needs a direct answer. The result
// says whether anything was taken: without threading, or when calls already go direct, it is
// false. The caller must pass that result to ReturnDevice, so that the ownership count goes down
// exactly as often as it went up.
bool GfxDeviceClient::BorrowDevice()
{
    if (!m_Threaded || !m_Serialize)
        return false;
    // Nothing of this call reaches a list being recorded.
    SetRecordFailed();
    AcquireThreadOwnership();
    return true;
}

void GfxDeviceClient::ReturnDevice(bool borrowed)
{
    if (!borrowed)
        return;
    ReleaseThreadOwnership();
    // A recording always serializes, even when an outer caller still owns the device and the
    // release above only lowered the count.
    if (m_RecordDepth > 0)
        m_Serialize = true;
}

// Translates a client surface for a direct call. An empty handle, or a record whose real surface
// is not valid, stands for the back buffer; the colour flag decides which of the two back buffer
// surfaces is given.
RenderSurfaceHandle GfxDeviceClient::RealSurface(RenderSurfaceHandle handle, bool color) const
{
    ClientDeviceRenderSurface* record = ToClientSurface(handle);
    if (record != nullptr && record->real.IsValid())
        return record->real;
    return color ? m_RealDevice->GetBackBufferColorSurface() : m_RealDevice->GetBackBufferDepthSurface();
}

// Marks the surfaces that are about to be unbound as kept, if they hold anything. It compares the
// new set with the active one, so it has to run before SetRenderTargets overwrites that. With A
// and B bound and a new set of one colour A, slot 0 is skipped as unchanged and B in slot 1
// becomes kept. This bookkeeping runs only while statistics are collected.
void GfxDeviceClient::TrackTargetChange(int count, const RenderSurfaceHandle* colors,
                                        RenderSurfaceHandle depth)
{
    if (!m_Stats.IsCollecting())
        return;
    for (int i = 0; i < 8; ++i)
    {
        ClientDeviceRenderSurface* active = m_ActiveColor[i];
        if (active == nullptr || active->contents == kSurfaceContentsNone)
            continue;
        // The comparison is slot by slot, so a surface that moves to another slot is treated as
        // one that leaves. The count check comes first because entries past it are not part of the
        // new set.
        if (i < count && ToClientSurface(colors[i]) == active)
            continue;
        active->contents = kSurfaceContentsKept;
    }
    if (m_ActiveDepth != nullptr && m_ActiveDepth->contents != kSurfaceContentsNone &&
        ToClientSurface(depth) != m_ActiveDepth)
        m_ActiveDepth->contents = kSurfaceContentsKept;
}

// Compares the first colour target with the depth target and reports a mismatch, such as 512x512
// against 256x256; the targets are set all the same. The back buffer's colour record is exempt, as
// SetRealGfxDevice gives it no width or height.
void GfxDeviceClient::CheckTargetDimensions()
{
    const ClientDeviceRenderSurface* color = m_ActiveColor[0];
    const ClientDeviceRenderSurface* depth = m_ActiveDepth;
    if (color != nullptr && !color->backBuffer && depth != nullptr &&
        (color->width != depth->width || color->height != depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
}

// Shuts down in a fixed order: shared buffers while the queue still works, then the render thread,
// then the worker and its device, and last the records and queues that the thread could have been
// reading.
GfxDeviceClient::~GfxDeviceClient()
{
    CleanupSharedBuffers();
    if (m_Threaded && m_RealDevice != nullptr && m_Worker != nullptr && m_Worker->IsThreaded())
    {
        // The quit command goes to the ring itself, so it reaches the render thread even if the
        // current queue is that of a recording.
        ThreadedStreamBuffer& ring = *GetMainQueue();
        ring.WriteValueType<UInt32>(kGfxCmd_Quit, 4);
        ring.WriteSubmitData();
        // Bounded, as every wait at quit: a render thread that never ends keeps everything it
        // may still read (kept reachable here).
        if (!m_Worker->WaitForThreadExit(Thread::kQuitWaitSeconds))
        {
            ErrorString("The graphics device is left to its render thread, which did not end");
            s_AbandonedWorker = m_Worker;
            return;
        }
    }
    // From here on the render thread, if there was one, has ended, so records it could have been
    // reading may be destroyed.
    m_VertexDeclarations->Clear();
    m_CommandQueue = nullptr;
    // The worker joins its thread and destroys the real device.
    if (m_Worker != nullptr)
        ORVEX_DELETE(m_Worker, kMemGfxDevice);
    m_RealDevice = nullptr;
    // Only a threaded client made these two records. Without threading the members point to
    // surfaces of the real device, which are not the client's to delete.
    if (m_Threaded)
    {
        ORVEX_DELETE_ALIGNED_SURFACE(m_BackBufferColor);
        ORVEX_DELETE_ALIGNED_SURFACE(m_BackBufferDepth);
    }
    // Comes after the worker, whose commands refer to the records in these maps and to the buffers
    // of the two contexts below.
    ORVEX_DELETE(m_StateMaps, kMemGfxDevice);
    ORVEX_DELETE(m_VertexDeclarations, kMemGfxDevice);
    for (int i = 0; i < 2; ++i)
        ORVEX_DELETE(m_DisplayListContext[i], kMemGfxDevice);
}

// Sets the client's copies to identity and marks everything as changed, so that GetWorldViewMatrix
// computes its product anew. Nothing is sent from here; InvalidateState tells the device
// separately.
void GfxDeviceClient::ResetMatrices()
{
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProjection).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProjection).SetIdentity();
    m_TransformDirty = kDirtyWorld | kDirtyView | kDirtyProjection;
}

// Attaches the device and copies the properties callers ask for often, so that reading them later
// needs no exchange with the render thread. A null device puts the defaults in place. With
// threading, the back buffer gets client records like any other surface, so the code that tracks
// targets has one kind of surface to deal with.
void GfxDeviceClient::SetRealGfxDevice(GfxThreadableDevice* device)
{
    m_RealDevice = device;
    if (device != nullptr)
    {
        m_Renderer = device->GetRenderer();
        m_UsesOpenGLClipSpace = device->UsesOpenGLClipSpace();
        m_UsesOpenGLTextureCoords = device->UsesOpenGLTextureCoords();
        m_SecondClipSpaceFlag = false;
        m_MaxBufferedFrames = device->GetMaxBufferedFrames();
        m_FramebufferDepthFormat = device->GetFramebufferDepthFormat();
        m_CurrentGPU = device->GetCurrentGPU();
        if (m_Threaded)
        {
            // Records of their own, so that render targets are client surfaces throughout.
            for (int i = 0; i < 2; ++i)
            {
                const bool color = i == 0;
                RenderSurfaceBase*& mine = color ? m_BackBufferColor : m_BackBufferDepth;
                // The records are made once and kept. If a device is set again, only the real
                // surfaces behind them are replaced, and pointers to the records stay good.
                if (mine == nullptr)
                {
                    ClientDeviceRenderSurface* record = ORVEX_NEW(ClientDeviceRenderSurface, kMemGfxDevice)();
                    record->colorSurface = color;
                    record->backBuffer = true;
                    record->samples = 1;
                    record->dimension = (TextureDimension)2;
                    record->contents = kSurfaceContentsNone;
                    mine = record;
                }
                ToClientSurface(mine)->real =
                    color ? device->GetBackBufferColorSurface() : device->GetBackBufferDepthSurface();
            }
            // The back buffer counts as the bound target from the start, before any call to
            // SetRenderTargets.
            m_ActiveColor[0] = ToClientSurface(m_BackBufferColor);
            m_ActiveDepth = ToClientSurface(m_BackBufferDepth);
        }
        else
        {
            // Without threading the surfaces of the device are used as they are, with no record in
            // between.
            SetBackBufferColorSurface(device->GetBackBufferColorSurface().object);
            SetBackBufferDepthSurface(device->GetBackBufferDepthSurface().object);
        }
    }
    else
    {
        m_Renderer = kGfxRendererOpenGL;
        m_UsesOpenGLClipSpace = true;
        m_UsesOpenGLTextureCoords = true;
        m_SecondClipSpaceFlag = false;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
    }
}

// Cached state.

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    // The pattern of the setters that follow: first the client's own copy, so that it can be read
    // back without waiting, then either a command or a direct call. Setting the copy in both cases
    // keeps it right when the route changes.
    m_MaxBufferedFrames = frames;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetMaxBufferedFrames);
        Write((SInt32)frames);
    }
    else
        m_RealDevice->SetMaxBufferedFrames(frames);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetUserBackfaceMode);
        // Flags travel as a full UInt32 so that each unit keeps to the 4-byte grid; the reader has
        // to take four bytes, not one.
        Write((UInt32)enable);
    }
    else
        m_RealDevice->SetUserBackfaceMode(enable);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    GfxDevice::SetInvertProjectionMatrix(enable);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
        // Written as four bytes after the base class has taken the new value, so both sides change
        // at the same place in the order of commands.
        Write((UInt32)enable);
    }
    else
        m_RealDevice->SetInvertProjectionMatrix(enable);
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetLODFade);
        Write(fade);
    }
    else
        m_RealDevice->SetLODFade(fade);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWireframe);
        Write((UInt32)wire);
    }
    else
        m_RealDevice->SetWireframe(wire);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSRGBWrite);
        Write((UInt32)enable);
    }
    else
        m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    // The two values are cached and sent as separate units, constant bias first; the reader
    // depends on that order.
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetGlobalDepthBias);
        Write(bias);
        Write(slopeBias);
    }
    else
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int value)
{
    // Kept for the display lists the client records; nothing reaches the real device.
    m_StencilRefWhenSkipped = value;
    // BeginRecording sets the recording context's copy to 0, so a list carries a reference value
    // that was set while it was recorded and not one from before.
    m_CurrentContext->stencilRef = value;
}

// The product with the view is not computed here. Setting the dirty bit leaves that to
// GetWorldViewMatrix, so many changes in a row without a read cost no multiplication.
void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kDirtyWorld;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetWorldMatrix);
        Write(matrix);
    }
    else
        m_RealDevice->SetWorldMatrix(matrix);
}

// A new view resets the client's world matrix to identity, so the world has to be set after the
// view; one set before it is lost. The combined view-projection is built from the projection held
// at this moment, so a projection that should be part of it has to be set earlier.
void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    MultiplyMatrices4x4REF(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection), &matrix,
                           &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProjection));
    m_WorldMatrix.SetIdentity();
    // Both bits are set because the world matrix has changed too, through the reset to identity.
    m_TransformDirty |= kDirtyWorld | kDirtyView;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewMatrix);
        Write(matrix);
    }
    else
        m_RealDevice->SetViewMatrix(matrix);
}

// Keeps two versions: the caller's matrix in m_ProjectionMatrix and, among the shader parameters,
// one converted for the clip space and the inversion flag. The command and the direct call both
// carry the caller's version; the converted one stays on the client.
void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= kDirtyProjection;
    // A reference into the parameter set, so the conversion below works in place. The caller's
    // matrix is copied in first, since the conversion starts from what is stored there.
    Matrix4x4f& device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProjection);
    device = matrix;
    m_ProjectionMatrix = matrix;
    CalculateDeviceProjectionMatrix(device, m_UsesOpenGLClipSpace, m_InvertProjectionMatrix);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetProjectionMatrix);
        Write(matrix);
    }
    else
        m_RealDevice->SetProjectionMatrix(matrix);
}

// Computes view times world on demand and keeps the result until one of the two changes. It
// updates the cached product and the dirty bits although it is const, so reading is not free of
// writes to shared members.
const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    if (m_TransformDirty & (kDirtyWorld | kDirtyView))
    {
        MultiplyMatrices4x4REF(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &m_WorldMatrix,
                               &m_WorldViewMatrix);
        // The projection bit is left set, because this product does not depend on the projection.
        m_TransformDirty &= ~(UInt32)(kDirtyWorld | kDirtyView);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
}

// Returns the converted matrix, not the one the caller passed to SetProjectionMatrix.
const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection);
}

void GfxDeviceClient::SetViewport(const RectT<int>& rect)
{
    m_Viewport = rect;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetViewport);
        Write(rect);
    }
    else
        m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectT<int>& rect)
{
    // Setting a rectangle also switches the scissor on; there is no separate call for that here.
    m_ScissorEnabled = 1;
    m_ScissorRect = rect;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetScissorRect);
        Write(rect);
    }
    else
        m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    // The rectangle is kept, so it can still be read, but it no longer counts as enabled.
    m_ScissorEnabled = 0;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DisableScissor);
    }
    else
        m_RealDevice->DisableScissor();
}

void GfxDeviceClient::SetAmbient(const ColorRGBAf& ambient)
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetAmbient);
        Write(ambient);
    }
    else
        m_RealDevice->SetAmbient(ambient);
}

// An index outside the supported lights is ignored before anything is cached or sent, so the
// client and the device ignore the same calls.
void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxSupportedVertexLights)
        return;
    SetupVertexLightParams(light, data);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetLight);
        Write((SInt32)light);
        Write(data);
    }
    else
        m_RealDevice->SetLight(light, data);
}

// Clears the cached colours of all lights from the given one upwards. With startLight 2, lights 0
// and 1 keep their colour and the rest turn black; a negative start clears from 0. The vector
// parameters of the lights have to follow each other without gaps, as the loop adds the index to
// the first one. The start value itself is passed on unchanged.
void GfxDeviceClient::DisableLights(int startLight)
{
    for (int i = startLight < 0 ? 0 : startLight; i < kMaxSupportedVertexLights; ++i)
        m_BuiltinParamValues.SetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + i),
                                            Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DisableLights);
        Write((SInt32)startLight);
    }
    else
        m_RealDevice->DisableLights(startLight);
}

// Within a recording, the place of the fog values in the buffer is remembered so that the list
// knows where its last fog setting lies. The offset is taken after the command word and before the
// values: for a command that starts at byte 40 it is 44.
void GfxDeviceClient::EnableFFFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_EnableFFFog);
        if (m_IsRecording)
            m_CurrentContext->fogParamsOffset = (int)m_CommandQueue->GetCurrentSize();
        Write(fog);
    }
    else
        m_RealDevice->EnableFFFog(fog);
}

void GfxDeviceClient::DisableFFFog()
{
    m_FogParams.mode = 0;
    // The value -2 cannot be mistaken for an offset, which is at least 0, and tells that the
    // recording switched fog off last.
    if (m_IsRecording)
        m_CurrentContext->fogParamsOffset = -2;
    if (m_Serialize)
        WriteCommand(kGfxCmd_DisableFFFog);
    else
        m_RealDevice->DisableFFFog();
}

// Both sides forget their state: the client resets its cached values and matrices here, and the
// device does the same when the command or the call reaches it.
void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    ResetMatrices();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InvalidState);
    }
    else
        m_RealDevice->InvalidateState();
}

// Frames and synchronisation. Without a render thread nothing is serialized: each call goes
// to the real device at once, and fences and thread ownership have nothing to wait for.

void GfxDeviceClient::BeginFrame()
{
    // Set before the route is chosen, so EndFrame and HandleInvalidState see an open frame with or
    // without a render thread.
    m_InsideFrame = true;
    if (m_Serialize)
    {
        // Waits for the signal of an outstanding present, which keeps the main thread from running
        // further and further ahead of the render thread.
        WaitForPendingPresent();
        WriteCommand(kGfxCmd_BeginFrame);
    }
    else
        m_RealDevice->BeginFrame();
    m_CurrentGPU = m_RealDevice->GetCurrentGPU();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a matching BeginFrame does nothing, so it is not passed on twice when
    // HandleInvalidState has already closed the frame.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (m_Serialize)
        WriteCommand(kGfxCmd_EndFrame);
    else
        m_RealDevice->EndFrame();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrame(nullptr);
}

void GfxDeviceClient::PresentFrame(const ChannelAssigns* channels)
{
    // After a present the back buffer has no contents worth tracking. The threading check is
    // needed because only then is this member a client record that has such a field.
    if (m_BackBufferColor != nullptr && m_Threaded)
        ToClientSurface(m_BackBufferColor)->contents = kSurfaceContentsNone;
    if (m_BackBufferDepth != nullptr && m_Threaded)
        ToClientSurface(m_BackBufferDepth)->contents = kSurfaceContentsNone;
    if (!m_Serialize)
    {
        m_RealDevice->PresentFrame();
        return;
    }
    // At most one present signal is outstanding, so waits and signals stay balanced.
    const bool wasPending = m_PresentPending;
    // If two presents follow each other without a BeginFrame between them, the first asks for a
    // signal and the second does not; the next BeginFrame then waits once and finds one signal.
    m_PresentPending = true;
    ++m_PresentCount;
    WriteCommand(kGfxCmd_PresentFrame);
    GfxCmdPresentFrame present = {};
    present.signalWhenDone = wasPending ? 0 : 1;
    present.hasChannelAssigns = channels != nullptr ? 1 : 0;
    present.presentIndex = m_PresentCount;
    Write(present);
    // The channels follow the command only if its flag says so, which is how the reader knows
    // whether to take them.
    if (channels != nullptr)
        Write(*channels);
    SubmitCommands();
}

// Gives true at once if the device is valid, and otherwise lets the real device try to recover on
// this thread. An open frame is closed first, while commands still reach the render thread,
// because after the hand-over calls go direct. The frame is opened again only if recovery worked;
// if not, it stays closed and the caller gets false.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    CommonReloadResources(1);
    const bool insideFrame = m_InsideFrame;
    if (insideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool valid = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (valid && insideFrame)
        BeginFrame();
    return valid;
}

// Numbers fences by counting them. The count starts at 0, so the first fence is 1, and the worker
// has to meet the commands in the same order for the numbers to agree. The submit makes sure that
// a later wait is for a command that has been handed over. Without threading 0 is returned.
UInt32 GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmd_InsertCPUFence);
    SubmitCommands();
    return ++m_CurrentCPUFence;
}

// Tells the number that the next InsertCPUFence will return, without inserting anything: if the
// last fence was 5, both give 6.
UInt32 GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? m_CurrentCPUFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(UInt32 fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps working when the counter wraps. With the counter at 1, fence
    // 0xFFFFFFFE gives -3 and is an old one that may be waited for; with the counter at 5, fence 6
    // gives 1, has not been inserted yet and is refused, since waiting for it might not end.
    if ((SInt32)(fence - m_CurrentCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

// Moves the device to the main thread. Calls may be nested: only the first does the hand-over, the
// others just count. The render thread gives up its hold, signals, and then this thread takes the
// device; taking it before the signal would leave two threads with it. As the ring is worked
// through in order, commands submitted earlier are done by then.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (++m_ThreadOwnershipCount > 1)
        return;
    // Always on the ring: a recording must not capture the hand-over.
    ThreadedStreamBuffer& ring = *GetMainQueue();
    ring.WriteValueType<UInt32>(kGfxCmd_ReleaseThreadOwnership, 4);
    ring.WriteSubmitData();
    m_Worker->WaitForSignal();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // From here on the methods that check this flag call the device directly. It changes last,
    // once the device is really held.
    m_Serialize = false;
}

// The reverse of AcquireThreadOwnership, done when the outermost holder lets go. The main thread
// gives up the device first, then the render thread is told to take it. The wait at the end makes
// sure that it has done so before this thread goes on. Each release needs an earlier acquire.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    Assert(m_ThreadOwnershipCount > 0);
    if (--m_ThreadOwnershipCount > 0)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    ThreadedStreamBuffer& ring = *GetMainQueue();
    ring.WriteValueType<UInt32>(kGfxCmd_AcquireThreadOwnership, 4);
    ring.WriteSubmitData();
    m_Worker->WaitForSignal();
}

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetClientStats();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ResetFrameStats);
    }
    else
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    if (m_Threaded)
    {
        // The back buffer starts each measured frame as empty, so that what an earlier frame left
        // there does not count as kept contents.
        ToClientSurface(m_BackBufferColor)->contents = kSurfaceContentsNone;
        ToClientSurface(m_BackBufferDepth)->contents = kSurfaceContentsNone;
    }
    m_Stats.BeginFrameStats();
    if (m_Serialize)
    {
        // Clears the time the writer spent waiting on the ring, so that EndFrameStats finds only
        // the waiting done within this frame.
        GetMainQueue()->ResetWriterWaitTime();
        WriteCommand(kGfxCmd_BeginFrameStats);
    }
    else
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
    if (m_Serialize)
    {
        // Takes the time spent waiting for room in the ring off the client's frame time, which
        // leaves the time this thread spent on its own work.
        m_Stats.SubtractClientFrameTime(GetMainQueue()->GetWriterWaitTime());
        WriteCommand(kGfxCmd_EndFrameStats);
    }
    else
        m_RealDevice->EndFrameStats();
}

// Each side saves its own half of the numbers: the client copies its part here, and the command or
// call makes the device do the same at the matching place in the order. RestoreDrawStats brings
// both back.
void GfxDeviceClient::SaveDrawStats()
{
    m_SavedStats.CopyClientStats(m_Stats);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SaveDrawStats);
    }
    else
        m_RealDevice->SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    m_Stats.CopyClientStats(m_SavedStats);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_RestoreDrawStats);
    }
    else
        m_RealDevice->RestoreDrawStats();
}

// With threading the figures are fetched before the new request is written, so they come from an
// earlier synchronisation and lag behind. Waiting for current ones would stall the main thread.
// Without threading they are read from the device right away.
void GfxDeviceClient::SynchronizeStats()
{
    if (m_Threaded)
    {
        m_Worker->GetLastFrameStats(m_Stats);
        WriteCommand(kGfxCmd_SynchronizeStats);
    }
    else
        m_Stats.CopyAllDrawStats(m_RealDevice->GetFrameStats());
}

int GfxDeviceClient::GetMultiGPUCount()
{
    return m_RealDevice->GetMultiGPUCount();
}

// With a render thread the answer is fixed and does not depend on what the real device prefers.
GfxDevice::PresentMode GfxDeviceClient::GetPresentMode()
{
    return m_Threaded ? kPresentAfterDraw : m_RealDevice->GetPresentMode();
}

// Before a device is attached the state counts as valid, which keeps HandleInvalidState from
// calling a device that is not there.
bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

// Answers true without waiting for the render thread, so the result does not tell whether the
// display could be selected.
bool GfxDeviceClient::SetDisplayTarget(unsigned int displayIndex)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetDisplayTarget);
        Write((UInt32)displayIndex);
        SubmitCommands();
    }
    else
        m_RealDevice->SetDisplayTarget(displayIndex);
    return true;
}

void GfxDeviceClient::ResetDynamicResources()
{
    GetRealGfxDevice().ResetDynamicResources();
}

void GfxDeviceClient::ImmediateEnd()
{
    // Ending an immediate batch is a draw, so the active targets are marked as drawn on before the
    // command goes out.
    BeforeDrawCall();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateEnd);
        SubmitCommands();
        return;
    }
    m_RealDevice->BeforeDrawCall();
    m_RealDevice->ImmediateEnd();
}

// The instructions are copied into the queue, so the caller's array may be temporary. The function
// is passed as an address, and the count comes before the array because the reader needs it to
// know the array's length.
void GfxDeviceClient::ScheduleGeometryJobs(void (*jobFunction)(void*),
                                           const GeometryJobInstruction* instructions, unsigned int count)
{
    if (!m_Threaded)
    {
        m_RealDevice->GetGeometryJobTasks().ScheduleGeometryJobs(*m_RealDevice, jobFunction, instructions, count,
                                                                 false);
        return;
    }
    WriteCommand(kGfxCmd_ScheduleGeometryJobs);
    Write(jobFunction);
    Write((SInt32)count);
    const UInt32 bytes = (UInt32)(sizeof(GeometryJobInstruction) * count);
    if (void* destination = m_CommandQueue->GetWriteDataPointer(bytes, 4))
        memcpy(destination, instructions, bytes);
    SubmitCommands();
}

// The IDs come from the client's generator; the jobs run on the real device's buffers.
void GfxDeviceClient::SyncGeometryJob(UniqueSmallID id)
{
    // An ID that is unknown or already synchronised is ignored. Destroying it right after the
    // check makes a second call for the same job harmless.
    if (!m_GeometryJobIDs.Exists(id))
        return;
    m_GeometryJobIDs.DestroyID(id);
    if (!m_Threaded)
    {
        m_RealDevice->GetGeometryJobTasks().SyncGeometryJob(*m_RealDevice, id & UniqueIDGenerator::kIndexMask);
        return;
    }
    WriteCommand(kGfxCmd_SyncGeometryJob);
    // Only the index part of the ID is passed on; the remaining bits matter to the client's
    // generator, which has already checked them.
    Write((UInt32)(id & UniqueIDGenerator::kIndexMask));
}

// Gives up all IDs of the frame, so a later SyncGeometryJob with one of them returns early instead
// of reaching a job of the next frame.
void GfxDeviceClient::EndGeometryJobFrame()
{
    m_GeometryJobIDs.DestroyAllIndices();
    if (!m_Threaded)
    {
        m_RealDevice->GetGeometryJobTasks().EndGeometryJobFrame(*m_RealDevice);
        return;
    }
    WriteCommand(kGfxCmd_EndGeometryJobFrame);
    SubmitCommands();
}

// Forwarded as they are.

void GfxDeviceClient::Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth,
                            unsigned int stencil)
{
    // Updates the tracked contents from the clear flags: bit 1 concerns the colour targets, and 2
    // or 4 the depth surface. Flags 7 mark both kinds, 4 only the depth surface. Only the colour
    // slots of the current set are visited.
    if (m_Threaded && m_Stats.IsCollecting())
    {
        if (clearFlags & 1)
            for (int i = 0; i < m_ActiveTargetCount; ++i)
                if (m_ActiveColor[i] != nullptr)
                    m_ActiveColor[i]->contents = kSurfaceContentsCleared;
        if ((clearFlags & 6) && m_ActiveDepth != nullptr)
            m_ActiveDepth->contents = kSurfaceContentsCleared;
    }
    if (!m_Serialize)
    {
        m_RealDevice->Clear(clearFlags, color, depth, stencil);
        return;
    }
    WriteCommand(kGfxCmd_Clear);
    GfxCmdClear clear = {clearFlags, {color.r, color.g, color.b, color.a}, depth, (SInt32)stencil};
    Write(clear);
    SubmitCommands();
}

// Looks the description up and makes a record only the first time; the other three state kinds
// below work the same way. The caller gets the record at once, although the render thread may not
// have made the real state yet. That is enough, because a command that uses the state comes later
// in the queue than the one that creates it.
DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    if (!m_Threaded)
        return m_RealDevice->CreateBlendState(state);
    // A reference to the map's own slot. A new key gets a null pointer there, and assigning to the
    // reference below stores the record in the map without a second lookup.
    ClientDeviceBlendState*& record = m_StateMaps->blend[StateKey<GfxBlendState>(state)];
    if (record != nullptr)
        return reinterpret_cast<DeviceBlendState*>(record);
    record = ORVEX_NEW_ALIGNED(ClientDeviceBlendState, kMemGfxThread, 16)();
    // The description has to be complete before the command is submitted, since the command
    // carries nothing but the record's address.
    record->description = state;
    record->real = nullptr;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateBlendState);
        Write(record);
        SubmitCommands();
    }
    else
        record->real = m_RealDevice->CreateBlendState(state);
    return reinterpret_cast<DeviceBlendState*>(record);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    if (!m_Threaded)
        return m_RealDevice->CreateDepthState(state);
    // Keyed by the depth description; the slot is null for a new one and is filled through this
    // reference.
    ClientDeviceDepthState*& record = m_StateMaps->depth[StateKey<GfxDepthState>(state)];
    if (record != nullptr)
        return reinterpret_cast<DeviceDepthState*>(record);
    record = ORVEX_NEW_ALIGNED(ClientDeviceDepthState, kMemGfxThread, 16)();
    record->description = state;
    record->real = nullptr;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateDepthState);
        Write(record);
        SubmitCommands();
    }
    else
        record->real = m_RealDevice->CreateDepthState(state);
    return reinterpret_cast<DeviceDepthState*>(record);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    if (!m_Threaded)
        return m_RealDevice->CreateStencilState(state);
    // The reference value is not part of the stencil description. SetStencilState passes it
    // separately, so states that differ only there share a record.
    ClientDeviceStencilState*& record = m_StateMaps->stencil[StateKey<GfxStencilState>(state)];
    if (record != nullptr)
        return reinterpret_cast<DeviceStencilState*>(record);
    record = ORVEX_NEW_ALIGNED(ClientDeviceStencilState, kMemGfxThread, 16)();
    record->description = state;
    record->real = nullptr;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateStencilState);
        Write(record);
        SubmitCommands();
    }
    else
        record->real = m_RealDevice->CreateStencilState(state);
    return reinterpret_cast<DeviceStencilState*>(record);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    if (!m_Threaded)
        return m_RealDevice->CreateRasterState(state);
    // Keyed by the raster description, with the same rule as for the others: the first caller
    // creates, later ones get the same pointer.
    ClientDeviceRasterState*& record = m_StateMaps->raster[StateKey<GfxRasterState>(state)];
    if (record != nullptr)
        return reinterpret_cast<DeviceRasterState*>(record);
    record = ORVEX_NEW_ALIGNED(ClientDeviceRasterState, kMemGfxThread, 16)();
    record->description = state;
    record->real = nullptr;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateRasterState);
        Write(record);
        SubmitCommands();
    }
    else
        record->real = m_RealDevice->CreateRasterState(state);
    return reinterpret_cast<DeviceRasterState*>(record);
}

// Records a blend state whose alpha reference may come from a material property. The value gets a
// slot in the buffer, and a patch entry remembers which property belongs there, so a later run of
// the list can put in the value of that moment. It belongs inside a recording, where the patch
// goes to the list's context.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const Glintwork::FloatVal& alphaRef,
                                          const Glintwork::PropertySheet* sheet,
                                          const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
    {
        m_RealDevice->RecordSetBlendState(state, alphaRef, sheet, context);
        return;
    }
    WriteCommand(kGfxCmd_SetBlendState);
    Write(state);
    float* slot = static_cast<float*>(m_CommandQueue->GetWriteDataPointer(sizeof(float), 4));
    if (slot == nullptr)
        return;
    // The slot and the start of the buffer together tell where in the buffer the value lies. The
    // start is asked for after the slot has been reserved, because reserving may make the buffer
    // grow and move.
    m_CurrentContext->patchInfo.AddPatchableFloat(alphaRef, *slot, m_CommandQueue->GetBuffer(), sheet,
                                                  context);
}

// The queue gets the client record itself, which the render thread resolves later, when its real
// state exists. The direct route has to resolve it here.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBlendState);
        Write(state);
        Write(alphaRef);
    }
    else
        m_RealDevice->SetBlendState(m_Threaded ? RealState<ClientDeviceBlendState>(state) : state, alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRasterState);
        Write(state);
    }
    else
        m_RealDevice->SetRasterState(m_Threaded ? RealState<ClientDeviceRasterState>(state) : state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetDepthState);
        Write(state);
    }
    else
        m_RealDevice->SetDepthState(m_Threaded ? RealState<ClientDeviceDepthState>(state) : state);
}

// The reference value follows the record as its own unit, outside the shared state.
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStencilState);
        Write(state);
        Write((SInt32)stencilRef);
    }
    else
        m_RealDevice->SetStencilState(m_Threaded ? RealState<ClientDeviceStencilState>(state) : state,
                                      stencilRef);
}

void GfxDeviceClient::SetForceCullMode(CullMode mode)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetForceCullMode);
        Write((SInt32)mode);
    }
    else
        m_RealDevice->SetForceCullMode(mode);
}

void GfxDeviceClient::SetFFLightmapScaleOffset(const Vector4f& scaleOffset)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetFFLightmapScaleOffset);
        Write(scaleOffset);
    }
    else
        m_RealDevice->SetFFLightmapScaleOffset(scaleOffset);
}

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackfaceMode);
        Write((UInt32)(backface ? 1 : 0));
    }
    else
        m_RealDevice->SetBackfaceMode(backface);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetFFLighting);
        // The two zero bytes fill the gap between the flags and the 4-byte mode, so that the whole
        // struct has defined contents when it is copied into the queue.
        GfxCmdFFLighting lighting = {(UInt8)on, (UInt8)separateSpecular, {0, 0}, (SInt32)colorMaterial};
        Write(lighting);
    }
    else
        m_RealDevice->SetFFLighting(on, separateSpecular, colorMaterial);
}

// Reserves the whole material as one unit and registers each of its five values as a patch in
// place. The result has the same layout as the command written by SetFFMaterial, so the reader
// needs no separate case for recorded materials.
void GfxDeviceClient::RecordSetFFMaterial(const Glintwork::VectorVal& ambient,
                                          const Glintwork::VectorVal& diffuse,
                                          const Glintwork::VectorVal& specular,
                                          const Glintwork::VectorVal& emissive,
                                          const Glintwork::FloatVal& shininess,
                                          const Glintwork::PropertySheet* sheet,
                                          const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
    {
        m_RealDevice->RecordSetFFMaterial(ambient, diffuse, specular, emissive, shininess, sheet, context);
        return;
    }
    WriteCommand(kGfxCmd_SetFFMaterial);
    GfxMaterialParams* material =
        static_cast<GfxMaterialParams*>(m_CommandQueue->GetWriteDataPointer(sizeof(GfxMaterialParams), 4));
    if (material == nullptr)
        return;
    // Read after the unit was reserved, as that may have moved the buffer; the patches are
    // measured from this address.
    const void* base = m_CommandQueue->GetBuffer();
    GfxPatchInfo& patches = m_CurrentContext->patchInfo;
    // The two arrays run in parallel, so the order of the sources has to match the order of the
    // targets below.
    const Glintwork::VectorVal* colors[4] = {&ambient, &diffuse, &specular, &emissive};
    float* targets[4] = {material->ambient, material->diffuse, material->specular, material->emissive};
    for (int i = 0; i < 4; ++i)
        patches.AddPatchableVector(*colors[i], *reinterpret_cast<Vector4f*>(targets[i]), base, sheet, context);
    patches.AddPatchableFloat(shininess, material->shininess, base, sheet, context);
}

void GfxDeviceClient::SetFFMaterial(const GfxMaterialParams& params)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetFFMaterial);
        Write(params);
    }
    else
        m_RealDevice->SetFFMaterial(params);
}

// Like RecordSetBlendState, but for a colour of four floats; the slot has the size that SetFFColor
// writes for its value.
void GfxDeviceClient::RecordSetFFColor(const Glintwork::VectorVal& color,
                                       const Glintwork::PropertySheet* sheet,
                                       const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
    {
        m_RealDevice->RecordSetFFColor(color, sheet, context);
        return;
    }
    WriteCommand(kGfxCmd_SetFFColor);
    Vector4f* slot = static_cast<Vector4f*>(m_CommandQueue->GetWriteDataPointer(sizeof(Vector4f), 4));
    if (slot == nullptr)
        return;
    m_CurrentContext->patchInfo.AddPatchableVector(color, *slot, m_CommandQueue->GetBuffer(), sheet, context);
}

void GfxDeviceClient::SetFFColor(const ColorRGBAf& color)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetFFColor);
        Write(color);
    }
    else
        m_RealDevice->SetFFColor(color);
}

// The colour and the three distances or densities can follow properties and become patches. The
// mode cannot: it is fixed when the list is recorded.
void GfxDeviceClient::RecordEnableFFFog(FogMode mode, const Glintwork::FloatVal& start,
                                        const Glintwork::FloatVal& end, const Glintwork::FloatVal& density,
                                        const Glintwork::VectorVal& color,
                                        const Glintwork::PropertySheet* sheet,
                                        const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
    {
        m_RealDevice->RecordEnableFFFog(mode, start, end, density, color, sheet, context);
        return;
    }
    WriteCommand(kGfxCmd_EnableFFFog);
    // Taken between the command word and its values, as in EnableFFFog, so that it points to the
    // fog parameters themselves.
    m_CurrentContext->fogParamsOffset = (int)m_CommandQueue->GetCurrentSize();
    GfxFogParams* fog =
        static_cast<GfxFogParams*>(m_CommandQueue->GetWriteDataPointer(sizeof(GfxFogParams), 4));
    if (fog == nullptr)
        return;
    fog->mode = (SInt32)mode;
    const void* base = m_CommandQueue->GetBuffer();
    GfxPatchInfo& patches = m_CurrentContext->patchInfo;
    patches.AddPatchableVector(color, *reinterpret_cast<Vector4f*>(fog->color), base, sheet, context);
    patches.AddPatchableFloat(start, fog->start, base, sheet, context);
    patches.AddPatchableFloat(end, fog->end, base, sheet, context);
    patches.AddPatchableFloat(density, fog->density, base, sheet, context);
    // The client's copy is taken last, from the filled unit, so that it matches what the recording
    // holds.
    m_FogParams = *fog;
}

// Checks the set-up on this thread, then copies it into a record that the render thread can read
// at leisure. An empty handle means that the set-up was refused. Zero bindings are allowed, even
// with a null array; a negative count or more bindings than there are texture units is not.
TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int count,
                                                               const Glintwork::TextureBinding* bindings,
                                                               const Glintwork::PropertySheet* sheet,
                                                               bool hasVertexColor, bool usesAddSpecular)
{
    if (!m_Threaded)
        return m_RealDevice->CreateTextureCombiners(count, bindings, sheet, hasVertexColor, usesAddSpecular);
    // Unsupported set-ups are refused here, so that the caller can fall back at once.
    if (count < 0 || count > gGraphicsCaps.maxTexUnits || (count > 0 && bindings == nullptr))
        return TextureCombinersHandle();
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    for (int i = 0; i < count; ++i)
    {
        if (!m_RealDevice->IsCombineModeSupported(bindings[i].combColor))
            return TextureCombinersHandle();
        // This check is made only when there is a property sheet and the hook has been installed;
        // otherwise the binding passes.
        if (sheet != nullptr && hooks.isTexEnvSupported != nullptr &&
            !hooks.isTexEnvSupported(sheet, bindings[i].texName.index))
            return TextureCombinersHandle();
    }
    ClientDeviceTextureCombiners* record = ORVEX_NEW_ALIGNED(ClientDeviceTextureCombiners, kMemGfxThread, 16)();
    record->count = count;
    record->bindings = nullptr;
    if (count > 0)
    {
        // The caller's array may be gone when the render thread gets to the command, so the record
        // has its own copy. It is a plain byte copy, so whatever the bindings point to is shared.
        record->bindings = static_cast<Glintwork::TextureBinding*>(
            ORVEX_MALLOC_ALIGNED(kMemGfxThread, sizeof(Glintwork::TextureBinding) * (size_t)count, 16));
        memcpy(record->bindings, bindings, sizeof(Glintwork::TextureBinding) * (size_t)count);
    }
    if (m_Serialize)
    {
        // Made on the render thread, so a list cannot hold it.
        SetRecordFailed();
        WriteCommand(kGfxCmd_CreateTextureCombiners);
        Write(record);
        GfxCmdTextureCombinersFlags flags = {count, (UInt8)hasVertexColor, (UInt8)usesAddSpecular, {0, 0}};
        Write(flags);
    }
    else
        record->real = m_RealDevice->CreateTextureCombiners(count, record->bindings, nullptr, hasVertexColor,
                                                            usesAddSpecular);
    return TextureCombinersHandle(record);
}

// The caller's handle is emptied at once, while the record lives on until commands already queued
// are done with it: the delete command goes behind them and takes the record along. On the direct
// route both the real object and the record are freed here.
void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    if (!m_Threaded)
    {
        m_RealDevice->DeleteTextureCombiners(combiners);
        return;
    }
    ClientDeviceTextureCombiners* record = static_cast<ClientDeviceTextureCombiners*>(combiners.object);
    combiners.Reset();
    if (record == nullptr)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeleteTextureCombiners);
        Write(record);
        return;
    }
    m_RealDevice->DeleteTextureCombiners(record->real);
    FreeTextureCombinersRecord(record);
}

// Resolves the textures of all stages on the main thread and sends the results, so the render
// thread does not need the property sheet. Inside a recording the stages become patches, to be
// resolved again each time the list is run.
void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners,
                                          const Glintwork::PropertySheet* sheet,
                                          const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
    {
        m_RealDevice->SetTextureCombiners(combiners, sheet, context);
        return;
    }
    ClientDeviceTextureCombiners* record = static_cast<ClientDeviceTextureCombiners*>(combiners.object);
    if (record == nullptr)
        return;
    if (!m_Serialize)
    {
        m_RealDevice->SetTextureCombiners(record->real, sheet, context);
        return;
    }
    // The count was written by the client when it made the record, so it can be read without
    // waiting for the render thread.
    const int count = record->count;
    WriteCommand(kGfxCmd_SetTextureCombiners);
    Write(record);
    // TexEnvData[count] then the scale-and-offset vectors, as one 16-aligned unit.
    UInt8* block = static_cast<UInt8*>(m_CommandQueue->GetWriteDataPointer(
        (UInt32)count * (UInt32)(sizeof(TexEnvData) + sizeof(Vector4f)), 16));
    if (block == nullptr)
        return;
    TexEnvData* texEnvs = reinterpret_cast<TexEnvData*>(block);
    // The vectors start right behind the last stage: with three stages that is three times the
    // size of TexEnvData into the block.
    Vector4f* scaleOffsets = reinterpret_cast<Vector4f*>(block + sizeof(TexEnvData) * (size_t)count);
    const void* base = m_CommandQueue->GetBuffer();
    for (int i = 0; i < count; ++i)
    {
        const Glintwork::TextureBinding& binding = record->bindings[i];
        if (m_RecordDepth > 0)
        {
            // Scale 1 and offset 0 leave texture coordinates unchanged, which is the neutral value
            // until a patch supplies another.
            scaleOffsets[i] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
            if (!m_CurrentContext->patchInfo.AddPatchableTexEnv(binding.texName, (TextureDimension)5,
                                                               &texEnvs[i], &scaleOffsets[i], base, sheet,
                                                               context))
                SetRecordFailed();
        }
        else
            PrepareTextureStage(binding, sheet, context, texEnvs[i], scaleOffsets[i]);
    }
    // The constant colours are read from the sheet now, in a recording as well; they are stored as
    // values and not as patches.
    ColorRGBAf* colors = static_cast<ColorRGBAf*>(
        m_CommandQueue->GetWriteDataPointer((UInt32)count * (UInt32)sizeof(ColorRGBAf), 4));
    if (colors != nullptr)
        for (int i = 0; i < count; ++i)
        {
            const Vector4f color = record->bindings[i].constantColor.Get(sheet, context);
            colors[i] = ColorRGBAf(color.x, color.y, color.z, color.w);
        }
    SubmitCommands();
}

// Textures are named by ID and have no client record, so the same value goes to the queue and to
// the device.
void GfxDeviceClient::SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                                 TextureDimension dimension, float bias)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetTexture);
        GfxCmdSetTexture t = {(SInt32)shaderType, unit, samplerUnit, texture, (SInt32)dimension, bias};
        Write(t);
    }
    else
        m_RealDevice->SetTexture(shaderType, unit, samplerUnit, texture, dimension, bias);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension dimension,
                                       TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                       bool hasMipMap, TextureColorSpace colorSpace)
{
    // Serializing implies threading, so this comes down to the threading check: the command is
    // queued even while the main thread holds the device.
    if (m_Serialize || m_Threaded)
    {
        WriteCommand(kGfxCmd_SetTextureParams);
        GfxCmdSetTextureParams t = {texture,    (SInt32)dimension, (SInt32)filter, (SInt32)wrap,
                                    anisoLevel, (UInt8)hasMipMap,  {0, 0, 0},      (SInt32)colorSpace};
        Write(t);
        SubmitCommands();
    }
    else
        m_RealDevice->SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap, colorSpace);
}

// The counts go first, because the reader derives the size of both blocks from them. The second
// count is in floats, not bytes: 20 values make a block of 80 bytes.
void GfxDeviceClient::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    if (!m_Serialize)
    {
        m_RealDevice->SetMaterialProperties(block);
        return;
    }
    const size_t propertyCount = block.GetPropertyCount();
    const size_t valueCount = block.GetBufferSize();
    WriteCommand(kGfxCmd_SetMaterialProperties);
    GfxCmdMaterialPropertyCounts counts = {(SInt32)propertyCount, (SInt32)valueCount};
    Write(counts);
    // Both arrays by the data-block rule, so that blocks above half the ring are streamed.
    WriteDataBlock(block.GetPropertiesBegin(), (UInt32)(propertyCount * sizeof(MaterialPropertyBlock::Property)),
                   false);
    WriteDataBlock(block.GetBufferBegin(), (UInt32)(valueCount * sizeof(float)), false);
}

// The command holds addresses of the source text, the output and a local variable. They stay valid
// because this method does not return before the render thread has signalled. If compiling gives
// no program, the result is still null.
GpuProgram* GfxDeviceClient::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    if (!m_Threaded || !m_Serialize)
        return m_RealDevice->CreateGpuProgram(source, output);
    // Always on the ring, never into a recording: the caller needs the program now.
    GpuProgram* result = nullptr;
    ThreadedStreamBuffer& ring = *GetMainQueue();
    ring.WriteValueType<UInt32>(kGfxCmd_CreateGpuProgram, 4);
    GfxCmdCreateGpuProgram c = {source.c_str(), &output, &result};
    ring.WriteValueType(c, 4);
    ring.WriteSubmitData();
    WaitForSignal();
    // Makes sure that what the render thread wrote to the result and the output is seen here
    // before it is read.
    AtomicMemoryBarrier();
    return result;
}

// Works in two passes over the shader types. The first collects programs, parameters and value
// sizes; the second works out which stages are active. Then the command goes out, followed by one
// block of values for each stage that has any. No submit is made here, so the data is handed over
// with a later command that submits.
void GfxDeviceClient::SetShadersMainThread(Glintwork::SubProgram** programs,
                                           const Glintwork::PropertySheet* sheet,
                                           const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
    {
        GraphicsHelper::SetShaders(*m_RealDevice, programs, sheet, context);
        return;
    }
    DisplayListContext& list = *m_CurrentContext;
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    GfxCmdSetShaders command = {};
    for (int type = 0; type < kShaderTypeCount; ++type)
    {
        // Clears the flag of each stage, including those without a program, so that nothing
        // remains from the shaders set before.
        list.shadersActive[type] = false;
        Glintwork::SubProgram* subProgram = programs != nullptr ? programs[type] : nullptr;
        if (subProgram == nullptr || hooks.getSubProgramGpuProgram == nullptr || hooks.getSubProgramParams == nullptr)
            continue;
        GpuProgram* program = hooks.getSubProgramGpuProgram(subProgram);
        const GpuProgramParameters* params = hooks.getSubProgramParams(subProgram);
        if (program == nullptr || params == nullptr)
            continue;
        // The parameters are made ready here, before their size is asked for below, so that the
        // size and the values prepared later agree.
        if (params->GetStatus() != GpuProgramParameters::kStatusReady)
            const_cast<GpuProgramParameters*>(params)->MakeReady();
        command.programs[type] = program;
        command.params[type] = params;
        command.valueSizes[type] = params->GetValuesSize();
    }
    // A pass of its own, because a combined program in the vertex slot also sets the flag of the
    // fragment stage. In a single pass, clearing the flag at the fragment slot would undo that.
    for (int type = 0; type < kShaderTypeCount; ++type)
    {
        if (command.programs[type] == nullptr)
            continue;
        // A combined program (kind 6) is both the vertex and the fragment stage.
        const int kind = command.programs[type]->GetProgramKind();
        if (kind == type)
            list.shadersActive[type] = true;
        else if (kind == 6)
            list.shadersActive[kShaderVertex] = list.shadersActive[kShaderFragment] = true;
    }
    list.hasSetShaders = true;
    if (!m_Serialize)
    {
        GraphicsHelper::SetShaders(*m_RealDevice, programs, sheet, context);
        return;
    }
    // The command holds the value sizes, from which the reader can tell which stages are followed
    // by a block and how long it is. Stages with size 0 write nothing.
    WriteCommand(kGfxCmd_SetShaders);
    Write(command);
    const bool recording = m_RecordDepth > 0;
    for (int type = 0; type < kShaderTypeCount; ++type)
    {
        if (command.valueSizes[type] <= 0)
            continue;
        UInt8* values = static_cast<UInt8*>(m_CommandQueue->GetWriteDataPointer((UInt32)command.valueSizes[type], 4));
        if (values == nullptr)
            return;
        // Inside a recording the values that follow properties become patches of the list.
        command.params[type]->PrepareValues(sheet, context, values,
                                            recording ? reinterpret_cast<const UInt8*>(m_CommandQueue->GetBuffer())
                                                      : values,
                                            recording ? &list.patchInfo : nullptr,
                                            recording ? &list.recordFailed : nullptr);
    }
}

// Answered from the current context, so the caller does not wait for the render thread. During a
// recording this is the recording's own set, which starts as a copy of the one before.
bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    if (!m_Threaded)
        return m_RealDevice->IsShaderActive(type);
    return m_CurrentContext->shadersActive[type];
}

void GfxDeviceClient::DestroySubProgram(Glintwork::SubProgram* subProgram)
{
    if (!m_Serialize)
    {
        m_RealDevice->DestroySubProgram(subProgram);
        return;
    }
    // A list that destroys something cannot be run a second time, so the recording is marked as
    // one that gives no list.
    SetRecordFailed();
    WriteCommand(kGfxCmd_DestroySubProgram);
    Write(subProgram);
}

void GfxDeviceClient::SetConstantBufferInfo(int id, int size)
{
    if (!m_Serialize)
    {
        m_RealDevice->SetConstantBufferInfo(id, size);
        return;
    }
    WriteCommand(kGfxCmd_SetConstantBufferInfo);
    Write((SInt32)id);
    Write((SInt32)size);
}

namespace
{
// Holds what the client wants to know about a surface without asking the device. The real surface
// is not set here: the caller or the render thread fills it in, and the depth version adds its
// format.
ClientDeviceRenderSurface* NewSurfaceRecord(TextureID texture, int width, int height, int samples,
                                            unsigned int createFlags, bool color, TextureDimension dimension)
{
    ClientDeviceRenderSurface* record = ORVEX_NEW(ClientDeviceRenderSurface, kMemGfxDevice)();
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->flags = createFlags;
    record->colorSurface = color;
    record->dimension = dimension;
    return record;
}

// What differs between index and vertex buffers on the way to the real device.
struct IndexBufferOps
{
    // Record is the client's class derived from Buffer, so a pointer to a record can be given to
    // callers as a normal buffer and cast back later. The templates below rely on this relation.
    typedef IndexBuffer Buffer;
    typedef ThreadedIndexBuffer Record;
    // The command numbers of this kind of buffer, as constants for the shared templates. They have
    // to belong to the same kind as the calls below, or the worker would treat an index buffer as
    // a vertex buffer.
    enum
    {
        kCreate = kGfxCmd_CreateIndexBuffer,
        kUpdate = kGfxCmd_UpdateIndexBuffer,
        kEndWrite = kGfxCmd_EndWriteIndices,
        kDelete = kGfxCmd_DeleteIndexBuffer,
    };
    static Buffer* Create(GfxDevice& device) { return device.CreateIndexBuffer(); }
    static void Update(GfxDevice& device, Buffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                       unsigned long size, const void* data, unsigned int flags)
    {
        device.UpdateIndexBuffer(buffer, mode, label, size, data, flags);
    }
    static void* BeginWrite(GfxDevice& device, Buffer* buffer, unsigned long offset, unsigned long size)
    {
        return device.BeginWriteIndices(buffer, offset, size);
    }
    static void EndWrite(GfxDevice& device, Buffer* buffer, unsigned long written)
    {
        device.EndWriteIndices(buffer, written);
    }
    static void Delete(GfxDevice& device, Buffer* buffer) { device.DeleteIndexBuffer(buffer); }
};

struct VertexBufferOps
{
    // The same set of names as for index buffers; the templates use them without knowing the kind,
    // so both structs have to offer the same members.
    typedef VertexBuffer Buffer;
    typedef ThreadedVertexBuffer Record;
    enum
    {
        kCreate = kGfxCmd_CreateVertexBuffer,
        kUpdate = kGfxCmd_UpdateVertexBuffer,
        kEndWrite = kGfxCmd_EndWriteVertices,
        kDelete = kGfxCmd_DeleteVertexBuffer,
    };
    static Buffer* Create(GfxDevice& device) { return device.CreateVertexBuffer(); }
    static void Update(GfxDevice& device, Buffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                       unsigned long size, const void* data, unsigned int flags)
    {
        device.UpdateVertexBuffer(buffer, mode, label, size, data, flags);
    }
    static void* BeginWrite(GfxDevice& device, Buffer* buffer, unsigned long offset, unsigned long size)
    {
        return device.BeginWriteVertices(buffer, offset, size);
    }
    static void EndWrite(GfxDevice& device, Buffer* buffer, unsigned long written)
    {
        device.EndWriteVertices(buffer, written);
    }
    static void Delete(GfxDevice& device, Buffer* buffer) { device.DeleteVertexBuffer(buffer); }
};
} // namespace

// Gives a record at once and leaves making the real buffer to the render thread, or makes it here
// while the main thread holds the device. Later commands may name the record immediately, as they
// come behind this one in the queue.
template <class Ops> typename Ops::Record* GfxDeviceClient::CreateBufferRecord()
{
    typename Ops::Record* record = ORVEX_NEW_ALIGNED(typename Ops::Record, kMemGfxThread, 16)();
    if (m_Serialize)
    {
        WriteCommand(Ops::kCreate);
        Write(record);
        SubmitCommands();
    }
    else
        record->real = Ops::Create(*m_RealDevice);
    return record;
}

// Shared by both buffer kinds. The label and size are kept in the client's record as well, because
// BeginWriteRecord needs the size when it is asked for the whole buffer. The last field of the
// command tells the reader whether data follows: a null pointer sets a size without contents. With
// the by-pointer flag the caller has to keep the data alive until the render thread has used it.
template <class Ops>
void GfxDeviceClient::UpdateBufferRecord(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                         unsigned long size, const void* data, unsigned int flags)
{
    typedef typename Ops::Buffer Buffer;
    if (!m_Threaded)
    {
        Ops::Update(*m_RealDevice, static_cast<Buffer*>(buffer), mode, label, size, data, flags);
        return;
    }
    typename Ops::Record* record = static_cast<typename Ops::Record*>(buffer);
    record->SetLabelAndSize(label, (UInt32)size);
    if (!m_Serialize)
    {
        Ops::Update(*m_RealDevice, record->real, mode, label, size, data, flags);
        return;
    }
    WriteCommand(Ops::kUpdate);
    GfxCmdUpdateBuffer u = {buffer,       (SInt32)mode, (SInt32)label,
                            (UInt32)size, flags,        data != nullptr ? 1u : 0u};
    Write(u);
    if (data != nullptr)
        WriteBufferData(data, (int)size, (flags & kGfxUploadByPointer) != 0);
}

// On the serialized route the caller gets scratch memory of the client, not memory of the real
// buffer, and EndWriteRecord sends its contents. Begin and end have to take the same route, so the
// ownership of the device must not change between them. There is one pending write per buffer.
template <class Ops>
void* GfxDeviceClient::BeginWriteRecord(GfxBuffer* buffer, unsigned long offset, unsigned long size)
{
    typedef typename Ops::Buffer Buffer;
    if (!m_Threaded)
        return Ops::BeginWrite(*m_RealDevice, static_cast<Buffer*>(buffer), offset, size);
    typename Ops::Record* record = static_cast<typename Ops::Record*>(buffer);
    if (!m_Serialize)
        return Ops::BeginWrite(*m_RealDevice, record->real, offset, size);
    // Offset and size 0: the whole buffer.
    if (offset == 0 && size == 0)
        size = record->GetBufferSize();
    // A zero size still allocates one byte, so the caller gets a usable address. The offset and
    // size are kept because the end call is told only how much was written.
    record->pendingData = ORVEX_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32);
    record->pendingOffset = (UInt32)offset;
    record->pendingSize = (UInt32)size;
    return record->pendingData;
}

// Sends only the part that was really written: with 1024 bytes reserved and 300 written, 300 bytes
// go out for the offset given at the start. With nothing written no command is sent and the
// scratch memory is just freed.
template <class Ops> void GfxDeviceClient::EndWriteRecord(GfxBuffer* buffer, unsigned long bytesWritten)
{
    typedef typename Ops::Buffer Buffer;
    if (!m_Threaded)
    {
        Ops::EndWrite(*m_RealDevice, static_cast<Buffer*>(buffer), bytesWritten);
        return;
    }
    typename Ops::Record* record = static_cast<typename Ops::Record*>(buffer);
    if (!m_Serialize)
    {
        Ops::EndWrite(*m_RealDevice, record->real, bytesWritten);
        return;
    }
    if (bytesWritten > 0)
    {
        WriteCommand(Ops::kEndWrite);
        GfxCmdWriteBuffer w = {buffer, record->pendingOffset, (UInt32)bytesWritten};
        Write(w);
        // Sent as a copy and not by pointer, since the scratch memory is freed right after this.
        WriteBufferData(record->pendingData, (int)bytesWritten, false);
    }
    ORVEX_FREE(kMemGfxThread, record->pendingData);
    record->pendingData = nullptr;
    record->pendingOffset = 0;
    record->pendingSize = 0;
}

// A queued delete goes behind the commands that still use the buffer, so the record has to live on
// until then and must not be touched here after the submit. On the direct route the real buffer
// goes first, as its address is stored in the record.
template <class Ops> void GfxDeviceClient::DeleteBufferRecord(GfxBuffer* buffer)
{
    typename Ops::Record* record = static_cast<typename Ops::Record*>(buffer);
    if (m_Serialize)
    {
        // The worker deletes the real buffer and the record.
        WriteCommand(Ops::kDelete);
        Write(record);
        SubmitCommands();
        return;
    }
    if (record->real != nullptr)
        Ops::Delete(*m_RealDevice, record->real);
    ORVEX_DELETE(record, kMemGfxThread);
}

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    if (!m_Threaded)
        return m_RealDevice->CreateIndexBuffer();
    ThreadedIndexBuffer* record = CreateBufferRecord<IndexBufferOps>();
    // Registers the record with the client. OnDeleteIndexBuffer takes it off again, so each
    // created record has to be deleted through this client.
    OnCreateIndexBuffer(record);
    return record;
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                        unsigned long size, const void* data, unsigned int flags)
{
    UpdateBufferRecord<IndexBufferOps>(buffer, mode, label, size, data, flags);
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size)
{
    return BeginWriteRecord<IndexBufferOps>(buffer, offset, size);
}

void GfxDeviceClient::EndWriteIndices(IndexBuffer* buffer, unsigned long bytesWritten)
{
    EndWriteRecord<IndexBufferOps>(buffer, bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (!m_Threaded)
    {
        m_RealDevice->DeleteIndexBuffer(buffer);
        return;
    }
    // Taken off before the delete, because afterwards the record may already be gone on the render
    // thread.
    OnDeleteIndexBuffer(buffer);
    DeleteBufferRecord<IndexBufferOps>(buffer);
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    if (!m_Threaded)
        return m_RealDevice->CreateVertexBuffer();
    ThreadedVertexBuffer* record = CreateBufferRecord<VertexBufferOps>();
    // Registered on the threaded route only; without threading the buffer belongs to the real
    // device and goes past this client.
    OnCreateVertexBuffer(record);
    return record;
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                         unsigned long size, const void* data, unsigned int flags)
{
    UpdateBufferRecord<VertexBufferOps>(buffer, mode, label, size, data, flags);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size)
{
    return BeginWriteRecord<VertexBufferOps>(buffer, offset, size);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, unsigned long bytesWritten)
{
    EndWriteRecord<VertexBufferOps>(buffer, bytesWritten);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (!m_Threaded)
    {
        m_RealDevice->DeleteVertexBuffer(buffer);
        return;
    }
    // As for index buffers, the record is taken off the list while it still exists.
    OnDeleteVertexBuffer(buffer);
    DeleteBufferRecord<VertexBufferOps>(buffer);
}

// The client's cache gives one record per set of channels, and the command that announces it is
// sent the first time only. The render thread uses it to find the real declaration.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    if (!m_Threaded)
        return m_RealDevice->GetVertexDeclaration(channels);
    ThreadedVertexDeclaration* declaration =
        static_cast<ThreadedVertexDeclaration*>(m_VertexDeclarations->GetVertexDecl(channels));
    if (declaration->created)
        return declaration;
    // Written to the current queue even while the main thread holds the device.
    WriteCommand(kGfxCmd_GetVertexDeclaration);
    Write(declaration);
    Write(channels);
    SubmitCommands();
    // Means that the announcement has been written, not that the real declaration already exists.
    // Draw commands may use the record all the same, as they come later in the queue.
    declaration->created = true;
    return declaration;
}

// The streams and ranges are copied behind the command, so the caller's arrays may be temporary.
// The index buffer, the vertex buffers and the declaration go as addresses of client records. The
// counts are in the command, which tells the reader how much of each array follows.
void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, const ChannelAssigns& channels)
{
    if (!m_Threaded)
    {
        m_RealDevice->DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration,
                                  channels);
        return;
    }
    WriteCommand(kGfxCmd_DrawBuffers);
    GfxCmdDrawBuffers d = {indexBuffer, streamCount, rangeCount, declaration, channels};
    Write(d);
    // Reserved even for zero streams, so the reader finds the same sequence of units each time.
    if (void* p = m_CommandQueue->GetWriteDataPointer((UInt32)(sizeof(VertexStreamSource) * streamCount), 4))
        memcpy(p, streams, sizeof(VertexStreamSource) * streamCount);
    if (void* p = m_CommandQueue->GetWriteDataPointer((UInt32)(sizeof(DrawBuffersRange) * rangeCount), 4))
        memcpy(p, ranges, sizeof(DrawBuffersRange) * rangeCount);
    SubmitCommands();
}

void GfxDeviceClient::AddStaticBatchStats(unsigned int triangles, unsigned int vertices,
                                          unsigned int drawCalls)
{
    // Written even while the main thread holds the device.
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_AddStaticBatchStats);
        Write((UInt32)triangles);
        Write((UInt32)vertices);
        Write((UInt32)drawCalls);
    }
    else
        m_RealDevice->AddStaticBatchStats(triangles, vertices, drawCalls);
}

// With threading the answer is always true, so the caller goes on to send its meshes and the end
// command; the render thread decides what comes of them.
bool GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, unsigned int availableChannels,
                                           unsigned int stride, VertexDeclaration* declaration,
                                           unsigned long maxVertices, unsigned long maxIndices,
                                           GfxPrimitiveType topology)
{
    if (!m_Threaded)
        return m_RealDevice->BeginDynamicBatching(channels, availableChannels, stride, declaration, maxVertices,
                                                  maxIndices, topology);
    // Whether the worker gets a chunk is known only there; a batch it cannot take is dropped there.
    WriteCommand(kGfxCmd_BeginDynamicBatching);
    GfxCmdBeginDynamicBatching c = {channels,          availableChannels,        stride,
                                    declaration,       (UInt32)maxVertices,      (UInt32)maxIndices,
                                    (SInt32)topology};
    Write(c);
    return true;
}

// The matrix is copied, but the indices go as an address and so have to stay unchanged until the
// render thread has run the command. The same holds for memory that the vertex description points
// to.
void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                       unsigned int firstVertex, unsigned int vertexCount,
                                       const unsigned short* indices, unsigned int indexCount,
                                       GfxTransformVerticesFlags flags)
{
    if (!m_Threaded)
    {
        m_RealDevice->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
        return;
    }
    WriteCommand(kGfxCmd_DynamicBatchMesh);
    // Filled here and copied in: the ring's units are 4-aligned and the command holds pointers.
    void* destination = m_CommandQueue->GetWriteDataPointer(sizeof(GfxCmdDynamicBatchMesh), 4);
    // The command word is already written at this point; without room for its data the call simply
    // ends.
    if (destination == nullptr)
        return;
    GfxCmdDynamicBatchMesh command;
    GfxCmdDynamicBatchMesh* const c = &command;
    memcpy(c->matrix, matrix.GetPtr(), sizeof(c->matrix));
    memcpy(&c->vertices, &vertices, sizeof(VertexBufferData));
    c->firstVertex = firstVertex;
    c->vertexCount = vertexCount;
    memcpy(&c->indices, &indices, sizeof(indices));
    c->indexCount = indexCount;
    c->flags = (SInt32)flags;
    memcpy(destination, &command, sizeof(command));
    SubmitCommands();
}

// Closes the batch opened by BeginDynamicBatching. The transform type is sent here and not with
// each mesh, so it applies to the batch as a whole.
void GfxDeviceClient::EndDynamicBatching(TransformType type)
{
    if (!m_Threaded)
    {
        m_RealDevice->EndDynamicBatching(type);
        return;
    }
    WriteCommand(kGfxCmd_EndDynamicBatching);
    Write((SInt32)type);
    SubmitCommands();
}

void GfxDeviceClient::DynamicBatchBillboards(const Billboard* const* billboards, int count, float* words,
                                             int wordCount)
{
    if (!m_Threaded)
    {
        m_RealDevice->DynamicBatchBillboards(billboards, count, words, wordCount);
        return;
    }
    // A negative count would turn into a huge size when converted to unsigned: -1 becomes
    // 4294967295. Such calls are dropped before anything is written.
    if (count < 0 || wordCount < 0)
        return;
    // The shapes stay the caller's (kept until its fence passes); the words are copied, as the
    // caller releases them at once. Either array is streamed above half the ring.
    WriteCommand(kGfxCmd_DynamicBatchBillboards);
    Write((SInt32)count);
    WriteDataBlock(billboards, (UInt32)count * (UInt32)sizeof(*billboards), false);
    Write((SInt32)wordCount);
    WriteDataBlock(words, (UInt32)wordCount * (UInt32)sizeof(*words), false);
}

// Like DynamicBatchMesh, this sends addresses for the vertices and indices, which have to stay
// valid until the command has run. A null matrix means identity, and the matrix itself is copied,
// so it may be temporary.
void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices,
                                         unsigned int vertexCount, const unsigned short* indices,
                                         unsigned int indexCount, ColorRGBA32 color)
{
    if (!m_Threaded)
    {
        m_RealDevice->DynamicBatchSprite(matrix, vertices, vertexCount, indices, indexCount, color);
        return;
    }
    WriteCommand(kGfxCmd_DynamicBatchSprite);
    // Filled here and copied in: the ring's units are 4-aligned and the command holds pointers.
    void* destination = m_CommandQueue->GetWriteDataPointer(sizeof(GfxCmdDynamicBatchSprite), 4);
    if (destination == nullptr)
        return;
    GfxCmdDynamicBatchSprite command;
    GfxCmdDynamicBatchSprite* const c = &command;
    const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
    memcpy(c->matrix, (matrix != nullptr ? *matrix : identity).GetPtr(), sizeof(c->matrix));
    memcpy(&c->vertices, &vertices, sizeof(vertices));
    c->vertexCount = vertexCount;
    memcpy(&c->indices, &indices, sizeof(indices));
    c->indexCount = indexCount;
    c->color[0] = color.r;
    c->color[1] = color.g;
    c->color[2] = color.b;
    c->color[3] = color.a;
    memcpy(destination, &command, sizeof(command));
    SubmitCommands();
}

// With threading the numbers are counted on the render thread, next to the draws they belong to in
// the order of the queue.
void GfxDeviceClient::AddBatchingStats(int triangles, int vertices, int drawCalls)
{
    // Written even while the main thread holds the device.
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_AddBatchingStats);
        Write((SInt32)triangles);
        Write((SInt32)vertices);
        Write((SInt32)drawCalls);
    }
    else
        m_RealDevice->AddBatchingStats(triangles, vertices, drawCalls);
}

void GfxDeviceClient::AddSetPassStat()
{
    // Written even while the main thread holds the device.
    if (m_Threaded)
    {
        WriteCommand(kGfxCmd_AddSetPassStat);
    }
    else
        m_RealDevice->AddSetPassStat();
}

void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (!m_Threaded)
    {
        m_RealDevice->ReleaseSharedMeshData(data);
        return;
    }
    // After every command before it that may still read the data.
    WriteCommand(kGfxCmd_ReleaseSharedMeshData);
    Write(data);
}

// Queued for the same reason as the mesh data: earlier commands may still read the texture data,
// so the release has to come behind them.
void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (!m_Threaded)
    {
        m_RealDevice->ReleaseSharedTextureData(data);
        return;
    }
    WriteCommand(kGfxCmd_ReleaseSharedTextureData);
    Write(data);
}

// The record is returned before the real buffer exists. Unlike the surfaces and buffers above, it
// is queued whenever there is a render thread, even if the main thread holds the device.
GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    if (!m_Threaded)
        return m_RealDevice->CreateGPUSkinPoseBuffer();
    ThreadedGPUSkinPoseBuffer* record = ORVEX_NEW_ALIGNED(ThreadedGPUSkinPoseBuffer, kMemGfxThread, 16)();
    WriteCommand(kGfxCmd_CreateGPUSkinPoseBuffer);
    Write(record);
    SubmitCommands();
    return record;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (!m_Threaded)
    {
        m_RealDevice->DeleteGPUSkinPoseBuffer(buffer);
        return;
    }
    // Deleting nothing is allowed with threading and writes no command.
    if (buffer == nullptr)
        return;
    WriteCommand(kGfxCmd_DeleteGPUSkinPoseBuffer);
    Write(static_cast<ThreadedGPUSkinPoseBuffer*>(buffer));
    SubmitCommands();
}

// The matrices are copied, so the caller may reuse its array at once; 50 bones of 64 bytes each
// make 3200 bytes. The bone count is stored in the record and also sent, because the reader
// derives the size of the data from it. A null buffer or a negative count is ignored.
void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount)
{
    if (!m_Threaded)
    {
        m_RealDevice->UpdateSkinPoseBuffer(buffer, poses, boneCount);
        return;
    }
    if (buffer == nullptr || boneCount < 0)
        return;
    ThreadedGPUSkinPoseBuffer* record = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    record->boneCount = boneCount;
    WriteCommand(kGfxCmd_UpdateSkinPoseBuffer);
    Write(record);
    Write((SInt32)boneCount);
    WriteBufferData(poses, boneCount * (int)sizeof(Matrix4x4f), false);
    SubmitCommands();
}

// The buffers go as addresses of client records and the stream description as a copy. The commands
// that create and fill those buffers have to be queued earlier.
void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* sourceBuffer,
                                GPUSkinPoseBuffer* poses, VertexBuffer* destination, int vertexCount,
                                int bonesPerVertex, unsigned int channelMask, bool lastThisFrame)
{
    if (!m_Threaded)
    {
        m_RealDevice->SkinOnGPU(source, sourceBuffer, poses, destination, vertexCount, bonesPerVertex,
                                channelMask, lastThisFrame);
        return;
    }
    WriteCommand(kGfxCmd_SkinOnGPU);
    GfxCmdSkinOnGPU c = {source,      sourceBuffer,   poses,       destination,
                         vertexCount, bonesPerVertex, channelMask, (UInt8)lastThisFrame,
                         {0, 0, 0}};
    Write(c);
    SubmitCommands();
}

// Returns a handle to a client record right away; the real surface appears once the command has
// run. The size, sample count and flags are kept in the record as well as sent, so that checks
// such as CheckTargetDimensions need not ask the device.
RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height,
                                                              int samples, int depth,
                                                              TextureDimension dimension,
                                                              RenderTextureFormat format,
                                                              unsigned int createFlags)
{
    if (!m_Threaded)
        return m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension,
                                                      format, createFlags);
    ClientDeviceRenderSurface* record =
        NewSurfaceRecord(texture, width, height, samples, createFlags, true, dimension);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateRenderColorSurface);
        Write(record);
        GfxCmdCreateColorSurface c = {texture,           width,          height,     samples, depth,
                                      (SInt32)dimension, (SInt32)format, createFlags};
        Write(c);
    }
    else
        record->real = m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth,
                                                              dimension, format, createFlags);
    return RenderSurfaceHandle(record);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                              int samples, TextureDimension dimension,
                                                              DepthBufferFormat format,
                                                              unsigned int createFlags)
{
    if (!m_Threaded)
        return m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, format,
                                                      createFlags);
    ClientDeviceRenderSurface* record =
        NewSurfaceRecord(texture, width, height, samples, createFlags, false, dimension);
    // Set after the common part, as only depth surfaces have this field filled in. It has to be in
    // place before the record's address is sent.
    record->depthFormat = format;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateRenderDepthSurface);
        Write(record);
        GfxCmdCreateDepthSurface c = {texture,           width,          height,     samples,
                                      (SInt32)dimension, (SInt32)format, createFlags};
        Write(c);
    }
    else
        record->real = m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension,
                                                              format, createFlags);
    return RenderSurfaceHandle(record);
}

// Before the record goes, it is taken out of the active targets; otherwise a later Clear or target
// change would write to freed memory. On the serialized route the record travels with the command
// and is left to the render thread. The caller's handle is emptied in both cases.
void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (!m_Threaded)
    {
        m_RealDevice->DestroyRenderSurface(surface);
        return;
    }
    ClientDeviceRenderSurface* record = ToClientSurface(surface);
    if (record == nullptr)
        return;
    for (int i = 0; i < 8; ++i)
        if (m_ActiveColor[i] == record)
            m_ActiveColor[i] = nullptr;
    if (m_ActiveDepth == record)
        m_ActiveDepth = nullptr;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyRenderSurface);
        Write(record);
    }
    else
    {
        m_RealDevice->DestroyRenderSurface(record->real);
        ORVEX_DELETE(record, kMemGfxDevice);
    }
    surface = RenderSurfaceHandle();
}

// Keeps the client's view of the active targets up to date, then passes the set on. The order
// matters: TrackTargetChange needs the old set, and CheckTargetDimensions the new one.
void GfxDeviceClient::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    if (!m_Threaded)
    {
        m_RealDevice->SetRenderTargets(setup);
        return;
    }
    TrackTargetChange(setup.colorCount, setup.color, setup.depth);
    // All eight slots are rewritten; those beyond the count become null, so no surface of the
    // previous set stays active by mistake.
    for (int i = 0; i < 8; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? ToClientSurface(setup.color[i]) : nullptr;
    m_ActiveDepth = ToClientSurface(setup.depth);
    m_ActiveTargetCount = setup.colorCount;
    m_CurrentCubemapFace = (CubemapFace)setup.cubemapFace;
    CheckTargetDimensions();
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRenderTargets);
        Write(setup);
        SubmitCommands();
        return;
    }
    // Works on a copy, so the caller's set-up keeps its client surfaces. Entries without a real
    // surface become the back buffer through RealSurface.
    GfxRenderTargetSetup real = setup;
    for (int i = 0; i < setup.colorCount && i < GfxRenderTargetSetup::kMaxColorSurfaces; ++i)
        real.color[i] = RealSurface(setup.color[i], true);
    real.depth = RealSurface(setup.depth, false);
    m_RealDevice->SetRenderTargets(real);
}

// Takes one of three routes: client records into the queue, real surfaces unwrapped from the
// records while the main thread holds the device, or the handles as given without threading. A
// handle without a record is passed on unchanged.
void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ResolveColorSurface);
        Write(source);
        Write(destination);
    }
    else if (m_Threaded)
        m_RealDevice->ResolveColorSurface(ToClientSurface(source) ? ToClientSurface(source)->real : source,
                                          ToClientSurface(destination) ? ToClientSurface(destination)->real
                                                                       : destination);
    else
        m_RealDevice->ResolveColorSurface(source, destination);
}

// The record's contents are marked as none, so a later target change does not count the surface as
// kept. An empty handle is ignored.
void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (!m_Threaded)
    {
        m_RealDevice->DiscardContents(surface);
        return;
    }
    ClientDeviceRenderSurface* record = ToClientSurface(surface);
    if (record == nullptr)
        return;
    record->contents = kSurfaceContentsNone;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DiscardContents);
        Write(record);
    }
    else
        m_RealDevice->DiscardContents(record->real);
}

// With threading this changes only the tracked contents of the active surfaces; no command is
// written and the device is not called.
void GfxDeviceClient::IgnoreNextUnresolveOnCurrentRenderTarget()
{
    if (!m_Threaded)
    {
        m_RealDevice->IgnoreNextUnresolveOnCurrentRenderTarget();
        return;
    }
    for (int i = 0; i < 8; ++i)
        if (m_ActiveColor[i] != nullptr)
            m_ActiveColor[i]->contents = kSurfaceContentsNone;
    if (m_ActiveDepth != nullptr)
        m_ActiveDepth->contents = kSurfaceContentsNone;
}

// As above but for one surface, which does not have to be active.
void GfxDeviceClient::IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface)
{
    if (!m_Threaded)
    {
        m_RealDevice->IgnoreNextUnresolveOnRS(surface);
        return;
    }
    if (ClientDeviceRenderSurface* record = ToClientSurface(surface))
        record->contents = kSurfaceContentsNone;
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
        Write(color);
        Write(depth);
    }
    else if (m_Threaded)
        m_RealDevice->ResolveDepthIntoTexture(ToClientSurface(color) ? ToClientSurface(color)->real : color,
                                              ToClientSurface(depth) ? ToClientSurface(depth)->real : depth);
    else
        m_RealDevice->ResolveDepthIntoTexture(color, depth);
}

// With threading the answer comes from the client's own list, without a wait, and names client
// records. An index outside 0 to 7 gives an empty handle, as does a slot with nothing bound.
RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (!m_Threaded)
        return m_RealDevice->GetActiveRenderColorSurface(index);
    return index >= 0 && index < 8 ? RenderSurfaceHandle(m_ActiveColor[index]) : RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface()
{
    if (!m_Threaded)
        return m_RealDevice->GetActiveRenderDepthSurface();
    return RenderSurfaceHandle(m_ActiveDepth);
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    if (!m_Threaded)
        return m_RealDevice->GetActiveRenderTargetCount();
    return m_ActiveTargetCount;
}

bool GfxDeviceClient::IsRenderTargetConfigValid(unsigned int width, unsigned int height,
                                                RenderTextureFormat format, DepthBufferFormat depthFormat)
{
    return m_RealDevice->IsRenderTargetConfigValid(width, height, format, depthFormat);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, unsigned int flags, unsigned int keepFlags)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetSurfaceFlags);
        // The command carries the client's surface; the render thread has to find the real one
        // behind it. On the direct route below this is done here.
        GfxCmdSurfaceFlags f = {surface.object, flags, keepFlags};
        Write(f);
    }
    else
        m_RealDevice->SetSurfaceFlags(m_Threaded && ToClientSurface(surface) ? ToClientSurface(surface)->real
                                                                             : surface,
                                      flags, keepFlags);
}

// The native handle is passed as a number; the client does not take hold of the object behind it.
void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_RegisterNativeTexture);
        GfxCmdRegisterNativeTexture r = {texture, nativeTexture, 0};
        Write(r);
        SubmitCommands();
    }
    else
        m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_UnregisterNativeTexture);
        Write(texture);
        SubmitCommands();
    }
    else
        m_RealDevice->UnregisterNativeTexture(texture);
}

// The command carries the size, so the reader knows how many bytes follow, or how many lie behind
// the address if the by-pointer flag is set. In that case the caller has to keep the pixels until
// the render thread has used them. An upload inside a recording is carried out once but leaves no
// list to replay.
void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension,
                                      const unsigned char* data, int dataSize, int width, int height,
                                      TextureFormat format, int mipCount, unsigned int uploadFlags,
                                      TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    if (!m_Serialize)
    {
        m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                      uploadFlags, usageMode, colorSpace);
        return;
    }
    SetRecordFailed();
    WriteCommand(kGfxCmd_UploadTexture2D);
    GfxCmdUploadTexture2D u = {
        texture,     (SInt32)dimension, dataSize,          width, height, (SInt32)format, mipCount,
        uploadFlags, (SInt32)usageMode, (SInt32)colorSpace};
    Write(u);
    WriteBufferData(data, dataSize, (uploadFlags & kGfxUploadByPointer) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const unsigned char* data, int dataSize,
                                             int mipLevel, int x, int y, int width, int height,
                                             TextureFormat format, TextureColorSpace colorSpace)
{
    if (!m_Serialize)
    {
        m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                             colorSpace);
        return;
    }
    SetRecordFailed();
    WriteCommand(kGfxCmd_UploadTextureSubData2D);
    GfxCmdUploadTextureSubData2D u = {texture, dataSize,       mipLevel,          x, y, width,
                                      height,  (SInt32)format, (SInt32)colorSpace};
    Write(u);
    // Partial uploads are always sent as a copy, so the caller may release the pixels as soon as
    // this returns.
    WriteBufferData(data, dataSize, false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize,
                                        int faceDataSize, int size, TextureFormat format, int mipCount,
                                        unsigned int uploadFlags, TextureColorSpace colorSpace)
{
    if (!m_Serialize)
    {
        m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                        uploadFlags, colorSpace);
        return;
    }
    // As with the 2D upload, a recording that contains this command gives no list.
    SetRecordFailed();
    WriteCommand(kGfxCmd_UploadTextureCube);
    GfxCmdUploadTextureCube u = {texture,        dataSize, faceDataSize, size,
                                 (SInt32)format, mipCount, uploadFlags,  (SInt32)colorSpace};
    Write(u);
    WriteBufferData(data, dataSize, (uploadFlags & kGfxUploadByPointer) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width,
                                      int height, int depth, TextureFormat format, int mipCount,
                                      unsigned int uploadFlags)
{
    if (!m_Serialize)
    {
        m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount,
                                      uploadFlags);
        return;
    }
    SetRecordFailed();
    WriteCommand(kGfxCmd_UploadTexture3D);
    GfxCmdUploadTexture3D u = {texture, dataSize,       width,    height,
                               depth,   (SInt32)format, mipCount, uploadFlags};
    Write(u);
    // The same choice as for 2D textures: the address with the flag, a copy without it.
    WriteBufferData(data, dataSize, (uploadFlags & kGfxUploadByPointer) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // The command goes behind those that still use the texture, and since textures are named by ID
    // there is no record to free.
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeleteTexture);
        Write(texture);
    }
    else
        m_RealDevice->DeleteTexture(texture);
}

RectT<int> GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height,
                                                TextureFormat format, int mipCount,
                                                TextureColorSpace colorSpace)
{
    if (!m_Serialize)
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace);
    // The creation goes to the ring and so is not part of the recording; a replay would lack it,
    // which is why no list may come of it.
    SetRecordFailed();
    // The answer is needed now: a recording would hold the command until the list is called.
    RectT<int> result;
    ThreadedStreamBuffer& ring = *GetMainQueue();
    ring.WriteValueType<UInt32>(kGfxCmd_CreateSparseTexture, 4);
    GfxCmdCreateSparseTexture c = {texture, width, height, (SInt32)format, mipCount, (SInt32)colorSpace,
                                   &result};
    ring.WriteValueType(c, 4);
    ring.WriteSubmitData();
    WaitForSignal();
    return result;
}

// Missing data or a size of zero or less is turned into size 0, and then no data follows the
// command. The reader can tell this from the size field.
void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip,
                                              const unsigned char* data, int dataSize, int rowPitch)
{
    if (!m_Serialize)
    {
        m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, rowPitch);
        return;
    }
    SetRecordFailed();
    const int size = data != nullptr && dataSize > 0 ? dataSize : 0;
    WriteCommand(kGfxCmd_UploadSparseTextureTile);
    GfxCmdUploadSparseTile c = {texture, tileX, tileY, mip, size, rowPitch};
    Write(c);
    if (size > 0)
        WriteBufferData(data, size, false);
}

// Returns only after the render thread has carried out everything up to and including this
// command.
void GfxDeviceClient::FinishRendering()
{
    if (!m_Serialize)
    {
        m_RealDevice->FinishRendering();
        return;
    }
    WriteCommand(kGfxCmd_FinishRendering);
    BlockUntilDone();
}

// A vertex is submitted at once, while normal, colour and texture coordinates are not. They apply
// to the vertex that comes after them and are handed over together with it.
void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
    {
        m_RealDevice->ImmediateVertex(x, y, z);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateVertex);
    Write(Vector3f(x, y, z));
    SubmitCommands();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateNormal);
        Write(Vector3f(x, y, z));
    }
    else
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateColor);
        Write(ColorRGBAf(r, g, b, a));
    }
    else
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateTexCoordAll);
        Write(Vector3f(x, y, z));
    }
    else
        m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_ImmediateTexCoord);
        Write((SInt32)unit);
        Write(Vector3f(x, y, z));
    }
    else
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (!m_Serialize)
    {
        m_RealDevice->ImmediateBegin(type, channels);
        return;
    }
    WriteCommand(kGfxCmd_ImmediateBegin);
    // The second field tells the reader whether a set of channels follows the command.
    GfxCmdImmediateBegin b = {(SInt32)type, channels != nullptr ? 1 : 0};
    Write(b);
    if (channels != nullptr)
        Write(*channels);
    SubmitCommands();
}

// Redirects everything written from now on to the buffer of context 1. Serializing is switched on
// even if the main thread holds the device, since a direct call would bypass the recording.
// Recordings cannot be nested. The active shader flags are carried over so that IsShaderActive
// keeps giving the right answer; the marks for shaders and stencil start fresh.
bool GfxDeviceClient::BeginRecording()
{
    if (!m_Threaded)
        return m_RealDevice->BeginRecording();
    Assert(m_RecordDepth == 0);
    ++m_RecordDepth;
    m_IsRecording = true;
    DisplayListContext* previous = m_CurrentContext;
    m_CurrentContext = m_DisplayListContext[m_RecordDepth];
    memcpy(m_CurrentContext->shadersActive, previous->shadersActive, sizeof(previous->shadersActive));
    m_CurrentContext->hasSetShaders = false;
    m_CurrentContext->stencilRef = 0;
    m_CommandQueue = m_CurrentContext->queue;
    m_Serialize = true;
    return true;
}

// Turns the recorded buffer into a list, goes back to the ring and then runs the list once,
// because until now its commands have only been written down. A recording marked as failed is run
// too, so its effects are not lost, but the caller gets false and no list. If the buffer itself
// lost commands, no list is made and nothing is run.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outDisplayList,
                                   const Glintwork::ShaderPassContext& context)
{
    if (!m_Threaded)
        return m_RealDevice->EndRecording(outDisplayList, context);
    DisplayListContext& recording = *m_CurrentContext;
    WriteCommand(kGfxCmd_DisplayListEnd);
    // A buffer that could not grow lost commands: such a list cannot be replayed.
    const bool failed = recording.recordFailed || recording.queue->HasWriteFailed();
    ThreadedDisplayList* list = nullptr;
    if (!recording.queue->HasWriteFailed())
        list = ORVEX_NEW(ThreadedDisplayList, kMemGfxDevice)(*this, recording.queue->GetBuffer(),
                                                             recording.queue->GetCurrentSize(), recording);
    // Only after the list has been built, as its constructor reads the buffer, the patches and the
    // called lists from this context.
    recording.Reset();
    --m_RecordDepth;
    m_IsRecording = m_RecordDepth > 0;
    // Returns to the route in force before the recording: serialized if nobody on this thread owns
    // the device, direct if the ownership count is above zero.
    m_Serialize = m_RecordDepth > 0 || (m_Threaded && m_ThreadOwnershipCount == 0);
    m_CurrentContext = m_DisplayListContext[m_RecordDepth];
    m_CommandQueue = m_CurrentContext->queue;
    // Has to come after the current queue has been restored; before that, the call would be
    // written into the buffer that was just emptied.
    if (list != nullptr)
        list->Call(context);
    if (failed)
    {
        if (list != nullptr)
            list->Release();
        *outDisplayList = nullptr;
        return false;
    }
    *outDisplayList = list;
    return true;
}

// The command holds the address of a local result and of the caller's pixels. Waiting for the
// render thread keeps both valid and makes the answer ready on return.
bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba32)
{
    if (!m_Serialize)
        return m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
    bool result = false;
    WriteCommand(kGfxCmd_CaptureScreenshot);
    GfxCmdCaptureScreenshot c = {left, bottom, width, height, rgba32, &result};
    Write(c);
    BlockUntilDone();
    return result;
}

// Works like CaptureScreenshot: the image and the result are filled in by the render thread while
// this thread waits.
bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                                    int destX, int destY)
{
    if (!m_Serialize)
        return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
    bool result = false;
    WriteCommand(kGfxCmd_ReadbackImage);
    GfxCmdReadbackImage r = {&image, left, bottom, width, height, destX, destY, &result};
    Write(r);
    BlockUntilDone();
    return result;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x,
                                            int y, int width, int height)
{
    if (!m_Serialize)
    {
        // While the main thread holds the device, the client records have to be unwrapped here;
        // without threading the handles are already real.
        if (m_Threaded)
            m_RealDevice->GrabIntoRenderTexture(ToClientSurface(color) ? ToClientSurface(color)->real : color,
                                                ToClientSurface(depth) ? ToClientSurface(depth)->real : depth,
                                                x, y, width, height);
        else
            m_RealDevice->GrabIntoRenderTexture(color, depth, x, y, width, height);
        return;
    }
    WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    GfxCmdGrab g = {color.object, depth.object, x, y, width, height};
    Write(g);
    SubmitCommands();
}

// Called ahead of a draw. With threading it only marks the bound surfaces as drawn on, and only
// while statistics are collected, because nothing else here needs that information. No command is
// written.
void GfxDeviceClient::BeforeDrawCall()
{
    if (!m_Threaded)
    {
        m_RealDevice->BeforeDrawCall();
        return;
    }
    if (!m_Stats.IsCollecting())
        return;
    for (int i = 0; i < 8; ++i)
        if (m_ActiveColor[i] != nullptr)
            m_ActiveColor[i]->contents = kSurfaceContentsDrawn;
    if (m_ActiveDepth != nullptr)
        m_ActiveDepth->contents = kSurfaceContentsDrawn;
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    if (!m_Serialize)
    {
        m_RealDevice->SetActiveContext(context);
        return;
    }
    WriteCommand(kGfxCmd_SetActiveContext);
    Write(context);
    // Waits until the switch has happened, so the caller can rely on the new context being active
    // when this returns.
    BlockUntilDone();
}

RenderTextureFormat GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice->GetDefaultRTFormat();
}

RenderTextureFormat GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice->GetDefaultHDRRTFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // The pattern of the calls that need a direct answer: borrow the device, ask, give it back. If
    // the device is not held already, this costs two waits for the render thread, one each way,
    // and inside a recording it also means that no list results.
    const bool borrowed = BorrowDevice();
    const auto result = m_RealDevice->GetNativeGfxDevice();
    ReturnDevice(borrowed);
    return result;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    const bool borrowed = BorrowDevice();
    const auto result = m_RealDevice->GetNativeTexturePointer(texture);
    ReturnDevice(borrowed);
    return result;
}

intptr_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    const bool borrowed = BorrowDevice();
    // Has to be asked between borrowing and returning, while no other thread is using the device.
    const auto result = m_RealDevice->GetNativeTextureID(texture);
    ReturnDevice(borrowed);
    return result;
}

void GfxDeviceClient::InsertCustomMarker(int eventID)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_InsertCustomMarker);
        Write((SInt32)eventID);
    }
    else
        m_RealDevice->InsertCustomMarker(eventID);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, unsigned long size)
{
    if (!m_Serialize)
    {
        m_RealDevice->SetComputeBufferData(buffer, data, size);
        return;
    }
    // The data is streamed in chunks, and the recording is marked so that this command is not
    // replayed from a list.
    SetRecordFailed();
    WriteCommand(kGfxCmd_SetComputeBufferData);
    Write(buffer);
    // The size goes ahead of the stream, since the reader has to know how many bytes to collect.
    Write((UInt32)size);
    // Always streamed, so that data of any size passes through the ring.
    m_CommandQueue->WriteStreamingData(data, (UInt32)size, 4, kGfxStreamChunkSize);
}

// The render thread writes straight into the caller's memory, so this waits until it has finished.
// The destination must have room for the size given.
void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* dest, unsigned long destSize)
{
    if (!m_Serialize)
    {
        m_RealDevice->GetComputeBufferData(buffer, dest, destSize);
        return;
    }
    // Answered now: a recording would hold the command until the list is called.
    ThreadedStreamBuffer& ring = *GetMainQueue();
    ring.WriteValueType<UInt32>(kGfxCmd_GetComputeBufferData, 4);
    ring.WriteValueType(buffer, 4);
    ring.WriteValueType((UInt32)destSize, 4);
    ring.WriteValueType(dest, 4);
    ring.WriteSubmitData();
    WaitForSignal();
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest,
                                             unsigned int destOffset)
{
    if (!m_Serialize)
    {
        m_RealDevice->CopyComputeBufferCount(source, dest, destOffset);
        return;
    }
    // The three values have to be read in this order: source, destination, then the offset in the
    // destination.
    WriteCommand(kGfxCmd_CopyComputeBufferCount);
    Write(source);
    Write(dest);
    Write((UInt32)destOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!m_Serialize)
    {
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
        return;
    }
    WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    Write((SInt32)index);
    Write(texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!m_Serialize)
    {
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
        return;
    }
    WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    Write((SInt32)index);
    Write(buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    if (!m_Serialize)
    {
        m_RealDevice->ClearRandomWriteTargets();
        return;
    }
    WriteCommand(kGfxCmd_ClearRandomWriteTargets);
}

// With threading a record is returned on both routes; its real program is either made here or by
// the render thread later. Dispatches may use the handle at once, as they are queued behind the
// creation.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const unsigned char* code, unsigned long codeSize)
{
    if (!m_Threaded)
        return m_RealDevice->CreateComputeProgram(code, codeSize);
    ClientDeviceComputeProgram* record = ORVEX_NEW_ALIGNED(ClientDeviceComputeProgram, kMemGfxThread, 16)();
    if (!m_Serialize)
    {
        record->real = m_RealDevice->CreateComputeProgram(code, codeSize);
        return ComputeProgramHandle(record);
    }
    SetRecordFailed();
    WriteCommand(kGfxCmd_CreateComputeProgram);
    Write(record);
    Write((UInt32)codeSize);
    // Streamed, so the code may be larger than a single unit of the ring allows; the size written
    // before it tells the reader where it ends.
    m_CommandQueue->WriteStreamingData(code, (UInt32)codeSize, 4, kGfxStreamChunkSize);
    return ComputeProgramHandle(record);
}

// Empties the caller's handle first, then leaves the record to the render thread or frees it here
// after the real program. An empty handle is ignored.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (!m_Threaded)
    {
        m_RealDevice->DestroyComputeProgram(program);
        return;
    }
    ClientDeviceComputeProgram* record = static_cast<ClientDeviceComputeProgram*>(program.object);
    program.Reset();
    if (record == nullptr)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeProgram);
        Write(record);
        return;
    }
    m_RealDevice->DestroyComputeProgram(record->real);
    ORVEX_DELETE(record, kMemGfxThread);
}

// Makes the records for all buffers first, so the caller's handles are complete whichever route
// follows. The queue then gets the count and the address of each record; the size of a buffer is
// read from its record.
void GfxDeviceClient::CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                                   ConstantBufferHandle* outBuffers)
{
    if (!m_Threaded)
    {
        m_RealDevice->CreateComputeConstantBuffers(count, sizes, outBuffers);
        return;
    }
    for (unsigned int i = 0; i < count; ++i)
    {
        ClientDeviceConstantBuffer* record = ORVEX_NEW_ALIGNED(ClientDeviceConstantBuffer, kMemGfxThread, 16)();
        record->size = sizes[i];
        outBuffers[i] = ConstantBufferHandle(record);
    }
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
        Write((SInt32)count);
        for (unsigned int i = 0; i < count; ++i)
            Write(outBuffers[i].object);
        return;
    }
    // The device takes a bounded number at a time.
    for (unsigned int first = 0; first < count; first += kMaxComputeConstantBuffers)
    {
        // Takes the full batch size or whatever is left. With a limit of N and N + 3 buffers there
        // are two rounds, the first of N and the second of 3.
        const unsigned int n = count - first < kMaxComputeConstantBuffers ? count - first : kMaxComputeConstantBuffers;
        ConstantBufferHandle real[kMaxComputeConstantBuffers];
        m_RealDevice->CreateComputeConstantBuffers(n, sizes + first, real);
        for (unsigned int i = 0; i < n; ++i)
            static_cast<ClientDeviceConstantBuffer*>(outBuffers[first + i].object)->real = real[i];
    }
}

// Queued, the records are left to the render thread. On the direct route they are freed here in
// batches, with the real handles gathered first. In both cases the caller's handles are emptied at
// the end.
void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers)
{
    if (!m_Threaded)
    {
        m_RealDevice->DestroyComputeConstantBuffers(count, buffers);
        return;
    }
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write((SInt32)count);
        for (unsigned int i = 0; i < count; ++i)
            Write(buffers[i].object);
    }
    else
    {
        for (unsigned int first = 0; first < count; first += kMaxComputeConstantBuffers)
        {
            const unsigned int n =
                count - first < kMaxComputeConstantBuffers ? count - first : kMaxComputeConstantBuffers;
            ConstantBufferHandle real[kMaxComputeConstantBuffers];
            for (unsigned int i = 0; i < n; ++i)
            {
                ClientDeviceConstantBuffer* record = static_cast<ClientDeviceConstantBuffer*>(buffers[first + i].object);
                // The real handle is copied out before the record is deleted. An empty entry keeps
                // its place with an empty handle, so the positions in the batch stay as they were.
                real[i] = record != nullptr ? record->real : ConstantBufferHandle();
                if (record != nullptr)
                    ORVEX_DELETE(record, kMemGfxThread);
            }
            m_RealDevice->DestroyComputeConstantBuffers(n, real);
        }
    }
    for (unsigned int i = 0; i < count; ++i)
        buffers[i].Reset();
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, unsigned long count, unsigned long stride,
                                          unsigned int flags)
{
    if (!m_Serialize)
    {
        m_RealDevice->CreateComputeBuffer(id, count, stride, flags);
        return;
    }
    WriteCommand(kGfxCmd_CreateComputeBuffer);
    Write(id);
    Write((UInt32)count);
    Write((UInt32)stride);
    Write((UInt32)flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    if (!m_Serialize)
    {
        m_RealDevice->DestroyComputeBuffer(id);
        return;
    }
    // An ID of 0 is ignored, so no command is written for a buffer that was not set.
    if (id.m_ID == 0)
        return;
    WriteCommand(kGfxCmd_DestroyComputeBuffer);
    Write(id);
}

// With threading the count is cut to the limit that the local array can hold; buffers beyond it
// are left out. Each buffer's record, size, offset and bind point are sent as one struct, followed
// by the data of all buffers as one stream into which the offsets point.
void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers,
                                                   unsigned int dirtyMask, unsigned long dataSize,
                                                   const unsigned char* data, const unsigned int* sizes,
                                                   const unsigned int* offsets, const int* bindPoints)
{
    if (!m_Threaded)
    {
        m_RealDevice->UpdateComputeConstantBuffers(count, buffers, dirtyMask, dataSize, data, sizes, offsets,
                                                   bindPoints);
        return;
    }
    if (count == 0)
        return;
    if (count > kMaxComputeConstantBuffers)
        count = kMaxComputeConstantBuffers;
    if (!m_Serialize)
    {
        ConstantBufferHandle real[kMaxComputeConstantBuffers];
        // Gathers the real handles from the records; an empty entry stays empty, so the bits of
        // the dirty mask still refer to the same positions.
        for (unsigned int i = 0; i < count; ++i)
            real[i] = buffers[i].object != nullptr ? static_cast<ClientDeviceConstantBuffer*>(buffers[i].object)->real
                                                   : ConstantBufferHandle();
        m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, dataSize, data, sizes, offsets,
                                                   bindPoints);
        return;
    }
    WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    Write((SInt32)count);
    Write((UInt32)dirtyMask);
    for (unsigned int i = 0; i < count; ++i)
    {
        GfxCmdConstantBufferUpdate u = {static_cast<ClientDeviceConstantBuffer*>(buffers[i].object), sizes[i],
                                        offsets[i], bindPoints[i]};
        Write(u);
    }
    Write((UInt32)dataSize);
    m_CommandQueue->WriteStreamingData(data, (UInt32)dataSize, 4, kGfxStreamChunkSize);
}

void GfxDeviceClient::UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                             const int* textureBindPoints, unsigned int samplerCount,
                                             const unsigned int* samplers, unsigned int inputBufferCount,
                                             const ComputeBufferID* inputBuffers,
                                             const int* inputBufferBindPoints, unsigned int outputBufferCount,
                                             const ComputeBufferID* outputBuffers,
                                             const TextureID* outputTextures,
                                             const unsigned int* outputBindPoints)
{
    if (!m_Serialize)
    {
        m_RealDevice->UpdateComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers,
                                             inputBufferCount, inputBuffers, inputBufferBindPoints,
                                             outputBufferCount, outputBuffers, outputTextures, outputBindPoints);
        return;
    }
    // Each group is one unit of interleaved records after its count.
    WriteCommand(kGfxCmd_UpdateComputeResources);
    Write((SInt32)textureCount);
    // The parallel arrays are merged, so two textures become the pairs of ID and bind point for
    // the first and the second. The unit is reserved even for a count of 0, which keeps the
    // sequence the same for the reader.
    if (GfxCmdComputeTexture* out = static_cast<GfxCmdComputeTexture*>(
            m_CommandQueue->GetWriteDataPointer((UInt32)(textureCount * sizeof(GfxCmdComputeTexture)), 4)))
        for (unsigned int i = 0; i < textureCount; ++i)
            out[i] = GfxCmdComputeTexture{textures[i], textureBindPoints[i]};
    Write((SInt32)samplerCount);
    // The inner check avoids copying from a null pointer when there are no samplers.
    if (void* out = m_CommandQueue->GetWriteDataPointer((UInt32)(samplerCount * sizeof(UInt32)), 4))
        if (samplerCount > 0)
            memcpy(out, samplers, samplerCount * sizeof(UInt32));
    Write((SInt32)inputBufferCount);
    if (GfxCmdComputeInput* out = static_cast<GfxCmdComputeInput*>(
            m_CommandQueue->GetWriteDataPointer((UInt32)(inputBufferCount * sizeof(GfxCmdComputeInput)), 4)))
        for (unsigned int i = 0; i < inputBufferCount; ++i)
            out[i] = GfxCmdComputeInput{inputBuffers[i], inputBufferBindPoints[i]};
    Write((SInt32)outputBufferCount);
    if (GfxCmdComputeOutput* out = static_cast<GfxCmdComputeOutput*>(
            m_CommandQueue->GetWriteDataPointer((UInt32)(outputBufferCount * sizeof(GfxCmdComputeOutput)), 4)))
        for (unsigned int i = 0; i < outputBufferCount; ++i)
            out[i] = GfxCmdComputeOutput{outputBuffers[i], outputTextures[i], outputBindPoints[i]};
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (!m_Threaded)
    {
        m_RealDevice->SetComputeProgram(program);
        return;
    }
    const ClientDeviceComputeProgram* record = static_cast<const ClientDeviceComputeProgram*>(program.object);
    // With threading an empty program is ignored, and the one set before stays in force.
    if (record == nullptr)
        return;
    if (!m_Serialize)
    {
        m_RealDevice->SetComputeProgram(record->real);
        return;
    }
    WriteCommand(kGfxCmd_SetComputeProgram);
    Write(record);
}

// The program is sent along with the three group counts, so the reader does not depend on an
// earlier SetComputeProgram to know which one is meant. An empty handle drops the call.
void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, unsigned int threadsX,
                                             unsigned int threadsY, unsigned int threadsZ)
{
    if (!m_Threaded)
    {
        m_RealDevice->DispatchComputeProgram(program, threadsX, threadsY, threadsZ);
        return;
    }
    const ClientDeviceComputeProgram* record = static_cast<const ClientDeviceComputeProgram*>(program.object);
    if (record == nullptr)
        return;
    if (!m_Serialize)
    {
        m_RealDevice->DispatchComputeProgram(record->real, threadsX, threadsY, threadsZ);
        return;
    }
    WriteCommand(kGfxCmd_DispatchComputeProgram);
    Write(record);
    Write((UInt32)threadsX);
    Write((UInt32)threadsY);
    Write((UInt32)threadsZ);
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
    {
        m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
        return;
    }
    // No submit here, so the draw reaches the render thread with the next command that submits.
    WriteCommand(kGfxCmd_DrawNullGeometry);
    Write((SInt32)topology);
    Write((SInt32)vertexCount);
    Write((SInt32)instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs,
                                               unsigned int argsOffset)
{
    if (!m_Serialize)
    {
        m_RealDevice->DrawNullGeometryIndirect(topology, bufferWithArgs, argsOffset);
        return;
    }
    WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
    Write((SInt32)topology);
    // The number of vertices is not known to this thread; it lies in the buffer, which is why only
    // its ID and an offset are sent.
    Write(bufferWithArgs);
    Write((UInt32)argsOffset);
}

void GfxDeviceClient::SetStereoTarget(StereoscopicEye eye)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetStereoTarget);
        Write((SInt32)eye);
    }
    else
        m_RealDevice->SetStereoTarget(eye);
}

// The new object is given this client and not the real device, so what it draws goes through the
// same routes as every other call, with or without a render thread.
DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ORVEX_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}
