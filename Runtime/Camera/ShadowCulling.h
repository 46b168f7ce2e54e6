#pragma once

// A camera's shadow culling data: what light and shadow-caster culling share. The camera's setup
// fills the view (eye, direction, matrices, planes, shadow distance); the caster volumes come with
// shadows, which are not culled yet.

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

struct CullingOutput;
struct SceneCullingParameters;

struct ShadowCullData
{
    Camera* camera;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullingClipMatrix;
    Matrix4x4f cameraWorldToClip;
    Vector3f eyePos;
    Vector3f viewDir;
    float viewWidth, viewHeight;
    float layerCullDistances[32];
    bool layerCullSpherical;
    float baseFarDistance;
    Plane shadowCullPlanes[6];
    Plane cameraCullPlanes[6];
    Vector3f shadowCullCenter;
    float shadowCullRadius, shadowCullSquareRadius;
    bool useSphereCulling;
    float shadowDistance;
    float projectionNear, projectionFar;
    float farPlaneScale;
    CullingOutput* sceneCullingOutput; // the camera's, when occlusion culling is active
    const SceneCullingParameters* sceneCullParameters;
    ShaderReplaceData shaderReplace;
};

void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, const ShaderReplaceData& replace,
                         const SceneCullingParameters* parameters, ShadowCullData& data);
