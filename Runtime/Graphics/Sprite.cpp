/*
 * Two stateless helpers for drawing sprites: one picks the vertex channels to supply, the other
 * flattens a bounding box into four corners.
 */
#include "Runtime/Graphics/Sprite.h"

UInt32 CalculateSpriteChannelMask(const ChannelAssigns& channels)
{
    UInt32 mask =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // Masking drops any other channel the binding asks for.
    mask |= channels.GetSourceMap() & ((1u << kShaderChannelNormal) | (1u << kShaderChannelTangent));
    return mask;
}

void GetAABBVerticesForSprite(const AABB& box, Vector3f corners[4])
{
    const Vector3f c = box.GetCenter();
    const Vector3f e = box.GetExtent();
    corners[0] = Vector3f(c.x - e.x, c.y - e.y, c.z);
    corners[1] = Vector3f(c.x + e.x, c.y - e.y, c.z);
    corners[2] = Vector3f(c.x - e.x, c.y + e.y, c.z);
    corners[3] = Vector3f(c.x + e.x, c.y + e.y, c.z);
}
