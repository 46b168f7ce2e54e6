#pragma once

// The scripting host's part of the unused-asset collection: the managed liveness walk and what
// script components keep loaded.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

// Marks the objects behind the wrappers on the collector's thread state.
void RegisterFilteredObjectCallback(MonoObject** objects, int count, void* threadState);
void InstallGarbageCollectorScriptingHooks();
void UninstallGarbageCollectorScriptingHooks();
