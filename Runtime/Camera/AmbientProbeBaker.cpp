/*
 * Turns a sky material into spherical harmonics by drawing it six times into one small target,
 * reading the pixels back after each draw and summing them on the CPU. BakeAmbientProbe owns the
 * device side: the frame, the pooled target and the saved render state.
 * CalculateAmbientFaceProcessor does the arithmetic and accumulates into the caller's probe, which
 * therefore has to be zero before the first face. The state is put back before the target returns
 * to the pool, and a frame begun here ends last.
 */
#include "Runtime/Camera/AmbientProbeBaker.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <cstring>

namespace
{
const int kFaceSize = 128;
// The built-in vectors "_WorldSpaceLightPos0" and "_LightColor0" (the name table's order).
const BuiltinShaderVectorParam kWorldSpaceLightPos0 = (BuiltinShaderVectorParam)33;
const BuiltinShaderVectorParam kForwardLightColor0 = (BuiltinShaderVectorParam)34;

// Chosen once per face from its format and the two colour spaces, then applied to each channel of
// each texel.
enum FaceConversion
{
    kFaceAsIs,
    kFaceToLinear,
    kFaceToGamma,
};

float ConvertChannel(float value, FaceConversion conversion)
{
    if (conversion == kFaceToLinear)
        return GammaToLinearSpace(value);
    if (conversion == kFaceToGamma)
        return LinearToGammaSpace(value);
    return value;
}

// A temporary target of that format the device can draw into; null when the pool cannot supply one.
RenderTexture* TakeTarget(RenderTextureFormat format)
{
    // The capability test comes first, so an unsupported format never reaches the pool.
    if (!gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* rt =
        pool->GetTempBuffer(kFaceSize, kFaceSize, kDepthFormat16, format, 0, kRTReadWriteDefault, 1);
    if (rt == nullptr)
        return nullptr;
    // A pooled texture that cannot be created goes straight back, so a caller that receives null
    // has nothing to release.
    if (!rt->IsCreated() && !rt->Create())
    {
        pool->ReleaseTempBuffer(rt);
        return nullptr;
    }
    return rt;
}
} // namespace

void CalculateAmbientFaceProcessor::operator()(const ImageReference& face, int, const Vector3f& right,
                                               const Vector3f& up, const Vector3f& forward)
{
    // A face in a format other than these two adds nothing to the output.
    const bool bytes = face.GetFormat() == kTexFormatARGB32;
    if (!bytes && face.GetFormat() != kTexFormatARGBFloat)
        return;
    // A byte face needs converting only when a non-gamma result is wanted. A float face needs it
    // only when the active and requested spaces differ, and then in the direction of the requested
    // one.
    FaceConversion conversion = kFaceAsIs;
    if (bytes)
        conversion = m_ColorSpace != kGammaColorSpace ? kFaceToLinear : kFaceAsIs;
    else if (GetActiveColorSpace() == kLinearColorSpace && m_ColorSpace == kGammaColorSpace)
        conversion = kFaceToGamma;
    else if (GetActiveColorSpace() != kLinearColorSpace && m_ColorSpace != kGammaColorSpace)
        conversion = kFaceToLinear;

    const int W = face.GetWidth();
    // A width of 1 would divide by zero in step, and the loops read W rows, so the face must be at
    // least as high as it is wide.
    if (W <= 1 || face.GetHeight() < W)
        return;
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    float weightSum = 0.0f;
    // Coordinates run over texel centres, not edges: for W = 4, start is -0.75 and step 0.5,
    // giving -0.75, -0.25, 0.25 and 0.75.
    const float step = 2.0f * (1.0f - 1.0f / W) / (W - 1);
    const float start = 1.0f / W - 1.0f;
    for (int r = 0; r < W; ++r)
    {
        const UInt8* row = face.GetRowPtr(r);
        const float b = r * step + start;
        for (int c = 0; c < W; ++c)
        {
            const float a = c * step + start;
            const float t = 1.0f + a * a + b * b;
            // A texel's solid angle shrinks towards the corners: t is 1 at the centre, for a
            // weight of 4, and near 3 in a corner, for about 0.77. The constant factor cancels in
            // the division by weightSum.
            const float weight = 4.0f / (t * std::sqrt(t));
            float R, G, B;
            if (bytes)
            {
                // Alpha is byte 0, so the colours start at index 1; the factor is 1/255.
                const UInt8* pixel = row + (size_t)c * 4;
                R = pixel[1] * 0.003921569f;
                G = pixel[2] * 0.003921569f;
                B = pixel[3] * 0.003921569f;
            }
            else
            {
                float pixel[4];
                memcpy(pixel, row + (size_t)c * 16, sizeof(pixel));
                R = pixel[1];
                G = pixel[2];
                B = pixel[3];
            }
            R = ConvertChannel(R, conversion);
            G = ConvertChannel(G, conversion);
            B = ConvertChannel(B, conversion);
            const Vector3f d = Normalize(right * a + up * b + forward);
            // The nine real basis functions up to order 2, evaluated for the unit direction d.
            // Their order fixes the meaning of the coefficient index k.
            const float Y[9] = {0.2820948f,
                                -0.48860252f * d.y,
                                0.48860252f * d.z,
                                -0.48860252f * d.x,
                                1.0925485f * d.x * d.y,
                                -1.0925485f * d.y * d.z,
                                0.9461747f * (d.z * d.z - 0.33333334f),
                                -1.0925485f * d.x * d.z,
                                0.54627424f * (d.x * d.x - d.y * d.y)};
            for (int k = 0; k < 9; ++k)
            {
                // Coefficients are stored channel after channel: red in 0 to 8, green in 9 to 17,
                // blue in 18 to 26.
                probe.sh[k] += weight * R * Y[k];
                probe.sh[9 + k] += weight * G * Y[k];
                probe.sh[18 + k] += weight * B * Y[k];
            }
            weightSum += weight;
        }
    }
    for (int k = 0; k < 9; ++k)
    {
        for (int channel = 0; channel < 3; ++channel)
            probe.sh[channel * 9 + k] *= SphericalHarmonicsL2::kNormalizationConstants[k];
    }
    // Dividing by weightSum turns the sum into a weighted mean; 4 pi over 6 is the solid angle of
    // one cube face, so six faces together cover the sphere.
    m_Output.AddWeighted(probe, 12.566371f / weightSum / 6.0f);
}

namespace AmbientProbeBaker
{
bool BakeAmbientProbe(Orvex::Material* skybox, ColorSpace colorSpace, SphericalHarmonicsL2& output)
{
    output.SetZero();
    if (skybox == nullptr || !RenderTexture::IsEnabled())
        return false;
    GfxDevice& device = GetGfxDevice();
    // Remembered because a frame the caller had already begun must stay open; only one begun here
    // is ended, on the failure paths as well.
    const bool frameBegunHere = !device.IsInsideFrame();
    if (frameBegunHere)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }

    // The half-float target is read back as floats, so sky values above 1 survive. The 8-bit
    // fallback clips them, and its face takes the processor's byte path.
    bool halfFloat = true;
    RenderTexture* target = TakeTarget(kRTFormatARGBHalf);
    if (target == nullptr)
    {
        halfFloat = false;
        target = TakeTarget(kRTFormatARGB32);
    }
    if (target == nullptr)
    {
        if (frameBegunHere)
            device.EndFrame();
        return false;
    }
    Image face(kFaceSize, kFaceSize, halfFloat ? kTexFormatARGBFloat : kTexFormatARGB32);

    {
        // The render state the bake changes: matrices, target, viewport and the two light values.
        DeviceMVPMatricesState savedMatrices(device);
        // These values are read before the new target is set, since they are what the end of the
        // block restores.
        RenderTexture* savedTarget = RenderTexture::GetActive();
        const RectT<int> savedViewport = device.GetViewport();
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        const Vector4f savedLightPos = builtins.GetVectorParam(kWorldSpaceLightPos0);
        const Vector4f savedLightColor = builtins.GetVectorParam(kForwardLightColor0);

        RenderTexture::SetActive(target, 0, kCubeFaceUnknown);
        device.SetUserBackfaceMode(true);
        Matrix4x4f projection;
        // A 90 degree view with aspect 1 covers exactly one cube face, so the six views meet
        // without gaps or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device.SetProjectionMatrix(projection);
        const RenderSettings* settings = GetRenderSettingsPtr();
        const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
        const Vector3f sunDirection = sun != nullptr ? sun->GetWorldDirection() : Vector3f(0.0f, 0.0f, -1.0f);
        // A w of 0 marks a direction rather than a position. Without a sun the fallback direction
        // (0, 0, -1) is used.
        builtins.SetVectorParam(kWorldSpaceLightPos0, Vector4f(sunDirection, 0.0f));
        builtins.SetVectorParam(kForwardLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

        CalculateAmbientFaceProcessor processor(output, colorSpace);
        // Translates the loop's face index into the index RenderSingleFace takes: face 0 uses 2,
        // face 4 uses 0. It applies only to materials with exactly six passes.
        static const int kSixSidedFace[6] = {2, 3, 4, 5, 0, 1};
        const bool sixSided = skybox->GetPassCount() == 6;
        for (int f = 0; f < 6; ++f)
        {
            const Vector3f& right = kCubemapOrthoBases[f][0];
            const Vector3f& up = kCubemapOrthoBases[f][1];
            // The view looks along its negative third axis, hence -back as the forward direction
            // given to the processor.
            const Vector3f& back = kCubemapOrthoBases[f][2];
            Matrix4x4f view;
            view.SetBasisTransposed(right, up, back);
            device.SetViewMatrix(view);
            device.SetWorldMatrix(Matrix4x4f::identity);
            device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
            if (sixSided)
                SkyboxGenerator::RenderSingleFace(skybox, kSixSidedFace[f]);
            else
                SkyboxGenerator::RenderAllFaces(skybox);
            // The readback and projection must finish before the next turn, because one target and
            // one image serve all the faces.
            device.ReadbackImage(face, 0, 0, kFaceSize, kFaceSize, 0, 0);
            processor(face, f, right, up, -back);
        }

        device.SetUserBackfaceMode(false);
        builtins.SetVectorParam(kWorldSpaceLightPos0, savedLightPos);
        builtins.SetVectorParam(kForwardLightColor0, savedLightColor);
        RenderTexture::SetActive(savedTarget, 0, kCubeFaceUnknown);
        // Restored after the target, so that a viewport change made by switching targets does not
        // last.
        device.SetViewport(savedViewport);
    }
    GetRenderBufferManager().ReleaseTempBuffer(target);
    if (frameBegunHere)
        device.EndFrame();
    return true;
}
} // namespace AmbientProbeBaker
