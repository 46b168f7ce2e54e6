// Our built-in shaders of the deferred paths. The buffers they read, as the paths' object passes
// write them:
//   deferred shading: "_CameraGBufferTexture0" albedo, "2" the world normal × 0.5 + 0.5, "3" the
//     light accumulation (with HDR the light itself, else exp2(-light), so that lights multiply in);
//   light pre-pass: "_CameraNormalsTexture" the world normal × 0.5 + 0.5; the light buffer holds
//     exp2(-light) (LDR, pass 0) or the light (HDR, pass 1).
// Positions come from "_CameraDepthTexture" through the camera's inverse projection and
// "_CameraToWorld". A light adds colour × N·L × attenuation × 0.5 × "_LightColor" (which is
// colour × intensity × 2), as the forward passes do.
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"

#include "Runtime/Shaders/BuiltinShaderSources.h"

namespace
{
// The lighting body shared by every variant; the variant defines one of SPOT, POINT, DIRECTIONAL.
const char kLightBody[] =
    "uniform sampler2D _CameraDepthTexture;\n"
    "uniform sampler2D _CameraNormalsTexture;\n"
    "uniform sampler2D _CameraGBufferTexture0;\n"
    "uniform sampler2D _LightTexture0;\n"
    "uniform sampler2D _LightTextureB0;\n"
    "uniform vec4 _ScreenParams;\n"
    "uniform vec4 _LightPos;\n"
    "uniform vec4 _LightDir;\n"
    "uniform vec4 _LightColor;\n"
    "uniform mat4 _LightMatrix0;\n"
    "uniform mat4 _CameraToWorld;\n"
    "uniform mat4 orvex_CameraInvProjection;\n"
    "uniform mat4 _World2Shadow;\n"
    "uniform vec4 _LightPositionRange;\n"
    ORVEX_SHADOW_FADE_GLSL
    "#if defined(SHADOWS_DEPTH)\n"
    "uniform sampler2DShadow _ShadowMapTexture;\n"
    "#elif defined(SHADOWS_CUBE)\n"
    "uniform samplerCube _ShadowMapTexture;\n"
    "#else\n"
    "uniform sampler2D _ShadowMapTexture;\n"
    "#endif\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "vec3 DeferredLight(vec2 uv) {\n"
    "  float d = texture2D(_CameraDepthTexture, uv).r;\n"
    "  vec4 eye = orvex_CameraInvProjection * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);\n"
    "  vec3 wpos = (_CameraToWorld * vec4(eye.xyz / eye.w, 1.0)).xyz;\n"
    "  vec3 n = normalize(texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);\n"
    "  float eyeDepth = -eye.z / eye.w;\n"
    "#ifdef DIRECTIONAL\n"
    "  vec3 L = -_LightDir.xyz;\n"
    "  float atten = 1.0;\n"
    "#else\n"
    "  vec3 tolight = _LightPos.xyz - wpos;\n"
    "  vec3 L = normalize(tolight);\n"
    "  float atten = texture2D(_LightTextureB0, vec2(dot(tolight, tolight) * _LightPos.w)).a;\n"
    "#endif\n"
    "#ifdef SPOT\n"
    // The light matrix gives w = -z: points ahead of the spot have w < 0.
    "  vec4 uvCookie = _LightMatrix0 * vec4(wpos, 1.0);\n"
    "  atten *= uvCookie.w < 0.0 ? texture2DProj(_LightTexture0, uvCookie).w : 0.0;\n"
    "#endif\n"
    // The sun always reads its screen-space term: white when it casts no shadow, which saves a
    // variant per pass (and its compile at start-up). The collector leaves the distance fade to
    // this pass.
    "#ifdef DIRECTIONAL\n"
    "  atten *= OrvexShadowFade(texture2D(_ShadowMapTexture, uv).r, eyeDepth, wpos);\n"
    "#endif\n"
    "#ifdef SHADOWS_DEPTH\n"
    "  vec4 sc = _World2Shadow * vec4(wpos, 1.0);\n"
    "  sc.xyz /= sc.w;\n"
    "  atten *= OrvexShadowFade(shadow2D(_ShadowMapTexture, sc.xyz).r, eyeDepth, wpos);\n"
    "#endif\n"
    // The cube holds each face's nearest distance over the range; a little nearer than the stored
    // one still counts as lit, against acne.
    "#ifdef SHADOWS_CUBE\n"
    "  vec3 fromLight = wpos - _LightPositionRange.xyz;\n"
    "  float nearest = textureCube(_ShadowMapTexture, fromLight).r;\n"
    "  float lit = nearest < length(fromLight) * _LightPositionRange.w * 0.97 ? 0.0 : 1.0;\n"
    "  atten *= OrvexShadowFade(lit, eyeDepth, wpos);\n"
    "#endif\n"
    "  return _LightColor.rgb * 0.5 * max(0.0, dot(n, L)) * atten;\n"
    "}\n";

// shadows: null, or the shadow keywords of the variant, each also defined for the program.
std::string Variant(const char* keyword, const char* define, const char* shadows, const std::string& main)
{
    std::string text = "SubProgram { ";
    std::string defines = "#define " + std::string(define) + "\n";
    if (keyword != nullptr || shadows != nullptr)
    {
        text += "Keywords { ";
        if (keyword != nullptr)
            text += std::string("\"") + keyword + "\" ";
        if (shadows != nullptr)
        {
            const std::string list = shadows;
            size_t start = 0;
            while (start < list.size())
            {
                size_t end = list.find(' ', start);
                if (end == std::string::npos)
                    end = list.size();
                const std::string name = list.substr(start, end - start);
                text += "\"" + name + "\" ";
                defines += "#define " + name + " 1\n";
                start = end + 1;
            }
        }
        text += "} ";
    }
    text += "\"!!GLSL#version 120\n" + defines + kLightBody + main + "#endif\n\" } ";
    return text;
}

std::string LightProgram(const std::string& main)
{
    // The directional variant first: it is the one compiled when the shader loads, and every
    // scene with a sun draws it. Spots read their own map through the depth comparison (every
    // device that renders shadow maps here has it); point lights their cube of distances.
    return "Program \"vp\" { " + Variant(nullptr, "DIRECTIONAL", nullptr, main) +
           Variant("SPOT", "SPOT", nullptr, main) + Variant("DIRECTIONAL_COOKIE", "DIRECTIONAL", nullptr, main) +
           Variant("POINT", "POINT", nullptr, main) + Variant("POINT_COOKIE", "POINT", nullptr, main) +
           Variant("SPOT", "SPOT", "SHADOWS_DEPTH SHADOWS_NATIVE", main) +
           Variant("POINT", "POINT", "SHADOWS_CUBE", main) + Variant("POINT_COOKIE", "POINT", "SHADOWS_CUBE", main) +
           "} ";
}
} // namespace

std::string DeferredLightsShaderText(bool prePass)
{
    const char* properties =
        "  Properties { _LightTexture0 (\"\", 2D) = \"white\" {} _LightTextureB0 (\"\", 2D) = \"white\" {}"
        " _ShadowMapTexture (\"\", 2D) = \"white\" {} _SrcBlend (\"\", Float) = 1 _DstBlend (\"\", Float) = 1 }\n";
    const std::string screenUV = "  vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n";
    if (prePass)
    {
        // Pass 0 multiplies exp2(-light) into a white buffer; pass 1 adds the light (HDR).
        const std::string ldr = "void main() {\n" + screenUV +
                                "  gl_FragColor = vec4(exp2(-DeferredLight(uv)), 1.0);\n}\n";
        const std::string hdr = "void main() {\n" + screenUV + "  gl_FragColor = vec4(DeferredLight(uv), 0.0);\n}\n";
        return std::string("Shader \"Hidden/Internal-PrePassLights\" {\n") + properties +
               "  SubShader {\n"
               "    Pass { ZWrite Off Blend DstColor Zero\n      " + LightProgram(ldr) + "}\n"
               "    Pass { ZWrite Off Blend One One\n      " + LightProgram(hdr) + "}\n"
               "  }\n}\n";
    }
    // Pass 0 lights into target 3 with the loop's blend; pass 1 turns exp2(-light) back into
    // colour for the drawn pixels.
    const std::string light = "void main() {\n" + screenUV +
                              "  vec3 lit = texture2D(_CameraGBufferTexture0, uv).rgb * DeferredLight(uv);\n"
                              "  gl_FragColor = _DstBlend > 0.5 ? vec4(lit, 0.0) : vec4(exp2(-lit), 1.0);\n}\n";
    const std::string lightWithBlend =
        "uniform float _DstBlend;\n" + light;
    return std::string("Shader \"Hidden/Internal-DeferredLights\" {\n") + properties +
           "  SubShader {\n"
           "    Pass { ZWrite Off Blend [_SrcBlend] [_DstBlend]\n      " + LightProgram(lightWithBlend) + "}\n"
           "    Pass { ZTest Always ZWrite Off Cull Off Stencil { Ref 128 ReadMask 128 Comp Equal }\n"
           "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
           "varying vec2 uv;\n"
           "#ifdef VERTEX\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform sampler2D _LightBuffer;\n"
           "void main() { gl_FragColor = vec4(-log2(max(texture2D(_LightBuffer, uv).rgb, vec3(1e-6))), 1.0); }\n"
           "#endif\n"
           "\" } } }\n"
           "  }\n}\n";
}

// The camera's depth and view-space normal from the deferred buffers, encoded as the depth-normals
// texture of the forward path (stereographic normal in red and green, 8.8 linear depth in blue and
// alpha).
const char kCombineDepthNormalsShaderText[] =
    "Shader \"Hidden/Internal-CombineDepthNormals\" {\n"
    "  SubShader {\n"
    "    Pass { ZTest Always ZWrite Off Cull Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _CameraDepthTexture;\n"
    "uniform sampler2D _CameraNormalsTexture;\n"
    "uniform mat4 _CameraToWorld;\n"
    "uniform vec4 _ZBufferParams;\n"
    "void main() {\n"
    "  float d = texture2D(_CameraDepthTexture, uv).r;\n"
    "  float depth = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);\n"
    "  vec3 n = texture2D(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0;\n"
    "  vec3 vn = normalize(n * mat3(_CameraToWorld));\n"
    "  vn.z = -vn.z;\n"
    "  vec2 enc = vn.xy / (vn.z + 1.0) / 1.7777 * 0.5 + 0.5;\n"
    "  vec2 dd = fract(vec2(1.0, 255.0) * depth);\n"
    "  dd.x -= dd.y / 255.0;\n"
    "  gl_FragColor = d >= 1.0 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(enc, dd);\n"
    "}\n"
    "#endif\n"
    "\" } } }\n"
    "  }\n"
    "}\n";
