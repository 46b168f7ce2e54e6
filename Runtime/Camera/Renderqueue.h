#pragma once

// Per-object decisions and state of the render loops: whether a pass may render at the current
// quality level, which subshader an object uses under a replacement shader, and its lightmap
// keywords, textures and decode values.

class LightmapRenderData;
class Shader;
struct LightmapIndices;
namespace Orvex
{
class Material;
}

// The pass's required render options are all among the current ones.
bool CheckShouldRenderPass(int passIndex, Orvex::Material& material);
// Without a replacement the shader's active subshader; with one and no tag its first; else the
// replacement's subshader whose tag matches the object's shader's value, -1 (not drawn) when the
// object's shader lacks the tag or no subshader matches.
int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacement, int replacementTagID);
// The lightmap keywords of the shared pass context and the object's lightmap textures.
void SetupObjectLightmaps(const LightmapRenderData& settings, const LightmapIndices& indices);
// The four lightmap decode vectors of the device.
void SetupLightmaps(const LightmapRenderData& settings);
