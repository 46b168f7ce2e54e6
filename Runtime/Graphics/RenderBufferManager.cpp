/*
 * Keeps a pool of temporary render textures so that short-lived targets can be reused.
 * GetTempBuffer hands out a free texture that matches the request or creates one,
 * ReleaseTempBuffer puts it back stamped with the current frame count, and GarbageCollect advances
 * that count and destroys entries left free too long. A texture sits in either the taken set or
 * the free list. Both hold instance IDs, so a texture destroyed elsewhere is noticed on lookup.
 * InitRenderBufferManager must run before GetRenderBufferManager is used.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cstdio>

namespace
{
RenderBufferManager* s_RenderBufferManager = nullptr;

bool IsPowerOfTwoSize(int v)
{
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 6 & 5 is 4.
    return v > 0 && (v & (v - 1)) == 0;
}

// Without an instance-ID lookup through the loader: pooled textures are never persistent.
RenderTexture* LiveTexture(PPtr<RenderTexture> texture)
{
    // The ID of a destroyed object yields null, so callers treat a stale entry as absent.
    return texture.GetInstanceID() != 0
               ? dynamic_cast<RenderTexture*>(Object::IDToPointer(texture.GetInstanceID()))
               : nullptr;
}

void DestroyIfLive(PPtr<RenderTexture> texture)
{
    if (RenderTexture* rt = LiveTexture(texture))
        DestroySingleObject(rt);
}
} // namespace

void RenderBufferManager::InitRenderBufferManager()
{
    // A repeated call keeps the existing pool.
    if (s_RenderBufferManager == nullptr)
        s_RenderBufferManager = ORVEX_NEW(RenderBufferManager, kMemRenderer)();
}

void RenderBufferManager::CleanupRenderBufferManager()
{
    ORVEX_DELETE(s_RenderBufferManager, kMemRenderer);
    s_RenderBufferManager = nullptr;
}

// Dereferences without a check, so it is valid only between initialization and cleanup.
// GetRenderBufferManagerPtr returns null outside that time.
RenderBufferManager& GetRenderBufferManager()
{
    return *s_RenderBufferManager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_RenderBufferManager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, DepthBufferFormat depthFormat,
                                                  RenderTextureFormat colorFormat, UInt32 flags,
                                                  RenderTextureReadWrite readWrite, int antiAliasing)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    const RenderTextureFormat defaultFormat =
        device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    const RenderTextureFormat defaultHDR =
        device != nullptr ? device->GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    // Placeholder formats are resolved before the search, because pooled textures are compared by
    // their actual format.
    if (colorFormat == (RenderTextureFormat)7)
        colorFormat = defaultFormat;
    if (colorFormat == (RenderTextureFormat)9)
        colorFormat = defaultHDR;
    bool sRGB = readWrite == kRTReadWriteSRGB ||
                (readWrite == kRTReadWriteDefault && GetActiveColorSpace() == kLinearColorSpace);
    // Applies even when sRGB was requested explicitly.
    if (colorFormat == defaultHDR)
        sRGB = false;
    const TextureDimension dimension = (flags & kRTCubemap) ? kTexDimCUBE : kTexDim2D;

    // Zero means the full viewport side and a negative value a fraction of it: in a 1920 x 1080
    // viewport, width -2 and height 0 give 960 x 1080. Cubemaps need explicit sizes.
    if (width <= 0 || height <= 0)
    {
        // A negative side divides the viewport by its magnitude, which INT_MIN does not have.
        if ((flags & kRTCubemap) || width == INT_MIN || height == INT_MIN)
            return nullptr;
        RectT<int> viewport;
        bool (*query)(RectT<int>&) = GetRenderTextureCameraHooks().getCurrentCameraViewport;
        if (query == nullptr || !query(viewport))
            return nullptr;
        if (width == 0)
            width = viewport.width;
        else if (width < 0)
            width = viewport.width / -width;
        if (height == 0)
            height = viewport.height;
        else if (height < 0)
            height = viewport.height / -height;
    }
    if ((flags & kRTCubemap) && (!IsPowerOfTwoSize(width) || width != height))
        return nullptr;
    // Leaves 1, 2, 4 and 8 as accepted sample counts.
    if (antiAliasing < 1 || antiAliasing > 8 || !IsPowerOfTwoSize(antiAliasing))
        return nullptr;

    const bool depthResolve = (flags & kRTDepthResolveTarget) != 0;
    // Releases are appended, so the match that has been free longest is taken first. Sizes must be
    // equal; a larger texture is not used instead.
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end(); ++it)
    {
        RenderTexture* rt = LiveTexture(it->texture);
        if (rt == nullptr || rt->GetDepthFormat() != depthFormat || rt->GetColorFormat() != colorFormat ||
            rt->GetDimension() != dimension || rt->GetSRGBReadWrite() != sRGB ||
            rt->GetAntiAliasing() != antiAliasing || rt->m_DepthResolveTarget != depthResolve ||
            rt->GetWidth() != width || rt->GetHeight() != height)
            continue;
        m_TakenTextures.insert(PPtr<RenderTexture>(rt));
        // The iterator is invalid after this, which is harmless because the branch returns without
        // continuing the loop.
        m_FreeTextures.erase(it);
        // The previous holder may have changed the sampling settings, so they are put back to a
        // known state.
        TextureSettings& settings = rt->GetSettings();
        settings.Reset();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        rt->ApplySettings();
        // Not part of the match above, so it has to be set again for each new holder.
        rt->m_DisposableContents = (flags & kRTDisposableContents) != 0;
        if (flags & kRTDisposableContents)
            rt->DiscardContents();
        return rt;
    }

    // Counts textures created, not textures alive, and numbers their names.
    ++m_TempBuffers;
    RenderTexture* rt = ORVEX_NEW(RenderTexture, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    if (rt == nullptr)
        return nullptr;
    // Needed before the insertion below, since the taken set identifies textures by instance ID.
    Object::AllocateAndAssignInstanceID(rt);
    rt->Reset();
    rt->SetHideFlags(61);
    char name[64];
    snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_TempBuffers, width, height);
    rt->SetName(name);
    // Each property the search compares is set here, so the texture can be found again after its
    // release.
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetDimension(dimension);
    rt->SetSRGBReadWrite(sRGB);
    rt->SetAntiAliasing(antiAliasing);
    rt->m_DepthResolveTarget = depthResolve;
    rt->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    m_TakenTextures.insert(PPtr<RenderTexture>(rt));
    return rt;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* rt)
{
    if (rt == nullptr)
        return;
    // A second release of the same texture ends in the error below, which keeps duplicates out of
    // the free list.
    auto found = m_TakenTextures.find(PPtr<RenderTexture>(rt));
    if (found == m_TakenTextures.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", rt);
        return;
    }
    m_TakenTextures.erase(found);
    m_FreeTextures.push_back(FreeEntry{m_CurrentFrame, PPtr<RenderTexture>(rt)});
}

void RenderBufferManager::GarbageCollect(int frames)
{
    // Unsigned steps: the counter may wrap, and a wrapped age shows as negative.
    m_CurrentFrame = (int)((unsigned)m_CurrentFrame + 1u);
    for (auto it = m_FreeTextures.begin(); it != m_FreeTextures.end();)
    {
        // Age counts GarbageCollect calls since the release. With frames at 2, a texture released
        // at count 10 survives 11 and 12 and is destroyed at 13.
        const int age = (int)((unsigned)m_CurrentFrame - (unsigned)it->releaseFrame);
        if (age > frames || age < 0)
        {
            DestroyIfLive(it->texture);
            it = m_FreeTextures.erase(it);
        }
        else
            ++it;
    }
}

// Also destroys textures still handed out, so their holders must not use them afterwards. The
// frame and name counters carry on.
void RenderBufferManager::Cleanup()
{
    for (PPtr<RenderTexture> texture : m_TakenTextures)
        DestroyIfLive(texture);
    m_TakenTextures.clear();
    for (const FreeEntry& entry : m_FreeTextures)
        DestroyIfLive(entry.texture);
    m_FreeTextures.clear();
}
