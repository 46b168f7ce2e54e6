/*
 * Defines the interface through which drawing code drives a graphics API, along with the state its
 * implementations share. Optional capabilities have default bodies that do nothing or answer null,
 * zero or false, so a concrete device overrides what it supports and must supply just the pure
 * functions. Several base setters only store a value, which the concrete device picks up from the
 * protected fields. GfxThreadableDevice adds variants that take plain values in place of property
 * sheets. The free functions at the end manage the current device and the real one, which differ
 * when a client device stands in front of a worker's device.
 */
#pragma once

// The one abstract graphics device through which all drawing goes. Render loops, cameras,
// materials, textures, meshes and the GUI talk only to the current device (GetGfxDevice). The
// base keeps the state every device shares, gives most operations a default body, and leaves
// the operations that touch the graphics API pure. Included widely: only small headers here.

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

// Incomplete types are enough here because the signatures take them by pointer or reference.
// ColorRGBA32 is taken by value in DynamicBatchSprite, which the language allows in a declaration
// without a body; moving that body into the class would need the full type.
struct ColorRGBAf;
struct ColorRGBA32;
struct Vector4f;
struct Billboard;
struct GfxMaterialParams;
struct GfxRenderTargetSetup;
struct ImageReference;
struct SpriteVertex;
struct TexEnvData;
struct VertexBufferData;
struct VertexChannelsInfo;
class CreateGpuProgramOutput;
class DrawImmediate;
class DynamicVBO;
class GfxBufferListNode;
class GfxDisplayList;
class GPUSkinPoseBuffer;
class GpuProgram;
class GpuProgramParameters;
class IndexBuffer;
class MaterialPropertyBlock;
class SharedMeshData;
class SharedTextureData;
class VertexBuffer;
class VertexDeclaration;
class RenderTexture;
namespace Glintwork
{
struct FloatVal;
struct VectorVal;
struct TextureBinding;
class PropertySheet;
class ShaderPassContext;
class SubProgram;
} // namespace Glintwork

// True for the renderer kinds that can run behind a worker thread.
bool IsThreadableGfxDevice(GfxDeviceRenderer renderer);

// Owns the immediate-drawing object, the dynamic vertex buffer, both list heads and two shared
// buffers. The ID counters and the callback arrays are static, so they outlive one device and
// carry on when another is made.
class GfxDevice
{
  public:
    enum ImmediateShapeType
    {
        kShapeCube = 0,
        kShapeDodecahedron = 1, // a sphere-like shape
    };

    enum PresentMode
    {
        kPresentBeforeUpdate = 0, // keep the drawn frame and present it at the start of the next update
        kPresentAfterDraw = 1,
    };

    // Starts as an OpenGL renderer with both OpenGL coordinate flags false. Those fields have no
    // public setter, so a concrete device sets them for its own kind.
    GfxDevice();

    // Lifetime and plug-ins.
    virtual ~GfxDevice();
    // Resets the cached cull, backface, fog and immediate-mode state. An override should call this
    // version too, or the base part keeps values that may no longer match the API.
    virtual void InvalidateState();
    // Plug-in code can change API state behind the device's cache, so the cache is dropped both
    // before and after it runs.
    virtual void BeforePluginRender() { InvalidateState(); }
    virtual void AfterPluginRender() { InvalidateState(); }
    // Stored as given, without a range check; the field holds -1 until the first call.
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }

    // Clear and projection flip.
    virtual void Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth,
                       unsigned int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);

    // Render-state objects: the device owns them and returns one object per distinct description.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    // One object per distinct description means that two equal pointers stand for the same state,
    // so a change can be detected without comparing fields. Callers must not delete the object.
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    // The base version of each Record function only reports an error, so a device whose
    // BeginRecording can answer true has to override all four of them. They take shader values
    // with a property sheet, where the direct setters take plain numbers.
    virtual void RecordSetBlendState(const DeviceBlendState* state, const Glintwork::FloatVal& alphaRef,
                                     const Glintwork::PropertySheet* sheet,
                                     const Glintwork::ShaderPassContext& context);
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // Only stored, for readers of GetStencilRefWhenSkipped; it does not touch the reference given
    // to SetStencilState.
    virtual void SetStencilRefWhenStencilWasSkipped(int value) { m_StencilRefWhenSkipped = value; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    // The base holds m_UserBackfaceMode but has no body here, so the override has to keep the
    // field current for GetUserBackfaceMode. InvalidateState puts it back to false.
    virtual void SetUserBackfaceMode(bool enable) = 0;
    // As with the backface mode, the override maintains m_ForceCullMode. OnCreate and
    // InvalidateState both reset that field to kCullUnknown.
    virtual void SetForceCullMode(CullMode mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // Transforms.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
    // Takes no transform type, so it says nothing about mirroring; a mirrored matrix should go
    // through SetWorldMatrixAndType, which sets the backface mode as well.
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual const Matrix4x4f& GetWorldViewMatrix() const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void SetLODFade(float fade);
    virtual void SetFFLightmapScaleOffset(const Vector4f& scaleOffset);
    virtual void SetBackfaceMode(bool backface) = 0;

    // Fixed function.
    virtual void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) {}
    virtual void RecordSetFFMaterial(const Glintwork::VectorVal& ambient, const Glintwork::VectorVal& diffuse,
                                     const Glintwork::VectorVal& specular,
                                     const Glintwork::VectorVal& emissive,
                                     const Glintwork::FloatVal& shininess,
                                     const Glintwork::PropertySheet* sheet,
                                     const Glintwork::ShaderPassContext& context);
    // Silently ignored by a device that does not override it, unlike the recording form above,
    // which reports an error.
    virtual void SetFFMaterial(const GfxMaterialParams& params) {}
    virtual void RecordSetFFColor(const Glintwork::VectorVal& color, const Glintwork::PropertySheet* sheet,
                                  const Glintwork::ShaderPassContext& context);
    virtual void SetFFColor(const ColorRGBAf& color) {}
    virtual void RecordEnableFFFog(FogMode mode, const Glintwork::FloatVal& start,
                                   const Glintwork::FloatVal& end, const Glintwork::FloatVal& density,
                                   const Glintwork::VectorVal& color, const Glintwork::PropertySheet* sheet,
                                   const Glintwork::ShaderPassContext& context);
    // The base body drops the request and leaves m_FogParams as it is. An override that skips
    // unchanged fog has to store the values there itself, since InvalidateState relies on that
    // field to force the next call through.
    virtual void EnableFFFog(const GfxFogParams& fog) {}
    virtual void DisableFFFog() {}

    // Viewport and scissor.
    virtual void SetViewport(const RectT<int>& rect) = 0;
    virtual RectT<int> GetViewport() const = 0;
    virtual void SetScissorRect(const RectT<int>& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectT<int> GetScissorRect() const = 0;

    // Texture combiners and textures.
    virtual TextureCombinersHandle CreateTextureCombiners(int count,
                                                          const Glintwork::TextureBinding* bindings,
                                                          const Glintwork::PropertySheet* sheet,
                                                          bool hasVertexColor, bool usesAddSpecular) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const Glintwork::PropertySheet* sheet,
                                     const Glintwork::ShaderPassContext& context)
    {
    }
    virtual void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                            TextureDimension dimension, float bias) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                  TextureWrapMode wrap, int anisoLevel, bool hasMipMap,
                                  TextureColorSpace colorSpace) = 0;
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block) = 0;

    // GPU programs.
    virtual GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output);
    // Pure here, while GfxThreadableDevice supplies a body that only reports an error.
    virtual void SetShadersMainThread(Glintwork::SubProgram** programs, const Glintwork::PropertySheet* sheet,
                                      const Glintwork::ShaderPassContext& context) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    virtual void DestroySubProgram(Glintwork::SubProgram* subProgram) = 0;
    // Belongs with CreateGpuProgram: the base frees with plain delete, so an override that
    // allocates programs in another way has to override this one too.
    virtual void DestroyGpuProgram(const GpuProgram* program);
    virtual void SetConstantBufferInfo(int id, int size) {}

    // Vertex lights.
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const ColorRGBAf& ambient) = 0;

    // Buffers and drawing. Sizes and offsets are in bytes.
    virtual IndexBuffer* CreateIndexBuffer() { return nullptr; }
    virtual void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                   unsigned long size, const void* data, unsigned int flags)
    {
    }
    // A null answer, which is what the base gives, means that there is no memory to write to, so
    // callers test it before filling the range.
    virtual void* BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size)
    {
        return nullptr;
    }
    virtual void EndWriteIndices(IndexBuffer* buffer, unsigned long bytesWritten) {}
    virtual void DeleteIndexBuffer(IndexBuffer* buffer) {}
    // Null from the base. The other buffer defaults do nothing and report nothing, so this answer
    // is where a caller can notice that the device has no vertex buffers.
    virtual VertexBuffer* CreateVertexBuffer() { return nullptr; }
    virtual void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                    unsigned long size, const void* data, unsigned int flags)
    {
    }
    virtual void* BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size)
    {
        return nullptr;
    }
    // Closes the range opened by BeginWriteVertices. The count is in bytes, not vertices: 100
    // vertices of 32 bytes are passed as 3200.
    virtual void EndWriteVertices(VertexBuffer* buffer, unsigned long bytesWritten) {}
    virtual void DeleteVertexBuffer(VertexBuffer* buffer) {}
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) { return nullptr; }
    // One call can draw several ranges, which share the index buffer, the streams, the declaration
    // and the channel assignment. A change in one of those needs a separate call.
    virtual void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                             const ChannelAssigns& channels)
    {
    }
    // The indices are 16 bits wide, so a single index value cannot exceed 65535.
    virtual void DrawBuffersCustomIndices(const unsigned short* indices, unsigned int indexCount,
                                          GfxPrimitiveType topology, const VertexStreamSource* streams,
                                          unsigned long streamCount, unsigned int firstVertex,
                                          unsigned int vertexCount, VertexDeclaration* declaration,
                                          const ChannelAssigns& channels);

    // Geometry jobs.
    virtual void ScheduleGeometryJobs(void (*jobFunction)(void*), const GeometryJobInstruction* instructions,
                                      unsigned int count);
    // Takes an ID, as CreateGeometryJobID makes them. The range must not be used for drawing
    // before this returns, because its job may still be writing.
    virtual void SyncGeometryJob(UniqueSmallID id);
    // Virtual, but the base destructor names the GfxDevice version outright. A concrete device
    // therefore has to end the frame in its own destructor, while its buffer operations can still
    // unmap the ranges.
    virtual void EndGeometryJobFrame();

    // Batching.
    virtual void AddStaticBatchStats(unsigned int triangles, unsigned int vertices, unsigned int drawCalls)
    {
        m_Stats.AddStaticBatchStats(triangles, vertices, drawCalls);
    }
    // Opens a batch whose vertex layout, size limits and topology are fixed up front. The batch
    // calls that follow append to it until EndDynamicBatching, and a false answer means that
    // nothing may be appended.
    virtual bool BeginDynamicBatching(const ChannelAssigns& channels, unsigned int availableChannels,
                                      unsigned int stride, VertexDeclaration* declaration,
                                      unsigned long maxVertices, unsigned long maxIndices,
                                      GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                  unsigned int firstVertex, unsigned int vertexCount,
                                  const unsigned short* indices, unsigned int indexCount,
                                  GfxTransformVerticesFlags flags);
    // Closes the batch opened by BeginDynamicBatching; the transform type is given once here and
    // so holds for the whole batch, not for single meshes.
    virtual void EndDynamicBatching(TransformType type);
    virtual void DynamicBatchBillboards(const Billboard* const* billboards, int count, float* words,
                                        int wordCount);
    virtual void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices,
                                    unsigned int vertexCount, const unsigned short* indices,
                                    unsigned int indexCount, ColorRGBA32 color);
    virtual void AddBatchingStats(int triangles, int vertices, int drawCalls)
    {
        m_Stats.AddBatchingStats(triangles, vertices, drawCalls);
    }
    virtual void AddSetPassStat() { m_Stats.AddSetPassStat(); }

    // Shared data and GPU skinning.
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    // Null tells the caller that the device does not skin on the GPU; the related calls below are
    // then harmless no-ops.
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) {}
    // The base body leaves the destination buffer untouched, so the skinning has to be done
    // elsewhere when the device does not override this.
    virtual void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* sourceBuffer,
                           GPUSkinPoseBuffer* poses, VertexBuffer* destination, int vertexCount,
                           int bonesPerVertex, unsigned int channelMask, bool lastThisFrame)
    {
    }

    // Render targets.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height,
                                                         int samples, int depth, TextureDimension dimension,
                                                         RenderTextureFormat format,
                                                         unsigned int createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                         int samples, TextureDimension dimension,
                                                         DepthBufferFormat format,
                                                         unsigned int createFlags) = 0;
    // The handle comes in by non-const reference, so the device can reset the caller's copy. Other
    // copies of the handle are not updated and must not be used afterwards.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void SetRenderTargets(const GfxRenderTargetSetup& setup) = 0;
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget() {}
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    virtual int GetActiveRenderTargetCount() = 0;
    // Wraps the stored pointer in a new handle on each call. The pointer is null until
    // SetBackBufferColorSurface has been called with a surface.
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return RenderSurfaceHandle(m_BackBufferColor); }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return RenderSurfaceHandle(m_BackBufferDepth); }
    // The base keeps the pointer and does not free the surface, neither here when it is replaced
    // nor in its destructor; ownership stays with whoever set it.
    virtual void SetBackBufferColorSurface(RenderSurfaceBase* surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceBase* surface) { m_BackBufferDepth = surface; }
    virtual bool IsRenderTargetConfigValid(unsigned int width, unsigned int height,
                                           RenderTextureFormat format, DepthBufferFormat depthFormat);
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, unsigned int flags, unsigned int keepFlags) = 0;

    // Textures. IDs come from one class-wide atomic counter and are never reused.
    virtual TextureID CreateTextureID();
    // Empty because the counter only moves forward, so a freed ID has no pool to return to.
    virtual void FreeTextureID(TextureID texture) {}
    // Stores the native handle under the ID for GetNativeTextureID to find, until
    // UnregisterNativeTexture removes it.
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const unsigned char* data,
                                 int dataSize, int width, int height, TextureFormat format, int mipCount,
                                 unsigned int uploadFlags, TextureUsageMode usageMode,
                                 TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const unsigned char* data, int dataSize,
                                        int mipLevel, int x, int y, int width, int height,
                                        TextureFormat format, TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize,
                                   int faceDataSize, int size, TextureFormat format, int mipCount,
                                   unsigned int uploadFlags, TextureColorSpace colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width,
                                 int height, int depth, TextureFormat format, int mipCount,
                                 unsigned int uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    // Answers the tile size; 1 by 1 where sparse textures are not supported.
    virtual RectT<int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                           int mipCount, TextureColorSpace colorSpace)
    {
        // Width and height are 1 rather than 0, so a caller that divides by the tile size does not
        // divide by zero.
        return RectT<int>(0, 0, 1, 1);
    }
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip,
                                         const unsigned char* data, int dataSize, int rowPitch)
    {
    }

    // Frame control, fences and thread ownership.
    virtual PresentMode GetPresentMode() = 0;
    // The base does not set m_InsideFrame by itself; SetInsideFrame or the concrete device must
    // keep it in step with BeginFrame and EndFrame, or IsInsideFrame gives a stale answer.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    // Drops the channels and forwards to the other overload. A class that overrides just one
    // PresentFrame hides the other for calls made through its own type; calls through GfxDevice
    // still find both.
    virtual void PresentFrame(const ChannelAssigns* channels) { PresentFrame(); }
    virtual bool IsValidState() = 0;
    // The base answers true without doing anything, so a device that can really lose its state has
    // to override it.
    virtual bool HandleInvalidState() { return true; }
    virtual void ResetDynamicResources() {}
    virtual void FinishRendering() = 0;
    // Without an override, both fence values are 0 and WaitOnCPUFence returns at once, so code can
    // insert a fence and wait on it without asking whether a worker thread exists.
    virtual UInt32 InsertCPUFence() { return 0; }
    virtual UInt32 GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(UInt32 fence) {}
    // Ownership matters just to devices tied to one thread; for others, the pair does nothing. An
    // acquire on one thread has to follow the release on the thread that held the device.
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // Immediate mode.
    virtual void ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels);
    virtual void ImmediateEnd();

    // Display-list recording.
    virtual bool BeginRecording() { return false; }
    virtual bool EndRecording(GfxDisplayList** outDisplayList, const Glintwork::ShaderPassContext& context)
    {
        // The display-list pointer is not written on this path, so the caller must check the
        // answer before reading it.
        return false;
    }

    // Read-back and draw-call hooks.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    // Optional, in contrast to BeforeDrawCall, which each concrete device has to supply.
    virtual void AfterDrawCall() {}
    virtual void SetActiveContext(void* context) {}

    // Statistics.
    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void BeginFrameStats() { m_Stats.BeginFrameStats(); }
    // Ends only the client's part of the frame statistics, as the called function's name says,
    // whereas BeginFrameStats is forwarded under its own name.
    virtual void EndFrameStats() { m_Stats.EndClientFrameStats(); }
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    // Empty where one device both counts and reports; a device that keeps its counts elsewhere
    // collects them here.
    virtual void SynchronizeStats() {}

    // Other.
    virtual void SetGlobalDepthBias(float bias, float slopeBias)
    {
        // Only records the two values. They have an effect where a device reads them, so setting
        // them does not change state that was already applied.
        m_GlobalDepthBias = bias;
        m_GlobalSlopeDepthBias = slopeBias;
    }
    // Maps the engine's projection to the device's clip space (depth 0 to 1, optionally
    // flipped in y); unchanged when the device uses OpenGL's clip space.
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLClipSpace, bool invertY) const;
    virtual void UnbindObjects() {}
    virtual RenderTextureFormat GetDefaultRTFormat() const { return kRTFormatARGB32; }
    virtual RenderTextureFormat GetDefaultHDRRTFormat() const { return kRTFormatARGBHalf; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    // Null by default, while GetNativeTextureID looks the texture up among the registered handles;
    // the two need not agree.
    virtual void* GetNativeTexturePointer(TextureID texture) { return nullptr; }
    virtual intptr_t GetNativeTextureID(TextureID texture);
    virtual void InsertCustomMarker(int eventID);

    // Compute.
    virtual ComputeBufferID CreateComputeBufferID();
    // Empty for the same reason as FreeTextureID: buffer IDs come from a counter that does not
    // hand them out again.
    virtual void FreeComputeBufferID(ComputeBufferID buffer) {}
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, unsigned long size) {}
    // The base writes nothing to dest, so a caller that may run without compute support should
    // initialise that memory first.
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* dest, unsigned long destSize) {}
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest, unsigned int destOffset)
    {
    }
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) {}
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) {}
    virtual void ClearRandomWriteTargets() {}
    virtual ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long codeSize)
    {
        // A default-made handle, to be understood as no program; passing it on to the other base
        // compute calls has no effect.
        return ComputeProgramHandle();
    }
    virtual void DestroyComputeProgram(ComputeProgramHandle& program) {}
    // The base leaves outBuffers unwritten, so its entries keep whatever the caller put in them.
    virtual void CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                              ConstantBufferHandle* outBuffers)
    {
    }
    virtual void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers) {}
    // The ID is made first by CreateComputeBufferID and the storage is attached to it here.
    // Splitting the two lets a thread hand out an ID at once while the buffer itself is created
    // later.
    virtual void CreateComputeBuffer(ComputeBufferID id, unsigned long count, unsigned long stride,
                                     unsigned int flags)
    {
    }
    virtual void DestroyComputeBuffer(ComputeBufferID id) {}
    virtual void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers,
                                              unsigned int dirtyMask, unsigned long dataSize,
                                              const unsigned char* data, const unsigned int* sizes,
                                              const unsigned int* offsets, const int* bindPoints)
    {
    }
    // The output buffers, output textures and output bind points share one count,
    // outputBufferCount, so all three arrays need that many entries.
    virtual void UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                        const int* textureBindPoints, unsigned int samplerCount,
                                        const unsigned int* samplers, unsigned int inputBufferCount,
                                        const ComputeBufferID* inputBuffers, const int* inputBufferBindPoints,
                                        unsigned int outputBufferCount, const ComputeBufferID* outputBuffers,
                                        const TextureID* outputTextures, const unsigned int* outputBindPoints)
    {
    }
    virtual void SetComputeProgram(ComputeProgramHandle program) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle program, unsigned int threadsX,
                                        unsigned int threadsY, unsigned int threadsZ)
    {
    }
    // Draws without vertex buffers: just the topology and the counts are given, so a vertex
    // program has to derive its positions by other means.
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs,
                                          unsigned int argsOffset)
    {
    }

    // Stereo, multi-GPU and displays.
    virtual void SetStereoTarget(StereoscopicEye eye) {}
    // One GPU with index 0 is the plain case, so a loop over the GPUs runs once and a frame number
    // modulo the count gives 0.
    virtual int GetMultiGPUCount() { return 1; }
    virtual int GetCurrentGPU() { return 0; }
    // False means that the display was not activated, and SetDisplayTarget answers the same way
    // for a device that has just its main output.
    virtual bool ActivateDisplay(unsigned int displayIndex) { return false; }
    virtual bool SetDisplayTarget(unsigned int displayIndex) { return false; }

    // Dynamic vertex buffer.
    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // Operations that are not virtual.
    void OnCreate();
    // Not virtual, so a concrete device calls it during its own teardown, while its overrides can
    // still unmap ranges and delete buffers.
    void OnDelete();
    void DeleteDynamicVBO();
    // Returns a reference to an object the device owns; it must not be kept across
    // DeleteDynamicVBO or OnDelete.
    DynamicVBO& GetDynamicVBO();
    // Releases the shared buffers that OnCreate would otherwise forget, so it has to come before
    // OnCreate when a device is set up again.
    void CleanupSharedBuffers();
    void OnCreateIndexBuffer(IndexBuffer* buffer);
    // Has to be told of a buffer before its memory goes, because the buffer is itself a link of
    // the device's list.
    void OnDeleteIndexBuffer(IndexBuffer* buffer);
    void OnCreateVertexBuffer(VertexBuffer* buffer);
    void OnDeleteVertexBuffer(VertexBuffer* buffer);
    int GetTotalVBOCount() const;
    int GetTotalIndexBufferCount(GfxBufferLabel label) const;
    int GetTotalVertexBufferCount(GfxBufferLabel label) const;
    // Totals are 64 bits wide although one buffer's size is 32: three buffers of 2 GiB make
    // 6442450944 bytes, which a 32-bit sum would wrap.
    UInt64 GetTotalVBOBytes() const;
    UInt64 GetTotalIndexBufferBytes(GfxBufferLabel label) const;
    UInt64 GetTotalVertexBufferBytes(GfxBufferLabel label) const;
    // The custom index buffer grown (to a power of two) to hold bytes; null when it cannot be.
    IndexBuffer* AcquireCustomIndexBuffer(unsigned long bytes);
    // A stream of at least vertexCount opaque white colours, 4 bytes each.
    VertexStreamSource GetAllWhiteVertexStream(unsigned long vertexCount);
    // The built-in values of vertex light index (0-7).
    void SetupVertexLightParams(int index, const GfxVertexLight& light);
    // Not virtual, so the limit is the same for all devices. It leaves room for 10666 whole
    // triangles, or 31998 indices, in a triangle list, and stays well within 16-bit counts.
    int GetMaxStaticBatchIndices() const { return 32000; }
    // Bit 2 reloads all textures, bit 1 all shaders, bit 0 releases all render textures, in that order.
    void CommonReloadResources(unsigned int flags);

    // A new geometry-job ID from the device's generator.
    UniqueSmallID CreateGeometryJobID() { return m_GeometryJobIDs.CreateID(); }
    // The jobs filling this device's buffers; a client runs its real device's directly.
    GeometryJobTasks& GetGeometryJobTasks() { return m_GeometryJobs; }

    // State the device Parts and their callers read.
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Changes the flag and nothing else; it does not begin or end a frame.
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool IsRecording() const { return m_IsRecording; }
    // Render textures: the one last made current (null for the back buffer), the bytes every
    // created one registered, and whether textures keep GL's coordinates (nothing is flipped).
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    // Records the pointer without taking ownership or binding anything, so it has to be changed
    // before the texture it names is destroyed.
    void SetActiveRenderTexture(RenderTexture* rt) { m_ActiveRenderTexture = rt; }
    SInt64 GetRenderTextureMemory() const { return m_RenderTextureMemory; }
    // The count is signed, so a negative value takes bytes off again. The addition is not atomic,
    // so calls must not overlap between threads.
    void AddRenderTextureMemory(SInt64 bytes) { m_RenderTextureMemory += bytes; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool UsesOpenGLClipSpace() const { return m_UsesOpenGLClipSpace; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    DepthBufferFormat GetFramebufferDepthFormat() const { return m_FramebufferDepthFormat; }
    int GetStencilRefWhenSkipped() const { return m_StencilRefWhenSkipped; }
    CullMode GetForceCullMode() const { return m_ForceCullMode; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    CubemapFace GetCurrentCubemapFace() const { return m_CurrentCubemapFace; }
    // After InvalidateState these are -1 placeholders, not real fog settings, so check the mode
    // before using the rest.
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    // Returns the live counters by reference, so the caller's changes show up in the statistics
    // directly.
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    GfxDeviceStats& GetSavedStats() { return m_SavedStats; }
    // SetGfxDevice stores the address of this block in g_CurrentBuiltinParamValues, so shader code
    // that writes through that pointer changes the same values.
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    // Not tested for null: valid from OnCreate until the object is deleted by CleanupSharedBuffers
    // or the destructor.
    DrawImmediate& GetImmediate() { return *m_Imm; }

    static std::atomic<int32_t> ms_TextureIDGenerator;       // last ID handed out; the first is 11
    static std::atomic<int32_t> ms_ComputeBufferIDGenerator; // last ID handed out; the first is 1
    // Run by device recreation after every engine resource was released, and after every one
    // was made again.
    static CallbackArray CleanupGfxDeviceResourcesCallbacks;
    static CallbackArray InitializeGfxDeviceResourcesCallbacks;

  protected:
    // Held by value, so its address is fixed for the life of the device and is no longer valid
    // once the device is destroyed.
    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams; // the fixed-function fog last set; -1 everywhere after invalidation
    GfxDeviceStats m_Stats;
    // A single copy written by SaveDrawStats and read by RestoreDrawStats; OnCreate zeroes it, so
    // a restore without a save brings back empty counts.
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_IsRecording;
    // OnCreate sets this to false each time it runs, so a threadable device has to set it again
    // afterwards.
    bool m_IsThreadable;
    SInt32 m_RenderTargetWord; // zeroed with the cube-map face; the render-target code owns it
    CubemapFace m_CurrentCubemapFace;
    // This buffer and the white one below are null until needed. CleanupSharedBuffers deletes
    // them; the base destructor does not.
    IndexBuffer* m_CustomIndexBuffer;
    VertexBuffer* m_AllWhiteVertexBuffer;
    // One table per shader type. OnCreate points each entry at m_NullParamIndices, so readers find
    // a valid table even before a program is bound.
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    // The entries above point into this object itself, so a bytewise copy of a device would refer
    // to the tables of the first one.
    BuiltinShaderParamIndices m_NullParamIndices;
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRefWhenSkipped;
    // Has to agree with the sign of the stored projection and of the projection parameter's x,
    // since SetInvertProjectionMatrix flips the matrix only when this flag changes.
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    CullMode m_ForceCullMode;
    GfxDeviceRenderer m_Renderer;
    bool m_UsesOpenGLClipSpace;
    bool m_UsesOpenGLTextureCoords;
    RenderTexture* m_ActiveRenderTexture; // main thread
    // Starts at 0 in the constructor and is not reset by OnCreate, so the total survives setting
    // up the device again.
    SInt64 m_RenderTextureMemory;
    bool m_SecondClipSpaceFlag; // follows the clip-space flag; false on the OpenGL device
    int m_MaxBufferedFrames;
    DepthBufferFormat m_FramebufferDepthFormat;
    // Not owned: the constructor sets both back-buffer pointers to null and the destructor leaves
    // their surfaces alone.
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    // Owned. OnCreate makes it when it is null and keeps it otherwise.
    DrawImmediate* m_Imm;
    // Destroyed after the destructor's body has run, so the EndGeometryJobFrame call there still
    // finds its slots.
    GeometryJobTasks m_GeometryJobs;
    UniqueIDGenerator m_GeometryJobIDs;
    // Owned, and made by the first GetDynamicVBO. OnCreate sets it to null without deleting, so
    // DeleteDynamicVBO has to come first.
    DynamicVBO* m_DynamicVBO;
    // The device owns the two head nodes but not the buffers linked behind them; freeing a head
    // leaves those buffers alive.
    GfxBufferListNode* m_IndexBufferList;
    GfxBufferListNode* m_VertexBufferList;
    // Belongs to this device alone and is emptied by the destructor, not by OnCreate or OnDelete.
    std::map<TextureID, unsigned> m_TextureSizes;

  private:
    void FreeBufferListHeads();

    // Copying would leave two devices deleting the same list heads and immediate-drawing object.
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
};

// A device whose real work can run on a worker thread; the OpenGL device derives from it.
class GfxThreadableDevice : public GfxDevice
{
  public:
    // Threadable devices are driven through GraphicsHelper, never through this.
    void SetShadersMainThread(Glintwork::SubProgram** programs, const Glintwork::PropertySheet* sheet,
                              const Glintwork::ShaderPassContext& context) override;

    // Receives the thread context as an argument, so an override can tell whether it may touch the
    // graphics API directly.
    virtual void OnDeviceCreated(bool callingFromRenderThread) {}
    virtual int IsCombineModeSupported(unsigned int combiner) = 0;
    // Takes environment data and colours that are already worked out, where SetTextureCombiners
    // takes a property sheet and a pass context. A worker can thus run it without reading material
    // data that the main thread may be changing.
    virtual void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TexEnvData* texEnvData,
                                               const Vector4f* texColors, const ColorRGBAf* combinerColors)
    {
    }
    // Likewise takes finished parameter bytes for the programs instead of a property sheet, so the
    // buffers must stay valid until the call has used them.
    virtual void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                                      const unsigned char* const* paramsBuffer)
    {
    }
};

// The current device: the client device when one exists, else the real device. Plain reads
// and writes; the pointer changes only on the main thread during creation, recreation and
// shutdown.
bool IsGfxDevice();
// Asserts that a device exists and returns a reference, so code that may run without one should
// ask IsGfxDevice or take the unchecked pointer.
GfxDevice& GetGfxDevice();
GfxDevice* GetUncheckedGfxDevice();
// Replaces the pointer without destroying the earlier device, which stays the caller's to keep or
// delete. Null is allowed and switches the built-in values to a fallback block.
void SetGfxDevice(GfxDevice* device);
// Destroys the current device (freed under kMemGfxDevice); nothing without one.
void DestroyGfxDevice();

// The real device behind a client, or the current device when none is registered.
GfxDevice& GetRealGfxDevice();
// Falls back to the current device like the function above, but answers null instead of asserting
// when there is none.
GfxDevice* GetUncheckedRealGfxDevice();
// Registers the real device and makes the calling thread its owner.
void SetRealGfxDevice(GfxDevice* device);
// Call this on the new thread whenever the real device changes hands; the owner is whichever
// thread called last.
void SetRealGfxDeviceThreadOwnership();
// True without a registered real device, or on the thread that owns it.
bool IsRealGfxDeviceThreadOwner();
// Leaves the current device in place, so a client in front of the real device has to stop using it
// first.
void DestroyRealGfxDevice();

// Only records the mode; it neither starts nor stops a thread.
void SetGfxThreadingMode(GfxThreadingMode mode);
GfxThreadingMode GetGfxThreadingMode();

// The native plug-ins' custom-marker hook: called with the event number of InsertCustomMarker.
// The player runtime fills it; null ignores markers.
typedef void (*GfxPluginCustomMarkerFunc)(int eventID);
// Holds one function at a time, so a second call replaces the first.
void SetGfxPluginCustomMarkerFunc(GfxPluginCustomMarkerFunc function);
