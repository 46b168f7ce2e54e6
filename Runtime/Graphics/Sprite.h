#pragma once

// A sprite: a rectangle cut out of a texture with a ready-to-draw 2D mesh around its pivot. The
// mesh positions are in units relative to the pivot; the UVs are derived from the UV transform and
// the texture's device size, never trusted from files. The class lives in the sprites' library;
// the device's drawing utilities and the cameras' one-frame renderers, below it, use only the
// inline members here (the reload reaches the library through its slot).

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/IntermediateUsers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <vector>

class Texture2D;

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

// settingsRaw: bit 0 packed, bit 1 packing mode (1 rectangle), bits 2-5 rotation, bit 6 mesh type.
enum
{
    kSpriteSettingPacked = 1u << 0,
    kSpriteSettingPackingRect = 1u << 1,
    kSpriteSettingMeshTypeShift = 6,
    kSpriteSettingMeshType = 1u << kSpriteSettingMeshTypeShift,
};

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<UInt16> indices;
    Rectf textureRect;
    Vector2f textureRectOffset = Vector2f(0.0f, 0.0f);
    UInt32 settingsRaw = 0;
    // (scale x, offset x, scale y, offset y) from vertex position to texture pixel.
    Vector4f uvTransform = Vector4f(1.0f, 0.0f, 1.0f, 0.0f);
    bool uvDirty = true;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Nothing unless dirty or forced, and nothing without a loadable texture.
    void CalculateUVs(bool force);
    void SetDirty() { uvDirty = true; }
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits);
    // A mesh hugging the opaque pixels (automatic detail, alpha tolerance 0, holes kept); false when
    // it would need more vertices than 16-bit indices reach, leaving the mesh as it was.
    bool GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits, UInt32 extrude,
                          Rectf* textureRectOut);
    void SetIndices(const UInt16* source, size_t count) { indices.assign(source, source + count); }
};
static_assert(sizeof(float) * 3 == 12, "a stored sprite vertex is 12 bytes");

// The cameras' and meshes' libraries read a sprite through the inline members below, but the class's
// type information lives with its implementation in the UI library above them. The sanitizers'
// dynamic-type check of those reads would need that information, so the few readers below the UI
// library leave that one check out.
#if defined(__clang__) || defined(__GNUC__)
#define ORVEX_READS_SPRITE_FROM_BELOW __attribute__((no_sanitize("vptr")))
#else
#define ORVEX_READS_SPRITE_FROM_BELOW
#endif

class Sprite : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Sprite, NamedObject, 213)
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    using NamedObject::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // After the name: "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Extrude", "m_RD",
    // then alignment.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                    UInt32 extrude, SpriteMeshType meshType, const Vector4f& border);
    static Vector2f PivotToOffset(const Rectf& rect, const Vector2f& pivot);
    // Outlines of the opaque pixels in world units around the pivot; a negative extrude means
    // m_Extrude. Nothing is produced without a readable texture or outside it.
    void GenerateOutline(float detail, UInt8 alphaTolerance, bool holeDetection,
                         std::vector<dynamic_array<Vector2f>>& outlines, int extrude) const;

    ORVEX_READS_SPRITE_FROM_BELOW const SpriteRenderData& GetRenderData(bool = false) const { return m_RD; }
    ORVEX_READS_SPRITE_FROM_BELOW const SpriteRenderData& GetRenderDataForPlayMode() const { return m_RD; }
    SpriteRenderData& GetWritableRenderData() { return m_RD; }

    // (min u, min v, max u, max v); (0, 0, 1, 1) without a loadable texture.
    Vector4f GetOuterUVs(bool = false) const;
    Vector4f GetInnerUVs(bool = false) const;
    // Left, bottom, right, top margins between the sprite rect and the texture rect.
    Vector4f GetPadding(bool = false) const;
    ORVEX_READS_SPRITE_FROM_BELOW Vector2f GetPivot() const
    {
        return Vector2f(m_Rect.width * 0.5f + m_Offset.x, m_Rect.height * 0.5f + m_Offset.y);
    }
    // From the rect about the pivot, moved by shift; z spans -0.1 to 0.1.
    ORVEX_READS_SPRITE_FROM_BELOW AABB GetBounds(Vector2f shift) const
    {
        const float ppu = m_PixelsToUnits;
        const Vector3f low((m_Rect.width / ppu) * -0.5f - m_Offset.x / ppu + shift.x,
                           (m_Rect.height / ppu) * -0.5f - m_Offset.y / ppu + shift.y, -0.1f);
        const Vector3f high((m_Rect.width / ppu) * 0.5f - m_Offset.x / ppu + shift.x,
                            (m_Rect.height / ppu) * 0.5f - m_Offset.y / ppu + shift.y, 0.1f);
        return AABB((low + high) * 0.5f, (high - low) * 0.5f);
    }

    // Vertices in pixels from the rect's lower-left corner; logs and changes nothing on failure.
    bool OverrideGeometry(const Vector2f* vertices, size_t vertexCount, const UInt16* indices,
                          size_t indexCount);
    ORVEX_READS_SPRITE_FROM_BELOW bool CanAccessFromScript() const
    {
        return (m_RD.settingsRaw & kSpriteSettingMeshType) != 0;
    }
    void SetVertices(const Vector2f* points, size_t count);

    // Every loaded sprite's UVs are recomputed at their next use (after textures reloaded).
    static void ReloadAll()
    {
        if (s_ReloadAllSlot != nullptr)
            s_ReloadAllSlot();
    }
    static void ReloadAllLoaded();
    inline static void (*s_ReloadAllSlot)() = nullptr;

    // Batched drawing hands the mesh to the render thread, which reads it until this fence.
    void RecordRenderThreadUse(UInt32 fence)
    {
        m_RenderThreadFence = fence;
        m_RenderThreadUse = true;
    }
    ORVEX_READS_SPRITE_FROM_BELOW bool IsUsedByRenderThread() const { return m_RenderThreadUse; }
    void WaitOnRenderThreadUse();

    ORVEX_READS_SPRITE_FROM_BELOW void AddIntermediateUser(IntermediateUserNode& node)
    {
        m_IntermediateUsers.AddUser(node);
    }

    static void InitializeClass();
    static void CleanupClass();

    Rectf m_Rect;
    Vector2f m_Offset = Vector2f(0.0f, 0.0f); // pivot from the rect's centre, in pixels
    Vector4f m_Border = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PixelsToUnits = 100.0f;
    UInt32 m_Extrude = 0;

  private:
    // A stored mesh the render thread would read out of range is emptied and logged.
    void CheckLoadedMesh();

    SpriteRenderData m_RD;
    UInt32 m_RenderThreadFence = 0;
    bool m_RenderThreadUse = false;
    IntermediateUsers m_IntermediateUsers;
};

// Position, colour and the first texture coordinate, plus normal and tangent when the binding
// uses them.
UInt32 CalculateSpriteChannelMask(const ChannelAssigns& channels);

// The four corners of the box's x-y extent at its centre's z: (-,-), (+,-), (-,+), (+,+).
void GetAABBVerticesForSprite(const AABB& box, Vector3f corners[4]);
