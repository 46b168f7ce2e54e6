#pragma once

// What the two deferred paths share: the lighting-layer table and the 8-bit stencil scheme that
// lets a light skip objects on layers it does not light, the light-volume meshes and the drawing
// of a light's geometry, cookies, the scene depth as a texture, the forward leftovers drawn into
// the scene depth, and the depth-normals texture built from the deferred buffers. Main thread,
// inside one camera's render loop.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Math/Vector4.h"

#include <string>

class GfxDevice;
class Light;
class Mesh;
struct ActiveLight;
struct ChannelAssigns;
struct DeviceStencilState;
namespace Glintwork
{
class ShaderPassContext;
}

// The layers some enabled light excludes and the stencil bit given to each of the first four.
struct LightingLayers
{
    explicit LightingLayers(UInt32 mask);
    UInt32 layerMask;
    int layerToBit[32]; // 3, 2, 1, 0 for the first four layers of the mask, else -1
    int layerCount;     // layers of the mask; may exceed 4
};

// Stencil bits written by the base and G-buffer passes; background pixels stay 0.
enum
{
    kStencilLayerBits = 0x0F,       // one bit per excluded layer
    kStencilVolumeTag = 0x10,       // light-volume tagging only
    kStencilBeyondShadows = 0x20,   // outside the shadow distance
    kStencilRealtimeOnly = 0x40,    // no static lightmap and no light probes
    kStencilDrawn = 0x80,           // an object was drawn here
    kStencilBaseWriteMask = 0xEF,
};

// The render loop's texture slots the deferred paths fill.
enum
{
    kDeferredSlotDepthNormals = 4,
    kDeferredSlotShadowMap = 5,
    kDeferredSlotDepthCopy = 6,
    kDeferredSlotBaseDepth = 7,
    kDeferredSlotNormalsSpec = 8,
    kDeferredSlotLightBuffer = 9,
    kDeferredSlotGBuffer0 = 11, // to 14
};

// Device enumerations the deferred paths use.
enum
{
    kDeferredCompareEqual = 3,
    kDeferredCompareLessEqual = 4,
    kDeferredCompareGreater = 5,
    kDeferredCompareNotEqual = 6,
    kDeferredCompareAlways = 8,
    kDeferredStencilKeep = 0,
    kDeferredStencilZero = 1,
    kDeferredStencilReplace = 2,
    kDeferredStencilInvert = 5,
};

// The three light-volume meshes.
enum LightMeshKind
{
    kLightMeshIcosahedron = 0,
    kLightMeshIcosphere = 1,
    kLightMeshPyramid = 2,
    kLightMeshCount = 3,
};

// The layers (bit = layer) that at least one enabled light excludes; 0 without lights. A light's
// culling mask of 0 counts as all layers.
UInt32 CalculateLightingLayers();
// The stencil layer bits of the layers this light excludes.
UInt32 LightMask(const Light& light, const LightingLayers& layers);
// The stencil value of an object drawn by the base or G-buffer pass.
UInt32 DeferredObjectStencil(bool realtimeOnly, bool withinShadowDistance, int layer, const LightingLayers& layers);
// Whether an object at view depth `depth` with world-bounds extent counts as within the shadow
// distance; viewAxis is the third row of the world-to-camera matrix.
bool WithinShadowDistance(float depth, const Vector3f& extent, const Vector4f& viewAxis, float shadowDistance);
// The receiver bounds grown by a renderer's world bounds.
class AABB;
class MinMaxAABB;
void GrowReceiverBounds(MinMaxAABB& bounds, const AABB& box);
// The base-pass stencil state: always pass, replace, write mask 0xEF, both faces.
const DeviceStencilState* GetDeferredBaseStencilState(GfxDevice& device);
// r, g and b through the sRGB curve; alpha unchanged.
Vector4f GammaToLinearColor(const Vector4f& color);

// A volume of our own, built by code, that encloses the unit sphere (the icosahedron and the
// icosphere) or the unit spot cone (the pyramid: apex at the origin, base at z = 1 over -1..1).
Mesh* MakeLightMesh(LightMeshKind kind);
// The meshes by name ("icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"), made again when gone.
void InitLightMeshes();
// Null when the mesh cannot be made.
Mesh* GetLightMesh(LightMeshKind kind);
// Which mesh a light's volume uses: pyramid for spots, icosphere for point lights over a quarter
// of the screen height, else icosahedron.
LightMeshKind LightMeshFor(int lightType, float screenHeight);
// A screen quad over the light's rectangle or the light's volume mesh, with the current pass; a
// light whose mesh is missing is skipped.
void RenderLightGeom(const RenderLoopContext& context, const ActiveLight& light, const Vector3f& lightPosition,
                     const Matrix4x4f& lightMatrix, bool drawAsQuad, const ChannelAssigns* channels);
// The light's cookie as "_LightTexture0"; spots without one get the default spot cookie.
void AssignCookieToMaterial(const Light& light, Orvex::Material& material);

// Copies the bound scene depth into "Deferred Depth" (loop slot 6).
void ResolveDepthIntoTextureIfNeeded(GfxDevice& device, RenderLoop& loop, DepthBufferFormat depthFormat,
                                     RenderTexture*& depthTexture, TextureID& depthTextureID, bool& resolved);
// The light pre-pass's own depth pass, for devices that cannot read the base pass's depth: every
// object of the order with a pre-pass sub-shader draws its base passes into "Deferred BasePassDepth"
// (loop slot 7), which it returns; null when the pool has none.
struct PrePassRenderData;
RenderTexture* RenderBasePassDepth(const RenderLoopContext& context, RenderObjectDataContainer& objects,
                                   const PrePassRenderData* order, size_t orderCount,
                                   Glintwork::ShaderPassContext& passContext);
// The forward leftovers into the scene depth: those that receive shadows and have a forward
// sub-shader, or all of them.
void RenderForwardObjectsIntoDepth(const RenderLoopContext& context, RenderTexture* target,
                                   RenderObjectDataContainer* objects, RenderSurfaceHandle color,
                                   RenderSurfaceHandle depth, bool allObjects);
// "Camera DepthNormals" from the deferred buffers (loop slot 4); null without the combine shader.
RenderTexture* CombineDepthNormalsTexture(const RenderLoopContext& context, RenderObjectDataContainer& objects);

// A deferred loop that cannot draw this frame: the camera's target cleared as the forward loop
// would have, and every object handed back for the forward loop.
void HandBackToForward(const RenderLoopContext& context, RenderObjectDataContainer& objects,
                       RenderObjectDataContainer& leftovers);

// A pass of the material's own shader in its active sub-shader.
const ChannelAssigns* SetMaterialPass(Orvex::Material& material, int pass, Glintwork::ShaderPassContext& context);

// The light material of a deferred path from the graphics settings (at least two passes); null
// when the setting names no usable shader. Kept by instance ID: made again when gone.
Orvex::Material* GetDeferredLightMaterial(bool legacy);
// A vector built-in value by name; nothing when the name is not a built-in.
void SetBuiltinVectorByName(const char* name, int& cachedIndex, const Vector4f& value);

// The texts of our built-in deferred shaders: the lights of deferred shading
// ("Hidden/Internal-DeferredLights"), of the light pre-pass ("Hidden/Internal-PrePassLights") and
// the depth-normals combine ("Hidden/Internal-CombineDepthNormals").
std::string DeferredLightsShaderText(bool prePass);
extern const char kCombineDepthNormalsShaderText[];
