#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"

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
{
    Assert(!threaded);
    ResetMatrices();
    OnCreate();
    SetRealGfxDevice(nullptr);
}

GfxDeviceClient::~GfxDeviceClient()
{
    CleanupSharedBuffers();
    // The worker destroys the real device.
    if (m_Worker != nullptr)
        ORVEX_DELETE(m_Worker, kMemGfxDevice);
    m_RealDevice = nullptr;
}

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

void GfxDeviceClient::SetRealGfxDevice(GfxThreadableDevice* device)
{
    m_RealDevice = device;
    if (device != nullptr)
    {
        m_Renderer = device->GetRenderer();
        m_UsesOpenGLClipSpace = device->UsesOpenGLClipSpace();
        m_SecondClipSpaceFlag = false;
        m_MaxBufferedFrames = device->GetMaxBufferedFrames();
        m_FramebufferDepthFormat = device->GetFramebufferDepthFormat();
        m_CurrentGPU = device->GetCurrentGPU();
        // The client's surface records wrap these once resources go through the client.
        SetBackBufferColorSurface(device->GetBackBufferColorSurface().object);
        SetBackBufferDepthSurface(device->GetBackBufferDepthSurface().object);
    }
    else
    {
        m_Renderer = kGfxRendererOpenGL;
        m_UsesOpenGLClipSpace = true;
        m_SecondClipSpaceFlag = false;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
    }
}

// Cached state.

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
    m_RealDevice->SetMaxBufferedFrames(frames);
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    m_RealDevice->SetUserBackfaceMode(enable);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    GfxDevice::SetInvertProjectionMatrix(enable);
    m_RealDevice->SetInvertProjectionMatrix(enable);
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    m_RealDevice->SetLODFade(fade);
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    m_RealDevice->SetWireframe(wire);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    m_RealDevice->SetSRGBWrite(enable);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int value)
{
    // Kept for the display lists the client records; nothing reaches the real device.
    m_StencilRefWhenSkipped = value;
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kDirtyWorld;
    m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    MultiplyMatrices4x4REF(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection), &matrix,
                           &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProjection));
    m_WorldMatrix.SetIdentity();
    m_TransformDirty |= kDirtyWorld | kDirtyView;
    m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= kDirtyProjection;
    Matrix4x4f& device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProjection);
    device = matrix;
    m_ProjectionMatrix = matrix;
    CalculateDeviceProjectionMatrix(device, m_UsesOpenGLClipSpace, m_InvertProjectionMatrix);
    m_RealDevice->SetProjectionMatrix(matrix);
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    if (m_TransformDirty & (kDirtyWorld | kDirtyView))
    {
        MultiplyMatrices4x4REF(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &m_WorldMatrix,
                               &m_WorldViewMatrix);
        m_TransformDirty &= ~(UInt32)(kDirtyWorld | kDirtyView);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatView);
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProjection);
}

void GfxDeviceClient::SetViewport(const RectT<int>& rect)
{
    m_Viewport = rect;
    m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectT<int>& rect)
{
    m_ScissorEnabled = 1;
    m_ScissorRect = rect;
    m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    m_RealDevice->DisableScissor();
}

void GfxDeviceClient::SetAmbient(const ColorRGBAf& ambient)
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient,
                                        Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
    m_RealDevice->SetAmbient(ambient);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxSupportedVertexLights)
        return;
    SetupVertexLightParams(light, data);
    m_RealDevice->SetLight(light, data);
}

void GfxDeviceClient::DisableLights(int startLight)
{
    for (int i = startLight < 0 ? 0 : startLight; i < kMaxSupportedVertexLights; ++i)
        m_BuiltinParamValues.SetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + i),
                                            Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    m_RealDevice->DisableLights(startLight);
}

void GfxDeviceClient::EnableFFFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    m_RealDevice->EnableFFFog(fog);
}

void GfxDeviceClient::DisableFFFog()
{
    m_FogParams.mode = 0;
    m_RealDevice->DisableFFFog();
}

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    ResetMatrices();
    m_RealDevice->InvalidateState();
}

// Frames and synchronisation. Without a render thread nothing is serialized: each call goes
// to the real device at once, and fences and thread ownership have nothing to wait for.

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    m_RealDevice->BeginFrame();
    m_CurrentGPU = m_RealDevice->GetCurrentGPU();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    m_RealDevice->EndFrame();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrame(nullptr);
}

void GfxDeviceClient::PresentFrame(const ChannelAssigns*)
{
    m_RealDevice->PresentFrame();
}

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

UInt32 GfxDeviceClient::InsertCPUFence()
{
    return 0;
}

UInt32 GfxDeviceClient::GetNextCPUFence()
{
    return 0;
}

void GfxDeviceClient::WaitOnCPUFence(UInt32) {}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (m_Threaded)
        ++m_ThreadOwnershipCount;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (m_Threaded)
        --m_ThreadOwnershipCount;
}

void GfxDeviceClient::ResetFrameStats()
{
    m_Stats.ResetClientStats();
    m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
    m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
    m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveDrawStats()
{
    m_SavedStats.CopyClientStats(m_Stats);
    m_RealDevice->SaveDrawStats();
}

void GfxDeviceClient::RestoreDrawStats()
{
    m_Stats.CopyClientStats(m_SavedStats);
    m_RealDevice->RestoreDrawStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    m_Stats.CopyAllDrawStats(m_RealDevice->GetFrameStats());
}

int GfxDeviceClient::GetMultiGPUCount()
{
    return m_RealDevice->GetMultiGPUCount();
}

GfxDevice::PresentMode GfxDeviceClient::GetPresentMode()
{
    return m_Threaded ? kPresentAfterDraw : m_RealDevice->GetPresentMode();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::SetDisplayTarget(unsigned int displayIndex)
{
    m_RealDevice->SetDisplayTarget(displayIndex);
    return true;
}

void GfxDeviceClient::ResetDynamicResources()
{
    GetRealGfxDevice().ResetDynamicResources();
}

void GfxDeviceClient::ImmediateEnd()
{
    m_RealDevice->BeforeDrawCall();
    m_RealDevice->ImmediateEnd();
}

void GfxDeviceClient::ScheduleGeometryJobs(void (*jobFunction)(void*),
                                           const GeometryJobInstruction* instructions, unsigned int count)
{
    m_RealDevice->GetGeometryJobTasks().ScheduleGeometryJobs(*m_RealDevice, jobFunction, instructions, count,
                                                             false);
}

// The IDs come from the client's generator; the jobs run on the real device's buffers.
void GfxDeviceClient::SyncGeometryJob(UniqueSmallID id)
{
    if (!m_GeometryJobIDs.Exists(id))
        return;
    m_GeometryJobIDs.DestroyID(id);
    m_RealDevice->GetGeometryJobTasks().SyncGeometryJob(*m_RealDevice, id & UniqueIDGenerator::kIndexMask);
}

void GfxDeviceClient::EndGeometryJobFrame()
{
    m_GeometryJobIDs.DestroyAllIndices();
    m_RealDevice->GetGeometryJobTasks().EndGeometryJobFrame(*m_RealDevice);
}

// Forwarded as they are.

void GfxDeviceClient::Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth,
                            unsigned int stencil)
{
    m_RealDevice->Clear(clearFlags, color, depth, stencil);
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return m_RealDevice->CreateBlendState(state);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return m_RealDevice->CreateDepthState(state);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return m_RealDevice->CreateStencilState(state);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return m_RealDevice->CreateRasterState(state);
}

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const Glintwork::FloatVal& alphaRef,
                                          const Glintwork::PropertySheet* sheet,
                                          const Glintwork::ShaderPassContext& context)
{
    m_RealDevice->RecordSetBlendState(state, alphaRef, sheet, context);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_RealDevice->SetBlendState(state, alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    m_RealDevice->SetRasterState(state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    m_RealDevice->SetDepthState(state);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    m_RealDevice->SetStencilState(state, stencilRef);
}

void GfxDeviceClient::SetForceCullMode(CullMode mode)
{
    m_RealDevice->SetForceCullMode(mode);
}

void GfxDeviceClient::SetFFLightmapScaleOffset(const Vector4f& scaleOffset)
{
    m_RealDevice->SetFFLightmapScaleOffset(scaleOffset);
}

void GfxDeviceClient::SetBackfaceMode(bool backface)
{
    m_RealDevice->SetBackfaceMode(backface);
}

void GfxDeviceClient::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    m_RealDevice->SetFFLighting(on, separateSpecular, colorMaterial);
}

void GfxDeviceClient::RecordSetFFMaterial(const Glintwork::VectorVal& ambient,
                                          const Glintwork::VectorVal& diffuse,
                                          const Glintwork::VectorVal& specular,
                                          const Glintwork::VectorVal& emissive,
                                          const Glintwork::FloatVal& shininess,
                                          const Glintwork::PropertySheet* sheet,
                                          const Glintwork::ShaderPassContext& context)
{
    m_RealDevice->RecordSetFFMaterial(ambient, diffuse, specular, emissive, shininess, sheet, context);
}

void GfxDeviceClient::SetFFMaterial(const GfxMaterialParams& params)
{
    m_RealDevice->SetFFMaterial(params);
}

void GfxDeviceClient::RecordSetFFColor(const Glintwork::VectorVal& color,
                                       const Glintwork::PropertySheet* sheet,
                                       const Glintwork::ShaderPassContext& context)
{
    m_RealDevice->RecordSetFFColor(color, sheet, context);
}

void GfxDeviceClient::SetFFColor(const ColorRGBAf& color)
{
    m_RealDevice->SetFFColor(color);
}

void GfxDeviceClient::RecordEnableFFFog(FogMode mode, const Glintwork::FloatVal& start,
                                        const Glintwork::FloatVal& end, const Glintwork::FloatVal& density,
                                        const Glintwork::VectorVal& color,
                                        const Glintwork::PropertySheet* sheet,
                                        const Glintwork::ShaderPassContext& context)
{
    m_RealDevice->RecordEnableFFFog(mode, start, end, density, color, sheet, context);
}

TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int count,
                                                               const Glintwork::TextureBinding* bindings,
                                                               const Glintwork::PropertySheet* sheet,
                                                               bool hasVertexColor, bool usesAddSpecular)
{
    return m_RealDevice->CreateTextureCombiners(count, bindings, sheet, hasVertexColor, usesAddSpecular);
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    m_RealDevice->DeleteTextureCombiners(combiners);
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners,
                                          const Glintwork::PropertySheet* sheet,
                                          const Glintwork::ShaderPassContext& context)
{
    m_RealDevice->SetTextureCombiners(combiners, sheet, context);
}

void GfxDeviceClient::SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                                 TextureDimension dimension, float bias)
{
    m_RealDevice->SetTexture(shaderType, unit, samplerUnit, texture, dimension, bias);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimension dimension,
                                       TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
                                       bool hasMipMap, TextureColorSpace colorSpace)
{
    m_RealDevice->SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap, colorSpace);
}

void GfxDeviceClient::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    m_RealDevice->SetMaterialProperties(block);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    return m_RealDevice->CreateGpuProgram(source, output);
}

void GfxDeviceClient::SetShadersMainThread(Glintwork::SubProgram** programs,
                                           const Glintwork::PropertySheet* sheet,
                                           const Glintwork::ShaderPassContext& context)
{
    // Without a command stream the real device gets the prepared programs directly.
    GraphicsHelper::SetShaders(*m_RealDevice, programs, sheet, context);
}

bool GfxDeviceClient::IsShaderActive(ShaderType type) const
{
    return m_RealDevice->IsShaderActive(type);
}

void GfxDeviceClient::DestroySubProgram(Glintwork::SubProgram* subProgram)
{
    m_RealDevice->DestroySubProgram(subProgram);
}

void GfxDeviceClient::SetConstantBufferInfo(int id, int size)
{
    m_RealDevice->SetConstantBufferInfo(id, size);
}

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return m_RealDevice->CreateIndexBuffer();
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                        unsigned long size, const void* data, unsigned int flags)
{
    m_RealDevice->UpdateIndexBuffer(buffer, mode, label, size, data, flags);
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size)
{
    return m_RealDevice->BeginWriteIndices(buffer, offset, size);
}

void GfxDeviceClient::EndWriteIndices(IndexBuffer* buffer, unsigned long bytesWritten)
{
    m_RealDevice->EndWriteIndices(buffer, bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    m_RealDevice->DeleteIndexBuffer(buffer);
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return m_RealDevice->CreateVertexBuffer();
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                                         unsigned long size, const void* data, unsigned int flags)
{
    m_RealDevice->UpdateVertexBuffer(buffer, mode, label, size, data, flags);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size)
{
    return m_RealDevice->BeginWriteVertices(buffer, offset, size);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, unsigned long bytesWritten)
{
    m_RealDevice->EndWriteVertices(buffer, bytesWritten);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    m_RealDevice->DeleteVertexBuffer(buffer);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_RealDevice->GetVertexDeclaration(channels);
}

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, const ChannelAssigns& channels)
{
    m_RealDevice->DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
}

void GfxDeviceClient::AddStaticBatchStats(unsigned int triangles, unsigned int vertices,
                                          unsigned int drawCalls)
{
    m_RealDevice->AddStaticBatchStats(triangles, vertices, drawCalls);
}

bool GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, unsigned int availableChannels,
                                           unsigned int stride, VertexDeclaration* declaration,
                                           unsigned long maxVertices, unsigned long maxIndices,
                                           GfxPrimitiveType topology)
{
    return m_RealDevice->BeginDynamicBatching(channels, availableChannels, stride, declaration, maxVertices,
                                              maxIndices, topology);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices,
                                       unsigned int firstVertex, unsigned int vertexCount,
                                       const unsigned short* indices, unsigned int indexCount,
                                       GfxTransformVerticesFlags flags)
{
    m_RealDevice->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
}

void GfxDeviceClient::EndDynamicBatching(TransformType type)
{
    m_RealDevice->EndDynamicBatching(type);
}

void GfxDeviceClient::DynamicBatchBillboards(const Billboard* const* billboards, int count, float* parameters,
                                             int flags)
{
    m_RealDevice->DynamicBatchBillboards(billboards, count, parameters, flags);
}

void GfxDeviceClient::DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices,
                                         unsigned int vertexCount, const unsigned short* indices,
                                         unsigned int indexCount, ColorRGBA32 color)
{
    m_RealDevice->DynamicBatchSprite(matrix, vertices, vertexCount, indices, indexCount, color);
}

void GfxDeviceClient::AddBatchingStats(int triangles, int vertices, int drawCalls)
{
    m_RealDevice->AddBatchingStats(triangles, vertices, drawCalls);
}

void GfxDeviceClient::AddSetPassStat()
{
    m_RealDevice->AddSetPassStat();
}

void GfxDeviceClient::ReleaseSharedMeshData(SharedMeshData* data)
{
    m_RealDevice->ReleaseSharedMeshData(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    m_RealDevice->ReleaseSharedTextureData(data);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    return m_RealDevice->CreateGPUSkinPoseBuffer();
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    m_RealDevice->DeleteGPUSkinPoseBuffer(buffer);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount)
{
    m_RealDevice->UpdateSkinPoseBuffer(buffer, poses, boneCount);
}

void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* sourceBuffer,
                                GPUSkinPoseBuffer* poses, VertexBuffer* destination, int vertexCount,
                                int bonesPerVertex, unsigned int channelMask, bool lastThisFrame)
{
    m_RealDevice->SkinOnGPU(source, sourceBuffer, poses, destination, vertexCount, bonesPerVertex,
                            channelMask, lastThisFrame);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height,
                                                              int samples, int depth,
                                                              TextureDimension dimension,
                                                              RenderTextureFormat format,
                                                              unsigned int createFlags)
{
    return m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format,
                                                  createFlags);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                              int samples, TextureDimension dimension,
                                                              DepthBufferFormat format,
                                                              unsigned int createFlags)
{
    return m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, format,
                                                  createFlags);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    m_RealDevice->DestroyRenderSurface(surface);
}

void GfxDeviceClient::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    m_RealDevice->SetRenderTargets(setup);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    m_RealDevice->ResolveColorSurface(source, destination);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    m_RealDevice->DiscardContents(surface);
}

void GfxDeviceClient::IgnoreNextUnresolveOnCurrentRenderTarget()
{
    m_RealDevice->IgnoreNextUnresolveOnCurrentRenderTarget();
}

void GfxDeviceClient::IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface)
{
    m_RealDevice->IgnoreNextUnresolveOnRS(surface);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    m_RealDevice->ResolveDepthIntoTexture(color, depth);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    return m_RealDevice->GetActiveRenderColorSurface(index);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface()
{
    return m_RealDevice->GetActiveRenderDepthSurface();
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    return m_RealDevice->GetActiveRenderTargetCount();
}

bool GfxDeviceClient::IsRenderTargetConfigValid(unsigned int width, unsigned int height,
                                                RenderTextureFormat format, DepthBufferFormat depthFormat)
{
    return m_RealDevice->IsRenderTargetConfigValid(width, height, format, depthFormat);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle surface, unsigned int flags, unsigned int keepFlags)
{
    m_RealDevice->SetSurfaceFlags(surface, flags, keepFlags);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    m_RealDevice->RegisterNativeTexture(texture, nativeTexture);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    m_RealDevice->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension,
                                      const unsigned char* data, int dataSize, int width, int height,
                                      TextureFormat format, int mipCount, unsigned int uploadFlags,
                                      TextureUsageMode usageMode, TextureColorSpace colorSpace)
{
    m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                  uploadFlags, usageMode, colorSpace);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const unsigned char* data, int dataSize,
                                             int mipLevel, int x, int y, int width, int height,
                                             TextureFormat format, TextureColorSpace colorSpace)
{
    m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                         colorSpace);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize,
                                        int faceDataSize, int size, TextureFormat format, int mipCount,
                                        unsigned int uploadFlags, TextureColorSpace colorSpace)
{
    m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                    uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width,
                                      int height, int depth, TextureFormat format, int mipCount,
                                      unsigned int uploadFlags)
{
    m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount,
                                  uploadFlags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    m_RealDevice->DeleteTexture(texture);
}

RectT<int> GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height,
                                                TextureFormat format, int mipCount,
                                                TextureColorSpace colorSpace)
{
    return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace);
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip,
                                              const unsigned char* data, int dataSize, int rowPitch)
{
    m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, rowPitch);
}

void GfxDeviceClient::FinishRendering()
{
    m_RealDevice->FinishRendering();
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    m_RealDevice->ImmediateBegin(type, channels);
}

bool GfxDeviceClient::BeginRecording()
{
    return m_RealDevice->BeginRecording();
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outDisplayList,
                                   const Glintwork::ShaderPassContext& context)
{
    return m_RealDevice->EndRecording(outDisplayList, context);
}

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba32)
{
    return m_RealDevice->CaptureScreenshot(left, bottom, width, height, rgba32);
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                                    int destX, int destY)
{
    return m_RealDevice->ReadbackImage(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x,
                                            int y, int width, int height)
{
    m_RealDevice->GrabIntoRenderTexture(color, depth, x, y, width, height);
}

void GfxDeviceClient::BeforeDrawCall()
{
    m_RealDevice->BeforeDrawCall();
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    m_RealDevice->SetActiveContext(context);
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
    return m_RealDevice->GetNativeGfxDevice();
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    return m_RealDevice->GetNativeTexturePointer(texture);
}

intptr_t GfxDeviceClient::GetNativeTextureID(TextureID texture)
{
    return m_RealDevice->GetNativeTextureID(texture);
}

void GfxDeviceClient::InsertCustomMarker(int eventID)
{
    m_RealDevice->InsertCustomMarker(eventID);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, unsigned long size)
{
    m_RealDevice->SetComputeBufferData(buffer, data, size);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* dest, unsigned long destSize)
{
    m_RealDevice->GetComputeBufferData(buffer, dest, destSize);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest,
                                             unsigned int destOffset)
{
    m_RealDevice->CopyComputeBufferCount(source, dest, destOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RealDevice->ClearRandomWriteTargets();
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const unsigned char* code, unsigned long codeSize)
{
    return m_RealDevice->CreateComputeProgram(code, codeSize);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    m_RealDevice->DestroyComputeProgram(program);
}

void GfxDeviceClient::CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                                   ConstantBufferHandle* outBuffers)
{
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, outBuffers);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers)
{
    m_RealDevice->DestroyComputeConstantBuffers(count, buffers);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, unsigned long count, unsigned long stride,
                                          unsigned int flags)
{
    m_RealDevice->CreateComputeBuffer(id, count, stride, flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    m_RealDevice->DestroyComputeBuffer(id);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* buffers,
                                                   unsigned int dirtyMask, unsigned long dataSize,
                                                   const unsigned char* data, const unsigned int* sizes,
                                                   const unsigned int* offsets, const int* bindPoints)
{
    m_RealDevice->UpdateComputeConstantBuffers(count, buffers, dirtyMask, dataSize, data, sizes, offsets,
                                               bindPoints);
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
    m_RealDevice->UpdateComputeResources(textureCount, textures, textureBindPoints, samplerCount, samplers,
                                         inputBufferCount, inputBuffers, inputBufferBindPoints,
                                         outputBufferCount, outputBuffers, outputTextures, outputBindPoints);
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    m_RealDevice->SetComputeProgram(program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, unsigned int threadsX,
                                             unsigned int threadsY, unsigned int threadsZ)
{
    m_RealDevice->DispatchComputeProgram(program, threadsX, threadsY, threadsZ);
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID bufferWithArgs,
                                               unsigned int argsOffset)
{
    m_RealDevice->DrawNullGeometryIndirect(topology, bufferWithArgs, argsOffset);
}

void GfxDeviceClient::SetStereoTarget(StereoscopicEye eye)
{
    m_RealDevice->SetStereoTarget(eye);
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ORVEX_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}
