#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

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
            programs[stage] = nullptr;
            params[stage] = nullptr;
            continue;
        }
        const size_t size = ((size_t)params[stage]->GetValuesSize() + 15) & ~(size_t)15;
        buffers[stage] =
            static_cast<unsigned char*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size > 0 ? size : 16, 16));
        params[stage]->PrepareValues(sheet, context, buffers[stage], buffers[stage]);
    }
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, params, buffers);
    for (unsigned char* buffer : buffers)
        if (buffer != nullptr)
            ORVEX_FREE(kMemTempAlloc, buffer);
}
} // namespace GraphicsHelper
