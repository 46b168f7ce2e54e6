#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace builtintex
{
// The device texture an empty slot of that dimension shows (0 for dimensions without one). The
// generated textures are not made yet, so every dimension answers 0 for now.
TextureID GetDefaultTexture(TextureDimension dimension);
} // namespace builtintex
