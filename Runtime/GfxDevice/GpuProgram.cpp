#include "Runtime/GfxDevice/GpuProgram.h"

GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    // The program kinds come with the devices that compile them (GLSL with the OpenGL device).
    return nullptr;
}
