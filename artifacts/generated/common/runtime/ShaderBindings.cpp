// The shader's internal calls: finding a shader by name, whether it runs here, and warming up
// every loaded shader.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ShaderBindingHooks.h"

namespace
{
MonoObject* Shader_CUSTOM_Find(MonoString* name)
{
    if (g_ShaderBindingHooks.find == nullptr || name == nullptr)
        return nullptr;
    const int instanceID = g_ShaderBindingHooks.find(MonoStringToCpp(name).c_str());
    return instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}

bool Shader_CUSTOM_IsSupportedByInstanceID(int instanceID)
{
    return g_ShaderBindingHooks.isSupported != nullptr && g_ShaderBindingHooks.isSupported(instanceID);
}

void Shader_CUSTOM_WarmupAllShaders()
{
    if (g_ShaderBindingHooks.warmupAllShaders != nullptr)
        g_ShaderBindingHooks.warmupAllShaders();
}
} // namespace

void ExportShaderBindings()
{
    RegisterInternalCall("OrvexEngine.Shader::Find", (const void*)&Shader_CUSTOM_Find);
    RegisterInternalCall("OrvexEngine.Shader::IsSupportedByInstanceID",
                         (const void*)&Shader_CUSTOM_IsSupportedByInstanceID);
    RegisterInternalCall("OrvexEngine.Shader::WarmupAllShaders",
                         (const void*)&Shader_CUSTOM_WarmupAllShaders);
}
