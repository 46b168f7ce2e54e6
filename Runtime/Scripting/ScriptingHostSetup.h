#pragma once

// Fills the object model's slots for the scripting host once the root domain exists (GC handles
// and wrapper fields, classes, arrays, objects, raising, internal-call strings, static method
// calls, script components, and the class registrations of the scripting manager, script assets
// and script components); the uninstall empties them again.
void InstallScriptingHostHooks();
void UninstallScriptingHostHooks();
