/*
 * Puts a GfxDevice in front of the real one, so engine code uses the same interface whether an
 * operation runs at once or is written to a stream and replayed later. A call first updates the
 * cached fields it concerns; m_Serialize then decides between writing to m_CommandQueue and
 * calling m_RealDevice. During a recording m_CommandQueue is the recording buffer instead of the
 * ring, so the same writing path fills either one. An operation without a command borrows the real
 * device for the length of the call. The device must be attached with SetRealGfxDevice before
 * operations can reach it.
 */
#pragma once

// The device the engine talks to when the real device is not used directly. Every operation
// first updates the client's own cached state (where it keeps one), then goes to the real
// device; queries of that state are answered without asking it. Without a render thread the
// real device runs on the calling (main) thread, so the client calls it at once.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"

// Forward declarations are enough because the header uses these types only through pointers. Code
// that deletes or looks inside one needs its full definition, so that work belongs in the source
// file.
class GfxBuffer;
class GfxDeviceWorker;
class ThreadedDisplayList;
class ThreadedStreamBuffer;
class ThreadedVertexDeclarationCache;
struct ClientDeviceRenderSurface;
struct ClientStateMaps;
struct DisplayListContext;

class GfxDeviceClient : public GfxDevice
{
  public:
    // threaded: operations are written into the command ring that the worker's render thread
    // replays; otherwise they go straight to the real device.
    GfxDeviceClient(bool threaded, bool noWorker);
    // Has the worker to release, since m_Worker is owned. The real device must not be deleted
    // through m_RealDevice as well: the worker destroys it, and a second delete would free it
    // twice.
    ~GfxDeviceClient() override;

    // Attaches the real device (null detaches) and copies its fixed properties.
    void SetRealGfxDevice(GfxThreadableDevice* device);
    // Null while no device is attached. In threaded mode the render thread is using this device,
    // so a main-thread caller that goes to it directly has to borrow it first.
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    // Takes ownership of the worker that made the real device.
    void SetWorker(GfxDeviceWorker* worker) { m_Worker = worker; }
    // The client keeps ownership, so a caller may use the worker but must not delete it.
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    // Tells whether an operation is written as a command rather than called. Ask this, not
    // IsThreaded, before writing to the stream, because it is the flag that guarantees a stream
    // exists.
    bool IsSerializing() const { return m_Serialize; }

    // Threaded mode.
    ThreadedStreamBuffer* GetCommandQueue() const { return m_CommandQueue; }
    // Gives the ring even while a display list is being recorded, when GetCommandQueue gives the
    // recording buffer. Use it for commands that must reach the render thread now instead of
    // becoming part of the list.
    ThreadedStreamBuffer* GetMainQueue() const;
    // Has to come before any wait for the render thread: a wait on commands that were written but
    // not yet handed over could not end.
    void SubmitCommands();
    void WaitForSignal();
    void WaitForPendingPresent();
    // A data block by the stream's rule: by pointer, inline, or streamed when above half the
    // ring outside a recording.
    void WriteBufferData(const void* data, int size, bool byPointer);
    // A block inline (one unit; with submits around it when asked) or, above half the ring and
    // outside a recording, streamed.
    void WriteDataBlock(const void* data, UInt32 size, bool submitInline);
    void DoLockstep();
    // Display-list replay keeps the client's mirror of the device state in step.
    void UpdateFogEnabled(const GfxFogParams& fog);
    // This and UpdateFogEnabled serve fog that was set from inside a list. Such fog did not pass
    // through EnableFFFog or DisableFFFog, so the mirror would otherwise still describe the state
    // from before the list.
    void UpdateFogDisabled();
    // The array comes without a length, so the caller must supply one entry for each shader type
    // the client reads.
    void UpdateShadersActive(const bool* active);
    // A list called while recording: the recording holds the reference the call took.
    void NoteCallWhileRecording(ThreadedDisplayList* list);

    // Cached state.
    void SetMaxBufferedFrames(int frames) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetLODFade(float fade) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetStencilRefWhenStencilWasSkipped(int value) override;
    // Makes the cached world-view product out of date. The product is not needed until someone
    // asks for it, so several changes in a row can share one recomputation.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // Const for callers, yet able to refresh m_WorldViewMatrix and clear dirty bits, which is why
    // both of those fields are mutable. Two threads calling it at the same time could therefore
    // both write.
    const Matrix4x4f& GetWorldViewMatrix() const override;
    // Returns a reference to the live field, not a snapshot. To restore the matrix later, copy it
    // first: a held reference shows the new matrix as soon as SetWorldMatrix stores one.
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override;
    // Gives back the matrix as the caller passed it. Use GetDeviceProjectionMatrix for the form
    // the device works with, and do not feed that form back into SetProjectionMatrix, or it could
    // be converted twice.
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void SetViewport(const RectT<int>& rect) override;
    // Answered from the cache, so it shows the last viewport given to the client even when the
    // render thread has not yet replayed that command.
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    RectT<int> GetScissorRect() const override { return m_ScissorRect; }
    // Compares with 1 because the field has three states: 1 gives true, while 0 and -1 (unknown)
    // both give false. A plain conversion to bool would report the unknown state as enabled.
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    void SetAmbient(const ColorRGBAf& ambient) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void DisableLights(int startLight) override;
    void EnableFFFog(const GfxFogParams& fog) override;
    void DisableFFFog() override;
    // Needed when the device state may have changed without going through the client, since the
    // cached values then no longer prove what the device holds. The -1 value of m_ScissorEnabled
    // exists for such a case.
    void InvalidateState() override;

    // Frames, synchronisation and statistics.
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void PresentFrame(const ChannelAssigns* channels) override;
    bool HandleInvalidState() override;
    // The returned number is what the caller later passes to WaitOnCPUFence. Keep the whole
    // UInt32, as a narrower copy could name a different fence.
    UInt32 InsertCPUFence() override;
    UInt32 GetNextCPUFence() override;
    void WaitOnCPUFence(UInt32 fence) override;
    // Pair each call with ReleaseThreadOwnership. Ownership is tracked with a count, so an
    // unmatched call leaves the count off for later callers.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    int GetCurrentGPU() override { return m_CurrentGPU; }
    int GetMultiGPUCount() override;
    PresentMode GetPresentMode() override;
    // Empty here, as is AfterPluginRender: the client neither writes a command nor calls the real
    // device for either of them.
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    bool IsValidState() override;
    bool SetDisplayTarget(unsigned int displayIndex) override;
    void ResetDynamicResources() override;
    void ImmediateEnd() override;
    void ScheduleGeometryJobs(void (*jobFunction)(void*), const GeometryJobInstruction* instructions,
                              unsigned int count) override;
    void SyncGeometryJob(UniqueSmallID id) override;
    void EndGeometryJobFrame() override;

    // Forwarded as they are.
    void Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Takes the alpha reference as a FloatVal together with the sheet and context needed to
    // resolve it. SetBlendState below takes a plain float, which is already fixed when the call is
    // made.
    void RecordSetBlendState(const DeviceBlendState* state, const Glintwork::FloatVal& alphaRef,
                             const Glintwork::PropertySheet* sheet,
                             const Glintwork::ShaderPassContext& context) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetForceCullMode(CullMode mode) override;
    void SetFFLightmapScaleOffset(const Vector4f& scaleOffset) override;
    void SetBackfaceMode(bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void RecordSetFFMaterial(const Glintwork::VectorVal& ambient, const Glintwork::VectorVal& diffuse,
                             const Glintwork::VectorVal& specular, const Glintwork::VectorVal& emissive,
                             const Glintwork::FloatVal& shininess, const Glintwork::PropertySheet* sheet,
                             const Glintwork::ShaderPassContext& context) override;
    void SetFFMaterial(const GfxMaterialParams& params) override;
    void RecordSetFFColor(const Glintwork::VectorVal& color, const Glintwork::PropertySheet* sheet,
                          const Glintwork::ShaderPassContext& context) override;
    void SetFFColor(const ColorRGBAf& color) override;
    void RecordEnableFFFog(FogMode mode, const Glintwork::FloatVal& start, const Glintwork::FloatVal& end,
                           const Glintwork::FloatVal& density, const Glintwork::VectorVal& color,
                           const Glintwork::PropertySheet* sheet,
                           const Glintwork::ShaderPassContext& context) override;
    TextureCombinersHandle CreateTextureCombiners(int count, const Glintwork::TextureBinding* bindings,
                                                  const Glintwork::PropertySheet* sheet, bool hasVertexColor,
                                                  bool usesAddSpecular) override;
    // Takes the handle by reference, so the call can reset the caller's variable. Other copies of
    // the handle are not reached and must not be used afterwards.
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Glintwork::PropertySheet* sheet,
                             const Glintwork::ShaderPassContext& context) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                    TextureDimension dimension, float bias) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, bool hasMipMap,
                          TextureColorSpace colorSpace) override;
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(Glintwork::SubProgram** programs, const Glintwork::PropertySheet* sheet,
                              const Glintwork::ShaderPassContext& context) override;
    // Has to be answered on the calling thread, possibly before queued shader changes are
    // replayed. That is why UpdateShadersActive must run when a list changes the active shaders.
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(Glintwork::SubProgram* subProgram) override;
    void SetConstantBufferInfo(int id, int size) override;
    // A queued command cannot return a value, yet the caller needs a buffer pointer at once. In
    // serialized mode the client therefore returns a record of its own, and later commands refer
    // to it.
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned long size,
                           const void* data, unsigned int flags) override;
    // The caller fills the returned memory and must then call EndWriteIndices on the same buffer.
    // The pointer is not to be used after that call.
    void* BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size) override;
    // bytesWritten may be smaller than the size asked for at the start, but not larger. For
    // example, after reserving 600 bytes and filling 100 indices of two bytes each, pass 200.
    void EndWriteIndices(IndexBuffer* buffer, unsigned long bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                            unsigned long size, const void* data, unsigned int flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size) override;
    void EndWriteVertices(VertexBuffer* buffer, unsigned long bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;
    void AddStaticBatchStats(unsigned int triangles, unsigned int vertices, unsigned int drawCalls) override;
    // Opens a batch that EndDynamicBatching closes, with the batch calls in between. Check the
    // result first: on false no batch is open. The vertex and index maximums are upper bounds for
    // everything added before the end.
    bool BeginDynamicBatching(const ChannelAssigns& channels, unsigned int availableChannels,
                              unsigned int stride, VertexDeclaration* declaration, unsigned long maxVertices,
                              unsigned long maxIndices, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                          unsigned int firstVertex, unsigned int vertexCount, const unsigned short* indices,
                          unsigned int indexCount, GfxTransformVerticesFlags flags) override;
    void EndDynamicBatching(TransformType type) override;
    void DynamicBatchBillboards(const Billboard* const* billboards, int count, float* words,
                                int wordCount) override;
    void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices, unsigned int vertexCount,
                            const unsigned short* indices, unsigned int indexCount,
                            ColorRGBA32 color) override;
    void AddBatchingStats(int triangles, int vertices, int drawCalls) override;
    void AddSetPassStat() override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* sourceBuffer, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, unsigned int channelMask,
                   bool lastThisFrame) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                 int depth, TextureDimension dimension,
                                                 RenderTextureFormat format,
                                                 unsigned int createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 TextureDimension dimension, DepthBufferFormat format,
                                                 unsigned int createFlags) override;
    // Takes the handle by reference so that the call can clear it. Copies held elsewhere still
    // name the destroyed surface.
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    // Must also refresh the tracked active targets, because GetActiveRenderColorSurface,
    // GetActiveRenderDepthSurface and GetActiveRenderTargetCount describe the targets set last,
    // not those the render thread has reached.
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void IgnoreNextUnresolveOnCurrentRenderTarget() override;
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    // There are eight tracked colour slots, so an index must lie from 0 to 7.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    bool IsRenderTargetConfigValid(unsigned int width, unsigned int height, RenderTextureFormat format,
                                   DepthBufferFormat depthFormat) override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, unsigned int flags, unsigned int keepFlags) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    // dataSize is the number of bytes readable at data. The stream needs it to copy or send the
    // block, since the pointer alone does not say where the block ends.
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const unsigned char* data,
                         int dataSize, int width, int height, TextureFormat format, int mipCount,
                         unsigned int uploadFlags, TextureUsageMode usageMode,
                         TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const unsigned char* data, int dataSize, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format,
                                TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize, int faceDataSize,
                           int size, TextureFormat format, int mipCount, unsigned int uploadFlags,
                           TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width, int height,
                         int depth, TextureFormat format, int mipCount, unsigned int uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    RectT<int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                   int mipCount, TextureColorSpace colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const unsigned char* data,
                                 int dataSize, int rowPitch) override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    // Opens an immediate-mode primitive: vertices follow, and ImmediateEnd closes it. Normals,
    // colours and texture coordinates must be set before the ImmediateVertex call they belong to.
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override;
    // From a successful start until EndRecording, written commands collect in the recording
    // buffer. Check the result, because after a false one there is no recording to end.
    bool BeginRecording() override;
    // Check the result before using the list, since a recording can fail along the way. Ending it
    // must also make the previous stream current again, or later commands would still go into the
    // finished buffer.
    bool EndRecording(GfxDisplayList** outDisplayList, const Glintwork::ShaderPassContext& context) override;
    // The pixels must be in the caller's memory when this returns, so it cannot simply be queued
    // like a draw. In threaded mode it costs a wait for the render thread, as ReadbackImage does.
    bool CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    intptr_t GetNativeTextureID(TextureID texture) override;
    void InsertCustomMarker(int eventID) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, unsigned long size) override;
    // dest must have room for destSize bytes and stay valid for the whole call, because the result
    // is delivered into it before the call returns.
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, unsigned long destSize) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest,
                                unsigned int destOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                      ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID id, unsigned long count, unsigned long stride,
                             unsigned int flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers,
                                      unsigned int dirtyMask, unsigned long dataSize,
                                      const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                const int* textureBindPoints, unsigned int samplerCount,
                                const unsigned int* samplers, unsigned int inputBufferCount,
                                const ComputeBufferID* inputBuffers, const int* inputBufferBindPoints,
                                unsigned int outputBufferCount, const ComputeBufferID* outputBuffers,
                                const TextureID* outputTextures,
                                const unsigned int* outputBindPoints) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned int threadsX, unsigned int threadsY,
                                unsigned int threadsZ) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs,
                                  unsigned int argsOffset) override;
    void SetStereoTarget(StereoscopicEye eye) override;
    DynamicVBO* CreateDynamicVBO() override;

  private:
    // Separate bits of m_TransformDirty, combined with OR. If the world and view matrices both
    // change, the mask becomes 1 | 2 = 3; a new projection on top makes it 7. A further flag would
    // need the value 8.
    enum
    {
        kDirtyWorld = 1,
        kDirtyView = 2,
        kDirtyProjection = 4,
    };

    void ResetMatrices();
    // Threaded mode: an operation without a command of its own runs on the main thread with
    // the real device borrowed for the call.
    bool BorrowDevice();
    // Takes the result of BorrowDevice, so the device is given back only if that call really took
    // it. Every path out of the operation has to reach this, early returns included.
    void ReturnDevice(bool borrowed);
    // The type comes from the argument: Write(0) writes an int, Write(0.0f) a float. The replay
    // must read the same types in the same order, since one mismatch shifts everything after it.
    // Cast the argument when its type is not exactly the one read.
    template <class T> void Write(const T& value);
    void WriteCommand(UInt32 command);
    // Stalls the main thread until the render thread has caught up, so keep it for operations
    // whose result or memory is needed before returning.
    void BlockUntilDone();
    // Takes the colour handles as an array of count entries, and count must not exceed the eight
    // slots of m_ActiveColor.
    void TrackTargetChange(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth);
    void CheckTargetDimensions();
    // Turns a handle the engine holds, which stands for a client surface, into the one the real
    // device knows. Passing an engine handle on without this step would give the device an object
    // of the wrong type.
    RenderSurfaceHandle RealSurface(RenderSurfaceHandle handle, bool color) const;
    void SetRecordFailed();
    // Index and vertex buffers alike; Ops says which.
    template <class Ops> typename Ops::Record* CreateBufferRecord();
    // Ops appears in no parameter type, so the compiler cannot deduce it and callers must name it.
    // The same holds for the other buffer templates.
    template <class Ops>
    void UpdateBufferRecord(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned long size,
                            const void* data, unsigned int flags);
    template <class Ops> void* BeginWriteRecord(GfxBuffer* buffer, unsigned long offset, unsigned long size);
    template <class Ops> void EndWriteRecord(GfxBuffer* buffer, unsigned long bytesWritten);
    // Earlier commands may still refer to the buffer, so its deletion has to keep its place in the
    // command order.
    template <class Ops> void DeleteBufferRecord(GfxBuffer* buffer);

    GfxDeviceWorker* m_Worker;         // owned; makes and destroys the real device
    GfxThreadableDevice* m_RealDevice; // not owned
    // Whether a render thread takes part. The choice between writing and calling is made by
    // m_Serialize instead.
    bool m_Threaded;
    bool m_Serialize; // commands are written instead of called (never without the stream)
    // Starting and ending a recording must change this evenly, or the client would go on treating
    // later operations as recorded ones.
    int m_RecordDepth;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix; // as last given
    // Derived from the world and view matrices; read it through GetWorldViewMatrix, as the field
    // itself may be out of date.
    mutable Matrix4x4f m_WorldViewMatrix;
    // Holds kDirty bits; 0 means that nothing derived needs recomputing.
    mutable UInt32 m_TransformDirty;
    RectT<int> m_Viewport;
    RectT<int> m_ScissorRect;
    int m_ScissorEnabled; // 1 on, 0 off, -1 unknown
    // A count rather than a flag, so an inner acquire and release pair does not end the ownership
    // an outer pair still needs.
    int m_ThreadOwnershipCount;
    UInt32 m_CurrentCPUFence;
    int m_CurrentGPU;
    int m_PresentCount;
    // Tells WaitForPendingPresent whether there is a present to wait for.
    bool m_PresentPending;
    bool m_Wireframe;
    bool m_SRGBWrite;

    ThreadedStreamBuffer* m_CommandQueue; // the current one: the ring, or the recording buffer
    // Pointers rather than objects, which lets DisplayListContext stay incomplete in this header.
    DisplayListContext* m_DisplayListContext[2];
    DisplayListContext* m_CurrentContext;
    ClientStateMaps* m_StateMaps;
    ThreadedVertexDeclarationCache* m_VertexDeclarations;
    // Client surfaces, not those of the real device. The entries in use are the first
    // m_ActiveTargetCount: with a count of 2, slots 0 and 1. A surface being destroyed must not
    // stay here, or the queries would return a dangling pointer.
    ClientDeviceRenderSurface* m_ActiveColor[8];
    ClientDeviceRenderSurface* m_ActiveDepth;
    int m_ActiveTargetCount;
};
