#pragma once

// The script assets known at run time, in ascending instance-ID order: those of the built game
// (stored as the scripting manager's "m_Scripts") and those created at run time.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <string>
#include <vector>

class MonoScript;

class MonoScriptManager
{
  public:
    typedef std::vector<PPtr<MonoScript>> Scripts; // sorted, no repeats

    void RegisterRuntimeScript(MonoScript* script);
    // Each walk drops entries whose asset is gone, and may load assets until it matches.
    MonoScript* FindRuntimeScript(const std::string& className);
    MonoScript* FindRuntimeScript(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName);
    MonoScript* FindRuntimeScript(MonoClass* klass);
    std::vector<MonoScript*> GetAllRuntimeScripts();

    Scripts& GetScripts() { return m_RuntimeScripts; }
    // After the set was read as a whole.
    void Normalize();

  private:
    template <class Match> MonoScript* FindFirst(Match match);

    Scripts m_RuntimeScripts;
};
