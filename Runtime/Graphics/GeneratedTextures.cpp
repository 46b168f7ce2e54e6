#include "Runtime/Graphics/GeneratedTextures.h"

namespace builtintex
{
namespace
{
// By dimension 0..5; filled when the built-in textures are generated.
TextureID gDefaultTextures[6];
} // namespace

TextureID GetDefaultTexture(TextureDimension dimension)
{
    if ((int)dimension < 0 || (int)dimension >= 6)
        return TextureID();
    return gDefaultTextures[(int)dimension];
}
} // namespace builtintex
