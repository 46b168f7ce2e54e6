/*
 * Draws a sprite tinted by the renderer's colour, alone or gathered with others into dynamic
 * batches, and lets animation curves swap the sprite. The sprite is held as a reference and looked
 * up at each use, so one that does not resolve gives an empty box and no geometry. Loading or
 * setting a new sprite marks the bounds and refills the property block with the sprite's texture,
 * which the draw paths then hand to the device. RenderMultiple cuts a run of instances into
 * batches by index count, and RenderBatch streams each batch. Class setup and cleanup manage the
 * animation binding and the default material's ID.
 */
#include "Runtime/Graphics/SpriteRenderer.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/UI/UIUtility.h"

namespace
{
// Bounds a batch made of several sprites. One sprite with more indices than this is still drawn,
// in a batch of its own.
const size_t kSpriteBatchMaxIndices = 2048;

// Both draw paths pass the tint through here, so a sprite has the same colour whether it is
// batched or not.
ColorRGBAf DeviceSpaceColor(const ColorRGBAf& color)
{
    return GetActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(color) : color;
}

// Object-reference curves on "m_Sprite" swap the renderer's sprite.
class SpriteRendererAnimationBinding : public IAnimationBinding
{
  public:
    // GenerateBinding refuses float curves for this class, so the float accessors have nothing to
    // read or write.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int instanceID) const override
    {
        // The cast is unchecked: it relies on the binding being registered under SpriteRenderer's
        // class ID. SetSprite returns early on an unchanged ID, so a curve holding the same sprite
        // does not refill the property block.
        static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(PPtr<Sprite>(instanceID));
    }
    int GetPPtrValue(const BoundCurve& bound) const override
    {
        return static_cast<SpriteRenderer*>(bound.targetObject)->GetSprite().GetInstanceID();
    }
    bool GenerateBinding(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        if (!pptrCurve || attribute != "m_Sprite")
            return false;
        // One property can be bound, so there is nothing for the attribute number to tell apart.
        binding.attribute = 0;
        return true;
    }
    // The bound curve yields sprites.
    int BindValue(Object&, const GenericBinding&, BoundCurve&) const override
    {
        return Sprite::GetClassIDStatic();
    }
};

// Owned here. Non-null also means that the binding is already registered.
SpriteRendererAnimationBinding* gSpriteRendererBinding = nullptr;
} // namespace

void InitializeSpriteRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation interface nothing is created, and a second call does not register
    // twice.
    if (animation == nullptr || gSpriteRendererBinding != nullptr)
        return;
    gSpriteRendererBinding = ORVEX_NEW(SpriteRendererAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(SpriteRenderer::GetClassIDStatic(), 23, gSpriteRendererBinding);
}

void CleanupSpriteRendererAnimationBindingInterface()
{
    if (gSpriteRendererBinding != nullptr)
        ORVEX_DELETE(gSpriteRendererBinding, kMemAnimation);
    // Cleared so that a later initialization creates the binding again instead of returning early.
    gSpriteRendererBinding = nullptr;
}

namespace
{
// Runs as a graphics-initialized callback, not at class setup. It keeps the ID, with 0 standing
// for a material that was not found.
void KeepDefaultSpriteMaterial()
{
    Orvex::Material* material = SpriteRenderer::FindBuiltinSpriteMaterial();
    SpriteRenderer::s_DefaultMaterialID = material != nullptr ? material->GetInstanceID() : 0;
}
} // namespace

void SpriteRenderer::InitializeClass()
{
    GlobalCallbacks::Get().initializedEngineGraphics.Register(KeepDefaultSpriteMaterial);
    InitializeSpriteRendererAnimationBindingInterface();
}

void SpriteRenderer::CleanupClass()
{
    CleanupSpriteRendererAnimationBindingInterface();
    // Must name the same function that InitializeClass registered.
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(KeepDefaultSpriteMaterial);
    s_DefaultMaterialID = 0;
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode)
    : Super(kRendererSprite, label, mode)
{
    // Sprites start without casting or receiving shadows, unlike whatever the base constructor
    // left here.
    m_CastShadows = 0;
    m_ReceiveShadows = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this sequence, so a changed order or name changes the stored form.
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}

#define ORVEX_SPRITERENDERER_REDIRECT(TransferType)                                                          \
    void SpriteRenderer::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_SPRITERENDERER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SPRITERENDERER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SPRITERENDERER_REDIRECT(RemapPPtrTransfer)
ORVEX_SPRITERENDERER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SPRITERENDERER_REDIRECT(SafeBinaryRead)
ORVEX_SPRITERENDERER_REDIRECT(ProxyTransfer)
#undef ORVEX_SPRITERENDERER_REDIRECT

Sprite* SpriteRenderer::ResolveSprite() const
{
    // Resolved anew on each call rather than cached, so callers must be ready for null.
    return UI::ResolveObjectByID<Sprite>(m_Sprite.GetInstanceID());
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills m_Sprite without going through SetSprite, so the same two follow-up steps are
    // done here.
    BoundsChanged();
    SetupMaterialProperties();
}

void SpriteRenderer::SmartReset()
{
    Super::SmartReset();
    // The slot has to exist before a material can be put at index 0.
    SetMaterialCount(1);
    Orvex::Material* material = GetDefaultSpriteMaterial();
    SetMaterial(PPtr<Orvex::Material>(material != nullptr ? material->GetInstanceID() : 0), 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite.GetInstanceID() == m_Sprite.GetInstanceID())
        return;
    // Assigned before the two calls below, because SetupMaterialProperties resolves the sprite
    // from this member.
    m_Sprite = sprite;
    BoundsChanged();
    SetupMaterialProperties();
}

void SpriteRenderer::SetupMaterialProperties()
{
    const Sprite* sprite = ResolveSprite();
    // The block keeps its former contents here. Render returns before using it when the sprite
    // does not resolve.
    if (sprite == nullptr)
        return;
    MaterialPropertyBlock& block = GetPropertyBlockRememberToUpdateHash();
    SetupMaterialPropertyBlock(
        block, UI::ResolveObjectByID<Texture2D>(sprite->GetRenderData().texture.GetInstanceID()));
    // The hash has to follow the last write to the block, or it would describe the earlier
    // contents.
    block.ComputeHash();
}

void SpriteRenderer::UpdateLocalAABB()
{
    const Sprite* sprite = ResolveSprite();
    // A missing sprite yields the zero box, so the world box below is still computed from defined
    // values.
    m_TransformInfo.localAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0.0f, 0.0f)) : AABB::zero;
}

void SpriteRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    if (m_TransformDirty)
    {
        const int type = (int)transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
        // Replaces the low three bits of the computed type with the non-uniform scale kind and
        // keeps the higher bits.
        m_TransformInfo.transformType = (type & ~7) | kTransformTypeNonUniformScale;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Done on each call, since either the matrix or the local box may have changed.
    TransformAABBSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

bool SpriteRenderer::GetGeometrySize(UInt32& indexCount, UInt32& vertexCount) const
{
    // Both counts stay 0 whenever the result is false.
    indexCount = vertexCount = 0;
    const Sprite* sprite = ResolveSprite();
    if (sprite == nullptr)
        return false;
    const SpriteRenderData& data = sprite->GetRenderDataForPlayMode();
    if (data.vertices.empty() || data.indices.empty())
        return false;
    indexCount = (UInt32)data.indices.size();
    vertexCount = (UInt32)data.vertices.size();
    return true;
}

// The pointers lead into the sprite's own render data, so they hold only as long as that data
// does. Either may be null.
void SpriteRenderer::GetGeometry(const SpriteVertex*& vertices, const UInt16*& indices) const
{
    vertices = nullptr;
    indices = nullptr;
    const Sprite* sprite = ResolveSprite();
    if (sprite == nullptr)
        return;
    const SpriteRenderData& data = sprite->GetRenderDataForPlayMode();
    vertices = data.vertices.empty() ? nullptr : data.vertices.data();
    indices = data.indices.empty() ? nullptr : data.indices.data();
}

ColorRGBA32 SpriteRenderer::GetDeviceColor(const ColorRGBAf& color)
{
    return DrawUtil::SpriteColorToBytes(DeviceSpaceColor(color), gGraphicsCaps.needsToSwizzleVertexColors);
}

void SpriteRenderer::Render(int, const ChannelAssigns& channels)
{
    const Sprite* sprite = ResolveSprite();
    UInt32 indexCount = 0, vertexCount = 0;
    if (sprite == nullptr || !GetGeometrySize(indexCount, vertexCount))
        return;
    if (HasPropertyBlock())
        GetGfxDevice().SetMaterialProperties(*GetCustomProperties());
    // The device already holds the world matrix: the vertices go as they are.
    DrawUtil::DrawSpriteRaw(channels, *sprite, DeviceSpaceColor(m_Color));
}

// Adds instances to the open batch while their index total fits the limit. With sprites of 900,
// 900 and 600 indices the first two make 1800; the third would make 2400, so the two are drawn and
// the third opens the next batch. A sprite of 3000 indices first closes the open batch, then meets
// an empty one and is drawn alone.
void SpriteRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    size_t batchStart = 0, batchIndices = 0, batchVertices = 0;
    const size_t count = (size_t)data.count;
    size_t i = 0;
    while (i < count)
    {
        const SpriteRenderer* renderer = static_cast<const SpriteRenderer*>(data.instances[i].renderer);
        UInt32 indices = 0, vertices = 0;
        // Instances without geometry stay inside the batch, which skips them.
        if (!renderer->GetGeometrySize(indices, vertices))
        {
            ++i;
            continue;
        }
        if (batchIndices + indices <= kSpriteBatchMaxIndices)
        {
            batchIndices += indices;
            batchVertices += vertices;
            ++i;
            continue;
        }
        if (batchIndices > 0)
        {
            RenderBatch(data.instances + batchStart, i - batchStart, batchIndices, batchVertices, channels);
            batchStart = i; // this instance is considered again in the new batch
        }
        else
        {
            RenderBatch(data.instances + i, 1, indices, vertices, channels);
            // The oversized sprite is done, so the next batch starts after it. Geometry-less
            // instances before it are dropped with it.
            batchStart = i + 1;
            ++i;
        }
        batchIndices = batchVertices = 0;
    }
    // The loop draws a batch when a later instance does not fit, so the last one is still open
    // here.
    if (batchIndices > 0)
        RenderBatch(data.instances + batchStart, count - batchStart, batchIndices, batchVertices, channels);
}

// The two totals size the dynamic buffers and must equal the sums of GetGeometrySize over these
// instances.
void SpriteRenderer::RenderBatch(const BatchInstanceData* instances, size_t count, size_t indexCount,
                                 size_t vertexCount, const ChannelAssigns& channels)
{
    if (count == 0 || indexCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const SpriteRenderer* first = static_cast<const SpriteRenderer*>(instances[0].renderer);
    // Only the first instance's block is set, and it applies to the whole batch.
    if (first->GetCustomProperties() != nullptr)
        device.SetMaterialProperties(*first->GetCustomProperties());
    const UInt32 mask = CalculateSpriteChannelMask(channels);
    const int stride = CalculateVertexSize(mask, VertexLayouts::kVertexChannelsDefault);
    // Fetched before drawing so that the loop can note it on the sprites whose data the device is
    // given; InsertCPUFence follows once the batch has ended.
    const UInt32 fence = device.GetNextCPUFence();
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetDefault(mask)->GetVertexDeclaration(device, channels.GetSourceMap());
    // On failure no sprite has been marked with the fence yet, and none is inserted.
    if (!device.BeginDynamicBatching(channels, mask, (unsigned)stride, declaration,
                                     (unsigned long)vertexCount, (unsigned long)indexCount,
                                     kPrimitiveTriangles))
        return;
    for (size_t i = 0; i < count; ++i)
    {
        const SpriteRenderer* renderer = static_cast<const SpriteRenderer*>(instances[i].renderer);
        UInt32 indices = 0, vertices = 0;
        if (!renderer->GetGeometrySize(indices, vertices))
            continue;
        // Cannot be null here: GetGeometrySize has just succeeded, which needs a resolved sprite.
        Sprite* sprite = renderer->ResolveSprite();
        sprite->RecordRenderThreadUse(fence);
        const SpriteRenderData& data = sprite->GetRenderDataForPlayMode();
        // Each sprite brings its own matrix and colour, which lets differently placed and tinted
        // sprites share a batch.
        device.DynamicBatchSprite(&instances[i].xform, data.vertices.data(), vertices, data.indices.data(),
                                  indices, GetDeviceColor(renderer->m_Color));
    }
    device.EndDynamicBatching(kTransformTypeNoScale);
    device.InsertCPUFence();
}

ORVEX_IMPLEMENT_OBJECT_CLASS(SpriteRenderer, "SpriteRenderer", true)
