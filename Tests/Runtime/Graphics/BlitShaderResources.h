#pragma once

// The built-in resources as far as the screen manager's blit needs them: the table registered
// over a persistent manager whose resource file holds "Internal-BlitCopy.shader" and the default
// "Internal-ErrorShader.shader", each parsed from its built-in text when it loads.

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"

class BlitShaderResources : public ResourceTestFiles
{
  public:
    // Becomes the persistent manager; the previous one is not kept.
    void Install()
    {
        SetPersistentManager(this);
        BuiltinResourceManager::StaticInitialize();
        InitializeAllResources();
        const int shader = Shader::GetClassIDStatic();
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        m_BlitShaderID = resources.GetResourceInstanceID(shader, "Internal-BlitCopy.shader");
        classes[m_BlitShaderID] = shader;
        classes[resources.GetResourceInstanceID(shader, "Internal-ErrorShader.shader")] = shader;
    }
    // The resource file without the blit shader.
    void RemoveBlitShader() { classes.erase(m_BlitShaderID); }
    void Uninstall()
    {
        BuiltinResourceManager::StaticDestroy();
        SetPersistentManager(nullptr);
    }

    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override
    {
        Object* object = ResourceTestFiles::ReadObject(instanceID, mode);
        if (object != nullptr && object->GetClassID() == Shader::GetClassIDStatic())
            static_cast<Shader*>(object)->SetScript(instanceID == m_BlitShaderID ? kBuiltinBlitCopyShaderText
                                                                                 : kBuiltinErrorShaderText);
        return object;
    }

  private:
    int m_BlitShaderID = 0;
};
