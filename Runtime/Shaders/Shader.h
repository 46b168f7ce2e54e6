#pragma once

// The shader asset: a text in the shader language parsed into a runtime form when it loads. A
// shader never stays without something to draw with: a text that yields nothing, or programs
// that fail while drawing, put it on the shared error runtime form of the built-in error shader.
// Also the process-wide shader state: the built-in error and clear shaders, the global level of
// detail, the end-of-frame handling of failed shaders and the device-reset release and rebuild.
// Main thread, except AwakeFromLoadThreaded and construction for loading.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"

#include <string>
#include <vector>

namespace Glintwork
{
class IntShader;
class Pass;
class PropertySheet;
class ShaderPassContext;
extern int g_GlobalMaximumShaderLOD;
} // namespace Glintwork

class Shader : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)
    Shader(MemLabelId label, ObjectCreationMode mode);
    ~Shader() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    const char* GetName() const override { return m_ShaderName.c_str(); }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    using TextAsset::SetScript;
    // Replaces the text and parses it; whether the result is supported.
    bool SetScript(const std::string& text) override;
    std::string GetScriptClassName() const override { return m_ShaderName; }

    // After the text asset's part: "m_Dependencies", then "m_ShaderIsBaked" (always written as
    // true) and alignment.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup();

    // Replaces the runtime form by parsing the text; afterwards it is the new form or the shared
    // error form (null only while the error form does not exist).
    void Parse(const char* text, size_t length);
    // Re-selects the subshaders and caches the first shadow-caster pass.
    void PostLoad();

    // False on the shared error form (so the error shader itself is not supported).
    bool IsSupported() const;
    Glintwork::IntShader* GetGlintworkShader() const { return m_IntShader; }
    Glintwork::PropertySheet* MakeProperties() const;
    // Applies one pass for drawing; the channel binding the mesh is bound with, or null.
    const ChannelAssigns* SetPass(int subShaderIndex, int passIndex, UInt32 stateKey,
                                  const Glintwork::PropertySheet* sheet,
                                  const Glintwork::ShaderPassContext& context);
    bool CanPassBeRecorded(int subShaderIndex, int passIndex) const;
    Glintwork::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;
    // The first shadow-caster pass the light-mode search found, or null.
    Glintwork::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetActiveSubShaderIndex() const;
    int GetSubShaderWithTagValue(int tagID, int valueID) const;
    int GetActiveSubShaderPassCount() const;
    Shader* GetDependency(const std::string& name);
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const;
    static void SetGlobalMaximumShaderLOD(int lod);
    static int GetGlobalMaximumShaderLOD();

    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }
    bool GetNeedsParsing() const { return m_NeedsParsing; }
    // Parses m_Script and post-loads when parsing was deferred (name lookups call it).
    void ParseIfNeeded();

    // Built-ins from the built-in resources: the error shader (whose runtime form becomes the
    // shared error form) and the clear shader.
    static void LoadDefaultShaders();
    static Shader* GetDefault();
    static Shader* GetScreenClearShader();
    static Glintwork::IntShader* GetDefaultGlintworkShader();
    // Where built-in shaders come from: the built-in resources by default (null restores it).
    typedef Shader* (*BuiltinShaderSource)(const char* fileName);
    static void SetBuiltinShaderSource(BuiltinShaderSource source);

    // Reports a shader (null allowed) for the end of the frame.
    static void MarkShaderHasErrors(Shader* shader);
    static void MarkShaderStateNotSupported(Shader* shader);
    static void HandleShadersWithErrors();
    static int GetShadersWithErrorsCount();

    // Device reset and shutdown.
    static void DeleteAllShaders(std::vector<int>& shaders);
    static void RecreateAllShaders(const std::vector<int>& shaders);
    static void ReloadAllShaders();
    static void UnloadDefaultGlintworkShader();
    static void LoadDefaultGlintworkShader();

    // The pass a script set last and the binding it returned, for immediate-mode drawing.
    static void SetScriptingCurrentPass(int shaderInstanceID, const ChannelAssigns* channels);
    // Counts every change of any shader's parsed form (post-load or release).
    static UInt32 GetParseGeneration();
    static const ChannelAssigns* GetScriptingCurrentChannels();
    // The instance ID of that pass's shader; 0 when none.
    static int GetScriptingCurrentShader();

  private:
    // Destroys an owned runtime form (never the shared one) and clears the cached pass.
    void DestroyOwnedRuntime();
    void ClearScriptingChannelsIfCurrent();
    void ClearShadowCasterPass()
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
    }

    Glintwork::IntShader* m_IntShader;
    Glintwork::Pass* m_ShadowCasterPass; // points into m_IntShader; not owned
    int m_ShadowCasterPassIndex;
    std::string m_ShaderName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParsing;
};

// Mode 1 disables batching; mode 2 ("LodFading") only while the fade value is not 0.
bool ShaderDisablesBatching(const Shader& shader, float lodFade);
// Engine shutdown: the shared error form goes and the shader-language runtime is cleaned up.
void CleanupShaders();
// The runtime's clean-up: the lists of shaders reported while drawing are freed.
void CleanupReportedShaders();

// A text asset kept for old data: a program text and the script class name taken from it.
class CGProgram : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(CGProgram, TextAsset, 109)
    CGProgram(MemLabelId label, ObjectCreationMode mode);
    ~CGProgram() override;

    void SetCGProgram(const std::string& text);
    std::string GetScriptClassName() const override { return m_ScriptClassName; }

  private:
    std::string m_CGProgram;
    std::string m_ScriptClassName;
};

// Puts the shader system's class registrations (shader, CGProgram, script mapper, variant
// collection, material and the procedural material's stand-in) into the object model's slots,
// fills the collector's material slot, the primitives' default material and the device's
// clear-shader slot; at start.
void InstallShaderClasses();
