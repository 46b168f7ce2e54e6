/*
 * Builds the filtered mip chain of a cube map and blends two cube maps, drawing one quad for each
 * face and level. The convolution bounces between two textures, because a level is blurred from
 * the one above and a texture should not be read while it is drawn into: odd levels land in tmp,
 * even ones in src. What follows either gathers the odd levels into src or, for a finished chain,
 * completes tmp and resamples src from it. The blend is a single pass over the levels of its
 * target. Both work through the active render target and temporary materials that they destroy
 * themselves.
 */
#include "Runtime/GI/CubemapGPUUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>

namespace
{
const int kTemporaryHideFlags = 61;
const int kFilterPoint = 0;
// One step of the quads' depth: each face drawn lies a little nearer than the one before.
const float kDepthStep = 1.0f / 65536.0f;

// Looked up per call: a handful of lookups beside full-screen draws, and never stale when the name
// registry starts over.
struct CubemapPropertyNames
{
    Glintwork::FastPropertyName mainTex, texel, level, scale, radius, texA, texB, value;
    CubemapPropertyNames()
    {
        mainTex.Init("_MainTex");
        texel.Init("_Texel");
        level.Init("_Level");
        scale.Init("_Scale");
        radius.Init("_Radius");
        texA.Init("_TexA");
        texB.Init("_TexB");
        value.Init("_value");
    }
};


// The corner directions of each face, corners c0..c3, faces +x, -x, +y, -y, +z, -z.
const Vector3f dx_coord[6][4] = {
    {Vector3f(1, 1, 1), Vector3f(1, 1, -1), Vector3f(1, -1, -1), Vector3f(1, -1, 1)},
    {Vector3f(-1, 1, -1), Vector3f(-1, 1, 1), Vector3f(-1, -1, 1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, -1), Vector3f(1, 1, -1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)},
    {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, -1, -1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, -1, 1), Vector3f(-1, -1, 1)},
    {Vector3f(1, 1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, -1), Vector3f(1, -1, -1)},
};

// Null both when there is no script mapper and when the name is not found; callers treat the two
// alike and give up.
Shader* FindBuiltinShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// The target is made active first because the clear and the draw act on whatever is active. The
// material must have its level and textures set beforehand, as SetPass applies them here.
void RenderFace(GfxDevice& device, Orvex::Material* material, RenderTexture* target, int level, int face, float depth)
{
    RenderTexture::SetActive(target, level, (CubemapFace)face, 0);
    // Drivers that keep stale tiles want a target cleared before it is drawn over.
    if (gGraphicsCaps.quirkRenderTextureMemory || gGraphicsCaps.quirkCubeFaceRender)
        device.Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    Shader* shader = material->GetShader();
    const ChannelAssigns* channels = material->SetPass(0, *Glintwork::g_SharedPassContext,
                                                       shader != nullptr ? shader->GetActiveSubShaderIndex() : 0, false);
    // The corners are paired with the quad as c0 at (0,0), c3 at (0,1), c2 at (1,1) and c1 at
    // (1,0). Interpolation supplies the directions between: for face 0 the middle of the quad gets
    // (1,0,0), straight along +x. Changing the pairing would turn or mirror the face.
    const Vector3f* c = dx_coord[face];
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateTexCoordAll(c[0].x, c[0].y, c[0].z);
    device.ImmediateVertex(0.0f, 0.0f, depth);
    device.ImmediateTexCoordAll(c[3].x, c[3].y, c[3].z);
    device.ImmediateVertex(0.0f, 1.0f, depth);
    device.ImmediateTexCoordAll(c[2].x, c[2].y, c[2].z);
    device.ImmediateVertex(1.0f, 1.0f, depth);
    device.ImmediateTexCoordAll(c[1].x, c[1].y, c[1].z);
    device.ImmediateVertex(1.0f, 0.0f, depth);
    device.ImmediateEnd();
}

// One convolution call's drawing: the faces of its mask, each a little nearer than the last.
class FaceDrawer
{
  public:
    // One drawer serves a whole convolution, so its depth keeps falling across levels and passes:
    // the first face lies at 1 - 1/65536, the second at 1 - 2/65536.
    FaceDrawer(GfxDevice& device, int faceMask)
        : m_Device(device)
        , m_FaceMask(faceMask)
    {
    }
    // Every face of the mask at that level; the face last drawn.
    int DrawFaces(Orvex::Material* material, RenderTexture* target, int level)
    {
        int last = -1;
        for (int face = 0; face < 6; ++face)
        {
            // Bit n stands for face n in the order of dx_coord: 63 draws all six, 32 just -z.
            if (!(m_FaceMask & (1 << face)))
                continue;
            RenderFace(m_Device, material, target, level, face, m_Depth);
            m_Depth -= kDepthStep;
            last = face;
        }
        return last;
    }
    // Copies one level to the same level of the other texture. It changes the material's level and
    // texture, so a caller drawing with that material afterwards has to set them again.
    void Copy(Orvex::Material* copy, RenderTexture* from, RenderTexture* to, int level)
    {
        copy->SetFloat(m_Names.level, (float)level);
        copy->SetTexture(m_Names.mainTex, from);
        DrawFaces(copy, to, level);
    }

  private:
    const CubemapPropertyNames m_Names;
    GfxDevice& m_Device;
    int m_FaceMask;
    float m_Depth = 1.0f - kDepthStep;
};

// A width of 128 gives 1 at level 7 and 0 at level 8, which is what ends the level loops. The test
// avoids shifting by 32 or more, undefined for a 32-bit int.
int LevelSize(int width, int level)
{
    return level < 31 ? width >> level : 0;
}
} // namespace

float CubemapConvolutionSourceLevel(int width, int level, float x)
{
    if (LevelSize(width, level) == 1)
        return 7.0f;
    // A piecewise-linear log2(d) - 1, its last segment continued above 256.
    const float d = 2.0f * (float)width * std::pow(x, 1.5f);
    // Keeps segment equal to 2^(e - 1), the largest power of two not above d, between 1 and 256.
    // With d = 11.3 it stops at 8 and e = 4, giving 2 + 3.3 / 8.
    int e = 9;
    float segment = 256.0f;
    while (e > 1 && segment > d)
    {
        --e;
        segment *= 0.5f;
    }
    return (float)(e - 2) + (d - segment) / segment;
}

bool CubemapGPUConvolution(RenderTexture* src, RenderTexture* tmp, bool continuing, int faceMask,
                           unsigned firstLevel, unsigned lastLevel, bool finish)
{
    Shader* copyShader = FindBuiltinShader("Hidden/CubeCopy");
    Shader* blurShader = FindBuiltinShader("Hidden/CubeBlur");
    if (copyShader == nullptr || blurShader == nullptr || src == nullptr || tmp == nullptr || !IsGfxDevice())
        return false;
    Orvex::Material* copy = Orvex::Material::CreateMaterial(*copyShader, kTemporaryHideFlags);
    Orvex::Material* blur = Orvex::Material::CreateMaterial(*blurShader, kTemporaryHideFlags);
    if (copy == nullptr || blur == nullptr)
    {
        DestroySingleObject(copy);
        DestroySingleObject(blur);
        return false;
    }
    // With point filtering, a lookup at a whole level reads one texel of that level and mixes in
    // no neighbour.
    src->SetFilterMode(kFilterPoint);
    tmp->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    const CubemapPropertyNames names;
    bool restoreFiltering = false;
    {
        DeviceMVPMatricesState savedMatrices(device);
        // A frame is begun and ended here only if the caller has none open. If the device is not
        // valid after BeginFrame, the drawing is skipped but the clean-up and EndFrame still run,
        // and the result is still true.
        const bool frameBegunHere = !device.IsInsideFrame();
        bool valid = true;
        if (frameBegunHere)
        {
            device.BeginFrame();
            valid = device.IsValidState();
        }
        if (valid)
        {
            const int width = src->GetWidth();
            int lastIndex = 0; // N, the last level of at least one texel
            while (LevelSize(width, lastIndex + 1) >= 1)
                ++lastIndex;
            FaceDrawer drawer(device, faceMask);

            // Pass 1: each level the blur of the one above, odd levels in tmp, even ones in src.
            int lastSize = 0;
            for (int i = 1; LevelSize(width, i) >= 1; ++i)
            {
                if ((unsigned)i > lastLevel)
                    continue;
                if ((unsigned)i < firstLevel)
                {
                    // Level firstLevel reads the level above it from the other texture. Starting
                    // at 4, level 3 is expected in tmp, so it is copied there from src; a
                    // continuing call finds it in tmp already. Starting at 3, level 2 is in src
                    // anyway. A firstLevel of 0 wraps to the largest unsigned value and matches
                    // nothing.
                    if ((unsigned)i == firstLevel - 1 && tmp != src && (i & 1) && !continuing)
                        drawer.Copy(copy, src, tmp, i);
                    continue;
                }
                const bool odd = (i & 1) != 0;
                // The texel size is that of the level written. With scale 1 and radius 3 the taps
                // lie 2 * texel apart, one texel on a face that spans -1 to 1.
                blur->SetFloat(names.texel, 1.0f / (float)LevelSize(width, i));
                blur->SetFloat(names.scale, 1.0f);
                blur->SetFloat(names.radius, 3.0f);
                blur->SetFloat(names.level, (float)(i - 1));
                blur->SetTexture(names.mainTex, odd ? src : tmp);
                drawer.DrawFaces(blur, odd ? tmp : src, i);
                lastSize = LevelSize(width, i);
            }
            // True when this call wrote the one-texel level; a lastLevel that stops earlier leaves
            // a larger size, and a call that wrote nothing leaves 0.
            const bool complete = lastSize == 1;

            if (!(complete && finish) && tmp != src)
            {
                // Pass 2: the odd levels gathered into src.
                const unsigned from = std::max(firstLevel, 1u);
                // Setting the lowest bit rounds up to an odd level: 4 starts at 5, 3 stays at 3.
                // Even levels were drawn into src directly.
                for (unsigned i = from | 1u; i <= (unsigned)lastIndex && i <= lastLevel; i += 2)
                {
                    drawer.Copy(copy, tmp, src, (int)i);
                    restoreFiltering = LevelSize(width, (int)i) == 1 && (faceMask & (1 << 5)) != 0;
                }
            }
            else if (complete && finish)
            {
                // Pass 3: tmp holds the whole chain, from which src's final levels are sampled.
                for (int i = 0; i <= lastIndex; ++i)
                    if ((unsigned)i < firstLevel || !(i & 1))
                        drawer.Copy(copy, src, tmp, i);
                // The source levels are fractional, so trilinear filtering is needed to mix the
                // two nearest mips.
                tmp->SetFilterMode(kTexFilterTrilinear);
                const float step = 1.0f / (float)std::max(lastIndex, 1);
                float x = 0.0f;
                // The copies above left src as the material's texture; without this line src would
                // be sampled while being drawn into.
                copy->SetTexture(names.mainTex, tmp);
                for (int i = 1; i <= lastIndex; ++i)
                {
                    // x runs from 1/N at level 1 to about 1 at level N. Level 0 is not redrawn and
                    // keeps the rendered faces.
                    x += step;
                    copy->SetFloat(names.level, CubemapConvolutionSourceLevel(width, i, x));
                    drawer.DrawFaces(copy, src, i);
                }
                // Face -z is the last in drawing order, so when the faces are split over several
                // calls, src stays point-filtered until the call whose mask includes it.
                restoreFiltering = (faceMask & (1 << 5)) != 0;
            }
        }
        // The textures are taken off the materials and the target is released before the filter
        // mode changes and the materials are destroyed.
        copy->SetTexture(names.mainTex, nullptr);
        blur->SetTexture(names.mainTex, nullptr);
        RenderTexture::SetActive(nullptr, 0, kCubeFacePX, 0);
        if (restoreFiltering)
            src->SetFilterMode(kTexFilterTrilinear);
        device.FinishRendering();
        DestroySingleObject(copy);
        DestroySingleObject(blur);
        if (frameBegunHere)
            device.EndFrame();
    }
    return true;
}

// dst should be neither a nor b, because the level being drawn is also the level read from both.
bool CubemapGPUBlend(Texture* a, Texture* b, float blend, RenderTexture* dst)
{
    Shader* shader = FindBuiltinShader("Hidden/CubeBlend");
    if (shader == nullptr || !IsGfxDevice())
        return false;
    // Without a target nothing is drawn, and the call says so.
    if (dst == nullptr)
        return false;
    Orvex::Material* material = Orvex::Material::CreateMaterial(*shader, kTemporaryHideFlags);
    if (material == nullptr)
        return false;
    const CubemapPropertyNames names;
    material->SetTexture(names.texA, a);
    material->SetTexture(names.texB, b);
    // Clamping keeps mix from extrapolating: 1.5 acts as 1 and gives b, -0.5 acts as 0 and gives
    // a.
    material->SetFloat(names.value, std::min(std::max(blend, 0.0f), 1.0f));
    GfxDevice& device = GetGfxDevice();
    const int width = dst->GetWidth();
    // Goes down to the one-texel level: a width of 4 has levels 0 to 2, so 18 quads are drawn.
    for (int level = 0; LevelSize(width, level) >= 1; ++level)
    {
        material->SetFloat(names.level, (float)level);
        for (int face = 0; face < 6; ++face)
            RenderFace(device, material, dst, level, face, 1.0f);
    }
    DestroySingleObject(material);
    return true;
}
