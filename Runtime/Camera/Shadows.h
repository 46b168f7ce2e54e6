#pragma once

// The least of shadows that the render loops call: shadows are not rendered yet, so the quality
// level never gives them and the shadow keywords stay off.

namespace Glintwork
{
class ShaderPassContext;
}

// Whether shadows can be used at all (quality level and device); false until shadow maps exist.
bool ShouldUseShadows(bool usingShadowMaps);
// The shadow keywords for a light of that type (1 directional) and shadow type (1 hard).
void SetShadowsKeywords(Glintwork::ShaderPassContext& context, int lightType, int shadowType, bool screenSpace,
                        bool softShadows);
void SetNoShadowsKeywords(Glintwork::ShaderPassContext& context);
