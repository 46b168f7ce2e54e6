#pragma once

// The texts of the built-in shaders the built-in resources file carries (our own layer for the
// editor's resources): the generator writes them and the tests parse them.

// "Internal-ErrorShader.shader": magenta, a GLSL subshader first and a fixed-function fallback.
extern const char kBuiltinErrorShaderText[];
// "Internal-Clear.shader": eight passes; pass i writes colour, depth and stencil by bits 0 to 2
// of i, the colour from the vertices.
extern const char kBuiltinClearShaderText[];

// "Internal-BlitCopy.shader": "_MainTex" copied as it is, over any depth, culling and blending.
extern const char kBuiltinBlitCopyShaderText[];

// "Hidden/Camera-DepthNormalTexture": per opaque object ("RenderType" "Opaque") its view-space
// normal, stereographically projected, in red and green and its linear depth (0 at the camera, 1
// at the far plane) in 8.8 bits in blue and alpha.
extern const char kBuiltinCameraDepthNormalsShaderText[];

// "Hidden/Internal-PrePassCollectShadows": a directional light's shadow term per pixel of the
// camera, from its depth texture and the cascaded shadow map; a second subshader ("ShadowmapFilter"
// "PCF_5x5") filters 5 x 5 map texels.
extern const char kBuiltinCollectShadowsShaderText[];
// "Hidden/Shadow-ScreenBlur" and "Hidden/Shadow-ScreenBlurRotated": the disc blur of the
// collected term, the second with the disc turned per pixel.
extern const char kBuiltinShadowBlurShaderText[];
extern const char kBuiltinShadowBlurRotatedShaderText[];

// GLSL of a shadow term's strength and distance fade, shared by the collector (the forward path's
// sun) and the deferred light shaders so that every path fades shadows alike: the term no darker
// than "_LightShadowData".x, faded out by the eye depth or, with "orvex_ShadowFadeCenterAndType".w
// set, the distance from its centre, against "_LightShadowData".z and .w.
#define ORVEX_SHADOW_FADE_GLSL                                                                              \
    "uniform vec4 _LightShadowData;\n"                                                                         \
    "uniform vec4 orvex_ShadowFadeCenterAndType;\n"                                                            \
    "float OrvexShadowFade(float shadow, float eyeDepth, vec3 wpos) {\n"                                       \
    "  float dist = mix(eyeDepth, length(wpos - orvex_ShadowFadeCenterAndType.xyz),"                          \
    " orvex_ShadowFadeCenterAndType.w);\n"                                                                     \
    "  return mix(max(shadow, _LightShadowData.x), 1.0, clamp(dist * _LightShadowData.z + _LightShadowData.w,"  \
    " 0.0, 1.0));\n"                                                                                           \
    "}\n"

// Their local identifiers in the built-in resources file.
enum
{
    kBuiltinErrorShaderLocalID = 17,
    kBuiltinClearShaderLocalID = 68,
    kBuiltinBlitCopyShaderLocalID = 66,
    kBuiltinShadowBlurShaderLocalID = 60,
    kBuiltinCollectShadowsShaderLocalID = 64,
    kBuiltinShadowBlurRotatedShaderLocalID = 67,
};
