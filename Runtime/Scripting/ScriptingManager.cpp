/*
 * Publishes the scripting manager through a context slot and maintains its shared tables. The
 * rebuild links engine class IDs and managed classes both ways: a table indexed by ID, where a
 * class without a managed counterpart borrows its nearest ancestor's, and a list sorted by class
 * pointer for the way back. Script caches live apart from these in a map under a recursive lock,
 * keyed by hash and told apart by identity.
 */
#include "Runtime/Scripting/ScriptingManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/MonoScriptCache.h"

#include <algorithm>

MonoClass** gClassIDToClass = nullptr;

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CommonScriptingClasses()
{
    SetManagerPtrInContext(ManagerContext::kMonoManager, this);
}

ScriptingManager::~ScriptingManager()
{
    // Cleared only while it still points here, so destroying an older manager does not unhook one
    // constructed after it.
    if (GetManagerPtrFromContext(ManagerContext::kMonoManager) == this)
        SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
}

ScriptingManager& GetScriptingManager()
{
    return *static_cast<ScriptingManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}

namespace
{
// A managed class of the engine assembly with the engine class's name, deriving from Object.
MonoClass* EngineClassNamed(const std::string& name, MonoClass* engineObject)
{
    // The namespaces are tried in this order, and a class of the right name that does not derive
    // from the engine's Object is passed over.
    const char* spaces[] = {kEngineNameSpace, kEngineAudioNameSpace};
    for (const char* space : spaces)
    {
        MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, space, name.c_str());
        if (klass != nullptr &&
            (klass == engineObject || scripting_class_is_subclass_of(klass, engineObject)))
            return klass;
    }
    return nullptr;
}
} // namespace

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(0, &classIDs, false);
    std::sort(classIDs.begin(), classIDs.end());
    // Sized by the highest ID, with null in the gaps: IDs 0, 1 and 4 give five entries. With no
    // IDs one entry remains, so the pointer taken next still has an element to point at.
    m_ClassIDToMonoClass.assign(classIDs.empty() ? 1 : (size_t)classIDs.back() + 1, nullptr);
    // Points into the vector's storage, which assign may have moved, so it must be refreshed
    // whenever the table is resized.
    gClassIDToClass = m_ClassIDToMonoClass.data();
    m_ScriptingClassToClassID.clear();

    MonoClass* engineObject = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Object");
    if (engineObject == nullptr)
        return;
    for (int classID : classIDs)
    {
        for (int ancestor = classID; ancestor != -1; ancestor = Object::GetSuperClassID(ancestor))
        {
            if (MonoClass* klass = EngineClassNamed(Object::ClassIDToString(ancestor), engineObject))
            {
                m_ClassIDToMonoClass[(size_t)classID] = klass;
                break;
            }
            if (ancestor == 0)
                break;
        }
        // Only a class's own name counts for the way back. If ID 7 borrowed the managed class of
        // its ancestor 2, that class must still map to 2.
        if (MonoClass* own = EngineClassNamed(Object::ClassIDToString(classID), engineObject))
        {
            m_ScriptingClassToClassID.emplace_back(own, classID);
            scripting_class_set_orvexclassinformation(own, classID, Object::IsClassIDSealed(classID));
        }
    }
    // The IDs were added in ascending order and a stable sort keeps that among equal classes, so
    // unique leaves the lowest: (K, 4), (K, 9) becomes (K, 4).
    std::stable_sort(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(),
                     [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b)
                     { return a.first < b.first; });
    m_ScriptingClassToClassID.erase(
        std::unique(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(),
                    [](const std::pair<MonoClass*, int>& a, const std::pair<MonoClass*, int>& b)
                    { return a.first == b.first; }),
        m_ScriptingClassToClassID.end());
}

int ScriptingManager::ClassIDForScriptingClass(MonoClass* klass) const
{
    auto found = std::lower_bound(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(), klass,
                                  [](const std::pair<MonoClass*, int>& entry, MonoClass* key)
                                  { return entry.first < key; });
    // The search stops at the first entry not below the key, which may be another class, hence the
    // equality test.
    return found != m_ScriptingClassToClassID.end() && found->first == klass ? found->second : -1;
}

MonoObject* ScriptingManager::CreateInstance(MonoClass* klass)
{
    return klass ? scripting_object_new(klass) : nullptr;
}

// The count drops to 0, so range-checked look-ups refuse each ID. Script caches and common classes
// are left alone.
void ScriptingManager::ClearClassTables()
{
    m_ClassIDToMonoClass.clear();
    m_ScriptingClassToClassID.clear();
    gClassIDToClass = nullptr;
}

// Takes no reference, and its lock ends on return. Callers hold GetScriptCacheMutex() until they
// have retained the result; the mutex is recursive, so locking it again here does not block them.
MonoScriptCache* ScriptingManager::GetMonoScriptCache(int32_t key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_ScriptCacheMutex);
    auto found = m_ScriptCaches.find(key);
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

MonoScriptCache* ScriptingManager::GetMonoScriptCache(const std::string& classIdentity) const
{
    MonoScriptCache* cache = GetMonoScriptCache((int32_t)GenerateMonoScriptCacheHash(classIdentity));
    // Two identities may share a key; never answer with the other class's cache.
    return cache != nullptr && cache->identity == classIdentity ? cache : nullptr;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    std::lock_guard<std::recursive_mutex> lock(m_ScriptCacheMutex);
    // Indexing inserts a null entry for a new key, so null here means the key was free.
    MonoScriptCache*& entry = m_ScriptCaches[(int32_t)cache->hash];
    if (entry == nullptr)
        entry = cache;
}

void ScriptingManager::NotifyScriptCacheRelease(MonoScriptCache* cache)
{
    std::lock_guard<std::recursive_mutex> lock(m_ScriptCacheMutex);
    if (cache->RefCount() > 1)
        return;
    // Only the registry's reference is left. A cache that lost its key to another class was never
    // registered; its initial reference is dropped all the same.
    auto found = m_ScriptCaches.find((int32_t)cache->hash);
    // Compares the pointer as well, since the key may belong to another class's cache, which must
    // stay registered.
    if (found != m_ScriptCaches.end() && found->second == cache)
        m_ScriptCaches.erase(found);
    // Follows the erase so that the map never holds a released cache; the cache must not be
    // touched after this.
    cache->Release();
}

void ScriptingManager::GetAllMonoScriptCaches(std::vector<MonoScriptCache*>& out) const
{
    // The pointers are appended without a reference, so callers need the same lock for as long as
    // they use them.
    std::lock_guard<std::recursive_mutex> lock(m_ScriptCacheMutex);
    out.reserve(out.size() + m_ScriptCaches.size());
    for (const auto& entry : m_ScriptCaches)
        if (entry.second != nullptr)
            out.push_back(entry.second);
}
