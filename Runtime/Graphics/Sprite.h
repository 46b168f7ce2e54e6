#pragma once

// The least of the sprite that the device layer's drawing utilities and the cameras' one-frame
// sprite renderers read until the sprites subsystem exists: its rectangle and pixels-to-units,
// its local bounds, its render data (the texture reference first, then the sprite vertices and
// their 16-bit indices) and the list of the one-frame renderers drawing it.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/IntermediateUsers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Texture2D;

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<UInt16> indices;
};

class Sprite
{
  public:
    Sprite() = default;
    ~Sprite() { MainThreadCleanup(); }
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // After textures reload; nothing to redo while sprites keep no device data.
    static void ReloadAll() {}
    const SpriteRenderData& GetRenderData() const { return m_RenderData; }
    SpriteRenderData& GetWritableRenderData() { return m_RenderData; }

    // The rectangle in units about the sprite's offset shifted by offset; z spans -0.1 to 0.1.
    AABB GetBounds(Vector2f offset) const
    {
        const float scale = m_PixelsToUnits != 0.0f ? 1.0f / m_PixelsToUnits : 0.0f;
        return AABB(Vector3f(m_Offset.x + offset.x, m_Offset.y + offset.y, 0.0f),
                    Vector3f(m_Rect.width * scale * 0.5f, m_Rect.height * scale * 0.5f, 0.1f));
    }

    void AddIntermediateUser(IntermediateUserNode& node) { m_IntermediateUsers.AddUser(node); }
    // The renderers drawing the sprite forget it, then the list lets them go.
    void MainThreadCleanup()
    {
        m_IntermediateUsers.Notify(kImNotifyAssetDeleted);
        m_IntermediateUsers.Clear();
    }

    RectT<float> m_Rect;
    float m_PixelsToUnits = 100.0f;
    Vector2f m_Offset = Vector2f(0.0f, 0.0f); // the rectangle's centre from the pivot, in units

  private:
    SpriteRenderData m_RenderData;
    IntermediateUsers m_IntermediateUsers;
};

// Position, colour and the first texture coordinate, plus normal and tangent when the binding
// uses them.
UInt32 CalculateSpriteChannelMask(const ChannelAssigns& channels);
