#pragma once

// The least of the sprite renderer that the cameras' one-frame sprite renderers use until the
// sprites subsystem exists: the built-in sprite material and the texture properties a sprite is
// drawn with.

class MaterialPropertyBlock;
class Texture2D;
namespace Orvex
{
class Material;
}

class SpriteRenderer
{
  public:
    // The built-in "Sprites-Default.mat", or null when the built-in resources lack it.
    static Orvex::Material* GetDefaultSpriteMaterial();
    // "_MainTex" and "_MainTex_TexelSize" (1 / width, 1 / height, width, height) of the texture;
    // texture ID 0 and the zero vector without one. The block's hash is left alone.
    static void SetupMaterialPropertyBlock(MaterialPropertyBlock& block, const Texture2D* texture);
};
