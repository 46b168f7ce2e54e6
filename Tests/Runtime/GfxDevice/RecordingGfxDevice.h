/*
 * Gives tests a GfxDevice that draws nothing: most operations just append their name to a log,
 * while buffers, blend and similar states, the world matrix and the last draw are kept for
 * inspection. Buffers are byte vectors wrapped in the device's own buffer types, so data sent by
 * an update or written through a mapped pointer can be read back directly. Dynamic geometry goes
 * through TestDynamicVBO, which the device creates itself, and RunFillJob serves as a geometry job
 * with an easily recognised result. Tests steer failures through public fields such as
 * maxBufferBytes and refuseChunks.
 */
#pragma once

// Stands for records of the shader system that tests pass through by reference unread.
template <class T> T& OpaqueRecord()
{
    // Each type T has its own block of 256 zero bytes, shared by all calls for that type. No T is
    // constructed in it, so the reference is good for passing on but not for reading members.
    alignas(16) static char storage[256];
    return *reinterpret_cast<T*>(storage);
}

// A device for tests: every pure operation it receives is logged by name, buffers are plain
// memory, and its dynamic vertex buffer keeps the last chunk. Made under kMemGfxDevice so that
// DestroyGfxDevice can free it.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DeviceStateMap.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Color.h"

#include <cstring>
#include <string>
#include <vector>

// Adds the bytes to a buffer type of the device. The downcasts in RecordingGfxDevice rely on each
// buffer having been made by its own create methods.
template <class Base> class TestBuffer : public Base
{
  public:
    // As long as the last accepted update, and empty before the first one.
    std::vector<UInt8> data;
};
typedef TestBuffer<IndexBuffer> TestIndexBuffer;
typedef TestBuffer<VertexBuffer> TestVertexBuffer;

// Hands out its own vectors as chunk memory and notes what the caller releases. There is one set
// of vectors, so a new chunk replaces the contents of the previous one.
class TestDynamicVBO : public DynamicVBO
{
  public:
    bool GetChunk(unsigned vertexStride, unsigned maxVertices, unsigned maxIndices,
                  GfxPrimitiveType primitive, void** outVertices, void** outIndices) override
    {
        // A refusal leaves the out pointers and everything recorded from the last chunk as they
        // were.
        if (refuseChunks)
            return false;
        stride = vertexStride;
        chunkPrimitive = primitive;
        // The cast makes the product a size_t: a stride of 32 and 100 vertices give 3200 zero
        // bytes. Assigning can move the storage, so pointers from an earlier chunk must not be
        // used after this.
        vertices.assign((size_t)vertexStride * maxVertices, 0);
        indices.assign(maxIndices, 0);
        *outVertices = vertices.data();
        // With no indices asked for, outIndices is not touched, so a caller may pass null for it
        // but must not read it afterwards.
        if (maxIndices > 0)
            *outIndices = indices.data();
        return true;
    }
    void ReleaseChunk(unsigned actualVertices, unsigned actualIndices) override
    {
        // The vectors keep the size that was asked for, so these counts tell how much of them the
        // caller really filled.
        releasedVertices = actualVertices;
        releasedIndices = actualIndices;
        releasedVertexCounts.push_back(actualVertices);
    }
    void DrawChunk(const ChannelAssigns&, VertexDeclaration*) override { ++draws; }

    // Set by a test to make GetChunk fail.
    bool refuseChunks = false;
    unsigned stride = 0;
    GfxPrimitiveType chunkPrimitive = kPrimitiveTriangles;
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    unsigned releasedVertices = 0;
    unsigned releasedIndices = 0;
    std::vector<unsigned> releasedVertexCounts; // every chunk's, in order
    int draws = 0;
};

// A geometry job writes its value into every byte of its range.
struct FillJob
{
    UInt8* mapped; // filled in by the scheduler
    UInt8 value;
    // In bytes; the memory at mapped must be at least this long.
    unsigned size;
};

// Takes a void pointer, as a job function does; it must point to a FillJob that lives until the
// job has run.
inline void RunFillJob(void* data)
{
    FillJob* job = static_cast<FillJob*>(data);
    // With no memory mapped the job does nothing, so it can still be run after a failed lock.
    if (job->mapped != nullptr)
        memset(job->mapped, job->value, job->size);
}

// Tests compare the log with an expected sequence, so adding or moving a Log call changes what
// they see. The const getters log nothing, and neither do BeginWriteIndices or the create and
// delete methods of buffers.
class RecordingGfxDevice : public GfxThreadableDevice
{
  public:
    // The operations received, in order, by name.
    std::vector<std::string> log;
    // Buffers refuse to grow past this many bytes.
    unsigned long maxBufferBytes = ~0ul;
    // BeginWriteIndices answers null.
    bool refuseIndexLock = false;
    // Copied from the latest DrawBuffers; an earlier draw's ranges are replaced, not added to.
    std::vector<DrawBuffersRange> drawnRanges;
    // This and drawnVertexBuffer only point to the buffers of the latest draw. They own nothing
    // and dangle once the buffer is deleted.
    IndexBuffer* drawnIndexBuffer = nullptr;
    VertexBuffer* drawnVertexBuffer = nullptr;
    Matrix4x4f world = Matrix4x4f::CreateIdentity();
    bool backface = false;

    RecordingGfxDevice() { m_IsThreadable = true; }
    // Has to run here: after this destructor the overrides of this class are out of reach for
    // virtual calls from the base, among them those that free test buffers.
    ~RecordingGfxDevice() override { CleanupSharedBuffers(); }

    // The cast holds because CreateDynamicVBO below makes a TestDynamicVBO.
    TestDynamicVBO& GetTestDynamicVBO() { return static_cast<TestDynamicVBO&>(GetDynamicVBO()); }
    using GfxDevice::m_AllWhiteVertexBuffer;
    using GfxDevice::m_BuiltinParamIndices;
    using GfxDevice::m_CustomIndexBuffer;
    using GfxDevice::m_NullParamIndices;

    void Clear(unsigned, const ColorRGBAf&, float, unsigned) override { Log("Clear"); }
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Log("CreateBlendState");
        // The log gets an entry for each request, while the state itself comes from the map, so
        // requests and stored states can be counted apart.
        return m_BlendStates.Get(state);
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        Log("CreateDepthState");
        return m_DepthStates.Get(state);
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        Log("CreateStencilState");
        return m_StencilStates.Get(state);
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        Log("CreateRasterState");
        return m_RasterStates.Get(state);
    }
    void SetBlendState(const DeviceBlendState*, float) override { Log("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { Log("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { Log("SetDepthState"); }
    void SetStencilState(const DeviceStencilState*, int) override { Log("SetStencilState"); }
    void SetSRGBWrite(bool) override { Log("SetSRGBWrite"); }
    // The comma operator logs first and then yields false; CaptureScreenshot and ReadbackImage use
    // the same form.
    bool GetSRGBWrite() override { return Log("GetSRGBWrite"), false; }
    void SetUserBackfaceMode(bool enable) override
    {
        Log("SetUserBackfaceMode");
        // Also stored in the base class's member, so that code reading the mode there sees the
        // change.
        m_UserBackfaceMode = enable;
    }
    void SetForceCullMode(CullMode mode) override
    {
        Log("SetForceCullMode");
        m_ForceCullMode = mode;
    }
    void SetWireframe(bool) override { Log("SetWireframe"); }
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        Log("SetWorldMatrix");
        world = m;
    }
    // View and projection are logged but not stored, so setting them does not alter what the
    // getters return.
    void SetViewMatrix(const Matrix4x4f&) override { Log("SetViewMatrix"); }
    void SetProjectionMatrix(const Matrix4x4f&) override { Log("SetProjectionMatrix"); }
    // All the matrix getters answer with the world matrix: identity at first, and after
    // SetWorldMatrix(m) even GetProjectionMatrix returns m.
    const Matrix4x4f& GetWorldViewMatrix() const override { return world; }
    const Matrix4x4f& GetWorldMatrix() const override { return world; }
    const Matrix4x4f& GetViewMatrix() const override { return world; }
    const Matrix4x4f& GetProjectionMatrix() const override { return world; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return world; }
    void SetBackfaceMode(bool enable) override
    {
        Log("SetBackfaceMode");
        backface = enable;
    }
    void SetViewport(const RectT<int>&) override { Log("SetViewport"); }
    // A default rectangle, whatever SetViewport was given; GetScissorRect does the same.
    RectT<int> GetViewport() const override { return RectT<int>(); }
    void SetScissorRect(const RectT<int>&) override { Log("SetScissorRect"); }
    void DisableScissor() override { Log("DisableScissor"); }
    bool IsScissorEnabled() const override { return false; }
    RectT<int> GetScissorRect() const override { return RectT<int>(); }
    TextureCombinersHandle CreateTextureCombiners(int, const Glintwork::TextureBinding*,
                                                  const Glintwork::PropertySheet*, bool, bool) override
    {
        Log("CreateTextureCombiners");
        return TextureCombinersHandle();
    }
    void DeleteTextureCombiners(TextureCombinersHandle&) override { Log("DeleteTextureCombiners"); }
    void SetTexture(ShaderType, int, int, TextureID, TextureDimension, float) override { Log("SetTexture"); }
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, bool,
                          TextureColorSpace) override
    {
        Log("SetTextureParams");
    }
    void SetMaterialProperties(const MaterialPropertyBlock&) override { Log("SetMaterialProperties"); }
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(Glintwork::SubProgram*) override { Log("DestroySubProgram"); }
    void DisableLights(int) override { Log("DisableLights"); }
    void SetLight(int, const GfxVertexLight&) override { Log("SetLight"); }
    void SetAmbient(const ColorRGBAf&) override { Log("SetAmbient"); }

    IndexBuffer* CreateIndexBuffer() override
    {
        // Allocated under the label that FreeTestBuffer uses to free it; the two have to agree.
        TestIndexBuffer* buffer = ORVEX_NEW(TestIndexBuffer, kMemGfxDevice)();
        // Tells the base class about the new buffer. DeleteIndexBuffer makes the matching call, so
        // the two must stay paired.
        OnCreateIndexBuffer(buffer);
        return buffer;
    }
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode, GfxBufferLabel label, unsigned long size,
                           const void* data, unsigned) override
    {
        UpdateTestBuffer("UpdateIndexBuffer", buffer, label, size, data);
    }
    void* BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long) override
    {
        // Points straight into the buffer's bytes. The offset must lie within the size of the last
        // update; the length is ignored.
        return refuseIndexLock ? nullptr : static_cast<TestIndexBuffer*>(buffer)->data.data() + offset;
    }
    void DeleteIndexBuffer(IndexBuffer* buffer) override
    {
        // The base class is told while the buffer still exists, so this must come before the
        // memory is freed.
        OnDeleteIndexBuffer(buffer);
        FreeTestBuffer(buffer);
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        TestVertexBuffer* buffer = ORVEX_NEW(TestVertexBuffer, kMemGfxDevice)();
        OnCreateVertexBuffer(buffer);
        return buffer;
    }
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode, GfxBufferLabel label, unsigned long size,
                            const void* data, unsigned) override
    {
        UpdateTestBuffer("UpdateVertexBuffer", buffer, label, size, data);
    }
    void* BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long) override
    {
        // Logged before the answer is known, so a lock that gives null appears in the log too.
        Log("BeginWriteVertices");
        TestVertexBuffer* test = static_cast<TestVertexBuffer*>(buffer);
        // A buffer without bytes, such as one whose first update was refused, answers null
        // explicitly, because data() of an empty vector need not be null.
        return test->data.empty() ? nullptr : test->data.data() + offset;
    }
    // Writers wrote directly into the vector, so there is nothing to copy back here.
    void EndWriteVertices(VertexBuffer*, unsigned long) override { Log("EndWriteVertices"); }
    void DeleteVertexBuffer(VertexBuffer* buffer) override
    {
        OnDeleteVertexBuffer(buffer);
        FreeTestBuffer(buffer);
    }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        Log("DrawBuffers");
        drawnIndexBuffer = indexBuffer;
        // Only the first stream is kept. With a count of 0 the array is not read, so it may be
        // null.
        drawnVertexBuffer = streamCount > 0 ? streams[0].buffer : nullptr;
        // A copy, so tests can look at the ranges after the caller's array is gone.
        drawnRanges.assign(ranges, ranges + rangeCount);
    }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID, int, int, int, int, TextureDimension,
                                                 RenderTextureFormat, unsigned) override
    {
        Log("CreateRenderColorSurface");
        // No surface is made; callers get a default handle, the same as the getters for the active
        // surfaces return.
        return RenderSurfaceHandle();
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID, int, int, int, TextureDimension,
                                                 DepthBufferFormat, unsigned) override
    {
        Log("CreateRenderDepthSurface");
        return RenderSurfaceHandle();
    }
    void DestroyRenderSurface(RenderSurfaceHandle&) override { Log("DestroyRenderSurface"); }
    void SetRenderTargets(const GfxRenderTargetSetup&) override { Log("SetRenderTargets"); }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override
    {
        Log("ResolveColorSurface");
    }
    void DiscardContents(RenderSurfaceHandle&) override { Log("DiscardContents"); }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return RenderSurfaceHandle(); }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return RenderSurfaceHandle(); }
    // One target, regardless of what SetRenderTargets received.
    int GetActiveRenderTargetCount() override { return 1; }
    void SetSurfaceFlags(RenderSurfaceHandle, unsigned, unsigned) override { Log("SetSurfaceFlags"); }
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char*, int, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
        // The uploads note the call alone; pixels are neither read nor kept.
        Log("UploadTexture2D");
    }
    void UploadTextureSubData2D(TextureID, const unsigned char*, int, int, int, int, int, int, TextureFormat,
                                TextureColorSpace) override
    {
        Log("UploadTextureSubData2D");
    }
    void UploadTextureCube(TextureID, const unsigned char*, int, int, int, TextureFormat, int, unsigned,
                           TextureColorSpace) override
    {
        Log("UploadTextureCube");
    }
    void UploadTexture3D(TextureID, const unsigned char*, int, int, int, int, TextureFormat, int,
                         unsigned) override
    {
        Log("UploadTexture3D");
    }
    void DeleteTexture(TextureID) override { Log("DeleteTexture"); }
    PresentMode GetPresentMode() override { return kPresentAfterDraw; }
    void BeginFrame() override
    {
        Log("BeginFrame");
        // Keeps the base class's frame flag in step, so BeginFrame and EndFrame have to come in
        // pairs.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        Log("EndFrame");
        m_InsideFrame = false;
    }
    void PresentFrame() override { Log("PresentFrame"); }
    bool IsValidState() override { return true; }
    void FinishRendering() override { Log("FinishRendering"); }
    bool CaptureScreenshot(int, int, int, int, unsigned char*) override
    {
        return Log("CaptureScreenshot"), false;
    }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override
    {
        return Log("ReadbackImage"), false;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override
    {
        Log("GrabIntoRenderTexture");
    }
    void BeforeDrawCall() override { Log("BeforeDrawCall"); }
    // GetTestDynamicVBO depends on this exact type.
    DynamicVBO* CreateDynamicVBO() override { return ORVEX_NEW(TestDynamicVBO, kMemGfxDevice)(); }
    int IsCombineModeSupported(unsigned) override { return 0; }

    // The number of entries in the map, as opposed to the number of CreateBlendState calls in the
    // log.
    size_t BlendStateCount() const { return m_BlendStates.size(); }

  private:
    void Log(const char* name) { log.push_back(name); }

    // Shared by both kinds of buffer. An accepted update replaces the size, the label and, if data
    // is given, the bytes.
    template <class Base>
    void UpdateTestBuffer(const char* operation, Base* buffer, GfxBufferLabel label, unsigned long size,
                          const void* data)
    {
        Log(operation);
        // A refused update is already in the log but leaves the old bytes, label and size, which
        // is how a caller can notice it. The limit itself is allowed: with 100, a size of 100
        // passes and 101 is refused.
        if (size > maxBufferBytes)
            return;
        std::vector<UInt8>& storage = static_cast<TestBuffer<Base>*>(buffer)->data;
        // Old bytes survive if no data is given: growing from 64 to 96 keeps the first 64 and adds
        // 32 zeros. Resizing can move the storage, so pointers mapped earlier are no longer valid.
        storage.resize(size);
        if (data != nullptr)
            memcpy(storage.data(), data, size);
        // Set last, so that the recorded size agrees with the bytes held.
        buffer->SetLabelAndSize(label, (UInt32)size);
    }
    // Casts back to the type that was allocated, so that the vector is destroyed along with the
    // buffer.
    template <class Base> static void FreeTestBuffer(Base* buffer)
    {
        TestBuffer<Base>* owned = static_cast<TestBuffer<Base>*>(buffer);
        ORVEX_DELETE(owned, kMemGfxDevice);
    }

    DeviceStateMap<GfxBlendState, DeviceBlendState> m_BlendStates;
    DeviceStateMap<GfxDepthState, DeviceDepthState> m_DepthStates;
    DeviceStateMap<GfxStencilState, DeviceStencilState> m_StencilStates;
    DeviceStateMap<GfxRasterState, DeviceRasterState> m_RasterStates;
};
