#pragma once

// The texts of the GI's own shaders: the material-mapping shader the albedo and emission charts
// are drawn with, and the debug overlay's five. The player finds them by name through the script
// mapper; a build that leaves one out draws nothing where it is needed.

// "Hidden/GIMaterialMapping": every vertex at its realtime lightmap coordinate (texture
// coordinate 2 with orvex_DynamicLightmapST; with "POSITION_UV1" set 1 with orvex_LightmapST),
// coloured _Color x _Texture0 x _Texture1 (its alpha alone with "TEXTURE1_ALPHA"), raised to
// _OneOverOutputBoost and capped at _MaxOutputValue; alpha 1 marks a covered texel.
extern const char kGIMaterialMappingShaderText[];
// "Hidden/GIDebug/TextureUV0": _MainTex at texture coordinate 0.
extern const char kGIDebugTextureUV0ShaderText[];
// "Hidden/GIDebug/TextureUV1": _MainTex at texture coordinate 1.
extern const char kGIDebugTextureUV1ShaderText[];
// "Unlit/Color": _Color, blended over what is there.
extern const char kGIDebugUnlitColorShaderText[];
// "Hidden/GIDebug/VertexColors": the vertex colours.
extern const char kGIDebugVertexColorsShaderText[];
// "Hidden/GIDebug/UV1sAsPositions": vertices at their lightmap coordinates (set 1 with
// orvex_LightmapST when _StaticUV1 is 1, else set 2 with orvex_DynamicLightmapST), in _Color.
extern const char kGIDebugUVsAsPositionsShaderText[];

struct GIShaderSource
{
    const char* name;
    const char* text;
};
// The six, for whoever registers them.
extern const GIShaderSource kGIShaderSources[6];
