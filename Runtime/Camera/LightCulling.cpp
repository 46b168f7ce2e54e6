/*
 * Turns the light manager's list into the light arrays of CullResults. CullLights splits the
 * candidates into directional and local lights, enters the directional ones and hands on their
 * shadow casters. It then tests the local spheres against the frustum in range jobs, whose partial
 * lists a combine job packs together. The surviving local lights are projected to a screen
 * rectangle and appended, and those that cast shadows get a ShadowedLight. Entries refer to each
 * other by index and pointer, so the arrays are reserved up front and the append order must match
 * the counts.
 */
#include "Runtime/Camera/LightCulling.h"

#include "Runtime/Interfaces/IUmbra.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <cmath>

namespace
{
// Lower bound on the size of a range, passed to the range split. It is separate from the 16 slots
// in LocalLightJobData, which limit how many ranges there can be.
const int kMinLightsPerJob = 16;

// Uses the colour as set, without the LinearizedColor step that AddLightToSH applies. The weights
// add up to 1, so a white light of intensity 2 gives 2.
float Luminance(const Light& light)
{
    const ColorRGBAf& c = light.GetColor();
    return (0.3f * c.r + 0.59f * c.g + 0.11f * c.b) * light.GetIntensity();
}

// Light culling and the brightest-light search skip these.
bool IsSkippedForRendering(const Light& light, UInt32 cullingMask)
{
    // Lightmapped lights are left out, except in the one baked mode, which still has to pass the
    // tests below.
    if (light.GetActuallyLightmapped() && light.GetLightmapping() != kLightmappingBakedOnlyOther)
        return true;
    // Light and camera must share at least one layer: masks 0110 and 0100 do, 0110 and 1001 do
    // not.
    if ((light.GetCullingMask() & cullingMask) == 0)
        return true;
    if (light.GetIntensity() < 0.001f)
        return true;
    return !light.IsValidToRender();
}

// Null when the light has no game object or the object has no transform; LightMatrixOf has a
// fallback for that.
Transform* CulledLightTransform(const Light& light)
{
    Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// Without a transform the result is a plain translation. Spot volumes are built along local +z, so
// such a spot points along world +z.
Matrix4x4f LightMatrixOf(const Light& light)
{
    if (Transform* transform = CulledLightTransform(light))
        return transform->GetLocalToWorldMatrixNoScale();
    Matrix4x4f matrix;
    matrix.SetTranslate(light.GetWorldPosition());
    return matrix;
}

// Sets what both kinds of light share and puts the other fields at neutral values. It has to run
// before the specific setup, because it would overwrite localLightIndex and boundingSphere;
// directional lights keep the -1 as their index.
void FillCommon(const Light& light, ActiveLight& active)
{
    active.light = const_cast<Light*>(&light);
    active.shadowedLight = nullptr;
    active.lightmappingState = light.GetLightmappingState();
    active.cullingMask = light.GetCullingMask();
    active.hasCookie = light.GetCookie() != nullptr;
    active.renderMode = light.GetRenderMode();
    active.lightType = light.GetType();
    active.luminance = Luminance(light);
    active.intersectsNear = active.intersectsFar = false;
    active.localLightIndex = -1;
    active.boundingSphere = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

// A directional light has no position, so it gets infinite bounds, the full viewport and a
// permanent place in the shadow range. AddShadowedLight then decides by its shadow setting, as
// long as there is room.
void SetupActiveDirectionalLight(const Light& light, ActiveLight& active)
{
    FillCommon(light, active);
    active.insideShadowRange = true;
    active.onScreen = true;
    active.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f::infinityVec);
    active.screenRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    active.isOffscreen = false;
    active.visibilityFade = 1.0f;
}

// Positive on the side the normal points to. The value is a true distance only for a normal of
// length 1.
float Depth(const Plane& plane, const Vector3f& p)
{
    return Dot(plane.normal, p) + plane.distance;
}

// Fills the entry of a spot or point light from its sphere and volume. The caller passes the
// screen result in rect and onScreen, but both can still be withdrawn here, by the far clip test
// for spots and by the lightmapping test at the end.
void SetupActiveLocalLight(const LocalLightCullingParameters& params, const ShadowCullData& shadow,
                           const Light& light, const Matrix4x4f& lightMatrix, const Vector4f& sphere,
                           const Rectf& rect, bool onScreen, float fade, int index, ActiveLight& active)
{
    FillCommon(light, active);
    active.onScreen = onScreen;
    active.screenRect = rect;
    active.visibilityFade = fade;
    active.localLightIndex = index;
    // Stores the light's range and not the culling radius in sphere.w. A spot of range 10 with a
    // half angle of 60 degrees is culled with radius 20 but keeps 10 here.
    active.boundingSphere = Vector4f(sphere.x, sphere.y, sphere.z, light.GetRange());
    // Records which list the light came from. Clearing onScreen further down does not change it,
    // so the two flags are not always opposites.
    active.isOffscreen = !onScreen;

    const Vector3f centre(sphere.x, sphere.y, sphere.z);
    const float r = sphere.w;
    const float c = Depth(params.eyePlane, centre);
    // Both clip distances move 0.1% into the view, so a light that stops just short of a plane
    // already counts as crossing it: 0.3 becomes 0.3003 and 1000 becomes 999.
    const float nearClip = shadow.projectionNear * 1.001f;
    const float farClip = params.farClip * 0.999f;
    float nearest;
    if (light.GetType() == kLightPoint)
    {
        active.bounds = AABB(centre, Vector3f(r, r, r));
        // The factor 1.27 widens the sphere so that the flags come on early. With r = 10 and c =
        // 12 the tested depth is -0.7, which counts as crossing a near clip of 0.3 although the
        // sphere itself starts at depth 2.
        active.intersectsNear = nearClip >= c - 1.27f * r;
        active.intersectsFar = c + 1.27f * r >= farClip;
        nearest = c - r;
    }
    else
    {
        const float range = light.GetRange();
        // Dividing by the cotangent gives range times the tangent of the half angle, which is half
        // the side of the square base around the cone. Range 10 gives 10 at 45 degrees and about
        // 5.77 at 30 degrees.
        const float side = range / light.GetCotanHalfSpotAngle();
        const Vector3f corners[5] = {lightMatrix.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f)),
                                     lightMatrix.MultiplyPoint3(Vector3f(-side, -side, range)),
                                     lightMatrix.MultiplyPoint3(Vector3f(side, -side, range)),
                                     lightMatrix.MultiplyPoint3(Vector3f(side, side, range)),
                                     lightMatrix.MultiplyPoint3(Vector3f(-side, side, range))};
        // The pyramid is convex, so its world box and its smallest and largest depth all lie at
        // the five corners.
        MinMaxAABB box;
        float minDepth = Depth(params.eyePlane, corners[0]);
        float maxDepth = minDepth;
        for (const Vector3f& corner : corners)
        {
            box.Encapsulate(corner);
            const float depth = Depth(params.eyePlane, corner);
            minDepth = depth < minDepth ? depth : minDepth;
            maxDepth = depth > maxDepth ? depth : maxDepth;
        }
        active.intersectsNear = nearClip >= minDepth;
        active.intersectsFar = maxDepth >= farClip;
        // The light can start neither before its sphere nor before its pyramid, so the larger
        // value is the tighter bound. With c = 20, r = 15 and minDepth = 12 the result is 12, not
        // 5.
        nearest = c - r > minDepth ? c - r : minDepth;
        active.bounds = AABB(box);
        // A spot that starts behind the far clip loses its screen area, but its entry stays in the
        // list and in the caller's count.
        if (nearest > params.farClip)
        {
            active.onScreen = false;
            active.screenRect = Rectf();
        }
    }
    active.insideShadowRange = nearest < shadow.shadowDistance && params.shadowsPossible;
    if (active.insideShadowRange && shadow.useSphereCulling)
    {
        // Two spheres touch when their centres are no further apart than the sum of the radii;
        // comparing squares avoids a square root. The box test runs only for lights that pass
        // this.
        const float reach = r + shadow.shadowCullRadius;
        active.insideShadowRange = SqrMagnitude(centre - shadow.shadowCullCenter) <= reach * reach &&
                                   IsObjectWithinShadowRange(shadow, active.bounds);
    }
    // With lightmapping state 1 a light stays on screen only while it is inside the shadow range,
    // so this has to follow the range tests above.
    if (active.lightmappingState == 1 && !active.insideShadowRange)
    {
        active.onScreen = false;
        active.screenRect = Rectf();
    }
}

// Sutherland-Hodgman against one plane, keeping the side where dot(n, p) + d >= 0.
int ClipPolygon(const Vector3f* in, int count, const Plane& plane, Vector3f* out)
{
    // The output array must not be the input array: the last edge reads in[0] again after points
    // have been written. A polygon wholly behind the plane yields 0 points.
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        const float da = Depth(plane, a);
        const float db = Depth(plane, b);
        if (da >= 0.0f)
            out[written++] = a;
        // The end points lie on different sides, so da - db cannot be 0. With da = 1 and db = -3
        // the new point lies a quarter of the way from a to b.
        if ((da >= 0.0f) != (db >= 0.0f))
            out[written++] = a + (b - a) * (da / (da - db));
    }
    return written;
}

// State shared by the range jobs and the combine job. A range job writes only its own count slots
// and its own slice of the lists, so no lock is needed. The pointers lead to local variables of
// CullLights, which must not return before the jobs are done.
struct LocalLightJobData
{
    LocalLightCullingJob job; // the whole candidate range; each range job narrows it
    BlockRange ranges[16];
    int rangeCount;
    int visibleCounts[16];
    int outsideCounts[16];
    IndexList* visible;
    IndexList* outside;
    float* fades;
    const SceneCullingParameters* parameters; // the cull, for the occlusion filter
    const UInt8* shadowFlags;                 // per candidate
};

// Narrows a private copy of the job to one range. The spheres pointer is not shifted, because Run
// indexes it by candidate number, while the three output pointers move to the range's own slice: a
// range starting at 16 writes from element 16 on.
void LocalLightRangeJob(void* userData, unsigned int index)
{
    LocalLightJobData& data = *static_cast<LocalLightJobData*>(userData);
    const BlockRange& range = data.ranges[index];
    LocalLightCullingJob job = data.job;
    job.begin = range.startIndex;
    job.end = range.startIndex + range.rangeSize;
    job.visible = data.visible->indices + range.startIndex;
    job.outside = data.outside->indices + range.startIndex;
    job.fades = data.fades + range.startIndex;
    job.Run(data.visibleCounts[index], data.outsideCounts[index]);
    // The occlusion module, when present, drops the range's visible lights it sees hidden.
    if (IUmbra* umbra = GetIUmbra())
    {
        // The count goes in by address, so the filter can shorten this range's list before
        // LocalLightCombineJob reads it.
        UmbraLocalLightJobData occlusion = {data.parameters, data.job.spheres, data.shadowFlags,
                                            data.visible->indices, &data.visibleCounts[index]};
        umbra->OcclusionCullLocalLights(&occlusion, range);
    }
}

// Closes the gaps between the slices in place. Ranges must be in rising order, so that the write
// position never passes the read position. With ranges at 0 and 16 and visible counts of 5 and 3,
// elements 16 to 18 move to 5 to 7 and the size becomes 8. Candidate order is kept.
void LocalLightCombineJob(void* userData)
{
    LocalLightJobData& data = *static_cast<LocalLightJobData*>(userData);
    int visible = 0, outside = 0;
    for (int r = 0; r < data.rangeCount; ++r)
    {
        const int start = data.ranges[r].startIndex;
        for (int i = 0; i < data.visibleCounts[r]; ++i)
            data.visible->indices[visible++] = data.visible->indices[start + i];
        for (int i = 0; i < data.outsideCounts[r]; ++i)
        {
            // The fade has to move together with its index, since the two arrays are read at the
            // same position.
            data.outside->indices[outside] = data.outside->indices[start + i];
            data.fades[outside++] = data.fades[start + i];
        }
    }
    data.visible->size = visible;
    data.outside->size = outside;
}

// Links the two records both ways: the ShadowedLight holds the index of the active entry, and the
// entry holds a pointer to the ShadowedLight. A light that fails a condition keeps the null
// pointer from FillCommon.
void AddShadowedLight(CullResults& results, int activeIndex)
{
    ActiveLight& active = results.activeLights.lights[(size_t)activeIndex];
    if (!active.onScreen || !active.insideShadowRange || active.light->GetShadows() == 0)
        return;
    // The reservation holds every candidate: appending never moves the entries.
    if (results.shadowedLights.size() >= results.shadowedLights.capacity())
        return;
    ShadowedLight shadowed;
    // Clears the record as raw bytes, so the fields not set here start at zero.
    std::memset(static_cast<void*>(&shadowed), 0, sizeof(shadowed));
    shadowed.lightIndex = activeIndex;
    results.shadowedLights.push_back(shadowed);
    active.shadowedLight = &results.shadowedLights.back();
}
} // namespace

// The plane array may be missing only when the plane count is 0. An empty range, with begin equal
// to end, is valid.
bool LocalLightCullingJob::Validate() const
{
    return (planes != nullptr || planeCount == 0) && spheres != nullptr && visible != nullptr &&
           outside != nullptr && fades != nullptr && begin <= end;
}

// Both lists receive candidate numbers, not positions within the range, so they stay usable after
// the slices are packed. A candidate lands in one list at most.
void LocalLightCullingJob::Run(int& visibleCount, int& outsideCount) const
{
    visibleCount = outsideCount = 0;
    for (int i = begin; i < end; ++i)
    {
        const Vector4f& sphere = spheres[i];
        const float d = PointDistanceToFrustum(sphere, planes, planeCount);
        const float radius = sphere.w;
        // With radius 5, a distance of 4 is visible, 7 goes to the outside list and 10 is dropped.
        // A radius of 0 passes neither test, so the division below never sees it.
        if (radius > d)
            visible[visibleCount++] = i;
        else if (d < 2.0f * radius)
        {
            outside[outsideCount] = i;
            // The fade is 1 where the sphere just touches the frustum and falls towards 0 one
            // radius further out. Radius 5 at distance 7 gives 1 - 2 / 5 = 0.6.
            fades[outsideCount++] = 1.0f - (d - radius) / radius;
        }
    }
}

// The shadow factor outweighs moderate differences in luminance: a shadowed light of 0.1 counts as
// 1.6 and beats an unshadowed one of 1.5.
float GetLightBrightness(const Light& light)
{
    return Luminance(light) * (light.GetShadows() != 0 ? 16.0f : 1.0f);
}

Light* FindMainLight(Light* const* lights, int count)
{
    Light* best = nullptr;
    // Starts below zero, so that a light of brightness 0 can still be chosen when there is no
    // other.
    float bestBrightness = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        if (lights[i]->GetRenderMode() == kLightNotImportant)
            continue;
        const float brightness = GetLightBrightness(*lights[i]);
        if (brightness > bestBrightness)
        {
            best = lights[i];
            bestBrightness = brightness;
        }
    }
    return best;
}

Light* FindBrightestDirectionalLight(bool onlyRenderable)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return nullptr;
    dynamic_array<Light*> directional(kMemTempAlloc);
    directional.reserve(8);
    for (Light* light = manager->GetFirstLight(); light != nullptr; light = manager->GetNextLight(light))
    {
        if (light->GetType() != kLightDirectional)
            continue;
        // With all mask bits set, the layer test rejects only lights whose own culling mask is 0.
        if (onlyRenderable && IsSkippedForRendering(*light, 0xFFFFFFFFu))
            continue;
        directional.push_back(light);
    }
    return FindMainLight(directional.data(), (int)directional.size());
}

// Models the light as flat polygons, clips each at the near plane and takes the bounds of the
// projected points. Any type other than point or spot adds no polygon, which leaves the bounds
// inverted and gives false with an empty rectangle.
bool CalculateLightScreenBounds(const ShadowCullData& shadow, const Light& light,
                                const Matrix4x4f& lightMatrix, Rectf& rect)
{
    // Up to six polygons of four points; clipping one by a plane adds at most one point.
    Vector3f polygons[6][4];
    int polygonSizes[6];
    int polygonCount = 0;
    const float range = light.GetRange();
    if (light.GetType() == kLightPoint)
    {
        const Vector3f c = light.GetWorldPosition();
        Vector3f corners[8];
        // The bits of the corner number choose the signs: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 is +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            corners[i] =
                c + Vector3f((i & 1) ? range : -range, (i & 2) ? range : -range, (i & 4) ? range : -range);
        // Each face lists its corners in order around the edge. ClipPolygon joins neighbouring
        // points, so a crossed order would clip the diagonals instead of the edges.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k)
                polygons[f][k] = corners[faces[f][k]];
            polygonSizes[f] = 4;
        }
        polygonCount = 6;
    }
    else if (light.GetType() == kLightSpot)
    {
        const float side = range / light.GetCotanHalfSpotAngle();
        const Vector3f apex = lightMatrix.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
        const Vector3f far[4] = {lightMatrix.MultiplyPoint3(Vector3f(-side, -side, range)),
                                 lightMatrix.MultiplyPoint3(Vector3f(side, -side, range)),
                                 lightMatrix.MultiplyPoint3(Vector3f(side, side, range)),
                                 lightMatrix.MultiplyPoint3(Vector3f(-side, side, range))};
        for (int k = 0; k < 4; ++k)
            polygons[0][k] = far[k];
        polygonSizes[0] = 4;
        // Four triangles from the apex to neighbouring base corners close the pyramid; the modulo
        // joins the last corner to the first.
        for (int k = 0; k < 4; ++k)
        {
            polygons[1 + k][0] = apex;
            polygons[1 + k][1] = far[k];
            polygons[1 + k][2] = far[(k + 1) % 4];
            polygonSizes[1 + k] = 3;
        }
        polygonCount = 5;
    }

    const Vector3f& dir = shadow.viewDir;
    // g is the near plane's offset along the view direction. Adding a share of its absolute value
    // moves the plane forward for either sign: 10 becomes 10.001 and -10 becomes -9.999.
    const float g = Dot(dir, shadow.eyePos + dir * shadow.projectionNear);
    const Plane nearPlane(dir, -(g + 0.0001f * std::fabs(g)));
    float minX = Vector3f::infinity, minY = Vector3f::infinity;
    float maxX = -Vector3f::infinity, maxY = -Vector3f::infinity;
    for (int p = 0; p < polygonCount; ++p)
    {
        Vector3f clipped[5];
        // Clipping has to come before the division by w, since points behind the eye would
        // otherwise be mirrored into the picture.
        const int count = ClipPolygon(polygons[p], polygonSizes[p], nearPlane, clipped);
        for (int i = 0; i < count; ++i)
        {
            const Vector4f h = shadow.cameraWorldToClip.MultiplyVector4(
                Vector4f(clipped[i].x, clipped[i].y, clipped[i].z, 1.0f));
            float x = h.x, y = h.y;
            // When w is close to 0 the undivided values are used, which avoids infinite
            // coordinates.
            if (std::fabs(h.w) > 1e-7f)
            {
                x /= h.w;
                y /= h.w;
            }
            minX = x < minX ? x : minX;
            minY = y < minY ? y : minY;
            maxX = x > maxX ? x : maxX;
            maxY = y > maxY ? y : maxY;
        }
    }
    // Only the outer side of each bound is clamped. A light wholly to the right, from 1.5 to 2,
    // ends with minX = 1.5 and maxX = 1, so its width becomes negative.
    minX = minX < -1.0f ? -1.0f : minX;
    minY = minY < -1.0f ? -1.0f : minY;
    maxX = maxX > 1.0f ? 1.0f : maxX;
    maxY = maxY > 1.0f ? 1.0f : maxY;
    // One axis with an extent is enough for true, so the width or height can still be zero or
    // negative. CullLights drops those lights by size, while false sends a light to its outside
    // list.
    const bool projects = maxX > minX || maxY > minY;
    // Maps clip coordinates from -1..1 to 0..1. Bounds of -0.5 to 0.5 on both axes give a corner
    // at 0.25 and a size of 0.5.
    rect = projects
               ? Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f)
               : Rectf();
    return projects;
}

// The old results are cleared before the first early return, so a scene without lights or a cull
// without shadow data leaves empty lists. The shadow data must be filled in before this call.
void CullLights(const SceneCullingParameters& parameters, CullResults& results)
{
    ActiveLights& active = results.activeLights;
    active.Clear();
    DestroyShadowedLights(results);
    results.localLightSpheres.clear();
    LightManager* manager = GetLightManagerPtr();
    const int lightCount = manager != nullptr ? manager->GetLightCount() : 0;
    if (lightCount == 0 || results.shadowCullData == nullptr)
        return;
    const ShadowCullData& shadow = *results.shadowCullData;

    dynamic_array<Light*> directional(kMemTempAlloc);
    dynamic_array<Light*> local(kMemTempAlloc);
    dynamic_array<float> fades(kMemTempAlloc);
    dynamic_array<UInt8> shadowFlags(kMemTempAlloc);
    results.localLightSpheres.reserve((size_t)lightCount);
    directional.reserve((size_t)lightCount);
    local.reserve((size_t)lightCount);
    // Sized and not just reserved, because the jobs write fades by index. Values stay undefined
    // until a job has written them.
    fades.resize_uninitialized((size_t)lightCount);
    shadowFlags.reserve((size_t)lightCount);

    // Candidates, in list order.
    for (Light* light = manager->GetFirstLight(); light != nullptr; light = manager->GetNextLight(light))
    {
        // Area lights leave here, so they do not reach the error in the default case.
        if (light->GetType() == kLightArea || IsSkippedForRendering(*light, parameters.cullingMask))
            continue;
        switch (light->GetType())
        {
        case kLightDirectional:
            directional.push_back(light);
            break;
        case kLightSpot:
        case kLightPoint:
        {
            // The sphere sits at the spot's apex and reaches the rim of the cone's base: range
            // divided by the cosine of the half angle, so range 10 at 60 degrees gives 20.
            const float radius = light->GetType() == kLightPoint
                                     ? light->GetRange()
                                     : light->GetRange() * light->GetInvCosHalfSpotAngle();
            const Vector3f& p = light->GetWorldPosition();
            // Spheres, local and shadowFlags grow together, so one index names the same light in
            // all three. That index is later stored as localLightIndex.
            results.localLightSpheres.push_back(Vector4f(p.x, p.y, p.z, radius));
            local.push_back(light);
            shadowFlags.push_back(light->GetShadows() != 0 ? 1 : 0);
            break;
        }
        default:
            ErrorStringObject("Unsupported light type", light);
            break;
        }
    }

    // Directional lights, the main one first.
    active.lights.reserve(directional.size() + local.size());
    // Null when there is no directional light or each is marked not important. Once hasMainLight
    // is set, FindForwardLightsForObject takes entry 0 as the main light, so this one must be
    // pushed first.
    Light* main = FindMainLight(directional.data(), (int)directional.size());
    if (main != nullptr)
    {
        active.lights.push_back(ActiveLight());
        SetupActiveDirectionalLight(*main, active.lights.back());
        active.hasMainLight = true;
    }
    for (Light* light : directional)
    {
        // Checked before the main light is skipped, so that its shadows count too.
        if (light->GetShadows() != 0)
            active.hasShadowedDirectionalLight = true;
        if (light == main)
            continue;
        active.lights.push_back(ActiveLight());
        SetupActiveDirectionalLight(*light, active.lights.back());
    }
    active.numDirLights = (int)active.lights.size();

    // Room for one record per candidate, needed because active entries keep pointers into this
    // array.
    results.shadowedLights.reserve(directional.size() + local.size());
    for (int i = 0; i < active.numDirLights; ++i)
        AddShadowedLight(results, i);
    // Their casters are culled while the local lights are.
    CullDirectionalShadowCasters((int)results.shadowedLights.size(), parameters, results);

    // Local lights: the frustum test in jobs, then their entries.
    const int localCount = (int)local.size();
    IndexList visible, outside;
    InitIndexList(visible, localCount);
    InitIndexList(outside, localCount);
    if (localCount > 0 && visible.indices != nullptr && outside.indices != nullptr)
    {
        // Raw memory without a constructor call: each field the jobs read must be assigned before
        // they start. The result counts are written by Run.
        LocalLightJobData* data = static_cast<LocalLightJobData*>(
            ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LocalLightJobData), 16));
        if (data != nullptr)
        {
            data->job.planes = parameters.cullingPlanes;
            data->job.planeCount = parameters.cullingPlaneCount;
            data->job.spheres = results.localLightSpheres.data();
            data->job.begin = 0;
            data->job.end = localCount;
            data->job.visible = visible.indices;
            data->job.outside = outside.indices;
            data->job.fades = fades.data();
            data->visible = &visible;
            data->outside = &outside;
            data->fades = fades.data();
            data->parameters = &parameters;
            data->shadowFlags = shadowFlags.data();
            data->rangeCount =
                ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, localCount, kMinLightsPerJob);
            if (GetJobQueue() != nullptr)
            {
                // The range jobs wait for the occlusion query, whose result their filter may need.
                // SyncFence then blocks until the combine job is done; only after that may the
                // data be freed and the lists read.
                JobFence fence;
                ScheduleForEachDepends(fence, LocalLightRangeJob, data, data->rangeCount,
                                       results.occlusionQueryFence, LocalLightCombineJob);
                SyncFence(fence);
            }
            else
            {
                // Without a job queue the same functions run in turn, with the combine step still
                // after the last range.
                for (int r = 0; r < data->rangeCount; ++r)
                    LocalLightRangeJob(data, (unsigned int)r);
                LocalLightCombineJob(data);
            }
            ORVEX_FREE(kMemTempJobAlloc, data);
        }
    }

    LocalLightCullingParameters params;
    // The plane passes through the eye and not the near clip. For an eye at z = 5 looking along
    // +z, a point at z = 12 has depth 7.
    params.eyePlane = Plane(shadow.viewDir, -Dot(shadow.viewDir, shadow.eyePos));
    params.farClip = shadow.projectionFar;
    params.shadowsPossible = shadow.shadowDistance > shadow.projectionNear;
    params.cullingMask = parameters.cullingMask;

    // Outside entries gained here (volumes that do not project) keep fade 1.
    dynamic_array<float> outsideFades(kMemTempAlloc);
    // A separate copy that can grow in step with the outside list, so that position o names the
    // same light in both.
    outsideFades.assign(fades.begin(), fades.begin() + outside.size);
    const int kinds[2] = {kLightSpot, kLightPoint};
    int onScreenCounts[2] = {0, 0};
    // One pass per type puts the spots ahead of the points. The counts alone tell later code where
    // each group begins.
    for (int k = 0; k < 2; ++k)
    {
        for (int v = 0; v < visible.size; ++v)
        {
            const int index = visible.indices[v];
            const Light& light = *local[(size_t)index];
            if (light.GetType() != kinds[k])
                continue;
            const Matrix4x4f matrix = LightMatrixOf(light);
            Rectf rect;
            if (CalculateLightScreenBounds(shadow, light, matrix, rect))
            {
                // A light that projects to almost no area, or lies beside the screen, is dropped
                // here and joins neither list.
                if (rect.width > 0.00001f && rect.height > 0.00001f)
                {
                    active.lights.push_back(ActiveLight());
                    SetupActiveLocalLight(params, shadow, light, matrix,
                                          results.localLightSpheres[(size_t)index], rect, true, 1.0f, index,
                                          active.lights.back());
                    ++onScreenCounts[k];
                }
            }
            else if (outside.size < outside.reservedSize)
            {
                // A light is in one list at most, so the outside list has room for it. Its fade
                // must be pushed at the same time.
                outside.indices[outside.size++] = index;
                outsideFades.push_back(1.0f);
            }
        }
    }
    active.numSpotLights = onScreenCounts[0];
    active.numPointLights = onScreenCounts[1];

    // Runs after the loop above is complete, because that loop still adds to the outside list and
    // the off-screen entries must follow the on-screen ones.
    int offScreenCounts[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
    {
        for (int o = 0; o < outside.size; ++o)
        {
            const int index = outside.indices[o];
            const Light& light = *local[(size_t)index];
            if (light.GetType() != kinds[k])
                continue;
            active.lights.push_back(ActiveLight());
            SetupActiveLocalLight(params, shadow, light, LightMatrixOf(light),
                                  results.localLightSpheres[(size_t)index], Rectf(), false,
                                  outsideFades[(size_t)o], index, active.lights.back());
            ++offScreenCounts[k];
        }
    }
    active.numOffScreenSpotLights = offScreenCounts[0];
    active.numOffScreenPointLights = offScreenCounts[1];
    DestroyIndexList(visible);
    DestroyIndexList(outside);

    // On-screen local lights cast shadows only with shadows on and outside the vertex-lit path.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool shadows =
        quality != nullptr && quality->GetQualitySettingsCount() > 0 && quality->GetCurrent().shadows != 0;
    if (shadows && parameters.renderPath != 0)
    {
        // Covers just the on-screen local entries. With 2 directional lights, 3 spots and 4 points
        // these are entries 2 to 8.
        const int first = active.numDirLights;
        const int end = first + active.numSpotLights + active.numPointLights;
        const int firstLocal = (int)results.shadowedLights.size();
        for (int i = first; i < end; ++i)
            AddShadowedLight(results, i);
        // The records from firstLocal on are the ones just added; those before it belong to
        // directional lights, whose casters have already been handled.
        if ((int)results.shadowedLights.size() > firstLocal)
            CullLocalLightShadowCasters(firstLocal, (int)results.shadowedLights.size(),
                                        parameters.excludeLightmappedShadowCasters, results);
    }
}
