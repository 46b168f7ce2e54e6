#pragma once

// The moments of a camera's render at which attached command buffers run, and the per-camera
// table of them: one list per event, in attachment order, each entry owning one reference of its
// buffer. The camera drive and the render loops fire the events. Main thread only.

#include <vector>

enum RenderEventType
{
    kRenderEventBeforeDepthTexture = 0,
    kRenderEventAfterDepthTexture = 1,
    kRenderEventBeforeDepthNormalsTexture = 2,
    kRenderEventAfterDepthNormalsTexture = 3,
    kRenderEventBeforeGBuffer = 4,
    kRenderEventAfterGBuffer = 5,
    kRenderEventBeforeLighting = 6,
    kRenderEventAfterLighting = 7,
    kRenderEventBeforeFinalPass = 8,
    kRenderEventAfterFinalPass = 9,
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

class RenderingCommandBuffer;
namespace Glintwork
{
class ShaderPassContext;
}

class RenderEventsContext
{
  public:
    typedef std::vector<RenderingCommandBuffer*> CommandBufferList;

    RenderEventsContext() = default;
    ~RenderEventsContext();
    RenderEventsContext(const RenderEventsContext&) = delete;
    RenderEventsContext& operator=(const RenderEventsContext&) = delete;

    // Every operation takes an event in 0..20; a null buffer is ignored.
    void AddCommandBuffer(RenderEventType type, RenderingCommandBuffer* buffer);
    // Drops every occurrence, one reference each.
    void RemoveCommandBuffer(RenderEventType type, RenderingCommandBuffer* buffer);
    void RemoveCommandBuffers(RenderEventType type);
    void RemoveAllCommandBuffers();
    const CommandBufferList& GetCommandBuffers(RenderEventType type) const { return m_Buffers[type]; }
    int GetCommandBufferCount() const;
    // Replays the event's buffers, first attached first.
    void ExecuteCommandBuffers(RenderEventType type, Glintwork::ShaderPassContext& passContext) const;
    // The temporary textures of every attached buffer back to the pool.
    void ReleaseTempRTs();

  private:
    CommandBufferList m_Buffers[kRenderEventCount];
};
