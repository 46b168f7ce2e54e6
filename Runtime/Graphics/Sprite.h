#pragma once

// The least of the sprite that the device layer's drawing utilities read until the sprites
// subsystem exists: its render data, an array of sprite vertices and their 16-bit indices.

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"

struct SpriteRenderData
{
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<UInt16> indices;
};

class Sprite
{
  public:
    // After textures reload; nothing to redo while sprites keep no device data.
    static void ReloadAll() {}
    const SpriteRenderData& GetRenderData() const { return m_RenderData; }
    SpriteRenderData& GetWritableRenderData() { return m_RenderData; }

  private:
    SpriteRenderData m_RenderData;
};

// Position, colour and the first texture coordinate, plus normal and tangent when the binding
// uses them.
UInt32 CalculateSpriteChannelMask(const ChannelAssigns& channels);
