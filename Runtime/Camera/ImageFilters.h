#pragma once

// A camera's image-effect chain: the script components of its game object that implement an
// image-effect callback, run after the opaque objects (opaque effects) and at the end of the
// camera (the others), each with a source and a destination render texture, ping-ponging
// through temporary textures and ending in the camera's real target. Also the engine's
// full-screen blits. Main thread only.

#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <vector>

class ChannelAssigns;
class GfxDevice;
class RenderTexture;
class Texture;
class Vector2f;
namespace Orvex
{
class Material;
}

class ImageFilters
{
  public:
    ImageFilters();

    // Kept in the order of the components on the game object; the same filter may go in twice.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry equal to filter from both chains.
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasAnyFilters() const { return !m_OpaqueFilters.empty() || !m_FinalFilters.empty(); }
    bool HasAfterOpaqueFilters() const { return !m_OpaqueFilters.empty(); }
    const std::vector<ImageFilter>& GetOpaqueFilters() const { return m_OpaqueFilters; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }

    // Makes the frame's targets for the chain (none while it is empty and not forced).
    void Prepare(bool forceIntoRT, bool hdr, int antiAliasing);
    RenderTexture* GetTargetBeforeOpaque() const { return m_TargetBeforeOpaque; }
    RenderTexture* GetTargetAfterOpaque(bool needsRT, bool usesScreenForCompositing) const;
    RenderTexture* GetTargetFinal() const { return m_TargetFinal; }
    // Runs one half of the chain into destination.
    void DoRender(RenderTexture* destination, bool needsRT, bool opaqueOnly, bool usesScreenForCompositing,
                  bool hdr);
    RenderTexture* SwitchTargetToLDR(RenderTexture* texture, bool linear);
    void ReleaseTargetForLDR(RenderTexture** texture);

    // Copies source into destination with the blit-copy material; with no source, grabs the
    // current camera's rectangle of the screen.
    static void Blit(Texture* source, RenderTexture* destination);
    // Pass -1 draws every pass of the material.
    static void Blit(Texture* source, RenderTexture* destination, Orvex::Material* material, int pass,
                     bool setRenderTarget, CubemapFace face = kCubeFaceUnknown);
    // count taps at the texel offsets, one texture coordinate set each (at most 8).
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Orvex::Material* material,
                             int count, const Vector2f* offsets, CubemapFace face = kCubeFaceUnknown);
    static Orvex::Material* GetBlitCopyMaterial();
    static void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flipped, float uScale,
                         float vScale);
    static void SetCurrentRenderTarget(RenderTexture* texture, unsigned flags, CubemapFace face);

  private:
    RenderTexture* GetTempTexture(DepthBufferFormat depth, bool hdr, int antiAliasing) const;
    void ReleaseChainTexture(RenderTexture* texture);

    std::vector<ImageFilter> m_OpaqueFilters;
    std::vector<ImageFilter> m_FinalFilters;
    RenderTexture* m_TargetBeforeOpaque;
    RenderTexture* m_TargetAfterOpaque;
    RenderTexture* m_TargetFinal;
};
