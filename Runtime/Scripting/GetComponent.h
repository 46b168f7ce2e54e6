#pragma once

// Scripts' requests for components by type: one or all, on a game object, its children or its
// parents, into a new array or into a list the script passes in. Main thread; the hierarchy must
// not change during a lookup.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

namespace Orvex
{
class GameObject;
}

struct ScriptingGetComponentsArgs
{
    Orvex::GameObject* gameObject; // where the search starts
    MonoObject* type;              // the System.Type asked for; must not be null
    MonoObject* resultList;        // a List<T> to fill, or null for a new array
    bool recursive;
    bool singleResult;
    bool includeInactive;
    int direction;   // 0 children, 1 parents; anything else searches nothing
    bool typedArray; // element class the requested class, else Component
};

// Single result: the first match's wrapper or null. Otherwise a new array of all matches, or null
// when the result list was filled. A null type raises an argument exception.
MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args);
// GetComponent of one type on the game object alone, active or not.
MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(Orvex::GameObject* gameObject, MonoObject* type);

namespace Scripting
{
// The first component of that engine class name or script class name; null when none.
MonoObject* GetScriptingWrapperOfComponentOfGameObject(Orvex::GameObject& gameObject, const char* typeName);
}
