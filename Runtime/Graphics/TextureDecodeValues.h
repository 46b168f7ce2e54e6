#pragma once

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Vector4.h"

// The vector shaders multiply a sampled texture by to decode it (the "_HDR" companion of a
// material texture): by usage mode, stored colour space and intensity; w is always 0.
Vector4f GetTextureDecodeValues(TextureUsageMode usage, TextureColorSpace colorSpace, float intensity);
