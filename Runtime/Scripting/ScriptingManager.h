#pragma once

// The global manager that holds the host's shared tables: the scripts known at run time, the
// common scripting classes and the two-way mapping between engine class IDs and managed classes.
// Not a registered class itself; the MonoManager derives from it.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <utility>
#include <vector>

class MonoScript;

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

  protected:
    void ClearClassTables();

    std::vector<PPtr<MonoScript>> m_Scripts; // runtime scripts, in instance-ID order, no repeats
    CommonScriptingClasses m_CommonScriptingClasses;
    std::vector<MonoClass*> m_ClassIDToMonoClass;
    std::vector<std::pair<MonoClass*, int>> m_ScriptingClassToClassID; // sorted by class
};

ScriptingManager& GetScriptingManager();
