#pragma once

// A camera's shadow culling data, shared by light culling, shadow-caster culling and shadow map
// rendering, and the caster culling volumes: the planes bounding every object that can throw a
// shadow into the visible part of the view (the frustum cut at the shadow distance, extruded
// towards the light).

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <vector>

class Light;
class Shader;
class Transform;
struct ActiveLight;
struct CullingOutput;
struct SceneCullingParameters;
struct ShadowedLight;
namespace Orvex
{
class Material;
struct SceneNode;
} // namespace Orvex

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
    Plane shadowCullPlanes[6]; // far plane at the camera's far clip
    Plane cameraCullPlanes[6]; // far plane at the shadow distance
    Vector3f shadowCullCenter;
    float shadowCullRadius, shadowCullSquareRadius;
    bool useSphereCulling;
    float shadowDistance;
    float projectionNear, projectionFar;
    float farPlaneScale; // shadow distance / far
    CullingOutput* sceneCullingOutput; // the camera's, when occlusion culling is active
    const SceneCullingParameters* sceneCullParameters;
    ShaderReplaceData shaderReplace;
};

enum
{
    kMaxShadowCasterCullPlanes = 10,
    kMaxShadowCascades = 4,
};

struct ShadowCasterCull
{
    Plane planes[kMaxShadowCasterCullPlanes];
    int count;
};

// One caster renderer of a shadow map and its drawable parts [partsStart, partsEnd).
struct ShadowCasterData
{
    const Orvex::SceneNode* node;
    const AABB* worldAABB;
    int partsStart;
    int partsEnd;
    UInt32 visibleCascades; // bit k: drawn in cascade k
    float lodFade;
};

struct ShadowCasterPartData
{
    int subMeshIndex;
    int subShaderIndex;
    Shader* shader;
    Orvex::Material* material;
};

struct ShadowCascadeInfo
{
    bool enabled;
    Matrix4x4f lightMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projMatrix;
    Matrix4x4f worldToClipMatrix;
    Matrix4x4f shadowMatrix;
    Vector3f outerSphereCenter;
    float outerSphereRadius;
    float minViewDistance; // split near
    float maxViewDistance; // split far
    float nearPlane, farPlane;
    float texelSizeX, texelSizeY;
};

void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, const ShaderReplaceData& replace,
                         const SceneCullingParameters* parameters, ShadowCullData& data);

// 0.4 for an orthographic camera, else 0.4 × clamp(1 - fov / 180, 0, 1).
float CalculateShadowSphereOffset(const Camera& camera);
// The spherical shadow range of the stable fit; false (outputs untouched) with close fit.
bool CalculateSphericalShadowRange(const Camera& camera, Vector3f& centre, float& radius);

// The caster volume of one light against six frustum planes. lightVector: the light's forward for
// a directional light, its position otherwise. skipPlanes may be null.
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& eye, float nearFactor, float farFactor, int lightType,
                               const Vector3f& lightVector, ShadowCasterCull& out, const bool* skipPlanes);
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& eye, float nearFactor, float farFactor, int lightType,
                               const Transform& lightTransform, ShadowCasterCull& out);

// The light's culling output and its copy of the camera parameters with the caster planes.
void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& data,
                                        SceneCullingParameters& lightParameters, ShadowedLight& shadowed);

// Each caster's visible-cascade mask for a directional light's cascades.
void CullDirectionalCascades(std::vector<ShadowCasterData>& casters, const ShadowCascadeInfo* cascades,
                             int cascadeCount, const Quaternionf& lightRotation, const Vector3f& lightDirection,
                             const ShadowCullData& data);

// The device renders to textures and cube maps, has depth render textures and non-power-of-two
// render textures.
bool CheckPlatformSupportsShadows();
