/*
 * Draws one light's shadow map into a temporary render texture and gives back the matrices that
 * turn world positions into map coordinates. RenderShadowMaps is the entry point: it sets the
 * cascade splits, sizes and allocates the map, waits for the culling job, then gathers casters and
 * their drawable parts into two arrays that refer to each other by index. One path per light type
 * then puts its matrices on the device and calls RenderCasters, which sorts the parts and batches
 * them. Casters and paths share the visibleCascades bits, so these must be set before
 * RenderCasters runs. Null means the light has no shadow map.
 */
#include "Runtime/Camera/ShadowRendering.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/Renderqueue.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Starting value for boxes and extents that grow by min and max, and also the mark of an empty
// box.
const float kInfinity = std::numeric_limits<float>::infinity();

// Rounds up to a power of two: 1000 gives 1024 and 1024 stays 1024. Zero or less gives 0, which
// the size limits of the caller then lift to their minimum.
int NextPowerOfTwo(int x)
{
    if (x <= 0)
        return 0;
    int p = 1;
    // The second test stops the doubling at 1 << 30, since one more shift would overflow a signed
    // int. Larger inputs therefore return 1 << 30.
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// A box counts as empty when its whole minimum is still +infinity or its whole maximum still
// -infinity, the state before anything was added to it.
bool IsEmptyBounds(const MinMaxAABB& box)
{
    return (box.m_Min.x == kInfinity && box.m_Min.y == kInfinity && box.m_Min.z == kInfinity) ||
           (box.m_Max.x == -kInfinity && box.m_Max.y == -kInfinity && box.m_Max.z == -kInfinity);
}

// The added box is stored as centre and half size, so its corners are worked out first. An empty
// target becomes exactly the added box, without a special case.
void Encapsulate(MinMaxAABB& box, const AABB& add)
{
    const Vector3f lo = add.m_Center - add.m_Extent, hi = add.m_Center + add.m_Extent;
    box.m_Min = Vector3f(std::min(box.m_Min.x, lo.x), std::min(box.m_Min.y, lo.y), std::min(box.m_Min.z, lo.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, hi.x), std::max(box.m_Max.y, hi.y), std::max(box.m_Max.z, hi.z));
}

// Adding an empty box changes nothing, because its +infinity minimum and -infinity maximum lose
// every comparison.
void Encapsulate(MinMaxAABB& box, const MinMaxAABB& add)
{
    box.m_Min = Vector3f(std::min(box.m_Min.x, add.m_Min.x), std::min(box.m_Min.y, add.m_Min.y),
                         std::min(box.m_Min.z, add.m_Min.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, add.m_Max.x), std::max(box.m_Max.y, add.m_Max.y),
                         std::max(box.m_Max.z, add.m_Max.z));
}



// The name is set up on the first call and reused afterwards; index -1 marks one that has not been
// set up yet.
const Glintwork::FastPropertyName& ShadowProjectionParamsName()
{
    static Glintwork::FastPropertyName s_Name;
    if (s_Name.index == -1)
        s_Name.Init("_ShadowProjectionParams");
    return s_Name;
}

// Maps clip coordinates from -1..1 to the 0..1 range of a texture lookup on all three axes: -1 ×
// 0.5 + 0.5 = 0 and 1 × 0.5 + 0.5 = 1.
Matrix4x4f TextureBiasMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.5f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.5f;
    return m;
}

// The view of a shadow camera: the inverse of the light matrix with its forward column negated.
Matrix4x4f ViewFromLightMatrix(const Matrix4x4f& lightMatrix)
{
    // With the forward column flipped, a point d units ahead of the light gets view z = -d, the
    // direction the projection matrices used here look along.
    Matrix4x4f flipped = lightMatrix;
    flipped.Get(0, 2) = -flipped.Get(0, 2);
    flipped.Get(1, 2) = -flipped.Get(1, 2);
    flipped.Get(2, 2) = -flipped.Get(2, 2);
    Matrix4x4f view;
    Matrix4x4f::Invert_Full(flipped, view);
    return view;
}

// Near goes into y and far into z. The same property is overwritten for each cascade, face or spot
// light, so this has to run before the casters of that pass are drawn.
void SetShadowProjectionParams(Glintwork::ShaderPassContext& context, float nearPlane, float farPlane)
{
    context.m_Properties.SetVector(ShadowProjectionParamsName(), Vector4f(0.0f, nearPlane, farPlane, 0.0f));
}

// Decides whether directional cascades are widened and their normal bias raised for soft
// filtering. All the conditions must hold; without a quality setting the answer is false.
bool SoftMargin(const Light& light)
{
    const QualitySetting* quality = GetShadowQualitySetting();
    return light.GetShadows() == kShadowSoft && gGraphicsCaps.shaderCaps >= 30 && gGraphicsCaps.forwardShadowsFlag &&
           GetSoftShadowsEnabled() && quality != nullptr && quality->shadowmapFiltering != 1;
}

// Works in three steps: fit an orthographic box to each cascade, let CullDirectionalCascades mark
// which casters touch which box, then draw each cascade into its own cell of the map. The steps
// cannot be merged, because the culling call reads the whole cascade array at once.
void CullDirectionalAndRender(ShadowCameraData& data, const Light& light, Transform* transform,
                              const MinMaxAABB& casterBounds, const MinMaxAABB& receiverBounds, RenderTexture& map,
                              std::vector<ShadowCasterData>& casters, std::vector<ShadowCasterPartData>& parts,
                              Glintwork::ShaderPassContext& context, Matrix4x4f* out)
{
    GfxDevice& device = GetGfxDevice();
    const Camera& camera = *data.camera;
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    const Vector3f right = RotateVectorByQuat(rotation, Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
    // w = 0 marks a direction; the point and spot paths pass a position with w = 1.
    SetShadowBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(forward.x, forward.y, forward.z, 0.0f));
    // The old contents need not be loaded because the clear follows at once. Depth 1 is the far
    // end, so texels that no caster covers hold the farthest value.
    RenderTexture::SetActive(&map, 0, kCubeFaceUnknown, kRTActiveDontLoadColor | kRTActiveDontLoadDepth);
    device.Clear(7, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);

    const int count = data.cascadeCount;
    // Two cascades sit side by side and four form a 2 × 2 grid. A 2048 × 2048 map with four
    // cascades gives cells of 1024 × 1024.
    const int columns = count == 2 || count == 4 ? 2 : 1;
    const int rows = count == 4 ? 2 : 1;
    const int cellWidth = map.GetWidth() / columns;
    const int cellHeight = map.GetHeight() / rows;

    const QualitySetting* quality = GetShadowQualitySetting();
    // Selects one of three fits: stable uses a bounding sphere per slice, close fit a hull limited
    // by the receivers, and anything else, including a missing quality setting, the slice corners
    // themselves.
    const bool stable = quality != nullptr && quality->shadowProjection == 1;
    const bool closeFit = quality != nullptr && quality->shadowProjection == 0;
    const float D = data.shadowDistance, N = camera.GetNear(), F = camera.GetFar();
    Matrix4x4f implicitProjection, inverseProjection;
    camera.GetImplicitProjectionMatrix(N, F, implicitProjection);
    Matrix4x4f::Invert_Full(implicitProjection, inverseProjection);
    float s = 1.0f;
    if (stable)
    {
        // In units of the shadow distance, s is where the line through the centre of the far plane
        // leaves a sphere centred o along the view axis with radius 1 - o. For a centred
        // projection t = 1, so s = (1 - o) + o = 1; an off-centre one has t > 1 and a smaller s.
        Vector3f centre;
        inverseProjection.PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, 1.0f), centre);
        const float t = (Magnitude(centre) / F) * (Magnitude(centre) / F);
        const float o = CalculateShadowSphereOffset(camera);
        if (t > 0.0f)
            s = (std::sqrt(o * o + t * (1.0f - o) * (1.0f - o) - o * o * t) + o) / t;
    }
    // The shadow distance as a fraction of the near-to-far range, which is what GetFrustumPortion
    // is given. With N = 1, F = 1001, D = 101 and s = 1 it is 100 / 1000 = 0.1. A degenerate range
    // gives 0 and leaves all cascades disabled.
    const float c = F > N ? (s * D - N) / (F - N) : 0.0f;

    // The light frame around the casters seen in the view.
    const Vector3f boxCentre = (casterBounds.m_Min + casterBounds.m_Max) * 0.5f;
    const float R = Magnitude(casterBounds.m_Max - casterBounds.m_Min) * 0.5f;
    // R is half the diagonal of the box, so no corner lies more than R behind its centre. Stepping
    // back 1.2 R puts the origin at least 0.2 R in front of the nearest caster corner.
    const Vector3f origin = boxCentre - forward * (1.2f * R);
    MinMaxAABB all = casterBounds;
    Encapsulate(all, receiverBounds);
    // The depth range covers receivers as well as casters, so that a receiver's own depth also
    // falls between the near and far planes.
    float zmin = kInfinity, zmax = -kInfinity;
    for (int i = 0; i < 8; ++i)
    {
        // The three bits of i pick minimum or maximum per axis, so i = 5 takes max x, min y and
        // max z.
        const Vector3f corner((i & 1) ? all.m_Max.x : all.m_Min.x, (i & 2) ? all.m_Max.y : all.m_Min.y,
                              (i & 4) ? all.m_Max.z : all.m_Min.z);
        const float z = Dot(corner - origin, forward);
        zmin = std::min(zmin, z);
        zmax = std::max(zmax, z);
    }
    const float e = (zmax - zmin) * 0.5f;
    const float zc = (zmax + zmin) * 0.5f;

    // The stable fit uses corners in view space, so its sphere size depends on the projection and
    // the split, not on where the camera stands or turns. The other fits work directly in world
    // space.
    Vector3f worldCorners[8], viewCorners[8];
    GetFrustumPoints(data.clipToWorld, worldCorners);
    GetFrustumPoints(inverseProjection, viewCorners);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const bool softMargin = SoftMargin(light);
    const ShadowSettings& settings = light.GetShadowSettings();

    ShadowCascadeInfo cascades[kMaxShadowCascades];
    for (int k = 0; k < count; ++k)
    {
        ShadowCascadeInfo& cascade = cascades[k];
        // Defaults for a cascade that drops out below. It still goes through the culling call and
        // the matrix copy, so its fields must hold usable values.
        cascade.enabled = false;
        cascade.lightMatrix.SetIdentity();
        cascade.shadowMatrix.SetIdentity();
        cascade.outerSphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
        cascade.outerSphereRadius = -1e9f;
        cascade.minViewDistance = cascade.maxViewDistance = 0.0f;
        cascade.texelSizeX = cascade.texelSizeY = 0.0f;
        cascade.viewMatrix.SetIdentity();
        cascade.projMatrix.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
        cascade.worldToClipMatrix = cascade.projMatrix;
        cascade.nearPlane = 0.1f;
        cascade.farPlane = 10.0f;
        // The shadow distance barely passes the near plane or falls short of it, so there is no
        // slice to fit.
        if (c <= 1e-5f)
            continue;
        const float p0 = data.splitPercentages[k], p1 = data.splitPercentages[k + 1];
        // Splits are fractions of the shadowed part of the range: with N = 1, F = 1001, c = 0.1
        // and p1 = 0.25 the cascade ends at 1 + 1000 × 0.025 = 26.
        cascade.minViewDistance = N + (F - N) * c * p0;
        cascade.maxViewDistance = N + (F - N) * c * p1;
        Vector3f slice[8];
        GetFrustumPortion(stable ? viewCorners : worldCorners, c * p0, c * p1, slice);

        std::vector<Vector3f> hull;
        if (closeFit)
        {
            CalculateFocusedLightHull(slice, forward, receiverBounds, hull);
            // With no hull there is nothing to measure, and the infinite starting extents below
            // would reach the matrices. The cascade stays disabled and its cell is skipped.
            if (hull.empty())
                continue;
        }
        float xmin = kInfinity, xmax = -kInfinity, ymin = kInfinity, ymax = -kInfinity;
        // Measures a point along the light's right and up axes from origin, the same frame in
        // which the map position is built later.
        const auto grow = [&](const Vector3f& p)
        {
            const float x = Dot(p - origin, right), y = Dot(p - origin, up);
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        };
        if (stable)
        {
            Vector3f centre;
            float r = 0.0f;
            CalculateBoundingSphereFromFrustumPoints(slice, centre, r);
            // The sphere reaches past the slice, so the cascade stays usable up to the sphere's
            // far side, but not beyond the shadow distance. A centre at z = -20 with r = 15
            // reaches 35; if D is 30, the result is 30.
            cascade.maxViewDistance = std::min(D, std::fabs(centre.z) + r);
            const Vector3f world = cameraToWorld.MultiplyPoint3(centre);
            cascade.outerSphereCenter = world;
            cascade.outerSphereRadius = r;
            // A sphere projects to a square of side 2r from any direction. Turning the camera or
            // the light leaves the texel size unchanged, which the snapping below relies on to
            // keep shadow edges still.
            const float cx = Dot(world - origin, right), cy = Dot(world - origin, up);
            xmin = cx - r;
            xmax = cx + r;
            ymin = cy - r;
            ymax = cy + r;
        }
        else if (closeFit)
            for (const Vector3f& p : hull)
                grow(p);
        else
            for (const Vector3f& p : slice)
                grow(p);
        float width = xmax - xmin, height = ymax - ymin;
        // Adds ten texels in total, five per side, as room for filter samples near the edge. A
        // width of 100 over 1000 texels grows to 101. This must come before the texel size is
        // computed.
        if (softMargin)
        {
            width += width * 10.0f / (float)cellWidth;
            height += height * 10.0f / (float)cellHeight;
        }
        cascade.texelSizeX = width / (float)cellWidth;
        cascade.texelSizeY = height / (float)cellHeight;
        Vector3f position = origin + right * ((xmin + xmax) * 0.5f) + up * ((ymin + ymax) * 0.5f) + forward * zc;
        // Whole texels only, so the map does not crawl as the view moves.
        const double offX = std::fmod((double)Dot(position, right), (double)cascade.texelSizeX);
        const double offY = std::fmod((double)Dot(position, up), (double)cascade.texelSizeY);
        // Drops the remainder so that the position lands on a grid fixed to the world origin:
        // 10.37 with texels of 0.1 moves back to 10.3. Only right and up are snapped, as depth
        // does not affect which texel is hit.
        position -= right * (float)offX + up * (float)offY;
        // Moves from the middle of the depth range to 0.1 e in front of its start, which matches
        // the planes below. With e = 50 the contents lie between 5 and 105, and the planes at 5
        // and 110.
        position -= forward * (1.1f * e);
        cascade.lightMatrix.SetPositionAndOrthoNormalBasis(position, right, up, forward);
        cascade.nearPlane = 0.1f * e;
        cascade.farPlane = 2.2f * e;
        cascade.projMatrix.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.nearPlane,
                                    cascade.farPlane);
        cascade.viewMatrix = ViewFromLightMatrix(cascade.lightMatrix);
        cascade.worldToClipMatrix = cascade.projMatrix * cascade.viewMatrix;
        // Maps a world position to 0..1 within this cascade alone; its place in the shared map is
        // added when the cell is drawn.
        cascade.shadowMatrix = TextureBiasMatrix() * cascade.worldToClipMatrix;
        cascade.enabled = true;
    }
    for (int k = 0; k < count; ++k)
    {
        out[k] = cascades[k].shadowMatrix;
        const ShadowCascadeInfo& cascade = cascades[k];
        // The radius is stored squared, so a distance test against the sphere needs no square
        // root.
        data.splitSphereCentersAndSquaredRadii[k] =
            Vector4f(cascade.outerSphereCenter.x, cascade.outerSphereCenter.y, cascade.outerSphereCenter.z,
                     cascade.outerSphereRadius * cascade.outerSphereRadius);
    }
    // Fills visibleCascades for each caster, bit k for cascade k. RenderCasters tests that bit in
    // the loop below.
    CullDirectionalCascades(casters, cascades, count, rotation, forward, data);

    bool rendered[kMaxShadowCascades] = {false, false, false, false};
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            // Cells are numbered row by row, so in a 2 × 2 layout column 0 of row 1 is cascade 2.
            const int k = row * columns + column;
            if (k >= count)
                continue;
            ShadowCascadeInfo& cascade = cascades[k];
            if (!cascade.enabled)
            {
                out[k].SetIdentity();
                continue;
            }
            device.SetProjectionMatrix(cascade.projMatrix);
            device.SetViewMatrix(cascade.viewMatrix);
            SetClippingPlaneShaderProps(device);
            const float normalBias = settings.m_NormalBias * (softMargin ? 2.5f : 1.0f);
            // For a standard orthographic matrix this is -2 / (far - near), so -m22 turns a
            // world-space bias into clip depth. A range of 105 and a bias of 0.05 give about
            // 0.00095.
            const float m22 = device.GetProjectionMatrix().Get(2, 2);
            // The normal offset grows with the larger texel side, since a coarser map needs a
            // larger push to avoid self-shadowing. Each cascade has its own texel size, hence the
            // update per cell.
            SetShadowBuiltinVector(device, "orvex_LightShadowBias",
                             Vector4f(settings.m_Bias * -m22, 1.0f,
                                      std::max(cascade.texelSizeX, cascade.texelSizeY) * normalBias, 0.0f));
            SetShadowProjectionParams(context, cascade.nearPlane, cascade.farPlane);
            // Shrinks the 0..1 coordinates into the cell and shifts them there: in column 1 of 2,
            // u = 0.5 becomes 0.25 + 0.5 = 0.75. It is multiplied on the left because it must act
            // after the bias to 0..1.
            Matrix4x4f atlas;
            atlas.SetIdentity();
            atlas.Get(0, 0) = 1.0f / (float)columns;
            atlas.Get(1, 1) = 1.0f / (float)rows;
            atlas.Get(0, 3) = (float)column / (float)columns;
            atlas.Get(1, 3) = (float)row / (float)rows;
            out[k] = atlas * out[k];
            rendered[k] = true;
            RectT<int> viewport(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            // A single cascade leaves a rim of one texel undrawn, which keeps the cleared far
            // value along the border of the map.
            if (count == 1)
                viewport = RectT<int>(viewport.x + 1, viewport.y + 1, viewport.width - 2, viewport.height - 2);
            device.SetViewport(viewport);
            RenderCasters(k, light, cascade.lightMatrix.GetPosition(), forward, casters, parts, data, context);
        }
    // Slots without a drawn cascade take the matrix of the first drawn one, so that all four refer
    // to a real cell. If only cascades 1 and 2 were drawn, slots 0 and 3 both copy slot 1. The
    // source slot is itself a drawn one, so the loop does not overwrite it.
    int lowest = 3;
    for (int k = count - 1; k >= 0; --k)
        if (rendered[k])
            lowest = k;
    for (int k = 0; k < kMaxShadowCascades; ++k)
        if (k >= count || !rendered[k])
            out[k] = out[lowest];
}

// Draws the casters up to six times, once per cube face, culling them again for each face. It
// writes no matrices, since a cube map is looked up by direction.
void RenderPointFaces(const ShadowCameraData& data, const Light& light, const Vector3f& position, RenderTexture& map,
                      std::vector<ShadowCasterData>& casters, std::vector<ShadowCasterPartData>& parts,
                      Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const float range = light.GetRange();
    SetShadowBuiltinVector(device, "_LightPositionRange",
                     Vector4f(position.x, position.y, position.z, range > 0.0f ? 1.0f / range : 0.0f));
    SetShadowBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
    // The far plane lies 1% past the range so that casters right at its edge are not clipped. A
    // range of 10 gives planes at 0.01 and 10.1; a range of 0.5 brings the near plane in to 0.005.
    const float nearPlane = std::min(0.01f, 0.01f * range), farPlane = 1.01f * range;
    Matrix4x4f projection;
    // Ninety degrees with a square aspect makes the six face frusta meet without gaps or overlap.
    projection.SetPerspective(90.0f, 1.0f, nearPlane, farPlane);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(&map, 0, (CubemapFace)face, kRTActiveDontLoadColor | kRTActiveDontLoadDepth);
        device.Clear(7, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        Matrix4x4f rotation;
        rotation.SetIdentity();
        for (int row = 0; row < 3; ++row)
        {
            // The face axes go into the rows, not the columns, which makes this the world-to-view
            // rotation directly and saves an inverse.
            rotation.Get(row, 0) = kCubemapOrthoBases[face][row].x;
            rotation.Get(row, 1) = kCubemapOrthoBases[face][row].y;
            rotation.Get(row, 2) = kCubemapOrthoBases[face][row].z;
        }
        Matrix4x4f translation;
        translation.SetTranslate(-position);
        const Matrix4x4f view = rotation * translation;
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        SetClippingPlaneShaderProps(device);
        SetShadowProjectionParams(context, nearPlane, farPlane);
        Plane planes[6];
        ExtractProjectionPlanes(projection * view, planes);
        // Bit 0 here means "touches this face" and replaces the result of the face before, which
        // is why RenderCasters is called with index 0 each time.
        for (ShadowCasterData& caster : casters)
            caster.visibleCascades = IntersectAABBFrustum(*caster.worldAABB, planes, 15u) ? 1u : 0u;
        RenderCasters(0, light, position, Vector3f(0.0f, 0.0f, 0.0f), casters, parts, data, context);
    }
}

// Draws a single perspective view. The casters arrive with bit 0 already set, so all of them are
// drawn without a further culling step here.
void RenderSpot(const ShadowCameraData& data, const Light& light, Transform* transform, const Vector3f& position,
                RenderTexture& map, std::vector<ShadowCasterData>& casters, std::vector<ShadowCasterPartData>& parts,
                Glintwork::ShaderPassContext& context, Matrix4x4f* out)
{
    GfxDevice& device = GetGfxDevice();
    SetShadowBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
    RenderTexture::SetActive(&map, 0, kCubeFaceUnknown, kRTActiveDontLoadColor | kRTActiveDontLoadDepth);
    device.Clear(7, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    Matrix4x4f toLocal;
    // The matrix without scale keeps a scaled light object from distorting the shadow. Without a
    // transform the light is treated as unrotated and only its position counts.
    if (transform != nullptr)
        Matrix4x4f::Invert_Full(transform->GetLocalToWorldMatrixNoScale(), toLocal);
    else
        toLocal.SetTranslate(-position);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f view = flip * toLocal;
    const float range = light.GetRange();
    Matrix4x4f projection;
    // The near plane scales with the range, at 4% of it: a range of 10 draws from 0.4 to 10.
    projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.04f * range, range);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    SetClippingPlaneShaderProps(device);
    // OpenGL clip depth spans -1 to 1, twice the length of a 0..1 range, so the same bias has to
    // be doubled there.
    const float bias = light.GetShadowSettings().m_Bias * (device.UsesOpenGLTextureCoords() ? 2.0f : 1.0f);
    SetShadowBuiltinVector(device, "orvex_LightShadowBias", Vector4f(bias, 0.0f, 0.0f, 0.0f));
    out[0] = TextureBiasMatrix() * projection * view;
    SetShadowProjectionParams(context, 0.04f * range, range);
    RenderCasters(0, light, position, Vector3f(0.0f, 0.0f, 0.0f), casters, parts, data, context);
}
} // namespace

// Starts as one cascade with empty splits. A squared radius of -infinity makes a sphere that no
// point can be inside; RenderShadowMaps replaces these values for its light.
ShadowCameraData::ShadowCameraData(const ShadowCullData& cullData)
    : ShadowCullData(cullData)
    , cascadeCount(1)
    , shadowResolutionShift(0)
{
    for (int i = 0; i <= kMaxShadowCascades; ++i)
        splitDistances[i] = splitPercentages[i] = 0.0f;
    for (Vector4f& sphere : splitSphereCentersAndSquaredRadii)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -kInfinity);
}

// Picks a power-of-two size from the light's extent on screen, lowered by shift halvings and then
// clamped per light type. rectWidth and rectHeight are multiplied by the camera size, so they are
// fractions of the view.
void CalculateShadowMapSize(int lightType, float rectWidth, float rectHeight, float cameraWidth,
                            float cameraHeight, int cascadeCount, int shift, int& width, int& height)
{
    const bool large = gGraphicsCaps.videoMemoryMB >= 480.0f;
    int base = 128, upper = 0, lower = 0;
    switch (lightType)
    {
    case kLightDirectional:
        // Follows the view size, as a directional light covers all of it. A 1920 × 1080 view gives
        // 3.8 × 1920 = 7296, rounded up to 8192; shift 1 makes that 4096.
        base = NextPowerOfTwo((int)(3.8f * (float)(int)std::max(cameraWidth, cameraHeight))) >> shift;
        upper = std::min(gGraphicsCaps.maxRenderTextureSize, large ? 4096 : 2048);
        lower = 32;
        break;
    case kLightSpot:
        // A spot light covering a quarter of a 1920-wide view gives 2 × 480 = 960, rounded up to
        // 1024. A point light with the same rectangle gets 512 per face.
        base = NextPowerOfTwo((int)(2.0f * std::max(rectWidth * cameraWidth, rectHeight * cameraHeight))) >> shift;
        upper = std::min(gGraphicsCaps.maxRenderTextureSize, large ? 2048 : 1024);
        lower = 16;
        break;
    case kLightPoint:
        base = NextPowerOfTwo((int)std::max(rectWidth * cameraWidth, rectHeight * cameraHeight)) >> shift;
        upper = std::min(gGraphicsCaps.maxCubeMapSize, large ? 1024 : 512);
        lower = 16;
        break;
    default:
        width = height = 128;
        return;
    }
    base = base < lower ? lower : std::min(base, upper);
    width = base;
    // Two cascades lie side by side, so halving the height keeps each cell square: 2048 × 1024
    // holds two cells of 1024 × 1024.
    height = lightType == kLightDirectional && cascadeCount == 2 ? base / 2 : base;
}

// Halves both sides until the estimated size is below 30% of the video memory not yet taken by
// render textures. Returns false when even a tiny map does not fit; width and height are changed
// either way.
bool FitShadowMapToMemory(int& width, int& height, int format, bool cube)
{
    const SInt64 usedKB = GetGfxDevice().GetRenderTextureMemory() / 1024;
    // In kilobytes: 512 MB is 524288 KB, and with 124288 KB in use the budget is 0.3 × 400000 =
    // 120000 KB.
    const SInt64 budget = (SInt64)(0.3 * (double)((SInt64)(gGraphicsCaps.videoMemoryMB * 1024.0f) - usedKB));
    while (EstimateRenderTextureSize(width, height, 1, (RenderTextureFormat)format, kDepthFormat16,
                                     cube ? kTexDimCUBE : kTexDim2D, false) /
               1024 >=
           budget)
    {
        // Tested before the halving. A side of 9 or less ends at 4 or less, so stopping this way
        // fails the size check at the end and reports failure.
        const bool last = width < 10 || height <= 9;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    return width >= 5 && height >= 5;
}

// Turns the depth of a point into 14 bits for the sort key, where 0.5 becomes 8191. Only the z and
// w rows of the matrix are needed.
UInt32 CalculateShadowCasterSortDepth(const Matrix4x4f& clip, const Vector3f& c)
{
    const Vector4f p(c.x, c.y, c.z, 1.0f);
    const Vector4f row2 = clip.GetRow(2), row3 = clip.GetRow(3);
    const float z = row2.x * p.x + row2.y * p.y + row2.z * p.z + row2.w;
    const float w = row3.x * p.x + row3.y * p.y + row3.z * p.z + row3.w;
    float d = w != 0.0f ? z / w : 0.0f;
    // Written as a negated comparison so that NaN also ends up as 0; a plain d < 0 test would let
    // it through to the integer conversion.
    if (!(d > 0.0f))
        d = 0.0f;
    if (d > 1.0f)
        return 16383u;
    return (UInt32)(16383.0f * d) & 16383u;
}

// Writes one entry per drawable part of the casters visible in the cascade and returns how many.
// No bounds are checked: out needs room for parts.size() entries, enough as long as the part
// ranges do not overlap.
int BuildCasterSortData(int cascadeIndex, const std::vector<ShadowCasterData>& casters,
                        const std::vector<ShadowCasterPartData>& parts, const ShadowCullData& cullData,
                        CompactCasterSortData* out)
{
    const UInt32 mask = 1u << cascadeIndex;
    int count = 0;
    for (size_t i = 0; i < casters.size(); ++i)
    {
        const ShadowCasterData& caster = casters[i];
        if ((caster.visibleCascades & mask) == 0 || caster.partsStart >= caster.partsEnd)
            continue;
        const BaseRenderer& renderer = *caster.node->renderer;
        const bool twoSided = renderer.m_CastShadows == 2;
        // Depth comes from the camera's culling matrix, not the light's, and is computed once for
        // all parts of the caster.
        const UInt32 depth = CalculateShadowCasterSortDepth(cullData.cullingClipMatrix, caster.worldAABB->m_Center);
        // The mesh id sits above the depth, so entries with the same mesh compare by depth: mesh 3
        // at depth 100 gives 196608 + 100 = 196708.
        const UInt32 key0 = (renderer.GetMeshIDSmall() << 16) | depth;
        for (int p = caster.partsStart; p < caster.partsEnd; ++p)
        {
            Orvex::Material& material = *parts[(size_t)p].material;
            // The hash read below belongs to the material's runtime properties, so these are built
            // first if they do not exist yet.
            if (!material.HasRuntimeProperties())
                material.BuildProperties();
            CompactCasterSortData& entry = out[count++];
            entry.key0 = key0;
            // The top bit separates two-sided casters from the rest even when their material
            // hashes agree, because they need a different cull mode and cannot share a batch.
            entry.key1 = (material.GetShadowCasterHash() & 0x7FFFFFFFu) | (twoSided ? 0x80000000u : 0u);
            entry.casterIndex = (int)i;
            entry.partIndex = p;
        }
    }
    return count;
}

// Draws the casters whose bit cascadeIndex is set, with whatever target, viewport and matrices are
// on the device; the caller must set these first. View and world matrix are put back before it
// returns, and the depth bias and forced cull mode are reset.
void RenderCasters(int cascadeIndex, const Light& light, const Vector3f& lightPosition,
                   const Vector3f& lightDirection, std::vector<ShadowCasterData>& casters,
                   std::vector<ShadowCasterPartData>& parts, const ShadowCameraData& cameraData,
                   Glintwork::ShaderPassContext& context)
{
    (void)light;
    (void)lightPosition;
    (void)lightDirection;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (parts.empty())
        return;
    // Sized for all parts, the most BuildCasterSortData can write, even if the cascade shows
    // fewer.
    const size_t bytes = sizeof(CompactCasterSortData) * parts.size();
    alignas(16) unsigned char stack[2000];
    CompactCasterSortData* entries = nullptr;
    bool heap = false;
    // Small lists avoid an allocation. With entries of 16 bytes, 124 parts take 1984 bytes and fit
    // on the stack, while 125 go to the heap.
    if ((bytes | 15) <= 1999)
        entries = reinterpret_cast<CompactCasterSortData*>(stack);
    else
    {
        entries = static_cast<CompactCasterSortData*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        heap = true;
        if (entries == nullptr)
            return;
    }
    const int count = BuildCasterSortData(cascadeIndex, casters, parts, cameraData, entries);
    // State is compared between neighbours only, so the order of the entries decides how many can
    // share a batch.
    std::sort(entries, entries + count, CompactShadowCasterKeySorter());
    if (count > 0)
    {
        // Pushes the drawn depth slightly away from the light, which reduces surfaces shadowing
        // themselves. It is set back to zero after the last flush.
        device.SetGlobalDepthBias(1.0f, 1.0f);
        SetupLODFade(device, context, 0.0f);
        RenderLoopStats stats;
        BatchRenderer batch(stats);
        bool haveState = false;
        UInt32 currentKey1 = 0, currentHash = 0;
        float currentFade = 0.0f;
        int cullMode = -1;
        const ChannelAssigns* channels = nullptr;
        for (int i = 0; i < count; ++i)
        {
            const CompactCasterSortData& entry = entries[i];
            const ShadowCasterData& caster = casters[(size_t)entry.casterIndex];
            const ShadowCasterPartData& part = parts[(size_t)entry.partIndex];
            BaseRenderer& renderer = *caster.node->renderer;
            // The batch is given m_TransformInfo below, so stale data is refreshed first. Clearing
            // the flags spares the other parts of this renderer the same work.
            if (renderer.m_TransformDirty || renderer.m_BoundsDirty)
            {
                renderer.UpdateTransformInfo();
                renderer.m_TransformDirty = renderer.m_BoundsDirty = false;
            }
            const UInt32 hash = renderer.m_CustomProperties != nullptr ? renderer.m_CustomProperties->GetHash() : 0u;
            const float fade = caster.lodFade;
            const auto sign = [](float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); };
            // An entry joins the current state when material key, property hash and fade sign
            // match and the fades are close, which mostly means the same sixteenth. Fades of 0.50
            // and 0.55 both fall in step 8 and share; 0.57 falls in step 9 and does not.
            const bool same =
                haveState && entry.key1 == currentKey1 && hash == currentHash && sign(fade) == sign(currentFade) &&
                ((fade < 0.0f && currentFade < 0.0f && std::fabs(fade - currentFade) <= 1e-6f) ||
                 std::floor(16.0f * fade) == std::floor(16.0f * currentFade));
            if (same)
            {
                // The state can be kept, but such a shader must not be merged with earlier draws,
                // so those are sent out first.
                if (part.shader != nullptr && ShaderDisablesBatching(*part.shader, fade))
                    batch.Flush();
            }
            else
            {
                // Queued draws still depend on the old state, so they must go out before the fade,
                // cull mode or pass changes.
                batch.Flush();
                SetupLODFade(device, context, fade);
                const int wanted = renderer.m_CastShadows == 2 ? (int)kCullOff : (int)kCullUnknown;
                if (wanted != cullMode)
                {
                    device.SetForceCullMode((CullMode)wanted);
                    cullMode = wanted;
                }
                channels = part.material->SetShadowCasterPassWithShader(part.shader, context, part.subShaderIndex);
                haveState = true;
                currentKey1 = entry.key1;
                currentHash = hash;
                currentFade = fade;
            }
            // Without channels the pass has no vertex inputs to bind, so the part is left out.
            if (channels != nullptr)
                batch.Add(renderer, renderer.m_TransformInfo, part.subMeshIndex, channels);
        }
        // The last batch has to be drawn while the shadow bias and cull mode are still in force.
        batch.Flush();
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld);
        device.SetGlobalDepthBias(0.0f, 0.0f);
        device.SetForceCullMode(kCullUnknown);
    }
    else
    {
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld);
    }
    if (heap)
        ORVEX_FREE(kMemTempAlloc, entries);
}

// On success the map comes from the temporary buffer pool and is left for the caller to release;
// the failure paths after allocation release it here. outMatrices needs room for
// kMaxShadowCascades entries. A point light leaves its first entry untouched.
RenderTexture* RenderShadowMaps(ShadowCameraData& data, const ActiveLight& active, const MinMaxAABB& receiverBounds,
                                Glintwork::ShaderPassContext& context, Matrix4x4f* outMatrices)
{
    if (IsEmptyBounds(receiverBounds) || active.light == nullptr || data.camera == nullptr)
        return nullptr;
    const Light& light = *active.light;
    const int type = light.GetType();
    const Camera& camera = *data.camera;

    // Cascades.
    if (type == kLightDirectional && !camera.GetOrthographic())
    {
        data.cascadeCount = gGraphicsCaps.forwardShadowsFlag ? GetQualityShadowCascades() : 1;
        CalculatePSSMDistances(camera.GetNear(), data.shadowDistance, data.cascadeCount, data.splitDistances,
                               data.splitPercentages);
    }
    else
    {
        data.cascadeCount = 1;
        data.splitDistances[0] = camera.GetNear();
        data.splitDistances[1] = data.shadowDistance;
        data.splitPercentages[0] = 0.0f;
        data.splitPercentages[1] = 1.0f;
    }
    // Unused splits continue 1% apart, so the distances keep rising and no later range is
    // reversed: 50 is followed by 50.5 and 51.005.
    for (int i = data.cascadeCount; i < kMaxShadowCascades; ++i)
    {
        data.splitDistances[i + 1] = data.splitDistances[i] * 1.01f;
        data.splitPercentages[i + 1] = data.splitPercentages[i] * 1.01f;
    }
    for (Vector4f& sphere : data.splitSphereCentersAndSquaredRadii)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -kInfinity);
    for (int i = data.cascadeCount; i < kMaxShadowCascades; ++i)
        std::memset(static_cast<void*>(&outMatrices[i]), 0, sizeof(Matrix4x4f));
    // Each step below resolution 3 halves the map: 3 gives shift 0 and 1 gives shift 2, a quarter
    // of the size. Values above 3 are clamped, as a negative shift is undefined.
    data.shadowResolutionShift = 3 - light.GetFinalShadowResolution();
    if (data.shadowResolutionShift < 0)
        data.shadowResolutionShift = 0;

    // Size and format.
    int width = 0, height = 0;
    CalculateShadowMapSize(type, active.screenRect.width, active.screenRect.height, data.viewWidth, data.viewHeight,
                           data.cascadeCount, data.shadowResolutionShift, width, height);
    const bool cube = type == kLightPoint;
    int format = gGraphicsCaps.hasNativeShadowMap ? kRTFormatShadowMap : kRTFormatDepth;
    if (cube)
    {
        if (!gGraphicsCaps.hasRenderToCubemap)
            return nullptr;
        // Cube maps do not use the depth formats chosen above. The first supported candidate wins,
        // so their order is a preference; -1 means none was found and the light gets no shadow.
        format = -1;
        for (int candidate : {14, 12, 15})
            if (gGraphicsCaps.supportsRenderTextureFormat[candidate])
            {
                format = candidate;
                break;
            }
        if (format < 0)
            return nullptr;
    }
    if (!FitShadowMapToMemory(width, height, format, cube))
        return nullptr;

    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormat16,
                                                                (RenderTextureFormat)format, cube ? (UInt32)kRTCubemap : 0u,
                                                                kRTReadWriteLinear, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    map->SetFilterMode(format == kRTFormatShadowMap &&
                               (gGraphicsCaps.forwardShadowsFlag || light.GetShadows() == kShadowSoft) &&
                               !gGraphicsCaps.quirkShadowMapRender
                           ? 1
                           : 0);
    // A buffer that could not be created still belongs to the pool and has to be handed back.
    if (!map->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(map);
        return nullptr;
    }

    // Casters.
    ShadowedLight* shadowed = active.shadowedLight;
    // Casters refer to their parts by index, because parts may move in memory as it grows. Their
    // node and bounds pointers lead into the culling data, which must stay in place until drawing
    // is done.
    std::vector<ShadowCasterData> casters;
    std::vector<ShadowCasterPartData> parts;
    casters.reserve(64);
    parts.reserve(64);
    MinMaxAABB inView;
    inView.m_Min = Vector3f(kInfinity, kInfinity, kInfinity);
    inView.m_Max = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    if (shadowed != nullptr && data.sceneCullParameters != nullptr)
    {
        // The culling job writes the visible lists, so it must finish before the callback and the
        // loops below read them.
        SyncFence(shadowed->cullJobFence);
        GlobalCallbacks::Get().afterCullingOutputReady.Invoke(
            static_cast<const IndexList*>(shadowed->cullingOutput.visible),
            static_cast<const RendererCullData*>(data.sceneCullParameters->renderers));
        const SceneCullingParameters& parameters = *data.sceneCullParameters;
        Shader* replacement = data.shaderReplace.replacementShader;
        for (int n = 0; n < kVisibleListCount; ++n)
        {
            const IndexList& list = shadowed->cullingOutput.visible[n];
            const RendererCullData& renderers = parameters.renderers[n];
            for (int i = 0; i < list.size; ++i)
            {
                const int index = list.indices[i];
                if (index < 0 || (UInt32)index >= renderers.rendererCount)
                    continue;
                const Orvex::SceneNode& node = renderers.nodes[index];
                const AABB& bounds = renderers.bounds[index];
                BaseRenderer* renderer = node.renderer;
                if (renderer == nullptr)
                    continue;
                // Casters outside the view still get drawn, since their shadows may fall into it,
                // but only those touching it shape the light frame of a directional map.
                const bool seen = type == kLightDirectional && IntersectAABBFrustumFull(bounds, data.shadowCullPlanes);
                const int first = (int)parts.size();
                for (int m = 0; m < renderer->GetMaterialCount(); ++m)
                {
                    Orvex::Material* material = renderer->GetMaterial(m);
                    if (material == nullptr)
                        continue;
                    Shader* shader = replacement != nullptr ? replacement : material->GetShader();
                    // The material's own shader is matched against the replacement, if there is
                    // one. A negative index means it has no counterpart there, and the part casts
                    // no shadow.
                    const int sub =
                        CalculateSubShaderIndexToUse(material->GetShader(), replacement, data.shaderReplace.replacementTagID);
                    if (sub < 0 || shader == nullptr)
                        continue;
                    int passIndex = 0;
                    if (shader->GetShadowCasterPassToUse(sub, passIndex) == nullptr)
                        continue;
                    ShadowCasterPartData part;
                    part.subMeshIndex = renderer->GetSubsetIndex(m);
                    part.subShaderIndex = sub;
                    part.shader = shader;
                    part.material = material;
                    parts.push_back(part);
                }
                // A renderer without a usable part is dropped, so each stored caster has a range
                // that is not empty.
                if ((int)parts.size() == first)
                    continue;
                ShadowCasterData caster;
                caster.node = &node;
                caster.worldAABB = &bounds;
                caster.partsStart = first;
                caster.partsEnd = (int)parts.size();
                // Bit 0 is the final value for a spot light; the directional and point paths
                // overwrite it.
                caster.visibleCascades = 1;
                caster.lodFade = 0.0f;
                // A caster without matching LOD data keeps fade 0. Both indices are checked
                // against their counts before the arrays are read.
                if (parameters.lodData != nullptr && node.lodDataIndex < parameters.lodDataCount)
                {
                    const LODCullArrays& arrays = parameters.lodData[node.lodDataIndex];
                    if (arrays.lodMasks != nullptr && (int)node.lodGroupIndex < arrays.count)
                        caster.lodFade = LODGroupManager::CalculateLODFade(node.lodGroupIndex, node.lodLevelMask,
                                                                           arrays.lodMasks, arrays.lodFades);
                }
                casters.push_back(caster);
                if (seen)
                    Encapsulate(inView, bounds);
            }
        }
    }
    if (casters.empty())
    {
        GetRenderBufferManager().ReleaseTempBuffer(map);
        return nullptr;
    }

    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // With no caster in view the box is still infinite and would spoil the light frame. The
    // receivers stand in for it; they were checked at the top and are not empty.
    if (IsEmptyBounds(inView))
        inView = receiverBounds;
    Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : light.GetWorldPosition();
    const bool backface = device.GetUserBackfaceMode();
    // Turned on for cube maps only. Like wireframe, the old mode is put back after drawing,
    // because both settings belong to the rest of the frame.
    device.SetUserBackfaceMode(cube);

    if (type == kLightDirectional)
        CullDirectionalAndRender(data, light, transform, inView, receiverBounds, *map, casters, parts, context,
                                 outMatrices);
    else if (type == kLightPoint)
        RenderPointFaces(data, light, position, *map, casters, parts, context);
    else
        RenderSpot(data, light, transform, position, *map, casters, parts, context, outMatrices);

    device.SetUserBackfaceMode(backface);
    device.SetWireframe(wireframe);
    return map;
}
