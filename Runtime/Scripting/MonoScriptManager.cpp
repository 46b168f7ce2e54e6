/*
 * Keeps the known script assets as a sorted set of handles and answers look-ups by walking it from
 * the front. Registration finds its place by binary search, so it relies on the order that
 * Normalize restores after a bulk fill. The look-ups share one walk that also erases entries, so
 * even a search changes the set.
 */
#include "Runtime/Scripting/MonoScriptManager.h"

#include "Runtime/Scripting/MonoScript.h"

#include <algorithm>

void MonoScriptManager::RegisterRuntimeScript(MonoScript* script)
{
    const PPtr<MonoScript> entry(script);
    auto at = std::lower_bound(m_RuntimeScripts.begin(), m_RuntimeScripts.end(), entry);
    if (at == m_RuntimeScripts.end() || *at != entry)
        m_RuntimeScripts.insert(at, entry);
}

void MonoScriptManager::Normalize()
{
    // Sorting comes first because unique only drops repeats that stand next to each other.
    std::sort(m_RuntimeScripts.begin(), m_RuntimeScripts.end());
    m_RuntimeScripts.erase(std::unique(m_RuntimeScripts.begin(), m_RuntimeScripts.end()), m_RuntimeScripts.end());
}

template <class Match> MonoScript* MonoScriptManager::FindFirst(Match match)
{
    // The index advances only past a live script. After an erase the next entry has moved into
    // slot i: with A, B, C and B gone, i stays 1 and C is examined next.
    for (size_t i = 0; i < m_RuntimeScripts.size();)
    {
        const int instanceID = m_RuntimeScripts[i].GetInstanceID();
        Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
        if (object == nullptr && instanceID != 0)
            object = ReadObjectFromPersistentManager(instanceID);
        MonoScript* script = object ? dynamic_cast<MonoScript*>(object) : nullptr;
        if (script == nullptr)
        {
            m_RuntimeScripts.erase(m_RuntimeScripts.begin() + (std::ptrdiff_t)i);
            continue;
        }
        if (match(*script))
            return script;
        ++i;
    }
    return nullptr;
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className)
{
    return FindFirst([&](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className, const std::string& nameSpace,
                                                 const std::string& assemblyName)
{
    return FindFirst([&](MonoScript& script)
                     {
                         return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace &&
                                script.GetAssemblyName() == assemblyName;
                     });
}

MonoScript* MonoScriptManager::FindRuntimeScript(MonoClass* klass)
{
    // A null key would otherwise match the first script whose GetClass() gives null.
    if (klass == nullptr)
        return nullptr;
    return FindFirst([&](MonoScript& script) { return script.GetClass() == klass; });
}

std::vector<MonoScript*> MonoScriptManager::GetAllRuntimeScripts()
{
    std::vector<MonoScript*> all;
    // The matcher refuses each script, so the walk runs to the end and the list holds what
    // survived it.
    FindFirst([&](MonoScript& script)
              {
                  all.push_back(&script);
                  return false;
              });
    return all;
}
