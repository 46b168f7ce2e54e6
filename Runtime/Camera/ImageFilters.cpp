/*
 * Runs image filters as a chain of callbacks, each reading one texture and writing another, and
 * provides the full-screen blits. Prepare has to come first, as it takes the two scene targets;
 * DoRender then runs once for the opaque filters and once for the final ones, and that second run
 * gives the targets back. The static s_Chain holds the running chain's source and final texture,
 * through which a blit made inside a callback finds the scene's depth. Textures come from a shared
 * pool, so each must be returned once and its pointer dropped.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
const int kBlitCopyHideFlags = 61;
const int kMaxTaps = 8;
// A texture whose pixels live in a larger device texture (a lower-resolution screen copy).
const int kTexUsageLowerResolutionCopy = 6;

// The running chain; saved and restored around DoRender so chains nest.
struct ChainState
{
    // Source and final stay the same for the whole chain, while insideChain is true only around a
    // single filter's step.
    RenderTexture* currentSource = nullptr;
    RenderTexture* currentFinal = nullptr;
    bool insideChain = false;
};
ChainState s_Chain;

Orvex::Material* s_BlitCopyMaterial = nullptr;
// Kept beside the pointer to tell whether the material still exists; the pointer alone couldn't
// show that.
int s_BlitCopyMaterialID = 0;

// Looked up per use: the name registry may be emptied and filled again between runs.
Glintwork::FastPropertyName MainTexName()
{
    Glintwork::FastPropertyName name;
    name.Init("_MainTex");
    return name;
}

Glintwork::FastPropertyName BlurOffsetsName()
{
    Glintwork::FastPropertyName name;
    name.Init("_BlurOffsets");
    return name;
}

bool ChainSupported()
{
    return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.npotRT > 0;
}

// A missing component or game object gives -1, which sorts such a filter ahead of those with a
// real index.
int ComponentIndex(const Orvex::Component* component)
{
    const Orvex::GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// The flags are not compared, so a filter can be removed with a description that differs in
// afterOpaque or transformsToLDR.
bool SameFilter(const ImageFilter& a, const ImageFilter& b)
{
    return a.component == b.component && a.callback == b.callback;
}

RenderSurfaceHandle ColorSurfaceOf(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetColorSurfaceHandle() : GetGfxDevice().GetBackBufferColorSurface();
}

RenderSurfaceHandle DepthSurfaceOf(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetDepthSurfaceHandle() : GetGfxDevice().GetBackBufferDepthSurface();
}

// Inside a chain, the final texture of the source's size draws over the scene's depth.
RenderSurfaceHandle DestinationDepthSurface(RenderTexture* destination)
{
    RenderTexture* source = s_Chain.currentSource;
    // The sizes are compared because colour and depth are bound together as one target. A null
    // destination, meaning the back buffer, fails the test and gets its own depth.
    if (s_Chain.insideChain && destination != nullptr && destination == s_Chain.currentFinal &&
        source != nullptr && destination->GetWidth() == source->GetWidth() &&
        destination->GetHeight() == source->GetHeight())
        return source->GetDepthSurfaceHandle();
    return DepthSurfaceOf(destination);
}

bool IsBackBuffer(const RenderSurfaceHandle& surface)
{
    return surface.IsValid() && surface.object->backBuffer;
}

bool ActiveTextureIsMultisampled()
{
    RenderTexture* active = RenderTexture::GetActive();
    return active != nullptr && active->GetAntiAliasing() > 1;
}

// The device texture's share that holds the picture, and whether rows run downwards.
void SourceMapping(Texture* source, bool& flipped, float& uScale, float& vScale)
{
    // The sign of the vertical texel size carries the row direction; its magnitude is not used
    // here.
    flipped = source->GetTexelSizeY() < 0.0f;
    uScale = vScale = 1.0f;
    // Other textures fill their device texture and keep a scale of 1. For a copy 960 texels wide
    // inside a device texture 1920 wide, uScale is 0.5, so the quad samples only the half that
    // holds the picture. The size checks keep zero out of the divisions.
    if ((int)source->GetUsageMode() == kTexUsageLowerResolutionCopy && source->GetGLWidth() > 0 &&
        source->GetGLHeight() > 0)
    {
        uScale = (float)source->GetDataWidth() / (float)source->GetGLWidth();
        vScale = (float)source->GetDataHeight() / (float)source->GetGLHeight();
    }
}
} // namespace

ImageFilters::ImageFilters()
    : m_TargetBeforeOpaque(nullptr)
    , m_TargetAfterOpaque(nullptr)
    , m_TargetFinal(nullptr)
{
}

// Keeps each list in the order of the components on their game object. The index is read at
// insertion, so a component that moves later doesn't move its filter.
void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    std::vector<ImageFilter>& chain = filter.afterOpaque ? m_OpaqueFilters : m_FinalFilters;
    const int index = ComponentIndex(filter.component);
    size_t at = chain.size();
    // Searching from the back and stopping at an equal index puts the newcomer after its equals:
    // adding index 3 to 1, 3, 5 gives 1, 3, new 3, 5.
    while (at > 0 && ComponentIndex(chain[at - 1].component) > index)
        --at;
    chain.insert(chain.begin() + (std::ptrdiff_t)at, filter);
}

// Searches both lists, whatever the filter's own afterOpaque says, and removes every match.
void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    for (std::vector<ImageFilter>* chain : {&m_OpaqueFilters, &m_FinalFilters})
        chain->erase(std::remove_if(chain->begin(), chain->end(),
                                    [&](const ImageFilter& f) { return SameFilter(f, filter); }),
                     chain->end());
}

RenderTexture* ImageFilters::GetTempTexture(DepthBufferFormat depth, bool hdr, int antiAliasing) const
{
    GfxDevice& device = GetGfxDevice();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const RenderTextureFormat format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // sRGB conversion is requested only for LDR textures in linear colour space; HDR textures
    // store linear values directly.
    const RenderTextureReadWrite readWrite = linear && !hdr ? kRTReadWriteSRGB : kRTReadWriteLinear;
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(-1, -1, depth, format, 0, readWrite, antiAliasing);
    if (texture != nullptr)
    {
        texture->CorrectVerticalTexelSize(true);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

// The members are cleared before the texture goes back to the pool. Otherwise the end of DoRender
// or the next Prepare would release it a second time.
void ImageFilters::ReleaseChainTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture == m_TargetBeforeOpaque)
        m_TargetBeforeOpaque = nullptr;
    if (texture == m_TargetAfterOpaque)
        m_TargetAfterOpaque = nullptr;
    GetRenderBufferManager().ReleaseTempBuffer(texture);
}

void ImageFilters::Prepare(bool forceIntoRT, bool hdr, int antiAliasing)
{
    // A render that stopped before its final half left its targets: they go back first.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // When both members hold the same texture it is returned once. The members are cleared after
    // the loop because the second round still compares against the first.
    for (RenderTexture** target : {&m_TargetBeforeOpaque, &m_TargetAfterOpaque})
    {
        if (*target != nullptr && pool != nullptr &&
            !(target == &m_TargetAfterOpaque && *target == m_TargetBeforeOpaque))
            pool->ReleaseTempBuffer(*target);
    }
    m_TargetBeforeOpaque = m_TargetAfterOpaque = nullptr;
    if (!HasAnyFilters() && !forceIntoRT)
        return;
    // Both targets are null at this point, and callers get null from GetTargetAfterOpaque. The
    // error is logged once per run of the program, not once per render.
    if (!ChainSupported())
    {
        static bool s_Reported = false;
        if (!s_Reported)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        s_Reported = true;
        return;
    }
    // Only this target has its own depth buffer, because the scene is drawn into it. The second
    // one is written by filters and gets none.
    m_TargetBeforeOpaque = GetTempTexture(kDepthFormat24, hdr, antiAliasing);
    // One filter that converts to LDR is enough to make the second target LDR, while the first,
    // already taken above, keeps the scene's HDR format.
    for (const ImageFilter& filter : m_OpaqueFilters)
        if (filter.transformsToLDR)
            hdr = false;
    m_TargetAfterOpaque = GetTempTexture(kDepthFormatNone, hdr, antiAliasing);
}

// Tells where the picture is once the opaque filters are done, which is also where the final half
// starts reading.
RenderTexture* ImageFilters::GetTargetAfterOpaque(bool needsRT, bool usesScreen) const
{
    // This reduces to: there are opaque filters, and either needsRT holds or there are final
    // filters and the screen is not used. DoRender applies the same condition when it picks the
    // opaque half's destination, so the two must change together or the final half reads a texture
    // nobody wrote.
    if (!m_OpaqueFilters.empty() && (!m_FinalFilters.empty() || needsRT) && (!usesScreen || needsRT))
        return m_TargetAfterOpaque;
    return m_TargetBeforeOpaque;
}

// Swaps a pooled texture for an LDR one without multisampling. The texture passed in is released,
// so the caller must go on with the returned pointer; the old contents are not copied.
RenderTexture* ImageFilters::SwitchTargetToLDR(RenderTexture* texture, bool linear)
{
    if (texture == nullptr)
        return nullptr;
    RenderTexture* ldr =
        GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, GetGfxDevice().GetDefaultRTFormat(),
                                               0, linear ? kRTReadWriteSRGB : kRTReadWriteLinear, 1);
    if (ldr != nullptr)
    {
        ldr->CorrectVerticalTexelSize(true);
        ldr->SetName("ImageEffects Temp");
    }
    // If the texture was one of the scene targets, that member is moved to the replacement, so the
    // final release returns the new texture and not the old one again.
    const bool wasBefore = texture == m_TargetBeforeOpaque;
    const bool wasAfter = texture == m_TargetAfterOpaque;
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (wasBefore)
        m_TargetBeforeOpaque = ldr;
    if (wasAfter)
        m_TargetAfterOpaque = ldr;
    return ldr;
}

void ImageFilters::ReleaseTargetForLDR(RenderTexture** texture)
{
    if (texture == nullptr || *texture == nullptr)
        return;
    ReleaseChainTexture(*texture);
    *texture = nullptr;
}

// Runs one half of the chain. With source S, destination D and three filters, the steps are S to
// T, T to S, S to D: two textures swap roles, so without a switch to LDR a longer chain takes no
// further ones.
void ImageFilters::DoRender(RenderTexture* destination, bool needsRT, bool opaqueOnly, bool usesScreen,
                            bool hdr)
{
    if (!ChainSupported())
        return;
    // Stands as the result if no filter runs and nothing is copied.
    m_TargetFinal = RenderTexture::GetActive();
    RenderTexture* source;
    if (opaqueOnly)
    {
        source = m_TargetBeforeOpaque;
        // Something still has to read the opaque result, so it goes to the intermediate target and
        // not to the caller's destination.
        if ((!m_FinalFilters.empty() && !usesScreen) || needsRT)
            destination = m_TargetAfterOpaque;
    }
    else
        source = GetTargetAfterOpaque(needsRT, usesScreen);

    // A callback may render another camera with filters of its own. That inner run overwrites
    // s_Chain, and restoring it at the end lets the outer callback carry on with its own source
    // and depth.
    const ChainState saved = s_Chain;
    s_Chain.currentSource = source;
    s_Chain.currentFinal = destination;
    s_Chain.insideChain = false;

    GfxDevice& device = GetGfxDevice();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const bool startedHDR = hdr;
    // A copy: a callback may add or remove filters of this camera.
    const std::vector<ImageFilter> chain = opaqueOnly ? m_OpaqueFilters : m_FinalFilters;
    RenderTexture* spare = nullptr;
    RenderTexture* lastSource = nullptr;
    RenderTexture* current = source;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const ImageFilter& filter = chain[i];
        const bool last = i + 1 == chain.size();
        RenderTexture* target = destination;
        bool switched = false;
        if (!last)
        {
            // The switch comes before the callback, so the converting filter already writes LDR. A
            // null spare stays null here, and the allocation below then uses the lowered hdr flag.
            // The last filter skips all this because its target is fixed.
            if (filter.transformsToLDR && hdr)
            {
                spare = SwitchTargetToLDR(spare, linear);
                hdr = false;
                switched = true;
            }
            if (spare == nullptr)
                spare = GetTempTexture(kDepthFormatNone, hdr, 1);
            target = spare;
        }

        s_Chain.insideChain = true;
        RenderSurfaceHandle color = ColorSurfaceOf(target);
        RenderSurfaceHandle depth = DestinationDepthSurface(target);
        // The old colour is thrown away, so a callback can't count on what its target held before.
        if (!IsBackBuffer(color))
            device.DiscardContents(color);
        const RenderSurfaceHandle sourceDepth = s_Chain.currentSource != nullptr
                                                    ? s_Chain.currentSource->GetDepthSurfaceHandle()
                                                    : RenderSurfaceHandle();
        // Discarding would destroy the scene's depth when the target shares it with the source, so
        // that surface and the back buffer's depth take the other path.
        if (depth == sourceDepth || IsBackBuffer(depth))
            device.IgnoreNextUnresolveOnRS(depth);
        else
            device.DiscardContents(depth);
        filter.callback(filter.component, current, target);
        s_Chain.insideChain = false;

        if (last)
        {
            lastSource = current;
            break;
        }
        // The old source is the next filter's destination, except after the switch out of HDR.
        RenderTexture* old = current;
        current = target;
        // The old texture is still HDR and would undo the switch if it became the next target. It
        // is released instead, and the next round allocates an LDR one.
        if (switched && startedHDR && !hdr)
        {
            if (old != nullptr)
                ReleaseChainTexture(old);
            spare = nullptr;
        }
        else
        {
            spare = old;
            // A recycled texture gets the same vertical correction as a new one from
            // GetTempTexture.
            if (spare != nullptr)
                spare->CorrectVerticalTexelSize(true);
        }
    }

    bool blitted = false;
    // With no final filter to move the picture, a plain copy brings it to the destination.
    if (!opaqueOnly && needsRT && m_FinalFilters.empty())
    {
        Blit(source, destination);
        blitted = true;
    }

    RenderTexture* chainSource = s_Chain.currentSource;
    // After the chain, the active target may carry a depth surface of its own. Binding the
    // source's depth lets later drawing test against the scene.
    if (chainSource != nullptr && chainSource->GetDepthSurfaceHandle().IsValid() &&
        s_Chain.currentFinal != nullptr)
    {
        RenderSurfaceHandle activeDepth = device.GetActiveRenderDepthSurface();
        RenderSurfaceHandle sourceDepth = chainSource->GetDepthSurfaceHandle();
        // Width, height and sample count must all agree, because the depth is combined with the
        // colour surface that is already bound.
        if (activeDepth != sourceDepth && activeDepth.IsValid() && sourceDepth.IsValid() &&
            activeDepth.object->width == sourceDepth.object->width &&
            activeDepth.object->height == sourceDepth.object->height &&
            activeDepth.object->samples == sourceDepth.object->samples)
        {
            RenderSurfaceHandle activeColor = device.GetActiveRenderColorSurface(0);
            RenderTexture::SetActive(1, &activeColor, sourceDepth, RenderTexture::GetActive(), 0,
                                     kCubeFaceUnknown, 0);
        }
    }

    if (!chain.empty() || blitted)
        m_TargetFinal = destination;
    // The chain's textures come from the pool, so there is one whenever a texture is held.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    const auto release = [pool](RenderTexture* texture)
    {
        if (pool != nullptr && texture != nullptr)
            pool->ReleaseTempBuffer(texture);
    };
    auto isTarget = [&](RenderTexture* t) { return t == m_TargetBeforeOpaque || t == m_TargetAfterOpaque; };
    // The scene targets have owners of their own: the opaque half leaves them for the final half,
    // which returns them below.
    if (spare != nullptr && spare != destination && !isTarget(spare))
        release(spare);
    // Compared with spare so that one texture isn't returned twice. With a single filter spare is
    // null and the last source is a scene target, so neither is released here.
    if (lastSource != nullptr && lastSource != spare && lastSource != destination && !isTarget(lastSource))
        release(lastSource);
    if (!opaqueOnly)
    {
        // Checked before the release, so that the result never points at this target after it went
        // back to the pool.
        if (m_TargetFinal == m_TargetAfterOpaque)
            m_TargetFinal = nullptr;
        release(m_TargetBeforeOpaque);
        if (m_TargetAfterOpaque != m_TargetBeforeOpaque)
            release(m_TargetAfterOpaque);
        m_TargetBeforeOpaque = m_TargetAfterOpaque = nullptr;
    }
    // Binding a target through SetCurrentRenderTarget can change this state, so it is put back to
    // off for whatever draws next.
    device.SetSRGBWrite(false);
    s_Chain = saved;
}

// ---------------------------------------------------------------------------------------------
// Blits

Orvex::Material* ImageFilters::GetBlitCopyMaterial()
{
    // The ID lookup has to yield the same pointer. After the material is destroyed it no longer
    // does, and a new one is made without touching the old address.
    if (s_BlitCopyMaterial != nullptr && Object::IDToPointer(s_BlitCopyMaterialID) == s_BlitCopyMaterial)
        return s_BlitCopyMaterial;
    s_BlitCopyMaterial = nullptr;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    s_BlitCopyMaterial = Orvex::Material::CreateMaterial(*shader, kBlitCopyHideFlags);
    s_BlitCopyMaterialID = s_BlitCopyMaterial != nullptr ? s_BlitCopyMaterial->GetInstanceID() : 0;
    return s_BlitCopyMaterial;
}

void ImageFilters::SetCurrentRenderTarget(RenderTexture* texture, unsigned flags, CubemapFace face)
{
    // The texture has to exist on the device before its surface handles are read.
    EnsureRenderTextureIsCreated(texture);
    RenderSurfaceHandle color = ColorSurfaceOf(texture);
    RenderTexture::SetActive(1, &color, DestinationDepthSurface(texture), texture, 0, face, flags);
    RenderTexture::FindAndSetSRGBWrite(texture);
}

void ImageFilters::DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipped, float uScale,
                            float vScale)
{
    GraphicsHelper::DrawQuad(device, channels, flipped, uScale, vScale);
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    // No source means grabbing what is on the current target: the current camera's rectangle, or
    // an area of the destination's size from 0, 0 when there is no camera. With both arguments
    // null the normal path runs and draws to the back buffer.
    if (source == nullptr && destination != nullptr)
    {
        RectT<int> rect(0, 0, destination->GetWidth(), destination->GetHeight());
        RenderManager* manager = GetRenderManagerPtr();
        if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
            rect = RectfToRectInt(camera->GetRenderRectangle());
        destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
        return;
    }
    Orvex::Material* material = GetBlitCopyMaterial();
    if (material != nullptr)
        Blit(source, destination, material, -1, true, kCubeFaceUnknown);
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Orvex::Material* material, int pass,
                        bool setRenderTarget, CubemapFace face)
{
    if (material == nullptr)
        return;
    // Read before the target changes, since it asks about the texture active until now. A
    // multisampled one forces the switch even if the caller asked for none.
    const bool msaa = ActiveTextureIsMultisampled();
    if (msaa || setRenderTarget)
        SetCurrentRenderTarget(destination, msaa ? 2u : 0u, face);
    GfxDevice& device = GetGfxDevice();
    bool flipped = false;
    float uScale = 1.0f, vScale = 1.0f;
    // Decided once and used again at the end, so that only a texture set here is cleared.
    const bool setsMainTex = source != nullptr && material->HasProperty(MainTexName());
    if (source != nullptr)
    {
        if (setsMainTex)
            material->SetTexture(MainTexName(), source);
        SourceMapping(source, flipped, uScale, vScale);
    }
    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
        const int passCount = material->GetPassCount();
        if (context != nullptr)
        {
            // -1 draws all passes in order. Any other value must lie below the pass count: with
            // two passes, 0 and 1 draw, while 2 logs an error and draws nothing, though the target
            // has already been switched.
            if (pass == -1)
            {
                for (int i = 0; i < passCount; ++i)
                    DrawQuad(device, material->SetPass(i, *context, 0, true), flipped, uScale, vScale);
            }
            else if (pass < 0 || pass >= passCount)
                ErrorString(Format("Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d",
                                   pass, material->GetName(), passCount)
                                .c_str());
            else
                DrawQuad(device, material->SetPass(pass, *context, 0, true), flipped, uScale, vScale);
        }
    }
    // The material outlives this call, while the source may be a pooled texture about to be
    // reused, so the reference is dropped.
    if (setsMainTex)
        material->SetTexture(MainTexName(), nullptr);
}

// Draws a quad that samples the source at several offsets at once, one coordinate set for each.
// The offsets are in texels and the array must hold at least count of them; those past the eighth
// are ignored.
void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Orvex::Material* material,
                                int count, const Vector2f* offsets, CubemapFace face)
{
    if (material == nullptr || offsets == nullptr || count < 1)
        return;
    // The quad carries one texture coordinate set per tap.
    count = std::min(count, kMaxTaps);
    SetCurrentRenderTarget(destination, ActiveTextureIsMultisampled() ? 2u : 0u, face);
    const bool setsMainTex = source != nullptr && material->HasProperty(MainTexName());
    if (setsMainTex)
        material->SetTexture(MainTexName(), source);
    float stepX = 0.0f, stepY = 0.0f;
    bool flipped = false;
    if (source != nullptr)
    {
        // One texel in texture coordinates: an offset of 2 on a texture 512 wide moves u by 2 /
        // 512, about 0.0039. A zero size gives a step of 0, so all taps fall together.
        const int w = source->GetGLWidth(), h = source->GetGLHeight();
        stepX = w > 0 ? 1.0f / (float)w : 0.0f;
        stepY = h > 0 ? 1.0f / (float)h : 0.0f;
        flipped = source->GetTexelSizeY() < 0.0f;
    }
    GfxDevice& device = GetGfxDevice();
    {
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Without a shared pass context the count is 0: the target is bound, but nothing is drawn.
        const int passCount = context != nullptr ? material->GetPassCount() : 0;
        for (int p = 0; p < passCount; ++p)
        {
            // Set before SetPass so that the pass picks it up. Only the first offset is passed
            // this way, with the flip in the fourth component; the others reach the shader through
            // the coordinates.
            material->SetColor(BlurOffsetsName(),
                               ColorRGBAf(offsets[0].x, offsets[0].y, 0.0f, flipped ? 1.0f : 0.0f));
            const ChannelAssigns* channels = material->SetPass(p, *context, 0, true);
            device.ImmediateBegin(kPrimitiveQuads, channels);
            for (const float* corner : corners)
            {
                const float x = corner[0], y = corner[1];
                for (int i = 0; i < count; ++i)
                {
                    const float u = x + offsets[i].x * stepX;
                    // With flipped rows both the base and the offset change direction. At y = 0,
                    // an offset of 1 and 256 rows, v is 1 - 1/256, where the upright case gives
                    // 1/256.
                    const float v = flipped ? (1.0f - y) - offsets[i].y * stepY : y + offsets[i].y * stepY;
                    device.ImmediateTexCoord(i, u, v, 0.0f);
                }
                // The vertex comes after its coordinates, because in immediate mode it takes the
                // values set up to that moment.
                device.ImmediateVertex(x, y, 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    if (setsMainTex)
        material->SetTexture(MainTexName(), nullptr);
}
