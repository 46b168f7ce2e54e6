#include "Runtime/Graphics/GeneratedTextures.h"

// The defaults of empty slots sit with the device layer, which the texture slots below the
// texture classes read; generation (BuiltinTextureGeneration.cpp) fills them.
namespace builtintex
{
TextureID gDefaultTextures[6];

TextureID GetDefaultTexture(TextureDimension dimension)
{
    if ((int)dimension < 0 || (int)dimension >= 6)
        return TextureID();
    return gDefaultTextures[(int)dimension];
}
} // namespace builtintex
