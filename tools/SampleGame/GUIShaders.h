/*
 * Builds three complete shader texts at compile time by pasting a name and a fragment body, both
 * string literals, into one shared template. The template's vertex half works out uv, clipUV and
 * tint; each body runs inside the fragment main, reads those and must set gl_FragColor. Render
 * state is shared too, so a change to the template's blending or varyings reaches all three
 * shaders. The generator stores the texts unparsed among the built-in resources, so a mistake in
 * the GLSL shows only when a shader is loaded.
 */
#pragma once

// The sample's built-in GUI shaders, which the GUI tests draw with too.

// The GUI's clip shaders: the vertex colour times _MainTex, its alpha times the clip texture
// sampled where the GUI position lands under _GUIClipTextureMatrix; text takes only _MainTex's
// alpha. The blit shader draws the texture times the vertex colour, unclipped.
#define ORVEX_GUI_SHADER(name, fragment)                                                                     \
    "Shader \"Hidden/" name "\" {\n"                                                                         \
    "  Properties { _MainTex (\"Texture\", 2D) = \"white\" {} _Color (\"Tint\", Color) = (1,1,1,1) }\n"      \
    "  SubShader {\n"                                                                                        \
    "    Tags { \"ForceSupported\"=\"True\" }\n"                                                             \
    "    Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"                                   \
    "    Blend SrcAlpha OneMinusSrcAlpha\n"                                                                  \
    "    Pass { Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"                                        \
    "varying vec2 uv;\n"                                                                                     \
    "varying vec2 clipUV;\n"                                                                                 \
    "varying vec4 tint;\n"                                                                                   \
    "#ifdef VERTEX\n"                                                                                        \
    "uniform vec4 _MainTex_ST;\n"                                                                            \
    "uniform mat4 _GUIClipTextureMatrix;\n"                                                                  \
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"                                  \
    " uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;"                                          \
    " clipUV = (_GUIClipTextureMatrix * (gl_ModelViewMatrix * gl_Vertex)).xy; tint = gl_Color; }\n"          \
    "#endif\n"                                                                                               \
    "#ifdef FRAGMENT\n"                                                                                      \
    "uniform sampler2D _MainTex;\n"                                                                          \
    "uniform sampler2D _GUIClipTexture;\n"                                                                   \
    "uniform vec4 _Color;\n"                                                                                 \
    "void main() { " fragment " }\n"                                                                         \
    "#endif\n"                                                                                               \
    "\" } } } }\n"                                                                                           \
    "}\n"
// The clip scales alpha alone, since the SrcAlpha blend already weighs the colour by it: texel
// alpha 0.8, vertex alpha 0.5 and clip alpha 0.5 give 0.2, and clip alpha 0 leaves the background
// unchanged. _Color is not read here, so tinting has to come through the vertex colours.
inline const char kGUITextureClipShader[] = ORVEX_GUI_SHADER(
    "Internal-GUITextureClip",
    "vec4 c = texture2D(_MainTex, uv) * tint; c.a *= texture2D(_GUIClipTexture, clipUV).a; gl_FragColor = c;");
// The generator's font textures are Alpha 8 and hold coverage only, so the colour comes from the
// vertex colour times _Color, whose white default changes nothing. Vertex alpha 1, _Color alpha
// 0.5 and glyph alpha 0.5 give 0.25 before the clip.
inline const char kGUITextureClipTextShader[] = ORVEX_GUI_SHADER(
    "Internal-GUITextureClipText",
    "vec4 c = vec4(tint.rgb * _Color.rgb, tint.a * _Color.a * texture2D(_MainTex, uv).a);"
    " c.a *= texture2D(_GUIClipTexture, clipUV).a; gl_FragColor = c;");
// Needs no clip texture or matrix bound, as clipUV goes unread. It still blends: a texel of alpha
// 0.25 under a white vertex colour keeps three quarters of the background.
inline const char kGUITextureBlitShader[] =
    ORVEX_GUI_SHADER("Internal-GUITextureBlit", "gl_FragColor = texture2D(_MainTex, uv) * tint;");
#undef ORVEX_GUI_SHADER
