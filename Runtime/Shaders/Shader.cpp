#include "Runtime/Shaders/Shader.h"

namespace
{
Shader* s_ScreenClearShader = nullptr; // main thread
}

Shader* Shader::GetScreenClearShader()
{
    return s_ScreenClearShader;
}

void Shader::SetScreenClearShader(Shader* shader)
{
    s_ScreenClearShader = shader;
}
