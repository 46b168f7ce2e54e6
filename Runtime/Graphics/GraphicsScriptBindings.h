#pragma once

// The scripting API's render-target calls turned into a render target setup for the render
// texture that owns the first colour buffer.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The scripting API's render buffer: the render texture's instance ID and its colour or depth
// surface (the least of it until the core bindings exist).
struct ScriptingRenderBuffer
{
    int m_RenderTextureInstanceID;
    RenderSurfaceBase* m_BufferPtr;
};

// The single forms bind one colour buffer, the array forms up to 8 (more are ignored). The forms
// without actions take each surface's pending actions and clear them.
void SetRenderTargetScript(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth,
                           int mipLevel, CubemapFace face);
void SetRenderTargetScript(const ScriptingRenderBuffer* colors, int colorArrayLength,
                           const ScriptingRenderBuffer& depth, int mipLevel, CubemapFace face);
void SetRenderTargetScript(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth,
                           int mipLevel, CubemapFace face, int colorLoadAction, int colorStoreAction,
                           int depthLoadAction, int depthStoreAction);
void SetRenderTargetScript(const ScriptingRenderBuffer* colors, int colorArrayLength,
                           const ScriptingRenderBuffer& depth, int mipLevel, CubemapFace face,
                           const int* colorLoadActions, const int* colorStoreActions, int depthLoadAction,
                           int depthStoreAction);
// Fills the setup from the buffers (the back buffer while render textures are disabled); the
// action arrays hold colorCount entries, of which the low byte is used.
void CreateRenderTargetSetup(int colorCount, GfxRenderTargetSetup& setup, const ScriptingRenderBuffer* colors,
                             const ScriptingRenderBuffer& depth, int mipLevel, CubemapFace face,
                             const int* colorLoadActions, const int* colorStoreActions, int depthLoadAction,
                             int depthStoreAction);
