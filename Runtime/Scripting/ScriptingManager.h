#pragma once

// The global manager that holds the host's shared tables: the scripts known at run time, the
// common scripting classes and the two-way mapping between engine class IDs and managed classes.
// Not a registered class itself; the MonoManager derives from it.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoScriptManager.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

class MonoScript;
struct MonoScriptCache;

// The class-ID table's first entry after every rebuild; null when cleared.
extern MonoClass** gClassIDToClass;

class ScriptingManager : public GlobalGameManager
{
  public:
    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    virtual void RebuildClassIDToScriptingClass();
    virtual bool IsTrustedToken(const std::string& token) { return false; }

    // The ID must lie inside the table.
    MonoClass* ClassIDToScriptingClass(int classID) const { return m_ClassIDToMonoClass[(size_t)classID]; }
    int ClassIDToScriptingClassCount() const { return (int)m_ClassIDToMonoClass.size(); }
    // -1 when the class stands for no engine class.
    int ClassIDForScriptingClass(MonoClass* klass) const;
    MonoObject* CreateInstance(MonoClass* klass);
    CommonScriptingClasses& GetCommonClasses() { return m_CommonScriptingClasses; }
    MonoScriptManager& GetScriptManager() { return m_ScriptManager; }

    // The script-cache registry. Caches are found, built, registered and released on the main
    // and the loading thread, all under this one lock.
    std::recursive_mutex& GetScriptCacheMutex() { return m_ScriptCacheMutex; }
    MonoScriptCache* GetMonoScriptCache(int32_t key) const;
    // The registered cache of that class identity string; null when none or another class's.
    MonoScriptCache* GetMonoScriptCache(const std::string& classIdentity) const;
    // The first cache of a key stays the shared one; the registry takes no reference.
    void RegisterScriptCache(MonoScriptCache* cache);
    // After a release that left references: once only the registry's is left, it is dropped.
    void NotifyScriptCacheRelease(MonoScriptCache* cache);
    void GetAllMonoScriptCaches(std::vector<MonoScriptCache*>& out) const;

  protected:
    void ClearClassTables();

    MonoScriptManager m_ScriptManager;
    CommonScriptingClasses m_CommonScriptingClasses;
    std::vector<MonoClass*> m_ClassIDToMonoClass;
    std::vector<std::pair<MonoClass*, int>> m_ScriptingClassToClassID; // sorted by class
    std::map<int32_t, MonoScriptCache*> m_ScriptCaches;
    mutable std::recursive_mutex m_ScriptCacheMutex;
};

ScriptingManager& GetScriptingManager();
// Null while no scripting manager exists.
ScriptingManager* GetScriptingManagerPtr();
