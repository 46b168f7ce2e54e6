#pragma once

// A shader's runtime form: alternative subshaders (for different hardware and levels of detail),
// each a list of passes with tags, of which one is active; per render path the subshader to use.
// Passes are shared between subshaders (used passes, fallback copies) by a plain reference count.
// Main thread.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Shader;
class ShaderErrors;
template <class T> class PPtr;

namespace Glintwork
{
class ParserGrabPass;
class ParserPass;
class ParserShader;
class ParserSubShader;
class PropertySheet;
class ShaderPassContext;

// Tag identifier to value identifier, both from GetShaderTagID.
typedef std::map<int, int> ShaderTagMap;

enum PassType : int
{
    kPassNormal = 0,
    kPassUse = 1,
    kPassGrab = 2,
};

enum PassLightMode : int
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrePassBase = 6,
    kPassPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassLightModeCount = 11,
};
extern const char* const kPassLightModeTypeNames[kPassLightModeCount];

enum RenderPath : int
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathPrePass = 3,
    kRenderPathDeferredShading = 4,
    kRenderPathCount = 5, // also "no path"
};
extern const int kPassLightModeToRenderPath[kPassLightModeCount];

// A queue name ("Geometry", any case) with an optional signed offset ("Transparent-10"); false,
// with queue untouched, for anything else (a bare number included).
bool ParseQueueAndOffset(const std::string& text, int& queue);

class Pass
{
  public:
    explicit Pass(PassType type);
    // Built from the parsed records (one reference, the caller's).
    static Pass* CreateFromParsedPass(const ParserPass& parsed, ShaderErrors& errors, Shader* owner);
    static Pass* CreateFromParsedPass(const ParserGrabPass& parsed);

    void Retain() { ++m_RefCount; }
    // The last release destroys the pass.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // Applies the pass on the device: a normal pass's programs, values and states (and texture
    // combiners without a fragment program); the channel binding, or null for use and grab passes.
    const ChannelAssigns* ApplyPass(UInt32 stateKey, const PropertySheet* sheet, const ShaderPassContext& context,
                                    Shader* shader, int subShaderIndex);

    // Forgets the grab textures without returning them: the pool was emptied as a whole. Defined
    // with the grab passes in the textures library.
    static void DidClearAllTempRenderTextures();
    // Grab passes copy the current target into pooled render textures of the textures library
    // above, which fills the slot; empty, a grab pass does nothing.
    static void (*s_ApplyGrabPass)(const FastPropertyName& grabTextureName);

    // Light mode from the "LIGHTMODE" tag (or the lighting switch) and the pass options.
    void SetupPassOptions();
    bool IsPassSupported(const PropertySheet* sheet);
    void CollectPassChannels(const PropertySheet* sheet);
    void BuildDefaultChannels(const PropertySheet* sheet);

    // A key for everything the pass's programs would read: the pass, the keywords and each
    // stage variant's current values.
    UInt32 ComputePassValuesHash(const ShaderKeywordSet& keywords, const PropertySheet* sheet,
                                 const ShaderPassContext& context, Shader* shader);

    // The value identifier of a tag, or -1.
    int GetTag(int tagID) const;
    // Copies the bindings (owned from now on).
    void SetTextureBindings(const TextureBinding* bindings, int count);
    int GetTextureBindingCount() const { return m_TextureBindingCount; }
    const TextureBinding* GetTextureBindings() const { return m_TextureBindings.data(); }
    TextureCombinersHandle GetTextureCombiners() const { return m_TextureCombiners; }
    PassType GetPassType() const { return m_Type; }

    ShaderState m_State;
    ChannelAssigns m_Channels;
    std::string m_Name;
    ShaderTagMap m_Tags;
    FastPropertyName m_GrabTextureName; // -1: an unnamed grab
    PropertyNamesSet m_PropertyNames;
    int m_PassOptions; // 1: soft vegetation required

    // Use Release; public for the labelled delete.
    ~Pass();

  private:
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    PassType m_Type;
    int m_TextureBindingCount;
    dynamic_array<TextureBinding> m_TextureBindings;
    TextureCombinersHandle m_TextureCombiners;
    int m_RefCount;
};

class SubShader
{
  public:
    SubShader();
    // Releases the passes.
    ~SubShader();

    // Null when a use pass in it finds no pass.
    static SubShader* CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader>>& dependencies,
                                                bool dependenciesOnly, ShaderErrors& errors, Shader* owner);
    // A copy for fallbacks: shares (retains) the passes, copies tags, LOD, shadow casting and the
    // shadow caster index; the derived fields wait for the next PostLoad.
    static SubShader* CreateFromSubShader(const SubShader& source);

    void PostLoad();
    // Checks and weeds out unsupported passes; shadowPassSeen is shared by a shader's subshaders.
    bool IsSubShaderSupported(const PropertySheet* sheet, bool& shadowPassSeen);
    // Appends and retains every pass named exactly name.
    void FindNamedPasses(const std::string& name, dynamic_array<Pass*>& out) const;
    // Puts the pass first (retained) as one more usable pass.
    void InsertDefaultPass(Pass* pass);
    void CollectChannels(const PropertySheet* sheet);

    // Retains the pass and counts it usable.
    void AddPass(Pass* pass);
    int GetPassCount() const { return (int)m_Passes.size(); }
    Pass* GetPass(int index) const { return m_Passes[(size_t)index]; }
    int GetTag(int tagID) const;

    dynamic_array<Pass*> m_Passes;
    int m_UsablePassCount;
    ShaderTagMap m_Tags;
    int m_LOD;
    UInt32 m_PathMask;
    bool m_HasForwardAddPass;
    bool m_ForwardAddShadows;
    bool m_OnlyShadowPassesLeft;
    bool m_HasPathPasses;
    bool m_CastsShadows;
    int m_ShadowCasterPass; // -1: none
    int m_RenderQueue;      // -1: no "QUEUE" tag

  private:
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;
    void RemovePass(int index);
};

class IntShader
{
  public:
    IntShader();
    // Releases the default properties and destroys the subshaders.
    ~IntShader();

    static IntShader* CreateFromParsedShader(const ParserShader& parsed, std::vector<PPtr<Shader>>& dependencies,
                                             bool dependenciesOnly, ShaderErrors& errors, Shader* owner);

    // Recomputes the active and per-path subshaders, queue and tag switches.
    void PostLoad();
    void ResolveFallback(const ParserShader* parsed, Shader* owner, std::vector<PPtr<Shader>>& shaders,
                         bool dependenciesOnly, ShaderErrors& errors);
    void LinkShader(std::vector<PPtr<Shader>>& shaders, bool dependenciesOnly, ShaderErrors& errors);
    void RemoveUnsupportedSubShaders();

    int GetTag(int tagID, bool activeOnly) const;
    // The shader name of the dependency, or null.
    const std::string* GetDependency(const std::string& name) const;
    int GetRenderQueue(int subShaderIndex) const;
    // A new sheet copied from the defaults (kMemShader); the caller owns it.
    PropertySheet* MakeProperties() const;
    void SetMaximumShaderLOD(int lod);
    int GetMaximumShaderLOD() const { return m_MaximumShaderLOD; }
    void CreateStateBlocksForKey(UInt32 key, const PropertySheet* sheet, const ShaderPassContext& context);

    // Takes ownership.
    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    int GetSubShaderCount() const { return (int)m_SubShaders.size(); }
    SubShader& GetSubShader(int index) const { return *m_SubShaders[(size_t)index]; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[(size_t)m_ActiveSubShader]; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int GetRenderPathSubShader(int path) const { return m_RenderPathSubShaders[path]; }
    // Holds one reference of sheet (null clears).
    void SetDefaultProperties(PropertySheet* sheet);
    const PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }

    dynamic_array<SubShader*> m_SubShaders;
    int m_RenderPathSubShaders[kRenderPathCount]; // -1: none
    int m_ActiveSubShader;
    int m_RenderQueue;
    int m_MaximumShaderLOD; // -1: the global limit
    bool m_IgnoreProjector;
    int m_DisableBatching; // 0 no, 1 "true", 2 "LodFading"
    bool m_HasPathPasses;
    dynamic_array<int> m_PropsAffectingStateBlocks;
    std::string m_SecondName; // the custom editor's name
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies; // (dependency, shader name)

  private:
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    PropertySheet* m_DefaultProperties;
};

} // namespace Glintwork
