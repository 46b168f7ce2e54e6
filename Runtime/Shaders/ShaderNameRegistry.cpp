/*
 * Finds shaders by name, with a fixed table that translates old built-in names. NameToObjectMap
 * keeps the same pairs in two maps: the one keyed by object is serialized, the one keyed by name
 * answers lookups and has to be rebuilt after a read. ScriptMapper wraps it as a manager and adds
 * the retry under the current name. FindGlintworkShader sits on top for the parser: it searches
 * either the dependency list or the registry and parses what it finds. That parse can re-enter it,
 * so a nesting counter and a saved global name surround the work.
 */
#include "Runtime/Shaders/ShaderNameRegistry.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>
#include <cstring>

namespace
{
// One translation step: no current name in the table appears as an old name as well, so a single
// lookup is enough.
struct CompatName
{
    const char* oldName;
    const char* currentName;
};

// The first 44 old names are the current names without their "Legacy Shaders/" prefix.
const CompatName kBackwardsCompatShaderNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};

// Find compares the masked flags with the whole mask, so a shader carrying only some of these
// bits, say 60, does not count as internal.
const int kEngineInternalHideFlags = 61;
// Lookups parse the shaders they find, which look up further shaders: past this depth a lookup
// finds nothing, so that a chain or cycle of fallbacks cannot exhaust the stack.
const int kMaxLookupNesting = 32;
// Counts the FindGlintworkShader calls now on the stack, across all the shaders being parsed.
int s_LookupNesting = 0; // main thread
} // namespace

const char* FindBackwardsCompatShaderName(const std::string& oldName)
{
    // A linear scan for an exact match, where a leading blank matters: " Bumped" is an entry,
    // "Bumped" is not. The result points to a string literal, so nobody frees it.
    for (const CompatName& entry : kBackwardsCompatShaderNames)
        if (oldName == entry.oldName)
            return entry.currentName;
    return nullptr;
}

int GetBackwardsCompatShaderNameCount()
{
    return (int)(sizeof(kBackwardsCompatShaderNames) / sizeof(kBackwardsCompatShaderNames[0]));
}

// NameToObjectMap

bool NameToObjectMap::Remove(PPtr<Shader> object)
{
    // The multimap is keyed by name, so the object has to be searched for by value through all
    // entries. Both maps must lose it together, or a later Rebuild would bring the name back.
    bool removed = false;
    for (NameToObject::iterator i = m_NameToObject.begin(); i != m_NameToObject.end();)
    {
        if (i->second == object)
        {
            i = m_NameToObject.erase(i);
            removed = true;
        }
        else
            ++i;
    }
    m_ObjectToName.erase(object);
    return removed;
}

void NameToObjectMap::Add(const std::string& name, PPtr<Shader> object)
{
    // Without this a second Add of the same object would leave its old name in m_ObjectToName, as
    // map insert does not overwrite, while the multimap would list it under both names.
    Remove(object);
    m_ObjectToName.insert(std::make_pair(object, name));
    // The upper_bound hint places the entry behind those of equal name. Find depends on this order
    // when several shaders share a name.
    m_NameToObject.insert(m_NameToObject.upper_bound(name), std::make_pair(name, object));
}

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* result = nullptr;
    const std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range =
        m_NameToObject.equal_range(name);
    // The first resolving shader is taken whatever its flags; after that only one lacking a bit of
    // the mask replaces it. Flags 61, 0, 61 in this order pick the second; 0, 0 pick the second
    // too, so a later registration overrides an earlier one.
    for (NameToObject::const_iterator i = range.first; i != range.second; ++i)
    {
        // An entry can outlive its shader or refer to one that cannot be loaded; it then yields
        // null and is passed over, not removed.
        Shader* shader = i->second;
        if (shader == nullptr)
            continue;
        if (result == nullptr ||
            (shader->GetHideFlags() & kEngineInternalHideFlags) != kEngineInternalHideFlags)
            result = shader;
    }
    return result;
}

void NameToObjectMap::Rebuild()
{
    // Equal names end up in the key order of m_ObjectToName, since the order in which they were
    // added is not stored. Which of two equally named shaders Find prefers can therefore change
    // after a read.
    m_NameToObject.clear();
    for (const ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(m_NameToObject.upper_bound(entry.second),
                              std::make_pair(entry.second, entry.first));
}

// ScriptMapper

ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_PreloadShaders(false)
{
}

ScriptMapper::~ScriptMapper() {}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    // The name as given goes first, so a registered shader that is itself called "Diffuse" wins
    // over "Legacy Shaders/Diffuse"; the table is consulted only when nothing resolves.
    if (Shader* shader = const_cast<NameToObjectMap&>(m_Shaders).Find(name))
        return shader;
    if (const char* current = FindBackwardsCompatShaderName(name))
        return m_Shaders.Find(current);
    return nullptr;
}

void ScriptMapper::AddShader(Shader& shader)
{
    // The name is copied as it is now. A shader renamed later stays under the old name until it is
    // added again, which moves it.
    m_Shaders.Add(shader.GetScriptClassName(), PPtr<Shader>(&shader));
}

void ScriptMapper::AddBuiltinShader(const std::string& name, PPtr<Shader> shader)
{
    // The name comes from the caller, so the shader itself is not asked for it.
    m_Shaders.Add(name, shader);
}

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    // The global manager's own part is the (empty) object part.
    Object::Transfer(transfer);
    // The registry keeps its shaders alive through unused-asset collection only when preloading.
    const bool skipShaders = (transfer.GetFlags() & kTransferDependencyWalk) != 0 && !m_PreloadShaders;
    // The walk sees no references when skipped, so the registry alone does not keep a shader in
    // use. Other transfers, reads and writes among them, handle the map regardless of the flag.
    if (!skipShaders)
    {
        // Only this map goes through the transfer; on a read the name lookup is stale until
        // Rebuild has run.
        transfer.Transfer(m_Shaders.GetObjectToName(), "m_Shaders");
        if (transfer.IsReading())
            m_Shaders.Rebuild();
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

// Defines the virtual override for one transfer type and instantiates the template for it. The
// body of Transfer exists only in this source file, so a new transfer type needs a line here and
// an override in the class.
#define ORVEX_SCRIPTMAPPER_REDIRECT(TransferType)                                                            \
    void ScriptMapper::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void ScriptMapper::Transfer<TransferType>(TransferType&);
ORVEX_SCRIPTMAPPER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SCRIPTMAPPER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SCRIPTMAPPER_REDIRECT(RemapPPtrTransfer)
ORVEX_SCRIPTMAPPER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SCRIPTMAPPER_REDIRECT(SafeBinaryRead)
ORVEX_SCRIPTMAPPER_REDIRECT(ProxyTransfer)
#undef ORVEX_SCRIPTMAPPER_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(ScriptMapper, "ScriptMapper", false)

ScriptMapper& GetScriptMapper()
{
    // Dereferences without a test, so the manager must exist; callers that may run without one use
    // GetScriptMapperPtr, as FindGlintworkShader does.
    return *static_cast<ScriptMapper*>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

void RegisterClass_ScriptMapperReal()
{
    RegisterInitializeClassCallback(ScriptMapper::GetClassIDStatic(), ScriptMapper::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

namespace Glintwork
{
Shader* FindGlintworkShader(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked)
{
    // Tested before the increment: 32 calls can be active at once, and the 33rd returns null with
    // the counter unchanged.
    if (s_LookupNesting >= kMaxLookupNesting)
        return nullptr;
    ++s_LookupNesting;
    // The parses below can overwrite the global, while the caller is still in the middle of its
    // own shader.
    const std::string savedName = g_LastParsedShaderName;
    Shader* result = nullptr;
    if (baked)
    {
        // Looked up once for the whole list; null for a name that is not an old one.
        const char* current = FindBackwardsCompatShaderName(name);
        for (size_t i = 0; i < dependencies.size() && result == nullptr; ++i)
        {
            // An unset reference is skipped by its ID, before any attempt to resolve it.
            if (dependencies[i].GetInstanceID() == 0)
                continue;
            Shader* shader = dependencies[i];
            if (shader == nullptr)
                continue;
            // Parsing comes before the name is read for the comparison, so candidates that turn
            // out not to match are parsed as well.
            shader->ParseIfNeeded();
            const std::string shaderName = shader->GetScriptClassName();
            // Given and current name count alike, so the first dependency matching either wins.
            // The registry path differs: there the given name is tried on all shaders first.
            if (shaderName == name || (current != nullptr && shaderName == current))
                result = shader;
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
        result = mapper->FindShader(name);
    // Undoes what parsing the candidates left behind, also when nothing was found.
    g_LastParsedShaderName = savedName;

    if (result != nullptr)
    {
        // Needed for the registry path, where FindShader returns the shader unparsed. It can lead
        // back into this function for the shader's own lookups, hence the second restore after it.
        result->ParseIfNeeded();
        g_LastParsedShaderName = savedName;
        // A baked shader's list is input and stays as it is. Otherwise the find is recorded, and
        // the search keeps a shader looked up twice from being listed twice.
        if (!baked &&
            std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(result)) == dependencies.end())
            dependencies.push_back(PPtr<Shader>(result));
    }
    // Must be reached on each path that passed the increment. A return added in between would
    // leave the count too high, and after enough of them lookups would find nothing.
    --s_LookupNesting;
    return result;
}
} // namespace Glintwork
