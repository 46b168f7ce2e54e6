#pragma once

// The least of the shader asset that the device layer and the shader runtime use until that
// subsystem exists: the shader's name and runtime form, the built-in error and clear shaders, the
// passes of the clear shader's active sub-shader, and the recording of shaders whose programs
// failed while drawing. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>

namespace Glintwork
{
class IntShader;
class Pass;
class PropertySheet;
class ShaderPassContext;
} // namespace Glintwork

class Shader
{
  public:
    // The name written inside the shader text.
    std::string m_ShaderName;
    // The runtime form; not owned here.
    Glintwork::IntShader* m_IntShader = nullptr;
    // The passes of the active sub-shader; not owned.
    dynamic_array<Glintwork::Pass*> m_ActivePasses;

    const char* GetName() const { return m_ShaderName.c_str(); }
    Glintwork::IntShader* GetGlintworkShader() const { return m_IntShader; }

    int GetActiveSubShaderPassCount() const { return (int)m_ActivePasses.size(); }
    Glintwork::Pass* GetActivePass(int index) const { return m_ActivePasses[(size_t)index]; }

    // Applies an active pass through the slot that pass application fills; while the slot is
    // empty nothing is applied and the default channel binding is returned.
    typedef ChannelAssigns (*ApplyPassFunc)(Glintwork::Pass* pass, const Glintwork::PropertySheet* sheet,
                                            const Glintwork::ShaderPassContext& context, Shader* shader);
    static void SetApplyPassFunc(ApplyPassFunc function);
    ChannelAssigns ApplyActivePass(int index, const Glintwork::PropertySheet* sheet,
                                   const Glintwork::ShaderPassContext& context);

    // The built-in clear shader, or null; the shader system sets it when it loads the built-ins.
    static Shader* GetScreenClearShader();
    static void SetScreenClearShader(Shader* shader);
    // The built-in error shader, or null until it is set.
    static Shader* GetDefault();
    static void SetDefault(Shader* shader);

    // Records a shader (null allowed) whose programs failed, or that met a variant the device
    // cannot run, for the end of the frame.
    static void MarkShaderHasErrors(Shader* shader);
    static void MarkShaderStateNotSupported(Shader* shader);
    static const dynamic_array<Shader*>& GetShadersWithErrors();
    static const dynamic_array<Shader*>& GetShadersWithUnsupportedStates();
    // Empties both records (capacity back to 0).
    static void ClearShadersWithErrors();
};
