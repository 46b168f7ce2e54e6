#pragma once

// The shadow code's shared pieces: whether shadows and soft shadows are available, the shadow
// keywords of a light, the cascade splits and their shader values, and the distance fade.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class GfxDevice;
struct QualitySetting;
struct ShadowCameraData;
namespace Glintwork
{
class ShaderPassContext;
}

enum ShadowType
{
    kShadowNone = 0,
    kShadowHard = 1,
    kShadowSoft = 2,
};

// Platform support, the quality level's shadows and, with checkDistance, a shadow distance > 0.
bool ShouldUseShadows(bool checkDistance);
bool GetSoftShadowsEnabled();
void SetNoShadowsKeywords(Glintwork::ShaderPassContext& context);
void SetShadowsKeywords(Glintwork::ShaderPassContext& context, int lightType, int shadowType, bool screenSpace,
                        bool softAllowed);
// Both arrays hold five entries.
void CalculatePSSMDistances(float nearPlane, float shadowDistance, int cascadeCount, float* distances,
                            float* percentages);
// Four matrices; matrix 0 is the render loop's "_World2Shadow".
void SetCascadedShadowShaderParams(const Matrix4x4f* shadowMatrices, const ShadowCameraData& data,
                                   Glintwork::ShaderPassContext& context);
void CalculateLightShadowFade(const Camera& camera, float shadowStrength, float shadowDistance, float fadeDistance,
                              Vector4f& out);
bool CalculateLightShadowCenterAndType(const Camera& camera, Vector4f& out, float& shadowDistance,
                                       float& fadeDistance);
// The quality level's cascade count, a stored 3 read as 2.
int GetQualityShadowCascades();
// The current quality level, or null when there is none.
const QualitySetting* GetShadowQualitySetting();
// A built-in vector or matrix of the device by name; unknown names are ignored.
void SetShadowBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
void SetShadowBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value);
