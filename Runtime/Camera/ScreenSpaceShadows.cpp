/*
 * Turns a directional light's shadow map into a texture of per-pixel shadow terms and, for soft
 * shadows, blurs it. ComputeScreenSpaceShadowMap sets the collector's keywords, draws one quad
 * over the screen, releases the shadow map and then switches the keywords to those the shading
 * passes need. Depending on the quality setting it hands its target to BlurScreenShadowMap, which
 * either replaces that texture or returns it unchanged. Both draw with materials that are found or
 * made on demand, and the keywords stay changed in the caller's context.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
const int kShadowMaterialHideFlags = 61;

struct BlurOffset
{
    float x, y;
};
// Eight sample offsets in units of source texels; the blur multiplies them by its scale before
// handing them to the shader.
const BlurOffset kBlurTable[8] = {{-0.957152f, -0.387798f}, {-0.799006f, 0.953368f}, {0.940856f, 0.726248f},
                                  {0.59923f, -0.8810998f},  {-0.288248f, -0.8555254f}, {0.038728f, 0.890072f},
                                  {0.9541f, -0.130284f},    {-0.455428f, 0.317178f}};

// Kept by instance ID: a material someone unloaded (a test's scene, a level's teardown) is made
// again rather than used.
int s_CollectorMaterial = 0;
int s_BlurMaterial = 0;
int s_BlurRotatedMaterial = 0;

// Resolves the text only while the index is still -1 and ignores it afterwards. Each cached
// variable must therefore outlive the call and belong to a single name.
const Glintwork::FastPropertyName& Name(const char* text, Glintwork::FastPropertyName& cached)
{
    if (cached.index == -1)
        cached.Init(text);
    return cached;
}

Orvex::Material* MaterialFor(const char* shaderName, int& cached)
{
    // The ID may no longer resolve, or may resolve to an object of another class, so both are
    // checked before the cast. When the shader cannot be found nothing is cached, and the next
    // call tries again.
    Object* object = cached != 0 ? Object::IDToPointer(cached) : nullptr;
    if (object != nullptr && object->GetClassID() == Orvex::Material::GetClassIDStatic())
        return static_cast<Orvex::Material*>(object);
    cached = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Orvex::Material* material = Orvex::Material::CreateMaterial(*shader, kShadowMaterialHideFlags);
    if (material != nullptr)
        cached = material->GetInstanceID();
    return material;
}

RenderTexture* ScreenTarget(const char* name)
{
    // Linear read and write, because the texture holds a shadow term and not a colour to be
    // converted. The result can be null, which both callers check.
    RenderTexture* target = GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0u,
                                                                   kRTReadWriteLinear, 1);
    if (target != nullptr)
        target->SetName(name);
    return target;
}
} // namespace

float CalculateScreenShadowBlurScale(float softness, float windowWidth, float windowHeight)
{
    // An 800 x 600 window gives 1.25 x 1.25 = 1.5625, so softness 4 becomes 6.25. At 1280 x 960
    // the area is 4 and is cut to 2, and windows below 640 x 480 in area count as 1.
    const float area = (windowWidth / 640.0f) * (windowHeight / 480.0f);
    return softness * std::min(std::max(area, 1.0f), 2.0f);
}

RenderTexture* ComputeScreenSpaceShadowMap(const Camera& camera, RenderTexture* shadowMap, float softness,
                                           float softnessFade, int shadowType,
                                           Glintwork::ShaderPassContext& context)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Orvex::Material* collector = MaterialFor("Hidden/Internal-PrePassCollectShadows", s_CollectorMaterial);
    if (collector == nullptr)
    {
        // Without its shader the light stays unshadowed.
        static bool s_Logged = false;
        if (!s_Logged)
            ErrorString("Screen-space shadows need the shader \"Hidden/Internal-PrePassCollectShadows\"");
        // The flag is static, so the message appears once per run although each call without the
        // shader returns null.
        s_Logged = true;
        if (shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    const float F = camera.GetProjectionFar();
    const float D = camera.CalculateShadowDistance();
    static Glintwork::FastPropertyName s_BlurParams, s_ShadowMap;
    // The first three terms divide by the shadow distance. With D = 50, F = 1000 and a fade of 1
    // they are 0.004, 0.08 and 20.
    context.m_Properties.SetVector(Name("orvex_ShadowBlurParams", s_BlurParams),
                                   Vector4f(0.2f / D, 4.0f * softnessFade / D, F / D, 0.0f));

    // Without a quality setting both values are 0, which selects no split spheres, no 5x5 filter
    // and no blur.
    const QualitySetting* quality = GetShadowQualitySetting();
    const int projection = quality != nullptr ? quality->shadowProjection : 0;
    const int filtering = quality != nullptr ? quality->shadowmapFiltering : 0;
    ShaderKeywordSet& keys = context.m_Keywords;
    // Clears what an earlier light left enabled, so the collector's variant depends only on the
    // lines below. The loop needs the keywords from kShadowsOff to kShadowsNative to have
    // consecutive values.
    for (int k = keywords::kShadowsOff; k <= keywords::kShadowsNative; ++k)
        keys.Disable(k);
    if (projection == 1 && shadowType != kShadowNone)
        keys.Enable(keywords::kShadowsSplitSpheres);
    keys.Enable(keywords::kShadowsDepth);
    if (gGraphicsCaps.hasNativeShadowMap)
        keys.Enable(keywords::kShadowsNative);

    RenderTexture* target = ScreenTarget("Screenspace ShadowMap");
    if (target == nullptr)
    {
        if (shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    // The target must be active before the clear, which acts on the active target. If the pass
    // cannot be set below, no quad is drawn and the texture keeps this clear colour.
    RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0);
    device.Clear(1, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    collector->SetTexture(Name("_ShadowMapTexture", s_ShadowMap), shadowMap);

    int subShader = 0;
    if (shadowType == kShadowSoft && GetSoftShadowsEnabled() && gGraphicsCaps.shaderCaps >= 30 && filtering == 2)
    {
        Shader* shader = collector->GetShader();
        // A collector without the tagged subshader returns -1 here and falls back to subshader 0,
        // so the shadows are still collected with its default filter.
        const int found = shader != nullptr ? shader->GetSubShaderWithTagValue(Glintwork::GetShaderTagID("ShadowmapFilter"),
                                                                              Glintwork::GetShaderTagID("PCF_5x5"))
                                            : -1;
        subShader = found >= 0 ? found : 0;
    }
    const ChannelAssigns* channels = collector->SetPass(0, context, subShader, false);
    if (channels != nullptr)
    {
        Matrix4x4f flip;
        // View space looks down negative z. The flip makes depth positive, so a point straight
        // ahead on a far plane of 1000 gets z = 1000 and not -1000.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        const Matrix4x4f toView = flip * camera.GetWorldToCameraMatrix();
        device.ImmediateBegin(kPrimitiveQuads, channels);
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (const float* uv : corners)
        {
            // The normal carries the view-space position of the far-plane corner. All four corners
            // lie on one plane, so interpolation across the quad yields the matching far-plane
            // point for each pixel.
            const Vector3f ray = toView.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(uv[0], uv[1], F)));
            device.ImmediateTexCoordAll(uv[0], uv[1], 0.0f);
            device.ImmediateNormal(ray.x, ray.y, ray.z);
            device.ImmediateVertex(uv[0], uv[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // Released only now, because the quad above samples the map.
    if (shadowMap != nullptr)
        pool.ReleaseTempBuffer(shadowMap);

    // The shading passes read the screen-space term.
    keys.Disable(keywords::kShadowsOff);
    keys.Disable(keywords::kShadowsSoft);
    keys.Disable(keywords::kShadowsNative);
    if (shadowType == kShadowSoft)
        keys.Enable(keywords::kShadowsSoft);
    if (shadowType != kShadowNone && projection == 1)
        keys.Enable(keywords::kShadowsSplitSpheres);
    else
        keys.Disable(keywords::kShadowsSplitSpheres);
    // The depth keyword served the collector alone. From here on the screen keyword tells the
    // shading passes to sample the collected texture.
    keys.Disable(keywords::kShadowsDepth);
    keys.Disable(keywords::kShadowsScreen);
    keys.Disable(keywords::kShadowsCube);
    keys.Enable(keywords::kShadowsScreen);
    if (gGraphicsCaps.hasNativeShadowMap && !gGraphicsCaps.forwardShadowsFlag)
        keys.Enable(keywords::kShadowsNative);

    // A filtering value of 2 was dealt with by the subshader choice above, so only 1 needs the
    // separate blur. The blur takes over the target, and the caller then releases whichever
    // texture comes back.
    if (shadowType == kShadowSoft && GetSoftShadowsEnabled() && filtering == 1)
        return BlurScreenShadowMap(target, shadowType, softness, context);
    return target;
}

// Source is released only once a blurred texture replaces it; the early exits return source
// itself. The caller thus has exactly one texture to release in either case.
RenderTexture* BlurScreenShadowMap(RenderTexture* source, int shadowType, float softness,
                                   Glintwork::ShaderPassContext& context)
{
    (void)shadowType;
    if (source == nullptr)
        return nullptr;
    Orvex::Material* disc = MaterialFor("Hidden/Shadow-ScreenBlur", s_BlurMaterial);
    Orvex::Material* rotated = MaterialFor("Hidden/Shadow-ScreenBlurRotated", s_BlurRotatedMaterial);
    Orvex::Material* material = disc;
    // The rotated variant is preferred where it can run, with a smaller radius: softness 4 becomes
    // 3.2. Otherwise the plain disc material is used, which may itself be null.
    if (gGraphicsCaps.shaderCaps >= 30 && rotated != nullptr && rotated->GetShader() != nullptr &&
        rotated->GetShader()->IsSupported())
    {
        material = rotated;
        softness *= 0.8f;
    }
    // Without a blur shader the collected term is used as it is.
    if (material == nullptr)
        return source;
    source->SetFilterMode(0);
    RenderTexture* target = ScreenTarget("Blurred Shadowmap");
    if (target == nullptr)
        return source;
    GfxDevice& device = GetGfxDevice();
    // The old contents need not be loaded, since the clear and the full-screen quad overwrite
    // them.
    RenderTexture::SetActive(target, 0, kCubeFaceUnknown, kRTActiveDontLoadColor | kRTActiveDontLoadDepth);
    const bool wireframe = device.GetWireframe();
    // In wireframe mode the quad would leave only its edges in the texture. The previous mode is
    // put back before returning.
    device.SetWireframe(false);
    RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0.0f, 0.0f, 640.0f, 480.0f);
    const float scale = CalculateScreenShadowBlurScale(softness, window.width, window.height);
    const float sx = source->GetTexelSizeX() * scale, sy = source->GetTexelSizeY() * scale;
    {
        // The block limits the life of the saved matrices, which must be restored after the
        // full-screen projection loaded below has replaced them.
        DeviceMVPMatricesState saved(device);
        device.Clear(1, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        static Glintwork::FastPropertyName s_Offsets[8], s_MainTex;
        static const char* const kNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                              "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
        // With a scale of 8 the first offset reaches -0.957152 x 8, about -7.7 texels, in x.
        // Multiplying by the texel size turns that into texture coordinates.
        for (int i = 0; i < 8; ++i)
            material->SetColor(Name(kNames[i], s_Offsets[i]),
                               ColorRGBAf(kBlurTable[i].x * sx, kBlurTable[i].y * sy, 0.0f, 0.0f));
        material->SetTexture(Name("_MainTex", s_MainTex), source);
        const ChannelAssigns* channels = material->SetPass(0, context, 0, false);
        if (channels != nullptr)
        {
            device.ImmediateBegin(kPrimitiveQuads, channels);
            const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            for (const float* uv : corners)
            {
                device.ImmediateTexCoordAll(uv[0], uv[1], 0.0f);
                device.ImmediateVertex(uv[0], uv[1], 0.0f);
            }
            device.ImmediateEnd();
        }
    }
    GetRenderBufferManager().ReleaseTempBuffer(source);
    device.SetWireframe(wireframe);
    return target;
}
