// The shader's internal calls: finding a shader by name, whether it runs here, and warming up
// every loaded shader; the material's pass that GL drawing uses.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/GraphicsBindingHooks.h"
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

bool Material_CUSTOM_SetPass(MonoObject* self, int pass)
{
    Object* material =
        self != nullptr ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(self)) : nullptr;
    if (material == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return g_GraphicsBindingHooks.setMaterialPass != nullptr &&
           g_GraphicsBindingHooks.setMaterialPass(material, pass);
}
} // namespace

void ExportShaderBindings()
{
    RegisterInternalCall("OrvexEngine.Shader::Find", (const void*)&Shader_CUSTOM_Find);
    RegisterInternalCall("OrvexEngine.Shader::IsSupportedByInstanceID",
                         (const void*)&Shader_CUSTOM_IsSupportedByInstanceID);
    RegisterInternalCall("OrvexEngine.Shader::WarmupAllShaders",
                         (const void*)&Shader_CUSTOM_WarmupAllShaders);
    RegisterInternalCall("OrvexEngine.Material::SetPass", (const void*)&Material_CUSTOM_SetPass);
}
