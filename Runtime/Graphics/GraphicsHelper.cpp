/*
 * Turns shader, blend, material, fog, clear and render-target requests into calls on a graphics
 * device. The fixed-function setters work on the current device from GetGfxDevice and branch on
 * whether it is recording, while SetShaders, DrawQuad and SetRenderTargets act on the device they
 * are given. SetShaders branches on whether that device is threadable, because such a device is
 * handed parameter values that are already resolved. SetRenderTargets calls TakePendingActions for
 * the surfaces it binds, which changes those surfaces, so a second identical call does not pass
 * the same actions.
 */
#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Math/Color.h"

namespace GraphicsHelper
{
void SetShaders(GfxDevice& device, Glintwork::SubProgram* const* subPrograms,
                const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(const_cast<Glintwork::SubProgram**>(subPrograms), sheet, context);
        return;
    }
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    // These arrays run in parallel by stage. A skipped stage keeps null in all three, so the
    // device sees either a complete set for a stage or nothing.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    unsigned char* buffers[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Glintwork::SubProgram* subProgram = subPrograms != nullptr ? subPrograms[stage] : nullptr;
        if (subProgram == nullptr || hooks.getSubProgramGpuProgram == nullptr ||
            hooks.getSubProgramParams == nullptr)
            continue;
        programs[stage] = hooks.getSubProgramGpuProgram(subProgram);
        params[stage] = hooks.getSubProgramParams(subProgram);
        if (programs[stage] == nullptr || params[stage] == nullptr)
        {
            // A program without parameters, or the reverse, counts as no program. Both are reset
            // before any buffer is allocated, which keeps the stage empty in all three arrays.
            programs[stage] = nullptr;
            params[stage] = nullptr;
            continue;
        }
        // Rounds the value size up to a multiple of 16: 20 bytes become 32, and 32 stay 32. A
        // program with no values still gets 16 bytes, so its buffer pointer is not null.
        const size_t size = ((size_t)params[stage]->GetValuesSize() + 15) & ~(size_t)15;
        buffers[stage] =
            static_cast<unsigned char*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size > 0 ? size : 16, 16));
        params[stage]->PrepareValues(sheet, context, buffers[stage], buffers[stage]);
    }
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, params, buffers);
    // The buffers are temporary and must outlive the call above, which receives pointers to them.
    // Skipped stages have none to free.
    for (unsigned char* buffer : buffers)
        if (buffer != nullptr)
            ORVEX_FREE(kMemTempAlloc, buffer);
}

void Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil,
           const Glintwork::ShaderPassContext& context)
{
    GetGfxDevice().Clear(clearFlags, color, depth, stencil);
}

void ClearByDrawingQuad(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil,
                        const Glintwork::ShaderPassContext& context)
{
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    ChannelAssigns channels;
    // The pass has to be applied before drawing, and it also supplies the channels that
    // ImmediateBegin needs. Leaving here is early enough that no device state has to be restored.
    if (hooks.applyScreenClearPass == nullptr || !hooks.applyScreenClearPass((int)(clearFlags & 7), context, channels))
        return;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    // In wireframe mode only the quad's edges would be drawn and the interior would keep its old
    // contents. The previous mode is put back at the end.
    device.SetWireframe(false);
    {
        // The inner block limits the lifetime of the saved matrices, so the caller's matrices
        // return as soon as the quad is done.
        DeviceMVPMatricesState savedMatrices(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        device.ImmediateColor(color.r, color.g, color.b, color.a);
        device.ImmediateVertex(0.0f, 0.0f, -100.0f);
        device.ImmediateVertex(0.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 1.0f, -100.0f);
        device.ImmediateVertex(1.0f, 0.0f, -100.0f);
        device.ImmediateEnd();
    }
    device.SetWireframe(wireframe);
}

// Sets no matrices and no shader pass, so the caller must have both in place for a quad running
// from 0 to 1 in x and y.
void DrawQuad(GfxDevice& device, const ChannelAssigns* channels, bool flip, float u, float v)
{
    // t0 belongs to the edge at y = 0 and t1 to the edge at y = 1. With v = 1, an unflipped quad
    // runs from 0 to 1 and a flipped one from 1 to 0.
    const float t0 = flip ? v : 0.0f;
    const float t1 = flip ? 0.0f : v;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Immediate mode attaches the current attributes to the next vertex, so each coordinate must
    // come before its vertex. The colour is set once and holds for all four.
    device.ImmediateTexCoordAll(0.0f, t0, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, t1, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, t1, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(u, t0, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void SetBlendState(const DeviceBlendState* state, const Glintwork::FloatVal& alphaRef,
                   const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    // Only the alpha reference depends on the sheet and context; the state pointer is handed on
    // unchanged in both branches.
    if (device.IsRecording())
        device.RecordSetBlendState(state, alphaRef, sheet, context);
    else
        device.SetBlendState(state, alphaRef.Get(sheet, context));
}

void SetFFMaterial(const Glintwork::VectorVal& ambient, const Glintwork::VectorVal& diffuse,
                   const Glintwork::VectorVal& specular, const Glintwork::VectorVal& emissive,
                   const Glintwork::FloatVal& shininess, const Glintwork::PropertySheet* sheet,
                   const Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetFFMaterial(ambient, diffuse, specular, emissive, shininess, sheet, context);
        return;
    }
    GfxMaterialParams params;
    // The two arrays pair up by index, so a new colour must be added at the same place in both.
    const Glintwork::VectorVal* sources[4] = {&ambient, &diffuse, &specular, &emissive};
    float* targets[4] = {params.ambient, params.diffuse, params.specular, params.emissive};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f value = sources[i]->Get(sheet, context);
        targets[i][0] = value.x;
        targets[i][1] = value.y;
        targets[i][2] = value.z;
        targets[i][3] = value.w;
    }
    params.shininess = shininess.Get(sheet, context);
    device.SetFFMaterial(params);
}

void SetFFColor(const Glintwork::VectorVal& color, const Glintwork::PropertySheet* sheet,
                const Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    if (device.IsRecording())
    {
        device.RecordSetFFColor(color, sheet, context);
        return;
    }
    const Vector4f value = color.Get(sheet, context);
    device.SetFFColor(ColorRGBAf(value.x, value.y, value.z, value.w));
}

void EnableFFFog(FogMode mode, const Glintwork::FloatVal& start, const Glintwork::FloatVal& end,
                 const Glintwork::FloatVal& density, const Glintwork::VectorVal& color,
                 const Glintwork::PropertySheet* sheet, const Glintwork::ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    // Recording must be tested before any Get call, since resolving here would freeze the fog at
    // the values of the moment of recording.
    if (device.IsRecording())
    {
        device.RecordEnableFFFog(mode, start, end, density, color, sheet, context);
        return;
    }
    GfxFogParams fog;
    fog.mode = mode;
    const Vector4f value = color.Get(sheet, context);
    fog.color[0] = value.x;
    fog.color[1] = value.y;
    fog.color[2] = value.z;
    fog.color[3] = value.w;
    fog.start = start.Get(sheet, context);
    fog.end = end.Get(sheet, context);
    fog.density = density.Get(sheet, context);
    device.EnableFFFog(fog);
}

void TakePendingActions(RenderSurfaceHandle surface, UInt8& loadAction, UInt8& storeAction)
{
    // Zeroed first so that an invalid handle still leaves both outputs defined. A surface holding
    // load 2 and store 1 yields 2 and 1 on the first call, then 0 and 0 until new actions are set.
    loadAction = storeAction = 0;
    if (!surface.IsValid())
        return;
    loadAction = surface.object->loadAction;
    storeAction = surface.object->storeAction;
    surface.object->loadAction = 0;
    surface.object->storeAction = 0;
}

void SetRenderTargets(GfxDevice& device, int colorCount, const RenderSurfaceHandle* colors,
                      RenderSurfaceHandle depth, int mipLevel, CubemapFace face, UInt32 flags)
{
    GfxRenderTargetSetup setup;
    // Limits the count to the range 0 to 8: -1 becomes 0 and 10 becomes 8. Surfaces beyond the
    // eighth are not visited and keep their pending actions.
    setup.colorCount = colorCount < 0 ? 0 : (colorCount > 8 ? 8 : colorCount);
    for (int i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colors[i];
        TakePendingActions(colors[i], setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth;
    // Depth is taken after the colours, so a surface passed in both roles gives its actions to the
    // colour slot.
    TakePendingActions(depth, setup.depthLoadAction, setup.depthStoreAction);
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
} // namespace GraphicsHelper
