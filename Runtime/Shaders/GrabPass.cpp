/*
 * Copies the current render target into a pooled texture and publishes it as a global shader
 * texture. ApplyGrabPass sizes the copy from the active render texture, or from the camera
 * rectangle when there is none, and records what it took in one static state. Textures stay out of
 * the pool until ClearGrabPassFrameState returns them, so that call has to end each render loop,
 * or named grabs would keep showing old pixels.
 */
#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/IntShader.h"

#include <cmath>

namespace
{
GrabPassState s_GrabState;

const Glintwork::FastPropertyName& GrabTextureName()
{
    // Interned on first use rather than at static initialisation, where the name registry may not
    // exist yet.
    static const Glintwork::FastPropertyName s_Name = []
    {
        Glintwork::FastPropertyName name;
        name.Init("_GrabTexture");
        return name;
    }();
    return s_Name;
}

int RoundToInt(float v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return (int)std::floor(v + 0.5f);
}

RenderTexture* TakeGrabTexture(int width, int height, bool hdr)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* rt = pool->GetTempBuffer(width, height, kDepthFormat24, (RenderTextureFormat)(hdr ? 9 : 7),
                                            0, kRTReadWriteDefault, 1);
    if (rt != nullptr)
        rt->SetName("GrabPass Temp");
    return rt;
}

void Grab(RenderTexture& rt, const Rectf& renderRect)
{
    rt.GrabPixels(RoundToInt(renderRect.x), RoundToInt(renderRect.y), RoundToInt(renderRect.width),
                  RoundToInt(renderRect.height));
    rt.CorrectVerticalTexelSize(false);
}

void ReturnToPool(RenderTexture* rt)
{
    if (rt != nullptr)
        if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
            pool->ReleaseTempBuffer(rt);
}
} // namespace

GrabPassState& GetGrabPassState()
{
    return s_GrabState;
}

void ApplyGrabPass(const Glintwork::FastPropertyName& grabTextureName)
{
    Rectf cameraRect, renderRect;
    bool hdr = false;
    bool (*camera)(Rectf&, Rectf&, bool&) = GetRenderTextureCameraHooks().getGrabCamera;
    // Without a camera the earlier grab and its global property stay as they are.
    if (camera == nullptr || !camera(cameraRect, renderRect, hdr))
        return;
    int width, height;
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
    }
    else
    {
        width = (int)(cameraRect.width + 0.5f);
        height = (int)(cameraRect.height + 0.5f);
    }

    RenderTexture* texture = nullptr;
    if (!grabTextureName.IsValid())
    {
        // The previous shared texture goes back before the next is taken, so unnamed grabs never
        // hold two at once.
        ReturnToPool(s_GrabState.sharedTexture);
        s_GrabState.sharedTexture = texture = TakeGrabTexture(width, height, hdr);
        if (texture != nullptr)
            Grab(*texture, renderRect);
    }
    else
    {
        NamedGrab* entry = nullptr;
        for (auto& named : s_GrabState.namedGrabs)
            if (named.name == grabTextureName)
                entry = &named;
        // A pair whose texture is null is tried again here, and the result goes into the same pair
        // instead of adding a second one for the name.
        if (entry != nullptr && entry->texture != nullptr)
            texture = entry->texture; // grabbed earlier this frame
        else
        {
            texture = TakeGrabTexture(width, height, hdr);
            if (entry != nullptr)
                entry->texture = texture;
            else
                s_GrabState.namedGrabs.push_back(NamedGrab{grabTextureName, texture});
            if (texture != nullptr)
                Grab(*texture, renderRect);
        }
    }
    // With no texture from the pool, the global property keeps its earlier value.
    if (texture == nullptr)
        return;
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetGlobalProperty(grabTextureName.IsValid() ? grabTextureName : GrabTextureName());
}

void ClearGrabPassFrameState()
{
    ReturnToPool(s_GrabState.sharedTexture);
    s_GrabState.sharedTexture = nullptr;
    for (auto& named : s_GrabState.namedGrabs)
        ReturnToPool(named.texture);
    s_GrabState.namedGrabs.clear();
}

void Glintwork::Pass::DidClearAllTempRenderTextures()
{
    // The pointers are only dropped, not handed to ReleaseTempBuffer as in
    // ClearGrabPassFrameState.
    s_GrabState.sharedTexture = nullptr;
    s_GrabState.namedGrabs.clear();
}

void InstallGrabPasses()
{
    Glintwork::Pass::s_ApplyGrabPass = ApplyGrabPass;
}
