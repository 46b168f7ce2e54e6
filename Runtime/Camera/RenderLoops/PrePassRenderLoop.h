#pragma once

// The light pre-pass (deferred lighting) loop over the opaque list: a base pass writes normals and
// tags the stencil, the lighting stage accumulates every light into a light buffer, and a final
// pass draws every object again reading it. Objects without pre-pass passes come back in the
// forward list. The lighting stage is shared with the deferred shading loop.

#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"

struct ActiveLight;
struct ActiveLights;
struct DeviceStencilState;
struct LightingLayers;
namespace Glintwork
{
class ShaderPassContext;
}

// One 32-bit object index of the drawing order.
struct PrePassRenderData
{
    UInt32 objectIndex;
};
static_assert(sizeof(PrePassRenderData) == 4, "one index");

// Drawing order of the pre-pass and deferred lists (a before b at the first differing key).
struct RenderPrePassObjectSorter
{
    const RenderObjectData* objects;
    bool operator()(const PrePassRenderData& a, const PrePassRenderData& b) const;
};
struct RenderDeferredObjectSorter
{
    const RenderObjectData* objects;
    bool operator()(const PrePassRenderData& a, const PrePassRenderData& b) const;
};

// What the lighting stage of either path works on.
struct DeferredLightingInputs
{
    bool deferredShading;           // else the light pre-pass
    RenderTexture* cameraTarget;    // its depth surface is the scene depth
    TextureID depthTextureID;       // the scene depth as a texture
    RenderTexture* normals;         // pre-pass normals or G-buffer 2
    RenderTexture* gbuffer[4];      // deferred shading only
    RenderTexture* lightingTarget;  // deferred shading: G-buffer 3 or the camera target with HDR
    Vector4f lightFade;
    const LightingLayers* layers;
    MinMaxAABB receiverBounds;
    Matrix4x4f savedView;           // the stage's matrices, restored after each shadow map
    Matrix4x4f savedProjection;
};

// "orvex_Ambient": the render settings' equator colour (linear when rendering linear), as both
// paths' final passes read it.
void SetDeferredAmbient(bool linear);
// The stage's inputs zeroed, with the receiver bounds empty and the given target, layers and fade.
void InitDeferredLightingInputs(DeferredLightingInputs& inputs, bool deferredShading, RenderTexture* target,
                                const LightingLayers& layers, const Vector4f& lightFade);

// The lighting stage: every on-screen light but the main one, then the main one. The pre-pass
// light buffer is made by the first light drawn, else it is the 16 x 16 "Fake Light Buffer".
// Returns the main light's shadow map (the screen-space term of a directional light), or null.
RenderTexture* RenderDeferredLighting(RenderLoopContext& context, const ActiveLights& lights,
                                      DeferredLightingInputs& inputs, RenderTexture*& lightBuffer);

// The per-light routine of both paths (lightBuffer is the pre-pass buffer, or unused).
RenderTexture* RenderLight(RenderLoopContext& context, const DeferredLightingInputs& inputs,
                           const DeviceStencilState* noStencil, RenderTexture*& lightBuffer,
                           const ActiveLight& light, bool isMainLight, Glintwork::ShaderPassContext& passContext);

// The fade vector of the shadow distance, written to "orvex_ShadowFadeCenterAndType"; shared by
// both paths.
Vector4f SetupDeferredShadowFade(const RenderLoopContext& context);

void DoPrePassRenderLoop(RenderLoopContext& context, RenderObjectDataContainer& objects,
                         RenderObjectDataContainer& leftovers, RenderTexture*& depthRT, RenderTexture*& depthNormalsRT,
                         RenderTexture*& shadowRT, ActiveLights& lights, bool linear, bool& depthResolved);
