/*
 * Holds a reflection probe's settings, asks the probe manager for its renders and takes the
 * finished texture over. Realtime requests become jobs through ReflectionProbes::Schedule; when a
 * render is done, UseRendererResult swaps the renderer's texture in, and GetTexture offers it from
 * then on. A time-sliced Render sets m_InProgress, which makes Render refuse further calls until
 * UseRendererResult or RemoveFromManager clears it. Stored fields are serialized by Transfer and
 * clamped by CheckConsistency, while textures, renderer and runtime index are transient.
 */
#include "Runtime/Camera/ReflectionProbe.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GI/CubemapGPUUtility.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/GameTime.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

namespace
{
// Serializes the culling mask as a nested record. The mask is held by reference, so a reading
// transfer writes straight into the probe's field and nothing has to be copied back.
struct ProbeBitField
{
    UInt32& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", 0x400001);
    }
};

// Render hands this count out as the render ID and UseRendererResult stores it as the finish mark,
// so both must come from the same clock for IsFinishedRendering to compare them.
int FrameCount()
{
    return GetGameTime().frameCount;
}
} // namespace

// The finish mark starts far below zero, so IsFinishedRendering is false for every frame count
// until a first render completes. The stored fields are missing from this list because Reset fills
// them.
ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_InProgress(false)
    , m_LastFinishedRender(-9999)
    , m_RuntimeIndex(-1)
    , m_RealtimeTexture(nullptr)
    , m_CachedRenderer(nullptr)
    , m_TargetTexture(0)
    , m_RealtimeTextureValid(false)
{
    Reset();
}

ReflectionProbe::~ReflectionProbe() {}

// Restores the stored fields only. Runtime index, realtime texture, cached renderer and progress
// flag stay as they are, so a registered probe can be reset without losing its place in the
// manager.
void ReflectionProbe::Reset()
{
    Super::Reset();
    m_Type = kTypeCube;
    m_Mode = kModeBaked;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_BoxSize = Vector3f(10.0f, 10.0f, 10.0f);
    m_BoxOffset = Vector3f(0.0f, 0.0f, 0.0f);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_CullingMask = 0xFFFFFFFFu;
    m_IntensityMultiplier = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_UpdateOnAwake = true;
    m_BakedTexture = 0;
    m_CustomBakedTexture = 0;
}

void ReflectionProbe::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Resolution < 2)
        m_Resolution = 2;
    if (m_UpdateFrequency < 0)
        m_UpdateFrequency = 0;
    // Near is clamped before far because far's lower bound is derived from it: near 0 and far 0
    // become 0.01 and 0.01001.
    if (m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.00001f)
        m_FarClip = m_NearClip + 0.00001f;
    if (m_ShadowDistance < 0.0f)
        m_ShadowDistance = 0.0f;
}

// The order of these calls is the order in the binary stream, so moving, adding or dropping one
// changes the stored layout for readers and writers alike.
template <class TransferFunction> void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_BoxSize, "m_BoxSize", 0x200000);
    transfer.Transfer(m_BoxOffset, "m_BoxOffset", 0x200000);
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    ProbeBitField mask = {m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_UpdateOnAwake, "m_UpdateOnAwake");
    // The three bools before this take a byte each; the padding puts the references that follow
    // back on an aligned position.
    transfer.Align();
    // The fields hold plain instance IDs, but the stream holds object references. Each goes
    // through a temporary PPtr, and the ID is copied back because a reading or remapping transfer
    // may have changed it.
    PPtr<Texture> baked(m_BakedTexture);
    transfer.Transfer(baked, "m_BakedTexture");
    m_BakedTexture = baked.GetInstanceID();
    PPtr<Texture> custom(m_CustomBakedTexture);
    transfer.Transfer(custom, "m_CustomBakedTexture");
    m_CustomBakedTexture = custom.GetInstanceID();
}

// Emits one virtual override and one explicit instantiation for each transfer type. The template's
// body is visible in this source file alone, so a type used elsewhere has to be listed here, and
// the list has to match the overrides in the class.
#define ORVEX_REFLECTIONPROBE_REDIRECT(TransferType)                                                         \
    void ReflectionProbe::VirtualRedirectTransfer(TransferType& transfer)                                    \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ReflectionProbe::Transfer<TransferType>(TransferType&);
ORVEX_REFLECTIONPROBE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_REFLECTIONPROBE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_REFLECTIONPROBE_REDIRECT(RemapPPtrTransfer)
ORVEX_REFLECTIONPROBE_REDIRECT(ProxyTransfer)
ORVEX_REFLECTIONPROBE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_REFLECTIONPROBE_REDIRECT(SafeBinaryRead)
ORVEX_REFLECTIONPROBE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_REFLECTIONPROBE_REDIRECT

void ReflectionProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool loadedFromFile = ((int)mode & 1) != 0;
    // Only a probe loaded from a file with m_UpdateOnAwake off skips the request; one created from
    // code asks for a render whatever that setting says.
    if (!(loadedFromFile && !m_UpdateOnAwake))
        RequestFullRender();
    if (m_Mode == kModeRealtime && m_HDR && IsGfxDevice())
    {
        const int format = (int)GetGfxDevice().GetDefaultHDRRTFormat();
        // The range is tested before the format indexes the capability table. Clearing m_HDR makes
        // CreateReflectionProbeTexture choose the device's default LDR format instead.
        if (format >= 0 && format < kRenderTextureFormatCount && !gGraphicsCaps.supportsRenderTextureFormat[format])
        {
            WarningString("HDR Render Texture not supported, disabling HDR.");
            m_HDR = false;
        }
    }
}

void ReflectionProbe::AddToManager()
{
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->AddProbe(this);
}

void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->RemoveProbe(this);
    // Must precede ClearRenderTextures, which hands the manager a replacement texture whenever the
    // index is not -1; this probe has just been removed from it.
    m_RuntimeIndex = -1;
    // A time-sliced render that loses its jobs never presents: the flag would block every later
    // request.
    m_InProgress = false;
    ReleaseCachedRenderer();
    ClearRenderTextures();
}

PPtr<Texture> ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
        case kModeBaked:
            return PPtr<Texture>(m_BakedTexture);
        case kModeRealtime:
            // Both tests are needed: UseRendererResult raises the flag even if the renderer's main
            // texture was null. Until a first result arrives the probe offers the black cube, or
            // an empty reference if that is missing too.
            if (m_RealtimeTextureValid && m_RealtimeTexture != nullptr)
                return PPtr<Texture>(m_RealtimeTexture->GetInstanceID());
            {
                Cubemap* black = builtintex::GetBlackCube();
                return PPtr<Texture>(black != nullptr ? black->GetInstanceID() : 0);
            }
        case kModeCustom:
            return PPtr<Texture>(m_CustomBakedTexture);
        default:
            // CheckConsistency does not clamp m_Mode, so a stored value outside the enum can get
            // this far.
            ErrorString(Format("Unknown probe mode: %d", m_Mode).c_str());
            return PPtr<Texture>();
    }
}

// Baked and custom probes return without scheduling, so callers can use this after any change
// without testing the mode themselves.
void ReflectionProbe::RequestFullRender()
{
    if (m_Mode != kModeRealtime)
        return;
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->Schedule(ReflectionProbeJob::kRenderProbe, this, 63);
}

void ReflectionProbe::SetMode(int mode)
{
    if (mode == m_Mode)
        return;
    // The new mode is stored first because RequestFullRender reads it: switching to realtime
    // schedules a render, switching away from it schedules nothing.
    m_Mode = mode;
    RequestFullRender();
}

void ReflectionProbe::SetBakedTexture(PPtr<Texture> texture)
{
    if (texture.GetInstanceID() == m_BakedTexture)
        return;
    // For a baked probe the request below does nothing, and UpdateProbe is what tells the manager
    // about the new texture.
    m_BakedTexture = texture.GetInstanceID();
    RequestFullRender();
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->UpdateProbe(*this, m_RuntimeIndex);
}

void ReflectionProbe::SetCustomBakedTexture(PPtr<Texture> texture)
{
    if (texture.GetInstanceID() == m_CustomBakedTexture)
        return;
    m_CustomBakedTexture = texture.GetInstanceID();
    RequestFullRender();
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->UpdateProbe(*this, m_RuntimeIndex);
}

void ReflectionProbe::SetProbeDirty()
{
    RequestFullRender();
}

// Returns the current frame as the render's ID. A render asked for in frame 120 and finished in
// frame 129 sets the finish mark to 129, and IsFinishedRendering(120) turns true. Refusals return
// -1 before m_TargetTexture is touched, so the target of a running render survives them.
int ReflectionProbe::Render(bool timeSliced, int targetInstanceID)
{
    if (m_InProgress)
        return -1;
    ReflectionProbes* probes = GetReflectionProbesPtr();
    if (timeSliced)
    {
        // An unregistered probe would never present: it is refused and nothing changes.
        if (probes == nullptr || !probes->IsActiveProbe(this))
            return -1;
        m_TargetTexture = targetInstanceID;
        // The jobs are scheduled in table order: faces first, then the blurs that work on them,
        // and the present last. The six kBlurFaces arguments are single bits that add up to the 63
        // given to kRenderFaces, which splits that blur into six jobs.
        static const struct
        {
            ReflectionProbeJob::JobType type;
            int argument;
        } kJobs[10] = {{ReflectionProbeJob::kRenderFaces, 63},         {ReflectionProbeJob::kBlurFaces, 1},
                       {ReflectionProbeJob::kBlurFaces, 2},            {ReflectionProbeJob::kBlurFaces, 4},
                       {ReflectionProbeJob::kBlurFaces, 8},            {ReflectionProbeJob::kBlurFaces, 16},
                       {ReflectionProbeJob::kBlurFaces, 32},           {ReflectionProbeJob::kBlurMipmapLevel, 2},
                       {ReflectionProbeJob::kBlurMipmapLevelsFrom, 3}, {ReflectionProbeJob::kPresent, 63}};
        for (const auto& job : kJobs)
            probes->Schedule(job.type, this, job.argument);
        // The immediate branch leaves this flag alone, so only time-sliced renders block later
        // calls.
        m_InProgress = true;
    }
    else
    {
        m_TargetTexture = targetInstanceID;
        RequestFullRender();
    }
    return FrameCount();
}

// Falls back to the world origin without a game object or transform, so the bounds can be asked
// for at any time.
Vector3f ReflectionProbe::GetPosition() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f ReflectionProbe::GetGlobalCenter() const
{
    return GetPosition() + m_BoxOffset;
}

// The absolute value keeps the box valid when a size is negative: (-4, 10, 6) gives extents (2, 5,
// 3).
Vector3f ReflectionProbe::GetGlobalExtents() const
{
    return Vector3f(std::fabs(m_BoxSize.x * 0.5f), std::fabs(m_BoxSize.y * 0.5f), std::fabs(m_BoxSize.z * 0.5f));
}

// Acquires a renderer on first use and keeps it until ReleaseCachedRenderer. The result is null
// without a manager, and the next call then tries again.
ProbeRenderer* ReflectionProbe::GetCachedRenderer()
{
    if (m_CachedRenderer == nullptr)
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
            m_CachedRenderer = probes->AcquireRenderer(this);
    return m_CachedRenderer;
}

void ReflectionProbe::ReleaseCachedRenderer()
{
    if (m_CachedRenderer != nullptr)
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
            probes->ReleaseRenderer(m_CachedRenderer);
    m_CachedRenderer = nullptr;
}

// The caller gets null if no real render texture can be produced. Size, format and dimension come
// from the probe's fields at this moment; later changes to them do not reach the texture.
RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe)
{
    Object* object = Object::Produce(RenderTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
    // A player without render textures registers a stand-in under their class ID.
    RenderTexture* texture = dynamic_cast<RenderTexture*>(object);
    if (texture == nullptr)
    {
        DestroySingleObject(object);
        return nullptr;
    }
    texture->Reset();
    texture->SetHideFlags(61);
    texture->SetName(probe.GetName());
    texture->SetWidth(probe.m_Resolution);
    texture->SetHeight(probe.m_Resolution);
    const bool device = IsGfxDevice();
    // Without a device there are no default formats to ask for, so a fixed one is used.
    texture->SetColorFormat(!device          ? kRTFormatARGB32
                            : probe.m_HDR    ? GetGfxDevice().GetDefaultHDRRTFormat()
                                             : GetGfxDevice().GetDefaultRTFormat());
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.m_Type == ReflectionProbe::kTypeQuad ? kTexDim2D : kTexDimCUBE);
    texture->SetSRGBReadWrite(GetActiveColorSpace() == kLinearColorSpace && !probe.m_HDR);
    texture->SetMipMap(true);
    // The levels exist but are not derived from the top one, since automatic generation would
    // overwrite the ones written by hand.
    texture->SetGenerateMips(false);
    // Comes after the setters, so that the texture wakes with its final description.
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

void ReflectionProbe::UseRendererResult(ProbeRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // A render asked into a target lands there too (every face and level of a cube target), and the
    // probe then finishes as without one, so that the render ID completes.
    if (m_TargetTexture != 0)
    {
        // The target is looked up by ID only now, because it may have been destroyed since the
        // request. A missing, non-cube or otherwise typed target just skips the copy.
        RenderTexture* target =
            dynamic_cast<RenderTexture*>(static_cast<Object*>(PPtr<Object>(m_TargetTexture)));
        if (target != nullptr && renderer->mainTexture != nullptr && target->GetDimension() == kTexDimCUBE &&
            renderer->mainTexture->GetDimension() == kTexDimCUBE)
        {
            RenderTexture* active = RenderTexture::GetActive();
            // Blending a texture with itself at weight 0 amounts to a copy. The active render
            // texture is saved around it, so the caller's drawing target is unchanged.
            CubemapGPUBlend(renderer->mainTexture, renderer->mainTexture, 0.0f, EnsureRenderTextureIsCreated(target));
            RenderTexture::SetActive(active);
        }
    }
    // Requests made through SetProbeDirty or on awake set no target, so an ID left here would
    // receive their results as well.
    m_TargetTexture = 0;
    // The swap below gives the renderer the probe's old texture in exchange for the finished one.
    // On the first result there is no old texture, so one is created for the renderer to draw into
    // next.
    if (m_RealtimeTexture == nullptr)
        m_RealtimeTexture = CreateReflectionProbeTexture(*this);
    RenderTexture* previous = m_RealtimeTexture;
    m_RealtimeTexture = renderer->mainTexture;
    renderer->mainTexture = previous;
    m_RealtimeTextureValid = true;
    m_InProgress = false;
    m_LastFinishedRender = FrameCount();
}

void ReflectionProbe::ClearRenderTextures()
{
    // The realtime texture is the pool's to reuse when it came from a renderer; only the link goes.
    m_RealtimeTexture = nullptr;
    m_RealtimeTextureValid = false;
    if (m_RuntimeIndex != -1)
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
        {
            // Read after the link and flag are cleared, so a realtime probe gets the black cube
            // here while baked and custom probes get their assigned texture.
            PPtr<Texture> texture = GetTexture();
            probes->ForceProbeToUseTexture(*this, static_cast<Texture*>(texture));
        }
}

ORVEX_IMPLEMENT_OBJECT_CLASS(ReflectionProbe, "ReflectionProbe", true)
