#pragma once

// Drawing primitives of the GI debug overlay: a GI texture in a framed screen panel, the realtime
// lightmap UV layout of mesh renderers and terrains as wireframes, and world bounding boxes. Each
// debug material is made on first use from its shader (hide flags 61); a missing shader draws
// nothing. Main thread only.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

class AABB;
struct ChannelAssigns;
class GfxDevice;
class MeshRenderer;
class Object;
class Terrain;
class Texture2D;
namespace Orvex
{
class GameObject;
}

extern const ColorRGBAf kUVColor;
extern const ColorRGBAf kBoxColor;
extern const ColorRGBAf kPixelPerfectBoxColor;

const ChannelAssigns* ApplyTextureUV0Shader(Texture2D* texture, bool decodeRGBM);
const ChannelAssigns* ApplyTextureUV1Shader(Texture2D* texture, bool staticUV1, bool decodeRGBM);
const ChannelAssigns* ApplyColoredShader(const ColorRGBAf& colour);
const ChannelAssigns* ApplyVertexColorsShader();
// Null for lightmap type -1.
const ChannelAssigns* ApplyUVsAsPositionsShader(const ColorRGBAf& colour, const Vector4f& scaleOffset,
                                                int lightmapType);
void SetStaticAndDynamicLightmapScaleAndOffset(const Vector4f& scaleOffset);

// The panel of a W x H texture on the screen rectangle: the frame one pixel around the texture.
struct UVOverlayLayout
{
    RectT<int> frame;
    RectT<int> texture;
    bool pixelPerfect;
};
UVOverlayLayout CalculateUVOverlayLayout(const Rectf& screen, int textureWidth, int textureHeight,
                                         float scale);

void DoRenderUVOverlay(Texture2D* texture, int lightmapType, Object* object, bool decodeRGBM, float scale);
void DoRenderMeshRendererUVOverlay(int lightmapType, MeshRenderer& renderer);
void DoRenderTerrainUVOverlay(int lightmapType, Terrain& terrain);
void DoRenderBoundingBox(const AABB& aabb);
void RenderBoundingBox(GfxDevice& device, const AABB& aabb);
void DrawTextureWithUVOverlay(Texture2D* texture, Orvex::GameObject* gameObject, const Rectf& rect,
                              const Rectf& clipRect, int lightmapType, bool decodeRGBM);
