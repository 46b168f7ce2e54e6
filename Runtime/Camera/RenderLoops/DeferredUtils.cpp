/*
 * Helpers shared by two deferred render loops. The layers that lights exclude become a
 * LightingLayers table, from which one function derives the stencil value an object is drawn with
 * and another the matching bits for a light. Light volumes are built in code, kept by instance ID
 * and drawn by RenderLightGeom, which uses a screen quad for lights without a volume. Other
 * functions fill textures with scene depth or depth-normals and register them with the render
 * loop. The cached IDs are file-wide state, and InitLightMeshes has to run before GetLightMesh can
 * find a mesh.
 */
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const int kHideAndDontSave = 61;
const char* const kLightMeshNames[kLightMeshCount] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
// Instance IDs instead of pointers, so that a destroyed mesh shows up as a failed lookup and not
// as a dangling pointer. 0 means not made yet.
int s_LightMeshIDs[kLightMeshCount] = {0, 0, 0};
int s_CombineMaterialID = 0;
int s_LightMaterialIDs[2] = {0, 0}; // deferred shading, light pre-pass

template <class T> T* ResolveID(int instanceID)
{
    // ID 0 stands for "none" in the caches above. Past it, the dynamic_cast turns an object of
    // another type into null, so callers have a single failure value to test.
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<T*>(Object::IDToPointer(instanceID));
}

// One of our own hidden objects kept by instance ID: checked by name too, since a registry rebuilt
// since may have given the ID to another object.
template <class T> T* ResolveOwn(int instanceID, const char* name)
{
    T* object = ResolveID<T>(instanceID);
    // The flags must match exactly and the name byte for byte. An object whose flags or name were
    // changed counts as gone, and the caller makes or fetches another.
    if (object == nullptr || object->GetHideFlags() != kHideAndDontSave || std::strcmp(object->GetName(), name) != 0)
        return nullptr;
    return object;
}

// Gives a new object the name ResolveOwn will look for later. Null passes straight through, so the
// call can wrap a creation that may fail.
template <class T> T* NameOwn(T* object, const char* name)
{
    if (object != nullptr)
        object->SetName(name);
    return object;
}

// Interned on every use: the name registry does not outlive the shader system.
Glintwork::FastPropertyName DeferredPropertyName(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

// sRGB to linear for one channel: a straight segment near black, which also takes negative input
// and so keeps it away from pow, then the offset power curve. From 1 upwards a plain 2.4 power
// takes over; both curves give 1 at 1, so there is no step. 0.5 becomes about 0.214 and 2.0 about
// 5.28.
float DeferredGammaToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    return std::pow(v, 2.4f);
}

// The icosahedron on the unit sphere, optionally subdivided once onto it.
void BuildSphere(bool subdivide, std::vector<Vector3f>& positions, std::vector<UInt16>& indices)
{
    // The golden ratio. The twelve corners are the cyclic permutations of (±1, ±t, 0), which are
    // equally far from the origin, so normalizing them keeps the shape regular.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const float base[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    const UInt16 faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    positions.clear();
    indices.clear();
    for (const float* p : base)
        positions.push_back(Normalize(Vector3f(p[0], p[1], p[2])));
    for (const UInt16* f : faces)
    {
        if (!subdivide)
        {
            indices.insert(indices.end(), {f[0], f[1], f[2]});
            continue;
        }
        // mid[e] is the midpoint of the edge from corner e to corner e + 1, pushed out to the unit
        // sphere. mid[2] therefore lies next to f[0], which the four triangles below rely on to
        // keep the winding of the face they replace.
        UInt16 mid[3];
        for (int e = 0; e < 3; ++e)
        {
            const Vector3f m = Normalize(positions[f[e]] + positions[f[(e + 1) % 3]]);
            UInt16 found = (UInt16)positions.size();
            // An edge belongs to two faces, so its midpoint is met twice; the second time the
            // stored vertex is reused. The search starts at 12 because the first twelve entries
            // are the original corners. The result is 12 + 30 = 42 vertices and 80 triangles
            // instead of 20.
            for (size_t i = 12; i < positions.size(); ++i)
                if (SqrMagnitude(positions[i] - m) < 1e-8f)
                    found = (UInt16)i;
            if (found == positions.size())
                positions.push_back(m);
            mid[e] = found;
        }
        indices.insert(indices.end(), {f[0], mid[0], mid[2], mid[0], f[1], mid[1], mid[2], mid[1], f[2],
                                       mid[0], mid[1], mid[2]});
    }
    // Pushed out until every face plane lies at least 1 from the centre: the volume encloses the
    // unit sphere.
    float nearest = 1.0f;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector3f& a = positions[indices[i]];
        const Vector3f n = Normalize(Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a));
        // The distance of the face plane from the origin. The absolute value makes it independent
        // of the winding.
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    // For the plain icosahedron the nearest plane is at about 0.795, so the scale is about 1.26.
    // The extra 0.1 percent keeps rounding from leaving a face slightly inside the unit sphere.
    const float scale = 1.0f / nearest * 1.001f;
    for (Vector3f& p : positions)
        p *= scale;
}
} // namespace

// Hands out stencil bits from 3 downwards in rising layer order. With layers 0, 10 and 11 in the
// mask, layer 0 gets bit 3, layer 10 bit 2, layer 11 bit 1, and layerCount is 3.
LightingLayers::LightingLayers(UInt32 mask)
    : layerMask(mask)
    , layerCount(0)
{
    for (int& bit : layerToBit)
        bit = -1;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        // A fifth layer and those after it keep -1 and have no stencil bit, yet are still counted,
        // so a caller can tell from layerCount > 4 that the stencil does not cover them all.
        if (layerCount < 4)
            layerToBit[layer] = 3 - layerCount;
        ++layerCount;
    }
}

// Intersects the culling masks and inverts the result. With masks 0xFFFFFFFF and 0xFFFFFEFF the
// intersection is 0xFFFFFEFF and the result 0x100, which is layer 8. Without lights the
// intersection stays full and the result is 0.
UInt32 CalculateLightingLayers()
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    UInt32 lit = 0xFFFFFFFFu;
    for (Light* light = manager->GetFirstLight(); light != nullptr; light = manager->GetNextLight(light))
    {
        const UInt32 mask = light->GetCullingMask();
        lit &= mask == 0 ? 0xFFFFFFFFu : mask;
    }
    return ~lit;
}

// With layer 8 on stencil bit 3, a light whose mask is 0xFFFFFEFF gets 0x08. Layers without a bit
// are left out, since shifting by -1 would be undefined.
UInt32 LightMask(const Light& light, const LightingLayers& layers)
{
    const UInt32 mask = light.GetCullingMask();
    if (mask == 0xFFFFFFFFu)
        return 0;
    UInt32 bits = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((mask & (1u << layer)) == 0 && layers.layerToBit[layer] != -1)
            bits |= 1u << layers.layerToBit[layer];
    return bits;
}

UInt32 DeferredObjectStencil(bool realtimeOnly, bool withinShadowDistance, int layer, const LightingLayers& layers)
{
    // Starting from the drawn bit keeps the value of an object apart from the 0 of the background.
    // A realtime-only object within the shadow distance on the layer of bit 3 gets 0x80 | 0x40 |
    // 0x08 = 0xC8.
    UInt32 value = kStencilDrawn;
    if (realtimeOnly)
        value |= kStencilRealtimeOnly;
    if (!withinShadowDistance)
        value |= kStencilBeyondShadows;
    if (layer >= 0 && layer < 32 && layers.layerToBit[layer] != -1)
        value |= 1u << layers.layerToBit[layer];
    return value;
}

// The centre decides first; only when it lies beyond the distance is the near side of the box
// tested. At depth 55 with a distance of 50, a box reaching 10 along the view axis starts at 45
// and counts as within; one reaching 4 starts at 51 and does not.
bool WithinShadowDistance(float depth, const Vector3f& extent, const Vector4f& viewAxis, float shadowDistance)
{
    if (depth <= shadowDistance)
        return true;
    // Projects the half-size of the axis-aligned box onto the view axis; the absolute values pick
    // the corner that reaches furthest. viewAxis.w plays no part.
    const float projected =
        std::fabs(viewAxis.x) * extent.x + std::fabs(viewAxis.y) * extent.y + std::fabs(viewAxis.z) * extent.z;
    return !(shadowDistance < depth - projected);
}

// Two opposite corners are enough, because both boxes are axis-aligned.
void GrowReceiverBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetCenter() - box.GetExtent());
    bounds.Encapsulate(box.GetCenter() + box.GetExtent());
}

const DeviceStencilState* GetDeferredBaseStencilState(GfxDevice& device)
{
    GfxStencilState state;
    // Leaves the fields not set below at 0, which for a stencil operation is kDeferredStencilKeep.
    std::memset(&state, 0, sizeof(state));
    state.stencilEnable = true;
    state.readMask = 0xFF;
    // Bit 0x10 stays out of the write mask, so drawing objects cannot disturb the tag used by
    // light volumes.
    state.writeMask = kStencilBaseWriteMask;
    state.stencilFuncFront = state.stencilFuncBack = kDeferredCompareAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = kDeferredStencilReplace;
    return device.CreateStencilState(state);
}

Vector4f GammaToLinearColor(const Vector4f& color)
{
    return Vector4f(DeferredGammaToLinear(color.x), DeferredGammaToLinear(color.y), DeferredGammaToLinear(color.z),
                    color.w);
}

Mesh* MakeLightMesh(LightMeshKind kind)
{
    std::vector<Vector3f> positions;
    std::vector<UInt16> indices;
    if (kind == kLightMeshPyramid)
    {
        // Apex at the origin, axis +z, base at z = 1 over -1..1: scaled by (range / cot, range /
        // cot, range) it encloses the spot cone.
        positions = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1),
                     Vector3f(-1, 1, 1)};
        // Four sides around the apex, then two triangles that close the base, so the pyramid is a
        // closed volume like the spheres.
        indices = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    }
    else
        BuildSphere(kind == kLightMeshIcosphere, positions, indices);
    Object* object = Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
    // Null when nothing was produced or the object is not a Mesh; InitLightMeshes then stores ID
    // 0.
    Mesh* mesh = dynamic_cast<Mesh*>(object);
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(kLightMeshNames[kind]);
    mesh->SetHideFlags(kHideAndDontSave);
    std::vector<Vector3f> normals(positions.size());
    // The pyramid's apex lies at the origin and has no direction to normalize, so it gets a fixed
    // normal that points away from the base.
    for (size_t i = 0; i < positions.size(); ++i)
        normals[i] = SqrMagnitude(positions[i]) > 0.0f ? Normalize(positions[i]) : Vector3f(0, 0, -1);
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    mesh->AwakeFromLoad(kAwakeFromLoadDefault);
    return mesh;
}

// Cheap to call repeatedly: a mesh that still resolves is kept. After a failed build the ID is 0,
// so the next call tries again.
void InitLightMeshes()
{
    for (int kind = 0; kind < kLightMeshCount; ++kind)
    {
        if (ResolveOwn<Mesh>(s_LightMeshIDs[kind], kLightMeshNames[kind]) != nullptr)
            continue;
        Mesh* mesh = MakeLightMesh((LightMeshKind)kind);
        s_LightMeshIDs[kind] = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
}

// A lookup that builds nothing. A mesh destroyed since the last InitLightMeshes gives null here
// until that function runs again.
Mesh* GetLightMesh(LightMeshKind kind)
{
    return ResolveOwn<Mesh>(s_LightMeshIDs[kind], kLightMeshNames[kind]);
}

LightMeshKind LightMeshFor(int lightType, float screenHeight)
{
    if (lightType == kLightSpot)
        return kLightMeshPyramid;
    // The finer sphere fits more closely, which pays off for large lights. A height of exactly
    // 0.25 still takes the icosahedron.
    return screenHeight > 0.25f ? kLightMeshIcosphere : kLightMeshIcosahedron;
}

// Point lights use lightPosition and spots use lightMatrix; the quad needs neither, just the
// light's screen rectangle. The pass has to be set beforehand, and null channels mean that this
// failed, so nothing is drawn.
void RenderLightGeom(const RenderLoopContext& context, const ActiveLight& active, const Vector3f& lightPosition,
                     const Matrix4x4f& lightMatrix, bool drawAsQuad, const ChannelAssigns* channels)
{
    if (channels == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const Light& light = *active.light;
    const int type = light.GetType();
    if (drawAsQuad || (type != kLightSpot && type != kLightPoint))
    {
        // The quad is drawn under a full-screen orthographic projection. Both matrices are saved
        // here and put back before returning, because the lights that follow may draw meshes with
        // the camera's own.
        const Matrix4x4f savedView = device.GetViewMatrix();
        const Matrix4x4f savedProjection = device.GetProjectionMatrix();
        const Camera& camera = *context.camera;
        // Just behind the near plane, so that rounding does not put the corner points in front of
        // it.
        const float z = camera.GetNear() * 1.001f;
        const Rectf& r = active.screenRect;
        const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        // The camera-space corner points travel as vertex normals. They share one plane, so
        // interpolating them gives each pixel a point on its own view ray. As usual in immediate
        // mode, a normal has to precede the vertex it belongs to.
        const Vector3f c00 = camera.ViewportToCameraPoint(Vector3f(x0, y0, z));
        const Vector3f c01 = camera.ViewportToCameraPoint(Vector3f(x0, y1, z));
        const Vector3f c11 = camera.ViewportToCameraPoint(Vector3f(x1, y1, z));
        const Vector3f c10 = camera.ViewportToCameraPoint(Vector3f(x1, y0, z));
        LoadFullScreenOrthoMatrix(0.0f, camera.GetFar(), true, device);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateNormal(c00.x, c00.y, c00.z);
        device.ImmediateVertex(x0, y0, 0.0f);
        device.ImmediateNormal(c01.x, c01.y, c01.z);
        device.ImmediateVertex(x0, y1, 0.0f);
        device.ImmediateNormal(c11.x, c11.y, c11.z);
        device.ImmediateVertex(x1, y1, 0.0f);
        device.ImmediateNormal(c10.x, c10.y, c10.z);
        device.ImmediateVertex(x1, y0, 0.0f);
        device.ImmediateEnd();
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        return;
    }
    const float range = light.GetRange();
    Matrix4x4f matrix;
    LightMeshKind kind;
    if (type == kLightPoint)
    {
        matrix.SetTranslate(lightPosition);
        // Writes a uniform scale into the translation matrix. A sphere needs no rotation, so the
        // unit volume simply grows to the light's range.
        matrix.Get(0, 0) = matrix.Get(1, 1) = matrix.Get(2, 2) = range;
        kind = LightMeshFor(type, active.screenRect.height);
    }
    else
    {
        // Dividing by the cotangent multiplies by the tangent of the half angle. At range 10 and a
        // 45 degree half angle c is 1 and the base spans -10..10; at 30 degrees c is about 1.73
        // and the base spans about -5.8..5.8.
        const float c = light.GetCotanHalfSpotAngle();
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range / c, range / c, range));
        // The scale applies first, in the light's own space; lightMatrix then places and turns the
        // pyramid.
        matrix = lightMatrix * scale;
        kind = kLightMeshPyramid;
    }
    Mesh* mesh = GetLightMesh(kind);
    if (mesh == nullptr)
        return; // no volume: the light is skipped
    DrawUtil::DrawMesh(*channels, *mesh, matrix, -1);
}

void AssignCookieToMaterial(const Light& light, Orvex::Material& material)
{
    const Glintwork::FastPropertyName name = DeferredPropertyName("_LightTexture0");
    if (Texture* cookie = light.GetCookie())
    {
        material.SetTexture(name, cookie);
        return;
    }
    // A light of another type without a cookie leaves the material's texture as it was.
    if (light.GetType() != kLightSpot)
        return;
    // Remembers the default cookie between calls. When the ID no longer resolves to an object with
    // the expected name and hide flags, the render settings are asked again; without settings or
    // cookie the property is left alone.
    static int s_DefaultCookieID = 0;
    Texture* cookie = ResolveOwn<Texture>(s_DefaultCookieID, "Soft.psd");
    if (cookie == nullptr)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            if (Texture2D* soft = settings->GetDefaultSpotCookie())
            {
                s_DefaultCookieID = soft->GetInstanceID();
                cookie = soft;
            }
    if (cookie != nullptr)
        material.SetTexture(name, cookie);
}

void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat depthFormat,
                                     RenderTexture*& depthTexture, TextureID& depthTextureID, bool& resolved)
{
    // The three reference parameters are written on success alone. On another renderer, or when
    // the pool gives no texture, they keep the caller's values, so the caller must have
    // initialized them.
    if (device.GetRenderer() != kGfxRendererOpenGL)
        return;
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(-1, -1, depthFormat, kRTFormatDepth, 4, kRTReadWriteLinear, 1);
    if (texture == nullptr)
        return;
    texture->SetName("Deferred Depth");
    texture->SetFilterMode(0);
    texture->Create();
    AddRenderLoopTempBuffer(&loop, (BuiltinRenderTextureType)kDeferredSlotDepthCopy, texture);
    device.ResolveDepthIntoTexture(texture->GetColorSurfaceHandle(), texture->GetDepthSurfaceHandle());
    depthTexture = texture;
    depthTextureID = texture->GetTextureID();
    resolved = true;
}

// Replays the pre-pass base passes in the given order. The texture is still the active render
// target on return, so the caller has to bind its own again; a null return happens before the
// target or the view matrix changes.
RenderTexture* RenderBasePassDepth(const RenderLoopContext& context, RenderObjectDataContainer& objects,
                                   const PrePassRenderData* order, size_t orderCount,
                                   Glintwork::ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatDepth, 0, kRTReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred BasePassDepth");
    texture->SetFilterMode(0);
    texture->Create();
    RenderTexture::SetActive(texture, 0, kCubeFaceUnknown);
    AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kDeferredSlotBaseDepth, texture);
    device.Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    for (size_t i = 0; i < orderCount; ++i)
    {
        RenderObjectData& record = objects[order[i].objectIndex];
        Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
        const int subShader = shader != nullptr ? shader->GetRenderPathSubShader(Glintwork::kRenderPathPrePass) : -1;
        if (subShader == -1)
            continue;
        const VisibleNode& node = *record.visibleNode;
        SetupLODFade(device, passContext, node.lodFade);
        const Glintwork::SubShader& sub = shader->GetSubShader(subShader);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            // A pre-pass sub-shader may hold passes for other light modes too; drawing those would
            // do more than lay down the base passes.
            if (sub.GetPass(p)->m_State.m_LightMode != Glintwork::kPassPrePassBase)
                continue;
            const ChannelAssigns* channels = record.material->SetPassWithShader(p, record.shader, passContext, subShader);
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            node.renderer->Render(record.subsetIndex, *channels);
        }
    }
    return texture;
}

void RenderForwardObjectsIntoDepth(const RenderLoopContext& context, RenderTexture* target,
                                   RenderObjectDataContainer* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, bool allObjects)
{
    if (objects == nullptr || objects->empty() || Glintwork::g_SharedPassContext == nullptr)
        return;
    // Filled with copies when a subset is wanted. list may point to this local container, so it
    // must not outlive the function.
    RenderObjectDataContainer receivers(kMemTempAlloc);
    RenderObjectDataContainer* list = objects;
    if (!allObjects)
    {
        for (const RenderObjectData& record : *objects)
        {
            Glintwork::IntShader* shader = record.shader != nullptr ? record.shader->GetGlintworkShader() : nullptr;
            if (record.visibleNode->renderer->m_ReceiveShadows && shader != nullptr &&
                shader->GetRenderPathSubShader(Glintwork::kRenderPathForward) != -1)
                receivers.push_back(record);
        }
        if (receivers.empty())
            return;
        list = &receivers;
    }
    // The target is bound after the early returns: with nothing to draw, the caller's render
    // target stays as it was.
    RenderTexture::SetActive(1, &color, depth, target, 0, kCubeFaceUnknown, 0);
    GfxDevice& device = GetGfxDevice();
    // The device offers no depth-pass bias of its own.
    ShaderReplaceData replace;
    replace.replacementShader = nullptr;
    replace.replacementTagID = -1;
    RenderSceneDepthPass(*list, replace, false, *Glintwork::g_SharedPassContext);
    // Leaves no depth bias behind for whatever is drawn next.
    device.SetGlobalDepthBias(0.0f, 0.0f);
}

RenderTexture* CombineDepthNormalsTexture(const RenderLoopContext& context, RenderObjectDataContainer& objects)
{
    Orvex::Material* material = ResolveOwn<Orvex::Material>(s_CombineMaterialID, "Combine Depth Normals");
    // The material is made on first use and found by its ID afterwards. If it has been destroyed,
    // the lookup fails and it is made again.
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        // Our own built-in, made from its text when the mapper does not name one.
        material = NameOwn(shader != nullptr
                               ? Orvex::Material::CreateMaterial(*shader, kHideAndDontSave)
                               : Orvex::Material::CreateMaterial(kCombineDepthNormalsShaderText, kHideAndDontSave),
                           "Combine Depth Normals");
        if (material == nullptr)
            return nullptr;
        s_CombineMaterialID = material->GetInstanceID();
    }
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormals");
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    GfxDevice& device = GetGfxDevice();
    device.Clear(1, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    // A full-screen pass 0 of the combine material.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true, device);
    Glintwork::ShaderPassContext& passContext = *Glintwork::g_SharedPassContext;
    // If the pass cannot be set, the quad is skipped and the texture is still registered and
    // returned, holding the clear colour. The shared pass context must exist when this runs.
    if (const ChannelAssigns* channels = SetMaterialPass(*material, 0, passContext))
        GraphicsHelper::DrawQuad(device, channels, false, 1.0f, 1.0f);
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    AddRenderLoopTempBuffer(context.renderLoop, (BuiltinRenderTextureType)kDeferredSlotDepthNormals, texture);
    texture->SetGlobalProperty(DeferredPropertyName("_CameraDepthNormalsTexture"));
    return texture;
}

void HandBackToForward(const RenderLoopContext& context, RenderObjectDataContainer& objects,
                       RenderObjectDataContainer& leftovers)
{
    // The forward loop of the leftovers does not clear: the path would have.
    context.camera->ClearNoSkybox(false);
    // Copies the list and replaces whatever leftovers held, including objects the caller had
    // already put there.
    leftovers = objects;
}

const ChannelAssigns* SetMaterialPass(Orvex::Material& material, int pass, Glintwork::ShaderPassContext& context)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        return nullptr;
    return material.SetPassWithShader(pass, shader, context, shader->GetActiveSubShaderIndex());
}

Orvex::Material* GetDeferredLightMaterial(bool legacy)
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    GraphicsSettings* settings = dynamic_cast<GraphicsSettings*>(manager);
    if (settings == nullptr)
        return nullptr;
    // A reference to the slot of this path, so the assignment further down updates the cache
    // itself.
    int& id = s_LightMaterialIDs[legacy ? 1 : 0];
    const char* name = legacy ? "PrePass Lights" : "Deferred Lights";
    // A null result here is expected on the first call. CreateMaterialIfNeeded receives the
    // address of the pointer and can fill it in.
    Orvex::Material* material = ResolveOwn<Orvex::Material>(id, name);
    (legacy ? settings->m_LegacyDeferred : settings->m_Deferred).CreateMaterialIfNeeded(&material, 2);
    // Naming the material is what lets ResolveOwn recognize it next time. Without a material the
    // slot goes back to 0.
    id = NameOwn(material, name) != nullptr ? material->GetInstanceID() : 0;
    // A setting that names no usable shader leaves an earlier material alone: none is used then.
    Shader* configured = (legacy ? settings->m_LegacyDeferred : settings->m_Deferred).m_Shader;
    if (material != nullptr && material->GetShader() != configured)
        return nullptr;
    return material;
}

void SetBuiltinVectorByName(const char* name, int& cachedIndex, const Vector4f& value)
{
    // cachedIndex has three states: -2 for not looked up yet, -1 for a name that is no vector
    // built-in, otherwise the index. Callers start it at -2 and keep one variable per name,
    // because later calls no longer look at the name.
    if (cachedIndex == -2)
    {
        int index = -1;
        cachedIndex = IsVectorBuiltinParam(name, &index) ? index : -1;
    }
    if (cachedIndex >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam((BuiltinShaderVectorParam)cachedIndex, value);
}

