/*
 * Turns shader text into a runtime form and replaces that form on loading, script changes, drawing
 * failures and device resets. Parse swaps the form, then PostLoad refreshes what is cached from
 * it; callers keep that order. Failed shaders share one error form, recognised by comparing
 * pointers with gDefaultGlintworkShader, so code that deletes a form tests for it first. Failures
 * reported during drawing wait in two lists for HandleShadersWithErrors. Releasing a form also
 * means resetting what points into it: the shadow-caster pass, the scripting channels and the
 * materials' cached passes.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <climits>
#include <cstdio>
#include <strings.h>

namespace
{
// Process-wide shader state; main thread.
Shader* gDefaultShader = nullptr;
// The shared error form. Many shaders may hold this pointer at once, so no single shader deletes
// it; only UnloadDefaultGlintworkShader does.
Glintwork::IntShader* gDefaultGlintworkShader = nullptr;
Shader* s_ClearShader = nullptr;
// An instance ID rather than a pointer, so it may outlive the shader it names.
int s_ScriptingCurrentShader = 0;
// Raised by DestroyOwnedRuntime and by PostLoad, so one reload can add more than one: SetScript on
// a shader with its own form adds 1 for the release and 1 for the post-load. Compare for equality
// only.
UInt32 s_ParseGeneration = 1;
// Borrowed from the pass that was set last; it has to be dropped before that pass's runtime form
// is deleted.
const ChannelAssigns* s_ScriptingCurrentChannels = nullptr;

const char kErrorShaderName[] = "Internal-ErrorShader.shader";
const char kClearShaderName[] = "Internal-Clear.shader";

// Instance IDs, so that a destroyed shader in them is simply skipped.
dynamic_array<PPtr<Shader>>& ShadersWithErrors()
{
    static dynamic_array<PPtr<Shader>> s_List(kMemShader);
    return s_List;
}
dynamic_array<PPtr<Shader>>& ShadersWithUnsupportedStates()
{
    static dynamic_array<PPtr<Shader>> s_List(kMemShader);
    return s_List;
}
void FreeList(dynamic_array<PPtr<Shader>>& list)
{
    // Swapping with an empty temporary hands it the storage, which is freed at the end of the
    // statement; the list stays usable and empty.
    dynamic_array<PPtr<Shader>>(kMemShader).swap(list);
}

// The lists are handled every frame; the runtime's end frees what the last frame left.
RegisterRuntimeInitializeAndCleanup s_ReportedShadersCleanup(nullptr, CleanupReportedShaders);

// The renderer that ParseShader is told to build for; 0 while no device exists.
int CurrentRenderer()
{
    return IsGfxDevice() ? (int)GetGfxDevice().GetRenderer() : 0;
}

Shader::BuiltinShaderSource s_BuiltinShaderSource = nullptr;

// An installed source replaces the built-in resources completely: if it returns null, there is no
// second try with them. Without a source, the result is null until the resources are initialized,
// so callers must accept null.
Shader* FetchBuiltinShader(const char* name)
{
    if (s_BuiltinShaderSource != nullptr)
        return s_BuiltinShaderSource(name);
    if (!AreResourcesInitialized())
        return nullptr;
    return GetBuiltinResourceManager().GetResource<Shader>(name);
}

// Collects the shaders first and then calls the function on each, so the walk does not depend on
// the object table while the function runs.
void ForAllShaders(void (*function)(Shader&))
{
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(Shader::GetClassIDStatic(), &shaders);
    for (Object* object : shaders)
        function(*static_cast<Shader*>(object));
}
} // namespace

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode)
    , m_IntShader(nullptr)
    , m_ShadowCasterPass(nullptr)
    , m_ShadowCasterPassIndex(0)
    , m_ShaderIsBaked(false)
    , m_NeedsParsing(false)
{
    // Runs for each construction until a shared form exists, which includes that of the error
    // shader itself.
    if (gDefaultGlintworkShader == nullptr)
        Glintwork::InitGlintwork();
    // A new shader starts on the shared form, which may still be null here; PostLoad accepts that.
    m_IntShader = gDefaultGlintworkShader;
    // Deferred registration is construction for loading, which may happen off the main thread.
    // PostLoad changes process-wide state, so it is left to AwakeFromLoad in that case.
    if (mode != kObjectCreationDeferredRegistration)
        PostLoad();
}

// Only drops the static pointer. The runtime form is released in MainThreadCleanup, which has to
// run before this.
Shader::~Shader()
{
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
}

void Shader::ThreadedCleanup()
{
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
}

void Shader::ClearScriptingChannelsIfCurrent()
{
    // ID 0 means no current shader, so an object without an ID must not match it. The stored
    // shader ID stays; only the channels pointer is dropped.
    if (GetInstanceID() != 0 && s_ScriptingCurrentShader == GetInstanceID())
        s_ScriptingCurrentChannels = nullptr;
}

UInt32 Shader::GetParseGeneration()
{
    return s_ParseGeneration;
}

// Leaves m_IntShader null, so a caller that keeps the shader alive must give it a new form.
// Accepts a null form, and for the shared form it only lets go of the pointer.
void Shader::DestroyOwnedRuntime()
{
    // Raised even when there is nothing to delete, because the shader's form pointer changes
    // either way.
    ++s_ParseGeneration;
    ClearShadowCasterPass();
    if (m_IntShader != nullptr && m_IntShader != gDefaultGlintworkShader)
    {
        // Must come before the deletion, while the channels pointer is still valid.
        ClearScriptingChannelsIfCurrent();
        ORVEX_DELETE(m_IntShader, kMemShader);
    }
    m_IntShader = nullptr;
}

void Shader::MainThreadCleanup()
{
    // Called here as well because DestroyOwnedRuntime is skipped for a shader on the shared form.
    ClearScriptingChannelsIfCurrent();
    // The error shader's own form is the shared one, so it survives its shader here and is deleted
    // by UnloadDefaultGlintworkShader.
    if (m_IntShader != gDefaultGlintworkShader)
        DestroyOwnedRuntime();
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    Super::MainThreadCleanup();
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // Only the placeholder from the constructor is dropped; a form the shader already owns is
    // kept. Parsing is not done on this thread: the flag lets AwakeFromLoad, or an earlier
    // ParseIfNeeded, do it on the main thread.
    if (m_IntShader == gDefaultGlintworkShader)
    {
        m_IntShader = nullptr;
        ClearShadowCasterPass();
        m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

// Lets a lookup use a shader before its AwakeFromLoad has run. The later AwakeFromLoad parses
// again regardless of the flag.
void Shader::ParseIfNeeded()
{
    if (!m_NeedsParsing)
        return;
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

// Releases the old form first, so there is no way back to it if the new text fails; the shared
// form takes its place. The shadow-caster cache is empty on return, which is why callers follow
// with PostLoad.
void Shader::Parse(const char* text, size_t length)
{
    // Cleared before parsing, so a ParseIfNeeded on this shader reached during the parse returns
    // at once.
    m_NeedsParsing = false;
    if (m_IntShader != gDefaultGlintworkShader)
        DestroyOwnedRuntime();

    ShaderErrors errors;
    Glintwork::ParserShader* parsed = nullptr;
    m_IntShader = Glintwork::ParseShader(text, length, m_Dependencies, m_ShaderIsBaked, &parsed, errors,
                                         CurrentRenderer(), this);
    // The parser also hands out its intermediate result, which is owned here and not kept.
    // Deleting null is harmless if it produced none.
    delete parsed;

    // Needed for a shader that was on the shared form, where the release above was skipped and the
    // cached pass still points into that form.
    ClearShadowCasterPass();
    // Copied from a global straight away, before another parse can change it and before the
    // messages below print it.
    m_ShaderName = g_LastParsedShaderName;

    // Without fixed-function hardware, an active subshader may be left with nothing but shadow
    // passes and would draw nothing visible. Pass 0 of the error form is then inserted. The count
    // tests come before each GetActiveSubShader and GetPass call because those need an existing
    // entry.
    if (!gGraphicsCaps.hasFixedFunction && m_IntShader != nullptr && gDefaultGlintworkShader != nullptr &&
        m_IntShader->GetSubShaderCount() > 0 && m_IntShader->GetActiveSubShader().m_OnlyShadowPassesLeft &&
        gDefaultGlintworkShader->GetSubShaderCount() > 0 &&
        gDefaultGlintworkShader->GetActiveSubShader().GetPassCount() > 0)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Inserting default pass.\n", m_ShaderName.c_str());
        m_IntShader->GetActiveSubShader().InsertDefaultPass(
            gDefaultGlintworkShader->GetActiveSubShader().GetPass(0));
    }

    if (m_IntShader == nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_IntShader = gDefaultGlintworkShader;
    }
    else if (m_IntShader->GetSubShaderCount() == 0)
    {
        printf_console("ERROR: Shader ");
        printf_console("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        // snprintf cuts a long shader name, so the message holds at most 254 characters plus the
        // terminator.
        char buffer[255];
        snprintf(buffer, sizeof(buffer), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        DebugStringToFile(buffer, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        // An empty form still belongs to this shader and would leak if the pointer were just
        // overwritten.
        if (m_IntShader != gDefaultGlintworkShader)
            ORVEX_DELETE(m_IntShader, kMemShader);
        m_IntShader = gDefaultGlintworkShader;
    }
}

void Shader::PostLoad()
{
    // Raised before the null test, so a shader without a form also counts as changed.
    ++s_ParseGeneration;
    ClearShadowCasterPass();
    if (m_IntShader == nullptr)
        return;
    m_IntShader->PostLoad();
    // Looked up once and kept for the life of the process.
    static const int s_LightModeTag = Glintwork::GetShaderTagID("LIGHTMODE");
    const char* shadowCaster = Glintwork::kPassLightModeTypeNames[Glintwork::kPassShadowCaster];
    // Searches every subshader in order, not just the active one, and stops at the first match.
    // Passes beyond the usable count are ignored: with 3 passes of which 2 are usable, a shadow
    // caster at index 2 is not found.
    for (int s = 0; s < m_IntShader->GetSubShaderCount(); ++s)
    {
        const Glintwork::SubShader& subShader = m_IntShader->GetSubShader(s);
        for (int p = 0; p < subShader.m_UsablePassCount && p < subShader.GetPassCount(); ++p)
        {
            // A negative value means the pass has no such tag. Tag values are IDs, so they are
            // turned back into names and compared without regard to case.
            const int value = subShader.GetPass(p)->GetTag(s_LightModeTag);
            if (value < 0)
                continue;
            const char* name = Glintwork::GetShaderTagName(value);
            if (name != nullptr && strcasecmp(name, shadowCaster) == 0)
            {
                m_ShadowCasterPass = subShader.GetPass(p);
                m_ShadowCasterPassIndex = p;
                return;
            }
        }
    }
}

bool Shader::SetScript(const std::string& text)
{
    // Done before Parse deletes the old form, so that no material keeps a pass pointer into it.
    Orvex::Material::ResetAllMaterialsCachedPasses();
    SetScriptDontDirty(text);
    ClearShadowCasterPass();
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
    return IsSupported();
}

bool Shader::IsSupported() const
{
    return m_IntShader != gDefaultGlintworkShader;
}

Glintwork::PropertySheet* Shader::MakeProperties() const
{
    return m_IntShader != nullptr ? m_IntShader->MakeProperties() : nullptr;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_IntShader != nullptr ? m_IntShader->GetActiveSubShaderIndex() : 0;
}

int Shader::GetActiveSubShaderPassCount() const
{
    // GetActiveSubShader needs at least one subshader, so an empty form is answered with 0 here.
    if (m_IntShader == nullptr || m_IntShader->GetSubShaderCount() == 0)
        return 0;
    return m_IntShader->GetActiveSubShader().GetPassCount();
}

// Null is returned for a missing form or an index out of range as well as when ApplyPass gives
// none; callers cannot tell these apart.
const ChannelAssigns* Shader::SetPass(int subShaderIndex, int passIndex, UInt32 stateKey,
                                      const Glintwork::PropertySheet* sheet,
                                      const Glintwork::ShaderPassContext& context)
{
    if (m_IntShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_IntShader->GetSubShaderCount())
        return nullptr;
    Glintwork::SubShader& subShader = m_IntShader->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return nullptr;
    return subShader.GetPass(passIndex)->ApplyPass(stateKey, sheet, context, this, passIndex);
}

bool Shader::CanPassBeRecorded(int subShaderIndex, int passIndex) const
{
    if (m_IntShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_IntShader->GetSubShaderCount())
        return false;
    const Glintwork::SubShader& subShader = m_IntShader->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return false;
    const Glintwork::Pass* pass = subShader.GetPass(passIndex);
    // A recorded pass is replayed without its properties being looked up again, so grab passes,
    // passes that depend on undeclared properties and passes whose render state is driven by named
    // properties are refused.
    return pass->GetPassType() != Glintwork::kPassGrab && !pass->m_State.DependsOnUndeclaredProperties() &&
           pass->m_State.GetStatePropertyNames().empty();
}

// Prefers the subshader's own shadow-caster pass and otherwise uses the one PostLoad cached. The
// cached pass may belong to another subshader, and passIndex then counts within that one: asked
// for subshader 1, it can return pass 2 of subshader 0. A subshader that casts no shadows gives
// null and index 0.
Glintwork::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_IntShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_IntShader->GetSubShaderCount())
        return nullptr;
    const Glintwork::SubShader& subShader = m_IntShader->GetSubShader(subShaderIndex);
    if (!subShader.m_CastsShadows)
        return nullptr;
    if (subShader.m_ShadowCasterPass >= 0 && subShader.m_ShadowCasterPass < subShader.GetPassCount())
    {
        passIndex = subShader.m_ShadowCasterPass;
        return subShader.GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

// The first match in subshader order wins; -1 means no match or no runtime form.
int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (m_IntShader == nullptr)
        return -1;
    for (int s = 0; s < m_IntShader->GetSubShaderCount(); ++s)
        if (m_IntShader->GetSubShader(s).GetTag(tagID) == valueID)
            return s;
    return -1;
}

// Two steps: the runtime form maps the dependency's name to a shader name, which is then looked up
// using this shader's dependency list. An unknown or empty name gives null.
Shader* Shader::GetDependency(const std::string& name)
{
    if (m_IntShader == nullptr)
        return nullptr;
    const std::string* shaderName = m_IntShader->GetDependency(name);
    if (shaderName == nullptr || shaderName->empty())
        return nullptr;
    return Glintwork::FindGlintworkShader(*shaderName, m_Dependencies, m_ShaderIsBaked);
}

void Shader::SetMaximumShaderLOD(int lod)
{
    if (m_IntShader == nullptr || lod == m_IntShader->GetMaximumShaderLOD())
        return;
    m_IntShader->SetMaximumShaderLOD(lod);
}

int Shader::GetMaximumShaderLOD() const
{
    return m_IntShader != nullptr ? m_IntShader->GetMaximumShaderLOD() : -1;
}

void Shader::SetGlobalMaximumShaderLOD(int lod)
{
    if (lod == Glintwork::g_GlobalMaximumShaderLOD)
        return;
    // Stored before the walk, so that the runtime forms select their subshaders under the new
    // limit.
    Glintwork::g_GlobalMaximumShaderLOD = lod;
    ForAllShaders(
        [](Shader& shader)
        {
            // The lambda is written inside a member function, which is what gives it access to the
            // private m_IntShader.
            if (shader.m_IntShader != nullptr)
                shader.m_IntShader->PostLoad();
        });
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Glintwork::g_GlobalMaximumShaderLOD;
}

bool ShaderDisablesBatching(const Shader& shader, float lodFade)
{
    const Glintwork::IntShader* runtime = shader.GetGlintworkShader();
    // Without a runtime form there is no mode to read, and batching stays allowed.
    if (runtime == nullptr)
        return false;
    if (runtime->m_DisableBatching == 1)
        return true;
    return runtime->m_DisableBatching == 2 && lodFade != 0.0f;
}

// Built-ins

void Shader::LoadDefaultShaders()
{
    // Does nothing once the error shader is known. Otherwise its form replaces any earlier shared
    // form, whereas GetDefault fills the shared form only while it is null.
    if (gDefaultShader != nullptr)
        return;
    gDefaultShader = FetchBuiltinShader(kErrorShaderName);
    if (gDefaultShader != nullptr)
        gDefaultGlintworkShader = gDefaultShader->m_IntShader;
}

Shader* Shader::GetDefault()
{
    if (gDefaultShader == nullptr)
    {
        // A failed fetch is not remembered, so each call tries again until the resources can
        // supply the shader.
        gDefaultShader = FetchBuiltinShader(kErrorShaderName);
        if (gDefaultShader != nullptr && gDefaultGlintworkShader == nullptr)
            gDefaultGlintworkShader = gDefaultShader->m_IntShader;
    }
    return gDefaultShader;
}

Shader* Shader::GetScreenClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader = FetchBuiltinShader(kClearShaderName);
    return s_ClearShader;
}

void Shader::SetBuiltinShaderSource(BuiltinShaderSource source)
{
    s_BuiltinShaderSource = source;
}

Glintwork::IntShader* Shader::GetDefaultGlintworkShader()
{
    return gDefaultGlintworkShader;
}

// End-of-frame error handling

void Shader::MarkShaderHasErrors(Shader* shader)
{
    ShadersWithErrors().push_back(PPtr<Shader>(shader));
}

void Shader::MarkShaderStateNotSupported(Shader* shader)
{
    ShadersWithUnsupportedStates().push_back(PPtr<Shader>(shader));
}

int Shader::GetShadersWithErrorsCount()
{
    // Counts reports, not distinct shaders: one shader reported twice counts as 2.
    return (int)(ShadersWithErrors().size() + ShadersWithUnsupportedStates().size());
}

void Shader::HandleShadersWithErrors()
{
    dynamic_array<PPtr<Shader>>& errors = ShadersWithErrors();
    dynamic_array<PPtr<Shader>>& unsupported = ShadersWithUnsupportedStates();
    if (errors.empty() && unsupported.empty())
        return;
    // The unsupported list goes first because it can add to the error list. With A and B
    // unsupported and C failed, if A loses its last subshader and B keeps one, B is post-loaded
    // and the error list becomes C, A.
    for (size_t i = 0; i < unsupported.size(); ++i)
    {
        Shader* shader = unsupported[i];
        if (shader == nullptr || shader->m_IntShader == nullptr ||
            shader->m_IntShader == gDefaultGlintworkShader)
            continue;
        shader->m_IntShader->RemoveUnsupportedSubShaders();
        if (shader->m_IntShader->GetSubShaderCount() == 0)
            errors.push_back(PPtr<Shader>(shader));
        else
            // The removal leaves the active and per-path indices and the cached shadow-caster
            // pass pointing at removed subshaders until the shader is post-loaded again.
            shader->PostLoad();
    }
    FreeList(unsupported);
    for (size_t i = 0; i < errors.size(); ++i)
    {
        Shader* shader = errors[i];
        // This test also handles duplicates: after the first report the shader is on the shared
        // form, and later ones are skipped. A null form is let through and receives the shared
        // form.
        if (shader == nullptr || shader->m_IntShader == gDefaultGlintworkShader)
            continue;
        shader->DestroyOwnedRuntime();
        shader->m_IntShader = gDefaultGlintworkShader;
    }
    FreeList(errors);
    // Materials may still cache passes of the forms just deleted or trimmed, so this has to follow
    // both loops.
    Orvex::Material::ResetAllMaterialsCachedPasses();
}

// Device reset and shutdown

void Shader::DeleteAllShaders(std::vector<int>& shaders)
{
    shaders.clear();
    Object::FindAllDerivedObjects(Shader::GetClassIDStatic(), &shaders);
    for (int id : shaders)
    {
        Shader* shader = static_cast<Shader*>(Object::IDToPointer(id));
        if (shader == nullptr || shader == gDefaultShader)
            continue;
        if (shader->m_IntShader != gDefaultGlintworkShader)
            shader->DestroyOwnedRuntime();
        // Shaders on the shared form let go of it too, so that it can be unloaded afterwards
        // without leaving them a dangling pointer.
        shader->m_IntShader = nullptr;
        shader->ClearShadowCasterPass();
        // A name lookup before the rebuild can then parse this shader on demand.
        shader->m_NeedsParsing = true;
    }
    Orvex::Material::ResetAllMaterialsCachedPasses();
}

// Resets only the error shader's pointer, so other shaders on the shared form must have let go of
// it before this call, as DeleteAllShaders makes them do.
void Shader::UnloadDefaultGlintworkShader()
{
    if (gDefaultGlintworkShader != nullptr)
        ORVEX_DELETE(gDefaultGlintworkShader, kMemShader);
    gDefaultGlintworkShader = nullptr;
    if (gDefaultShader != nullptr)
    {
        gDefaultShader->m_IntShader = nullptr;
        gDefaultShader->ClearShadowCasterPass();
    }
}

void Shader::LoadDefaultGlintworkShader()
{
    Shader* shader = FetchBuiltinShader(kErrorShaderName);
    // If the fetched shader is the one the unload has just emptied, its form is null as well, and
    // the code below parses the text again.
    gDefaultGlintworkShader = shader != nullptr ? shader->m_IntShader : nullptr;
    if (gDefaultShader == nullptr)
        return;
    gDefaultShader->m_IntShader = gDefaultGlintworkShader;
    if (gDefaultGlintworkShader != nullptr)
    {
        gDefaultShader->PostLoad();
        return;
    }
    // Both pointers are null here, so Parse has nothing to release, and the form it builds becomes
    // the shared one.
    gDefaultShader->AwakeFromLoad(kAwakeFromLoadDefault);
    gDefaultGlintworkShader = gDefaultShader->m_IntShader;
}

void Shader::RecreateAllShaders(const std::vector<int>& shaders)
{
    for (int id : shaders)
    {
        Shader* shader = static_cast<Shader*>(Object::IDToPointer(id));
        if (shader == nullptr || shader == gDefaultShader)
            continue;
        // Parses without looking at m_NeedsParsing; a shader already parsed on demand since the
        // release is simply built a second time.
        shader->Parse(shader->m_Script.data(), shader->m_Script.size());
        shader->PostLoad();
    }
    // Comes last, once the rebuilt forms are in place.
    Orvex::Material::UpdateAllMaterialHashes();
}

// The shared error form is neither released nor rebuilt here, so it remains available to shaders
// whose text fails.
void Shader::ReloadAllShaders()
{
    std::vector<int> shaders;
    DeleteAllShaders(shaders);
    RecreateAllShaders(shaders);
}

void CleanupShaders()
{
    // Goes before the language runtime's clean-up, since deleting the form may still need that
    // runtime.
    Shader::UnloadDefaultGlintworkShader();
    // Every other shader let go of the shared form when it was destroyed with the objects.
    Glintwork::CleanupGlintwork();
}

// Empties both lists without handling the reports in them, so no shader is touched this late.
void CleanupReportedShaders()
{
    FreeList(ShadersWithErrors());
    FreeList(ShadersWithUnsupportedStates());
}

void Shader::SetScriptingCurrentPass(int shaderInstanceID, const ChannelAssigns* channels)
{
    // Stored as a pair. When the shader's form is released, the channels become null while the ID
    // remains.
    s_ScriptingCurrentShader = shaderInstanceID;
    s_ScriptingCurrentChannels = channels;
}

int Shader::GetScriptingCurrentShader()
{
    return s_ScriptingCurrentShader;
}

const ChannelAssigns* Shader::GetScriptingCurrentChannels()
{
    return s_ScriptingCurrentChannels;
}

// Serialization

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout; changing it would make existing binary data
    // unreadable.
    Super::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    // The dependencies are always complete in stored data.
    bool baked = m_ShaderIsBaked;
    // Written through a local copy, so that saving does not change the flag of the live shader.
    if (transfer.IsWriting())
        baked = true;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    if (transfer.IsReading())
        m_ShaderIsBaked = baked;
    // Pads after the one-byte flag, so that the data that follows starts on an aligned position.
    transfer.Align();
}

#define ORVEX_SHADER_REDIRECT(TransferType)                                                                  \
    void Shader::VirtualRedirectTransfer(TransferType& transfer)                                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Shader::Transfer<TransferType>(TransferType&);
// The body of Transfer is visible only in this source file, so each transfer type needs its
// instantiation here; a new type needs a line here and an override in the header.
ORVEX_SHADER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SHADER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SHADER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SHADER_REDIRECT(SafeBinaryRead)
ORVEX_SHADER_REDIRECT(ProxyTransfer)
#undef ORVEX_SHADER_REDIRECT

template <> void Shader::Transfer(RemapPPtrTransfer& transfer)
{
    // Remapping deals only with object references, so the baked flag and the alignment are left
    // out.
    TextAsset::Transfer(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

// Has to stay below the specialization, which C++ requires to be declared before its first use.
void Shader::VirtualRedirectTransfer(RemapPPtrTransfer& transfer){ORVEX_TRANSFER_OBJECT(transfer)}

ORVEX_IMPLEMENT_OBJECT_CLASS(Shader, "Shader", false)

    // CGProgram

    CGProgram::CGProgram(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode)
{
}

CGProgram::~CGProgram() {}

void CGProgram::SetCGProgram(const std::string& text)
{
    m_CGProgram = text;
    // The class name is what follows the last slash: in "Tools/Blur" the slash is at 5, so
    // substr(6) gives "Blur". Without a slash the whole text is used, and a trailing slash gives
    // an empty name.
    const size_t slash = text.rfind('/');
    m_ScriptClassName = slash == std::string::npos ? text : text.substr(slash + 1);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(CGProgram, "CGProgram", false)

// Registration and the device's slot

namespace
{
void RegisterClass_ShaderReal()
{
    RegisterInitializeClassCallback(Shader::GetClassIDStatic(), Shader::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
void RegisterClass_CGProgramReal()
{
    RegisterInitializeClassCallback(CGProgram::GetClassIDStatic(), CGProgram::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

// Pass (flags & 7) of the clear shader's active subshader, which has exactly 8 passes. The
// device passes no sheet; lookups treat a null sheet as empty.
bool ApplyScreenClearPass(int pass, const Glintwork::ShaderPassContext& context, ChannelAssigns& channels)
{
    Shader* shader = Shader::GetScreenClearShader();
    // The pass count also rejects a clear shader whose form was replaced by one with a different
    // number of passes.
    if (shader == nullptr || shader->GetActiveSubShaderPassCount() != 8)
        return false;
    const ChannelAssigns* applied =
        shader->SetPass(shader->GetActiveSubShaderIndex(), pass, 0, nullptr, context);
    // Copied for the caller, so the result does not depend on the pass staying alive. If no
    // binding comes back, the channels are reset to their defaults and the call still returns
    // true.
    channels = applied != nullptr ? *applied : ChannelAssigns();
    return true;
}
} // namespace

void InstallShaderClasses()
{
    // Only function pointers are stored; the classes are registered when the object model calls
    // these slots.
    g_RegisterClassShader = RegisterClass_ShaderReal;
    g_RegisterClassCGProgram = RegisterClass_CGProgramReal;
    g_RegisterClassScriptMapper = RegisterClass_ScriptMapperReal;
    g_RegisterClassShaderVariantCollection = RegisterClass_ShaderVariantCollectionReal;
    g_RegisterClassMaterial = RegisterClass_MaterialReal;
    g_MarkMaterialDependencies = [](Object& material, GarbageCollectorThreadState& state)
    { static_cast<Orvex::Material&>(material).MarkDependencies(state); };
    // The current hooks are read, changed and written back, here and for the device below, so that
    // hooks installed by others are kept.
    PrimitiveServiceHooks primitives = GetPrimitiveServiceHooks();
    primitives.getDefaultDiffuseMaterial = []() -> Object* { return Orvex::Material::GetDefaultDiffuseMaterial(); };
    SetPrimitiveServiceHooks(&primitives);
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.applyScreenClearPass = ApplyScreenClearPass;
    hooks.reloadAllShaders = Shader::ReloadAllShaders;
    SetGfxDeviceServiceHooks(&hooks);
}
