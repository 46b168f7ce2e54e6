#pragma once

// The script call that fetches a built-in resource by managed type and name.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

class BuiltinResourceManager;
class ICallString;

// An empty path raises an argument exception into managed code; otherwise the resource's wrapper
// when it is of the requested type, else null (the manager logs a failed look-up).
MonoObject* GetScriptingBuiltinResource(MonoObject* type, const ICallString& path);
MonoObject* GetScriptingBuiltinResourceFromManager(BuiltinResourceManager& manager, MonoObject* type,
                                                   const ICallString& path);
