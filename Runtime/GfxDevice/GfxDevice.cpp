/*
 * Implements the state and default behaviour that graphics devices share, together with the
 * process-wide pointers to the current and the real device. SetGfxDevice moves the current pointer
 * and the pointer to the built-in shader values together, while the real pointer is paired with
 * the ID of its owning thread. The constructor runs OnCreate, which resets the state and makes the
 * immediate-drawing object and the buffer list heads. Teardown has an order: CleanupSharedBuffers
 * and OnDelete belong before the concrete part is gone, because the base destructor reaches only
 * the base's own buffer operations.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

namespace
{
GfxDevice* gfxDevice = nullptr;     // written on the main thread only
GfxDevice* realGfxDevice = nullptr; // the worker's device when rendering is threaded
ThreadID realGfxDeviceThreadId;     // the owner of realGfxDevice
GfxThreadingMode gfxThreadingMode = kGfxThreadingModeDirect;
GfxPluginCustomMarkerFunc s_CustomMarkerFunc = nullptr;
BuiltinShaderParamValues s_NoDeviceBuiltinValues; // main thread; read and written while no device exists

// Renderer kinds 0, 1, 2, 4, 6, 12, 13 and 14.
const unsigned kThreadableRenderers = 0x7057;
} // namespace

BuiltinShaderParamValues* g_CurrentBuiltinParamValues = &s_NoDeviceBuiltinValues;

std::atomic<int32_t> GfxDevice::ms_TextureIDGenerator(10);
std::atomic<int32_t> GfxDevice::ms_ComputeBufferIDGenerator(0);
CallbackArray GfxDevice::CleanupGfxDeviceResourcesCallbacks;
CallbackArray GfxDevice::InitializeGfxDeviceResourcesCallbacks;

// Tests one bit per renderer kind: kind 4 gives 0x10, which is set in 0x7057, so the answer is
// true; kind 3 gives 0x08, which is not, so it is false.
bool IsThreadableGfxDevice(GfxDeviceRenderer renderer)
{
    const int kind = (int)renderer;
    // The range test comes first because shifting by a negative count, or by the width of the
    // type, is undefined.
    return kind >= 0 && kind <= 14 && (kThreadableRenderers & (1u << kind)) != 0;
}

// Accessors.

bool IsGfxDevice()
{
    return gfxDevice != nullptr;
}

GfxDevice& GetGfxDevice()
{
    Assert(gfxDevice != nullptr);
    return *gfxDevice;
}

GfxDevice* GetUncheckedGfxDevice()
{
    return gfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    gfxDevice = device;
    // The values live inside the device, so this pointer has to move with gfxDevice, or writers
    // would fill another device's block.
    g_CurrentBuiltinParamValues = device != nullptr ? &device->GetBuiltinParamValues() : &s_NoDeviceBuiltinValues;
}

void DestroyGfxDevice()
{
    if (gfxDevice == nullptr)
        return;
    ORVEX_DELETE(gfxDevice, kMemGfxDevice);
    // Until this line the pointer refers to storage inside the device that was just freed.
    g_CurrentBuiltinParamValues = &s_NoDeviceBuiltinValues;
}

GfxDevice& GetRealGfxDevice()
{
    if (realGfxDevice != nullptr)
        return *realGfxDevice;
    return GetGfxDevice();
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return realGfxDevice != nullptr ? realGfxDevice : gfxDevice;
}

void SetRealGfxDevice(GfxDevice* device)
{
    realGfxDevice = device;
    // The calling thread's ID is recorded, so registration has to happen on the thread that will
    // drive the device.
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    realGfxDeviceThreadId = Thread::GetCurrentThreadID();
}

bool IsRealGfxDeviceThreadOwner()
{
    // The null test is first, so the owner ID is not looked at until a real device has been
    // registered.
    return realGfxDevice == nullptr || Thread::EqualsCurrentThreadID(realGfxDeviceThreadId);
}

void DestroyRealGfxDevice()
{
    if (realGfxDevice == nullptr)
        return;
    ORVEX_DELETE(realGfxDevice, kMemGfxDevice);
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    gfxThreadingMode = mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return gfxThreadingMode;
}

void SetGfxPluginCustomMarkerFunc(GfxPluginCustomMarkerFunc function)
{
    s_CustomMarkerFunc = function;
}

// Lifetime.

GfxDevice::GfxDevice()
    : m_Renderer(kGfxRendererOpenGL)
    , m_UsesOpenGLClipSpace(false)
    , m_UsesOpenGLTextureCoords(false)
    , m_ActiveRenderTexture(nullptr)
    , m_RenderTextureMemory(0)
    , m_SecondClipSpaceFlag(false)
    , m_MaxBufferedFrames(-1)
    , m_BackBufferColor(nullptr)
    , m_BackBufferDepth(nullptr)
    , m_Imm(nullptr)
    , m_GeometryJobIDs(kMemDynamicArray)
    , m_DynamicVBO(nullptr)
    , m_IndexBufferList(nullptr)
    , m_VertexBufferList(nullptr)
{
    // The null table describes no matrix: index -1 and zero rows and columns in every entry. It is
    // filled before OnCreate points every shader type at it.
    for (BuiltinShaderParamIndices::MatrixParamData& entry : m_NullParamIndices.mat)
    {
        entry.gpuIndex = -1;
        entry.rows = 0;
        entry.cols = 0;
    }
    memset(&m_FogParams, 0, sizeof(m_FogParams));
    // Runs last: OnCreate makes m_Imm and the list heads only where they are null, so the
    // initialisers above must have cleared them. No derived part exists yet, so virtual calls made
    // from here reach the base.
    OnCreate();
}

void GfxDevice::OnCreate()
{
    m_Stats.ResetFrame();
    m_SavedStats.ResetFrame();
    m_InsideFrame = false;
    m_IsRecording = false;
    m_IsThreadable = false;
    m_InvertProjectionMatrix = false;
    m_UserBackfaceMode = false;
    m_RenderTargetWord = 0;
    m_CurrentCubemapFace = kCubeFaceUnknown;
    // This pointer and the two below are dropped, not freed. Before a repeated OnCreate,
    // CleanupSharedBuffers and DeleteDynamicVBO must have released the objects.
    m_CustomIndexBuffer = nullptr;
    m_AllWhiteVertexBuffer = nullptr;
    m_DynamicVBO = nullptr;
    m_ForceCullMode = kCullUnknown;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_StencilRefWhenSkipped = 0;
    m_FramebufferDepthFormat = kDepthFormatNone;
    for (const BuiltinShaderParamIndices*& indices : m_BuiltinParamIndices)
        indices = &m_NullParamIndices;

    // Made once per device; a concrete device's repeated OnCreate keeps them.
    if (m_Imm == nullptr)
        m_Imm = ORVEX_NEW_ALIGNED(DrawImmediate, kMemGfxDevice, alignof(DrawImmediate))(*this);
    for (GfxBufferListNode** head : {&m_IndexBufferList, &m_VertexBufferList})
        if (*head == nullptr)
        {
            *head = ORVEX_NEW(GfxBufferListNode, kMemGfxDevice)();
            (*head)->MakeEmptyList();
        }

    TextureIdMap::Initialize();
}

// Unlinks each head before deleting it, since its neighbours would otherwise keep pointing at
// freed memory. With head H and buffers A and B, the ring H-A-B becomes A-B, and A or B can still
// be unlinked later.
void GfxDevice::FreeBufferListHeads()
{
    // Buffers still linked stay linked to each other; only the heads go.
    for (GfxBufferListNode** head : {&m_IndexBufferList, &m_VertexBufferList})
        if (*head != nullptr)
        {
            (*head)->Unlink();
            ORVEX_DELETE(*head, kMemGfxDevice);
        }
}

// Ends the geometry jobs first, because they may still be writing into mapped vertex buffers.
void GfxDevice::OnDelete()
{
    EndGeometryJobFrame();
    DeleteDynamicVBO();
    FreeBufferListHeads();
    TextureIdMap::Uninitialize();
}

GfxDevice::~GfxDevice()
{
    // A derived device is already gone here, so the frame's ranges are ended by the base's own
    // (do-nothing) buffer operations; the concrete devices end the frame in their destructors.
    GfxDevice::EndGeometryJobFrame();
    DeleteDynamicVBO();
    FreeBufferListHeads();
    TextureIdMap::Uninitialize();
    m_TextureSizes.clear();
    if (m_Imm != nullptr)
    {
        // Its buffers cannot be deleted through a device that is already gone.
        m_Imm->AbandonBuffers();
        ORVEX_DELETE(m_Imm, kMemGfxDevice);
    }
}

// Needs the concrete device alive: both buffer delete calls are virtual, and from the base
// destructor they would reach the empty base bodies. For the same reason the immediate-drawing
// object goes without AbandonBuffers here.
void GfxDevice::CleanupSharedBuffers()
{
    if (m_Imm != nullptr)
        ORVEX_DELETE(m_Imm, kMemGfxDevice);
    if (m_CustomIndexBuffer != nullptr)
    {
        DeleteIndexBuffer(m_CustomIndexBuffer);
        m_CustomIndexBuffer = nullptr;
    }
    if (m_AllWhiteVertexBuffer != nullptr)
    {
        DeleteVertexBuffer(m_AllWhiteVertexBuffer);
        m_AllWhiteVertexBuffer = nullptr;
    }
}

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForceCullMode = kCullUnknown;
    // Values no request can equal, so the next fog call is never skipped as unchanged.
    m_FogParams.mode = -1;
    m_FogParams.color[0] = m_FogParams.color[1] = m_FogParams.color[2] = m_FogParams.color[3] = -1.0f;
    m_FogParams.start = -1.0f;
    m_FogParams.end = -1.0f;
    m_FogParams.density = -1.0f;
    if (m_Imm != nullptr)
        m_Imm->Invalidate();
}

// Flags combine: 5 has bits 2 and 0, so textures are reloaded, then render textures released, and
// shaders left alone. A null hook is skipped.
void GfxDevice::CommonReloadResources(unsigned int flags)
{
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    if ((flags & 4) && hooks.reloadAllTextures != nullptr)
        hooks.reloadAllTextures(true, true, false, false);
    if ((flags & 2) && hooks.reloadAllShaders != nullptr)
        hooks.reloadAllShaders();
    if ((flags & 1) && hooks.releaseAllRenderTextures != nullptr)
        hooks.releaseAllRenderTextures();
}

// Projection and transforms.

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The code below negates in place, so acting on a repeated request for the same state would
    // undo the flip.
    if (m_InvertProjectionMatrix == enable)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = enable ? -1.0f : 1.0f;
    // The stored projection follows the flip without being set again.
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProjection);
    // Elements 5 and 13 are the y scale and y translation of the column-major matrix; a scale of
    // 1.5 becomes -1.5, and turning the flip off restores it.
    projection[5] = -projection[5];
    projection[13] = -projection[13];
}

// Works in place on a column-major matrix: for column c, element 4c+1 is the y row, 4c+2 the z row
// and 4c+3 the w row. The new z is half of z plus half of w, so z -1 with w 1 lands at 0, and z 1
// with w 1 at 1.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLClipSpace, bool invertY) const
{
    if (usesOpenGLClipSpace)
        return;
    if (invertY)
    {
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Clip depth from -1..1 to 0..1.
    for (int c = 0; c < 4; ++c)
        m[4 * c + 2] = 0.5f * m[4 * c + 2] + 0.5f * m[4 * c + 3];
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    SetWorldMatrix(matrix);
    // Set on every call, so the mode of an earlier mirrored object does not carry over to the next
    // one. Mirroring reverses the winding of triangles.
    SetBackfaceMode((type & kTransformTypeMirrored) != 0);
}

// Stores the fade in x and the fade rounded down to sixteenths in y. A fade of 0.7 gives
// floor(11.2) = 11 and so 0.6875; a fade of 1 gives 16 steps, which is held at 15/16, or 0.9375.
void GfxDevice::SetLODFade(float fade)
{
    const float steps = std::floor(16.0f * fade);
    const float quantised = steps > 15.0f ? 0.9375f : steps / 16.0f;
    m_BuiltinParamValues.SetVectorParam(kShaderVecLODFade, Vector4f(fade, quantised, 0.0f, 0.0f));
}

void GfxDevice::SetFFLightmapScaleOffset(const Vector4f& scaleOffset)
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightmapST, scaleOffset);
}

// Recording on a device that cannot record.

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, const Glintwork::FloatVal&,
                                    const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordSetFFMaterial(const Glintwork::VectorVal&, const Glintwork::VectorVal&,
                                    const Glintwork::VectorVal&, const Glintwork::VectorVal&,
                                    const Glintwork::FloatVal&, const Glintwork::PropertySheet*,
                                    const Glintwork::ShaderPassContext&)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordSetFFColor(const Glintwork::VectorVal&, const Glintwork::PropertySheet*,
                                 const Glintwork::ShaderPassContext&)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxDevice::RecordEnableFFFog(FogMode, const Glintwork::FloatVal&, const Glintwork::FloatVal&,
                                  const Glintwork::FloatVal&, const Glintwork::VectorVal&,
                                  const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&)
{
    ErrorString("GfxDevice does not support recording");
}

void GfxThreadableDevice::SetShadersMainThread(Glintwork::SubProgram**, const Glintwork::PropertySheet*,
                                               const Glintwork::ShaderPassContext&)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

// GPU programs.

GpuProgram* GfxDevice::CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    // The leading :: picks the free function; without it the member would call itself without end.
    return ::CreateGpuProgram(source, output);
}

void GfxDevice::DestroyGpuProgram(const GpuProgram* program)
{
    // Plain delete accepts null and requires that the program was made with plain new.
    delete program;
}

// Shared payloads: the thread that drops the last reference frees the payload.

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    // The last reference frees the data under kMemTexture.
    if (data != nullptr)
        data->Release();
}

// Render targets and textures.

bool GfxDevice::IsRenderTargetConfigValid(unsigned int width, unsigned int height, RenderTextureFormat,
                                          DepthBufferFormat)
{
    // The limit is inclusive and tested on each side alone: with a maximum of 4096, 4096 by 16
    // passes and 4097 by 16 fails.
    const unsigned maxSize = (unsigned)gGraphicsCaps.maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the old value, so adding 1 gives the new one: the counter goes from 10 to
    // 11 and the ID is 11. The step is atomic, so two threads calling at once get different IDs.
    return TextureID((UInt32)(ms_TextureIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1));
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return ComputeBufferID((UInt32)(ms_ComputeBufferIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1));
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    TextureIdMap::UpdateTexture(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap::RemoveTexture(texture);
}

intptr_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    return TextureIdMap::QueryNativeTexture(texture);
}

void GfxDevice::InsertCustomMarker(int eventID)
{
    if (s_CustomMarkerFunc != nullptr)
        s_CustomMarkerFunc(eventID);
}

// Statistics.

void GfxDevice::SaveDrawStats()
{
    // There is one saved copy, so a second save before the restore replaces the first.
    m_SavedStats.CopyAllDrawStats(m_Stats);
    m_SavedStats.CopyClientStats(m_Stats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopyAllDrawStats(m_SavedStats);
    m_Stats.CopyClientStats(m_SavedStats);
}

// Dynamic vertex buffer.

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Made on first use. CreateDynamicVBO is pure in the base, so this must not be called from the
    // base constructor or destructor.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

void GfxDevice::DeleteDynamicVBO()
{
    if (m_DynamicVBO != nullptr)
        ORVEX_DELETE(m_DynamicVBO, kMemGfxDevice);
}

// Immediate mode: forwarded to the immediate-drawing object.

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    // None of the immediate calls tests m_Imm, so they are allowed only while it exists: after
    // CleanupSharedBuffers they have to wait until OnCreate has made it again.
    m_Imm->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Imm->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Imm->Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    m_Imm->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    m_Imm->TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    m_Imm->Begin(type, channels);
}

void GfxDevice::ImmediateEnd()
{
    m_Imm->End();
}
