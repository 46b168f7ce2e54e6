#include "Runtime/Shaders/Shader.h"

namespace
{
// Main thread.
Shader* s_ScreenClearShader = nullptr;
Shader* s_DefaultShader = nullptr;
Shader::ApplyPassFunc s_ApplyPass = nullptr;
dynamic_array<Shader*>& ShadersWithErrors()
{
    static dynamic_array<Shader*> s_List(kMemShader);
    return s_List;
}
dynamic_array<Shader*>& ShadersWithUnsupportedStates()
{
    static dynamic_array<Shader*> s_List(kMemShader);
    return s_List;
}
} // namespace

void Shader::SetApplyPassFunc(ApplyPassFunc function)
{
    s_ApplyPass = function;
}

ChannelAssigns Shader::ApplyActivePass(int index, const Glintwork::PropertySheet* sheet,
                                       const Glintwork::ShaderPassContext& context)
{
    if (s_ApplyPass == nullptr || index < 0 || index >= GetActiveSubShaderPassCount())
        return ChannelAssigns();
    return s_ApplyPass(GetActivePass(index), sheet, context, this);
}

Shader* Shader::GetScreenClearShader()
{
    return s_ScreenClearShader;
}

void Shader::SetScreenClearShader(Shader* shader)
{
    s_ScreenClearShader = shader;
}

Shader* Shader::GetDefault()
{
    return s_DefaultShader;
}

void Shader::SetDefault(Shader* shader)
{
    s_DefaultShader = shader;
}

void Shader::MarkShaderHasErrors(Shader* shader)
{
    ShadersWithErrors().push_back(shader);
}

void Shader::MarkShaderStateNotSupported(Shader* shader)
{
    ShadersWithUnsupportedStates().push_back(shader);
}

const dynamic_array<Shader*>& Shader::GetShadersWithErrors()
{
    return ShadersWithErrors();
}

const dynamic_array<Shader*>& Shader::GetShadersWithUnsupportedStates()
{
    return ShadersWithUnsupportedStates();
}

void Shader::ClearShadersWithErrors()
{
    dynamic_array<Shader*>(kMemShader).swap(ShadersWithErrors());
    dynamic_array<Shader*>(kMemShader).swap(ShadersWithUnsupportedStates());
}
