/*
 * Fills a cube of float texels with the scene's ambient light, taken from a rendered skybox or
 * from one flat colour. GenerateEnvironmentData chooses between the two. The skybox path draws the
 * six faces one after another into a single temporary target, reads each back into the same image
 * and has the face processor write it at that face's place in the output. Render state is stored
 * before drawing, and a frame is ended here only if it was begun here.
 */
#include "Runtime/GI/Enlighten/EnvironmentData.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GI/GIHashing.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstring>

void CalculateEnlightenEnvironmentFaceProcessor::operator()(ImageReference& image, int face, const Vector3f&,
                                                              const Vector3f&, const Vector3f&) const
{
    const int w = image.GetWidth();
    const bool bytes = image.GetFormat() == kTexFormatARGB32;
    // An image that fails any of these checks leaves its face of the output untouched. Faces are
    // square with side w, so a taller image is accepted but only its first w rows are used.
    if (m_Out == nullptr || image.GetImageData() == nullptr || w <= 0 || image.GetHeight() < w || face < 0 ||
        face > 5 || (!bytes && image.GetFormat() != kTexFormatARGBFloat))
        return;
    // 8-bit faces are linearised as floats: through bytes the dark end would be lost.
    const bool linearise = bytes && GetActiveColorSpace() == kLinearColorSpace;
    // Faces are packed one after another, four floats per texel: with w = 16, face 2 starts at
    // float 16 * 16 * 2 * 4 = 2048.
    float* out = m_Out + (size_t)w * w * face * 4;
    for (int y = 0; y < w; ++y)
    {
        const UInt8* row = image.GetRowPtr(y);
        for (int x = 0; x < w; ++x, out += 4)
        {
            float argb[4];
            if (bytes)
            {
                // The factor is 1/255, so byte 255 becomes 1.
                for (int c = 0; c < 4; ++c)
                    argb[c] = row[x * 4 + c] * 0.003921569f;
                // Starts at channel 1 because channel 0 is alpha, which takes no gamma conversion.
                if (linearise)
                    for (int c = 1; c < 4; ++c)
                        argb[c] = GammaToLinearSpace(argb[c]);
            }
            else
                std::memcpy(argb, row + (size_t)x * 16, sizeof(argb));
            // Moves alpha from first to last, and scales it like the colours. Without linearising,
            // bytes A 255, R 51, G 0, B 0 at intensity 2 give (0.4, 0, 0, 2).
            out[0] = argb[1] * m_Intensity;
            out[1] = argb[2] * m_Intensity;
            out[2] = argb[3] * m_Intensity;
            out[3] = argb[0] * m_Intensity;
        }
    }
}

namespace
{
// The pass of a six-pass skybox material that draws each cube face: face 0 uses pass 2, face 5
// uses pass 1.
const int kEnvironmentFacePass[6] = {2, 3, 4, 5, 0, 1};

bool EnvironmentDataFillFlat(int n, float* out)
{
    const ColorRGBAf c = LinearizedColor(GetEnvironmentColorFromGui());
    // A side of 0 or less writes nothing and still counts as success. The ambient intensity is not
    // applied on this path.
    const size_t texels = n > 0 ? (size_t)n * n * 6 : 0;
    for (size_t i = 0; i < texels; ++i, out += 4)
    {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    }
    return true;
}

bool EnvironmentDataRenderSky(int n, float* out, const RenderSettings& settings)
{
    Orvex::Material* sky = settings.GetSkyboxMaterial();
    if (sky == nullptr)
        return false;
    // A side of 0 would ask the pool for a viewport-sized target: no texels, nothing to render.
    if (n <= 0)
        return true;
    if (!RenderTexture::IsEnabled())
        return false;
    PlayerGfxDevice& frame = GetPlayerGfxDevice();
    // Remembers who opened the frame: ending one that the caller had already begun would cut the
    // caller's rendering short.
    const bool beganFrame = !frame.IsInsideFrame();
    if (beganFrame)
    {
        frame.BeginFrame();
        if (!frame.IsValidState())
        {
            frame.EndFrame();
            return false;
        }
    }
    RenderBufferManager& pool = GetRenderBufferManager();
    // The read-back format goes with the target: half floats are read as floats, while the 8-bit
    // fallback is read as bytes. The processor decides from this format whether to rescale and
    // linearise.
    TextureFormat readFormat = kTexFormatARGBFloat;
    RenderTexture* target = pool.GetTempBuffer(n, n, kDepthFormat16, kRTFormatARGBHalf, 0, kRTReadWriteDefault, 1);
    if (target == nullptr)
    {
        readFormat = kTexFormatARGB32;
        target = pool.GetTempBuffer(n, n, kDepthFormat16, kRTFormatARGB32, 0, kRTReadWriteDefault, 1);
    }
    if (target == nullptr)
    {
        if (beganFrame)
            frame.EndFrame();
        return false;
    }

    GfxDevice& device = GetGfxDevice();
    CameraRenderOldState state;
    StoreRenderState(state);
    Image image(n, n, readFormat);
    RenderTexture::SetActive(target, 0, kCubeFaceUnknown, 0);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // 90 degrees at aspect 1 spans exactly one cube face, so the six views meet at their edges
    // without gap or overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);

    const Light* sun = settings.GetSun();
    const Vector3f direction = sun != nullptr ? sun->GetWorldDirection() : Vector3f(0.0f, 0.0f, -1.0f);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(direction, 0.0f));
    // The sun gives its direction but no colour, so a sky shader that multiplies its sun by this
    // value adds none.
    values.SetVectorParam(kShaderVecPixelLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    const CalculateEnlightenEnvironmentFaceProcessor processor(out, settings.GetAmbientSkyboxAmount());
    // A material with exactly six passes is taken to hold one image per side, so each view needs
    // just one pass. Otherwise the whole sky is drawn for each view.
    const bool sixSided = sky->GetPassCount() == 6;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f* bases = kCubemapOrthoBases[f];
        Matrix4x4f view;
        view.SetBasisTransposed(bases[0], bases[1], bases[2]);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(identity);
        // All six faces share this target, so the previous face's colour and depth have to go
        // first.
        device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        if (sixSided)
            SkyboxGenerator::RenderSingleFace(sky, kEnvironmentFacePass[f]);
        else
            SkyboxGenerator::RenderAllFaces(sky);
        // A face that cannot be read keeps the cleared black: the sky's other faces still count.
        if (!device.ReadbackImage(image, 0, 0, n, n, 0, 0))
            std::memset(image.GetImageData(), 0, (size_t)image.GetRowBytes() * n);
        processor(image, f, bases[0], bases[1], bases[2]);
    }

    device.SetUserBackfaceMode(false);
    if (Glintwork::g_SharedPassContext != nullptr)
        RestoreRenderState(state, *Glintwork::g_SharedPassContext);
    pool.ReleaseTempBuffer(target);
    if (beganFrame)
        frame.EndFrame();
    return true;
}
} // namespace

bool GenerateEnvironmentData(int n, float* out)
{
    if (out == nullptr)
        return false;
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings != nullptr && settings->GetAmbientMode() == RenderSettings::kAmbientSkybox &&
        settings->GetSkyboxMaterial() != nullptr)
        return EnvironmentDataRenderSky(n, out, *settings);
    // Also reached when there are no render settings at all.
    return EnvironmentDataFillFlat(n, out);
}
