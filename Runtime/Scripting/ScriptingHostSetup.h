#pragma once

// Fills the object model's slots for the scripting host once the root domain exists (GC handles
// and wrapper fields, classes, arrays, objects, raising, internal-call strings, static method
// calls, and the scripting manager's class registration); the uninstall empties them again.
void InstallScriptingHostHooks();
void UninstallScriptingHostHooks();
