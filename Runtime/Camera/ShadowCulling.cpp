#include "Runtime/Camera/ShadowCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/QualitySettings.h"

#include <cstring>

namespace
{
// The smaller of the far clip and the quality level's shadow distance.
float ShadowDistanceOf(const Camera& camera)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float distance = quality != nullptr && quality->GetQualitySettingsCount() > 0
                               ? quality->GetShadowDistanceForRendering()
                               : camera.GetFar();
    return distance < camera.GetFar() ? distance : camera.GetFar();
}
} // namespace

// The part light culling reads: the camera, its eye and view direction, matrices, frustum planes,
// shadow distance and range. Caster culling volumes come with shadows.
void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, const ShaderReplaceData& replace,
                         const SceneCullingParameters* parameters, ShadowCullData& data)
{
    data.camera = &camera;
    data.eyePos = eyePosition;
    const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(forward);
    data.viewDir = length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf rect = camera.GetCameraRect(true);
    data.viewWidth = rect.width;
    data.viewHeight = rect.height;
    data.shadowDistance = ShadowDistanceOf(camera);
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.farPlaneScale = data.projectionFar > 0.0f ? data.shadowDistance / data.projectionFar : 0.0f;
    data.sceneCullingOutput = nullptr;
    data.cameraWorldToClip = camera.GetWorldToClipMatrix();
    data.cullingClipMatrix = data.cameraWorldToClip;
    Matrix4x4f::Invert_Full(data.cullingClipMatrix, data.clipToWorld);
    float base = 0.0f;
    camera.CalculateFrustumPlanes(data.cameraCullPlanes, data.cullingClipMatrix, data.shadowDistance, base,
                                  false);
    data.baseFarDistance = base;
    std::memcpy(data.shadowCullPlanes, data.cameraCullPlanes, sizeof(data.shadowCullPlanes));
    data.shadowCullPlanes[5].distance = base + camera.GetFar();
    data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    data.shadowCullRadius = 1e15f;
    data.useSphereCulling = false;
    data.shadowCullSquareRadius = data.shadowCullRadius * data.shadowCullRadius;
    std::memcpy(data.layerCullDistances, camera.GetLayerCullDistances(), sizeof(data.layerCullDistances));
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.sceneCullParameters = parameters;
    data.shaderReplace = replace;
}
