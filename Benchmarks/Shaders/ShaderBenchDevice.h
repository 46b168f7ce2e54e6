#pragma once

// The shader benchmarks' GL device on Mesa's software rasteriser: the shader classes registered,
// the device's shader hooks and the shared pass context installed, a 16 x 16 viewport.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdlib>

void RegisterClass_Shader();

inline GfxDeviceGL* StartShaderBenchDevice()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    BaseObjectManager::StaticInitialize();
    InstallShaderClasses();
    RegisterClass_Shader();
    Object::InitializeAllClasses();
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    SetGfxDevice(device);
    Glintwork::InstallShaderDeviceHooks();
    Glintwork::ShaderPassContextStaticInitialize();
    device->SetViewport(RectT<int>(0, 0, 16, 16));
    return device;
}
