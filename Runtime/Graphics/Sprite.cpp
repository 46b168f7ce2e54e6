#include "Runtime/Graphics/Sprite.h"

UInt32 CalculateSpriteChannelMask(const ChannelAssigns& channels)
{
    UInt32 mask =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    mask |= channels.GetSourceMap() & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent));
    return mask;
}
