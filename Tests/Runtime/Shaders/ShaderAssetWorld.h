#pragma once

// The object model as the shader assets need it: an instance-ID map, the shader system's classes
// registered, a script mapper in its manager slot, and shaders made from code and named in it.
// Tear-down destroys every object left and the shared error form.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

#include <string>
#include <vector>

void RegisterClass_Shader();
void RegisterClass_ScriptMapper();
void RegisterClass_ShaderVariantCollection();
void RegisterClass_CGProgram();
void RegisterClass_Material();
void RegisterClass_ProceduralMaterial();
void InstallProceduralMaterialClasses();

class ShaderAssetWorld
{
  public:
    ~ShaderAssetWorld()
    {
        if (m_Mapper != nullptr)
            Destroy();
    }
    void Create()
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallShaderClasses();
        InstallProceduralMaterialClasses();
        RegisterClass_Shader();
        RegisterClass_ScriptMapper();
        RegisterClass_ShaderVariantCollection();
        RegisterClass_CGProgram();
        RegisterClass_Material();
        RegisterClass_ProceduralMaterial();
        Object::InitializeAllClasses();
        m_Mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void Destroy()
    {
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        CleanupShaders();
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        m_Mapper = nullptr;
    }

    template <class T> static T* NewObject()
    {
        T* object = ORVEX_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
        Object::AllocateAndAssignInstanceID(object);
        return object;
    }
    // A shader parsed from text and registered under the name its text gives.
    Shader* AddShader(const std::string& text)
    {
        Shader* shader = NewObject<Shader>();
        shader->SetScript(text);
        m_Mapper->AddShader(*shader);
        return shader;
    }
    // A shader left unparsed, registered under name.
    Shader* AddUnparsedShader(const std::string& name)
    {
        Shader* shader = NewObject<Shader>();
        m_Mapper->AddBuiltinShader(name, PPtr<Shader>(shader));
        return shader;
    }
    ScriptMapper& Mapper() { return *m_Mapper; }

  private:
    ScriptMapper* m_Mapper = nullptr;
};
