#pragma once

// Screen-space shadows of a directional light: the collector draws, per pixel of the camera, the
// shadow term read from the camera depth and the cascaded map into a screen-sized texture, which
// soft shadows then blur. The shading passes sample the result.

class Camera;
class RenderTexture;
namespace Glintwork
{
class ShaderPassContext;
}

// The screen-space shadow texture (a temporary the caller releases); the shadow map is released.
// Null, with the map released, when the collector shader is missing.
RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, RenderTexture* shadowMap, float softness,
                                           float softnessFade, int shadowType,
                                           Glintwork::ShaderPassContext& context);
// The blurred texture; source is released. Without a blur shader, source itself.
RenderTexture* BlurScreenShadowMap(RenderTexture* source, int shadowType, float softness,
                                   Glintwork::ShaderPassContext& context);
// The blur's scale for a window: softness × clamp(w / 640 × h / 480, 1, 2).
float CalculateScreenShadowBlurScale(float softness, float windowWidth, float windowHeight);
