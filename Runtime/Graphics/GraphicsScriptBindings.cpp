/*
 * Routes the script-side render-target calls to RenderTexture::SetActive. The four
 * SetRenderTargetScript overloads differ only in how they obtain the load and store actions: the
 * simple ones collect them from the surfaces, the others take them as arguments. All of them end
 * in Activate, which uses the first colour buffer to choose between the back buffer and a render
 * texture. For a render texture it has CreateRenderTargetSetup build the setup that is then made
 * active.
 */
#include "Runtime/Graphics/GraphicsScriptBindings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/RenderTexture.h"

namespace
{
const int kMaxColors = GfxRenderTargetSetup::kMaxColorSurfaces;

int ClampColorCount(int length)
{
    return length < 0 ? 0 : (length > kMaxColors ? kMaxColors : length);
}

// Resolves the first colour buffer's render texture and makes the setup current, or the back
// buffer for no texture, a destroyed one or a back-buffer surface.
void Activate(int colorCount, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth,
              int mipLevel, CubemapFace face, const int* loads, const int* stores, int depthLoad,
              int depthStore)
{
    // Only the first colour buffer decides the target. With a count of 0 there is no ID to look
    // up, so the back buffer is chosen even when a depth buffer was passed.
    const int instanceID = colorCount > 0 ? colors[0].m_RenderTextureInstanceID : 0;
    RenderTexture* texture = instanceID != 0 ? RenderTexture::FindFromInstanceID(instanceID) : nullptr;
    const RenderSurfaceBase* firstColor = colorCount > 0 ? colors[0].m_BufferPtr : nullptr;
    // The surface is tested as well as the texture, because a buffer can carry a live texture's ID
    // and still point at a back-buffer surface. A null surface pointer does not count as one.
    if (texture == nullptr || (firstColor != nullptr && firstColor->backBuffer))
    {
        RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
        return;
    }
    GfxRenderTargetSetup setup;
    CreateRenderTargetSetup(colorCount, setup, colors, depth, mipLevel, face, loads, stores, depthLoad,
                            depthStore);
    RenderTexture::SetActive(texture, setup, 0);
}

// The simple forms' actions: each surface's pending ones, cleared so they are used once.
void TakePendingActions(int colorCount, const ScriptingRenderBuffer* colors,
                        const ScriptingRenderBuffer& depth, int* loads, int* stores, int& depthLoad,
                        int& depthStore)
{
    // The count must already be clamped, since the output arrays hold kMaxColors entries. A
    // surface listed twice gives its actions to the first slot and 0 to the second.
    for (int i = 0; i < colorCount; ++i)
    {
        // The helper works in bytes while the rest of this path uses int, as the overloads with
        // explicit actions do, so the values are widened here.
        UInt8 load, store;
        GraphicsHelper::TakePendingActions(RenderSurfaceHandle(colors[i].m_BufferPtr), load, store);
        loads[i] = load;
        stores[i] = store;
    }
    UInt8 load, store;
    GraphicsHelper::TakePendingActions(RenderSurfaceHandle(depth.m_BufferPtr), load, store);
    depthLoad = load;
    depthStore = store;
}
} // namespace

void CreateRenderTargetSetup(int colorCount, GfxRenderTargetSetup& setup, const ScriptingRenderBuffer* colors,
                             const ScriptingRenderBuffer& depth, int mipLevel, CubemapFace face,
                             const int* colorLoadActions, const int* colorStoreActions, int depthLoadAction,
                             int depthStoreAction)
{
    // Drops whatever the caller's setup held. The back-buffer branch sets no actions and relies on
    // this reset for them.
    setup = GfxRenderTargetSetup();
    if (!RenderTexture::IsEnabled())
    {
        GfxDevice& device = GetGfxDevice();
        setup.colorCount = 1;
        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
    }
    else
    {
        // Clamped again because this function can also be called directly with a raw count.
        setup.colorCount = ClampColorCount(colorCount);
        for (int i = 0; i < setup.colorCount; ++i)
        {
            setup.color[i] = RenderSurfaceHandle(colors[i].m_BufferPtr);
            // Keeps the low byte only, so 0x102 is stored as 2.
            setup.colorLoadAction[i] = (UInt8)(colorLoadActions[i] & 0xFF);
            setup.colorStoreAction[i] = (UInt8)(colorStoreActions[i] & 0xFF);
        }
        setup.depth = RenderSurfaceHandle(depth.m_BufferPtr);
        setup.depthLoadAction = (UInt8)(depthLoadAction & 0xFF);
        setup.depthStoreAction = (UInt8)(depthStoreAction & 0xFF);
    }
    // Mip level and face are stored in both branches, the back buffer included.
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
}

void SetRenderTargetScript(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth,
                           int mipLevel, CubemapFace face)
{
    SetRenderTargetScript(&color, 1, depth, mipLevel, face);
}

void SetRenderTargetScript(const ScriptingRenderBuffer* colors, int colorArrayLength,
                           const ScriptingRenderBuffer& depth, int mipLevel, CubemapFace face)
{
    // Clamping comes first so that with 12 buffers the last four keep their pending actions.
    const int count = ClampColorCount(colorArrayLength);
    int loads[kMaxColors] = {}, stores[kMaxColors] = {};
    int depthLoad = 0, depthStore = 0;
    TakePendingActions(count, colors, depth, loads, stores, depthLoad, depthStore);
    Activate(count, colors, depth, mipLevel, face, loads, stores, depthLoad, depthStore);
}

void SetRenderTargetScript(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth,
                           int mipLevel, CubemapFace face, int colorLoadAction, int colorStoreAction,
                           int depthLoadAction, int depthStoreAction)
{
    // Explicit actions leave the surfaces' pending ones untouched, so those still wait for a later
    // call without actions.
    Activate(1, &color, depth, mipLevel, face, &colorLoadAction, &colorStoreAction, depthLoadAction,
             depthStoreAction);
}

void SetRenderTargetScript(const ScriptingRenderBuffer* colors, int colorArrayLength,
                           const ScriptingRenderBuffer& depth, int mipLevel, CubemapFace face,
                           const int* colorLoadActions, const int* colorStoreActions, int depthLoadAction,
                           int depthStoreAction)
{
    // The action arrays are read up to the clamped count, so they need one entry for each colour
    // buffer used, at most 8.
    Activate(ClampColorCount(colorArrayLength), colors, depth, mipLevel, face, colorLoadActions,
             colorStoreActions, depthLoadAction, depthStoreAction);
}
