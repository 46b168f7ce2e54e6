#pragma once

// The least of the shader system's shader and pass that clearing by drawing uses until that
// subsystem exists: the built-in clear shader and the passes of its active sub-shader.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
namespace Glintwork
{
class PropertySheet;
class ShaderPassContext;

class Pass
{
  public:
    virtual ~Pass() {}
    // Applies the pass's state and returns the channel binding of its programs.
    virtual ChannelAssigns ApplyPass(const PropertySheet* sheet, const ShaderPassContext& context,
                                     Shader* shader) = 0;
};
} // namespace Glintwork

class Shader
{
  public:
    // The passes of the active sub-shader; not owned.
    dynamic_array<Glintwork::Pass*> m_ActivePasses;

    int GetActiveSubShaderPassCount() const { return (int)m_ActivePasses.size(); }
    Glintwork::Pass* GetActivePass(int index) const { return m_ActivePasses[(size_t)index]; }

    // The built-in clear shader, or null; the shader system sets it when it loads the built-ins.
    static Shader* GetScreenClearShader();
    static void SetScreenClearShader(Shader* shader);
};
