/*
 * Ties a script asset's stored names to a shared, reference-counted MonoScriptCache. Loading fills
 * the names through Transfer; waking then looks the class up in the MonoManager, and Rebuild swaps
 * the held cache for the one of that class. The class, script type and method queries read through
 * m_ScriptCache, so they give their empty answers until a rebuild has run. Scripts made at run
 * time take their names from InitializeAndRegisterScript instead, which must come before the awake
 * call. The free functions near the end split a class identity string and resolve it to a class.
 */
#include "Runtime/Scripting/MonoScript.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode)
    , m_ExecutionOrder(0)
    , m_ScriptCache(nullptr)
    , m_IsEditorScript(false)
{
}

MonoScript::~MonoScript() {}

void MonoScript::MainThreadCleanup()
{
    // The destructor is empty, so this is where the held cache reference is given back.
    Release();
    TextAsset::MainThreadCleanup();
}

void MonoScript::AwakeFromLoadThreaded()
{
    TextAsset::AwakeFromLoadThreaded();
    RebuildFromAwake();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeFromLoad(mode);
    // The threaded path has rebuilt already.
    if ((mode & 2) == 0)
        RebuildFromAwake();
}

// Reading and writing share this body, so the order of the calls is the order in the stream. A
// moved, added or removed field needs a higher version and a branch for older data.
template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer); // a script asset stores no text
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // Version 1 data has a single identifier and no namespace. The two special identifiers
        // expand to an assembly plus its namespace; anything else is wrapped, so "CSharp" becomes
        // "Assembly - CSharp.dll" and m_Namespace keeps the value it had.
        transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
        if (m_AssemblyName == "Orvex Engine Special")
        {
            m_AssemblyName = "OrvexEngine.dll";
            m_Namespace = "OrvexEngine";
        }
        else if (m_AssemblyName == "Orvex Editor Special")
        {
            m_AssemblyName = "OrvexEditor.dll";
            m_Namespace = "OrvexEditor";
        }
        else
            m_AssemblyName = "Assembly - " + m_AssemblyName + ".dll";
    }
    else
    {
        transfer.Transfer(m_Namespace, "m_Namespace", 16);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    }
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
}

// The body of Transfer lives in this source file, so each stream type needs its explicit
// instantiation here beside the virtual that forwards to it. RemapPPtrTransfer stays out of the
// list because it has its own specialisation.
#define ORVEX_MONOSCRIPT_REDIRECT(TransferType)                                                              \
    void MonoScript::VirtualRedirectTransfer(TransferType& transfer)                                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                                  \
    }                                                                                                        \
    template void MonoScript::Transfer<TransferType>(TransferType&);
ORVEX_MONOSCRIPT_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MONOSCRIPT_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MONOSCRIPT_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MONOSCRIPT_REDIRECT(SafeBinaryRead)
ORVEX_MONOSCRIPT_REDIRECT(ProxyTransfer)
ORVEX_MONOSCRIPT_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_MONOSCRIPT_REDIRECT

template <> void MonoScript::Transfer(RemapPPtrTransfer& transfer)
{
    // The script's own stored fields are numbers, strings, a hash and a flag, with no object
    // references to remap, so the base part is enough.
    NamedObject::Transfer(transfer);
}

void MonoScript::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}

MonoClass* MonoScript::GetClass() const
{
    // Null has two causes: no cache is held, or the held one was built for a null class.
    // GetScriptType tells them apart, with -1 for the first and the cache's recorded type for the
    // second.
    return m_ScriptCache ? m_ScriptCache->scriptClass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->scriptType : -1;
}

ScriptingMethodMono MonoScript::FindMethod(const char* name) const
{
    if (m_ScriptCache == nullptr || m_ScriptCache->scriptClass == nullptr)
        return ScriptingMethodMono::Null;
    // Searches the class at call time instead of reading the cache's method table, so names
    // without a slot can be found too.
    return Scripting::GetMethodWithSearchOptions(m_ScriptCache->scriptClass, name, kSearchInstanceOnly);
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// A null klass still yields a cache, the one with the "ClassNotFound" identity, so m_ScriptCache
// is set either way.
void MonoScript::Renew(MonoClass* klass)
{
    m_ScriptCache = FindOrCreateMonoScriptCache(klass, m_IsEditorScript ? 1 : 0, this);
    // A new cache arrives with a count of 1 that is not this script's. Retain adds the script's
    // own reference, making 2, and registers the cache with the manager.
    m_ScriptCache->Retain();
}

void MonoScript::Rebuild(MonoClass* klass)
{
    Release();
    Renew(klass);
}

void MonoScript::RebuildFromAwake()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetMonoClassWithAssemblyName(m_ClassName.c_str(), m_Namespace.c_str(),
                                                                      m_AssemblyName.c_str())
                               : nullptr;
    // Runs even when klass is null, so a failed lookup replaces the old cache with the
    // missing-class one.
    Rebuild(klass);
}

void MonoScript::Release()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    // Cleared first because the call below may delete the cache; a repeated Release then finds
    // null and returns.
    m_ScriptCache = nullptr;
    cache->Release();
}

// Sets the names but builds no cache; that waits until the script wakes. Registration comes last,
// once the names are complete, and is skipped without a scripting manager.
void MonoScript::InitializeAndRegisterScript(const std::string& script, const std::string& className,
                                             const std::string& nameSpace, const std::string& assemblyName,
                                             bool isEditorScript)
{
    SetScript(script);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->GetScriptManager().RegisterRuntimeScript(this);
}

void MonoScript::InitializeAndRegisterScript(MonoClass* klass)
{
    InitializeAndRegisterScript(std::string(), scripting_class_get_name(klass), scripting_class_get_namespace(klass),
                                std::string(scripting_class_get_assemblyname(klass)) + ".dll", false);
}

MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass)
{
    MonoScript* script = static_cast<MonoScript*>(
        Object::Produce(MonoScript::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    // The names have to be in place before waking, since the class is looked up by them.
    script->InitializeAndRegisterScript(klass);
    script->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return script;
}

// Empty pieces are dropped before counting. "Game:UI:Menu" gives three pieces; "Game::Menu" gives
// two, so the namespace is cleared. One piece, or four and more, sets the assembly and leaves the
// other outputs as passed in; an empty identity changes none of them.
void GetScriptClassIdComponents(const std::string& identity, std::string& assembly, std::string& nameSpace,
                                std::string& className)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= identity.size())
    {
        size_t end = identity.find(':', start);
        if (end == std::string::npos)
            end = identity.size();
        if (end > start)
            pieces.push_back(identity.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() == 3)
    {
        assembly = pieces[0];
        nameSpace = pieces[1];
        className = pieces[2];
    }
    else if (pieces.size() == 2)
    {
        assembly = pieces[0];
        nameSpace.clear();
        className = pieces[1];
    }
    else if (!pieces.empty())
        assembly = pieces[0];
}

MonoClass* GetClassFromScriptClassId(const std::string& identity)
{
    if (identity.empty())
        return nullptr;
    std::string assembly, nameSpace, className;
    GetScriptClassIdComponents(identity, assembly, nameSpace, className);
    // Identities carry the assembly name without its extension, so it is added for the lookup.
    return scripting_class_from_fullname((assembly + ".dll").c_str(), nameSpace.c_str(), className.c_str());
}

ORVEX_IMPLEMENT_OBJECT_CLASS(MonoScript, "MonoScript", false)

void RegisterClass_MonoScriptCallbacks()
{
    RegisterInitializeClassCallback(MonoScript::GetClassIDStatic(), MonoScript::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
