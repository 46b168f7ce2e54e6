/*
 * Works out which objects can cast a shadow into the camera's view, and into which cascades.
 * SetupShadowCullData must run first, as it gathers the camera planes, matrices and distances the
 * later steps read. PrepareParametersCullShadowCasters then builds the planes for one light's
 * caster cull, and CullDirectionalCascades gives each caster a bit mask of cascades. Both get
 * their planes from CasterCull, which stretches the view volume towards the light: it keeps the
 * planes that still bound the stretched volume and adds new ones along its silhouette.
 */
#include "Runtime/Camera/ShadowCulling.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Graphics/Transform/Transform.h"

#include <cmath>
#include <cstring>

namespace
{
// These values index both the six-plane arrays and SideOffsets, so the two orders must agree. The
// literal index 5 in SetupShadowCullData is kPlaneFar.
enum
{
    kPlaneLeft = 0,
    kPlaneRight = 1,
    kPlaneBottom = 2,
    kPlaneTop = 3,
    kPlaneNear = 4,
    kPlaneFar = 5,
};

// The side planes in order around the frustum: left, bottom, right, top.
const int camera4Sides[4] = {kPlaneLeft, kPlaneBottom, kPlaneRight, kPlaneTop};

// The clip-space offset of each plane's face.
const Vector3f* SideOffsets()
{
    // Adding the offsets of three adjacent planes gives a corner of the clip cube: left, bottom
    // and far make (-1, -1, 1).
    static const Vector3f sideOffsets[6] = {Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f),
                                            Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
                                            Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    return sideOffsets;
}

int ShadowCullProjection()
{
    // Missing or empty quality settings count as projection 0, which turns off the sphere tests.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().shadowProjection
                                                                         : 0;
}

// Borrows the planes and the matrix, so both must outlive the call; planes must hold six entries.
struct CasterCullInput
{
    bool orthographic;
    const Plane* planes;
    const Matrix4x4f* clipToWorld;
    Vector3f eye;
    float nearFactor, farFactor;
    bool directional;
    // The direction in which the light travels, of unit length, for a directional light; the
    // light's world position for the other types.
    Vector3f lightVector;
};

Vector3f ClipCornerToWorld(const CasterCullInput& in, const Vector3f& clip)
{
    Vector3f world;
    in.clipToWorld->PerspectiveMultiplyPoint3(clip, world); // zero when w is (nearly) zero
    if (!in.orthographic)
    {
        // Slides a perspective corner along its ray from the eye to another depth. With a far
        // plane of 1000 and a shadow distance of 50 the factor 0.05 brings the far corner to depth
        // 50. Orthographic corners stay where the matrix puts them, as their rays do not meet at
        // the eye.
        const float factor = clip.z < 0.0f ? in.nearFactor : in.farFactor;
        world = in.eye + (world - in.eye) * factor;
    }
    return world;
}

// The silhouette plane through the edge where planes a and b meet at the side of plane c.
bool AddShadowCasterCullPlane(const CasterCullInput& in, int a, int b, int c, ShadowCasterCull& out)
{
    const Vector3f* offsets = SideOffsets();
    const Vector3f p0 = ClipCornerToWorld(in, offsets[a] + offsets[b] - offsets[c]);
    const Vector3f p1 = ClipCornerToWorld(in, offsets[a] + offsets[b] + offsets[c]);
    Vector3f edge = p1 - p0;
    Vector3f n;
    if (in.directional)
    {
        const float length = Magnitude(edge);
        edge = length > 1e-5f ? edge / length : Vector3f(0.0f, 0.0f, 0.0f);
        n = Cross(edge, in.lightVector);
        const float nl = Magnitude(n);
        // With two unit vectors the cross product's length is the sine of their angle. An edge
        // almost parallel to the light spans no plane with it, so nothing is added; a zero-length
        // edge ends here too.
        if (nl < 0.001f)
            return false;
        n /= nl;
    }
    else
    {
        // For a positioned light the plane runs through the edge and the light itself. Unlike the
        // directional branch, this one adds a plane on each call.
        n = Cross(edge, in.lightVector - p0);
        const float nl = Magnitude(n);
        n = nl > 0.0f ? n / nl : n;
    }
    // Frustum normals point inwards, so their sum shows which side the view volume is on, and the
    // new plane must face the same way.
    if (Dot(n, in.planes[a].normal + in.planes[b].normal) < 0.0f)
        n = -n;
    // There is no bounds check here. CasterCull returns as soon as the array is full, which
    // guarantees a free slot on entry.
    out.planes[out.count++] = Plane(n, -Dot(n, p0));
    return true;
}

// A skipped plane is not output, nor does it start a silhouette edge of its own, but it still
// takes part as the neighbour of a cap that is not skipped.
void CasterCull(const CasterCullInput& in, ShadowCasterCull& out, const bool* skip)
{
    out.count = 0;
    bool backFacing[6];
    bool usable[6];
    const auto skipped = [&](int i) { return skip != nullptr && skip[i]; };
    for (int i = 0; i < 6; ++i)
    {
        const Plane& plane = in.planes[i];
        if (in.directional)
        {
            // Moving towards the light never crosses such a plane, so it still bounds the casters.
            // With light falling straight down, the bottom plane (normal up, dot -1) is kept,
            // while the top plane (dot +1) is dropped because objects above the view can shadow
            // it.
            backFacing[i] = Dot(plane.normal, in.lightVector) < 0.0f;
            usable[i] = true;
            if (backFacing[i] && !skipped(i))
            {
                out.planes[out.count++] = plane;
                // Stopping early leaves fewer planes, which can only let more casters through and
                // never rejects one that matters.
                if (out.count == kMaxShadowCasterCullPlanes)
                    return;
            }
        }
        else
        {
            // The light's signed distance to the plane: a plane with the light on its inner side
            // is kept. Within 0.01 of the plane the light's side is unclear, so the plane is kept
            // but forms no silhouette edges.
            const float s = Dot(plane.normal, in.lightVector) + plane.distance;
            backFacing[i] = s > -0.01f;
            usable[i] = !(s > -0.01f && s < 0.01f);
            if (backFacing[i] && !skipped(i))
            {
                Plane moved = plane;
                // Moves the plane out until it passes through the light. With s = -0.004 the
                // distance grows by 0.004 and the light's own value becomes 0.
                if (s < 0.0f)
                    moved.distance -= s;
                out.planes[out.count++] = moved;
                if (out.count == kMaxShadowCasterCullPlanes)
                    return;
            }
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        const int a = camera4Sides[i];
        const int b = camera4Sides[(i + 1) % 4];
        // An edge lies on the silhouette when only one of its two planes was kept. The far plane
        // is passed just to name the edge's ends, running from near to far.
        if (!skipped(a) && backFacing[a] != backFacing[b] && usable[a] && usable[b])
        {
            if (AddShadowCasterCullPlane(in, a, b, kPlaneFar, out) && out.count == kMaxShadowCasterCullPlanes)
                return;
        }
    }
    // The same test for the edges where the near and far planes meet the sides. The next side
    // round the frustum names the two ends of each edge.
    for (int cap : {kPlaneNear, kPlaneFar})
    {
        if (skipped(cap))
            continue;
        for (int j = 0; j < 4; ++j)
        {
            const int h = camera4Sides[j];
            const int next = camera4Sides[(j + 1) % 4];
            if (backFacing[cap] != backFacing[h] && usable[cap] && usable[h])
            {
                if (AddShadowCasterCullPlane(in, cap, h, next, out) && out.count == kMaxShadowCasterCullPlanes)
                    return;
            }
        }
    }
}

Transform* CullLightTransformOf(const Light& light)
{
    Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}
} // namespace

void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, const ShaderReplaceData& replace,
                         const SceneCullingParameters* parameters, ShadowCullData& data)
{
    data.camera = &camera;
    data.eyePos = eyePosition;
    // The camera looks along its negative z axis.
    const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(forward);
    data.viewDir = length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Rectf rect = camera.GetCameraRect(true);
    data.viewWidth = rect.width;
    data.viewHeight = rect.height;
    data.shadowDistance = camera.CalculateShadowDistance();
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.farPlaneScale = data.projectionFar > 0.0f ? data.shadowDistance / data.projectionFar : 0.0f;
    data.sceneCullingOutput = nullptr;
    data.cameraWorldToClip = camera.GetWorldToClipMatrix();
    data.cullingClipMatrix = data.cameraWorldToClip;
    Matrix4x4f::Invert_Full(data.cullingClipMatrix, data.clipToWorld);

    // A custom projection that is no frustum from the eye culls with the implicit one instead.
    if (data.projectionNear > 0.0f)
    {
        // In a frustum whose apex is the eye, each far corner is the near corner scaled from the
        // eye by far / near. The tolerance of 0.01 is on squared lengths, so a corner may be off
        // by a tenth of its near-to-far edge.
        Vector3f corners[8];
        GetFrustumPoints(data.clipToWorld, corners);
        const float ratio = data.projectionFar / data.projectionNear;
        for (int i = 0; i < 4; ++i)
        {
            const Vector3f& n = corners[i];
            const Vector3f& f = corners[i + 4];
            const Vector3f predicted = eyePosition + (n - eyePosition) * ratio;
            if (SqrMagnitude(predicted - f) > 0.01f * SqrMagnitude(f - n))
            {
                Matrix4x4f projection;
                camera.GetImplicitProjectionMatrix(data.projectionNear, data.projectionFar, projection);
                data.cullingClipMatrix = projection * camera.GetWorldToCameraMatrix();
                // clipToWorld has to remain the inverse of cullingClipMatrix, so it is computed
                // again. The camera's real matrix stays in cameraWorldToClip.
                Matrix4x4f::Invert_Full(data.cullingClipMatrix, data.clipToWorld);
                break;
            }
        }
    }

    float base = 0.0f;
    camera.CalculateFrustumPlanes(data.cameraCullPlanes, data.cullingClipMatrix, data.shadowDistance, base,
                                  false);
    data.baseFarDistance = base;
    std::memcpy(data.shadowCullPlanes, data.cameraCullPlanes, sizeof(data.shadowCullPlanes));
    // These planes differ from cameraCullPlanes only here: the far plane sits at the camera's far
    // distance instead of the shadow distance.
    data.shadowCullPlanes[5].distance = base + camera.GetFar();
    data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // When no sphere applies, the call below leaves this radius alone. Its square, 1e30, still
    // fits in a float.
    data.shadowCullRadius = 1e15f;
    data.useSphereCulling = CalculateSphericalShadowRange(camera, data.shadowCullCenter, data.shadowCullRadius);
    data.shadowCullSquareRadius = data.shadowCullRadius * data.shadowCullRadius;
    std::memcpy(data.layerCullDistances, camera.GetLayerCullDistances(), sizeof(data.layerCullDistances));
    data.layerCullSpherical = camera.GetLayerCullSpherical();
    data.sceneCullParameters = parameters;
    data.shaderReplace = replace;
}

float CalculateShadowSphereOffset(const Camera& camera)
{
    if (camera.GetOrthographic())
        return 0.4f;
    // A narrower view pushes the sphere further ahead: 60 degrees gives 0.4 x (1 - 60 / 180),
    // about 0.267, and 180 degrees gives 0.
    const float x = 1.0f - camera.GetFov() / 180.0f;
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 0.4f;
    return 0.4f * x;
}

bool CalculateSphericalShadowRange(const Camera& camera, Vector3f& centre, float& radius)
{
    if (ShadowCullProjection() == 0)
        return false;
    const float distance = camera.CalculateShadowDistance();
    const float offset = CalculateShadowSphereOffset(camera);
    const Vector3f forward = -camera.GetCameraToWorldMatrix().GetAxisZ();
    // The sphere's front always touches the shadow distance. With distance 50 and offset 0.267 the
    // centre is about 13.3 ahead and the radius about 36.7, which add up to 50. On the false
    // return both outputs are left as they were.
    centre = camera.GetPosition() + forward * (offset * distance);
    radius = (1.0f - offset) * distance;
    return true;
}

// Light types other than directional are treated as a position. The skip flags may be null;
// otherwise six are read.
void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& eye, float nearFactor, float farFactor, int lightType,
                               const Vector3f& lightVector, ShadowCasterCull& out, const bool* skipPlanes)
{
    CasterCullInput in;
    in.orthographic = orthographic;
    in.planes = planes;
    in.clipToWorld = &clipToWorld;
    in.eye = eye;
    in.nearFactor = nearFactor;
    in.farFactor = farFactor;
    in.directional = lightType == kLightDirectional;
    in.lightVector = lightVector;
    CasterCull(in, out, skipPlanes);
}

void CalculateShadowCasterCull(bool orthographic, const Plane* planes, const Matrix4x4f& clipToWorld,
                               const Vector3f& eye, float nearFactor, float farFactor, int lightType,
                               const Transform& lightTransform, ShadowCasterCull& out)
{
    const Vector3f vector = lightType == kLightDirectional
                                ? lightTransform.TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                : lightTransform.GetPosition();
    CalculateShadowCasterCull(orthographic, planes, clipToWorld, eye, nearFactor, farFactor, lightType, vector, out,
                              nullptr);
}

void PrepareParametersCullShadowCasters(const ActiveLight& active, const ShadowCullData& data,
                                        SceneCullingParameters& lightParameters, ShadowedLight& shadowed)
{
    // The output is sized from the renderer lists in lightParameters, so these must be filled in
    // before the call.
    CreateCullingOutput(lightParameters.renderers, shadowed.cullingOutput);
    const Light& light = *active.light;
    const bool directional = light.GetType() == kLightDirectional;
    Transform* transform = CullLightTransformOf(light);
    Vector3f vector = light.GetWorldPosition();
    if (directional)
        vector = transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                      : Vector3f(0.0f, 0.0f, 1.0f);
    ShadowCasterCull cull;
    // The near corners stay in place, while the far ones are pulled in to the shadow distance, to
    // match cameraCullPlanes, which were built for that distance.
    CalculateShadowCasterCull(data.camera->GetOrthographic(), data.cameraCullPlanes, data.clipToWorld, data.eyePos,
                              1.0f, data.farPlaneScale, light.GetType(), vector, cull, nullptr);
    data.camera->CalculateCustomCullingParameters(lightParameters, cull.planes, cull.count);
    // Negated so that it points towards the light, opposite to the vector used for the planes.
    if (directional)
        lightParameters.lightDirection = -vector;
}

void CullDirectionalCascades(std::vector<ShadowCasterData>& casters, const ShadowCascadeInfo* cascades,
                             int cascadeCount, const Quaternionf& lightRotation, const Vector3f& lightDirection,
                             const ShadowCullData& data)
{
    const bool stable = ShadowCullProjection() == 1;
    // With a single cascade and no spheres there is nothing to tell apart, and the casters' masks
    // are left untouched.
    if (!stable && cascadeCount == 1)
        return;
    // The arrays below have a fixed size, and the mask is built from the clamped count: 4 cascades
    // give binary 1111.
    if (cascadeCount > kMaxShadowCascades)
        cascadeCount = kMaxShadowCascades;
    const UInt32 all = (1u << cascadeCount) - 1u;
    const Vector3f right = RotateVectorByQuat(lightRotation, Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f up = RotateVectorByQuat(lightRotation, Vector3f(0.0f, 1.0f, 0.0f));
    Vector3f circles[kMaxShadowCascades];
    ShadowCasterCull planes[kMaxShadowCascades];
    const Camera& camera = *data.camera;
    for (int k = 0; k < cascadeCount; ++k)
    {
        planes[k].count = 0;
        const ShadowCascadeInfo& cascade = cascades[k];
        if (!cascade.enabled)
            continue;
        // The cascade's sphere seen along the light: x and y are its centre across the light's
        // direction and z holds the radius. Depth along the light is dropped, so a caster far up
        // the light still counts.
        if (stable)
            circles[k] = Vector3f(Dot(cascade.outerSphereCenter, right), Dot(cascade.outerSphereCenter, up),
                                  cascade.outerSphereRadius);
        if (cascadeCount > 1)
        {
            Plane frustum[6];
            std::memcpy(frustum, data.cameraCullPlanes, sizeof(frustum));
            frustum[kPlaneNear].distance += cascade.minViewDistance - camera.GetNear();
            // The far plane was built at the shadow distance; a cascade ending at 15 with a shadow
            // distance of 50 adds -35 and draws it in.
            frustum[kPlaneFar].distance += cascade.maxViewDistance - data.shadowDistance;
            // The sides are shared by all cascades, as are the first one's near plane and the last
            // one's far plane, so they cannot separate casters. Only the caps between cascades are
            // used.
            bool skip[6] = {true, true, true, true, k == 0, k == cascadeCount - 1};
            const float nearFactor = data.projectionNear > 0.0f ? cascade.minViewDistance / data.projectionNear : 1.0f;
            const float farFactor = data.projectionFar > 0.0f ? cascade.maxViewDistance / data.projectionFar : 1.0f;
            CalculateShadowCasterCull(camera.GetOrthographic(), frustum, data.clipToWorld, data.eyePos, nearFactor,
                                      farFactor, kLightDirectional, lightDirection, planes[k], skip);
        }
    }
    for (ShadowCasterData& caster : casters)
    {
        // Bits start set and are cleared only by a failed test, so a disabled cascade, which is
        // never tested, keeps its bit.
        UInt32 mask = all;
        const AABB& bounds = *caster.worldAABB;
        if (stable)
        {
            const float x = Dot(bounds.GetCenter(), right), y = Dot(bounds.GetCenter(), up);
            const float reach = Magnitude(bounds.GetExtent());
            for (int k = 0; k < cascadeCount; ++k)
            {
                if (!cascades[k].enabled)
                    continue;
                const float dx = x - circles[k].x, dy = y - circles[k].y;
                // Compares the circle with the box's bounding sphere, using squares to avoid a
                // root. Radius 10 and reach 5 give 15, so a centre 16 away (256 > 225) clears the
                // bit.
                const float limit = circles[k].z + reach;
                if (dx * dx + dy * dy > limit * limit)
                    mask &= ~(1u << k);
            }
        }
        // The planes were filled only for several cascades, and only cascades that passed the
        // circle test are checked again. A mask of 0 leaves the caster in the list.
        if (cascadeCount > 1)
            for (int k = 0; k < cascadeCount; ++k)
                if (cascades[k].enabled && (mask & (1u << k)) != 0 &&
                    !IntersectAABBPlaneBounds(bounds, planes[k].planes, planes[k].count))
                    mask &= ~(1u << k);
        caster.visibleCascades = mask;
    }
}

bool CheckPlatformSupportsShadows()
{
    return gGraphicsCaps.hasRenderToTexture && gGraphicsCaps.hasRenderToCubemap &&
           gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] && gGraphicsCaps.npotRT != 0;
}
