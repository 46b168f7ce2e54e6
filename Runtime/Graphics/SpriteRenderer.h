#pragma once

// The component drawing one sprite at its game object's transform, tinted by a colour, with the
// built-in sprite material unless another is set. Runs of sprite renderers sharing a material pass
// are drawn as dynamic batches of at most 2048 indices whose vertex and index arrays the device
// reads in place. The class lives in the sprites' library; the cameras' one-frame sprites use only
// its two static helpers, which stay with them.

#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/Color.h"

class GfxDevice;
class MaterialPropertyBlock;
class Texture2D;
struct BatchInstanceData;
namespace Orvex
{
class Material;
}

class SpriteRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, 212)
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    using Renderer::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the renderer's fields: "m_Sprite", "m_Color", then alignment.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    bool AllowsBatching() const override { return true; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    // Draws instances [0, count) as one dynamic batch; those without geometry are skipped.
    static void RenderBatch(const BatchInstanceData* instances, size_t count, size_t indexCount,
                            size_t vertexCount, const ChannelAssigns& channels);

    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    // A different reference refreshes the bounds and the texture properties.
    void SetSprite(PPtr<Sprite> sprite);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }

    // True with both counts only when the sprite loads and has vertices and indices.
    bool GetGeometrySize(UInt32& indexCount, UInt32& vertexCount) const;
    void GetGeometry(const SpriteVertex*& vertices, const UInt16*& indices) const;

    // The built-in "Sprites-Default.mat" kept when graphics started; before that (or when it was
    // missing then) looked up now; null when the built-in resources lack it.
    static Orvex::Material* GetDefaultSpriteMaterial();
    // Looks the built-in material up now; the class keeps it from the graphics start-up callback.
    static Orvex::Material* FindBuiltinSpriteMaterial();
    inline static int s_DefaultMaterialID = 0; // main thread only
    // "_MainTex" and "_MainTex_TexelSize" (1 / width, 1 / height, width, height) of the texture;
    // texture ID 0 and the zero vector without one. The block's hash is left alone.
    static void SetupMaterialPropertyBlock(MaterialPropertyBlock& block, const Texture2D* texture);
    // Linearised in linear colour space, clamped at 0, 255 above 1; swapped when the device asks.
    static ColorRGBA32 GetDeviceColor(const ColorRGBAf& color);

    // Install and remove the animation binding of "m_Sprite" curves (when the animation module is
    // present).
    static void InitializeClass();
    static void CleanupClass();

  private:
    Sprite* ResolveSprite() const;
    void SetupMaterialProperties();

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
};

void InitializeSpriteRendererAnimationBindingInterface();
void CleanupSpriteRendererAnimationBindingInterface();
