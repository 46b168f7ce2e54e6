#pragma once

// The moments of a camera's render at which attached command buffers run, and the per-camera
// list of them. The least form: no command buffer can be attached yet, so running an event and
// releasing its textures do nothing.

enum RenderEventType
{
    kRenderEventBeforeDepthTexture = 0,
    kRenderEventAfterDepthTexture = 1,
    kRenderEventBeforeDepthNormalsTexture = 2,
    kRenderEventAfterDepthNormalsTexture = 3,
    kRenderEventBeforeForwardOpaque = 10,
    kRenderEventAfterForwardOpaque = 11,
    kRenderEventBeforeImageEffectsOpaque = 12,
    kRenderEventAfterImageEffectsOpaque = 13,
    kRenderEventBeforeSkybox = 14,
    kRenderEventAfterSkybox = 15,
    kRenderEventBeforeForwardAlpha = 16,
    kRenderEventAfterForwardAlpha = 17,
    kRenderEventBeforeImageEffects = 18,
    kRenderEventAfterImageEffects = 19,
    kRenderEventAfterEverything = 20,
    kRenderEventCount = 21,
};

// The textures a command buffer or a render loop can name: 1 the active render texture, 2 the
// camera's target; the others are the render loop's own temporary textures of that kind.
enum BuiltinRenderTextureType
{
    kBuiltinRTNone = 0,
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTDepth = 3,
    kBuiltinRTDepthNormals = 4,
    kBuiltinRTShadowMap = 5,
    kBuiltinRTGBuffer0 = 6,
    kBuiltinRTGBuffer1 = 7,
    kBuiltinRTGBuffer2 = 8,
    kBuiltinRTGBuffer3 = 9,
    kBuiltinRTReflections = 10,
    kBuiltinRTGBuffer4 = 11,
    kBuiltinRTGBuffer5 = 12,
    kBuiltinRTGBuffer6 = 13,
    kBuiltinRTGBuffer7 = 14,
    kBuiltinRenderTextureTypeCount = 15,
};

class Camera;

class RenderEventsContext
{
  public:
    void ExecuteCommandBuffers(RenderEventType type, const Camera& camera) const {}
    void ReleaseTempRTs() {}
};
