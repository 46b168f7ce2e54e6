#pragma once

// The registry of the shaders a built game may look up by name (the script mapper, a global
// manager), the old names of built-in shaders, and the lookup the parser uses while it turns a
// shader text into a runtime shader. Main thread.

#include "Runtime/BaseClasses/GameManager.h"

#include <map>
#include <string>
#include <vector>

class Shader;

// Shaders by name: the object-to-name map is stored; the name-to-object multimap (byte-wise name
// order, equal names in insertion order) is rebuilt from it after every read.
class NameToObjectMap
{
  public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    // Moves the object to this name.
    void Add(const std::string& name, PPtr<Shader> object);
    // True when the multimap lost an entry.
    bool Remove(PPtr<Shader> object);
    // The last resolving shader of that name whose hide flags lack a bit of 61; the first that
    // resolves when none qualifies; null when none resolves.
    Shader* Find(const std::string& name) const;
    void Rebuild();

    ObjectToName& GetObjectToName() { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

  private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94)
    ScriptMapper(MemLabelId label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    // "m_Shaders" (left out on the unused-asset walk unless m_PreloadShaders), then
    // "m_PreloadShaders" without alignment.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}

    // Registry lookup retrying an old built-in name under its current one; does not parse.
    Shader* FindShader(const std::string& name) const;
    void AddShader(Shader& shader);
    void AddBuiltinShader(const std::string& name, PPtr<Shader> shader);

    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }
    NameToObjectMap& GetShaders() { return m_Shaders; }

  private:
    NameToObjectMap m_Shaders;
    bool m_PreloadShaders;
};

ScriptMapper& GetScriptMapper();
ScriptMapper* GetScriptMapperPtr();

// The current name of an old built-in shader name (exact comparison), or null.
const char* FindBackwardsCompatShaderName(const std::string& oldName);
int GetBackwardsCompatShaderNameCount();

void RegisterClass_ScriptMapperReal();

namespace Glintwork
{
// The parser's lookup: a baked shader searches only its dependencies, any other the registry
// (appending what it finds to dependencies once). The shader found is parsed when pending, and
// the caller's g_LastParsedShaderName survives. Lookups nested deeper than 32 find nothing.
Shader* FindGlintworkShader(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked);
} // namespace Glintwork
