#pragma once

// The built-in textures computed in code once at start-up: plain colours, the flat normal map,
// lighting lookups, the halo disc, random rotations, dither masks and the defaults of empty
// texture slots. Hidden objects, never saved; bound to the device's built-in slots after
// generation and after every device reset.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Vector3.h"

class Texture2D;
class Texture3D;
class Cubemap;

namespace builtintex
{
// Once per process; later calls return at once.
void GenerateBuiltinTextures();
// Binds the textures to the device's built-in texture slots.
void ReinitBuiltinTextures();

// Null while the texture does not exist.
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Cubemap* GetBlackCube();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture2D* GetDitherMaskTexture2D();
Texture3D* GetDitherMaskTexture3D();
// The device texture an empty slot of that dimension shows (0 for dimensions without one).
TextureID GetDefaultTexture(TextureDimension dimension);
// By dimension: 2 and 5 the 2D default, 3 the 3D one (0 without 3D textures), 4 the cube one.
extern TextureID gDefaultTextures[6];
// Only after generation.
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();

// A hidden 2D texture filled pixel by pixel: fill(texture, pixel, x, y, width, height), rows
// bottom first, pixels tightly packed. Element is UInt8 or UInt16.
template <class Element>
Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format,
                        void (*fill)(Texture2D*, Element*, int, int, int, int), bool mipMaps);
// A hidden 3D texture: fill(pixel, x, y, z, width, height, depth), z outermost.
Texture3D* Build3DTexture(const char* name, int width, int height, int depth, TextureFormat format,
                          void (*fill)(UInt8*, int, int, int, int, int, int));
// Fills the six faces of an initialised cube map: fill(pixel, direction of the texel).
void GenerateCubeTexture(Cubemap* cubemap, void (*fill)(UInt8*, const Vector3f&));
void GenerateDitherTextures();
} // namespace builtintex

// Installs the cube map and 3D texture classes and puts the generation into the render settings'
// class post-initialisation; before the classes are registered. (The device's recreation calls
// ReinitBuiltinTextures through its hooks, which the player's graphics services fill.)
void InstallBuiltinTextures();
