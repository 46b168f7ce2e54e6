#pragma once

// Managed classes and methods native code uses by identity, resolved once per domain after the
// game's assemblies load. Only the entries the host uses so far are here; a missing one is null.

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

struct CommonScriptingClasses
{
    MonoClass* vudiDoverezor;
    MonoClass* orvexEngineObject;
    MonoClass* collision;    // optional
    MonoClass* contactPoint; // optional
    ScriptingMethodMono extractStackTrace;
    ScriptingMethodMono extractStringFromExceptionInternal;
    ScriptingMethodMono postprocessStacktrace;
    ScriptingMethodMono setProjectFolder;
};

void FillCommonScriptingClasses(CommonScriptingClasses& classes);
void ClearCommonScriptingClasses(CommonScriptingClasses& classes);
// The engine assembly's class in the engine namespace; logs "Unable to find type" when missing.
MonoClass* RequireOrvexEngineType(const char* name);
